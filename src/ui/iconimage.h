#pragma once

#include <QLabel>

namespace kavrel {

// A picture that reacts to a click, like the About icon.
class IconImage : public QLabel {
    Q_OBJECT
public:
    explicit IconImage(QWidget* parent = nullptr);

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace kavrel
