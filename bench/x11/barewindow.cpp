// The yardstick for the editor's start and pixel click: a bare Qt Widgets
// window built the same way, with a menu bar of the same menus and items,
// a 412 x 473 client area and a status line, and nothing of the program's
// own. A click toggles the 8 x 8 square under it and repaints only that
// square, as the editor grid does.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QStatusBar>

namespace {

constexpr int Square = 8;

class ClickArea : public QWidget {
public:
    ClickArea() { setFixedSize(412, 473); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        for (const QPoint& square : std::as_const(m_inked))
            painter.fillRect(QRect(square * Square, QSize(Square, Square)), Qt::black);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // QPoint's division rounds; a square is the one the pointer lies in.
        const QPoint at = event->position().toPoint();
        const QPoint square(at.x() / Square, at.y() / Square);
        if (!m_inked.remove(square))
            m_inked.insert(square);
        update(QRect(square * Square, QSize(Square, Square)));
    }

private:
    QSet<QPoint> m_inked;
};

// The editor's menus with as many items and shortcuts.
void AddMenus(QMenuBar& bar)
{
    const struct {
        const char* title;
        int items;
    } menus[] = {{"&File", 9}, {"&Edit", 5}, {"&Go", 10}, {"&Tools", 4}, {"&Help", 1}};
    for (const auto& menu : menus) {
        QMenu* added = bar.addMenu(QString::fromLatin1(menu.title));
        for (int item = 0; item < menu.items; ++item)
            added->addAction(QStringLiteral("Item &%1\u2026").arg(item + 1))->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | (Qt::Key_A + item)));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    AddMenus(*window.menuBar());
    window.setCentralWidget(new ClickArea);
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Glyph 00060F00")), 1);
    window.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("524,288 bytes")));
    window.show();
    return application.exec();
}
