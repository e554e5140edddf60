/*
 * Checks GlyphPreview, which draws the current glyph at one pixel per bit and builds the caption
 * naming SymbolAddress. init builds the preview over m_state after SetUp, and cleanup drops it
 * before TearDown. DrawPreview returns the area it showed. It reads the image once per call and
 * never writes to it. Bytes before the start or past the end show as blank. The whole previous
 * area is cleared before drawing, so a smaller glyph leaves nothing of a larger one behind.
 */
#include "viewtestbed.h"

#include "views/glyphpreview.h"

#include <QTest>

#include <memory>

using namespace kavrel;

// The glyph at true size.
class GlyphPreviewTest : public QObject, private ViewTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void drawsNothingWithoutAnImage();
    void showsTheGlyphsArea_data();
    void showsTheGlyphsArea();
    void drawsOrdinaryGlyphsColumnByColumn_data();
    void drawsOrdinaryGlyphsColumnByColumn();
    void drawsSubtitleGlyphsRowByRow();
    void drawsTheOuterBitsOfByte81();
    void bytesPastTheEndAreBackground();
    void bytesBeforeTheStartAreBackground();
    void clearsWhatTheLastRedrawShowed();
    void readsTheGlyphWithOneRead_data();
    void readsTheGlyphWithOneRead();
    void readsTheFileAgainOnEveryRedraw();
    void captionNamesTheAddress_data();
    void captionNamesTheAddress();

private:
    std::unique_ptr<GlyphPreview> m_preview;
};

void GlyphPreviewTest::init()
{
    SetUp();
    m_preview = std::make_unique<GlyphPreview>(m_state);
}

void GlyphPreviewTest::cleanup()
{
    m_preview.reset();
    TearDown();
}

void GlyphPreviewTest::drawsNothingWithoutAnImage()
{
    // Without an image nothing is drawn and no bitmap is allocated.
    QCOMPARE(m_preview->DrawPreview(), std::optional<QRect>());
    QVERIFY(!m_preview->Surface().IsCreated());
}

void GlyphPreviewTest::showsTheGlyphsArea_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("shown");
    // One pixel per bit: width byte columns make 8 * width pixels across, and each byte is one row
    // down.
    QTest::newRow("8 x 20") << QStringLiteral("ORD") << 1 << 20 << QRect(0, 0, 8, 20);
    QTest::newRow("8 x 6") << QStringLiteral("ORD") << 1 << 6 << QRect(0, 0, 8, 6);
    QTest::newRow("8 x 42") << QStringLiteral("ORD") << 1 << 42 << QRect(0, 0, 8, 42);
    QTest::newRow("16 x 19") << QStringLiteral("ORD") << 2 << 19 << QRect(0, 0, 16, 19);
    QTest::newRow("24 x 24") << QStringLiteral("ORD") << 3 << 24 << QRect(0, 0, 24, 24);
    QTest::newRow("32 x 34") << QStringLiteral("ORD") << 4 << 34 << QRect(0, 0, 32, 34);
    QTest::newRow("32 x 6") << QStringLiteral("ORD") << 4 << 6 << QRect(0, 0, 32, 6);
    QTest::newRow("32 x 42") << QStringLiteral("ORD") << 4 << 42 << QRect(0, 0, 32, 42);
    // Subtitle glyphs are always 16 by 18, whatever width and height say.
    QTest::newRow("subtitle") << QStringLiteral("SUB") << 1 << 36 << QRect(0, 0, 16, 18);
    QTest::newRow("subtitle ignores the geometry") << QStringLiteral("SUB") << 4 << 6 << QRect(0, 0, 16, 18);
}

void GlyphPreviewTest::showsTheGlyphsArea()
{
    QFETCH(QString, layout);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QRect, shown);
    Open(test::PatternBytes(400));
    SetGlyph(layout, width, height);
    QCOMPARE(m_preview->DrawPreview(), std::optional<QRect>(shown));
}

void GlyphPreviewTest::drawsOrdinaryGlyphsColumnByColumn_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("8 x 6") << 1 << 6;
    QTest::newRow("8 x 20") << 1 << 20;
    QTest::newRow("16 x 19") << 2 << 19;
    QTest::newRow("24 x 34") << 3 << 34;
    QTest::newRow("32 x 42") << 4 << 42;
}

void GlyphPreviewTest::drawsOrdinaryGlyphsColumnByColumn()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const QByteArray bytes = test::PatternBytes(500);
    Open(bytes);
    m_state.GlyphWidth = width;
    m_state.GlyphHeight = height;
    m_state.SymbolAddress = 77;
    m_preview->DrawPreview();
    const DrawingSurface& surface = m_preview->Surface();
    for (int y = 0; y < 42; ++y) {
        // Scanning all 33 by 42 pixels also catches ink outside the glyph.
        for (int x = 0; x < 33; ++x) {
            // Byte column x / 8 holds `height` bytes, top row first.
            const bool shown = x < 8 * width && y < height;
            // With height 20, pixel 10,3 is byte 77 + 20 + 3, bit column 2.
            const bool ink = shown && IsInk(bytes, 77 + (x / 8) * height + y, x % 8);
            QVERIFY2(surface.GetPixel(x, y) == (ink ? clBlack : clWhite),
                     qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        }
    }
}

void GlyphPreviewTest::drawsSubtitleGlyphsRowByRow()
{
    const QByteArray bytes = test::PatternBytes(200);
    Open(bytes);
    m_state.LayoutMode = SubtitleLayout;
    // Width 3 and height 36 are ignored in subtitle layout.
    m_state.GlyphWidth = 3;
    m_state.GlyphHeight = 36;
    m_state.SymbolAddress = 50;
    m_preview->DrawPreview();
    const DrawingSurface& surface = m_preview->Surface();
    for (int y = 0; y < 42; ++y) {
        for (int x = 0; x < 33; ++x) {
            // Two bytes a row, the left one first.
            const bool ink = x < 16 && y < 18 && IsInk(bytes, 50 + 2 * y + x / 8, x % 8);
            QVERIFY2(surface.GetPixel(x, y) == (ink ? clBlack : clWhite),
                     qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        }
    }
}

void GlyphPreviewTest::drawsTheOuterBitsOfByte81()
{
    QByteArray bytes(40, '\0');
    // Byte 14 is row 4 of the glyph at 10; 0x81 sets only its leftmost and rightmost bits.
    bytes[10 + 4] = '\x81';
    Open(bytes);
    m_state.SymbolAddress = 10;
    m_preview->DrawPreview();
    const DrawingSurface& surface = m_preview->Surface();
    QCOMPARE(surface.GetPixel(0, 4), clBlack);
    for (int x = 1; x < 7; ++x)
        QCOMPARE(surface.GetPixel(x, 4), clWhite);
    QCOMPARE(surface.GetPixel(7, 4), clBlack);
    QCOMPARE(surface.GetPixel(0, 3), clWhite);
    QCOMPARE(surface.GetPixel(0, 5), clWhite);
}

void GlyphPreviewTest::bytesPastTheEndAreBackground()
{
    Open(QByteArray(100, '\xFF'));
    m_state.SymbolAddress = 97; // three bytes before the end
    m_preview->DrawPreview();
    const DrawingSurface& surface = m_preview->Surface();
    // Rows 0 to 2 show bytes 97 to 99; every later row falls past the end.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 8; ++x)
            QCOMPARE(surface.GetPixel(x, y), y < 3 ? clBlack : clWhite);
    }
}

void GlyphPreviewTest::bytesBeforeTheStartAreBackground()
{
    Open(QByteArray(100, '\xFF'));
    m_state.GlyphWidth = 2;
    m_state.SymbolAddress = -25;
    // The returned area is the full 16 by 20, even though part of the glyph lies before the image.
    QCOMPARE(m_preview->DrawPreview(), std::optional<QRect>(QRect(0, 0, 16, 20)));
    const DrawingSurface& surface = m_preview->Surface();
    // Offsets -25 to -6 in the left column are before the image; -5 to 14
    // in the right one start five rows in.
    for (int y = 0; y < 20; ++y) {
        QCOMPARE(surface.GetPixel(3, y), clWhite);
        QCOMPARE(surface.GetPixel(11, y), y < 5 ? clWhite : clBlack);
    }
}

void GlyphPreviewTest::clearsWhatTheLastRedrawShowed()
{
    QByteArray bytes(400, '\0');
    // The first 168 bytes, exactly one 32 by 42 glyph of 4 * 42 bytes, are all ink; the rest are
    // zero.
    bytes.replace(0, 168, QByteArray(168, '\xFF'));
    Open(bytes);
    m_state.GlyphWidth = 4;
    m_state.GlyphHeight = 42;
    m_preview->DrawPreview();
    QCOMPARE(m_preview->Surface().GetPixel(31, 41), clBlack);

    // The smaller glyph clears the whole 32 x 42 shown before, not
    // only its own 8 x 6.
    m_state.GlyphWidth = 1;
    m_state.GlyphHeight = 6;
    m_state.SymbolAddress = 200;
    // Address 200 holds zeros, so any black left over would come from the previous redraw.
    m_preview->DrawPreview();
    for (int y = 0; y < 42; ++y) {
        for (int x = 0; x < 33; ++x)
            QCOMPARE(m_preview->Surface().GetPixel(x, y), clWhite);
    }

    // Back to the large size: only the new glyph's ink is there.
    m_state.GlyphWidth = 4;
    m_state.GlyphHeight = 42;
    // Bytes from 168 on are zero, so the surface must be all white again.
    m_state.SymbolAddress = 168;
    m_preview->DrawPreview();
    for (int y = 0; y < 42; ++y) {
        for (int x = 0; x < 33; ++x)
            QCOMPARE(m_preview->Surface().GetPixel(x, y), clWhite);
    }
}

void GlyphPreviewTest::readsTheGlyphWithOneRead_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("8 x 6") << QStringLiteral("ORD") << 1 << 6;
    QTest::newRow("32 x 42") << QStringLiteral("ORD") << 4 << 42;
    QTest::newRow("subtitle") << QStringLiteral("SUB") << 1 << 36;
}

void GlyphPreviewTest::readsTheGlyphWithOneRead()
{
    QFETCH(QString, layout);
    QFETCH(int, width);
    QFETCH(int, height);
    Open(test::PatternBytes(1000));
    SetGlyph(layout, width, height);
    m_state.SymbolAddress = 300;
    const ImageStream& image = *m_state.ImageStream;
    const std::uint64_t reads = image.ReadCalls();
    m_preview->DrawPreview();
    // Each redraw takes the glyph in a single read and never writes.
    QCOMPARE(image.ReadCalls() - reads, 1u);
    QCOMPARE(image.WriteCalls(), 0u);
}

void GlyphPreviewTest::readsTheFileAgainOnEveryRedraw()
{
    Open(QByteArray(40, '\0'));
    m_preview->DrawPreview();
    QCOMPARE(m_preview->Surface().GetPixel(2, 7), clWhite);
    // Writing 0x20 to byte 7 sets bit column 2 of row 7.
    QVERIFY(m_state.ImageStream->WriteImageByte(7, 0x20));
    m_preview->DrawPreview();
    // The second redraw shows the write, so no earlier read is reused.
    QCOMPARE(m_preview->Surface().GetPixel(2, 7), clBlack);
}

void GlyphPreviewTest::captionNamesTheAddress_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("caption");
    // 397056 is 0x60F00; the address prints as eight upper-case hex digits.
    QTest::newRow("default page") << 397056 << QStringLiteral("Symbol at : 0x00060F00");
    QTest::newRow("zero") << 0 << QStringLiteral("Symbol at : 0x00000000");
    // Negative addresses print as 32-bit two's complement.
    QTest::newRow("below zero") << -1 << QStringLiteral("Symbol at : 0xFFFFFFFF");
}

void GlyphPreviewTest::captionNamesTheAddress()
{
    QFETCH(int, address);
    QFETCH(QString, caption);
    m_state.SymbolAddress = address;
    QCOMPARE(PreviewCaption(m_state), caption);
}

QTEST_GUILESS_MAIN(GlyphPreviewTest)
#include "tst_glyphpreview.moc"
