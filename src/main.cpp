#include "ui/kavrelfont.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    kavrel::TForm1 form1;
    form1.show();
    return application.exec();
}
