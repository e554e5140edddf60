#include "ui/dialogs.h"
#include "ui/kavrelfont.h"

#include <QApplication>
#include <QIcon>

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
    // Lets the desktop match the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.kavrel.FontEditor"));
    kavrel::QtDialogs dialogs;
    kavrel::TForm1 form1(dialogs);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kavrelfont/icon256.png")));
    form1.show();
    return application.exec();
}
