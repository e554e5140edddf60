// Windows are placed at the centre of the desktop by their client area.

#include "ui/windowplacement.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace kavrel;

class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void clientAreaIsCentred_data();
    void clientAreaIsCentred();
};

void WindowPlacementTest::clientAreaIsCentred_data()
{
    QTest::addColumn<QSize>("size");

    QTest::newRow("main window") << QSize(412, 473);
    QTest::newRow("About window") << QSize(249, 114);
    QTest::newRow("odd width, even height") << QSize(101, 100);
}

void WindowPlacementTest::clientAreaIsCentred()
{
    QFETCH(QSize, size);
    QWidget window;
    window.setFixedSize(size);

    CentreOnScreen(window);

    const QScreen* screen = window.screen();
    QVERIFY(screen);
    const QRect desktop = screen->availableGeometry();
    // What is left over is split evenly, the odd pixel going below and to
    // the right.
    const QPoint expected(desktop.left() + (desktop.width() - size.width()) / 2,
                          desktop.top() + (desktop.height() - size.height()) / 2);
    QCOMPARE(window.geometry().topLeft(), expected);
    const int leftOver = desktop.height() - size.height();
    QCOMPARE(desktop.bottom() - window.geometry().bottom(), leftOver - leftOver / 2);
}

QTEST_MAIN(WindowPlacementTest)
#include "tst_windowplacement.moc"
