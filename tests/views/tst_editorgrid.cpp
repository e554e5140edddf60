/*
 * Checks EditorGrid, which draws the current glyph at eight pixels per bit with silver lines
 * between the squares, and maps pointer positions to a byte address and bit column. init calls
 * SetUp and builds a grid over m_state; cleanup drops the grid before TearDown. Ordinary glyphs
 * take GlyphWidth byte columns of GlyphHeight bytes each, read column by column from
 * SymbolAddress. Subtitle glyphs take 18 rows of two bytes, read row by row, whatever the
 * geometry. Drawing must read the image once and never write to it.
 */
#include "viewtestbed.h"

#include "views/editorgrid.h"

#include <QTest>

#include <memory>

using namespace kavrel;

// The glyph enlarged eight times with its silver grid, and the pointer read-out.
class EditorGridTest : public QObject, private ViewTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void drawsNothingWithoutAnImage();
    void showsTheGlyphsArea_data();
    void showsTheGlyphsArea();
    void drawsSquaresUnderSilverLines_data();
    void drawsSquaresUnderSilverLines();
    void inkSquaresShowTheLinesOnTheirTopAndLeft();
    void leavesThePenSilver();
    void bytesOutsideTheImageAreBackground();
    void readsTheGlyphWithOneRead_data();
    void readsTheGlyphWithOneRead();
    void readOutNamesByteAndBitColumn_data();
    void readOutNamesByteAndBitColumn();
    void readOutNeedsNoImage();
    void clickWithoutAnImageDoesNothing();

private:
    std::unique_ptr<EditorGrid> m_grid;
};

void EditorGridTest::init()
{
    SetUp();
    m_grid = std::make_unique<EditorGrid>(m_state);
}

void EditorGridTest::cleanup()
{
    // The grid goes before TearDown, undoing init in reverse order.
    m_grid.reset();
    TearDown();
}

void EditorGridTest::drawsNothingWithoutAnImage()
{
    // With no image open, no area is returned and the bitmap is never allocated.
    QCOMPARE(m_grid->DrawEditor(), std::optional<QRect>());
    QVERIFY(!m_grid->Surface().IsCreated());
}

void EditorGridTest::showsTheGlyphsArea_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("shown");
    // Each bit is an 8 by 8 square: one byte column of 20 rows gives 64 by 160.
    QTest::newRow("defaults") << QStringLiteral("ORD") << 1 << 20 << QRect(0, 0, 64, 160);
    QTest::newRow("8 x 6") << QStringLiteral("ORD") << 1 << 6 << QRect(0, 0, 64, 48);
    QTest::newRow("8 x 42") << QStringLiteral("ORD") << 1 << 42 << QRect(0, 0, 64, 336);
    QTest::newRow("16 x 19") << QStringLiteral("ORD") << 2 << 19 << QRect(0, 0, 128, 152);
    QTest::newRow("24 x 34") << QStringLiteral("ORD") << 3 << 34 << QRect(0, 0, 192, 272);
    QTest::newRow("32 x 6") << QStringLiteral("ORD") << 4 << 6 << QRect(0, 0, 256, 48);
    QTest::newRow("32 x 42 fills the bitmap") << QStringLiteral("ORD") << 4 << 42 << QRect(0, 0, 256, 336);
    // Subtitle glyphs are always two bytes by 18 rows, 128 by 144, even with width 4 and height 6.
    QTest::newRow("subtitle") << QStringLiteral("SUB") << 1 << 36 << QRect(0, 0, 128, 144);
    QTest::newRow("subtitle ignores the geometry") << QStringLiteral("SUB") << 4 << 6 << QRect(0, 0, 128, 144);
}

void EditorGridTest::showsTheGlyphsArea()
{
    QFETCH(QString, layout);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QRect, shown);
    Open(test::PatternBytes(400));
    SetGlyph(layout, width, height);
    QCOMPARE(m_grid->DrawEditor(), std::optional<QRect>(shown));
}

void EditorGridTest::drawsSquaresUnderSilverLines_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("8 x 6") << QStringLiteral("ORD") << 1 << 6;
    QTest::newRow("8 x 20") << QStringLiteral("ORD") << 1 << 20;
    QTest::newRow("16 x 19") << QStringLiteral("ORD") << 2 << 19;
    QTest::newRow("24 x 24") << QStringLiteral("ORD") << 3 << 24;
    QTest::newRow("32 x 42") << QStringLiteral("ORD") << 4 << 42;
    QTest::newRow("subtitle") << QStringLiteral("SUB") << 1 << 36;
}

void EditorGridTest::drawsSquaresUnderSilverLines()
{
    QFETCH(QString, layout);
    QFETCH(int, width);
    QFETCH(int, height);
    const QByteArray bytes = test::PatternBytes(600);
    Open(bytes);
    SetGlyph(layout, width, height);
    // A non-zero address makes a misplaced start offset show.
    m_state.SymbolAddress = 123;
    m_grid->DrawEditor();

    const bool ordinary = layout == QStringLiteral("ORD");
    const int columns = ordinary ? width : 2;
    const int rows = ordinary ? height : 18;
    const DrawingSurface& surface = m_grid->Surface();
    for (int y = 0; y < 336; ++y) {
        for (int x = 0; x < 256; ++x) {
            QRgb expected = clWhite;
            // Outside the glyph's area the 256 by 336 bitmap stays white, lines included.
            if (x < 64 * columns && y < 8 * rows) {
                const int byteColumn = x / 64;
                const int row = y / 8;
                // Ordinary glyphs are column-major, so with height 20 the square at 70,41 is byte
                // 123 + 20 + 5; subtitle glyphs take two bytes a row, left first.
                const qsizetype index = ordinary ? 123 + byteColumn * height + row : 123 + 2 * row + byteColumn;
                // Lines lie on every multiple of 8 except 0 and cover the ink beneath them.
                const bool onLine = (x % 8 == 0 && x > 0) || (y % 8 == 0 && y > 0);
                // (x % 64) / 8 is the bit column within the byte, 0 at the left.
                expected = onLine ? clSilver : IsInk(bytes, index, (x % 64) / 8) ? clBlack : clWhite;
            }
            QVERIFY2(surface.GetPixel(x, y) == expected, qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        }
    }
}

void EditorGridTest::inkSquaresShowTheLinesOnTheirTopAndLeft()
{
    QByteArray bytes(20, '\0');
    bytes[0] = '\x80'; // the top left square, on the surface's border
    bytes[2] = '\x10'; // square 3 of row 2
    Open(bytes);
    m_grid->DrawEditor();
    const DrawingSurface& surface = m_grid->Surface();
    // Along the border there is no line, so the whole square is black.
    QCOMPARE(surface.GetPixel(0, 0), clBlack);
    QCOMPARE(surface.GetPixel(7, 0), clBlack);
    QCOMPARE(surface.GetPixel(0, 7), clBlack);
    // 8,3 and 3,8 are the lines to the right of that square and below it.
    QCOMPARE(surface.GetPixel(8, 3), clSilver);
    QCOMPARE(surface.GetPixel(3, 8), clSilver);
    // Inside, the top and left edge carry the lines, the rest is black.
    QCOMPARE(surface.GetPixel(24, 16), clSilver);
    QCOMPARE(surface.GetPixel(24, 20), clSilver);
    QCOMPARE(surface.GetPixel(28, 16), clSilver);
    QCOMPARE(surface.GetPixel(25, 17), clBlack);
    QCOMPARE(surface.GetPixel(31, 23), clBlack);
    // 32,20 and 28,24 are lines of the neighbouring squares to the right and below, not of this
    // one.
    QCOMPARE(surface.GetPixel(32, 20), clSilver);
    QCOMPARE(surface.GetPixel(28, 24), clSilver);
}

void EditorGridTest::leavesThePenSilver()
{
    Open(test::PatternBytes(100));
    m_grid->DrawEditor();
    // Each redraw must leave the pen silver, in both layouts.
    QCOMPARE(m_grid->Surface().PenColor(), clSilver);
    m_state.LayoutMode = SubtitleLayout;
    m_grid->DrawEditor();
    QCOMPARE(m_grid->Surface().PenColor(), clSilver);
}

void EditorGridTest::bytesOutsideTheImageAreBackground()
{
    Open(QByteArray(30, '\xFF'));
    m_state.GlyphWidth = 2;
    m_state.SymbolAddress = -10; // column 0: -10 to 9, column 1: 10 to 29
    m_grid->DrawEditor();
    const DrawingSurface& surface = m_grid->Surface();
    for (int row = 0; row < 20; ++row) {
        // x 3 and y 8 * row + 3 lie inside the square of bit column 0 and clear of every line.
        QCOMPARE(surface.GetPixel(3, 8 * row + 3), row < 10 ? clWhite : clBlack);
        QCOMPARE(surface.GetPixel(64 + 3, 8 * row + 3), clBlack);
    }

    m_state.SymbolAddress = 20; // column 0: 20 to 39, the file ends at 30
    m_grid->DrawEditor();
    for (int row = 0; row < 20; ++row) {
        QCOMPARE(surface.GetPixel(3, 8 * row + 3), row < 10 ? clBlack : clWhite);
        QCOMPARE(surface.GetPixel(64 + 3, 8 * row + 3), clWhite);
    }
}

void EditorGridTest::readsTheGlyphWithOneRead_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("8 x 20") << QStringLiteral("ORD") << 1 << 20;
    QTest::newRow("32 x 42") << QStringLiteral("ORD") << 4 << 42;
    QTest::newRow("subtitle") << QStringLiteral("SUB") << 1 << 36;
}

void EditorGridTest::readsTheGlyphWithOneRead()
{
    QFETCH(QString, layout);
    QFETCH(int, width);
    QFETCH(int, height);
    Open(test::PatternBytes(1000));
    SetGlyph(layout, width, height);
    m_state.SymbolAddress = 500;
    const ImageStream& image = *m_state.ImageStream;
    const std::uint64_t reads = image.ReadCalls();
    m_grid->DrawEditor();
    // Counting from the value just before drawing ignores earlier reads; the whole glyph must come
    // from a single read.
    QCOMPARE(image.ReadCalls() - reads, 1u);
    QCOMPARE(image.WriteCalls(), 0u);
}

void EditorGridTest::readOutNamesByteAndBitColumn_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("symbol");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QString>("text");
    // At 70,41 with height 20: byte column 1, row 5, so 1000 + 20 + 5 = 1025, shown as 0x00000401,
    // and bit column (70 % 64) / 8 = 0.
    QTest::newRow("right half, ordinary")
        << QStringLiteral("ORD") << 2 << 20 << 1000 << QPoint(70, 41) << 1025 << 0
        << QStringLiteral("Address 0x00000401 Bit - 0");
    // Subtitle rows hold two bytes: 1000 + 2 * 5 + 1 = 1011, or 0x3F3.
    QTest::newRow("right half, subtitle")
        << QStringLiteral("SUB") << 1 << 36 << 1000 << QPoint(70, 41) << 1011 << 0
        << QStringLiteral("Address 0x000003F3 Bit - 0");
    // At 29,45 the bit reported is the column 29 / 8 = 3 counted from the left, not the bit's
    // weight; the byte is 397056 + 5.
    QTest::newRow("bit column, not bit number")
        << QStringLiteral("ORD") << 1 << 20 << 397056 << QPoint(29, 45) << 397061 << 3
        << QStringLiteral("Address 0x00060F05 Bit - 3");
    QTest::newRow("top left") << QStringLiteral("ORD") << 1 << 20 << 0 << QPoint(0, 0) << 0 << 0
                              << QStringLiteral("Address 0x00000000 Bit - 0");
    // Last pixel of the largest glyph: byte column 3, row 41, so 16 + 3 * 42 + 41 = 183, or 0xB7.
    QTest::newRow("bottom right of 32 x 42")
        << QStringLiteral("ORD") << 4 << 42 << 16 << QPoint(255, 335) << 16 + 3 * 42 + 41 << 7
        << QStringLiteral("Address 0x000000B7 Bit - 7");
    QTest::newRow("bottom right of subtitle")
        << QStringLiteral("SUB") << 1 << 36 << 0 << QPoint(127, 143) << 35 << 7
        << QStringLiteral("Address 0x00000023 Bit - 7");
    // Addresses below zero print as 32-bit two's complement: row 1 of -3 is -2, shown as
    // 0xFFFFFFFE.
    QTest::newRow("below zero") << QStringLiteral("ORD") << 1 << 20 << -3 << QPoint(10, 9) << -2 << 1
                                << QStringLiteral("Address 0xFFFFFFFE Bit - 1");
}

void EditorGridTest::readOutNamesByteAndBitColumn()
{
    QFETCH(QString, layout);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, symbol);
    QFETCH(QPoint, pointer);
    QFETCH(int, byte);
    QFETCH(int, bit);
    QFETCH(QString, text);
    SetGlyph(layout, width, height);
    m_state.SymbolAddress = symbol;
    const GridPointer shown = m_grid->Image3MouseMove(pointer.x(), pointer.y());
    QCOMPARE(shown.ReadOut, text);
    QCOMPARE(shown.Hit.ByteAddress, byte);
    QCOMPARE(shown.Hit.Bit, bit);
}

void EditorGridTest::readOutNeedsNoImage()
{
    // The read-out comes from geometry and address alone, with no image open.
    QVERIFY(!m_state.ImageStream);
    QCOMPARE(m_grid->Image3MouseMove(9, 17).ReadOut, QStringLiteral("Address 0x00000002 Bit - 1"));
}

void EditorGridTest::clickWithoutAnImageDoesNothing()
{
    m_state.EditorPointerX = 10;
    m_state.EditorPointerY = 10;
    // Toggling needs an image: without one nothing is set, repainted or allocated.
    const GridToggle toggle = m_grid->Image3Click();
    QVERIFY(!toggle.OnPixel);
    QVERIFY(toggle.Repainted.isEmpty());
    QVERIFY(!m_grid->Surface().IsCreated());
}

QTEST_GUILESS_MAIN(EditorGridTest)
#include "tst_editorgrid.moc"
