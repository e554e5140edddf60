#pragma once

#include "ui/recentimages.h"

#include <QMainWindow>

class QSettings;

namespace kavrel {

class Dialogs;
class MainMenu;
class StatusLine;
class TForm1;

// The program's top-level window: the menu bar above TForm1, which stays
// the 412 x 473 client area with every control at its place. The window
// takes the client area's caption and closes with it, opens a local file
// dropped on it, and keeps the recent images and the dialogs' folders in
// the settings across runs.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Dialogs& dialogs, QSettings& settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    TForm1* Form() const { return m_form; }
    MainMenu* Menu() const { return m_menu; }
    StatusLine* Status() const { return m_status; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Ctrl+C in a field copies its text, not the glyph: the status line says so.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillRecentMenu();
    // Adds an opened image to the recent list, once the window has shown:
    // storing it writes the settings file.
    void AddRecent(const QString& path);
    void OpenRecent(const QString& path);
    void RestoreDialogFolders();
    void StoreDialogFolders();

    Dialogs& m_dialogs;
    QSettings& m_settings;
    RecentImages m_recent;
    TForm1* m_form;
    MainMenu* m_menu;
    StatusLine* m_status;
    bool m_painted = false;
    QStringList m_pendingRecent;
};

} // namespace kavrel
