#include "views/imagecontrol.h"

#include "views/drawingsurface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace kavrel {

namespace {

// Drawn over black and white squares alike.
constexpr QRgb FocusFrameColour = 0x0078D7;

// The keys a focused control takes for itself, before any shortcut.
bool IsControlKey(const QKeyEvent& event)
{
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Space:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

ImageControl::ImageControl(QWidget* parent)
    : QWidget(parent)
{
    // Pointer moves are reported with no button held, as the read-outs need.
    setMouseTracking(true);
}

void ImageControl::SetSurface(const DrawingSurface* surface)
{
    m_surface = surface;
    update();
}

void ImageControl::paintEvent(QPaintEvent* event)
{
    // Until the view first draws there is no bitmap and nothing to show.
    if (!m_surface || !m_surface->IsCreated())
        return;
    // Unscaled, top-left aligned; only the part that needs repainting.
    const QRect area = event->rect() & m_surface->Image().rect();
    if (area.isEmpty())
        return;
    QPainter painter(this);
    painter.drawImage(area.topLeft(), m_surface->Image(), area);
    if (hasFocus() && m_framed && !m_focusFrame.isEmpty()) {
        painter.setPen(QColor(FocusFrameColour));
        painter.drawRect(m_focusFrame.adjusted(0, 0, -1, -1));
        painter.drawRect(m_focusFrame.adjusted(1, 1, -2, -2));
    }
}

void ImageControl::SetFocusFrame(const QRect& frame)
{
    if (frame == m_focusFrame)
        return;
    update(m_focusFrame);
    m_focusFrame = frame;
    update(m_focusFrame);
}

bool ImageControl::event(QEvent* event)
{
    // Page Up and Down step pages through the menu everywhere else; here
    // they are the control's own keys.
    if (event->type() == QEvent::ShortcutOverride && IsControlKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ImageControl::keyPressEvent(QKeyEvent* event)
{
    if (!IsControlKey(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (!m_framed) {
        m_framed = true;
        update(m_focusFrame);
    }
    emit KeyPressed(event->key());
}

void ImageControl::focusInEvent(QFocusEvent* event)
{
    // A window's first focus passes over the control, to where it went
    // before the control could take the focus: only the user gives it here.
    if (event->reason() == Qt::ActiveWindowFocusReason && !m_focusGiven) {
        for (QWidget* next = nextInFocusChain(); next != this; next = next->nextInFocusChain()) {
            if (next->window() == window() && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled()
                && next->isVisible()) {
                next->setFocus(Qt::ActiveWindowFocusReason);
                return;
            }
        }
    }
    m_focusGiven = true;
    // Coming back to the window keeps what the focus was given by.
    if (event->reason() == Qt::MouseFocusReason)
        m_framed = false;
    else if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_framed = true;
    update(m_focusFrame);
    QWidget::focusInEvent(event);
}

void ImageControl::focusOutEvent(QFocusEvent* event)
{
    update(m_focusFrame);
    QWidget::focusOutEvent(event);
}

void ImageControl::ReportRestingPointer()
{
    if (!m_pointerOnScreen || !isEnabled())
        return;
    const QPoint position = mapFromGlobal(*m_pointerOnScreen);
    if (rect().contains(position))
        ReportPointer(position);
}

void ImageControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    m_pointerOnScreen = event->globalPosition().toPoint();
    // While a button is held the control keeps receiving moves from outside
    // it; the views only ever deal with positions on the control.
    if (rect().contains(position))
        ReportPointer(position);
}

void ImageControl::mousePressEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    m_pointerOnScreen = event->globalPosition().toPoint();
    // A click acts on the last reported position, so that position has to
    // be the one under the press.
    if (event->button() == Qt::LeftButton && rect().contains(position) && position != m_lastReported)
        ReportPointer(position);
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

void ImageControl::leaveEvent(QEvent* event)
{
    // A pointer that comes back is reported afresh, even at the same pixel.
    m_pointerOnScreen.reset();
    m_lastReported = QPoint(-1, -1);
    QWidget::leaveEvent(event);
}

void ImageControl::ReportPointer(QPoint position)
{
    m_lastReported = position;
    emit PointerMoved(position.x(), position.y());
}

} // namespace kavrel
