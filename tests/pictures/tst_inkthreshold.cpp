// The one rule that turns a grey pixel into ink or blank.

#include "pictures/inkthreshold.h"

#include <QTest>

using namespace kavrel;

// Table-driven checks of InkDarkness, a 0 to 255 darkness per colour, and IsInk, which compares
// that darkness with a threshold.
class InkThresholdTest : public QObject {
    Q_OBJECT

private slots:
    void darkness_data();
    void darkness();
    void inkAtThreshold_data();
    void inkAtThreshold();
};

void InkThresholdTest::darkness_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("darkness");
    QTest::newRow("black") << qRgb(0, 0, 0) << 255;
    QTest::newRow("white") << qRgb(255, 255, 255) << 0;
    // For opaque greys, darkness is 255 minus the grey: 128 gives 127.
    QTest::newRow("mid grey") << qRgb(128, 128, 128) << 127;
    // qGray's weights: green counts most, blue least.
    QTest::newRow("pure green") << qRgb(0, 255, 0) << 128;
    // For blue, 255 * 5 / 32 truncates to 39, giving 255 - 39 = 216.
    QTest::newRow("pure blue") << qRgb(0, 0, 255) << 216;
    // Alpha scales the darkness: full transparency gives 0 for any colour, and alpha 128 on black
    // gives 128.
    QTest::newRow("transparent black") << qRgba(0, 0, 0, 0) << 0;
    QTest::newRow("half-transparent black") << qRgba(0, 0, 0, 128) << 128;
    QTest::newRow("transparent white") << qRgba(255, 255, 255, 0) << 0;
}

void InkThresholdTest::darkness()
{
    QFETCH(QRgb, colour);
    QFETCH(int, darkness);
    QCOMPARE(InkDarkness(colour), darkness);
}

void InkThresholdTest::inkAtThreshold_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("ink");
    // Grey 0x77 has darkness 136 and 0x88 has 119, so the default threshold lies above 119 and at
    // most 136.
    QTest::newRow("grey 0x77 at the default") << qRgb(0x77, 0x77, 0x77) << DefaultInkThreshold << true;
    QTest::newRow("grey 0x88 at the default") << qRgb(0x88, 0x88, 0x88) << DefaultInkThreshold << false;
    // Ink means darkness at or above the threshold: grey 127 has darkness 128, which equals the
    // threshold and counts, while grey 128 has 127 and does not.
    QTest::newRow("darkness equal to the threshold") << qRgb(127, 127, 127) << 128 << true;
    QTest::newRow("one short of the threshold") << qRgb(128, 128, 128) << 128 << false;
    QTest::newRow("faint grey at 1") << qRgb(254, 254, 254) << 1 << true;
    QTest::newRow("white at 1") << qRgb(255, 255, 255) << 1 << false;
    QTest::newRow("near black at 255") << qRgb(1, 1, 1) << 255 << false;
    QTest::newRow("black at 255") << qRgb(0, 0, 0) << 255 << true;
    // Out of range, clamped: white is never ink, black always is.
    QTest::newRow("white at 0") << qRgb(255, 255, 255) << 0 << false;
    QTest::newRow("black at 300") << qRgb(0, 0, 0) << 300 << true;
}

void InkThresholdTest::inkAtThreshold()
{
    QFETCH(QRgb, colour);
    QFETCH(int, threshold);
    QFETCH(bool, ink);
    QCOMPARE(IsInk(colour, threshold), ink);
}

// Only colour arithmetic is tested, so no GUI application is needed.
QTEST_GUILESS_MAIN(InkThresholdTest)
#include "tst_inkthreshold.moc"
