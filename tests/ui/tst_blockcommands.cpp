// "Save Block" and "Merge Block" from the window: the files they write, the
// image bytes they change, their warnings and the views they redraw.

#include "windowfixture.h"

#include "core/image/imagestream.h"
#include "ui/undoactions.h"
#include "views/imagecontrol.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <unistd.h>

using namespace kavrel;
using namespace kavrel::uitest;

namespace {

// The whole warning text shown when any block save is refused, whatever the reason.
const QString CanNotSave = QStringLiteral("Can not save.");
// The whole warning text shown when any block merge is refused, whatever the reason.
const QString CanNotMerge = QStringLiteral("Can not merge.");

// The files in the folder that holds `path`, hidden ones too.
QStringList FilesBeside(const QString& path)
{
    // Hidden and system entries are listed too, so a leftover temporary file beside the target
    // would show up in the comparisons.
    return QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

// WindowTestBed supplies the window, the fixture and the Press, Type, ClickAt and Shown helpers
// that every test here drives.
class BlockCommandsTest : public QObject, private WindowTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveWithDefaultFields();
    void saveRange_data();
    void saveRange();
    void saveFromEqualToSavesTheWholeImage();
    void saveReplacesAnExistingFile();
    void saveRefused_data();
    void saveRefused();
    void saveRefusedLeavesAnExistingTargetAlone_data();
    void saveRefusedLeavesAnExistingTargetAlone();
    void saveOntoTheOpenImage_data();
    void saveOntoTheOpenImage();
    void saveOntoAFileHeldByAnotherEditor();
    void cancelledSaveWritesNothing();
    void saveStoppedInItsProgressLeavesTheTargetAsItWas_data();
    void saveStoppedInItsProgressLeavesTheTargetAsItWas();

    void mergeAtDefaultFrom();
    void mergeRedrawsAllViews();
    void mergeOfAnEmptyFileStillRedraws();
    void mergePastTheEndGrowsTheImage();
    void mergeIgnoresTo();
    void mergeOfTheOpenImage_data();
    void mergeOfTheOpenImage();
    void mergeRefused_data();
    void mergeRefused();
    void cancelledMergeDoesNothing();
    void mergeStoppedInItsProgressSaysHowFarItGot();
    void mergeStoppedBeforeItsFirstChunkMergesNothing();
    void blockCommandsKeepAddressesAndGeometry();

private:
    // Presses "Save Block" with `target` as the dialog's answer.
    void Save(const QString& target);
    // Presses "Merge Block" with `source` as the dialog's answer.
    void Merge(const QString& source);
    // Types the block's From and To fields.
    void TypeRange(const QString& from, const QString& to);
    // Sets `path` to a name of the open image, reached by `route`: "direct"
    // its own name, "symlink" a new symbolic link, "hard link" a new hard
    // link, "dotted" a path through its folder.
    void NameTheOpenImage(const QString& route, QString& path);
};

void BlockCommandsTest::init()
{
    SetUp();
}

void BlockCommandsTest::cleanup()
{
    TearDown();
}

void BlockCommandsTest::Save(const QString& target)
{
    m_fixture->Dialogs.SaveAnswers.enqueue(target);
    // Button11 is "Save Block" and Button12 is "Merge Block"; each dialog takes the next answer
    // from its queue.
    Press(m_window->Button11);
}

void BlockCommandsTest::Merge(const QString& source)
{
    m_fixture->Dialogs.OpenAnswers.enqueue(source);
    Press(m_window->Button12);
}

void BlockCommandsTest::TypeRange(const QString& from, const QString& to)
{
    // Edit3 holds From and Edit4 holds To, both read as hexadecimal addresses.
    Type(m_window->Edit3, from);
    Type(m_window->Edit4, to);
}

void BlockCommandsTest::NameTheOpenImage(const QString& route, QString& path)
{
    path = m_fixture->ImagePath;
    if (route == QStringLiteral("symlink")) {
        path = m_fixture->PathOf(QStringLiteral("link.bin"));
        QVERIFY(QFile::link(m_fixture->ImagePath, path));
    } else if (route == QStringLiteral("hard link")) {
        path = m_fixture->PathOf(QStringLiteral("hard.bin"));
        // POSIX link() makes a second directory entry for the same file, so the refusal cannot
        // depend on the path text or on symbolic links alone.
        QVERIFY(::link(QFile::encodeName(m_fixture->ImagePath).constData(), QFile::encodeName(path).constData()) == 0);
    } else if (route == QStringLiteral("dotted")) {
        // Goes through "./" to a name that differs in text but points at the same file.
        path = m_fixture->PathOf(QStringLiteral("./firmware.bin"));
    }
}

void BlockCommandsTest::saveWithDefaultFields()
{
    const QString target = m_fixture->PathOf(QStringLiteral("block.bin"));

    Save(target);

    const QByteArray saved = FileBytes(target);
    // The default fields read From 0005D3C8 (381896) and To 0005F90C (391436). To is exclusive, so
    // 391436 - 381896 = 9540 bytes are saved.
    QCOMPARE(saved.size(), qsizetype{9540});
    QVERIFY(saved == m_fixture->Original.sliced(381896, 391436 - 381896));
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    // The save dialog is opened with an empty suggested name.
    QCOMPARE(m_fixture->Dialogs.SaveStartNames, QStringList{QString()});
    // Saving a block never changes the image it reads from.
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
}

void BlockCommandsTest::saveRange_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");

    // 00060F00 is 397056; To one higher gives exactly one byte.
    QTest::newRow("one byte") << QStringLiteral("00060F00") << QStringLiteral("00060F01") << 397056 << 1;
    // A leading "$" is also read as hex: "$40" is 64.
    QTest::newRow("from the start") << QStringLiteral("0") << QStringLiteral("$40") << 0 << 64;
    // Text that is not hex reads as 0, and "10" is 16 bytes.
    QTest::newRow("bad From reads as 0") << QStringLiteral("xyz") << QStringLiteral("10") << 0 << 16;
    // 80000 is the image size, 524288, so To may equal the end: 524288 - 524032 = 256 bytes.
    QTest::newRow("up to the end") << QStringLiteral("7FF00") << QStringLiteral("80000") << 524032 << 256;
    // Lower-case hex digits are read like upper-case ones.
    QTest::newRow("lower case") << QStringLiteral("5d3c8") << QStringLiteral("5d3d0") << 381896 << 8;
}

void BlockCommandsTest::saveRange()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, start);
    QFETCH(int, count);

    TypeRange(from, to);
    const QString target = m_fixture->PathOf(QStringLiteral("block.bin"));

    Save(target);

    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QVERIFY(FileBytes(target) == m_fixture->Original.sliced(start, count));
}

void BlockCommandsTest::saveFromEqualToSavesTheWholeImage()
{
    // From equal to To is not an empty range: it saves the whole image.
    TypeRange(QStringLiteral("00060F00"), QStringLiteral("00060F00"));
    // An edit made just before shows in the copy.
    ClickAt(m_window->Image3, QPoint(4, 4));
    const QByteArray image = m_fixture->ImageBytes();
    // The click must have changed a byte; otherwise the comparison below could not show that the
    // edit reached the copy.
    QVERIFY(image != m_fixture->Original);
    const QString target = m_fixture->PathOf(QStringLiteral("whole.bin"));

    Save(target);

    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QVERIFY(FileBytes(target) == image);
}

void BlockCommandsTest::saveReplacesAnExistingFile()
{
    // The old file is 20000 bytes, longer than the 9540-byte block, so only a full replacement,
    // not an overwrite in place, passes the check below.
    const QString target = m_fixture->MakeFile(QStringLiteral("old.bin"), PatternBytes(20000, 9));

    Save(target);

    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QVERIFY(FileBytes(target) == m_fixture->Original.sliced(DefaultFrom, 9540));
}

void BlockCommandsTest::saveRefused_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    QTest::newRow("To below From") << QStringLiteral("0005F90C") << QStringLiteral("0005D3C8");
    // To one below From is refused, while To equal to From would save the whole image.
    QTest::newRow("To one below From") << QStringLiteral("100") << QStringLiteral("FF");
    // FFFFFFFF is taken as a From below zero, not as a large address.
    QTest::newRow("From below zero") << QStringLiteral("FFFFFFFF") << QStringLiteral("10");
    // To may equal the image size, 0x80000, but one byte past it is refused.
    QTest::newRow("To past the end") << QStringLiteral("0007FF00") << QStringLiteral("00080001");
    QTest::newRow("From past the end") << QStringLiteral("00090000") << QStringLiteral("00090010");
}

// A refused save leaves no file where there was none.
void BlockCommandsTest::saveRefused()
{
    QFETCH(QString, from);
    QFETCH(QString, to);

    TypeRange(from, to);
    const QString target = m_fixture->PathOf(QStringLiteral("block.bin"));

    Save(target);

    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{CanNotSave});
    QVERIFY(!QFileInfo::exists(target));
    // The only file left in the folder is the image itself: no block file and no temporary file.
    QCOMPARE(FilesBeside(target), QStringList{QStringLiteral("firmware.bin")});
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
}

void BlockCommandsTest::saveRefusedLeavesAnExistingTargetAlone_data()
{
    // Runs the same refused ranges against a target that already exists.
    saveRefused_data();
}

void BlockCommandsTest::saveRefusedLeavesAnExistingTargetAlone()
{
    QFETCH(QString, from);
    QFETCH(QString, to);

    TypeRange(from, to);
    const QByteArray before = PatternBytes(5000, 4);
    const QString target = m_fixture->MakeFile(QStringLiteral("kept.bin"), before);

    Save(target);

    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{CanNotSave});
    QVERIFY(FileBytes(target) == before);
}

void BlockCommandsTest::saveOntoTheOpenImage_data()
{
    QTest::addColumn<QString>("route");

    QTest::newRow("its own name") << QStringLiteral("direct");
    QTest::newRow("a symbolic link") << QStringLiteral("symlink");
    QTest::newRow("a hard link") << QStringLiteral("hard link");
    QTest::newRow("a path through its folder") << QStringLiteral("dotted");
}

void BlockCommandsTest::saveOntoTheOpenImage()
{
    QFETCH(QString, route);

    QString target;
    NameTheOpenImage(route, target);
    // NameTheOpenImage reports a failed link through QVERIFY, which only leaves that helper, so
    // the test has to check here and stop.
    if (QTest::currentTestFailed())
        return;

    Save(target);

    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{CanNotSave});
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    // The link itself is still a link and has not been replaced by a regular file.
    if (route == QStringLiteral("symlink"))
        QVERIFY(QFileInfo(target).isSymLink());
    // The image is still the open one and still works.
    ClickAt(m_window->Image3, QPoint(4, 4));
    QVERIFY(m_fixture->ImageBytes() != m_fixture->Original);
}

void BlockCommandsTest::saveOntoAFileHeldByAnotherEditor()
{
    const QByteArray before = PatternBytes(3000, 2);
    const QString target = m_fixture->MakeFile(QStringLiteral("held.bin"), before);
    // holder stays open until the end of the test, so the file is held by another stream while
    // Save runs.
    const auto holder = ImageStream::Open(QFile::encodeName(target).toStdString());
    QVERIFY(holder);

    Save(target);

    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{CanNotSave});
    QVERIFY(FileBytes(target) == before);
}

void BlockCommandsTest::cancelledSaveWritesNothing()
{
    // std::nullopt is the answer given when the user cancels the dialog.
    m_fixture->Dialogs.SaveAnswers.enqueue(std::nullopt);
    Press(m_window->Button11);

    QCOMPARE(m_fixture->Dialogs.SaveStartNames.size(), 1);
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    // Only the image is in the folder afterwards.
    QCOMPARE(FilesBeside(m_fixture->ImagePath), QStringList{QStringLiteral("firmware.bin")});
}

void BlockCommandsTest::saveStoppedInItsProgressLeavesTheTargetAsItWas_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("hardLinked");

    QTest::newRow("new target") << false << false;
    QTest::newRow("existing target") << true << false;
    // With a second hard link the target is written in place, so the old bytes must still come
    // back on cancel.
    QTest::newRow("hard-linked target, written in place") << true << true;
}

// Cancel even after the last byte is copied: the target is as it was and
// no other file is left beside it. The user asked for it, so no warning.
void BlockCommandsTest::saveStoppedInItsProgressLeavesTheTargetAsItWas()
{
    QFETCH(bool, existing);
    QFETCH(bool, hardLinked);
    const QString target = m_fixture->PathOf(QStringLiteral("block.bin"));
    const QByteArray before = PatternBytes(20000, 9);
    if (existing)
        QVERIFY(WriteFileBytes(target, before));
    if (hardLinked)
        QVERIFY(::link(QFile::encodeName(target).constData(),
                       QFile::encodeName(m_fixture->PathOf(QStringLiteral("other.bin"))).constData()) == 0);
    const QStringList files = FilesBeside(m_fixture->ImagePath);
    // Cancel comes when the progress reaches 9540 bytes, the full block, so every byte has already
    // been copied.
    m_fixture->Dialogs.CancelAt = DefaultTo - DefaultFrom;

    Save(target);

    QCOMPARE(m_fixture->Dialogs.ProgressTexts, QStringList{QStringLiteral("Saving the block...")});
    // The last progress report is the full block size, which confirms the cancel came after the
    // copy finished.
    QCOMPARE(m_fixture->Dialogs.ProgressReports.last(), qint64{DefaultTo - DefaultFrom});
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QCOMPARE(FilesBeside(m_fixture->ImagePath), files);
    if (existing)
        QVERIFY(FileBytes(target) == before);
    else
        QVERIFY(!QFileInfo::exists(target));
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
}

void BlockCommandsTest::mergeAtDefaultFrom()
{
    const QByteArray block = PatternBytes(100, 6);
    Merge(m_fixture->MakeFile(QStringLiteral("block.bin"), block));

    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QByteArray expected = m_fixture->Original;
    expected.replace(381896, 100, block);
    const QByteArray image = m_fixture->ImageBytes();
    QCOMPARE(image.size(), m_fixture->Original.size());
    // Before From, within the 100 merged bytes and after them, the image is checked piece by
    // piece, and its size stays the same.
    QVERIFY(image.first(381896) == m_fixture->Original.first(381896));
    QVERIFY(image.sliced(381896, 100) == block);
    QVERIFY(image.sliced(381996) == m_fixture->Original.sliced(381996));
    QVERIFY(image == expected);
}

// With From at the page the window shows, the merged bytes show in all
// three views at once.
void BlockCommandsTest::mergeRedrawsAllViews()
{
    // From equals DefaultPage, the page the window shows, so the merged bytes land in view.
    Type(m_window->Edit3, QStringLiteral("00060F00"));
    const QByteArray block = PatternBytes(2000, 8);

    Merge(m_fixture->MakeFile(QStringLiteral("block.bin"), block));

    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QVERIFY(m_fixture->ImageBytes().sliced(DefaultPage, 2000) == block);
    // CheckViews returns an empty text when the views show the image's current bytes, and a
    // description of the mismatch otherwise.
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The symbol address stays where it was after the merge.
    QCOMPARE(m_window->Label4->text(), QStringLiteral("Symbol at : 0x00060F00"));
}

void BlockCommandsTest::mergeOfAnEmptyFileStillRedraws()
{
    // Scramble changes the image bytes without redrawing, so the views start out of date, as the
    // next line confirms.
    const QByteArray changed = m_fixture->Scramble(DefaultPage, 2000);
    QVERIFY(!m_fixture->CheckViews().isEmpty());

    // A zero-length file changes no bytes, but the views must still be redrawn.
    Merge(m_fixture->MakeFile(QStringLiteral("empty.bin"), QByteArray()));

    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QVERIFY(m_fixture->ImageBytes() == changed);
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void BlockCommandsTest::mergePastTheEndGrowsTheImage()
{
    // 0007FFF6 is the image size minus 10. Of the 100 bytes, 10 overwrite the tail and 90 are
    // appended.
    Type(m_window->Edit3, QStringLiteral("0007FFF6"));
    const QByteArray block = PatternBytes(100, 5);

    Merge(m_fixture->MakeFile(QStringLiteral("block.bin"), block));

    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    const QByteArray image = m_fixture->ImageBytes();
    QCOMPARE(image.size(), TestImageSize + 90);
    QVERIFY(image.first(TestImageSize - 10) == m_fixture->Original.first(TestImageSize - 10));
    QVERIFY(image.sliced(TestImageSize - 10) == block);
}

void BlockCommandsTest::mergeIgnoresTo()
{
    // To = 0 would make a save fail, but a merge uses only From and the length of the file.
    Type(m_window->Edit4, QStringLiteral("00000000"));
    const QByteArray block = PatternBytes(300, 1);

    Merge(m_fixture->MakeFile(QStringLiteral("block.bin"), block));

    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QVERIFY(m_fixture->ImageBytes().sliced(DefaultFrom, 300) == block);
}

void BlockCommandsTest::mergeOfTheOpenImage_data()
{
    QTest::addColumn<QString>("route");

    QTest::newRow("its own name") << QStringLiteral("direct");
    QTest::newRow("a symbolic link") << QStringLiteral("symlink");
    QTest::newRow("a hard link") << QStringLiteral("hard link");
}

void BlockCommandsTest::mergeOfTheOpenImage()
{
    QFETCH(QString, route);

    QString source;
    NameTheOpenImage(route, source);
    if (QTest::currentTestFailed())
        return;

    Merge(source);

    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{CanNotMerge});
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
}

void BlockCommandsTest::mergeRefused_data()
{
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("from");

    QTest::newRow("missing file") << QStringLiteral("missing") << QStringLiteral("00060F00");
    QTest::newRow("From below zero") << QStringLiteral("block") << QStringLiteral("FFFFFF00");
    QTest::newRow("held by another editor") << QStringLiteral("held") << QStringLiteral("00060F00");
    QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("00060F00");
}

// A merge that fails writes nothing here, and still redraws the views.
void BlockCommandsTest::mergeRefused()
{
    QFETCH(QString, why);
    QFETCH(QString, from);

    Type(m_window->Edit3, from);
    QString source = m_fixture->PathOf(QStringLiteral("block.bin"));
    std::unique_ptr<ImageStream> holder;
    // The "block" case needs a real source file so that only the bad From causes the refusal;
    // "held" needs the file so it can be opened.
    if (why == QStringLiteral("block") || why == QStringLiteral("held"))
        m_fixture->MakeFile(QStringLiteral("block.bin"), PatternBytes(300, 2));
    if (why == QStringLiteral("held")) {
        holder = ImageStream::Open(QFile::encodeName(source).toStdString());
        QVERIFY(holder);
    } else if (why == QStringLiteral("folder")) {
        QVERIFY(QDir().mkdir(source));
    }
    // The views are made stale before the merge, so the check below shows that a refused merge
    // still redraws them.
    const QByteArray changed = m_fixture->Scramble(DefaultPage, 2000);

    Merge(source);

    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{CanNotMerge});
    QVERIFY(m_fixture->ImageBytes() == changed);
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void BlockCommandsTest::cancelledMergeDoesNothing()
{
    // The memory view is captured before Scramble. After a cancel it must still show the old
    // bytes, so no redraw happened.
    const QImage memoryView = Shown(m_window->Image1);
    m_fixture->Scramble(DefaultPage, 2000);

    m_fixture->Dialogs.OpenAnswers.enqueue(std::nullopt);
    Press(m_window->Button12);

    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QCOMPARE(m_fixture->Dialogs.OpenStartNames.size(), 2);
    QCOMPARE(Shown(m_window->Image1), memoryView);
}

// What was merged before Cancel stays, is shown, and is one entry that
// Undo takes back and Redo writes again.
void BlockCommandsTest::mergeStoppedInItsProgressSaysHowFarItGot()
{
    // 1 MiB. The 2.5 MiB block is 2621440 bytes and Cancel comes at 1048576, after the first
    // chunk.
    constexpr qint64 Chunk = 1 << 20;
    const QByteArray block = PatternBytes(2 * Chunk + Chunk / 2, 14);
    m_fixture->Dialogs.CancelAt = Chunk;

    Merge(m_fixture->MakeFile(QStringLiteral("large.bin"), block));

    QCOMPARE(m_fixture->Dialogs.ProgressTexts, QStringList{QStringLiteral("Merging the block...")});
    QCOMPARE(m_fixture->Dialogs.Warnings,
             QStringList{QStringLiteral("Merge Block stopped: 1048576 of 2621440 bytes were merged. "
                                        "Undo takes them back.")});
    // 381896 + 1048576 passes the 524288-byte end, so the first chunk covers the rest of the image
    // and grows it.
    const QByteArray merged = m_fixture->Original.left(DefaultFrom) + block.left(Chunk);
    QVERIFY(m_fixture->ImageBytes() == merged);
    QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    m_window->UndoClick();
    // Undo restores the original bytes and size in a single step.
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    m_window->RedoClick();
    QVERIFY(m_fixture->ImageBytes() == merged);
    // Redo writes the chunk again without adding a warning.
    QCOMPARE(m_fixture->Dialogs.Warnings.size(), 1);
}

void BlockCommandsTest::mergeStoppedBeforeItsFirstChunkMergesNothing()
{
    // Cancel comes at 0 bytes, before anything is written.
    m_fixture->Dialogs.CancelAt = 0;

    Merge(m_fixture->MakeFile(QStringLiteral("block.bin"), PatternBytes(100, 6)));

    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{QStringLiteral("Merge Block stopped: nothing was merged.")});
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    // Undo stays disabled because a merge that wrote nothing leaves no undo entry.
    QVERIFY(!m_window->EditActions().Undo->isEnabled());
}

void BlockCommandsTest::blockCommandsKeepAddressesAndGeometry()
{
    // The second layout choice and a click in the memory view move the glyph settings and the
    // symbol away from their defaults.
    Choose(m_window->RadioGroup1, 1);
    ClickAt(m_window->Image1, QPoint(12, 45));
    const EditorState& state = m_window->State();
    const std::int32_t symbol = state.SymbolAddress;
    // The click puts the symbol 160 bytes past the page start; that value is the one the block
    // commands must keep.
    QCOMPARE(symbol, DefaultPage + 8 * 20);

    Save(m_fixture->PathOf(QStringLiteral("block.bin")));
    Merge(m_fixture->MakeFile(QStringLiteral("in.bin"), PatternBytes(50, 3)));

    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    // Neither the save nor the merge moves the symbol, the page, the glyph size, the layout or any
    // address field.
    QCOMPARE(state.SymbolAddress, symbol);
    QCOMPARE(state.PageAddress, DefaultPage);
    QCOMPARE(state.GlyphWidth, 2);
    QCOMPARE(state.GlyphHeight, 20);
    QCOMPARE(state.LayoutMode, std::string("ORD"));
    QCOMPARE(m_window->Edit1->text(), QStringLiteral("00060F00"));
    QCOMPARE(m_window->Edit3->text(), QStringLiteral("0005D3C8"));
    QCOMPARE(m_window->Edit4->text(), QStringLiteral("0005F90C"));
}

QTEST_MAIN(BlockCommandsTest)
#include "tst_blockcommands.moc"
