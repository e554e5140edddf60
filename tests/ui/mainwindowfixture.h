#pragma once

#include "support/scripteddialogs.h"
#include "ui/mainwindow.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QAction;

namespace kavrel {

class TForm1;

namespace uitest {

// A shown MainWindow (menu bar above the client area) with scripted
// dialogs, its settings in an INI file and a 512 KiB test image of pattern
// bytes, all in a temporary folder. Restart() ends the window and starts a
// new one from the settings file, as the next run of the program would.
class MainWindowFixture {
public:
    MainWindowFixture();
    ~MainWindowFixture();
    MainWindowFixture(const MainWindowFixture&) = delete;
    MainWindowFixture& operator=(const MainWindowFixture&) = delete;

    QString PathOf(const QString& name) const;
    QString MakeFile(const QString& name, const QByteArray& bytes) const;
    TForm1* Form() const;
    // The menu item of that object name; null when there is none.
    QAction* Action(const QString& name) const;
    // Presses "Open" with `path` as the dialog's answer; true when the image
    // is then open under its full path.
    bool Open(const QString& path);
    bool OpenImage() { return Open(ImagePath); }
    // A new window from the same settings file; waits until it is exposed.
    bool Restart();

    QTemporaryDir Folder;
    ScriptedDialogs Dialogs;
    std::unique_ptr<QSettings> Settings;
    std::unique_ptr<MainWindow> Window;
    QString ImagePath;
    QByteArray Original;

private:
    bool Start();
};

} // namespace uitest
} // namespace kavrel
