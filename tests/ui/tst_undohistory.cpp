// Undo, Redo and Revert to Opened in the main window: the file's bytes and
// size after each step, the views, the Edit menu's texts and the keys.

#include "windowfixture.h"

#include "support/injectedfailure.h"
#include "support/scratchdevices.h"

#include "ui/undoactions.h"
#include "ui/undohistory.h"
#include "views/drawingsurface.h"
#include "views/imagecontrol.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::uitest;

namespace {

// Large enough that a merge can replace more bytes than are kept in memory.
constexpr qint64 ImageSize = 0x300000;

// Row 5 of the default glyph: offset 00060F05.
constexpr std::int32_t PixelByte = DefaultPage + 5;

// The square of pixel column k in row 5 of the default 8 x 20 glyph.
QPoint PixelSquare(int k)
{
    return QPoint(8 * k + 3, 8 * 5 + 4);
}

// The first pixel column of `value` whose bit is `set`.
int ColumnWithBit(std::uint8_t value, bool set)
{
    for (int k = 0; k < 8; ++k) {
        if (((value >> (7 - k)) & 1) == (set ? 1 : 0))
            return k;
    }
    return -1;
}

// The copies of replaced bytes the process holds open in `folder`: the
// undo cache's files have no name there, so they are found through the
// process's descriptors, as /proc/self/fd links to "folder/#inode
// (deleted)". The room kept aside for undoing reads as zeros and is left
// out; the test images hold no run of zeros that long.
QStringList OpenCacheFiles(const QString& folder)
{
    QStringList files;
    const QString prefix = QDir(folder).canonicalPath() + QLatin1Char('/');
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& name : descriptors.entryList(QDir::Files | QDir::System)) {
        const QString path = descriptors.filePath(name);
        if (QFile::symLinkTarget(path).startsWith(prefix) && test::FileBytes(path).count('\0') != test::FileBytes(path).size())
            files << path;
    }
    return files;
}

} // namespace

class UndoHistoryTest : public QObject, private WindowTestBed {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void undoRedoUndo_data();
    void undoRedoUndo();
    void editMenuNamesTheEntries();
    void commandsThatWriteNothingAddNothing();
    void keysUndoAndRedoTheImage_data();
    void keysUndoAndRedoTheImage();
    void focusedEditFieldKeepsItsOwnUndo();
    void largeMergeKeepsItsOldBytesInTheCache();
    void newCommandAfterUndoDropsTheRedo();
    void revertAsksFirstAndNamesTheBytes();
    void openingAnotherImageClearsTheHistory();
    void failedUndoKeepsTheEntry();
    void undoOnAFullFileSystemKeepsTheEntry();
    void aMergeThatCouldNotBeUndoneIsRefused();
    void aMergeStaysUndoableWhenTheCacheFillsUp();

private:
    // Mounts a small file system on the window's cache folder.
    std::unique_ptr<test::SmallFileSystem> SmallCache(int kibibytes);
    // Sets up the data row's command, runs it, and returns the image's
    // bytes after it; `before` receives the bytes before it.
    QByteArray RunCommand(const QString& command, QByteArray& before);
    void TogglePixel(bool set);
    void Merge(const QString& from, const QByteArray& block);
    void Step(const QString& step);

    QTemporaryDir m_cache;
};

void UndoHistoryTest::initTestCase()
{
    // Long runs go to the cache folder: a temporary one, not the user's.
    QVERIFY(m_cache.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
}

void UndoHistoryTest::init()
{
    SetUp(false);
    m_fixture->Original = PatternBytes(ImageSize);
    QVERIFY(test::WriteFileBytes(m_fixture->ImagePath, m_fixture->Original));
    QVERIFY(m_fixture->OpenImage());
}

void UndoHistoryTest::cleanup()
{
    TearDown();
}

void UndoHistoryTest::TogglePixel(bool set)
{
    const int k = ColumnWithBit(ByteAt(m_fixture->ImageBytes(), PixelByte), set ? false : true);
    QVERIFY2(k >= 0, "the test image has no such pixel in the row");
    ClickAt(m_window->Image3, PixelSquare(k));
}

void UndoHistoryTest::Merge(const QString& from, const QByteArray& block)
{
    Type(m_window->Edit3, from);
    m_fixture->Dialogs.OpenAnswers.enqueue(m_fixture->MakeFile(QStringLiteral("block.bin"), block));
    Press(m_window->Button12);
}

QByteArray UndoHistoryTest::RunCommand(const QString& command, QByteArray& before)
{
    before = m_fixture->ImageBytes();
    if (command == QStringLiteral("toggle set")) {
        TogglePixel(true);
    } else if (command == QStringLiteral("toggle clear")) {
        TogglePixel(false);
    } else if (command == QStringLiteral("merge inside")) {
        Merge(QStringLiteral("0005D3C8"), PatternBytes(100, 3));
    } else if (command == QStringLiteral("merge that grows")) {
        Merge(QStringLiteral("002FFF80"), PatternBytes(0x300, 4));
    } else if (command == QStringLiteral("large merge")) {
        Merge(QStringLiteral("00010000"), PatternBytes(UndoHistory::MemoryLimit + 4096, 5));
    } else if (command == QStringLiteral("revert")) {
        TogglePixel(true);
        Merge(QStringLiteral("002FFF80"), PatternBytes(0x300, 4));
        before = m_fixture->ImageBytes();
        m_fixture->Dialogs.ConfirmAnswers.enqueue(true);
        m_window->EditActions().Revert->trigger();
    }
    return m_fixture->ImageBytes();
}

void UndoHistoryTest::Step(const QString& step)
{
    QAction* action = step == QStringLiteral("redo") ? m_window->EditActions().Redo : m_window->EditActions().Undo;
    QVERIFY2(action->isEnabled(), qPrintable(step + QStringLiteral(" is disabled")));
    action->trigger();
}

void UndoHistoryTest::undoRedoUndo_data()
{
    QTest::addColumn<QString>("command");
    for (const char* command : {"toggle set", "toggle clear", "merge inside", "merge that grows", "large merge", "revert"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

// After every step the file holds exactly the bytes and size of the model,
// and the views show the file. A pixel toggle does not redraw the memory
// view, and neither does its undo: "Set" brings it up to date first.
void UndoHistoryTest::undoRedoUndo()
{
    QFETCH(QString, command);
    QByteArray before;
    const QByteArray after = RunCommand(command, before);
    QVERIFY(after != before);
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());

    const QList<std::pair<QString, QByteArray>> steps{
        {QStringLiteral("undo"), before}, {QStringLiteral("redo"), after}, {QStringLiteral("undo"), before}};
    for (const auto& [step, expected] : steps) {
        Step(step);
        const QByteArray shown = m_fixture->ImageBytes();
        QCOMPARE(shown.size(), expected.size());
        QVERIFY2(shown == expected, qPrintable(step));
        if (command.startsWith(QStringLiteral("toggle")))
            Press(m_window->Button2);
        const QString problem = m_fixture->CheckViews();
        QVERIFY2(problem.isEmpty(), qPrintable(step + QStringLiteral(": ") + problem));
    }
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
}

void UndoHistoryTest::editMenuNamesTheEntries()
{
    const UndoActions& actions = m_window->EditActions();
    QCOMPARE(actions.Undo->text(), QStringLiteral("Undo"));
    QVERIFY(!actions.Undo->isEnabled());
    QVERIFY(!actions.Redo->isEnabled());

    ClickAt(m_window->Image3, PixelSquare(3));
    QCOMPARE(actions.Undo->text(), QStringLiteral("Undo Pixel at 00060F05 bit 3"));
    Merge(QStringLiteral("0005D3C8"), PatternBytes(100, 1));
    QCOMPARE(actions.Undo->text(), QStringLiteral("Undo Merge Block at 0005D3C8 (100 bytes)"));

    actions.Undo->trigger();
    QCOMPARE(actions.Undo->text(), QStringLiteral("Undo Pixel at 00060F05 bit 3"));
    QCOMPARE(actions.Redo->text(), QStringLiteral("Redo Merge Block at 0005D3C8 (100 bytes)"));
    QVERIFY(actions.Redo->isEnabled());
}

void UndoHistoryTest::commandsThatWriteNothingAddNothing()
{
    // A grid line, a refused merge, an empty merge and a cancelled merge.
    ClickAt(m_window->Image3, QPoint(8, 44));
    Merge(QStringLiteral("0005D3C8"), QByteArray());
    m_fixture->Dialogs.OpenAnswers.enqueue(m_fixture->ImagePath);
    Press(m_window->Button12);
    Press(m_window->Button12);
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{QStringLiteral("Can not merge.")});
    QVERIFY(!m_window->EditActions().Undo->isEnabled());
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
}

void UndoHistoryTest::keysUndoAndRedoTheImage_data()
{
    QTest::addColumn<QKeyCombination>("redoKey");
    QTest::newRow("Ctrl+Shift+Z") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
    QTest::newRow("Ctrl+Y") << QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

void UndoHistoryTest::keysUndoAndRedoTheImage()
{
    QFETCH(QKeyCombination, redoKey);
    ClickAt(m_window->Image3, PixelSquare(2));
    const QByteArray edited = m_fixture->ImageBytes();
    m_window->Button8->setFocus();

    QTest::keyClick(m_window->Button8, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    QTest::keyClick(m_window->Button8, redoKey.key(), redoKey.keyboardModifiers());
    QVERIFY(m_fixture->ImageBytes() == edited);
}

void UndoHistoryTest::focusedEditFieldKeepsItsOwnUndo()
{
    ClickAt(m_window->Image3, PixelSquare(2));
    const QByteArray edited = m_fixture->ImageBytes();
    Type(m_window->Edit3, QStringLiteral("1234"));

    QTest::keyClick(m_window->Edit3, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(m_window->Edit3->text() != QStringLiteral("1234"));
    QTest::keyClick(m_window->Edit3, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(m_window->Edit3, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(m_fixture->ImageBytes() == edited);
    QVERIFY(m_window->EditActions().Undo->isEnabled());
}

void UndoHistoryTest::largeMergeKeepsItsOldBytesInTheCache()
{
    const qint64 length = UndoHistory::MemoryLimit + 1;
    Merge(QStringLiteral("00010000"), PatternBytes(length, 2));

    const QDir cache(m_window->History().CacheFolder());
    // Nameless: nothing of the firmware's bytes stays if the editor dies.
    QVERIFY(cache.entryList(QDir::Files).isEmpty());
    const QStringList kept = OpenCacheFiles(cache.path());
    QCOMPARE(kept.size(), 1);
    QVERIFY(test::FileBytes(kept.constFirst()) == m_fixture->Original.mid(0x10000, length));

    m_window->close();
    QVERIFY(OpenCacheFiles(cache.path()).isEmpty());
}

void UndoHistoryTest::newCommandAfterUndoDropsTheRedo()
{
    const QDir cache(m_window->History().CacheFolder());
    Merge(QStringLiteral("00010000"), PatternBytes(UndoHistory::MemoryLimit + 1, 2));
    QCOMPARE(OpenCacheFiles(cache.path()).size(), 1);
    m_window->EditActions().Undo->trigger();
    // The old bytes went back; the merged ones wait in the cache for Redo.
    QCOMPARE(OpenCacheFiles(cache.path()).size(), 1);

    ClickAt(m_window->Image3, PixelSquare(1));

    QVERIFY(!m_window->EditActions().Redo->isEnabled());
    QVERIFY(OpenCacheFiles(cache.path()).isEmpty());
}

void UndoHistoryTest::revertAsksFirstAndNamesTheBytes()
{
    ClickAt(m_window->Image3, PixelSquare(1));
    Merge(QStringLiteral("0005D3C8"), PatternBytes(100, 1));
    Merge(QStringLiteral("0005D3F0"), PatternBytes(100, 2));
    QVERIFY(m_window->EditActions().Revert->isEnabled());

    m_window->EditActions().Revert->trigger();
    QCOMPARE(m_fixture->Dialogs.Questions.size(), 1);
    QVERIFY2(m_fixture->Dialogs.Questions.constFirst().contains(QStringLiteral(" 141 bytes ")),
             qPrintable(m_fixture->Dialogs.Questions.constFirst()));
    QVERIFY(m_fixture->ImageBytes() != m_fixture->Original);

    m_fixture->Dialogs.ConfirmAnswers.enqueue(true);
    m_window->EditActions().Revert->trigger();
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    QCOMPARE(m_window->EditActions().Undo->text(), QStringLiteral("Undo Revert to Opened"));
}

void UndoHistoryTest::openingAnotherImageClearsTheHistory()
{
    Merge(QStringLiteral("00010000"), PatternBytes(UndoHistory::MemoryLimit + 1, 2));
    const QDir cache(m_window->History().CacheFolder());
    QCOMPARE(OpenCacheFiles(cache.path()).size(), 1);

    QVERIFY(m_fixture->Open(m_fixture->MakeFile(QStringLiteral("other.bin"), PatternBytes(4096, 6))));

    QVERIFY(!m_window->EditActions().Undo->isEnabled());
    QVERIFY(!m_window->EditActions().Revert->isEnabled());
    QVERIFY(OpenCacheFiles(cache.path()).isEmpty());
    QCOMPARE(m_fixture->Dialogs.Warnings.size(), 1);
    QVERIFY(m_fixture->Dialogs.Warnings.constFirst().contains(QStringLiteral("undo history")));
}

// A flush that fails (a write-back error) warns, leaves the entry where it
// was and the file as it was; once the disk is well again, undo works.
void UndoHistoryTest::failedUndoKeepsTheEntry()
{
    ClickAt(m_window->Image3, PixelSquare(4));
    const QByteArray edited = m_fixture->ImageBytes();
    const UndoActions& actions = m_window->EditActions();
    {
        const test::InjectedFailure failure(test::SystemCall::Sync, m_fixture->ImagePath);
        QVERIFY(failure.IsArmed());
        actions.Undo->trigger();
    }
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{QStringLiteral("Can not write.")});
    QCOMPARE(actions.Undo->text(), QStringLiteral("Undo Pixel at 00060F05 bit 4"));
    QVERIFY(!actions.Redo->isEnabled());
    QVERIFY(m_fixture->ImageBytes() == edited);
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    actions.Undo->trigger();
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    QCOMPARE(m_fixture->Dialogs.Warnings.size(), 1);
}

// Undoing a revert that cut the image short has to grow it again; on a
// full file system that fails without losing the entry.
void UndoHistoryTest::undoOnAFullFileSystemKeepsTheEntry()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const test::SmallFileSystem small(folder.path(), 128);
    if (!small.IsReady())
        QSKIP("no small file system can be mounted here (needs root)");
    const QString path = folder.filePath(QStringLiteral("small.bin"));
    const QByteArray original = PatternBytes(16 * 1024, 7);
    QVERIFY(test::WriteFileBytes(path, original));
    QVERIFY(m_fixture->Open(path));
    Merge(QStringLiteral("00003000"), PatternBytes(32 * 1024, 8));
    const QByteArray merged = test::FileBytes(path);
    QCOMPARE(merged.size(), 0x3000 + 32 * 1024);
    m_fixture->Dialogs.ConfirmAnswers.enqueue(true);
    m_window->EditActions().Revert->trigger();
    QVERIFY(test::FileBytes(path) == original);

    // Every block the revert freed goes to another file.
    const QString filler = folder.filePath(QStringLiteral("filler.bin"));
    QFile fill(filler);
    QVERIFY(fill.open(QIODevice::WriteOnly));
    while (fill.write(QByteArray(4096, 'x')) == 4096 && fill.flush()) {
    }
    fill.close();
    const UndoActions& actions = m_window->EditActions();
    actions.Undo->trigger();

    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{QStringLiteral("Can not write.")});
    QCOMPARE(actions.Undo->text(), QStringLiteral("Undo Revert to Opened"));
    QVERIFY(test::FileBytes(path) == original);
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QVERIFY(QFile::remove(filler));
    actions.Undo->trigger();
    QVERIFY(test::FileBytes(path) == merged);
    m_window->close();
}

std::unique_ptr<test::SmallFileSystem> UndoHistoryTest::SmallCache(int kibibytes)
{
    const QString folder = m_window->History().CacheFolder();
    if (!QDir().mkpath(folder))
        return nullptr;
    auto small = std::make_unique<test::SmallFileSystem>(folder, kibibytes);
    return small->IsReady() ? std::move(small) : nullptr;
}

// 6 MiB free and a 4 MiB merge: undoing it would need the 4 MiB it replaces
// and as much again, so it is refused before anything is written, with a
// message that names the cache.
void UndoHistoryTest::aMergeThatCouldNotBeUndoneIsRefused()
{
    const auto small = SmallCache(6 << 10);
    if (!small)
        QSKIP("no small file system can be mounted here (needs root)");
    Merge(QStringLiteral("00010000"), PatternBytes(4 << 20, 2));

    QCOMPARE(m_fixture->Dialogs.Warnings.size(), 1);
    const QString expected = QStringLiteral("Can not merge. The undo cache in %1 cannot keep the %2 bytes")
                                 .arg(m_window->History().CacheFolder())
                                 .arg(4 << 20);
    QVERIFY2(m_fixture->Dialogs.Warnings.constFirst().startsWith(expected), qPrintable(m_fixture->Dialogs.Warnings.constFirst()));
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    QVERIFY(!m_window->EditActions().Undo->isEnabled());
}

// The room to undo an entry is set aside when it is made: a cache filled
// up afterwards by anything else still undoes and redoes it.
void UndoHistoryTest::aMergeStaysUndoableWhenTheCacheFillsUp()
{
    const auto small = SmallCache(6 << 10);
    if (!small)
        QSKIP("no small file system can be mounted here (needs root)");
    const QByteArray block = PatternBytes(UndoHistory::MemoryLimit + (200 << 10), 2);
    Merge(QStringLiteral("00010000"), block);
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    const QByteArray merged = m_fixture->ImageBytes();
    QVERIFY(merged != m_fixture->Original);

    QFile filler(QDir(m_window->History().CacheFolder()).filePath(QStringLiteral("filler.bin")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {
    }
    filler.close();

    m_window->EditActions().Undo->trigger();
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    m_window->EditActions().Redo->trigger();
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    QVERIFY(m_fixture->ImageBytes() == merged);
    m_window->EditActions().Undo->trigger();
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
}

QTEST_MAIN(UndoHistoryTest)
#include "tst_undohistory.moc"
