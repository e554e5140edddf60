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
// - File: export and import items through AddFileItem(), which puts them
//   after "Merge Block..." and before "Quit".
// - Edit: EditMenu(), undo and redo first.
// - Tools: ToolsMenu().
// Edit and Tools stay out of the bar while they are empty. Give an item a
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateFileMenu();
    void CreateGoMenu();
    void CreateToolsMenu();
    void CreateHelpMenu();
    // A menu that shows in the bar only while it has items.
    QMenu* AddOptionalMenu(const QString& title, const QString& name);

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
