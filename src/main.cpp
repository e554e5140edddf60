#include "ui/dialogs.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>

#include <csignal>

int main(int argc, char* argv[])
{
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG and
    // takes the normal failure path, instead of the signal ending the
    // program in the middle of a merge with temporary files left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    // The pictures live in the window library, whose resource registration
    // the linker drops unless it is asked for by name.
    Q_INIT_RESOURCE(kavrelfont);
    // The settings file goes to the usual XDG place, ~/.config/Kavrel/kavrelfont.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("Kavrel"));
    QCoreApplication::setApplicationName(QStringLiteral("kavrelfont"));
    // Lets the desktop match the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.kavrel.FontEditor"));
    kavrel::QtDialogs dialogs;
    QSettings settings;
    kavrel::MainWindow window(dialogs, settings);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kavrelfont/icon256.png")));
    window.show();
    return application.exec();
}
