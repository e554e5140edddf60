/*
 * Builds the main window's menu bar, whose items each stand for a TForm1 control. AddItem names an
 * action, sets its shortcut, ties its enabled state to the control through Follow, and connects it
 * to a lambda that calls the form's handler for that control. Follow attaches an EnabledFollower:
 * it copies the control's enabled state once, then watches the control's EnabledChange events. The
 * constructor builds File, Edit, Go, Tools and Help in that order. The form's undo actions and
 * sheet commands must exist before then, since the File and Edit menus read them.
 */
#include "ui/mainmenu.h"

#include "ui/iconimage.h"
#include "ui/kavrelfont.h"
#include "ui/tools/glyphopsdialog.h"
#include "ui/tools/sheetcommands.h"
#include "ui/undoactions.h"
#include "views/imagecontrol.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace kavrel {

namespace {

// Copies a control's enabled state to an action on every change; it lives
// as long as the action.
class EnabledFollower : public QObject {
public:
    // Parented to the action, so Qt deletes the follower with it. The constructor copies the
    // current state because the filter only sees later changes.
    EnabledFollower(QAction* action, QWidget* control)
        : QObject(action)
        , m_action(action)
    {
        action->setEnabled(control->isEnabled());
        control->installEventFilter(this);
    }

protected:
    // Installed only on the control given to the constructor, so `watched` is always that widget.
    // Returning false lets the control still receive every event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            m_action->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        return false;
    }

private:
    QAction* m_action;
};

// A null `control` leaves the item always enabled, as Quit is. Using `menu` as the connection's
// context drops the handler when the menu goes. The action is returned so callers can set a menu
// role.
template <typename Handler>
QAction* AddItem(QMenu* menu, const QString& text, const QString& name, const QKeySequence& keys,
                 QWidget* control, Handler handler)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    action->setShortcut(keys);
    if (control)
        MainMenu::Follow(action, control);
    QObject::connect(action, &QAction::triggered, menu, handler);
    return action;
}

} // namespace

MainMenu::MainMenu(TForm1& form, QWidget* parent)
    : QMenuBar(parent)
    , m_form(form)
{
    setObjectName(QStringLiteral("mainMenu"));
    CreateFileMenu();
    CreateEditMenu();
    CreateGoMenu();
    CreateToolsMenu();
    CreateHelpMenu();
}

// The follower is not stored anywhere; its parent action owns it.
void MainMenu::Follow(QAction* action, QWidget* control)
{
    new EnabledFollower(action, control);
}

void MainMenu::CreateFileMenu()
{
    m_file = addMenu(tr("&File"));
    m_file->setObjectName(QStringLiteral("fileMenu"));
    AddItem(m_file, tr("&Open..."), QStringLiteral("actionOpen"), QKeySequence(Qt::CTRL | Qt::Key_O),
            m_form.Button1, [this] { m_form.Button1Click(); });
    // The submenu's own action follows Button1, so Open Recent is disabled whenever Open is.
    m_recent = m_file->addMenu(tr("Open &Recent"));
    m_recent->setObjectName(QStringLiteral("recentMenu"));
    Follow(m_recent->menuAction(), m_form.Button1);
    m_file->addSeparator();
    AddItem(m_file, tr("&Save Block..."), QStringLiteral("actionSaveBlock"), {}, m_form.Button11,
            [this] { m_form.Button11Click(); });
    AddItem(m_file, tr("&Merge Block..."), QStringLiteral("actionMergeBlock"), {}, m_form.Button12,
            [this] { m_form.Button12Click(); });
    // The shared Revert action is added as it is; UndoActions sets its enabled state, not Follow.
    m_file->addAction(m_form.EditActions().Revert);
    m_file->addSeparator();
    // The sheet commands need an open image, as "Merge Block..." does.
    SheetCommands* sheets = m_form.Sheets();
    // Both sheet items follow Button12, so they are enabled exactly when Merge Block is. The
    // sheets pointer is read once, here, and captured by value.
    AddItem(m_file, tr("&Export Glyphs as PNG..."), QStringLiteral("actionExportGlyphs"), {}, m_form.Button12,
            [sheets] { sheets->ExportGlyphs(); });
    AddItem(m_file, tr("&Import Glyphs from PNG..."), QStringLiteral("actionImportGlyphs"), {}, m_form.Button12,
            [sheets] { sheets->ImportGlyphs(); });
    // Kept so that AddFileItem can insert before it, keeping Quit last.
    m_quitSeparator = m_file->addSeparator();
    // Closing the top-level window runs its closeEvent, which may refuse the close.
    QAction* quit = AddItem(m_file, tr("&Quit"), QStringLiteral("actionQuit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                            nullptr, [this] { window()->close(); });
    // With this role Qt may move the item to the platform's own application menu.
    quit->setMenuRole(QAction::QuitRole);
}

void MainMenu::AddFileItem(QAction* action)
{
    // Each added item goes just before Quit's separator. Items added in turn keep their order: a
    // first and then a second call give "first, second, separator, Quit".
    m_file->insertAction(m_quitSeparator, action);
}

void MainMenu::CreateEditMenu()
{
    m_edit = addMenu(tr("&Edit"));
    m_edit->setObjectName(QStringLiteral("editMenu"));
    const UndoActions& undo = m_form.EditActions();
    m_edit->addActions({undo.Undo, undo.Redo});
    SheetCommands* sheets = m_form.Sheets();
    AddItem(m_edit, tr("&Copy Glyph"), QStringLiteral("actionCopyGlyph"), QKeySequence(Qt::CTRL | Qt::Key_C),
            m_form.Button12, [sheets] { sheets->CopyGlyph(); });
    AddItem(m_edit, tr("&Paste Glyph"), QStringLiteral("actionPasteGlyph"), QKeySequence(Qt::CTRL | Qt::Key_V),
            m_form.Button12, [sheets] { sheets->PasteGlyph(); });
    // The operations work on the open image, as Render from Font does.
    QMenu* glyphs = m_edit->addMenu(tr("&Glyphs"));
    glyphs->setObjectName(QStringLiteral("glyphsMenu"));
    glyphs->menuAction()->setObjectName(QStringLiteral("actionGlyphs"));
    // Following Image1 with the submenu's action disables the whole Glyphs submenu along with its
    // items.
    Follow(glyphs->menuAction(), m_form.Image1);
    // One item per choice, from 0 to GlyphOpChoiceCount - 1. Index 2 gets the object name
    // "actionGlyphOp2". It captures its own choice by value and opens the dialog with that choice
    // chosen.
    for (int index = 0; index < GlyphOpChoiceCount; ++index) {
        const auto choice = static_cast<GlyphOpChoice>(index);
        AddItem(glyphs, GlyphOpChoiceName(choice) + QStringLiteral("\u2026"),
                QStringLiteral("actionGlyphOp%1").arg(index), {}, m_form.Image1,
                [this, choice] { m_form.GlyphOpsClick(choice); });
    }
}

// Page keys step pages as on any long document; Ctrl+Page keys step glyphs;
// Alt with an arrow moves by a column or a byte within the glyph, as the
// arrow points. None of them does anything in a line edit.
void MainMenu::CreateGoMenu()
{
    m_go = addMenu(tr("&Go"));
    m_go->setObjectName(QStringLiteral("goMenu"));
    AddItem(m_go, tr("Go to &Address"), QStringLiteral("actionGoToAddress"), QKeySequence(Qt::CTRL | Qt::Key_G),
            m_form.Edit1, [this] {
                // This only moves the focus to the address field and selects its text. The page
                // changes only when the user acts on the field.
                m_form.Edit1->setFocus(Qt::ShortcutFocusReason);
                m_form.Edit1->selectAll();
            });
    // Ctrl+G moves only the page; this makes the address the current glyph too.
    AddItem(m_go, tr("Go &to Glyph\u2026"), QStringLiteral("actionGoToGlyph"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), m_form.Image1, [this] { m_form.GoToGlyphClick(); });
    m_go->addSeparator();
    // Page Down runs Button3's handler and Page Up runs Button4's, so each key is disabled
    // whenever its button is.
    AddItem(m_go, tr("&Next Page"), QStringLiteral("actionNextPage"), QKeySequence(Qt::Key_PageDown),
            m_form.Button3, [this] { m_form.Button3Click(); });
    AddItem(m_go, tr("&Previous Page"), QStringLiteral("actionPreviousPage"), QKeySequence(Qt::Key_PageUp),
            m_form.Button4, [this] { m_form.Button4Click(); });
    m_go->addSeparator();
    AddItem(m_go, tr("Next &Glyph"), QStringLiteral("actionNextGlyph"), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
            m_form.Button8, [this] { m_form.Button8Click(); });
    AddItem(m_go, tr("Previous G&lyph"), QStringLiteral("actionPreviousGlyph"), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
            m_form.Button7, [this] { m_form.Button7Click(); });
    AddItem(m_go, tr("Next &Column"), QStringLiteral("actionNextColumn"), QKeySequence(Qt::ALT | Qt::Key_Right),
            m_form.Button10, [this] { m_form.Button10Click(); });
    AddItem(m_go, tr("Previous C&olumn"), QStringLiteral("actionPreviousColumn"), QKeySequence(Qt::ALT | Qt::Key_Left),
            m_form.Button9, [this] { m_form.Button9Click(); });
    AddItem(m_go, tr("Next &Byte"), QStringLiteral("actionNextByte"), QKeySequence(Qt::ALT | Qt::Key_Down),
            m_form.Button5, [this] { m_form.Button5Click(); });
    AddItem(m_go, tr("Previous B&yte"), QStringLiteral("actionPreviousByte"), QKeySequence(Qt::ALT | Qt::Key_Up),
            m_form.Button6, [this] { m_form.Button6Click(); });
}

void MainMenu::CreateToolsMenu()
{
    m_tools = addMenu(tr("&Tools"));
    m_tools->setObjectName(QStringLiteral("toolsMenu"));
    // The finder scans the open image, so it is there while "Set" is.
    QAction* findFonts = m_tools->addAction(tr("&Find Fonts\u2026"), &m_form, &TForm1::FindFonts);
    findFonts->setObjectName(QStringLiteral("findFontsAction"));
    Follow(findFonts, m_form.Button2);
    // Render and Text Preview work on the open image, as the memory view does.
    AddItem(m_tools, tr("&Render from Font\u2026"), QStringLiteral("actionRenderFromFont"), {}, m_form.Image1,
            [this] { m_form.RenderFromFontClick(); });
    AddItem(m_tools, tr("&Text Preview\u2026"), QStringLiteral("actionTextPreview"), {}, m_form.Image1,
            [this] { m_form.TextPreviewClick(); });
    AddItem(m_tools, tr("&Checksums\u2026"), QStringLiteral("actionChecksums"), {}, m_form.Image1,
            [this] { m_form.ChecksumsClick(); });
}

void MainMenu::CreateHelpMenu()
{
    m_help = addMenu(tr("&Help"));
    m_help->setObjectName(QStringLiteral("helpMenu"));
    // About follows Image4 and runs its click handler. AboutRole lets Qt place it where the
    // platform expects.
    QAction* about = AddItem(m_help, tr("&About"), QStringLiteral("actionAbout"), {}, m_form.Image4,
                             [this] { m_form.Image4Click(); });
    about->setMenuRole(QAction::AboutRole);
}

} // namespace kavrel
