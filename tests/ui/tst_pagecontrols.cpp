// The memory view's page field and buttons ("Set", "+", "-", "+1", "-1")
// and choosing a glyph by clicking a cell.

#include "windowfixture.h"

#include "ui/radiogroup.h"
#include "views/imagecontrol.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::uitest;

// Qt Test slots driving the main window through the WindowTestBed helpers; the data rows rely on a
// 128×120 memory view of 16 columns, 8 px wide, and 6 rows, one glyph height tall, numbered column
// by column so that cell index = column × 6 + row.
class PageControlsTest : public QObject, private WindowTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void setDrawsTheTypedPageOnly_data();
    void setDrawsTheTypedPageOnly();
    void pageSteps_data();
    void pageSteps();
    void pageStepsStartFromTheLastSet();
    void byteSteps_data();
    void byteSteps();
    void cellClickChoosesItsGlyph_data();
    void cellClickChoosesItsGlyph();
    void cellClickReadsThePageFieldAgain();
    void cellUnderPointerFollowsTheCellHeight();
};

void PageControlsTest::init()
{
    // QtTest calls init before every test function and every data row, so each case starts from a
    // freshly set up window at DefaultPage with glyph height 20.
    SetUp();
}

void PageControlsTest::cleanup()
{
    // Runs after every test function or row so that no window state leaks into the next case.
    TearDown();
}

void PageControlsTest::setDrawsTheTypedPageOnly_data()
{
    // The field is read as bare hex with an optional "$": "$1f" gives 31, while "0x1F" and "xyz"
    // give 0, and an address past the end, 0x00100000 = 1048576, is kept as typed.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("page");

    QTest::newRow("block start") << QStringLiteral("0005D3C8") << 381896;
    QTest::newRow("lower case with $") << QStringLiteral("$1f") << 31;
    QTest::newRow("short") << QStringLiteral("100") << 256;
    QTest::newRow("bad text reads as 0") << QStringLiteral("xyz") << 0;
    QTest::newRow("prefix 0x reads as 0") << QStringLiteral("0x1F") << 0;
    QTest::newRow("near the end") << QStringLiteral("0007FF00") << 524032;
    QTest::newRow("past the end") << QStringLiteral("00100000") << 1048576;
}

void PageControlsTest::setDrawsTheTypedPageOnly()
{
    QFETCH(QString, text);
    QFETCH(int, page);

    // The images are captured before the scramble, so equal images afterwards prove that the
    // preview and the grid were not redrawn.
    const QImage preview = Shown(m_window->Image2);
    const QImage grid = Shown(m_window->Image3);
    m_fixture->Scramble(DefaultPage, 200);
    Type(m_window->Edit1, text);

    // Button2 is "Set". It redraws only the memory view at the parsed page and leaves the glyph
    // address, the field text and the view's geometry unchanged.
    Press(m_window->Button2);

    const EditorState& state = m_window->State();
    QCOMPARE(state.PageAddress, page);
    QCOMPARE(state.SymbolAddress, DefaultPage);
    QCOMPARE(m_window->Edit1->text(), text);
    QCOMPARE(m_window->Image1->geometry(), QRect(272, 44, 128, 120));
    const QString problem = CheckMemoryView(Shown(m_window->Image1), m_fixture->ImageBytes(), page, 20);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(Shown(m_window->Image2), preview);
    QCOMPARE(Shown(m_window->Image3), grid);
}

void PageControlsTest::pageSteps_data()
{
    QTest::addColumn<QString>("button");
    // The height item indexes RadioGroup2. The rows use item 0 for height 19, item 1 for the
    // default 20 and item 3 for 34.
    QTest::addColumn<int>("heightItem");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("page");

    // One page step is 96 cells (16 × 6) times the glyph height. For example, 397056 + 96 × 20 =
    // 398976 = 0x61680, and 397056 + 96 × 34 = 400320.
    QTest::newRow("+ height 20") << QStringLiteral("+") << 1 << QStringLiteral("00061680") << 398976;
    QTest::newRow("- height 20") << QStringLiteral("-") << 1 << QStringLiteral("00060780") << 395136;
    QTest::newRow("+ height 34") << QStringLiteral("+") << 3 << QStringLiteral("00061BC0") << 400320;
    QTest::newRow("- height 19") << QStringLiteral("-") << 0 << QStringLiteral("000607E0") << 395232;
}

void PageControlsTest::pageSteps()
{
    QFETCH(QString, button);
    QFETCH(int, heightItem);
    QFETCH(QString, field);
    QFETCH(int, page);

    // Item 1 is already the default height, so choosing it again is skipped.
    if (heightItem != 1)
        Choose(m_window->RadioGroup2, heightItem);
    const std::int32_t symbol = m_window->State().SymbolAddress;
    const QImage preview = Shown(m_window->Image2);
    const QImage grid = Shown(m_window->Image3);
    // The scrambled range runs from DefaultPage − 4000 to DefaultPage + 8000. It covers the page
    // reached by either step at every height used here, and the returned bytes are what the
    // redrawn view is checked against.
    const QByteArray changed = m_fixture->Scramble(DefaultPage - 4000, 12000);

    Press(button == QStringLiteral("+") ? m_window->Button3 : m_window->Button4);

    const EditorState& state = m_window->State();
    QCOMPARE(m_window->Edit1->text(), field);
    QCOMPARE(state.PageAddress, page);
    QCOMPARE(state.SymbolAddress, symbol);
    const QString problem = CheckMemoryView(Shown(m_window->Image1), changed, page, state.GlyphHeight);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(Shown(m_window->Image2), preview);
    QCOMPARE(Shown(m_window->Image3), grid);
}

void PageControlsTest::pageStepsStartFromTheLastSet()
{
    // The field is typed but "Set" is not pressed, so PageAddress stays at DefaultPage.
    Type(m_window->Edit1, QStringLiteral("00000000"));

    // "+" steps from the stored PageAddress, not from the typed text, giving 397056 + 1920 instead
    // of 0 + 1920, and it rewrites the field.
    Press(m_window->Button3);

    QCOMPARE(m_window->Edit1->text(), QStringLiteral("00061680"));
    QCOMPARE(m_window->State().PageAddress, 398976);

    // Two "-" presses from DefaultPage + 1920 land one step below DefaultPage, at 395136.
    Press(m_window->Button4);
    Press(m_window->Button4);

    QCOMPARE(m_window->Edit1->text(), QStringLiteral("00060780"));
    QCOMPARE(m_window->State().PageAddress, 395136);
}

void PageControlsTest::byteSteps_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("address");

    // DefaultPage is 0x60F00 = 397056, so each press moves the address by exactly one byte.
    QTest::newRow("+1") << QStringLiteral("+1") << 1 << QStringLiteral("00060F01") << 397057;
    QTest::newRow("-1") << QStringLiteral("-1") << 1 << QStringLiteral("00060EFF") << 397055;
    QTest::newRow("+1 three times") << QStringLiteral("+1") << 3 << QStringLiteral("00060F03") << 397059;
}

// "+1" and "-1" move the page and the glyph together and redraw all three
// views.
void PageControlsTest::byteSteps()
{
    QFETCH(QString, button);
    QFETCH(int, presses);
    QFETCH(QString, field);
    QFETCH(int, address);

    m_fixture->Scramble(DefaultPage - 100, 2100);
    QPushButton* pressed = button == QStringLiteral("+1") ? m_window->Button5 : m_window->Button6;
    for (int i = 0; i < presses; ++i)
        Press(pressed);

    const EditorState& state = m_window->State();
    QCOMPARE(m_window->Edit1->text(), field);
    QCOMPARE(state.PageAddress, address);
    QCOMPARE(state.SymbolAddress, address);
    // Label4 repeats the field text after its fixed prefix, because page and glyph share one
    // address here.
    QCOMPARE(m_window->Label4->text(), QStringLiteral("Symbol at : 0x") + field);
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void PageControlsTest::cellClickChoosesItsGlyph_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("symbol");

    // Column 0 row 1 is cell 1, so the symbol is 397056 + 20. Column 1 row 1 is cell 7, giving
    // 397056 + 140 = 397196. The last cell is 95, giving 397056 + 1900 = 398956.
    QTest::newRow("column 0 row 1") << QPoint(4, 25) << 0 << 1 << 397076;
    QTest::newRow("first cell") << QPoint(0, 0) << 0 << 0 << 397056;
    QTest::newRow("column 1 row 1 at its corner") << QPoint(8, 20) << 1 << 1 << 397196;
    QTest::newRow("last cell") << QPoint(127, 119) << 15 << 5 << 398956;
    QTest::newRow("column 5 row 2") << QPoint(45, 59) << 5 << 2 << 397696;
}

void PageControlsTest::cellClickChoosesItsGlyph()
{
    QFETCH(QPoint, point);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, symbol);

    const QImage memoryView = Shown(m_window->Image1);
    const QByteArray changed = m_fixture->Scramble(DefaultPage, 2000);

    // Hovering alone must already report the cell under the pointer before any click happens.
    PointAt(m_window->Image1, point);
    QCOMPARE(m_window->State().HoverColumn, column);
    QCOMPARE(m_window->State().HoverRow, row);
    Click(m_window->Image1, point);

    const EditorState& state = m_window->State();
    QCOMPARE(state.SelectedColumn, column);
    QCOMPARE(state.SelectedRow, row);
    QCOMPARE(state.SymbolAddress, symbol);
    QCOMPARE(state.PageAddress, DefaultPage);
    QCOMPARE(m_window->Label4->text(),
             QStringLiteral("Symbol at : 0x%1").arg(QString::number(symbol, 16).toUpper().rightJustified(8, QLatin1Char('0'))));
    // The page is not redrawn; the preview and the grid are.
    QCOMPARE(Shown(m_window->Image1), memoryView);
    // A default Geometry is passed, which is taken here as the standard preview and grid layout.
    QString problem = CheckPreview(Shown(m_window->Image2), changed, symbol, Geometry{});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = CheckEditorGrid(Shown(m_window->Image3), changed, symbol, Geometry{});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// A page address typed without "Set" takes effect at the next click
// although the page on screen still shows the old one.
void PageControlsTest::cellClickReadsThePageFieldAgain()
{
    const QImage memoryView = Shown(m_window->Image1);
    Type(m_window->Edit1, QStringLiteral("00001000"));

    // Point (12, 5) is column 1 row 0, which is cell 6, so the symbol is 0x1000 + 6 × 20 = 0x1078.
    // The click also makes 0x1000 the stored page.
    ClickAt(m_window->Image1, QPoint(12, 5));

    QCOMPARE(m_window->State().PageAddress, 0x1000);
    QCOMPARE(m_window->State().SymbolAddress, 0x1000 + 6 * 20);
    QCOMPARE(m_window->Label4->text(), QStringLiteral("Symbol at : 0x00001078"));
    QCOMPARE(Shown(m_window->Image1), memoryView);
}

void PageControlsTest::cellUnderPointerFollowsTheCellHeight()
{
    // Item 3 selects height 34, which makes the memory view 6 × 34 = 204 px tall.
    Choose(m_window->RadioGroup2, 3);
    QCOMPARE(m_window->Image1->height(), 204);

    // Point (17, 70) gives column 17 / 8 = 2 and row 70 / 34 = 2. That is cell 14, so the symbol
    // is DefaultPage + 14 × 34.
    ClickAt(m_window->Image1, QPoint(17, 70));

    QCOMPARE(m_window->State().HoverColumn, 2);
    QCOMPARE(m_window->State().HoverRow, 2);
    QCOMPARE(m_window->State().SymbolAddress, DefaultPage + 14 * 34);
}

QTEST_MAIN(PageControlsTest)
#include "tst_pagecontrols.moc"
