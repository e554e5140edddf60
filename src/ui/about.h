#pragma once

#include <QWidget>

class QPushButton;

namespace kavrel {

// The About window: shown without being modal, hidden again by "OK" or its
// close box, never destroyed before the program ends.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QPushButton* Button1 = nullptr;

public slots:
    void Button1Click();
};

} // namespace kavrel
