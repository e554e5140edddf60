#include "ui/dialogs.h"
#include "ui/kavrelfont.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kavrelfont/icon256.png")));
    kavrel::QtDialogs dialogs;
    kavrel::TForm1 form1(dialogs);
    form1.show();
    return application.exec();
}
