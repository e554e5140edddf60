/*
 * Builds the About tool window at a fixed size, with a picture, a credit text and an OK button
 * that hides it. Every widget is placed by hand; FitCaptions runs after all captions are set, and
 * CentreOnScreen comes last.
 */
#include "ui/about.h"

#include "ui/windowfont.h"
#include "ui/windowplacement.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace kavrel {

TForm2::TForm2(QWidget* parent)
    : QWidget(parent, Qt::Tool)
{
    setObjectName("Form2");
    setWindowTitle(tr("About"));
    setFont(WindowFont());
    setFixedSize(249, 114);

    auto* picture = new QLabel(this);
    picture->setObjectName("Image1");
    picture->setPixmap(QPixmap(QStringLiteral(":/kavrelfont/about.png")));
    picture->setGeometry(8, 8, 64, 64);

    auto* credit = new QLabel(tr("Kavrel Font Editor 1.0\n"
                                 "Redraws the bitmap fonts\n"
                                 "inside firmware images.\n"
                                 "Made by the Kavrel team."),
                              this);
    credit->setObjectName("Label1");
    credit->setGeometry(80, 8, 161, 64);
    credit->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Button1 = new QPushButton(tr("OK"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(87, 80, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    FitCaptions(*this);
    CentreOnScreen(*this);
}

void TForm2::Button1Click()
{
    // Hiding rather than closing keeps the window for the next time it is shown.
    hide();
}

} // namespace kavrel
