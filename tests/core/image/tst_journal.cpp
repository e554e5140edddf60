/*
 * Tests the crash journal on real files in a fresh temporary directory per test. The image lives
 * at image.bin and its journals in a cache folder beside it. Each test opens an ImageStream on the
 * image and starts a journal for some byte spans with Begin. It then checks what Find reports, how
 * Recover, End or Discard leave the image and the folder, and how damaged or foreign journals are
 * refused. Reopen replaces the stream the way a later start would.
 */
#include "coretestsupport.h"

#include "core/image/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace kavrel;
using namespace kavrel::test;

// The crash journal against real files: what it keeps, how a write cut off
// after it is put back, and that a journal torn while it was written, or
// made for another file, never touches the image.
class JournalTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void beginKeepsTheBytesOwnerOnlyAndEndRemovesThem();
    void recoverPutsBackWhatACrashLeft_data();
    void recoverPutsBackWhatACrashLeft();
    void aTornJournalIsDropped_data();
    void aTornJournalIsDropped();
    void theJournalIsFoundByAnyPathToTheImage();
    void anotherFileAtThePathHasNoJournal();
    void aCacheThatCannotBeWrittenRefusesTheWrite();
    void discardKeepsTheImageAsItIs();

private:
    QString ImagePath() const { return m_dir->filePath(QStringLiteral("image.bin")); }
    // The test never makes this folder itself, so the first test's file count shows that Begin
    // creates it.
    std::string Folder() const { return Native(m_dir->filePath(QStringLiteral("cache"))); }
    // Lists plain files only, so it is empty both when the folder is missing and after a journal
    // is removed.
    QStringList CacheFiles() const { return QDir(m_dir->filePath(QStringLiteral("cache"))).entryList(QDir::Files); }
    // Writes the image anew and opens it.
    bool OpenImage(const QByteArray& bytes);
    // Opens the image again, as the next start of the editor would.
    bool Reopen();

    // Declared before m_image, so on destruction the stream goes before the directory holding its
    // file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ImageStream> m_image;
};

namespace {

// Views the array's storage without copying; the span is valid only while that QByteArray lives,
// which for a temporary passed inline is to the end of the full expression.
std::span<const std::uint8_t> Bytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

} // namespace

void JournalTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void JournalTest::cleanup()
{
    // The stream is dropped before the directory, so its file is not removed while still open.
    m_image.reset();
    m_dir.reset();
}

bool JournalTest::OpenImage(const QByteArray& bytes)
{
    // Drops the current stream before the file under it is rewritten.
    m_image.reset();
    return WriteFileBytes(ImagePath(), bytes) && Reopen();
}

bool JournalTest::Reopen()
{
    // The old stream is destroyed before the new one opens; a null result from Open makes this
    // return false.
    m_image.reset();
    m_image = ImageStream::Open(Native(ImagePath()));
    return m_image != nullptr;
}

void JournalTest::beginKeepsTheBytesOwnerOnlyAndEndRemovesThem()
{
    QVERIFY(OpenImage(PatternBytes(1000, 2)));
    // The second span reaches 900..1100 on a 1000-byte image.
    std::optional<Journal> journal = Journal::Begin(*m_image, Folder(), {{100, 100}, {900, 200}});
    QVERIFY(journal);
    const std::string path = Journal::PathFor(*m_image, Folder());
    QCOMPARE(CacheFiles(), QStringList{QFileInfo(QString::fromStdString(path)).fileName()});
    struct stat info {};
    QCOMPARE(::stat(path.c_str(), &info), 0);
    // Masking with 0777 strips the file-type bits, leaving only the permission bits to compare
    // with owner read/write.
    QCOMPARE(info.st_mode & 0777, 0600u);

    const std::optional<InterruptedWrite> found = Journal::Find(*m_image, Folder());
    QVERIFY(found);
    // The second span is cut at the end of the image.
    QCOMPARE(found->Bytes, qint64(200));
    // Bytes counts 100 from the first span plus 1000 - 900 = 100 from the cut second span, giving
    // 200.
    QCOMPARE(found->First, qint64(100));
    QCOMPARE(found->OldSize, qint64(1000));

    // After End the file is gone and Find reports nothing.
    QVERIFY(journal->End());
    QVERIFY(CacheFiles().isEmpty());
    QVERIFY(!Journal::Find(*m_image, Folder()));
}

void JournalTest::recoverPutsBackWhatACrashLeft_data()
{
    QTest::addColumn<QList<qint64>>("bounds");
    // Bounds are start/end pairs turned into spans; a cutTo of -1 means the image is not
    // truncated.
    QTest::addColumn<qint64>("cutTo");

    QTest::newRow("inside") << QList<qint64>{100, 600} << qint64(-1);
    // The write grew the image; recovery gives it its old size.
    QTest::newRow("past the end") << QList<qint64>{900, 1500} << qint64(-1);
    // An undo that cuts the image keeps the end it cuts off.
    QTest::newRow("cut shorter") << QList<qint64>{300, 400, 500, 1000} << qint64(500);
    // Two runs of a revert.
    QTest::newRow("two runs") << QList<qint64>{0, 10, 20, 30} << qint64(-1);
    // The spans cover 0..100 and 50..150, so 50..100 is journaled twice and must still come back
    // as the original.
    QTest::newRow("overlapping runs") << QList<qint64>{0, 100, 50, 150} << qint64(-1);
}

void JournalTest::recoverPutsBackWhatACrashLeft()
{
    QFETCH(QList<qint64>, bounds);
    QFETCH(qint64, cutTo);

    const QByteArray original = PatternBytes(1000, 2);
    QVERIFY(OpenImage(original));
    std::vector<ByteSpan> spans;
    // Pairs the bounds, e.g. {300, 400, 500, 1000} gives spans (300, 100) and (500, 500); a
    // trailing odd value is ignored.
    for (qsizetype index = 0; index + 1 < bounds.size(); index += 2)
        spans.push_back({bounds.at(index), bounds.at(index + 1) - bounds.at(index)});
    {
        // The journal is left as a crash leaves it: never ended, with new
        // bytes in every run.
        std::optional<Journal> journal = Journal::Begin(*m_image, Folder(), spans);
        QVERIFY(journal);
        for (const ByteSpan& span : spans)
            QVERIFY(m_image->Write(span.Offset, Bytes(PatternBytes(span.Length, 9))));
        // Cutting to 500 removes the whole second span of the "cut shorter" row, so Recover must
        // also restore the length 1000.
        if (cutTo >= 0)
            QVERIFY(m_image->Truncate(cutTo));
    }
    // Makes sure the writes really changed the file, so the final comparison proves a restore.
    QVERIFY(FileBytes(ImagePath()) != original);

    // Leaving the block destroyed the Journal without End, and Find below shows its file stayed
    // behind.
    QVERIFY(Reopen());
    QVERIFY(Journal::Find(*m_image, Folder()));
    QVERIFY(Journal::Recover(*m_image, Folder()));
    QCOMPARE(FileBytes(ImagePath()), original);
    QVERIFY(CacheFiles().isEmpty());
    QVERIFY(!Journal::Find(*m_image, Folder()));
}

void JournalTest::aTornJournalIsDropped_data()
{
    // keepFirst keeps that many leading bytes, chop drops bytes from the end, and flipFromEnd
    // toggles bit 0x40 of the byte that far from the end.
    QTest::addColumn<int>("keepFirst"); // -1: all
    QTest::addColumn<int>("chop");
    QTest::addColumn<int>("flipFromEnd"); // 0: none

    QTest::newRow("empty") << 0 << 0 << 0;
    QTest::newRow("half a header") << 20 << 0 << 0;
    QTest::newRow("without its checksum") << -1 << 4 << 0;
    QTest::newRow("one byte short") << -1 << 1 << 0;
    QTest::newRow("a saved byte changed") << -1 << 0 << 10;
    QTest::newRow("the checksum changed") << -1 << 0 << 1;
}

void JournalTest::aTornJournalIsDropped()
{
    QFETCH(int, keepFirst);
    QFETCH(int, chop);
    QFETCH(int, flipFromEnd);

    const QByteArray original = PatternBytes(1000, 2);
    QVERIFY(OpenImage(original));
    // The returned Journal is a temporary destroyed without End, leaving its file to be damaged
    // below.
    QVERIFY(Journal::Begin(*m_image, Folder(), {{100, 200}}));
    const QString path = QString::fromStdString(Journal::PathFor(*m_image, Folder()));
    QByteArray bytes = FileBytes(path);
    if (keepFirst >= 0)
        bytes.truncate(keepFirst);
    bytes.chop(chop);
    if (flipFromEnd > 0)
        bytes[bytes.size() - flipFromEnd] = static_cast<char>(bytes.at(bytes.size() - flipFromEnd) ^ 0x40);
    QVERIFY(WriteFileBytes(path, bytes));

    QVERIFY(!Journal::Find(*m_image, Folder()));
    QVERIFY(!Journal::Recover(*m_image, Folder()));
    // A rejected journal is deleted, and the image stays as written.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(FileBytes(ImagePath()), original);
}

void JournalTest::theJournalIsFoundByAnyPathToTheImage()
{
    QVERIFY(OpenImage(PatternBytes(100, 2)));
    QVERIFY(Journal::Begin(*m_image, Folder(), {{0, 50}}));
    m_image.reset();
    const QString link = m_dir->filePath(QStringLiteral("link.bin"));
    QVERIFY(QFile::link(ImagePath(), link));
    // A symlink and a path with "." and ".." both name the same file, and Find must reach the one
    // journal from each.
    for (const QString& spelling : {link, m_dir->path() + QStringLiteral("/./cache/../image.bin")}) {
        const std::unique_ptr<ImageStream> image = ImageStream::Open(Native(spelling));
        QVERIFY(image);
        QVERIFY2(Journal::Find(*image, Folder()), qPrintable(spelling));
    }
}

void JournalTest::anotherFileAtThePathHasNoJournal()
{
    QVERIFY(OpenImage(PatternBytes(100, 2)));
    QVERIFY(Journal::Begin(*m_image, Folder(), {{0, 50}}));
    m_image.reset();
    // Replaced by another program: a new file with its own inode.
    const QString other = m_dir->filePath(QStringLiteral("other.bin"));
    QVERIFY(WriteFileBytes(other, PatternBytes(100, 5)));
    // rename swaps a different file into the same path.
    QVERIFY(::rename(Native(other).c_str(), Native(ImagePath()).c_str()) == 0);
    QVERIFY(Reopen());
    QVERIFY(!Journal::Find(*m_image, Folder()));
    QVERIFY(!Journal::Recover(*m_image, Folder()));
    QCOMPARE(FileBytes(ImagePath()), PatternBytes(100, 5));
    // The first file's journal is not this one's to drop.
    QCOMPARE(CacheFiles().size(), 1);
}

void JournalTest::aCacheThatCannotBeWrittenRefusesTheWrite()
{
    QVERIFY(OpenImage(PatternBytes(100, 2)));
    QVERIFY(WriteFileBytes(m_dir->filePath(QStringLiteral("file")), "x"));
    // A path under a regular file cannot become a folder, so Begin must fail and leave nothing for
    // Find.
    const std::string blocked = Native(m_dir->filePath(QStringLiteral("file/cache")));
    QVERIFY(!Journal::Begin(*m_image, blocked, {{0, 50}}));
    QVERIFY(!Journal::Find(*m_image, blocked));
}

void JournalTest::discardKeepsTheImageAsItIs()
{
    QVERIFY(OpenImage(PatternBytes(100, 2)));
    QVERIFY(Journal::Begin(*m_image, Folder(), {{0, 50}}));
    // Writes 20 new bytes inside the journaled span 0..50.
    QVERIFY(m_image->Write(0, Bytes(PatternBytes(20, 7))));
    const QByteArray written = FileBytes(ImagePath());
    // Discard removes the journal without restoring, so the image keeps the new bytes.
    QVERIFY(Journal::Discard(*m_image, Folder()));
    QVERIFY(!Journal::Find(*m_image, Folder()));
    QCOMPARE(FileBytes(ImagePath()), written);
}

// Generates main for this test class; the moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(JournalTest)
#include "tst_journal.moc"
