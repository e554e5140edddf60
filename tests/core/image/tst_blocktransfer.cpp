/*
 * Checks SaveBlock, which copies a span of the image into a block file, and MergeBlock, which
 * writes a block file into the image, against real files. Each test gets a new temporary folder
 * from init, where ImageSize pattern bytes are written to image.bin, kept in m_original and opened
 * as an ImageStream; cleanup closes the stream and then removes the folder. Tests compare the
 * image on disk, the target or source, and the folder listing, so a refusal or failure must leave
 * no stray file. Helpers such as FileSizeLimit and ShrinkBeforeRead live in braced scopes, so
 * their effect ends before the results are checked. RecordedProgress records progress reports and
 * can stop a copy at a chosen byte count.
 */
#include "coretestsupport.h"

#include "core/image/blocktransfer.h"
#include "core/glyphs/hexaddress.h"
#include "support/injectedfailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace kavrel;
using namespace kavrel::test;

// Saving a run of image bytes to a block file and merging a block file into
// the image.
class BlockTransferTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savesTheDefaultSpan();
    void savesTheSpanOrTheWholeImage_data();
    void savesTheSpanOrTheWholeImage();
    void refusedSaveLeavesTheTargetAlone_data();
    void refusedSaveLeavesTheTargetAlone();
    void replacesAnExistingTarget();
    void aNewTargetGetsTheUsualMode();
    void savingThroughALinkReplacesWhatItPointsTo();
    void refusesTheImageAsTarget_data();
    void refusesTheImageAsTarget();
    void refusesATargetHeldByAnotherEditor();
    void refusesATargetHeldByAnotherProcess();
    void failedWriteLeavesTheTargetAlone();
    void imageShrinkingDuringTheSaveFailsIt_data();
    void imageShrinkingDuringTheSaveFailsIt();
    void mergesAHundredBytesAtTheDefaultFrom();
    void mergingAnEmptyFileChangesNothing();
    void mergePastTheEndGrowsTheImage_data();
    void mergePastTheEndGrowsTheImage();
    void refusedMergeWritesNothing_data();
    void refusedMergeWritesNothing();
    void refusesASourceHeldByAnotherEditor();
    void failedMergeKeepsTheBytesCopiedBefore();
    void copiesBlocksLargerThanOneChunk();
    void progressHearsOfEveryChunk();
    void stoppedSaveLeavesTheTargetAsItWas_data();
    void stoppedSaveLeavesTheTargetAsItWas();
    void stoppedMergeKeepsTheChunksBefore_data();
    void stoppedMergeKeepsTheChunksBefore();

private:
    // Resolves a name inside this test's temporary folder.
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    QByteArray ImageBytes() const { return FileBytes(m_imagePath); }
    // Every entry of the folder, hidden ones included, to catch leftovers.
    QStringList FolderEntries() const;
    // Opens an image of `size` pattern bytes in place of the small one.
    void OpenImageOfSize(qsizetype size);

    // Held by unique_ptr so init can make a new folder for every test and cleanup can drop it at a
    // chosen point.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_imagePath;
    // The bytes written in init, which the image must still hold after any refused operation or
    // any save.
    QByteArray m_original;
    std::unique_ptr<ImageStream> m_image;
};

namespace {

// Past the default span and the default page.
constexpr int ImageSize = 400000;
constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();
// The size of the chunks both commands copy in.
constexpr std::int64_t Chunk = 1 << 20;

// A progress that writes down every report and stops the copy at the first
// one of at least `stopAt` bytes.
struct RecordedProgress {
    explicit RecordedProgress(std::int64_t stopAt = std::numeric_limits<std::int64_t>::max())
        : StopAt(stopAt)
    {
    }
    CopyProgress Reporter()
    {
        // The lambda captures this, so the RecordedProgress must outlive any copy holding the
        // reporter. It returns false once done reaches StopAt, so a StopAt of 0 stops at the very
        // first report, and the default maximum never stops.
        return [this](std::int64_t done, std::int64_t total) {
            Done.append(done);
            Totals.append(total);
            return done < StopAt;
        };
    }
    std::int64_t StopAt;
    QList<std::int64_t> Done;
    QList<std::int64_t> Totals;
};

// Keeps only the permission bits, setuid, setgid and sticky included. It gives 0 when stat fails,
// so a missing file matches no expected mode.
mode_t FileMode(const QString& path)
{
    struct stat info {};
    return ::stat(Native(path).c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

void BlockTransferTest::init()
{
    // A new folder per test keeps files from one test out of the next one's listings.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_imagePath = Path(QStringLiteral("image.bin"));
    m_original = PatternBytes(ImageSize);
    QVERIFY(WriteFileBytes(m_imagePath, m_original));
    m_image = ImageStream::Open(Native(m_imagePath));
    QVERIFY(m_image);
}

void BlockTransferTest::cleanup()
{
    // The stream is closed before the folder and its image file are removed.
    m_image.reset();
    m_dir.reset();
}

QStringList BlockTransferTest::FolderEntries() const
{
    // Sorted by name so listings compare in a fixed order; NoDotAndDotDot keeps . and .. out.
    return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void BlockTransferTest::savesTheDefaultSpan()
{
    const QString target = Path(QStringLiteral("block.bin"));
    // To is exclusive: From 0005D3C8 is 381896 and To 0005F90C is 391436, so the block is bytes
    // 381896 through 391435, 391436 - 381896 = 9540 bytes.
    QVERIFY(SaveBlock(*m_image, ParseHexAddress("0005D3C8"), ParseHexAddress("0005F90C"), Native(target)));

    const QByteArray saved = FileBytes(target);
    QCOMPARE(saved.size(), 9540);
    QCOMPARE(saved, m_original.mid(381896, 391435 - 381896 + 1));
    QCOMPARE(ImageBytes(), m_original);
    // Exactly two entries: no temporary file is left beside the block.
    QCOMPARE(FolderEntries(), (QStringList{QStringLiteral("block.bin"), QStringLiteral("image.bin")}));
}

void BlockTransferTest::savesTheSpanOrTheWholeImage_data()
{
    QTest::addColumn<std::int32_t>("from");
    QTest::addColumn<std::int32_t>("to");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");

    // Each row gives From and To, then the start and length of the slice of m_original expected in
    // the file. A span is To - From bytes, e.g. 1000 to 1040 gives 40, and To may equal ImageSize.
    QTest::newRow("first byte") << 0 << 1 << 0 << 1;
    QTest::newRow("a glyph") << 1000 << 1040 << 1000 << 40;
    QTest::newRow("last bytes") << ImageSize - 5 << ImageSize << ImageSize - 5 << 5;
    QTest::newRow("From 0 to the end") << 0 << ImageSize << 0 << ImageSize;
    // From equal to To copies the whole image, wherever they point.
    QTest::newRow("From equal to To") << 5 << 5 << 0 << ImageSize;
    // Equal From and To mean the whole image even when both are 0, at the end, far past it,
    // FFFFFFFF or the lowest value.
    QTest::newRow("both 0") << 0 << 0 << 0 << ImageSize;
    QTest::newRow("both at the end") << ImageSize << ImageSize << 0 << ImageSize;
    QTest::newRow("both far past the end") << Max32 << Max32 << 0 << ImageSize;
    QTest::newRow("both FFFFFFFF") << -1 << -1 << 0 << ImageSize;
    QTest::newRow("both lowest") << Min32 << Min32 << 0 << ImageSize;
}

void BlockTransferTest::savesTheSpanOrTheWholeImage()
{
    QFETCH(std::int32_t, from);
    QFETCH(std::int32_t, to);
    QFETCH(int, start);
    QFETCH(int, length);
    const QString target = Path(QStringLiteral("block.bin"));
    QVERIFY(SaveBlock(*m_image, from, to, Native(target)));
    QCOMPARE(FileBytes(target), m_original.mid(start, length));
    QCOMPARE(ImageBytes(), m_original);
}

void BlockTransferTest::refusedSaveLeavesTheTargetAlone_data()
{
    QTest::addColumn<std::int32_t>("from");
    QTest::addColumn<std::int32_t>("to");
    QTest::addColumn<bool>("existing");

    // Runs every refused span twice, once with no target and once over an existing one.
    const auto add = [](const char* name, std::int32_t from, std::int32_t to) {
        QTest::addRow("%s, new target", name) << from << to << false;
        QTest::addRow("%s, existing target", name) << from << to << true;
    };
    // Refused spans: To below From, a negative From, and To past ImageSize (ImageSize + 1 is
    // refused while ImageSize itself was accepted above).
    add("To below From", 100, 50);
    add("To one below From", 381896, 381895);
    add("From below zero", -1, 10);
    add("span below zero", -10, -5);
    add("lowest From", Min32, 0);
    add("To one past the end", ImageSize - 5, ImageSize + 1);
    add("From past the end", ImageSize + 10, ImageSize + 20);
    add("To at the highest", 0, Max32);
    // To - From wraps to a large positive count, which runs past the end.
    add("To wrapped below From", 10, Min32 + 5);
    // Counted in 32 bits, 80000000 - 1 would wrap to 2 GiB.
    add("From 1 to 80000000", 1, Min32);
}

// A refused save creates no file and leaves an existing one as it was,
// with no temporary file left behind.
void BlockTransferTest::refusedSaveLeavesTheTargetAlone()
{
    QFETCH(std::int32_t, from);
    QFETCH(std::int32_t, to);
    QFETCH(bool, existing);
    const QString target = Path(QStringLiteral("block.bin"));
    // The content an existing target must still hold after the refusal.
    const QByteArray earlier = PatternBytes(300, 7);
    if (existing)
        QVERIFY(WriteFileBytes(target, earlier));
    // Taken after the target is written, so an equal listing afterwards means the save left no new
    // file.
    const QStringList before = FolderEntries();

    QVERIFY(!SaveBlock(*m_image, from, to, Native(target)));

    QCOMPARE(QFile::exists(target), existing);
    if (existing)
        QCOMPARE(FileBytes(target), earlier);
    QCOMPARE(FolderEntries(), before);
    QCOMPARE(ImageBytes(), m_original);
}

void BlockTransferTest::replacesAnExistingTarget()
{
    const QString target = Path(QStringLiteral("block.bin"));
    // A longer old target with mode 0640 (owner read and write, group read); the save must cut it
    // to 10 bytes and keep that mode.
    QVERIFY(WriteFileBytes(target, PatternBytes(50000, 3)));
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    QVERIFY(SaveBlock(*m_image, 20, 30, Native(target)));

    // The longer old content is gone entirely.
    QCOMPARE(FileBytes(target), m_original.mid(20, 10));
    QCOMPARE(FileMode(target), mode_t{0640});
    QCOMPARE(FolderEntries(), (QStringList{QStringLiteral("block.bin"), QStringLiteral("image.bin")}));
}

void BlockTransferTest::aNewTargetGetsTheUsualMode()
{
    const QString target = Path(QStringLiteral("block.bin"));
    // With umask 022 a file created with mode 0666 ends up 0644. The old mask is put back before
    // QVERIFY can return early, so later tests see it unchanged.
    const mode_t savedMask = ::umask(022);
    const bool saved = SaveBlock(*m_image, 0, 10, Native(target));
    ::umask(savedMask);
    QVERIFY(saved);
    // Not the private mode of the temporary file it was written as.
    QCOMPARE(FileMode(target), mode_t{0644});
}

void BlockTransferTest::savingThroughALinkReplacesWhatItPointsTo()
{
    const QString real = Path(QStringLiteral("real.bin"));
    const QString link = Path(QStringLiteral("link.bin"));
    QVERIFY(WriteFileBytes(real, PatternBytes(64, 4)));
    QVERIFY(QFile::link(real, link));

    // The link itself stays a link, and the 32 bytes land in the file it points to.
    QVERIFY(SaveBlock(*m_image, 100, 132, Native(link)));

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(FileBytes(real), m_original.mid(100, 32));
}

void BlockTransferTest::refusesTheImageAsTarget_data()
{
    QTest::addColumn<QString>("spelling");

    // Four names for the image file: the plain path, a symbolic link, a hard link and a path
    // through sub/...
    QTest::newRow("same path") << QStringLiteral("image.bin");
    QTest::newRow("symbolic link") << QStringLiteral("symlink.bin");
    QTest::newRow("hard link") << QStringLiteral("hardlink.bin");
    QTest::newRow("other spelling") << QStringLiteral("sub/../image.bin");
}

void BlockTransferTest::refusesTheImageAsTarget()
{
    QFETCH(QString, spelling);
    // Every alias is made in every row so the folder listing is the same whatever the row.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(m_imagePath, Path(QStringLiteral("symlink.bin"))));
    // A hard link is a second name for the same file, which no comparison of path text would
    // match.
    QVERIFY(::link(Native(m_imagePath).c_str(), Native(Path(QStringLiteral("hardlink.bin"))).c_str()) == 0);
    const QStringList before = FolderEntries();

    const QString target = m_dir->path() + QLatin1Char('/') + spelling;
    // Both a span and the whole-image form (From equal to To) must be refused.
    QVERIFY(!SaveBlock(*m_image, 0, 100, Native(target)));
    QVERIFY(!SaveBlock(*m_image, 0, 0, Native(target)));

    QCOMPARE(ImageBytes(), m_original);
    QCOMPARE(FolderEntries(), before);
    QVERIFY(QFileInfo(Path(QStringLiteral("symlink.bin"))).isSymLink());
    // The image is still the open file: a pixel edit still reaches it.
    QVERIFY(m_image->WriteImageByte(0, 0x42));
    QCOMPARE(ImageBytes().at(0), '\x42');
}

void BlockTransferTest::refusesATargetHeldByAnotherEditor()
{
    const QString target = Path(QStringLiteral("other.bin"));
    const QByteArray earlier = PatternBytes(64, 5);
    QVERIFY(WriteFileBytes(target, earlier));
    // The target is opened as an image by a second stream in this process; both a save into it and
    // a merge from it are then refused.
    const auto other = ImageStream::Open(Native(target));
    QVERIFY(other);

    QVERIFY(!SaveBlock(*m_image, 0, 10, Native(target)));
    QCOMPARE(FileBytes(target), earlier);

    QVERIFY(!MergeBlock(*m_image, 0, Native(target)));
    QCOMPARE(ImageBytes(), m_original);
}

void BlockTransferTest::refusesATargetHeldByAnotherProcess()
{
    const QString target = Path(QStringLiteral("other.bin"));
    const QByteArray earlier = PatternBytes(64, 5);
    QVERIFY(WriteFileBytes(target, earlier));
    // After Release the same save succeeds, which shows the refusal came from the hold.
    OtherEditor other;
    QVERIFY(other.Hold(target));

    QVERIFY(!SaveBlock(*m_image, 0, 10, Native(target)));
    QCOMPARE(FileBytes(target), earlier);

    QVERIFY(other.Release());
    QVERIFY(SaveBlock(*m_image, 0, 10, Native(target)));
    QCOMPARE(FileBytes(target), m_original.left(10));
}

void BlockTransferTest::failedWriteLeavesTheTargetAlone()
{
    const QString target = Path(QStringLiteral("block.bin"));
    const QByteArray earlier = PatternBytes(64, 6);
    QVERIFY(WriteFileBytes(target, earlier));
    const QStringList before = FolderEntries();

    bool saved = true;
    {
        // Room for only part of the block.
        const FileSizeLimit limit(1000);
        if (!limit.IsActive())
            QSKIP("the file size limit cannot be lowered here");
        // Asks for 5000 bytes against a 1000-byte limit.
        saved = SaveBlock(*m_image, 0, 5000, Native(target));
    }
    QVERIFY(!saved);
    QCOMPARE(FileBytes(target), earlier);
    QCOMPARE(FolderEntries(), before);
    QCOMPARE(ImageBytes(), m_original);
}

void BlockTransferTest::imageShrinkingDuringTheSaveFailsIt_data()
{
    QTest::addColumn<std::int32_t>("from");
    QTest::addColumn<std::int32_t>("to");
    QTest::addColumn<qint64>("shrunkSize");
    QTest::addColumn<bool>("existing");

    // Each row gives From, To, the size the image is cut to before the save reads it, and whether
    // a target exists.
    QTest::addRow("span cut in the middle") << 1000 << 5000 << qint64{3000} << false;
    QTest::addRow("span cut off, existing target") << 1000 << 5000 << qint64{500} << true;
    QTest::addRow("whole image cut to nothing") << 0 << 0 << qint64{0} << true;
    QTest::addRow("To one past the new end") << 0 << 4001 << qint64{4000} << false;
}

// The size was fine when the save looked; the bytes are gone when it
// reads. A zero-padded block must not pass for the image's bytes.
void BlockTransferTest::imageShrinkingDuringTheSaveFailsIt()
{
    QFETCH(std::int32_t, from);
    QFETCH(std::int32_t, to);
    QFETCH(qint64, shrunkSize);
    QFETCH(bool, existing);
    const QString target = Path(QStringLiteral("block.bin"));
    const QByteArray earlier = PatternBytes(300, 7);
    if (existing)
        QVERIFY(WriteFileBytes(target, earlier));
    const QStringList before = FolderEntries();

    bool saved = true;
    {
        const ShrinkBeforeRead shrink(m_imagePath, shrunkSize);
        QVERIFY(shrink.IsArmed());
        saved = SaveBlock(*m_image, from, to, Native(target));
        // Checked inside the scope: the shrink really took place, so the failure isn't due to
        // something else.
        QVERIFY(shrink.HasShrunk());
    }
    QVERIFY(!saved);
    QCOMPARE(QFile::exists(target), existing);
    if (existing)
        QCOMPARE(FileBytes(target), earlier);
    QCOMPARE(FolderEntries(), before);
    // The shrink itself stays in place; only the cut bytes are gone from the image.
    QCOMPARE(ImageBytes(), m_original.left(shrunkSize));
}

void BlockTransferTest::mergesAHundredBytesAtTheDefaultFrom()
{
    const QString source = Path(QStringLiteral("block.bin"));
    const QByteArray block = PatternBytes(100, 8);
    QVERIFY(WriteFileBytes(source, block));

    // 100 bytes replace image bytes 381896 through 381995; the size stays ImageSize, and the
    // source file is left unchanged.
    QVERIFY(MergeBlock(*m_image, ParseHexAddress("0005D3C8"), Native(source)));

    QByteArray expected = m_original;
    expected.replace(381896, 100, block);
    const QByteArray merged = ImageBytes();
    QCOMPARE(merged.size(), ImageSize);
    QCOMPARE(merged.mid(381896, 381995 - 381896 + 1), block);
    QCOMPARE(merged, expected);
    QCOMPARE(FileBytes(source), block);
}

void BlockTransferTest::mergingAnEmptyFileChangesNothing()
{
    const QString source = Path(QStringLiteral("empty.bin"));
    QVERIFY(WriteFileBytes(source, QByteArray()));
    QVERIFY(MergeBlock(*m_image, 381896, Native(source)));
    QCOMPARE(ImageBytes(), m_original);
    // An empty source makes no write call at all, not just no visible change.
    QCOMPARE(m_image->WriteCalls(), quint64{0});
}

void BlockTransferTest::mergePastTheEndGrowsTheImage_data()
{
    QTest::addColumn<std::int32_t>("from");

    // From at ImageSize - 50 overwrites the last 50 bytes and adds 50 more; at ImageSize it
    // appends; at ImageSize + 10 it leaves a 10-byte gap.
    QTest::newRow("overlapping the end") << ImageSize - 50;
    QTest::newRow("at the end") << ImageSize;
    QTest::newRow("beyond the end") << ImageSize + 10;
}

void BlockTransferTest::mergePastTheEndGrowsTheImage()
{
    QFETCH(std::int32_t, from);
    const QString source = Path(QStringLiteral("block.bin"));
    const QByteArray block = PatternBytes(100, 9);
    QVERIFY(WriteFileBytes(source, block));

    QVERIFY(MergeBlock(*m_image, from, Native(source)));

    // Any gap between the old end and the block reads as zeros.
    QByteArray expected = m_original.left(from);
    // For From = ImageSize + 10, left() gives all 400000 bytes, 10 zeros follow, then the block,
    // for a size of From + 100. For the overlapping row the gap term is zero.
    expected += QByteArray(from - expected.size(), '\0');
    expected += block;
    QCOMPARE(ImageBytes(), expected);
    QCOMPARE(m_image->Size(), std::optional<std::int64_t>(from + 100));
}

void BlockTransferTest::refusedMergeWritesNothing_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<std::int32_t>("from");

    // Refused sources: the image under any of its names, a negative From, a missing file, a
    // folder, and sources without a size.
    QTest::newRow("the image") << QStringLiteral("image.bin") << 0;
    QTest::newRow("the image through a symbolic link") << QStringLiteral("symlink.bin") << 0;
    QTest::newRow("the image through a hard link") << QStringLiteral("hardlink.bin") << 0;
    QTest::newRow("the image spelt otherwise") << QStringLiteral("sub/../image.bin") << 100;
    QTest::newRow("From below zero") << QStringLiteral("block.bin") << -1;
    QTest::newRow("From below zero, block reaching past 0") << QStringLiteral("block.bin") << -50;
    QTest::newRow("lowest From") << QStringLiteral("block.bin") << Min32;
    QTest::newRow("missing source") << QStringLiteral("missing.bin") << 0;
    QTest::newRow("a folder as source") << QStringLiteral("sub") << 0;
    // Sources without a size: copied until they end, they would fill the disk.
    QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero") << 0;
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << 0;
}

void BlockTransferTest::refusedMergeWritesNothing()
{
    QFETCH(QString, source);
    QFETCH(std::int32_t, from);
    QVERIFY(WriteFileBytes(Path(QStringLiteral("block.bin")), PatternBytes(100, 10)));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(m_imagePath, Path(QStringLiteral("symlink.bin"))));
    QVERIFY(::link(Native(m_imagePath).c_str(), Native(Path(QStringLiteral("hardlink.bin"))).c_str()) == 0);

    // The same links, folder and FIFO are made in every row, whichever source the row names.
    QVERIFY(::mkfifo(Native(Path(QStringLiteral("fifo"))).c_str(), 0600) == 0);
    // /dev/zero is used as given; the other names are resolved inside the temporary folder.
    const QString path = source.startsWith(QLatin1Char('/')) ? source : m_dir->path() + QLatin1Char('/') + source;
    QVERIFY(!MergeBlock(*m_image, from, Native(path)));

    QCOMPARE(ImageBytes(), m_original);
    // No write call at all, so a refusal happens before anything touches the image.
    QCOMPARE(m_image->WriteCalls(), quint64{0});
    // A refused merge must not create the missing source either.
    QVERIFY(!QFile::exists(Path(QStringLiteral("missing.bin"))));
}

void BlockTransferTest::refusesASourceHeldByAnotherEditor()
{
    const QString source = Path(QStringLiteral("other.bin"));
    QVERIFY(WriteFileBytes(source, PatternBytes(64, 11)));
    OtherEditor other;
    QVERIFY(other.Hold(source));

    QVERIFY(!MergeBlock(*m_image, 0, Native(source)));
    QCOMPARE(ImageBytes(), m_original);
}

void BlockTransferTest::failedMergeKeepsTheBytesCopiedBefore()
{
    const QString source = Path(QStringLiteral("block.bin"));
    const QByteArray block = PatternBytes(100, 12);
    QVERIFY(WriteFileBytes(source, block));

    bool merged = true;
    {
        // The block would end at ImageSize + 50; only 10 bytes of growth fit.
        const FileSizeLimit limit(ImageSize + 10);
        if (!limit.IsActive())
            QSKIP("the file size limit cannot be lowered here");
        // The block would grow the image by 50 bytes, past the 10 the limit allows.
        merged = MergeBlock(*m_image, ImageSize - 50, Native(source));
    }
    QVERIFY(!merged);

    const QByteArray image = ImageBytes();
    // Between none and all of the 10 bytes of growth may have been written.
    QVERIFY(image.size() >= ImageSize);
    QVERIFY(image.size() <= ImageSize + 10);
    QCOMPARE(image.left(ImageSize - 50), m_original.left(ImageSize - 50));
    // Whatever was written before the failure is the block's beginning.
    QCOMPARE(image.mid(ImageSize - 50), block.left(image.size() - (ImageSize - 50)));
}

// Both commands copy in chunks; a block of one and a half chunks tests
// the seams.
void BlockTransferTest::copiesBlocksLargerThanOneChunk()
{
    const QString source = Path(QStringLiteral("large.bin"));
    // 3 << 19 is 1572864 bytes, one and a half chunks.
    const QByteArray block = PatternBytes(3 << 19, 13);
    QVERIFY(WriteFileBytes(source, block));

    QVERIFY(MergeBlock(*m_image, 1000, Native(source)));
    // The merge at 1000 runs past the 400000-byte image, so the result is its first 1000 bytes
    // followed by the whole block.
    const QByteArray expected = m_original.left(1000) + block;
    QCOMPARE(ImageBytes(), expected);

    const QString whole = Path(QStringLiteral("whole.bin"));
    // From equal to To saves the whole grown image; the span save then crosses the same chunk seam
    // from offset 500.
    QVERIFY(SaveBlock(*m_image, 0, 0, Native(whole)));
    QCOMPARE(FileBytes(whole), expected);

    const QString part = Path(QStringLiteral("part.bin"));
    QVERIFY(SaveBlock(*m_image, 500, 500 + (3 << 19), Native(part)));
    QCOMPARE(FileBytes(part), expected.mid(500, 3 << 19));
}

void BlockTransferTest::OpenImageOfSize(qsizetype size)
{
    // The old stream is closed before its file is rewritten and opened again.
    m_image.reset();
    m_original = PatternBytes(size);
    QVERIFY(WriteFileBytes(m_imagePath, m_original));
    m_image = ImageStream::Open(Native(m_imagePath));
    QVERIFY(m_image);
}

// Before the first chunk and after each one, with the whole count.
void BlockTransferTest::progressHearsOfEveryChunk()
{
    // Two and a half chunks; the image has 100 spare bytes so the span 100 to 100 + length fits.
    const std::int64_t length = 2 * Chunk + Chunk / 2;
    OpenImageOfSize(length + 100);

    RecordedProgress saving;
    QVERIFY(SaveBlock(*m_image, 100, static_cast<std::int32_t>(100 + length), Native(Path(QStringLiteral("saved.bin"))),
                      saving.Reporter()));
    // Reports come at 0, after each full chunk, and at the final byte count, each with the whole
    // length as total.
    const QList<std::int64_t> chunks{0, Chunk, 2 * Chunk, length};
    QCOMPARE(saving.Done, chunks);
    QCOMPARE(saving.Totals, QList<std::int64_t>(chunks.size(), length));

    const QString source = Path(QStringLiteral("source.bin"));
    QVERIFY(WriteFileBytes(source, PatternBytes(length, 21)));
    RecordedProgress merging;
    // {} takes the default for the argument before the progress.
    QVERIFY(MergeBlock(*m_image, 0, Native(source), {}, merging.Reporter()));
    QCOMPARE(merging.Done, chunks);
    QCOMPARE(merging.Totals, QList<std::int64_t>(chunks.size(), length));
}

void BlockTransferTest::stoppedSaveLeavesTheTargetAsItWas_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<qint64>("stopAt");

    // An own file is replaced by a renamed one, a hard-linked one written
    // in place; a new one is made.
    for (const char* target : {"new", "own", "hard-linked"}) {
        // Stop points: 0 stops before any chunk, Chunk after the first, and 3 * Chunk after the
        // last of the three chunks, which still must not complete the save.
        QTest::addRow("%s target, before the first chunk", target) << QString::fromLatin1(target) << qint64{0};
        QTest::addRow("%s target, after the first chunk", target) << QString::fromLatin1(target) << qint64{Chunk};
        QTest::addRow("%s target, after the last chunk", target) << QString::fromLatin1(target) << qint64{3 * Chunk};
    }
}

void BlockTransferTest::stoppedSaveLeavesTheTargetAsItWas()
{
    QFETCH(QString, target);
    QFETCH(qint64, stopAt);
    OpenImageOfSize(3 * Chunk);
    QTemporaryDir temporaryFolder;
    QVERIFY(temporaryFolder.isValid());
    // TMPDIR points at an empty folder, so a temporary file left there by the save would also be
    // caught.
    const QByteArray oldTemporaryFolder = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporaryFolder.path()));

    const QString path = Path(QStringLiteral("block.bin"));
    const QByteArray before = PatternBytes(5000, 22);
    if (target != QLatin1String("new"))
        QVERIFY(WriteFileBytes(path, before));
    if (target == QLatin1String("hard-linked"))
        QVERIFY(::link(Native(path).c_str(), Native(Path(QStringLiteral("other-name.bin"))).c_str()) == 0);
    const QStringList entries = FolderEntries();
    // Records the existing target's inode; for a new target the stat fails and the record goes
    // unused.
    struct stat old {};
    ::stat(Native(path).c_str(), &old);

    RecordedProgress progress(stopAt);
    const bool saved = SaveBlock(*m_image, 0, static_cast<std::int32_t>(3 * Chunk), Native(path), progress.Reporter());
    qputenv("TMPDIR", oldTemporaryFolder);

    QVERIFY(!saved);
    // The last report is the one that asked to stop.
    QCOMPARE(progress.Done.last(), stopAt);
    QCOMPARE(FolderEntries(), entries);
    QVERIFY(QDir(temporaryFolder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    if (target == QLatin1String("new")) {
        QVERIFY(!QFileInfo::exists(path));
    } else {
        QCOMPARE(FileBytes(path), before);
        struct stat now {};
        QVERIFY(::stat(Native(path).c_str(), &now) == 0);
        // The same inode shows the target was neither replaced by a renamed file nor removed.
        QCOMPARE(now.st_ino, old.st_ino);
    }
    QCOMPARE(ImageBytes(), m_original);
}

void BlockTransferTest::stoppedMergeKeepsTheChunksBefore_data()
{
    QTest::addColumn<qint64>("stopAt");
    QTest::addColumn<qint64>("merged");

    // Each row gives the stop point and the bytes that must be in the image: a stop after n chunks
    // keeps exactly those chunks.
    QTest::newRow("before the first chunk") << qint64{0} << qint64{0};
    QTest::newRow("after the first chunk") << qint64{Chunk} << qint64{Chunk};
    QTest::newRow("after the second chunk") << qint64{2 * Chunk} << qint64{2 * Chunk};
    // Then the merge is done: a stop changes nothing.
    QTest::newRow("after the last chunk") << qint64{2 * Chunk + 700} << qint64{2 * Chunk + 700};
}

void BlockTransferTest::stoppedMergeKeepsTheChunksBefore()
{
    QFETCH(qint64, stopAt);
    QFETCH(qint64, merged);
    // With From at 1000, a block of two chunks plus 700 bytes reaches past ImageSize, so a full
    // merge grows the image.
    const std::int64_t length = 2 * Chunk + 700;
    const QString source = Path(QStringLiteral("source.bin"));
    const QByteArray block = PatternBytes(length, 23);
    QVERIFY(WriteFileBytes(source, block));
    constexpr std::int32_t From = 1000;

    RecordedProgress progress(stopAt);
    const bool done = MergeBlock(*m_image, From, Native(source), {}, progress.Reporter());

    // The merge reports success only when every byte was written, which is the last row.
    QCOMPARE(done, merged == length);
    QCOMPARE(progress.Done.last(), stopAt);
    const QByteArray image = ImageBytes();
    QByteArray expected = m_original;
    const QByteArray written = block.left(merged);
    // The expected image grows only when the written part reaches past the old end; a stop before
    // the first chunk leaves it at m_original.
    if (From + written.size() > expected.size())
        expected.resize(From + written.size());
    expected.replace(From, written.size(), written);
    // Sizes are compared first so a length mismatch is reported on its own; the contents are then
    // checked as a whole.
    QCOMPARE(image.size(), expected.size());
    QVERIFY(image == expected);
}

QTEST_GUILESS_MAIN(BlockTransferTest)
#include "tst_blocktransfer.moc"
