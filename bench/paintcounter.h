#pragma once

#include <QList>
#include <QObject>

class QWidget;

namespace kavrel {

// Counts the paint events that really reach the watched widgets, to prove
// that a measured command includes its repaint and to report how many
// repaints it caused.
class PaintCounter : public QObject {
    Q_OBJECT
public:
    // Watches `widgets` from now on; their order gives the indexes of Count().
    explicit PaintCounter(const QList<QWidget*>& widgets, QObject* parent = nullptr);

    qsizetype WidgetCount() const { return m_counts.size(); }
    std::uint64_t Count(qsizetype index) const { return m_counts.at(index); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> m_widgets;
    QList<std::uint64_t> m_counts;
};

} // namespace kavrel
