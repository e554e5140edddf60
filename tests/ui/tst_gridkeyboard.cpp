// Pixel editing from the keyboard: while the editor grid has the focus the
// arrows move a cursor square, Space toggles it through the click's path
// and Page Up/Down step the glyph; the frame shows only while focused.

#include "windowfixture.h"

#include "core/editorlayout.h"
#include "ui/radiogroup.h"
#include "ui/undoactions.h"
#include "ui/undohistory.h"
#include "views/imagecontrol.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kavrel;
using namespace kavrel::uitest;

// init and cleanup wrap every slot in SetUp and TearDown of the inherited test bed, which supplies
// m_window and m_fixture, so each test starts from a newly built window.
class GridKeyboardTest : public QObject, private WindowTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void spaceWritesWhatAClickWrites_data();
    void spaceWritesWhatAClickWrites();
    void frameShowsOnlyWhileFocused();
    void clickGivesTheFocusAndKeysShowTheFrame();
    void pageKeysStepTheGlyph();
    void tabReachesTheGrid();
    void clickAfterSpaceActsUnderThePointer();

private:
    void FocusGrid();
    void PressKeys(const QString& keys);
};

namespace {

// The centre of the grid square of glyph pixel (x, y).
QPoint SquareCentre(QPoint pixel)
{
    // Integer division puts the point at most half a pixel up and left of the true centre, still
    // well inside the square; for pixel (3, 5) it is (3 * ZoomFactor + ZoomFactor / 2, 5 *
    // ZoomFactor + ZoomFactor / 2), clear of the square's borders where rounding could land on a
    // neighbour.
    return pixel * ZoomFactor + QPoint(ZoomFactor / 2, ZoomFactor / 2);
}

} // namespace

void GridKeyboardTest::init()
{
    SetUp();
    // setFocus only makes a widget the application's focus widget once its window is active, so
    // FocusGrid's hasFocus check and every key click depend on this activation and the wait after
    // it.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void GridKeyboardTest::cleanup()
{
    TearDown();
}

void GridKeyboardTest::FocusGrid()
{
    // The Tab reason gives the grid the focus the way a keyboard user reaches it, and the check
    // after it confirms the grid took it.
    m_window->Image3->setFocus(Qt::TabFocusReason);
    QVERIFY(m_window->Image3->hasFocus());
}

// L, R, U, D for the arrows, S for Space.
void GridKeyboardTest::PressKeys(const QString& keys)
{
    // Letters are sent one by one to the grid in order, so "RRD" moves right twice and then down
    // once.
    for (const QChar key : keys) {
        switch (key.toLatin1()) {
        case 'L': QTest::keyClick(m_window->Image3, Qt::Key_Left); break;
        case 'R': QTest::keyClick(m_window->Image3, Qt::Key_Right); break;
        case 'U': QTest::keyClick(m_window->Image3, Qt::Key_Up); break;
        case 'D': QTest::keyClick(m_window->Image3, Qt::Key_Down); break;
        case 'S': QTest::keyClick(m_window->Image3, Qt::Key_Space); break;
        default: QFAIL("unknown key");
        }
    }
}

// Each row starts with the cursor on the first square, moves it with the keys, and then Space
// writes; the square column is where a click must land to write the same bytes.
void GridKeyboardTest::spaceWritesWhatAClickWrites_data()
{
    QTest::addColumn<int>("geometry"); // 0 = 8 x 20, 1 = 16 x 20, 2 = subtitle
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QPoint>("square"); // where the cursor ends, in glyph pixels
    QTest::newRow("first square") << 0 << QString() << QPoint(0, 0);
    // Three rights and five downs from (0, 0) end on (3, 5).
    QTest::newRow("8 wide, inside") << 0 << QStringLiteral("RRRDDDDD") << QPoint(3, 5);
    // Lefts and ups from the first square do nothing, and there are more rights and downs than the
    // glyph has columns and rows, so the cursor stops on the last column and row.
    QTest::newRow("8 wide, stops at the edges") << 0 << QStringLiteral("LLUURRRRRRRRRRRRDDDDDDDDDDDDDDDDDDDDDDDD")
                                                << QPoint(7, 19);
    // Column 10 lies past the first eight columns, in the second byte of each row of a 16-wide
    // glyph.
    QTest::newRow("16 wide, second byte column") << 1 << QStringLiteral("RRRRRRRRRRDD") << QPoint(10, 2);
    QTest::newRow("subtitle, row by row") << 2 << QStringLiteral("RRRRRRRRRDDDDDDDDDDDDDDDDDDDD") << QPoint(9, 17);
}

void GridKeyboardTest::spaceWritesWhatAClickWrites()
{
    QFETCH(int, geometry);
    QFETCH(QString, keys);
    QFETCH(QPoint, square);
    // The layout is switched before the grid takes the focus, so the keys move through the chosen
    // geometry.
    if (geometry == 1)
        Choose(m_window->RadioGroup1, 1);
    else if (geometry == 2)
        Toggle(m_window->CheckBox1);
    FocusGrid();
    // Space is appended so that every row ends with one toggle, even the row with no moves.
    PressKeys(keys + QStringLiteral("S"));
    // No warning means the write went through, so the comparisons below are against a real change.
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    const QByteArray byKeys = m_fixture->ImageBytes();
    const QString entry = m_window->EditActions().Undo->text();
    const QString readOut = m_window->Label2->text();
    QVERIFY(byKeys != m_fixture->Original);
    // One Space gives exactly one undo entry.
    QCOMPARE(m_window->History().Stack().count(), 1);

    // Undo must bring back the original bytes, so the click starts from the same image the keys
    // did.
    m_window->EditActions().Undo->trigger();
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    ClickAt(m_window->Image3, SquareCentre(square));
    QCOMPARE(m_fixture->ImageBytes(), byKeys);
    // The same undo text and read-out show that keys and click take one path, not only that they
    // land on the same bytes.
    QCOMPARE(m_window->EditActions().Undo->text(), entry);
    QCOMPARE(m_window->Label2->text(), readOut);
}

void GridKeyboardTest::frameShowsOnlyWhileFocused()
{
    const Geometry geometry; // 8 x 20
    const QImage unfocused = Shown(m_window->Image3);
    // Before the grid has the focus it matches the plain drawing of the original bytes, so focus
    // alone is what adds the frame.
    QCOMPARE(CheckEditorGrid(unfocused, m_fixture->Original, DefaultPage, geometry), QString());

    FocusGrid();
    // RRD leaves the cursor on glyph pixel (2, 1), the square checked below.
    PressKeys(QStringLiteral("RRD"));
    const QImage focused = Shown(m_window->Image3);
    // In widget pixels the square starts at (2 * ZoomFactor, ZoomFactor) and is one ZoomFactor
    // wide.
    const QRect square(QPoint(2, 1) * ZoomFactor, QSize(ZoomFactor, ZoomFactor));
    int framed = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            if (focused.pixel(x, y) == unfocused.pixel(x, y))
                continue;
            QVERIFY2(square.contains(x, y), qPrintable(QStringLiteral("changed at %1, %2").arg(x).arg(y)));
            ++framed;
        }
    // At least one pixel must change, or no frame was drawn at all.
    QVERIFY(framed > 0);

    // When the focus leaves, the frame goes away, and moving the cursor wrote no byte.
    m_window->Button2->setFocus();
    QCOMPARE(CheckEditorGrid(Shown(m_window->Image3), m_fixture->Original, DefaultPage, geometry), QString());
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
}

// A mouse user sees the grid as it always was; the first key shows the
// cursor on the square just clicked.
void GridKeyboardTest::clickGivesTheFocusAndKeysShowTheFrame()
{
    const QPoint square(4, 6);
    // The first click toggles (4, 6) and gives the grid the focus, yet no frame appears: after the
    // focus leaves, the picture is the same as right after the click.
    ClickAt(m_window->Image3, SquareCentre(square));
    QVERIFY(m_window->Image3->hasFocus());
    const QByteArray clicked = m_fixture->ImageBytes();
    QVERIFY(clicked != m_fixture->Original);
    const QImage afterClick = Shown(m_window->Image3);
    m_window->Button2->setFocus();
    QCOMPARE(Shown(m_window->Image3), afterClick);

    // A second click on the same square toggles it back to the original bytes.
    ClickAt(m_window->Image3, SquareCentre(square));
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    // Right and then Left show the frame and bring the cursor back, so the frame must sit on the
    // square the click chose.
    QTest::keyClick(m_window->Image3, Qt::Key_Right);
    QTest::keyClick(m_window->Image3, Qt::Key_Left);
    const QImage framed = Shown(m_window->Image3);
    const QRect frame(square * ZoomFactor, QSize(ZoomFactor, ZoomFactor));
    QCOMPARE(framed.pixel(frame.topLeft()), qRgb(0x00, 0x78, 0xD7));
    // Space on that square toggles it again, giving the bytes of the first click.
    QTest::keyClick(m_window->Image3, Qt::Key_Space);
    QCOMPARE(m_fixture->ImageBytes(), clicked);
}

// Page keys are the glyph steps while the grid has the focus, not the
// page steps they are elsewhere.
void GridKeyboardTest::pageKeysStepTheGlyph()
{
    FocusGrid();
    // The step is read before any key is pressed, from the current state.
    const std::int32_t step = GlyphStep(m_window->State());
    QTest::keyClick(m_window->Image3, Qt::Key_PageDown);
    QCOMPARE(m_window->State().SymbolAddress, DefaultPage + step);
    QCOMPARE(m_window->State().PageAddress, DefaultPage);
    // A further PageDown and a PageUp cancel out, leaving the glyph one step on.
    QTest::keyClick(m_window->Image3, Qt::Key_PageDown);
    QTest::keyClick(m_window->Image3, Qt::Key_PageUp);
    QCOMPARE(m_window->State().SymbolAddress, DefaultPage + step);
    // The page keys keep the focus on the grid and write nothing.
    QVERIFY(m_window->Image3->hasFocus());
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    // Without the focus frame the views show the glyph stepped to.
    m_window->Button2->setFocus();
    QCOMPARE(m_fixture->CheckViews(), QString());
}

void GridKeyboardTest::tabReachesTheGrid()
{
    m_window->Edit1->setFocus();
    // At most 40 presses, so a Tab order that never reaches the grid fails instead of looping;
    // each press goes to whichever widget holds the focus at that moment.
    for (int presses = 0; presses < 40 && !m_window->Image3->hasFocus(); ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(m_window->Image3->hasFocus());
}

// A mouse click that follows keyboard editing acts on the square under the
// pointer, not on the last square Space toggled.
void GridKeyboardTest::clickAfterSpaceActsUnderThePointer()
{
    // The pointer rests over (5, 5) while the keys move the cursor to (1, 0) and toggle it there.
    const QPoint pointer = SquareCentre(QPoint(5, 5));
    PointAt(m_window->Image3, pointer);
    FocusGrid();
    PressKeys(QStringLiteral("RS"));
    Click(m_window->Image3, pointer);
    const QString clickEntry = m_window->EditActions().Undo->text();
    const QByteArray both = m_fixture->ImageBytes();
    // Two undos remove the click's entry and the Space's entry.
    m_window->EditActions().Undo->trigger();
    m_window->EditActions().Undo->trigger();
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);

    // Replaying both edits as clicks gives the same bytes and the same last undo text, which shows
    // that the earlier click acted on (5, 5), not on (1, 0).
    ClickAt(m_window->Image3, SquareCentre(QPoint(1, 0)));
    ClickAt(m_window->Image3, pointer);
    QCOMPARE(m_window->EditActions().Undo->text(), clickEntry);
    QCOMPARE(m_fixture->ImageBytes(), both);
}

QTEST_MAIN(GridKeyboardTest)
#include "tst_gridkeyboard.moc"
