/*
 * Builds the main-window fixture used by the UI tests. The constructor writes a pattern-byte image
 * into the temporary folder and starts a window. Start registers the compiled-in pictures, opens
 * the INI settings file in that folder and shows a MainWindow built on the scripted dialogs and
 * those settings, then waits until the window is exposed. Restart destroys the window and settings
 * before starting again, so the new window reads only what the old one left in the file. Open
 * queues the dialog's answer and then presses Button1.
 */
#include "mainwindowfixture.h"

#include "ui/kavrelfont.h"
#include "windowfixture.h"

#include <QAction>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

// The window's pictures are compiled into its library, which registers
// them only when asked to by name, as the program's start-up does.
static void RegisterPictures()
{
    Q_INIT_RESOURCE(kavrelfont);
}

namespace kavrel::uitest {

MainWindowFixture::MainWindowFixture()
{
    ImagePath = PathOf(QStringLiteral("firmware.bin"));
    Original = PatternBytes(TestImageSize);
    WriteFileBytes(ImagePath, Original);
    Start();
}

MainWindowFixture::~MainWindowFixture()
{
    // The image and the settings go before their folder.
    Window.reset();
    // The window was given these settings by reference, so it is destroyed first and the settings
    // after it.
    Settings.reset();
}

bool MainWindowFixture::Start()
{
    RegisterPictures();
    Settings = std::make_unique<QSettings>(PathOf(QStringLiteral("kavrelfont.conf")), QSettings::IniFormat);
    Window = std::make_unique<MainWindow>(Dialogs, *Settings);
    Window->show();
    return QTest::qWaitForWindowExposed(Window.get());
}

bool MainWindowFixture::Restart()
{
    // The old window and its settings object are gone before Start makes new ones on the same
    // file.
    Window->close();
    Window.reset();
    Settings.reset();
    return Start();
}

QString MainWindowFixture::PathOf(const QString& name) const
{
    return Folder.filePath(name);
}

QString MainWindowFixture::MakeFile(const QString& name, const QByteArray& bytes) const
{
    const QString path = PathOf(name);
    WriteFileBytes(path, bytes);
    return path;
}

TForm1* MainWindowFixture::Form() const
{
    return Window->Form();
}

QAction* MainWindowFixture::Action(const QString& name) const
{
    return Window->findChild<QAction*>(name);
}

bool MainWindowFixture::Open(const QString& path)
{
    Dialogs.OpenAnswers.enqueue(path);
    Press(Form()->Button1);
    // This is false when the open was cancelled or refused, and also when another image stayed
    // open, because the title must be the file's absolute path.
    return Form()->State().ImageStream && Form()->windowTitle() == QFileInfo(path).absoluteFilePath();
}

} // namespace kavrel::uitest
