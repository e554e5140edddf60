#pragma once

#include <QWidget>

namespace kavrel {

class DrawingSurface;

// Shows a surface's bitmap unscaled, top-left aligned and clipped to the
// control; reports pointer moves (in control pixels) and clicks, only while
// enabled. The view that draws the surface sets the control's geometry.
class ImageControl : public QWidget {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent = nullptr);

    void SetSurface(const DrawingSurface* surface);

signals:
    void PointerMoved(int x, int y);
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ReportPointer(QPoint position);

    const DrawingSurface* m_surface = nullptr;
    QPoint m_lastReported{-1, -1};
};

} // namespace kavrel
