/*
 * Tests MemoryView, which draws a page of the image starting at PageAddress into a 128-pixel-wide
 * surface. The page is 16 columns of 8 pixels, each holding 6 cells of GlyphHeight rows with one
 * byte per row, filled down each column first, with silver lines over the first pixel row and
 * column of every cell except along the top and left edges. Draw returns the drawn rectangle, or
 * nothing without an image, and reads the page with a single read. Bytes outside the image are
 * drawn as white background. Image1MouseMove maps a pointer to the column and cell row under it.
 */
#include "viewtestbed.h"

#include "views/memoryview.h"

#include <QTest>

#include <memory>

using namespace kavrel;

// A page of the image as 16 x 6 cells of GlyphHeight bytes each.
class MemoryViewTest : public QObject, private ViewTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void drawsNothingWithoutAnImage();
    void showsSixCellRows_data();
    void showsSixCellRows();
    void drawsCellsDownEachColumnUnderSilverLines_data();
    void drawsCellsDownEachColumnUnderSilverLines();
    void cellInColumn2Row3StartsAt300();
    void bytesOutsideTheImageAreBackground();
    void readsThePageWithOneRead_data();
    void readsThePageWithOneRead();
    void clearsTheNewPageArea();
    void hoverNamesTheCell_data();
    void hoverNamesTheCell();

private:
    // Built from the test bed's state in init, which is also where the tests set the layout,
    // GlyphHeight and PageAddress before drawing.
    std::unique_ptr<MemoryView> m_view;
};

void MemoryViewTest::init()
{
    SetUp();
    m_view = std::make_unique<MemoryView>(m_state);
}

void MemoryViewTest::cleanup()
{
    m_view.reset();
    TearDown();
}

void MemoryViewTest::drawsNothingWithoutAnImage()
{
    QCOMPARE(m_view->Draw(), std::optional<QRect>());
    QVERIFY(!m_view->Surface().IsCreated());
    // Even without an image the surface has its fixed size; only its creation is skipped.
    QCOMPARE(m_view->Surface().Size(), QSize(128, 261));
}

void MemoryViewTest::showsSixCellRows_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("shownHeight");
    QTest::newRow("height 20") << QStringLiteral("ORD") << 20 << 120;
    QTest::newRow("height 6") << QStringLiteral("ORD") << 6 << 36;
    QTest::newRow("height 19") << QStringLiteral("ORD") << 19 << 114;
    QTest::newRow("height 42") << QStringLiteral("ORD") << 42 << 252;
    QTest::newRow("subtitle with 36") << QStringLiteral("SUB") << 36 << 216;
}

void MemoryViewTest::showsSixCellRows()
{
    QFETCH(QString, layout);
    QFETCH(int, height);
    QFETCH(int, shownHeight);
    Open(test::PatternBytes(100));
    SetGlyph(layout, 3, height); // the page has no glyph width
    // The shown area is 6 × GlyphHeight rows tall in every layout, for example 6 × 19 = 114,
    // always 128 wide.
    QCOMPARE(m_view->Draw(), std::optional<QRect>(QRect(0, 0, 128, shownHeight)));
}

void MemoryViewTest::drawsCellsDownEachColumnUnderSilverLines_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("height");
    QTest::newRow("height 6") << QStringLiteral("ORD") << 6;
    QTest::newRow("height 20") << QStringLiteral("ORD") << 20;
    QTest::newRow("height 42") << QStringLiteral("ORD") << 42;
    QTest::newRow("subtitle with 36") << QStringLiteral("SUB") << 36;
}

void MemoryViewTest::drawsCellsDownEachColumnUnderSilverLines()
{
    QFETCH(QString, layout);
    QFETCH(int, height);
    // 96 cells of at most 42 bytes, plus room for the page start at 333, so every byte tested lies
    // inside the file.
    const QByteArray bytes = test::PatternBytes(96 * 42 + 500);
    Open(bytes);
    m_state.LayoutMode = layout.toStdString();
    m_state.GlyphHeight = height;
    m_state.PageAddress = 333;
    m_view->Draw();
    const DrawingSurface& surface = m_view->Surface();
    for (int y = 0; y < 261; ++y) {
        for (int x = 0; x < 128; ++x) {
            QRgb expected = clWhite;
            if (y < 6 * height) {
                const int column = x / 8;
                const int cell = y / height;
                // Cells run down a column before moving right. With height 20, pixel (20, 65) is
                // column 2, cell 3, row 5 of the cell: 333 + (12 + 3) × 20 + 5 = 638, bit x % 8
                // from the left.
                const qsizetype index = 333 + (6 * column + cell) * height + y % height;
                // Lines overwrite the byte's own pixel; the first column and first row have no
                // line at the left or top.
                const bool onLine = (x % 8 == 0 && x > 0) || (y % height == 0 && y > 0);
                expected = onLine ? clSilver : IsInk(bytes, index, x % 8) ? clBlack : clWhite;
            }
            QVERIFY2(surface.GetPixel(x, y) == expected, qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        }
    }
}

void MemoryViewTest::cellInColumn2Row3StartsAt300()
{
    QByteArray bytes(2000, '\0');
    // With the default height 20 and page 0, column 2 cell 3 starts at (6 × 2 + 3) × 20 = 300 and
    // covers x 16..23, y 60..79.
    bytes[300] = '\xFF';
    bytes[301] = '\xFF';
    bytes[319] = '\x81';
    Open(bytes);
    m_view->Draw();
    const DrawingSurface& surface = m_view->Surface();
    // The cell's top row lies under the line between cell rows 2 and 3.
    for (int x = 16; x < 24; ++x)
        QCOMPARE(surface.GetPixel(x, 60), clSilver);
    // Its leftmost pixels lie under the line between columns 1 and 2.
    QCOMPARE(surface.GetPixel(16, 61), clSilver);
    for (int x = 17; x < 24; ++x)
        QCOMPARE(surface.GetPixel(x, 61), clBlack);
    // Byte 319 = 0x81 is the cell's last row; bit 0 shows at x = 23, and its bit 7 falls on the
    // line at x = 16.
    QCOMPARE(surface.GetPixel(23, 79), clBlack);
    QCOMPARE(surface.GetPixel(22, 79), clWhite);
    QCOMPARE(surface.GetPixel(24, 61), clSilver);
    // x = 24 is the line of column 3, whose cell at this row (byte 421) is zero.
    QCOMPARE(surface.GetPixel(25, 61), clWhite);
    QCOMPARE(surface.GetPixel(17, 62), clWhite);
}

void MemoryViewTest::bytesOutsideTheImageAreBackground()
{
    Open(QByteArray(200, '\xFF'));
    m_state.PageAddress = -40; // cells 0 and 1 of column 0 lie before the image
    m_view->Draw();
    const DrawingSurface& surface = m_view->Surface();
    QCOMPARE(surface.GetPixel(3, 5), clWhite);
    QCOMPARE(surface.GetPixel(3, 25), clWhite);
    // y = 45 is cell 2, the first one at offset 0, so it shows the image's 0xFF.
    QCOMPARE(surface.GetPixel(3, 45), clBlack);
    // Offsets 0 to 199 are cells 2 to 11, that is up to cell row 5 of column 1.
    QCOMPARE(surface.GetPixel(11, 105), clBlack);
    // Column 2, cell 0 starts at -40 + 12 × 20 = 200, just past the end of the file.
    QCOMPARE(surface.GetPixel(19, 5), clWhite);
    QCOMPARE(surface.GetPixel(123, 115), clWhite);
}

void MemoryViewTest::readsThePageWithOneRead_data()
{
    QTest::addColumn<int>("height");
    QTest::newRow("height 6") << 6;
    QTest::newRow("height 42") << 42;
}

void MemoryViewTest::readsThePageWithOneRead()
{
    QFETCH(int, height);
    Open(test::PatternBytes(96 * 42 + 100));
    m_state.GlyphHeight = height;
    m_state.PageAddress = 50;
    const ImageStream& image = *m_state.ImageStream;
    const std::uint64_t reads = image.ReadCalls();
    m_view->Draw();
    // One read covers the whole page whatever the height, and drawing never writes.
    QCOMPARE(image.ReadCalls() - reads, 1u);
    QCOMPARE(image.WriteCalls(), 0u);
}

void MemoryViewTest::clearsTheNewPageArea()
{
    QByteArray bytes(96 * 42 * 2, '\0');
    bytes.replace(0, 96 * 42, QByteArray(96 * 42, '\xFF'));
    Open(bytes);
    m_state.GlyphHeight = 42;
    m_view->Draw();
    // The first page is all 0xFF, so its last drawn pixel is black.
    QCOMPARE(m_view->Surface().GetPixel(123, 250), clBlack);

    m_state.GlyphHeight = 20;
    m_state.PageAddress = 96 * 42;
    m_view->Draw();
    const DrawingSurface& surface = m_view->Surface();
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 128; ++x) {
            const bool onLine = (x % 8 == 0 && x > 0) || (y % 20 == 0 && y > 0);
            // The second page is all zeros with a shorter height, so every pixel in its 120 rows
            // is a line or white; nothing is left over from the taller page drawn before.
            QCOMPARE(surface.GetPixel(x, y), onLine ? clSilver : clWhite);
        }
    }
}

void MemoryViewTest::hoverNamesTheCell_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::newRow("top left") << 20 << QPoint(0, 0) << 0 << 0;
    QTest::newRow("last pixel of the first cell") << 20 << QPoint(7, 19) << 0 << 0;
    QTest::newRow("first pixel of the next cell") << 20 << QPoint(8, 20) << 1 << 1;
    QTest::newRow("bottom right, height 20") << 20 << QPoint(127, 119) << 15 << 5;
    QTest::newRow("bottom right, height 42") << 42 << QPoint(127, 251) << 15 << 5;
    // Column is x / 8 and row is y / height: 50 / 8 = 6 and 35 / 6 = 5.
    QTest::newRow("height 6") << 6 << QPoint(50, 35) << 6 << 5;
}

void MemoryViewTest::hoverNamesTheCell()
{
    QFETCH(int, height);
    QFETCH(QPoint, pointer);
    QFETCH(int, column);
    QFETCH(int, row);
    m_state.GlyphHeight = height;
    // No image is opened: the hover mapping depends only on GlyphHeight and the pointer.
    const MemoryCell hover = m_view->Image1MouseMove(pointer.x(), pointer.y());
    QCOMPARE(hover.Column, column);
    QCOMPARE(hover.Row, row);
}

// Only the view's surface is drawn, with no widget shown, so the test runs without a GUI
// application.
QTEST_GUILESS_MAIN(MemoryViewTest)
#include "tst_memoryview.moc"
