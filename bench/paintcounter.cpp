/*
 * Counts paint events per watched widget through an event filter installed at construction,
 * keeping one count per widget in the order the widgets were given.
 */
#include "paintcounter.h"

#include <QEvent>
#include <QWidget>

namespace kavrel {

PaintCounter::PaintCounter(const QList<QWidget*>& widgets, QObject* parent)
    : QObject(parent)
    , m_widgets(widgets)
    , m_counts(widgets.size(), 0)
{
    for (QWidget* widget : m_widgets)
        widget->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        // A paint event on an object that is not one of the watched widgets gives -1 here and is
        // not counted.
        const qsizetype index = m_widgets.indexOf(qobject_cast<QWidget*>(watched));
        if (index >= 0)
            ++m_counts[index];
    }
    // Only watching: the widget still gets its paint event.
    return false;
}

} // namespace kavrel
