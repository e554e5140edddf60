#include "ui/kavrelfont.h"

namespace kavrel {

TForm1::TForm1(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(tr("Kavrel Font Editor"));
}

} // namespace kavrel
