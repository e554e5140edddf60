/*
 * Tests ImageControl, the widget that paints a DrawingSurface 1:1 from its top left corner and
 * turns mouse input into PointerMoved(x, y) and Clicked. The control sits at (20, 30), 16×18, in a
 * window filled with a red backdrop, so any pixel the control leaves unpainted shows as the
 * backdrop. Its 33×42 surface is larger than the control, so clipping shows. Every signal is
 * logged as text in m_events. The pointer tests show that a position is reported only when it
 * differs from the last one reported, that a press at a new point is reported as a move before the
 * click, and that ReportRestingPointer re-reports wherever the pointer now lies.
 */
#include "views/drawingsurface.h"
#include "views/imagecontrol.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>
#include <QTest>

using namespace kavrel;

// The control that shows a view's bitmap and reports the pointer over it.
class ImageControlTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsNothingBeforeTheBitmapExists();
    void showsTheBitmapUnscaledFromTheTopLeft();
    void clipsTheBitmapToTheControl();
    void leavesTheRestOfALargerControlUnpainted();
    void reportsPointerMovesInControlPixels_data();
    void reportsPointerMovesInControlPixels();
    void reportsTheTopLeftCorner();
    void ignoresMovesOutsideTheControl_data();
    void ignoresMovesOutsideTheControl();
    void pressElsewhereReportsThePositionBeforeTheClick();
    void pressWhereLastReportedReportsNothingNew();
    void releaseOutsideIsNoClick();
    void otherButtonsAreNoClick();
    void restingPointerIsReportedWhereItNowLies_data();
    void restingPointerIsReportedWhereItNowLies();
    void pointerThatLeftIsNotReported();

private:
    void RecordEvents();
    void RestPointerOn(QPoint position);

    QWidget* m_window = nullptr;
    ImageControl* m_control = nullptr;
    DrawingSurface* m_surface = nullptr;
    QStringList m_events;
};

namespace {

constexpr QRgb Backdrop = 0xFF0000;

QRgb Rgb(const QImage& image, int x, int y)
{
    // Alpha is masked off so that grabbed pixels compare against plain RGB constants.
    return image.pixel(x, y) & 0xFFFFFF;
}

} // namespace

void ImageControlTest::init()
{
    m_window = new QWidget;
    m_window->resize(200, 200);
    // A colour no view draws with, so unpainted parts of the control show.
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, QColor(Backdrop));
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    m_control = new ImageControl(m_window);
    m_control->setGeometry(20, 30, 16, 18);
    // The surface is not created yet; tests that need it drawn call EnsureCreated first.
    m_surface = new DrawingSurface(QSize(33, 42));
    m_control->SetSurface(m_surface);
    m_events.clear();
    RecordEvents();
}

void ImageControlTest::cleanup()
{
    // Deleting the window also deletes the control, so the control no longer holds a pointer to
    // the surface when the surface is deleted next.
    delete m_window;
    m_window = nullptr;
    delete m_surface;
    m_surface = nullptr;
}

void ImageControlTest::RecordEvents()
{
    connect(m_control, &ImageControl::PointerMoved, this,
            [this](int x, int y) { m_events << QStringLiteral("move %1,%2").arg(x).arg(y); });
    connect(m_control, &ImageControl::Clicked, this, [this] { m_events << QStringLiteral("click"); });
}

// Through the window, as the platform delivers moves; from a pixel beside,
// since a move to where the pointer already is reports nothing.
void ImageControlTest::RestPointerOn(QPoint position)
{
    const QPoint inWindow = m_control->mapTo(m_window, position);
    QTest::mouseMove(m_window->windowHandle(), inWindow + QPoint(1, 0));
    QTest::mouseMove(m_window->windowHandle(), inWindow);
    // Only the final move is checked; the one at x + 1 exists so that this one lands on a new
    // pixel.
    QCOMPARE(m_events.last(), QStringLiteral("move %1,%2").arg(position.x()).arg(position.y()));
}

void ImageControlTest::showsNothingBeforeTheBitmapExists()
{
    const QImage shown = m_window->grab().toImage();
    // These are the control's first and last pixels in window coordinates; before EnsureCreated
    // the control paints nothing there.
    QCOMPARE(Rgb(shown, 20, 30), Backdrop);
    QCOMPARE(Rgb(shown, 35, 47), Backdrop);
}

void ImageControlTest::showsTheBitmapUnscaledFromTheTopLeft()
{
    // A newly created surface is white, which the unset pixels (1, 0) and (14, 17) show.
    m_surface->EnsureCreated();
    m_surface->SetPixel(0, 0, clBlack);
    m_surface->SetPixel(3, 2, clSilver);
    m_surface->SetPixel(15, 17, clBlack);
    const QImage shown = m_control->grab().toImage();
    QCOMPARE(shown.size(), QSize(16, 18));
    QCOMPARE(Rgb(shown, 0, 0), clBlack);
    QCOMPARE(Rgb(shown, 1, 0), clWhite);
    QCOMPARE(Rgb(shown, 3, 2), clSilver);
    QCOMPARE(Rgb(shown, 15, 17), clBlack);
    QCOMPARE(Rgb(shown, 14, 17), clWhite);

    const QImage window = m_window->grab().toImage();
    // Surface pixel (0, 0) appears at the control's origin (20, 30), and (3, 2) at (23, 32): no
    // scaling, no offset.
    QCOMPARE(Rgb(window, 20, 30), clBlack);
    QCOMPARE(Rgb(window, 23, 32), clSilver);
    QCOMPARE(Rgb(window, 19, 30), Backdrop);
}

void ImageControlTest::clipsTheBitmapToTheControl()
{
    m_surface->EnsureCreated();
    // Both pixels lie just outside the 16×18 control, one to the right and one below.
    m_surface->SetPixel(16, 5, clBlack);
    m_surface->SetPixel(5, 18, clBlack);
    const QImage window = m_window->grab().toImage();
    // Just right of and just below the control: the bitmap's pixels there stay hidden.
    QCOMPARE(Rgb(window, 36, 35), Backdrop);
    QCOMPARE(Rgb(window, 25, 48), Backdrop);
    // Surface pixel (15, 5), the last column inside the control, is still drawn.
    QCOMPARE(Rgb(window, 35, 35), clWhite);
}

void ImageControlTest::leavesTheRestOfALargerControlUnpainted()
{
    m_control->resize(40, 50);
    m_surface->EnsureCreated();
    const QImage shown = m_window->grab().toImage();
    // (32, 41) is the surface's last pixel and is painted; one pixel further right or down is
    // backdrop, so the control does not fill past its bitmap.
    QCOMPARE(Rgb(shown, 20 + 32, 30 + 41), clWhite);
    QCOMPARE(Rgb(shown, 20 + 33, 30 + 10), Backdrop);
    QCOMPARE(Rgb(shown, 20 + 10, 30 + 42), Backdrop);
}

void ImageControlTest::reportsPointerMovesInControlPixels_data()
{
    QTest::addColumn<QPoint>("position");
    // QTest reads a null point as the control's centre, so the corner
    // itself is covered by reportsTheTopLeftCorner.
    QTest::newRow("next to the top left corner") << QPoint(1, 1);
    QTest::newRow("left edge") << QPoint(0, 9);
    QTest::newRow("top edge") << QPoint(12, 0);
    QTest::newRow("inside") << QPoint(7, 11);
    QTest::newRow("bottom right corner") << QPoint(15, 17);
}

void ImageControlTest::reportsPointerMovesInControlPixels()
{
    QFETCH(QPoint, position);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTest::mouseMove(m_control, position);
    // The move is delivered through the platform, so the test waits for it to arrive.
    QTRY_VERIFY(!m_events.isEmpty());
    QCOMPARE(m_events.last(), QStringLiteral("move %1,%2").arg(position.x()).arg(position.y()));
}

void ImageControlTest::reportsTheTopLeftCorner()
{
    // Sent straight to the control so the local point (0, 0) is used exactly; sendEvent delivers
    // it before returning.
    QMouseEvent move(QEvent::MouseMove, QPointF(0, 0), QPointF(m_control->mapToGlobal(QPoint(0, 0))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_control, &move);
    QCOMPARE(m_events, QStringList{QStringLiteral("move 0,0")});
}

void ImageControlTest::ignoresMovesOutsideTheControl_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::newRow("left of it") << QPoint(-1, 5);
    QTest::newRow("above it") << QPoint(5, -1);
    QTest::newRow("right of it") << QPoint(16, 5);
    QTest::newRow("below it") << QPoint(5, 18);
}

void ImageControlTest::ignoresMovesOutsideTheControl()
{
    QFETCH(QPoint, position);
    // With a button held the control keeps getting moves that leave it.
    QTest::mousePress(m_control, Qt::LeftButton, {}, QPoint(4, 4));
    // Drops the move that the press itself reported at (4, 4).
    m_events.clear();
    QTest::mouseMove(m_control, position);
    QTest::mouseRelease(m_control, Qt::LeftButton, {}, position);
    // Neither the move nor the release outside produces an event, so a drag off the control yields
    // no click.
    QCOMPARE(m_events, QStringList());
}

void ImageControlTest::pressElsewhereReportsThePositionBeforeTheClick()
{
    QTest::mouseClick(m_control, Qt::LeftButton, {}, QPoint(9, 3));
    // No position had been reported yet, so the press reports (9, 3) before the click.
    QCOMPARE(m_events, (QStringList{QStringLiteral("move 9,3"), QStringLiteral("click")}));
}

void ImageControlTest::pressWhereLastReportedReportsNothingNew()
{
    QTest::mouseClick(m_control, Qt::LeftButton, {}, QPoint(9, 3));
    QTest::mouseClick(m_control, Qt::LeftButton, {}, QPoint(9, 3));
    // The second press is at the position last reported, so only the click is added.
    QCOMPARE(m_events,
             (QStringList{QStringLiteral("move 9,3"), QStringLiteral("click"), QStringLiteral("click")}));
}

void ImageControlTest::releaseOutsideIsNoClick()
{
    QTest::mousePress(m_control, Qt::LeftButton, {}, QPoint(2, 2));
    // The press still reported its position, but a release at x = 30, outside the 16-wide control,
    // is not a click.
    QTest::mouseRelease(m_control, Qt::LeftButton, {}, QPoint(30, 2));
    QCOMPARE(m_events, QStringList{QStringLiteral("move 2,2")});
}

void ImageControlTest::otherButtonsAreNoClick()
{
    QTest::mouseClick(m_control, Qt::RightButton, {}, QPoint(2, 2));
    QTest::mouseClick(m_control, Qt::MiddleButton, {}, QPoint(3, 3));
    // Other buttons report neither a click nor the press position.
    QCOMPARE(m_events, QStringList());
}

void ImageControlTest::restingPointerIsReportedWhereItNowLies_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QStringList>("reported");
    QTest::newRow("in place") << QRect(20, 30, 16, 18) << QStringList{QStringLiteral("move 5,6")};
    // The pointer rests at window (25, 36). With the control moved to (22, 26), that is (3, 10) in
    // control pixels; at x = 40 the pointer is left of the control and nothing is reported. In
    // place, (5, 6) is reported again even though it matches the last report.
    QTest::newRow("moved under it") << QRect(22, 26, 16, 18) << QStringList{QStringLiteral("move 3,10")};
    QTest::newRow("moved away") << QRect(40, 30, 16, 18) << QStringList();
}

void ImageControlTest::restingPointerIsReportedWhereItNowLies()
{
    QFETCH(QRect, geometry);
    QFETCH(QStringList, reported);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    RestPointerOn(QPoint(5, 6));
    m_events.clear();
    m_control->setGeometry(geometry);
    // Reports from the pointer's current screen position against the control's new geometry,
    // without any new mouse event.
    m_control->ReportRestingPointer();
    QCOMPARE(m_events, reported);
}

void ImageControlTest::pointerThatLeftIsNotReported()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    RestPointerOn(QPoint(5, 6));
    // Moves the pointer out of the control and into the window, away from it.
    QTest::mouseMove(m_window->windowHandle(), QPoint(100, 100));
    m_events.clear();
    m_control->ReportRestingPointer();
    QCOMPARE(m_events, QStringList());
    // A press at the pixel last reported before it left reports it again.
    QTest::mouseClick(m_control, Qt::LeftButton, {}, QPoint(5, 6));
    QCOMPARE(m_events, (QStringList{QStringLiteral("move 5,6"), QStringLiteral("click")}));
}

QTEST_MAIN(ImageControlTest)
#include "tst_imagecontrol.moc"
