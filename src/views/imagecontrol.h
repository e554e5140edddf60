#pragma once

#include <QWidget>

#include <optional>

namespace kavrel {

class DrawingSurface;

// Shows a surface's bitmap unscaled, top-left aligned and clipped to the
// control; reports pointer moves (in control pixels) and clicks, only while
// enabled. The window sets the control's geometry.
class ImageControl : public QWidget {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent = nullptr);

    void SetSurface(const DrawingSurface* surface);
    // Reports the pointer again where it now lies on the control, if it
    // rests there: after a redraw or a move of the control the same screen
    // point may show another pixel.
    void ReportRestingPointer();

signals:
    void PointerMoved(int x, int y);
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ReportPointer(QPoint position);

    const DrawingSurface* m_surface = nullptr;
    QPoint m_lastReported{-1, -1};
    // Where the pointer was last seen over the control, in screen pixels.
    std::optional<QPoint> m_pointerOnScreen;
};

} // namespace kavrel
