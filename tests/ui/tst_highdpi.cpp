// The main window on a screen of more device pixels than pixels (run with
// QT_SCALE_FACTOR 2 and 1.5): the captions grow with the window, and the
// views stay sharp, each pixel whole device pixels of one colour.

#include "mainwindowfixture.h"
#include "windowfixture.h"

#include "ui/kavrelfont.h"
#include "views/imagecontrol.h"

#include <QLabel>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <memory>

using namespace kavrel;
using namespace kavrel::uitest;

namespace {

// Rows of a picture that hold any pixel darker than mid grey.
int InkHeight(const QImage& picture)
{
    // Grayscale gives one byte per pixel, and 128 splits dark from light.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (row[x] < 128) {
                // The first dark row fixes top; bottom moves to each later dark row, and the inner
                // loop stops once a row is known to hold ink.
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    // Both end rows count: ink on rows 3 to 10 gives 8, and no ink gives 0.
    return top < 0 ? 0 : bottom - top + 1;
}

// The widget drawn at one device pixel per pixel.
QImage AtOneTimes(QWidget* widget)
{
    // A device pixel ratio of 1 draws one device pixel per widget pixel even on a scaled screen,
    // which is the reference for the scaled grab; render draws without the window background here,
    // so the white fill is what shows behind the text.
    QImage picture(widget->size(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(1);
    picture.fill(Qt::white);
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

} // namespace

class HighDpiTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void screenHasMoreDevicePixels();
    void captionsAreDrawnAtTheWindowsScale_data();
    void captionsAreDrawnAtTheWindowsScale();
    void viewsShowWholeDevicePixels_data();
    void viewsShowWholeDevicePixels();
    void clientAreaKeepsItsSize();

private:
    // The main window's ratio of device pixels to pixels, as the scale factor the test runs with
    // sets it.
    qreal Ratio() const { return m_fixture->Window->devicePixelRatioF(); }
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void HighDpiTest::init()
{
    // Each test gets a new main window with the image opened, released in cleanup.
    m_fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(QTest::qWaitForWindowExposed(m_fixture->Window.get()));
    QVERIFY(m_fixture->OpenImage());
}

void HighDpiTest::cleanup()
{
    m_fixture.reset();
}

void HighDpiTest::screenHasMoreDevicePixels()
{
    // At a ratio of 1 the other checks prove nothing, so a run without scaling fails here.
    QVERIFY2(Ratio() > 1, "run with QT_SCALE_FACTOR above 1");
}

void HighDpiTest::captionsAreDrawnAtTheWindowsScale_data()
{
    QTest::addColumn<QString>("label");
    QTest::newRow("Memory View") << QStringLiteral("Label3");
    QTest::newRow("Page at :") << QStringLiteral("Label1");
    QTest::newRow("From:") << QStringLiteral("Label5");
}

void HighDpiTest::captionsAreDrawnAtTheWindowsScale()
{
    QFETCH(QString, label);
    auto* caption = m_fixture->Form()->findChild<QLabel*>(label);
    QVERIFY(caption);
    const int oneTimes = InkHeight(AtOneTimes(caption));
    // grab draws at the window's ratio, so its ink should be about oneTimes times Ratio rows tall.
    const int scaled = InkHeight(caption->grab().toImage());
    // Six rows at one times leave enough height for the scaled comparison to mean something.
    QVERIFY(oneTimes >= 6);
    // Whole rows may round either way at each edge.
    QVERIFY2(scaled >= std::floor(oneTimes * Ratio()) - 2,
             qPrintable(QStringLiteral("%1 rows at one times, %2 at %3").arg(oneTimes).arg(scaled).arg(Ratio())));
}

void HighDpiTest::viewsShowWholeDevicePixels_data()
{
    QTest::addColumn<QString>("view");
    QTest::newRow("memory view") << QStringLiteral("Image1");
    QTest::newRow("preview") << QStringLiteral("Image2");
    QTest::newRow("editor grid") << QStringLiteral("Image3");
}

void HighDpiTest::viewsShowWholeDevicePixels()
{
    QFETCH(QString, view);
    QWidget* control = ControlNamed(*m_fixture->Form(), view);
    QVERIFY(control);
    const QImage shown = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Only black, white and the grey are allowed; any other colour is a pixel smoothed across
    // device pixel borders.
    const QSet<QRgb> colours{qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(192, 192, 192)};
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // The alpha byte is forced to full so that only the colour decides.
            if (!colours.contains(shown.pixel(x, y) | 0xFF000000u))
                QFAIL(qPrintable(QStringLiteral("blended colour %1 at %2, %3").arg(shown.pixel(x, y), 0, 16).arg(x).arg(y)));
        }
    }
    // At a whole scale each pixel is a square block of one colour.
    const int scale = static_cast<int>(Ratio());
    // At a fractional ratio such as 1.5, a pixel cannot cover whole blocks, so the block check
    // runs only at whole ratios.
    if (scale != Ratio())
        return;
    // Blocks start at multiples of scale; at ratio 2 each block is 2 by 2, and all four device
    // pixels must equal its top-left one.
    for (int y = 0; y + scale <= shown.height(); y += scale) {
        for (int x = 0; x + scale <= shown.width(); x += scale) {
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    if (shown.pixel(x + dx, y + dy) != shown.pixel(x, y))
                        QFAIL(qPrintable(QStringLiteral("pixel %1, %2 is not whole").arg(x / scale).arg(y / scale)));
                }
            }
        }
    }
}

void HighDpiTest::clientAreaKeepsItsSize()
{
    QCOMPARE(m_fixture->Form()->size(), QSize(412, 473));
    // The grab is the logical size times the ratio, 824 by 946 at 2, with toSize rounding the
    // halves at 1.5.
    QCOMPARE(m_fixture->Form()->grab().size(), (QSizeF(412, 473) * Ratio()).toSize());
}

QTEST_MAIN(HighDpiTest)
#include "tst_highdpi.moc"
