#include "coretestsupport.h"

#include "core/image/imageedit.h"
#include "support/injectedfailure.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace kavrel;
using namespace kavrel::test;

Q_DECLARE_METATYPE(EditResult)

// The byte work of a write and of its undo and redo, against real files:
// the old bytes kept before anything changes, the exchange of an edit's
// runs in their order, the rollback when a write fails part way, the
// bytes an edit covers, and the byte a pixel click writes.
class ImageEditTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pixelEditSetsOrClearsOneBit_data();
    void pixelEditSetsOrClearsOneBit();
    void pixelEditNeverGuesses_data();
    void pixelEditNeverGuesses();
    void writeThenUndoAndRedo_data();
    void writeThenUndoAndRedo();
    void longRunsGoToTheCacheFolder();
    void overlappingRunsExchangeInOrder_data();
    void overlappingRunsExchangeInOrder();
    void failedWritePutsTheOldBytesBack_data();
    void failedWritePutsTheOldBytesBack();
    void failedExchangeRollsBack_data();
    void failedExchangeRollsBack();
    void recordKeepsWhatAStreamedWriteReplaces_data();
    void recordKeepsWhatAStreamedWriteReplaces();
    void coveredBytesCountsEachByteOnce_data();
    void coveredBytesCountsEachByteOnce();

private:
    QString Path() const { return m_dir->filePath(QStringLiteral("image.bin")); }
    QByteArray Contents() const { return FileBytes(Path()); }
    EditCache Cache() const { return {Native(m_dir->filePath(QStringLiteral("cache"))), 64}; }
    bool OpenImage(const QByteArray& bytes);
    // Writes `bytes` at `offset` through ImageEdit and keeps the edit.
    bool WriteEdit(std::int64_t offset, const QByteArray& bytes, std::vector<ImageEdit>& edits);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ImageStream> m_image;
};

namespace {

std::span<const std::uint8_t> Bytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// What the image holds after `bytes` went in at `offset`.
QByteArray Written(QByteArray image, qsizetype offset, const QByteArray& bytes)
{
    if (image.size() < offset + bytes.size())
        image.resize(offset + bytes.size(), '\0');
    image.replace(offset, bytes.size(), bytes);
    return image;
}

// The runs of `edits`, the last edit's first, as a revert collects them.
ImageEdit RevertOf(const std::vector<ImageEdit>& edits)
{
    std::vector<ImageEdit::Run> runs;
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
        runs.insert(runs.end(), edit->Runs().rbegin(), edit->Runs().rend());
    return ImageEdit(std::move(runs));
}

} // namespace

void ImageEditTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void ImageEditTest::cleanup()
{
    m_image.reset();
    m_dir.reset();
}

bool ImageEditTest::OpenImage(const QByteArray& bytes)
{
    m_image.reset();
    if (!WriteFileBytes(Path(), bytes))
        return false;
    m_image = ImageStream::Open(Native(Path()));
    return m_image != nullptr;
}

bool ImageEditTest::WriteEdit(std::int64_t offset, const QByteArray& bytes, std::vector<ImageEdit>& edits)
{
    EditOutcome outcome = ImageEdit::Write(*m_image, Cache(), offset, Bytes(bytes));
    if (outcome.Result != EditResult::Written || !outcome.Edit)
        return false;
    edits.push_back(std::move(*outcome.Edit));
    return true;
}

void ImageEditTest::pixelEditSetsOrClearsOneBit_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("bit");
    QTest::addColumn<bool>("ink");
    QTest::addColumn<int>("expected");

    QTest::newRow("ink leftmost") << 0x00 << 0 << true << 0x80;
    QTest::newRow("ink rightmost") << 0x00 << 7 << true << 0x01;
    QTest::newRow("clear bit 3") << 0xFF << 3 << false << 0xEF;
    QTest::newRow("ink an inked pixel") << 0x10 << 3 << true << 0x10;
    QTest::newRow("clear a clear pixel") << 0xEF << 3 << false << 0xEF;
    // The second byte of a wide row names its bits 8 to 15.
    QTest::newRow("bit 9 is bit 1 of its byte") << 0x00 << 9 << true << 0x40;
}

void ImageEditTest::pixelEditSetsOrClearsOneBit()
{
    QFETCH(int, value);
    QFETCH(int, bit);
    QFETCH(bool, ink);
    QFETCH(int, expected);

    QCOMPARE(int(WithPixel(std::uint8_t(value), bit, ink)), expected);
    QVERIFY(OpenImage(QByteArray(3, char(value))));
    QCOMPARE(PixelEditByte(*m_image, 1, bit, ink), std::optional<std::uint8_t>(expected));
    // Only the answer: the file is written by whoever asked.
    QCOMPARE(Contents(), QByteArray(3, char(value)));
}

void ImageEditTest::pixelEditNeverGuesses_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<bool>("failReads");
    QTest::addColumn<bool>("answers");

    QTest::newRow("before the start") << qint64(-1) << false << false;
    QTest::newRow("unreadable byte") << qint64(2) << true << false;
    // Past the end reads as 0, and setting a bit there grows the file.
    QTest::newRow("past the end") << qint64(10) << false << true;
}

void ImageEditTest::pixelEditNeverGuesses()
{
    QFETCH(qint64, offset);
    QFETCH(bool, failReads);
    QFETCH(bool, answers);

    QVERIFY(OpenImage(QByteArray(4, '\x0F')));
    std::unique_ptr<InjectedFailure> failure;
    if (failReads) {
        failure = std::make_unique<InjectedFailure>(SystemCall::Read, Path());
        QVERIFY(failure->IsArmed());
    }
    const std::optional<std::uint8_t> value = PixelEditByte(*m_image, offset, 0, true);
    QCOMPARE(value.has_value(), answers);
    if (answers)
        QCOMPARE(int(*value), 0x80);
}

void ImageEditTest::writeThenUndoAndRedo_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("length");

    QTest::newRow("inside, in memory") << qint64(10) << 20;
    QTest::newRow("inside, in the cache") << qint64(100) << 300;
    QTest::newRow("across the end") << qint64(1000) << 100;
    QTest::newRow("past the end, long") << qint64(2000) << 500;
}

void ImageEditTest::writeThenUndoAndRedo()
{
    QFETCH(qint64, offset);
    QFETCH(int, length);

    const QByteArray original = PatternBytes(1024, 3);
    const QByteArray bytes = PatternBytes(length, 9);
    const QByteArray after = Written(original, offset, bytes);
    QVERIFY(OpenImage(original));
    std::vector<ImageEdit> edits;
    QVERIFY(WriteEdit(offset, bytes, edits));
    QCOMPARE(Contents(), after);

    // Undo: the old bytes and the old size come back.
    QCOMPARE(edits.front().Exchange(*m_image, Cache(), true), EditResult::Written);
    QCOMPARE(Contents(), original);
    // Redo: the written bytes again, taken from where Undo kept them.
    QCOMPARE(edits.front().Exchange(*m_image, Cache(), false), EditResult::Written);
    QCOMPARE(Contents(), after);
    QCOMPARE(edits.front().Exchange(*m_image, Cache(), true), EditResult::Written);
    QCOMPARE(Contents(), original);
}

void ImageEditTest::longRunsGoToTheCacheFolder()
{
    QVERIFY(OpenImage(PatternBytes(1024, 3)));
    std::vector<ImageEdit> edits;
    QVERIFY(WriteEdit(0, PatternBytes(Cache().MemoryLimit, 4), edits));
    QCOMPARE(edits.front().Runs().front()->MemoryBytes(), Cache().MemoryLimit);
    QVERIFY(WriteEdit(0, PatternBytes(Cache().MemoryLimit + 1, 5), edits));
    QCOMPARE(edits.back().Runs().front()->MemoryBytes(), 0);
    QVERIFY(edits.back().Runs().front()->IsInFile());
    // The file has no name: the replaced bytes never outlive the process.
    QVERIFY(QDir(QString::fromStdString(Cache().Folder)).entryList(QDir::Files).isEmpty());

    // A cache that cannot be made keeps nothing, so nothing is written.
    QVERIFY(WriteFileBytes(m_dir->filePath(QStringLiteral("blocker")), "x"));
    const EditCache blocked{Native(m_dir->filePath(QStringLiteral("blocker/cache"))), 64};
    const QByteArray before = Contents();
    const EditOutcome outcome = ImageEdit::Write(*m_image, blocked, 0, Bytes(PatternBytes(65, 6)));
    QCOMPARE(outcome.Result, EditResult::NotKept);
    QVERIFY(!outcome.Edit);
    QCOMPARE(Contents(), before);
}

void ImageEditTest::overlappingRunsExchangeInOrder_data()
{
    QTest::addColumn<qint64>("firstOffset");
    QTest::addColumn<int>("firstLength");
    QTest::addColumn<qint64>("secondOffset");
    QTest::addColumn<int>("secondLength");

    QTest::newRow("second inside the first") << qint64(100) << 200 << qint64(150) << 20;
    QTest::newRow("second across the first's end") << qint64(100) << 50 << qint64(120) << 100;
    QTest::newRow("same run") << qint64(0) << 80 << qint64(0) << 80;
    // The first grows the image and the second grows it further.
    QTest::newRow("both past the end") << qint64(1000) << 100 << qint64(1050) << 200;
}

void ImageEditTest::overlappingRunsExchangeInOrder()
{
    QFETCH(qint64, firstOffset);
    QFETCH(int, firstLength);
    QFETCH(qint64, secondOffset);
    QFETCH(int, secondLength);

    const QByteArray original = PatternBytes(1024, 3);
    const QByteArray first = PatternBytes(firstLength, 7);
    const QByteArray second = PatternBytes(secondLength, 8);
    const QByteArray afterFirst = Written(original, firstOffset, first);
    const QByteArray afterBoth = Written(afterFirst, secondOffset, second);
    QVERIFY(OpenImage(original));
    std::vector<ImageEdit> edits;
    QVERIFY(WriteEdit(firstOffset, first, edits));
    QVERIFY(WriteEdit(secondOffset, second, edits));
    QCOMPARE(Contents(), afterBoth);

    // A revert: the second edit's old bytes go in first, then the first's.
    ImageEdit revert = RevertOf(edits);
    QCOMPARE(revert.Exchange(*m_image, Cache(), false), EditResult::Written);
    QCOMPARE(Contents(), original);
    // Undoing the revert goes the other way round.
    QCOMPARE(revert.Exchange(*m_image, Cache(), true), EditResult::Written);
    QCOMPARE(Contents(), afterBoth);
    // The edits it was made from are untouched and still undo in turn.
    QCOMPARE(edits.back().Exchange(*m_image, Cache(), true), EditResult::Written);
    QCOMPARE(Contents(), afterFirst);
    QCOMPARE(edits.front().Exchange(*m_image, Cache(), true), EditResult::Written);
    QCOMPARE(Contents(), original);
}

void ImageEditTest::failedWritePutsTheOldBytesBack_data()
{
    QTest::addColumn<int>("failingSyncs");
    QTest::addColumn<EditResult>("result");

    // The write's own flush fails; putting back succeeds.
    QTest::newRow("write fails") << 1 << EditResult::PutBack;
    // Every flush fails: the run may be partly written and says so.
    QTest::newRow("put back fails too") << -1 << EditResult::Damaged;
}

void ImageEditTest::failedWritePutsTheOldBytesBack()
{
    QFETCH(int, failingSyncs);
    QFETCH(EditResult, result);

    const QByteArray original = PatternBytes(512, 3);
    QVERIFY(OpenImage(original));
    const QByteArray bytes = PatternBytes(40, 9);
    EditOutcome outcome;
    {
        InjectedFailure failure(SystemCall::Sync, Path(), EIO, 0, failingSyncs);
        QVERIFY(failure.IsArmed());
        outcome = ImageEdit::Write(*m_image, Cache(), 100, Bytes(bytes));
    }
    QCOMPARE(outcome.Result, result);
    QVERIFY(!outcome.Edit);
    if (result == EditResult::PutBack)
        QCOMPARE(Contents(), original);
}

void ImageEditTest::failedExchangeRollsBack_data()
{
    QTest::addColumn<int>("passingSyncs");
    QTest::addColumn<int>("failingSyncs");
    QTest::addColumn<EditResult>("result");

    // Three runs of one byte, one flush each: the n-th run fails.
    QTest::newRow("first run fails") << 0 << 1 << EditResult::PutBack;
    QTest::newRow("second run fails") << 1 << 1 << EditResult::PutBack;
    QTest::newRow("third run fails") << 2 << 1 << EditResult::PutBack;
    // The third fails and so does putting the second back.
    QTest::newRow("rollback fails") << 2 << 2 << EditResult::Damaged;
}

void ImageEditTest::failedExchangeRollsBack()
{
    QFETCH(int, passingSyncs);
    QFETCH(int, failingSyncs);
    QFETCH(EditResult, result);

    const QByteArray original = PatternBytes(64, 3);
    QVERIFY(OpenImage(original));
    std::vector<ImageEdit> edits;
    for (const qint64 offset : {5, 10, 15})
        QVERIFY(WriteEdit(offset, QByteArray(1, '\xAA'), edits));
    const QByteArray edited = Contents();
    ImageEdit revert = RevertOf(edits);
    {
        InjectedFailure failure(SystemCall::Sync, Path(), EIO, passingSyncs, failingSyncs);
        QVERIFY(failure.IsArmed());
        QCOMPARE(revert.Exchange(*m_image, Cache(), false), result);
    }
    if (result == EditResult::Damaged)
        return;
    // Rolled back: the image as before, and the revert can be done again.
    QCOMPARE(Contents(), edited);
    QCOMPARE(revert.Exchange(*m_image, Cache(), false), EditResult::Written);
    QCOMPARE(Contents(), original);
}

void ImageEditTest::recordKeepsWhatAStreamedWriteReplaces_data()
{
    QTest::addColumn<bool>("keeps");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<EditResult>("result");
    QTest::addColumn<bool>("edit");

    QTest::newRow("written") << true << true << EditResult::Written << true;
    // Failed part way: the edit still takes the bytes written back.
    QTest::newRow("failed part way") << true << false << EditResult::PutBack << true;
    QTest::newRow("refused before writing") << false << false << EditResult::NotKept << false;
}

void ImageEditTest::recordKeepsWhatAStreamedWriteReplaces()
{
    QFETCH(bool, keeps);
    QFETCH(bool, writes);
    QFETCH(EditResult, result);
    QFETCH(bool, edit);

    const QByteArray original = PatternBytes(256, 3);
    QVERIFY(OpenImage(original));
    const EditCache cache = keeps ? Cache() : EditCache{"/proc/no-cache-here", 0};
    EditOutcome outcome = ImageEdit::Record(*m_image, cache, [&](const SaveReplaced& saveReplaced) {
        if (!saveReplaced(100, 50))
            return false;
        // Half of the run goes in, then the write ends as it was told.
        return m_image->Write(100, Bytes(PatternBytes(25, 5))) && writes;
    });
    QCOMPARE(outcome.Result, result);
    QCOMPARE(outcome.Edit.has_value(), edit);
    if (!edit) {
        QCOMPARE(Contents(), original);
        return;
    }
    QCOMPARE(outcome.Edit->Exchange(*m_image, cache, true), EditResult::Written);
    QCOMPARE(Contents(), original);
}

void ImageEditTest::coveredBytesCountsEachByteOnce_data()
{
    QTest::addColumn<QList<qint64>>("bounds");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("covered");

    QTest::newRow("none") << QList<qint64>{} << qint64(100) << qint64(0);
    QTest::newRow("one") << QList<qint64>{10, 20} << qint64(100) << qint64(10);
    QTest::newRow("disjoint") << QList<qint64>{10, 20, 30, 35} << qint64(100) << qint64(15);
    QTest::newRow("overlapping") << QList<qint64>{10, 30, 20, 40} << qint64(100) << qint64(30);
    QTest::newRow("nested, out of order") << QList<qint64>{20, 25, 10, 40} << qint64(100) << qint64(30);
    QTest::newRow("touching") << QList<qint64>{10, 20, 20, 30} << qint64(100) << qint64(20);
    QTest::newRow("cut at the limit") << QList<qint64>{90, 120} << qint64(100) << qint64(10);
    QTest::newRow("past the limit") << QList<qint64>{150, 160} << qint64(100) << qint64(0);
    QTest::newRow("empty span") << QList<qint64>{50, 50} << qint64(100) << qint64(0);
}

void ImageEditTest::coveredBytesCountsEachByteOnce()
{
    QFETCH(QList<qint64>, bounds);
    QFETCH(qint64, limit);
    QFETCH(qint64, covered);

    std::vector<ByteSpan> spans;
    for (qsizetype index = 0; index + 1 < bounds.size(); index += 2)
        spans.push_back({bounds.at(index), bounds.at(index + 1) - bounds.at(index)});
    QCOMPARE(CoveredBytes(spans, limit), covered);
}

QTEST_MAIN(ImageEditTest)
#include "tst_imageedit.moc"
