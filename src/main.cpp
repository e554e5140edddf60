#include "ui/commandline.h"
#include "ui/dialogs.h"
#include "ui/endsignalquit.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>

#include <csignal>
#include <cstdio>

namespace {

// Read before the window system is reached, so --help, --version and a
// bad option work without a display.
kavrel::CommandLine ReadCommandLine(int& argc, char* argv[])
{
    const QCoreApplication reading(argc, argv);
    return kavrel::ParseCommandLine(QCoreApplication::arguments());
}

} // namespace

int main(int argc, char* argv[])
{
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG and
    // takes the normal failure path, instead of the signal ending the
    // program in the middle of a merge with temporary files left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // The settings file goes to the usual XDG place, ~/.config/Kavrel/kavrelfont.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("Kavrel"));
    QCoreApplication::setApplicationName(QStringLiteral("kavrelfont"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KAVREL_VERSION));
    const kavrel::CommandLine line = ReadCommandLine(argc, argv);
    if (!line.Options) {
        std::fputs(line.Output.toLocal8Bit().constData(), stdout);
        std::fputs(line.Error.toLocal8Bit().constData(), stderr);
        return line.ExitStatus;
    }

    // Qt sees no word after "--": `kavrelfont -- -reverse` opens a file.
    int qtArgc = kavrel::QtArgumentCount(argc, argv);
    QApplication application(qtArgc, argv);
    // A stop asked for by a signal closes the image first, and never in the
    // middle of a write.
    const kavrel::EndSignalQuit endSignals;
    // The pictures live in the window library, whose resource registration
    // the linker drops unless it is asked for by name.
    Q_INIT_RESOURCE(kavrelfont);
    // Lets the desktop match the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.kavrel.FontEditor"));
    kavrel::QtDialogs dialogs;
    QSettings settings;
    kavrel::MainWindow window(dialogs, settings);
    // Each size drawn for itself; a window system takes the one it needs
    // instead of having 256 pixels decoded and scaled down at start.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/kavrelfont/icon%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    window.show();
    kavrel::ApplyStartOptions(*window.Form(), *line.Options);
    return application.exec();
}
