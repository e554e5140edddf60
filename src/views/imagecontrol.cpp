#include "views/imagecontrol.h"

#include "views/drawingsurface.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace kavrel {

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
