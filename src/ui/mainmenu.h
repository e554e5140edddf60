#pragma once

#include <QMenuBar>

class QAction;
class QMenu;

namespace kavrel {

class TForm1;

// The menu bar above the main window's client area. Every item runs the
// handler of the control it stands for and is enabled exactly when that
// control is (Follow()); it never holds state of its own.
//
// Where later items go:
// - File: AddFileItem(), which puts them after the sheet items and before
//   "Quit".
// - Edit: EditMenu(), after undo, redo and the glyph clipboard.
// - Tools: ToolsMenu().
// Give an item a
// shortcut a focused line edit does not use itself (the edit keeps Ctrl+Z,
// Ctrl+C and the like through its ShortcutOverride, but not Page Up/Down or
// Ctrl+G), and list it in the README's menu table.
class MainMenu : public QMenuBar {
    Q_OBJECT
public:
    explicit MainMenu(TForm1& form, QWidget* parent = nullptr);

    QMenu* FileMenu() const { return m_file; }
    QMenu* RecentMenu() const { return m_recent; }
    QMenu* EditMenu() const { return m_edit; }
    QMenu* GoMenu() const { return m_go; }
    QMenu* ToolsMenu() const { return m_tools; }
    QMenu* HelpMenu() const { return m_help; }

    void AddFileItem(QAction* action);
    // Keeps `action` enabled exactly while `control` is, from now on.
    static void Follow(QAction* action, QWidget* control);

private:
    void CreateFileMenu();
    void CreateEditMenu();
    void CreateGoMenu();
    void CreateToolsMenu();
    void CreateHelpMenu();

    TForm1& m_form;
    QMenu* m_file = nullptr;
    QMenu* m_recent = nullptr;
    QMenu* m_edit = nullptr;
    QMenu* m_go = nullptr;
    QMenu* m_tools = nullptr;
    QMenu* m_help = nullptr;
    QAction* m_quitSeparator = nullptr;
};

} // namespace kavrel
