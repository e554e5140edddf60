// The main window from the keyboard alone: the Tab order, the mnemonics of
// the menus and the dialogs, Go to Glyph, and Ctrl+C in a field.

#include "mainwindowfixture.h"
#include "windowfixture.h"

#include "ui/kavrelfont.h"
#include "ui/mainmenu.h"
#include "ui/radiogroup.h"
#include "ui/statusline.h"
#include "ui/tools/fontfinderwindow.h"
#include "ui/tools/renderdialog.h"
#include "ui/sheetdialog.h"
#include "ui/tools/textpreviewwindow.h"
#include "views/imagecontrol.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace kavrel;
using namespace kavrel::uitest;

namespace {

// The control a focus stop belongs to: a radio group for its items.
QString StopName(QWidget* widget)
{
    // Walking up the parents maps a focused radio button to its group, so a group is one stop
    // whichever of its items holds the focus.
    for (QWidget* at = widget; at; at = at->parentWidget()) {
        if (qobject_cast<RadioGroup*>(at))
            return at->objectName();
    }
    // Any other widget is its own stop; with no focus widget the name is empty.
    return widget ? widget->objectName() : QString();
}

// Mnemonic letters that two items share, as "X: first, second".
QStringList Clashes(const QList<QPair<QString, QString>>& items)
{
    // seen maps each letter to the last item that used it.
    QMap<QString, QString> seen;
    QStringList clashes;
    for (const auto& [text, name] : items) {
        // QKeySequence::mnemonic reads the letter after an ampersand, so "&Open" gives Alt+O; text
        // without one gives an empty sequence and is skipped.
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty())
            continue;
        const QString letter = key.toString();
        if (seen.contains(letter))
            clashes.append(QStringLiteral("%1: %2, %3").arg(letter, seen.value(letter), name));
        // insert replaces the stored name, so a third item on one letter is reported against the
        // second, not the first.
        seen.insert(letter, name);
    }
    return clashes;
}

// The buttons' and buddied labels' texts of a window, with names that say
// which they are; `missing` gets each button without a mnemonic.
QList<QPair<QString, QString>> WindowMnemonics(QWidget* window, QStringList* missing)
{
    QList<QPair<QString, QString>> items;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // Buttons without text and tool buttons are left out; every other button counts and must
        // carry a mnemonic.
        if (button->text().isEmpty() || button->inherits("QToolButton"))
            continue;
        items.append({button->text(), button->text()});
        if (QKeySequence::mnemonic(button->text()).isEmpty())
            missing->append(button->text());
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // Only labels with a buddy take part, since their mnemonic moves the focus to the buddy.
        if (label->buddy())
            items.append({label->text(), label->text()});
    }
    return items;
}

QList<QPair<QString, QString>> MenuMnemonics(const QList<QAction*>& actions)
{
    QList<QPair<QString, QString>> items;
    for (QAction* action : actions) {
        // Separators and hidden actions are left out, so a letter on a hidden action is no clash.
        if (!action->isSeparator() && action->isVisible())
            items.append({action->text(), action->text()});
    }
    return items;
}

} // namespace

// Each slot gets its own MainWindowFixture with the image opened in init, released in cleanup.
class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabOrderFollowsTheLayout_data();
    void tabOrderFollowsTheLayout();
    void menuMnemonicsDoNotClash_data();
    void menuMnemonicsDoNotClash();
    void dialogMnemonicsDoNotClash_data();
    void dialogMnemonicsDoNotClash();
    void goToGlyphMakesTheAddressTheCurrentGlyph_data();
    void goToGlyphMakesTheAddressTheCurrentGlyph();
    void goToGlyphRefusesWhatIsNoAddress();
    void copyInAFieldCopiesItsTextAndSaysSo();
    void copyGlyphOutsideAFieldCopiesTheGlyph();

private:
    TForm1* Form() const { return m_fixture->Form(); }
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void KeyboardTest::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(QTest::qWaitForWindowExposed(m_fixture->Window.get()));
    QVERIFY(m_fixture->OpenImage());
}

void KeyboardTest::cleanup()
{
    m_fixture.reset();
}

void KeyboardTest::tabOrderFollowsTheLayout_data()
{
    QTest::addColumn<int>("stop");
    QTest::addColumn<QString>("control");
    // Rows top to bottom, each left to right: "Open"; the steps beside the
    // preview, Width and Height and the custom height under them; the page
    // controls; From and To; SubTitle and the block buttons at the bottom;
    // the editor grid last, as its focus frames a cursor.
    const QStringList order{QStringLiteral("Button1"),  QStringLiteral("Button7"),     QStringLiteral("Button9"),
                            QStringLiteral("Button10"), QStringLiteral("Button8"),     QStringLiteral("RadioGroup1"),
                            QStringLiteral("RadioGroup2"), QStringLiteral("Edit2"),
                            QStringLiteral("Edit1"),
                            QStringLiteral("Button2"),  QStringLiteral("Button5"),     QStringLiteral("Button3"),
                            QStringLiteral("Button6"),  QStringLiteral("Button4"),     QStringLiteral("Edit3"),
                            QStringLiteral("Edit4"),    QStringLiteral("CheckBox1"),   QStringLiteral("Button11"),
                            QStringLiteral("Button12"), QStringLiteral("Image3"),      QStringLiteral("Button1")};
    // Row i expects the control at stop i after i Tab presses from Button1; the last row, Button1
    // again, checks that the order wraps around after the grid.
    for (int i = 0; i < order.size(); ++i)
        QTest::addRow("%d %s", i, qPrintable(order.at(i))) << i << order.at(i);
}

void KeyboardTest::tabOrderFollowsTheLayout()
{
    QFETCH(int, stop);
    QFETCH(QString, control);
    // "Custom" height, so its field takes part.
    Choose(Form()->RadioGroup2, 4);
    QVERIFY(Form()->Edit2->isEnabled());
    // The window must be active for setFocus and Tab to move the focus.
    Form()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_fixture->Window.get()));
    Form()->Button1->setFocus(Qt::TabFocusReason);
    QStringList stops{StopName(QApplication::focusWidget())};
    // Tab is pressed until the wanted stop is recorded, each press going to whatever holds the
    // focus; on failure the whole list of stops is printed.
    while (stops.size() <= stop) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops.append(StopName(QApplication::focusWidget()));
    }
    QVERIFY2(stops.at(stop) == control, qPrintable(stops.join(QLatin1Char(' '))));
}

void KeyboardTest::menuMnemonicsDoNotClash_data()
{
    QTest::addColumn<QString>("menu");
    // "bar" stands for the menu bar's own titles; the others are menus found by object name.
    for (const char* menu : {"bar", "fileMenu", "editMenu", "goMenu", "toolsMenu", "helpMenu"})
        QTest::newRow(menu) << QString::fromLatin1(menu);
}

void KeyboardTest::menuMnemonicsDoNotClash()
{
    QFETCH(QString, menu);
    MainMenu* bar = m_fixture->Window->Menu();
    QList<QAction*> actions;
    if (menu == QStringLiteral("bar")) {
        actions = bar->actions();
    } else {
        QMenu* shown = bar->findChild<QMenu*>(menu);
        QVERIFY(shown);
        // aboutToShow is emitted first, so a menu that sets up its actions as it opens is checked
        // as the user would see it.
        emit shown->aboutToShow();
        actions = shown->actions();
    }
    const QList<QPair<QString, QString>> items = MenuMnemonics(actions);
    // An empty menu cannot pass for one without clashes.
    QVERIFY(items.size() >= 1);
    QCOMPARE(Clashes(items), QStringList());
}

void KeyboardTest::dialogMnemonicsDoNotClash_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("Render from Font") << QStringLiteral("render");
    QTest::newRow("Text Preview") << QStringLiteral("preview");
    QTest::newRow("Find Fonts") << QStringLiteral("finder");
    QTest::newRow("Export Glyphs as PNG") << QStringLiteral("sheet");
}

void KeyboardTest::dialogMnemonicsDoNotClash()
{
    QFETCH(QString, window);
    std::unique_ptr<SheetDialog> sheet;
    QWidget* shown = nullptr;
    if (window == QStringLiteral("render")) {
        Form()->RenderFromFontClick();
        shown = Form()->RenderWindow();
    } else if (window == QStringLiteral("preview")) {
        Form()->TextPreviewClick();
        shown = Form()->TextPreview();
    } else if (window == QStringLiteral("finder")) {
        Form()->FindFonts();
        shown = Form()->FontFinder();
    } else {
        // The sheet dialog is built directly here, owned by the unique_ptr and destroyed when the
        // test ends.
        sheet = std::make_unique<SheetDialog>(nullptr, QStringLiteral("Export Glyphs as PNG"), SheetChoice{1, 1, 1, 1});
        shown = sheet.get();
    }
    QVERIFY(shown);
    QStringList missing;
    const QList<QPair<QString, QString>> items = WindowMnemonics(shown, &missing);
    QCOMPARE(Clashes(items), QStringList());
    // Every button must have a mnemonic, not only avoid clashing ones.
    QCOMPARE(missing, QStringList());
    shown->close();
}

void KeyboardTest::goToGlyphMakesTheAddressTheCurrentGlyph_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::int32_t>("address");
    // Every form is read as hexadecimal: leading zeros, 0x, $ and blanks around the digits are
    // accepted, and so is an address past the end of the image.
    QTest::newRow("eight digits") << QStringLiteral("00061234") << std::int32_t{0x61234};
    QTest::newRow("short") << QStringLiteral("1f") << std::int32_t{0x1F};
    QTest::newRow("0x") << QStringLiteral("0x60F14") << std::int32_t{0x60F14};
    QTest::newRow("dollar, blanks around") << QStringLiteral(" $400 ") << std::int32_t{0x400};
    QTest::newRow("beyond the end") << QStringLiteral("00100000") << std::int32_t{0x100000};
}

void KeyboardTest::goToGlyphMakesTheAddressTheCurrentGlyph()
{
    QFETCH(QString, typed);
    QFETCH(std::int32_t, address);
    QAction* goToGlyph = m_fixture->Action(QStringLiteral("actionGoToGlyph"));
    QVERIFY(goToGlyph);
    QCOMPARE(goToGlyph->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    m_fixture->Dialogs.AddressAnswers.enqueue(typed);
    // From a field, as the Go keys work there too.
    Form()->Edit3->setFocus();
    QTest::keyClick(Form()->Edit3, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    // The question shows the glyph address from before the jump, as eight hexadecimal digits.
    QCOMPARE(m_fixture->Dialogs.AddressQuestions, QStringList{QStringLiteral("Go to Glyph:00060F00")});
    QCOMPARE(Form()->State().SymbolAddress, address);
    QCOMPARE(Form()->State().PageAddress, address);
    // Edit1 shows the address as eight upper-case hexadecimal digits, so 0x1F becomes 0000001F.
    QCOMPARE(Form()->Edit1->text(), QString::fromLatin1("%1").arg(address, 8, 16, QLatin1Char('0')).toUpper());
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    // The views show it, and a height change keeps to the first cell.
    const QByteArray bytes = FileBytes(m_fixture->ImagePath);
    QCOMPARE(CheckPreview(Shown(Form()->Image2), bytes, address, Geometry{}), QString());
    QCOMPARE(CheckEditorGrid(Shown(Form()->Image3), bytes, address, Geometry{}), QString());
    Choose(Form()->RadioGroup2, 2);
    QCOMPARE(Form()->State().SymbolAddress, address);
}

void KeyboardTest::goToGlyphRefusesWhatIsNoAddress()
{
    // G is no hexadecimal digit, so the answer is refused with a warning and the glyph stays where
    // it was.
    m_fixture->Dialogs.AddressAnswers.enqueue(QStringLiteral("G123"));
    Form()->GoToGlyphClick();
    QCOMPARE(m_fixture->Dialogs.Warnings,
             QStringList{QStringLiteral("\"G123\" is not an address: type up to 8 hexadecimal digits, such as 00060F00.")});
    QCOMPARE(Form()->State().SymbolAddress, DefaultPage);
    // Cancelled: nothing changes, nothing is said.
    Form()->GoToGlyphClick();
    // No answer is queued for the second call; it still asks, as the two questions show, but adds
    // no warning.
    QCOMPARE(m_fixture->Dialogs.Warnings.size(), 1);
    QCOMPARE(Form()->State().SymbolAddress, DefaultPage);
    QCOMPARE(m_fixture->Dialogs.AddressQuestions.size(), 2);
}

void KeyboardTest::copyInAFieldCopiesItsTextAndSaysSo()
{
    // Clearing first keeps an earlier copy from satisfying the checks below.
    QGuiApplication::clipboard()->clear();
    Form()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_fixture->Window.get()));
    Form()->Edit1->setFocus();
    Form()->Edit1->selectAll();
    QTest::keyClick(Form()->Edit1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("00060F00"));
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasImage());
    QCOMPARE(m_fixture->Window->Status()->ShownText(), QStringLiteral("Copied the field's text, not the glyph"));
    // With nothing selected, Ctrl+C in the field copies neither text nor glyph, and the status
    // line says why.
    Form()->Edit1->deselect();
    QTest::keyClick(Form()->Edit1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(m_fixture->Window->Status()->ShownText(),
             QStringLiteral("The glyph was not copied: a field has the keyboard focus"));
}

void KeyboardTest::copyGlyphOutsideAFieldCopiesTheGlyph()
{
    QGuiApplication::clipboard()->clear();
    Form()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_fixture->Window.get()));
    // Button1 is no field, so Ctrl+C reaches the glyph copy and puts an image on the clipboard.
    Form()->Button1->setFocus();
    QTest::keyClick(Form()->Button1, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
    QCOMPARE(m_fixture->Window->Status()->ShownText(), QStringLiteral("Copied the glyph at 00060F00"));
}

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
