// The menu bar: its menus, each item against the control it stands for
// (same handler, same enabled state), and the shortcuts beside a focused
// line edit.

#include "mainwindowfixture.h"
#include "windowfixture.h"

#include "ui/about.h"
#include "ui/iconimage.h"
#include "ui/kavrelfont.h"
#include "ui/mainmenu.h"
#include "views/imagecontrol.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::uitest;

namespace {

// What a command leaves behind that the user can see: where the views
// are, which dialogs it asked and whether the About window is up.
QString Trace(const MainWindowFixture& fixture)
{
    // Each field is one value the tests compare between two windows, so two traces match only when
    // both windows agree on all six. The page and symbol addresses print in hexadecimal with no
    // padding: 397056 prints as 60f00.
    const TForm1* form = fixture.Form();
    return QStringLiteral("page %1, symbol %2, field %3, open dialogs %4, save dialogs %5, about %6")
        .arg(form->State().PageAddress, 0, 16)
        .arg(form->State().SymbolAddress, 0, 16)
        .arg(form->Edit1->text())
        .arg(fixture.Dialogs.OpenStartNames.size())
        .arg(fixture.Dialogs.SaveStartNames.size())
        .arg(form->About()->isVisible());
}

void ActivateWindow(QWidget* window)
{
    // Key shortcuts and focus changes reach only the active window, so the key tests call this
    // before they send any keys.
    window->activateWindow();
    // QVERIFY inside a void helper returns only from the helper. A failure here is recorded, but
    // the calling test goes on from the next line.
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Only bar entries that are visible are counted. A menu whose menu action is hidden drops out of
// this list, while menusAndTheirNames, which reads every action, still sees it.
QStringList VisibleMenuTitles(const MainMenu* menu)
{
    QStringList titles;
    for (const QAction* action : menu->actions())
        if (action->isVisible())
            titles.append(action->text());
    return titles;
}

// Each item that stands for a control, beside that control.
void AddItemControlRows()
{
    // Both columns hold object names. The test looks up each name, the item among the fixture's
    // actions and the control among the form's children.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("control");

    // Each row is named after its item, so a failing row reports the item's object name.
    const auto row = [](const char* item, const char* control) {
        QTest::newRow(item) << QString::fromLatin1(item) << QString::fromLatin1(control);
    };
    // Each item is paired with the control whose enabled state and handler it shares. Go To
    // Address pairs with the address field Edit1, and About pairs with the Image4 icon.
    row("actionOpen", "Button1");
    row("actionSaveBlock", "Button11");
    row("actionMergeBlock", "Button12");
    row("actionGoToAddress", "Edit1");
    row("actionNextPage", "Button3");
    row("actionPreviousPage", "Button4");
    row("actionNextByte", "Button5");
    row("actionPreviousByte", "Button6");
    row("actionNextGlyph", "Button8");
    row("actionPreviousGlyph", "Button7");
    row("actionNextColumn", "Button10");
    row("actionPreviousColumn", "Button9");
    row("actionAbout", "Image4");
}

} // namespace

// init() gives each test slot and each data row a new MainWindowFixture, and cleanup() drops it.
// Nothing carries over from one row to the next: no open image, no dialog counts, no About window.
class MainMenuTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menusAndTheirNames();
    void barShowsEveryMenu();
    void toolsFollowTheOpenImage();
    void fileItemsGoBeforeQuit();
    void editHoldsUndoThenTheGlyphClipboard();
    void itemFollowsItsControl_data();
    void itemFollowsItsControl();
    void itemRunsItsControlsHandler_data();
    void itemRunsItsControlsHandler();
    void quitClosesTheImageAndTheWindow();
    void goToAddressSelectsTheFieldAndEnterSets();
    void shortcutRunsItsItem_data();
    void shortcutRunsItsItem();
    void shortcutRunsFromAFocusedField_data();
    void shortcutRunsFromAFocusedField();
    void editingKeysStayWithTheField_data();
    void editingKeysStayWithTheField();

private:
    // Owned here and rebuilt for every slot. Tests that need a second window for comparison build
    // a local fixture beside this one.
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void MainMenuTest::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
    // The tests compare what is on screen and send real input, so the window must be exposed
    // before any slot runs.
    QVERIFY(QTest::qWaitForWindowExposed(m_fixture->Window.get()));
}

void MainMenuTest::cleanup()
{
    // The fixture is destroyed before the next init(), so at most one shared fixture window exists
    // at a time.
    m_fixture.reset();
}

void MainMenuTest::menusAndTheirNames()
{
    const MainMenu* menu = m_fixture->Window->Menu();
    QCOMPARE(menu->FileMenu()->objectName(), QStringLiteral("fileMenu"));
    QCOMPARE(menu->RecentMenu()->objectName(), QStringLiteral("recentMenu"));
    QCOMPARE(menu->EditMenu()->objectName(), QStringLiteral("editMenu"));
    QCOMPARE(menu->GoMenu()->objectName(), QStringLiteral("goMenu"));
    QCOMPARE(menu->ToolsMenu()->objectName(), QStringLiteral("toolsMenu"));
    QCOMPARE(menu->HelpMenu()->objectName(), QStringLiteral("helpMenu"));
    // Recent is a submenu of File, not a bar entry, so the bar lists exactly these five titles in
    // this order. The last check finds Recent's menu action among File's items.
    const QStringList all{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&Go"),
                          QStringLiteral("&Tools"), QStringLiteral("&Help")};
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles.append(action->text());
    QCOMPARE(titles, all);
    QVERIFY(menu->FileMenu()->actions().contains(menu->RecentMenu()->menuAction()));
}

// Edit and Tools hold items from the start; a menu left empty leaves the bar.
// Every menu has items from the start, so the bar shows all five, in order.
void MainMenuTest::barShowsEveryMenu()
{
    MainMenu* menu = m_fixture->Window->Menu();
    const QStringList all{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&Go"), QStringLiteral("&Tools"),
                          QStringLiteral("&Help")};
    QCOMPARE(VisibleMenuTitles(menu), all);
    // A menu with no items would leave the bar. Each of the five is checked to hold at least one
    // action, and its object name labels the failure.
    for (const QMenu* shown : {menu->FileMenu(), menu->EditMenu(), menu->GoMenu(), menu->ToolsMenu(), menu->HelpMenu()})
        QVERIFY2(!shown->actions().isEmpty(), qPrintable(shown->objectName()));
}

// The tools work on the open image: off before the first Open, on after it.
void MainMenuTest::toolsFollowTheOpenImage()
{
    const MainMenu* menu = m_fixture->Window->Menu();
    // findChild returns null for a name it does not find. The first loop checks every name before
    // it dereferences one, so the second loop can call isEnabled() without checking again.
    const auto action = [menu](const char* name) {
        return menu->findChild<QAction*>(QString::fromLatin1(name));
    };
    for (const char* name : {"actionRenderFromFont", "actionTextPreview", "actionGlyphOp0", "actionGlyphOp11"}) {
        QVERIFY2(action(name), name);
        QVERIFY2(!action(name)->isEnabled(), name);
    }
    // OpenImage() must report success, because the second loop expects all four tools to be
    // enabled once an image is open.
    QVERIFY(m_fixture->OpenImage());
    for (const char* name : {"actionRenderFromFont", "actionTextPreview", "actionGlyphOp0", "actionGlyphOp11"})
        QVERIFY2(action(name)->isEnabled(), name);
}

void MainMenuTest::fileItemsGoBeforeQuit()
{
    MainMenu* menu = m_fixture->Window->Menu();
    // Separators have no useful object name, so they are listed as "-" and keep their place in the
    // order.
    const auto names = [menu] {
        QStringList listed;
        for (const QAction* item : menu->FileMenu()->actions())
            listed.append(item->isSeparator() ? QStringLiteral("-") : item->objectName());
        return listed;
    };
    // Recent's name is read from its menu action, not written out, so the expected list holds
    // whatever name that action carries.
    const QString recent = menu->RecentMenu()->menuAction()->objectName();
    QStringList expected{QStringLiteral("actionOpen"),         recent,
                         QStringLiteral("-"),                  QStringLiteral("actionSaveBlock"),
                         QStringLiteral("actionMergeBlock"),   QStringLiteral("actionRevert"),
                         QStringLiteral("-"),                  QStringLiteral("actionExportGlyphs"),
                         QStringLiteral("actionImportGlyphs"), QStringLiteral("-"),
                         QStringLiteral("actionQuit")};
    QCOMPARE(names(), expected);

    auto* exportItem = new QAction(QStringLiteral("Export"), menu);
    exportItem->setObjectName(QStringLiteral("actionLater"));
    menu->AddFileItem(exportItem);
    // size() - 2 is the place just before the last separator and Quit. With eleven entries the new
    // item goes in at index 9, after Import Glyphs, so a file item added later still lands above
    // the Quit group.
    expected.insert(expected.size() - 2, QStringLiteral("actionLater"));
    QCOMPARE(names(), expected);
}

void MainMenuTest::editHoldsUndoThenTheGlyphClipboard()
{
    QStringList names;
    for (const QAction* item : m_fixture->Window->Menu()->EditMenu()->actions())
        names.append(item->objectName());
    // The glyphs submenu is found by object name anywhere under the menu bar. Its menu action must
    // be the fifth and last Edit entry, after Undo, Redo, Copy Glyph and Paste Glyph.
    const auto* glyphs = m_fixture->Window->Menu()->findChild<QMenu*>(QStringLiteral("glyphsMenu"));
    QVERIFY(glyphs);
    const QStringList expected{QStringLiteral("actionUndo"), QStringLiteral("actionRedo"),
                               QStringLiteral("actionCopyGlyph"), QStringLiteral("actionPasteGlyph"),
                               glyphs->menuAction()->objectName()};
    QCOMPARE(names, expected);
}

void MainMenuTest::itemFollowsItsControl_data()
{
    // These rows are shared with itemRunsItsControlsHandler_data, so the enabled-state test and
    // the handler test cover the same item and control pairs.
    AddItemControlRows();
    // The sheet items have no control of their own: they are there while an
    // image is open, as Merge Block is.
    for (const char* item : {"actionExportGlyphs", "actionImportGlyphs", "actionCopyGlyph", "actionPasteGlyph"})
        QTest::newRow(item) << QString::fromLatin1(item) << QStringLiteral("Button12");
}

void MainMenuTest::itemFollowsItsControl()
{
    QFETCH(QString, item);
    QFETCH(QString, control);

    QAction* action = m_fixture->Action(item);
    QWidget* widget = ControlNamed(*m_fixture->Form(), control);
    // Both lookups go by object name. They are checked for null here, before either pointer is
    // used.
    QVERIFY(action);
    QVERIFY(widget);
    // Before any image is open, the item must agree with its control, whichever state the control
    // starts in.
    QCOMPARE(action->isEnabled(), widget->isEnabled());
    QVERIFY(m_fixture->OpenImage());
    QVERIFY(widget->isEnabled());
    QVERIFY(action->isEnabled());
    // Changing only the control, with no reopening, must carry over to the item at once, in both
    // directions.
    widget->setEnabled(false);
    QVERIFY(!action->isEnabled());
    widget->setEnabled(true);
    QVERIFY(action->isEnabled());
    // Through a parent too, as isEnabled() reports it.
    m_fixture->Form()->setEnabled(false);
    // The item follows isEnabled(), which is false when an ancestor is disabled, so the form being
    // off is enough to turn the item off.
    QVERIFY(!action->isEnabled());
    m_fixture->Form()->setEnabled(true);
    QVERIFY(action->isEnabled());
}

void MainMenuTest::itemRunsItsControlsHandler_data()
{
    AddItemControlRows();
}

// One window presses the control, a second one runs the item; both end
// in the same place.
void MainMenuTest::itemRunsItsControlsHandler()
{
    QFETCH(QString, item);
    QFETCH(QString, control);

    // The second, local fixture gives the pressed side its own window and files. It is destroyed
    // when this function returns, before cleanup() drops m_fixture.
    MainWindowFixture pressed;
    QVERIFY(QTest::qWaitForWindowExposed(pressed.Window.get()));
    QVERIFY(pressed.OpenImage());
    QVERIFY(m_fixture->OpenImage());
    // Both windows must start from the same trace, or a matching trace at the end would prove
    // nothing.
    QCOMPARE(Trace(*m_fixture), Trace(pressed));
    const QString before = Trace(pressed);

    QWidget* widget = ControlNamed(*pressed.Form(), control);
    // The control is driven the way a user drives it: an icon by a click at (4, 4) inside it, a
    // button by a press. Edit1 has no press of its own, so for that row the only check is that the
    // control is a line edit, and the item runs alone.
    if (auto* icon = qobject_cast<IconImage*>(widget))
        Click(icon, QPoint(4, 4));
    else if (auto* button = qobject_cast<QPushButton*>(widget))
        Press(button);
    else
        QVERIFY(qobject_cast<QLineEdit*>(widget));
    // The item is triggered directly, not through its shortcut or the menu, so this tests only the
    // item's link to the handler.
    m_fixture->Action(item)->trigger();

    QCOMPARE(Trace(*m_fixture), Trace(pressed));
    // Only the pressed controls must change the trace. Go To Address may leave everything as it
    // was, as long as both windows still agree.
    if (qobject_cast<QPushButton*>(widget) || qobject_cast<IconImage*>(widget))
        QVERIFY2(Trace(pressed) != before, "the control's command changed nothing visible");
}

void MainMenuTest::quitClosesTheImageAndTheWindow()
{
    QVERIFY(m_fixture->OpenImage());
    m_fixture->Action(QStringLiteral("actionQuit"))->trigger();
    // Quit must hide the window and also drop the image stream. The stream check reads the form,
    // which still exists while its window is hidden.
    QVERIFY(!m_fixture->Window->isVisible());
    QVERIFY(!m_fixture->Form()->State().ImageStream);
}

void MainMenuTest::goToAddressSelectsTheFieldAndEnterSets()
{
    QVERIFY(m_fixture->OpenImage());
    ActivateWindow(m_fixture->Window.get());
    TForm1* form = m_fixture->Form();
    // Focus starts on the memory view, so the shortcut is seen to move focus to the field, not to
    // find it there already.
    form->Image1->setFocus();
    QTest::keyClick(form->Image1, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), form->Edit1);
    // The whole field is selected, so the typed text replaces the old address instead of being
    // inserted into it.
    QCOMPARE(form->Edit1->selectedText(), QStringLiteral("00060F00"));

    QTest::keyClicks(form->Edit1, QStringLiteral("00001000"));
    // Typing alone does not move the page. Only Return applies the new address.
    QCOMPARE(form->State().PageAddress, DefaultPage);
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    // 0x1000 is the typed 00001000 read as hexadecimal.
    QCOMPARE(form->State().PageAddress, 0x1000);
    // "Set" moves the page, not the glyph.
    QCOMPARE(form->State().SymbolAddress, DefaultPage);
}

void MainMenuTest::shortcutRunsItsItem_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("item");

    // The row name is the readable key text, and the QKeySequence built from the combination is
    // what is sent.
    const auto row = [](const char* name, QKeyCombination keys, const char* item) {
        QTest::newRow(name) << QKeySequence(keys) << QString::fromLatin1(item);
    };
    row("Ctrl+O", Qt::CTRL | Qt::Key_O, "actionOpen");
    // A plain key has no modifier, so it is wrapped in QKeyCombination to match the lambda's
    // parameter type.
    row("Page Down", QKeyCombination(Qt::Key_PageDown), "actionNextPage");
    row("Page Up", QKeyCombination(Qt::Key_PageUp), "actionPreviousPage");
    row("Ctrl+Page Down", Qt::CTRL | Qt::Key_PageDown, "actionNextGlyph");
    row("Ctrl+Page Up", Qt::CTRL | Qt::Key_PageUp, "actionPreviousGlyph");
    row("Alt+Right", Qt::ALT | Qt::Key_Right, "actionNextColumn");
    row("Alt+Left", Qt::ALT | Qt::Key_Left, "actionPreviousColumn");
    row("Alt+Down", Qt::ALT | Qt::Key_Down, "actionNextByte");
    row("Alt+Up", Qt::ALT | Qt::Key_Up, "actionPreviousByte");
    row("Ctrl+G", Qt::CTRL | Qt::Key_G, "actionGoToAddress");
    row("Ctrl+Q", Qt::CTRL | Qt::Key_Q, "actionQuit");
    row("Ctrl+C", Qt::CTRL | Qt::Key_C, "actionCopyGlyph");
    row("Ctrl+V", Qt::CTRL | Qt::Key_V, "actionPasteGlyph");
}

void MainMenuTest::shortcutRunsItsItem()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, item);

    QVERIFY(m_fixture->OpenImage());
    ActivateWindow(m_fixture->Window.get());
    TForm1* form = m_fixture->Form();
    // Focus is on the Open button, which does not use these keys itself, so any trigger comes from
    // the shortcut.
    form->Button1->setFocus();
    QSignalSpy triggered(m_fixture->Action(item), &QAction::triggered);
    QTest::keySequence(form->Button1, keys);
    // The count must be exactly one. The shortcut must fire this item once, not twice, and not
    // never.
    QCOMPARE(triggered.size(), 1);
}

void MainMenuTest::shortcutRunsFromAFocusedField_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("control");

    const auto row = [](const char* name, QKeyCombination keys, const char* control) {
        QTest::newRow(name) << QKeySequence(keys) << QString::fromLatin1(control);
    };
    // Each Go key is paired with the button it stands for, so the local window can reach the
    // expected state by a plain press.
    row("Page Down", QKeyCombination(Qt::Key_PageDown), "Button3");
    row("Page Up", QKeyCombination(Qt::Key_PageUp), "Button4");
    row("Ctrl+Page Down", Qt::CTRL | Qt::Key_PageDown, "Button8");
    row("Ctrl+Page Up", Qt::CTRL | Qt::Key_PageUp, "Button7");
    row("Alt+Right", Qt::ALT | Qt::Key_Right, "Button10");
    row("Alt+Left", Qt::ALT | Qt::Key_Left, "Button9");
    row("Alt+Down", Qt::ALT | Qt::Key_Down, "Button5");
    row("Alt+Up", Qt::ALT | Qt::Key_Up, "Button6");
}

// The Go keys mean nothing to a line edit, so they step the views from
// every field as the buttons do, and leave the field's text alone but for
// what the command itself writes there.
void MainMenuTest::shortcutRunsFromAFocusedField()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, control);

    // The local window reaches the expected state by pressing the button. The fixture window below
    // must reach the same state by the key alone.
    MainWindowFixture pressed;
    QVERIFY(QTest::qWaitForWindowExposed(pressed.Window.get()));
    QVERIFY(pressed.OpenImage());
    Press(ControlNamed(*pressed.Form(), control));

    QVERIFY(m_fixture->OpenImage());
    ActivateWindow(m_fixture->Window.get());
    // Edit3, the From field, stands in for every field in the window.
    QLineEdit* field = m_fixture->Form()->Edit3;
    field->setFocus();
    QTest::keySequence(field, keys);
    QCOMPARE(Trace(*m_fixture), Trace(pressed));
    // The text must still be 0005D3C8, its start value: none of these commands writes to the From
    // field.
    QCOMPARE(field->text(), QStringLiteral("0005D3C8"));
    // Focus must stay in the field, so the user can keep typing after stepping the views.
    QCOMPARE(QApplication::focusWidget(), field);
}

void MainMenuTest::editingKeysStayWithTheField_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("selected");

    // The field holds "0005D3C8" with the cursor after "0005".
    const auto row = [](const char* name, QKeySequence keys, const char* text, int cursor, const char* selected) {
        QTest::newRow(name) << keys << QString::fromLatin1(text) << cursor << QString::fromLatin1(selected);
    };
    // Worked from cursor 4. Left gives 3, Right gives 5, Home gives 0, and End gives 8, the length
    // of the text.
    row("Left", QKeySequence(Qt::Key_Left), "0005D3C8", 3, "");
    row("Right", QKeySequence(Qt::Key_Right), "0005D3C8", 5, "");
    row("Home", QKeySequence(Qt::Key_Home), "0005D3C8", 0, "");
    row("End", QKeySequence(Qt::Key_End), "0005D3C8", 8, "");
    // Shift+Left selects the single character before the cursor, "5", and leaves the cursor at 3.
    row("Shift+Left", QKeySequence(Qt::SHIFT | Qt::Key_Left), "0005D3C8", 3, "5");
    // Ctrl+Left moves to the start of the word. The whole text is one word, so the cursor lands at
    // 0.
    row("Ctrl+Left", QKeySequence(Qt::CTRL | Qt::Key_Left), "0005D3C8", 0, "");
    row("Ctrl+A", QKeySequence(Qt::CTRL | Qt::Key_A), "0005D3C8", 8, "0005D3C8");
    // Backspace removes the "5" before the cursor, leaving the cursor at 3. Delete on the next row
    // removes the "D" after it and leaves the cursor at 4.
    row("Backspace", QKeySequence(Qt::Key_Backspace), "000D3C8", 3, "");
    row("Delete", QKeySequence(Qt::Key_Delete), "00053C8", 4, "");
    // Ctrl+Z in the field undoes the Backspace, bringing back the text and cursor 4. The spies
    // show it never reaches the menu's Undo item.
    row("Backspace, Ctrl+Z", QKeySequence(QKeyCombination(Qt::Key_Backspace), Qt::CTRL | Qt::Key_Z), "0005D3C8", 4, "");
    // Typing 7 inserts it at position 4, between "0005" and "D3C8", and the cursor moves past it
    // to 5.
    row("typing", QKeySequence(Qt::Key_7), "00057D3C8", 5, "");
    // Copy and paste are the field's own, not Copy Glyph and Paste Glyph.
    row("Ctrl+A, Ctrl+C, End, Ctrl+V",
        QKeySequence(Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_C, QKeyCombination(Qt::Key_End), Qt::CTRL | Qt::Key_V),
        "0005D3C80005D3C8", 16, "");
    // Cut takes "5" out, leaving "000D3C8". Pasting it at Home gives "5000D3C8", with the cursor
    // just after the pasted character.
    row("Shift+Left, Ctrl+X, Home, Ctrl+V",
        QKeySequence(Qt::SHIFT | Qt::Key_Left, Qt::CTRL | Qt::Key_X, QKeyCombination(Qt::Key_Home), Qt::CTRL | Qt::Key_V),
        "5000D3C8", 1, "");
}

void MainMenuTest::editingKeysStayWithTheField()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, selected);

    QVERIFY(m_fixture->OpenImage());
    ActivateWindow(m_fixture->Window.get());
    QLineEdit* field = m_fixture->Form()->Edit3;
    field->setFocus();
    // Position 4 is just after "0005", the point every row's expected cursor is worked out from.
    field->setCursorPosition(4);
    // There is a spy on every action in the window, not only the menu's, so any command the keys
    // set off is caught.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAction* action : m_fixture->Window->findChildren<QAction*>())
        spies.push_back(std::make_unique<QSignalSpy>(action, &QAction::triggered));
    const QString before = Trace(*m_fixture);

    QTest::keySequence(field, keys);

    QCOMPARE(field->text(), text);
    QCOMPARE(field->cursorPosition(), cursor);
    QCOMPARE(field->selectedText(), selected);
    // The field's own edits must not move the views, open a dialog or show About. Edit3's text is
    // not part of the trace; it is compared directly above.
    QCOMPARE(Trace(*m_fixture), before);
    for (const auto& spy : spies)
        QCOMPARE(spy->size(), 0);
}

QTEST_MAIN(MainMenuTest)
#include "tst_mainmenu.moc"
