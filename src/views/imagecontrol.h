#pragma once

#include <QRect>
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
    // The square framed while the control has the keyboard focus (a control
    // that takes the focus: see setFocusPolicy) and keys are in use: from a
    // Tab there, or the first key after a click gave the focus. Nothing is
    // drawn over the surface otherwise, so a mouse user sees the surface.
    void SetFocusFrame(const QRect& frame);
    // The next press reports its position even where the last report was:
    // the window has acted on another position in between (from the keys).
    void ForgetReportedPointer() { m_lastReported = QPoint(-1, -1); }

signals:
    void PointerMoved(int x, int y);
    void Clicked();
    // An arrow, Space, Page Up or Page Down without modifiers, while focused.
    void KeyPressed(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ReportPointer(QPoint position);

    const DrawingSurface* m_surface = nullptr;
    QRect m_focusFrame;
    bool m_framed = false;
    // Whether the user has given the control the focus (Tab or a click).
    bool m_focusGiven = false;
    QPoint m_lastReported{-1, -1};
    // Where the pointer was last seen over the control, in screen pixels.
    std::optional<QPoint> m_pointerOnScreen;
};

} // namespace kavrel
