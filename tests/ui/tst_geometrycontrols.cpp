// Width, height, custom height, SubTitle and glyph stepping, driven through
// the window's own controls.

#include "windowfixture.h"

#include "core/glyphs/glyphmodel.h"
#include "ui/radiogroup.h"
#include "views/imagecontrol.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::uitest;

// Lets GlyphGeometry values travel through QTest data columns in the two ShowGeometry tests.
Q_DECLARE_METATYPE(kavrel::GlyphGeometry)

namespace {

// This is the index of "Custom" in the height group. Items 0 to 3 are the presets 19, 20, 24 and
// 34.
constexpr int CustomItem = 4;
// The bytes the views read after Open with the defaults: a whole page of
// 42-row cells from the default page on, which holds every glyph the tests
// step to.
constexpr qint64 ScrambledBytes = 96 * 42 + 2 * 36 * 4;

QString OutOfRange(const QString& text)
{
    // This is the warning for a custom height outside 6 to 42. It quotes the field text as typed,
    // e.g. "$2B" rather than 43.
    return QStringLiteral("Value ") + text + QStringLiteral(" is invalid.\n\rMust be between 6 and 42.");
}

} // namespace

// Each test starts from SetUp at width item 0 (1 byte), height item 1 (20 rows), custom field
// "36", and page and symbol at DefaultPage. Most tests scramble the image bytes after setup, so a
// view that matches the new bytes proves it was redrawn.
class GeometryControlsTest : public QObject, private WindowTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void widthRedrawsPreviewAndGridOnly_data();
    void widthRedrawsPreviewAndGridOnly();
    void presetHeightRedrawsAllViews_data();
    void presetHeightRedrawsAllViews();
    void customHeight_data();
    void customHeight();
    void customHeightThatIsNotANumber_data();
    void customHeightThatIsNotANumber();
    void enterInCustomHeightRunsTheHeightCommand_data();
    void enterInCustomHeightRunsTheHeightCommand();
    void otherKeysOnlyEditTheCustomHeight();
    void enterWithBadCustomHeightWarns();
    void customThenPresetDisablesTheField();
    void heightKeepsTheChosenCell();
    void heightUsesThePageOfTheLastSet();
    void subtitleOn_data();
    void subtitleOn();
    void subtitleOff();
    void subtitleWithCustomHeightNotANumberStops();
    void widthCannotBeChosenInSubtitle();
    void stepping_data();
    void stepping();
    void showGeometrySetsTheControls_data();
    void showGeometrySetsTheControls();
    void showGeometryRefusesWhatCannotBeShown_data();
    void showGeometryRefusesWhatCannotBeShown();

private:
    void ChooseHeight(int item);
};

void GeometryControlsTest::init()
{
    SetUp();
}

void GeometryControlsTest::cleanup()
{
    TearDown();
}

// Picks an item through the mouse, leaving it for another first when it is
// already chosen, so the choice is a change and its handler runs.
void GeometryControlsTest::ChooseHeight(int item)
{
    // For example, ChooseHeight(1) at the defaults first picks item 0 and then item 1.
    if (m_window->RadioGroup2->ItemIndex() == item)
        Choose(m_window->RadioGroup2, item == 0 ? 1 : 0);
    Choose(m_window->RadioGroup2, item);
}

void GeometryControlsTest::widthRedrawsPreviewAndGridOnly_data()
{
    // The grid and preview stay centred as the width grows. Grid x = 100 - 32 × item with width 64
    // × (item + 1); preview x = 68 - 4 × item with width 8 × (item + 1). Item 3 gives 4 and 256,
    // and 56 and 32.
    QTest::addColumn<int>("item");
    QTest::addColumn<QRect>("grid");
    QTest::addColumn<QRect>("preview");

    QTest::newRow("8") << 0 << QRect(100, 200, 64, 160) << QRect(68, 58, 8, 20);
    QTest::newRow("16") << 1 << QRect(68, 200, 128, 160) << QRect(64, 58, 16, 20);
    QTest::newRow("24") << 2 << QRect(36, 200, 192, 160) << QRect(60, 58, 24, 20);
    QTest::newRow("32") << 3 << QRect(4, 200, 256, 160) << QRect(56, 58, 32, 20);
}

void GeometryControlsTest::widthRedrawsPreviewAndGridOnly()
{
    QFETCH(int, item);
    QFETCH(QRect, grid);
    QFETCH(QRect, preview);

    // Item 0 is already chosen, so item 1 is chosen first to make the final choice a change that
    // runs its handler.
    if (item == 0)
        Choose(m_window->RadioGroup1, 1);
    // memoryView is captured before Scramble. Image1 still equalling it at the end proves that a
    // width change does not redraw the memory view.
    const QImage memoryView = Shown(m_window->Image1);
    const QByteArray changed = m_fixture->Scramble(DefaultPage, ScrambledBytes);

    Choose(m_window->RadioGroup1, item);

    const EditorState& state = m_window->State();
    // GlyphWidth counts bytes, item + 1, so item 3 gives 4 bytes, which is 32 pixels.
    QCOMPARE(state.GlyphWidth, item + 1);
    QCOMPARE(state.GlyphHeight, 20);
    QCOMPARE(state.SymbolAddress, DefaultPage);
    QCOMPARE(state.PageAddress, DefaultPage);
    QCOMPARE(m_window->Image3->geometry(), grid);
    QCOMPARE(m_window->Image2->geometry(), preview);
    // The memory view keeps its 6 × 20 = 120-pixel height because the height did not change.
    QCOMPARE(m_window->Image1->geometry(), QRect(272, 44, 128, 120));
    const Geometry geometry{item + 1, 20, false};
    QString problem = CheckPreview(Shown(m_window->Image2), changed, DefaultPage, geometry);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = CheckEditorGrid(Shown(m_window->Image3), changed, DefaultPage, geometry);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(Shown(m_window->Image1), memoryView);
}

void GeometryControlsTest::presetHeightRedrawsAllViews_data()
{
    // The grid is 8 pixels per row, centred on y 280; the preview is centred on y 68 by height /
    // 2. For 34 rows: grid y = 280 - 136 = 144, height 272; preview y = 68 - 17 = 51. For 19 rows
    // the preview y is 68 - 9 = 59.
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("grid");
    QTest::addColumn<QRect>("preview");

    QTest::newRow("19") << 0 << 19 << QRect(100, 204, 64, 152) << QRect(68, 59, 8, 19);
    QTest::newRow("20") << 1 << 20 << QRect(100, 200, 64, 160) << QRect(68, 58, 8, 20);
    QTest::newRow("24") << 2 << 24 << QRect(100, 184, 64, 192) << QRect(68, 56, 8, 24);
    QTest::newRow("34") << 3 << 34 << QRect(100, 144, 64, 272) << QRect(68, 51, 8, 34);
}

void GeometryControlsTest::presetHeightRedrawsAllViews()
{
    QFETCH(int, item);
    QFETCH(int, height);
    QFETCH(QRect, grid);
    QFETCH(QRect, preview);

    // Starting from Custom lets the test check that a preset disables the custom field again.
    ChooseHeight(CustomItem);
    QVERIFY(m_window->Edit2->isEnabled());
    const QByteArray changed = m_fixture->Scramble(DefaultPage, ScrambledBytes);

    Choose(m_window->RadioGroup2, item);

    const EditorState& state = m_window->State();
    QCOMPARE(state.GlyphHeight, height);
    QCOMPARE(state.SymbolAddress, DefaultPage);
    QCOMPARE(state.PageAddress, DefaultPage);
    QVERIFY(!m_window->Edit2->isEnabled());
    // The preset leaves the custom text as it was, "36".
    QCOMPARE(m_window->Edit2->text(), QStringLiteral("36"));
    // The memory view is six cells high, 6 × height, e.g. 204 pixels for 34 rows.
    QCOMPARE(m_window->Image1->geometry(), QRect(272, 44, 128, 6 * height));
    QCOMPARE(m_window->Image3->geometry(), grid);
    QCOMPARE(m_window->Image2->geometry(), preview);
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The views must show the scrambled bytes while the image itself stays as scrambled, so the
    // command writes nothing back.
    QVERIFY(m_fixture->ImageBytes() == changed);
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
}

void GeometryControlsTest::customHeight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("height");
    // warnings lists the expected warning dialogs. Every row with a warning expects 26 rows
    // instead of the typed value.
    QTest::addColumn<QStringList>("warnings");

    const QStringList none;
    QTest::newRow("42, the largest") << QStringLiteral("42") << 42 << none;
    QTest::newRow("6, the smallest") << QStringLiteral("6") << 6 << none;
    QTest::newRow("36, the default") << QStringLiteral("36") << 36 << none;
    // Leading spaces, a plus sign and the prefixes $, 0x and x are all read as numbers: $1A is 26,
    // 0x10 is 16 and x11 is 17.
    QTest::newRow("leading spaces") << QStringLiteral("  12") << 12 << none;
    QTest::newRow("plus sign") << QStringLiteral("+20") << 20 << none;
    QTest::newRow("hex with $") << QStringLiteral("$1A") << 26 << none;
    QTest::newRow("hex with 0x") << QStringLiteral("0x10") << 16 << none;
    QTest::newRow("hex with x") << QStringLiteral("x11") << 17 << none;
    QTest::newRow("5, too small") << QStringLiteral("5") << 26 << QStringList{OutOfRange(QStringLiteral("5"))};
    QTest::newRow("43, too large") << QStringLiteral("43") << 26 << QStringList{OutOfRange(QStringLiteral("43"))};
    QTest::newRow("0") << QStringLiteral("0") << 26 << QStringList{OutOfRange(QStringLiteral("0"))};
    QTest::newRow("negative") << QStringLiteral("-7") << 26 << QStringList{OutOfRange(QStringLiteral("-7"))};
    // $2B is 43, one past the limit, and the warning quotes it as "$2B".
    QTest::newRow("hex too large") << QStringLiteral("$2B") << 26 << QStringList{OutOfRange(QStringLiteral("$2B"))};
}

// The custom height as a user left it in the field, taken when "Custom" is
// chosen.
void GeometryControlsTest::customHeight()
{
    QFETCH(QString, text);
    QFETCH(int, height);
    QFETCH(QStringList, warnings);

    // The text is set directly, without key presses, so no command runs until Custom is chosen.
    m_window->Edit2->setText(text);
    const QByteArray changed = m_fixture->Scramble(DefaultPage, ScrambledBytes);

    Choose(m_window->RadioGroup2, CustomItem);

    QCOMPARE(m_fixture->Dialogs.Warnings, warnings);
    QVERIFY(m_fixture->Dialogs.ErrorReports.isEmpty());
    QCOMPARE(m_window->State().GlyphHeight, height);
    // After a warning the field shows "26", the height then used. Otherwise the typed text stays
    // as it was, spaces and prefixes included.
    QCOMPARE(m_window->Edit2->text(), warnings.isEmpty() ? text : QStringLiteral("26"));
    QVERIFY(m_window->Edit2->isEnabled());
    QCOMPARE(m_window->Image1->geometry(), QRect(272, 44, 128, 6 * height));
    // For example, 12 rows give grid y = 280 - 48 = 232 with height 96, and preview y = 68 - 6 =
    // 62.
    QCOMPARE(m_window->Image3->geometry(), QRect(100, 280 - 4 * height, 64, 8 * height));
    QCOMPARE(m_window->Image2->geometry(), QRect(68, 68 - height / 2, 8, height));
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(m_fixture->ImageBytes() == changed);
}

void GeometryControlsTest::customHeightThatIsNotANumber_data()
{
    QTest::addColumn<QString>("text");

    // Each of these is refused as an integer: letters, empty text, trailing or inner spaces, a
    // decimal point, a lone $, and a value past 32 bits.
    QTest::newRow("letters") << QStringLiteral("abc");
    QTest::newRow("empty") << QString();
    QTest::newRow("trailing space") << QStringLiteral("12 ");
    QTest::newRow("decimal point") << QStringLiteral("1.5");
    QTest::newRow("space inside") << QStringLiteral("4 2");
    QTest::newRow("lone $") << QStringLiteral("$");
    QTest::newRow("too large for 32 bits") << QStringLiteral("99999999999");
}

void GeometryControlsTest::customHeightThatIsNotANumber()
{
    QFETCH(QString, text);

    m_window->Edit2->setText(text);
    const QImage memoryView = Shown(m_window->Image1);
    const QImage preview = Shown(m_window->Image2);
    const QImage grid = Shown(m_window->Image3);
    m_fixture->Scramble(DefaultPage, ScrambledBytes);

    Choose(m_window->RadioGroup2, CustomItem);

    // Text that is not a number gives an error report, not a warning, with the text in single
    // quotes.
    QCOMPARE(m_fixture->Dialogs.ErrorReports,
             QStringList{QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value")});
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    // The failed command keeps height 20 and the symbol, and leaves Custom chosen with the bad
    // text still in the field.
    QCOMPARE(m_window->State().GlyphHeight, 20);
    QCOMPARE(m_window->State().SymbolAddress, DefaultPage);
    QCOMPARE(m_window->Edit2->text(), text);
    QCOMPARE(m_window->RadioGroup2->ItemIndex(), CustomItem);
    // Nothing was redrawn: every view still shows the bytes from before.
    QCOMPARE(m_window->Image1->geometry(), QRect(272, 44, 128, 120));
    QCOMPARE(Shown(m_window->Image1), memoryView);
    QCOMPARE(Shown(m_window->Image2), preview);
    QCOMPARE(Shown(m_window->Image3), grid);
    QCOMPARE(m_window->Label4->text(), QStringLiteral("Symbol at : 0x00060F00"));
}

void GeometryControlsTest::enterInCustomHeightRunsTheHeightCommand_data()
{
    QTest::addColumn<int>("key");

    // Both Return and keypad Enter run the height command.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void GeometryControlsTest::enterInCustomHeightRunsTheHeightCommand()
{
    QFETCH(int, key);

    // Choosing Custom with the default text "36" runs the command once, so the height is 36 before
    // the key is tested.
    Choose(m_window->RadioGroup2, CustomItem);
    QCOMPARE(m_window->State().GlyphHeight, 36);
    Type(m_window->Edit2, QStringLiteral("42"));
    const QByteArray changed = m_fixture->Scramble(DefaultPage, ScrambledBytes);

    // Only this key runs the command; typing alone does not, as otherKeysOnlyEditTheCustomHeight
    // shows.
    QTest::keyClick(m_window->Edit2, static_cast<Qt::Key>(key));

    QCOMPARE(m_window->State().GlyphHeight, 42);
    QCOMPARE(m_window->Edit2->text(), QStringLiteral("42"));
    // For 42 rows: grid y = 280 - 168 = 112 with height 336; memory view 6 × 42 = 252; preview y =
    // 68 - 21 = 47.
    QCOMPARE(m_window->Image3->geometry(), QRect(100, 112, 64, 336));
    QCOMPARE(m_window->Image1->geometry(), QRect(272, 44, 128, 252));
    QCOMPARE(m_window->Image2->geometry(), QRect(68, 47, 8, 42));
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QVERIFY(m_fixture->ImageBytes() == changed);
}

void GeometryControlsTest::otherKeysOnlyEditTheCustomHeight()
{
    Choose(m_window->RadioGroup2, CustomItem);
    const QImage grid = Shown(m_window->Image3);

    // Typing, Backspace and Tab only edit the field. "12" loses its last digit to leave "1", yet
    // the height stays 36, the grid is not redrawn and no dialog appears.
    Type(m_window->Edit2, QStringLiteral("12"));
    QTest::keyClick(m_window->Edit2, Qt::Key_Backspace);
    QTest::keyClick(m_window->Edit2, Qt::Key_Tab);

    QCOMPARE(m_window->Edit2->text(), QStringLiteral("1"));
    QCOMPARE(m_window->State().GlyphHeight, 36);
    QCOMPARE(Shown(m_window->Image3), grid);
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QVERIFY(m_fixture->Dialogs.ErrorReports.isEmpty());
}

void GeometryControlsTest::enterWithBadCustomHeightWarns()
{
    Choose(m_window->RadioGroup2, CustomItem);
    Type(m_window->Edit2, QStringLiteral("5"));
    // Enter with 5 gives a warning, then writes "26" into the field and uses 26 rows.
    QTest::keyClick(m_window->Edit2, Qt::Key_Return);

    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{QStringLiteral("Value 5 is invalid.\n\rMust be between 6 and 42.")});
    QCOMPARE(m_window->Edit2->text(), QStringLiteral("26"));
    QCOMPARE(m_window->State().GlyphHeight, 26);

    // At the second Enter the field holds exactly "abc", as the error text shows. The height stays
    // 26 and no second warning is added.
    Type(m_window->Edit2, QStringLiteral("abc"));
    QTest::keyClick(m_window->Edit2, Qt::Key_Return);

    QCOMPARE(m_fixture->Dialogs.ErrorReports, QStringList{QStringLiteral("'abc' is not a valid integer value")});
    QCOMPARE(m_window->State().GlyphHeight, 26);
    QCOMPARE(m_fixture->Dialogs.Warnings.size(), 1);
}

void GeometryControlsTest::customThenPresetDisablesTheField()
{
    // The custom field is enabled only while Custom is chosen.
    QVERIFY(!m_window->Edit2->isEnabled());
    Choose(m_window->RadioGroup2, CustomItem);
    QVERIFY(m_window->Edit2->isEnabled());

    Choose(m_window->RadioGroup2, 1);

    QVERIFY(!m_window->Edit2->isEnabled());
    QCOMPARE(m_window->State().GlyphHeight, 20);
    QCOMPARE(m_window->Edit2->text(), QStringLiteral("36"));
}

// The height controls keep the glyph of the last chosen memory-view cell,
// recomputed for the new cell height, on the page of the last "Set".
void GeometryControlsTest::heightKeepsTheChosenCell()
{
    // This clicks inside column 2, row 3 of the memory view. Cells run down each column of six, so
    // this is cell 2 × 6 + 3 = 15, at DefaultPage + 15 × 20.
    ClickAt(m_window->Image1, QPoint(2 * 8 + 3, 3 * 20 + 7));
    QCOMPARE(m_window->State().SymbolAddress, DefaultPage + 15 * 20);
    // Button3 moves the page on by 1920 bytes, which is 96 cells of 20 rows.
    Press(m_window->Button3);
    QCOMPARE(m_window->State().PageAddress, DefaultPage + 1920);

    // At 24 rows, cell 15 is recomputed on the new page: DefaultPage + 1920 + 15 × 24 =
    // 0x000617E8.
    Choose(m_window->RadioGroup2, 2);

    QCOMPARE(m_window->State().SelectedColumn, 2);
    QCOMPARE(m_window->State().SelectedRow, 3);
    QCOMPARE(m_window->State().SymbolAddress, DefaultPage + 1920 + 15 * 24);
    QCOMPARE(m_window->Label4->text(), QStringLiteral("Symbol at : 0x000617E8"));
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void GeometryControlsTest::heightUsesThePageOfTheLastSet()
{
    // Typing an address alone does not move the page; it is still DefaultPage.
    Type(m_window->Edit1, QStringLiteral("00001000"));

    Choose(m_window->RadioGroup2, 2);

    // The glyph comes from the page of the last "Set"; the "Set" the
    // command then runs takes the typed page.
    QCOMPARE(m_window->State().SymbolAddress, DefaultPage);
    QCOMPARE(m_window->State().PageAddress, 0x1000);
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void GeometryControlsTest::subtitleOn_data()
{
    // Each row sets the custom text and width item before subtitle is turned on, and gives the
    // height and warnings expected after.
    QTest::addColumn<QString>("custom");
    QTest::addColumn<int>("widthItem");
    QTest::addColumn<int>("height");
    QTest::addColumn<QStringList>("warnings");

    // The width item is overridden in every row: subtitle forces item 0, 1 byte.
    QTest::newRow("default 36, width 16") << QStringLiteral("36") << 1 << 36 << QStringList();
    QTest::newRow("default 36, width 8") << QStringLiteral("36") << 0 << 36 << QStringList();
    QTest::newRow("custom 18, width 32") << QStringLiteral("18") << 3 << 18 << QStringList();
    // The choice of "Custom" runs the height command once with the bad
    // value, which leaves 26 for the final run.
    QTest::newRow("out of range 50") << QStringLiteral("50") << 1 << 26
                                     << QStringList{OutOfRange(QStringLiteral("50"))};
}

void GeometryControlsTest::subtitleOn()
{
    QFETCH(QString, custom);
    QFETCH(int, widthItem);
    QFETCH(int, height);
    QFETCH(QStringList, warnings);

    m_window->Edit2->setText(custom);
    if (widthItem != 0)
        Choose(m_window->RadioGroup1, widthItem);
    const QByteArray changed = m_fixture->Scramble(DefaultPage, ScrambledBytes);

    // Turning subtitle on chooses Custom, forces width item 0, disables both groups and runs the
    // height command with the custom text.
    Toggle(m_window->CheckBox1);

    const EditorState& state = m_window->State();
    QVERIFY(m_window->CheckBox1->isChecked());
    QCOMPARE(state.LayoutMode, std::string("SUB"));
    QCOMPARE(state.GlyphHeight, height);
    QCOMPARE(state.GlyphWidth, 1);
    QCOMPARE(state.SymbolAddress, DefaultPage);
    QCOMPARE(m_window->RadioGroup2->ItemIndex(), CustomItem);
    QCOMPARE(m_window->RadioGroup1->ItemIndex(), 0);
    QVERIFY(!m_window->RadioGroup1->isEnabled());
    QVERIFY(!m_window->RadioGroup2->isEnabled());
    QVERIFY(m_window->Edit2->isEnabled());
    QCOMPARE(m_fixture->Dialogs.Warnings, warnings);
    QCOMPARE(m_window->Image1->geometry(), QRect(272, 44, 128, 6 * height));
    // In subtitle the grid and preview keep a fixed 16 × 18-pixel shape whatever the height: the
    // grid is 128 × 144 at 8 screen pixels per dot, the preview 16 × 18. Only the memory view
    // follows the height.
    QCOMPARE(m_window->Image3->geometry(), QRect(68, 208, 128, 144));
    QCOMPARE(m_window->Image2->geometry(), QRect(64, 59, 16, 18));
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(m_fixture->ImageBytes() == changed);
}

void GeometryControlsTest::subtitleOff()
{
    // Width 24 is chosen first, so turning subtitle on has to move the width to item 0.
    Choose(m_window->RadioGroup1, 2);
    Toggle(m_window->CheckBox1);
    QCOMPARE(m_window->State().LayoutMode, std::string("SUB"));
    const QByteArray changed = m_fixture->Scramble(DefaultPage, ScrambledBytes);

    // Turning subtitle off enables the groups again but keeps item 0 and Custom, with 36 rows and
    // the "ORD" layout.
    Toggle(m_window->CheckBox1);

    const EditorState& state = m_window->State();
    QVERIFY(!m_window->CheckBox1->isChecked());
    QCOMPARE(state.LayoutMode, std::string("ORD"));
    QVERIFY(m_window->RadioGroup1->isEnabled());
    QVERIFY(m_window->RadioGroup2->isEnabled());
    QCOMPARE(m_window->RadioGroup1->ItemIndex(), 0);
    QCOMPARE(m_window->RadioGroup2->ItemIndex(), CustomItem);
    QVERIFY(m_window->Edit2->isEnabled());
    QCOMPARE(state.GlyphWidth, 1);
    QCOMPARE(state.GlyphHeight, 36);
    // For the ordinary 36-row layout: grid y = 280 - 144 = 136 with height 288; preview y = 68 -
    // 18 = 50; memory view 6 × 36 = 216.
    QCOMPARE(m_window->Image3->geometry(), QRect(100, 136, 64, 288));
    QCOMPARE(m_window->Image2->geometry(), QRect(68, 50, 8, 36));
    QCOMPARE(m_window->Image1->geometry(), QRect(272, 44, 128, 216));
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(m_fixture->ImageBytes() == changed);
}

// The error ends the whole command: it is reported once, and "8" is not
// chosen nor the groups disabled.
void GeometryControlsTest::subtitleWithCustomHeightNotANumberStops()
{
    m_window->Edit2->setText(QStringLiteral("abc"));
    // Width 16 is chosen first so the test can see that the width is left untouched.
    Choose(m_window->RadioGroup1, 1);

    Toggle(m_window->CheckBox1);

    QCOMPARE(m_fixture->Dialogs.ErrorReports, QStringList{QStringLiteral("'abc' is not a valid integer value")});
    const EditorState& state = m_window->State();
    // When the error stops the command, the layout is already "SUB" and Custom already chosen, but
    // height 20 and width 2 bytes remain and both groups stay enabled.
    QCOMPARE(state.LayoutMode, std::string("SUB"));
    QCOMPARE(state.GlyphHeight, 20);
    QCOMPARE(state.GlyphWidth, 2);
    QCOMPARE(m_window->RadioGroup2->ItemIndex(), CustomItem);
    QCOMPARE(m_window->RadioGroup1->ItemIndex(), 1);
    QVERIFY(m_window->RadioGroup1->isEnabled());
    QVERIFY(m_window->RadioGroup2->isEnabled());
}

void GeometryControlsTest::widthCannotBeChosenInSubtitle()
{
    // In subtitle both groups are disabled, so the clicks below change neither item nor state, and
    // the grid is not redrawn.
    Toggle(m_window->CheckBox1);
    const QImage grid = Shown(m_window->Image3);

    Choose(m_window->RadioGroup1, 3);
    Choose(m_window->RadioGroup2, 1);

    QCOMPARE(m_window->RadioGroup1->ItemIndex(), 0);
    QCOMPARE(m_window->RadioGroup2->ItemIndex(), CustomItem);
    QCOMPARE(m_window->State().GlyphWidth, 1);
    QCOMPARE(m_window->State().GlyphHeight, 36);
    QCOMPARE(Shown(m_window->Image3), grid);
}

void GeometryControlsTest::stepping_data()
{
    // step is the expected address change for one press; the button is found by its text.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("widthItem");
    QTest::addColumn<int>("heightItem");
    QTest::addColumn<bool>("subtitle");
    QTest::addColumn<int>("step");

    // In ordinary layouts ">" moves one glyph height and ">>" moves width × height. So 2 × 20 = 40
    // at width 16 and height 20, and 4 × 34 = 136 at width 32 and height 34.
    QTest::newRow(">> width 16 height 20") << QStringLiteral(">>") << 1 << 1 << false << 40;
    QTest::newRow("<< width 16 height 20") << QStringLiteral("<<") << 1 << 1 << false << -40;
    QTest::newRow("> width 16 height 20") << QStringLiteral(">") << 1 << 1 << false << 20;
    QTest::newRow("< width 16 height 20") << QStringLiteral("<") << 1 << 1 << false << -20;
    QTest::newRow(">> width 32 height 34") << QStringLiteral(">>") << 3 << 3 << false << 136;
    QTest::newRow("< width 24 height 19") << QStringLiteral("<") << 2 << 0 << false << -19;
    QTest::newRow(">> width 8 height 24") << QStringLiteral(">>") << 0 << 2 << false << 24;
    // In subtitle, ">" and ">>" both move 36 bytes.
    QTest::newRow(">> subtitle") << QStringLiteral(">>") << 0 << CustomItem << true << 36;
    QTest::newRow("<< subtitle") << QStringLiteral("<<") << 0 << CustomItem << true << -36;
    QTest::newRow("> subtitle") << QStringLiteral(">") << 0 << CustomItem << true << 36;
}

void GeometryControlsTest::stepping()
{
    QFETCH(QString, button);
    QFETCH(int, widthItem);
    QFETCH(int, heightItem);
    QFETCH(bool, subtitle);
    QFETCH(int, step);

    if (subtitle) {
        Toggle(m_window->CheckBox1);
    } else {
        // Items are only chosen when they differ from the defaults, 0 and 1, because choosing the
        // current item would not be a change.
        if (widthItem != 0)
            Choose(m_window->RadioGroup1, widthItem);
        if (heightItem != 1)
            Choose(m_window->RadioGroup2, heightItem);
    }
    QCOMPARE(m_window->State().SymbolAddress, DefaultPage);
    QPushButton* pressed = nullptr;
    for (QPushButton* candidate : {m_window->Button7, m_window->Button8, m_window->Button9, m_window->Button10}) {
        if (candidate->text() == button)
            pressed = candidate;
    }
    QVERIFY(pressed);
    const QImage memoryView = Shown(m_window->Image1);
    // Scrambling starts 200 bytes before DefaultPage. The longest backward move here, 2 × 40 = 80
    // bytes, therefore still reads scrambled bytes.
    const QByteArray changed = m_fixture->Scramble(DefaultPage - 200, ScrambledBytes + 200);

    // The button is pressed twice, so the symbol expected is DefaultPage + 2 × step, e.g. +80 for
    // ">>" at width 16 and height 20.
    Press(pressed);
    Press(pressed);

    const EditorState& state = m_window->State();
    const std::int32_t symbol = DefaultPage + 2 * step;
    QCOMPARE(state.SymbolAddress, symbol);
    // Stepping moves only the symbol. The page, address field and memory view stay as they were,
    // while the preview and grid show the bytes at the new symbol.
    QCOMPARE(state.PageAddress, DefaultPage);
    QCOMPARE(m_window->Edit1->text(), QStringLiteral("00060F00"));
    QCOMPARE(m_window->Label4->text(),
             QStringLiteral("Symbol at : 0x%1").arg(QString::number(symbol, 16).toUpper().rightJustified(8, QLatin1Char('0'))));
    QCOMPARE(Shown(m_window->Image1), memoryView);
    const Geometry geometry{state.GlyphWidth, state.GlyphHeight, subtitle};
    QString problem = CheckPreview(Shown(m_window->Image2), changed, symbol, geometry);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = CheckEditorGrid(Shown(m_window->Image3), changed, symbol, geometry);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}


void GeometryControlsTest::showGeometrySetsTheControls_data()
{
    // Each row maps a geometry to the controls it should set. The width item is bytes - 1; a
    // preset height sets its own item; any other height chooses Custom with the number in the
    // field.
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<int>("widthItem");
    QTest::addColumn<int>("heightItem");
    QTest::addColumn<QString>("customHeight");
    QTest::addColumn<bool>("subtitle");

    QTest::newRow("preset height") << GlyphGeometry::Ordinary(2, 24) << 1 << 2 << QStringLiteral("36") << false;
    // 4 bytes is width item 3. 11 rows is no preset, so Custom is chosen with "11" in the field.
    QTest::newRow("custom height") << GlyphGeometry::Ordinary(4, 11) << 3 << CustomItem << QStringLiteral("11") << false;
    QTest::newRow("lowest custom") << GlyphGeometry::Ordinary(1, 6) << 0 << CustomItem << QStringLiteral("6") << false;
    // Stepping falls on whole subtitle glyphs with the height at 36 bytes.
    QTest::newRow("subtitle") << GlyphGeometry::Subtitle() << 0 << CustomItem << QStringLiteral("36") << true;
}

// The command line and the finder's chosen row both come here: the
// controls as a user would set them, the glyph at the address current.
void GeometryControlsTest::showGeometrySetsTheControls()
{
    QFETCH(GlyphGeometry, geometry);
    QFETCH(int, widthItem);
    QFETCH(int, heightItem);
    QFETCH(QString, customHeight);
    QFETCH(bool, subtitle);

    // DefaultPage + 0x123 shows as 00061023 in the field and becomes both the page and the symbol.
    const std::int32_t address = DefaultPage + 0x123;
    QVERIFY(m_window->ShowGeometry(address, geometry));
    const EditorState& state = m_window->State();
    QCOMPARE(state.Geometry(), geometry);
    QCOMPARE(m_window->RadioGroup1->ItemIndex(), widthItem);
    QCOMPARE(m_window->RadioGroup2->ItemIndex(), heightItem);
    QCOMPARE(m_window->Edit2->text(), customHeight);
    QCOMPARE(m_window->CheckBox1->isChecked(), subtitle);
    QCOMPARE(m_window->Edit1->text(), QStringLiteral("00061023"));
    QCOMPARE(state.PageAddress, address);
    QCOMPARE(state.SymbolAddress, address);
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
}

void GeometryControlsTest::showGeometryRefusesWhatCannotBeShown_data()
{
    QTest::addColumn<GlyphGeometry>("geometry");
    // Each row is refused: a height outside 6 to 42, a width of 5 bytes beyond the four width
    // items, or a subtitle layout of 2 bytes by 20 rows.
    QTest::newRow("5 rows") << GlyphGeometry::Ordinary(1, 5);
    QTest::newRow("43 rows") << GlyphGeometry::Ordinary(1, 43);
    QTest::newRow("40 pixels wide") << GlyphGeometry::Ordinary(5, 20);
    QTest::newRow("subtitle of 20 rows") << GlyphGeometry{GlyphLayout::Subtitle, 2, 20};
}

void GeometryControlsTest::showGeometryRefusesWhatCannotBeShown()
{
    QFETCH(GlyphGeometry, geometry);
    const EditorState& state = m_window->State();
    // A refused geometry changes nothing: 1 byte by 20 rows, with the page, symbol and field all
    // still at DefaultPage and height item 1 still chosen.
    QVERIFY(!m_window->ShowGeometry(DefaultPage + 0x40, geometry));
    QCOMPARE(state.Geometry(), GlyphGeometry::Ordinary(1, 20));
    QCOMPARE(state.PageAddress, DefaultPage);
    QCOMPARE(state.SymbolAddress, DefaultPage);
    QCOMPARE(m_window->Edit1->text(), QStringLiteral("00060F00"));
    QCOMPARE(m_window->RadioGroup2->ItemIndex(), 1);
}

QTEST_MAIN(GeometryControlsTest)
#include "tst_geometrycontrols.moc"
