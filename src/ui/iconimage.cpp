/*
 * A label that emits Clicked on a left-button release inside its own rect, then lets QLabel handle
 * the event.
 */
#include "ui/iconimage.h"

#include <QMouseEvent>

namespace kavrel {

IconImage::IconImage(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void IconImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace kavrel
