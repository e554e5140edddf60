/*
 * Checks DrawingSurface against GDI-style pixel rules. The bitmap is created lazily and starts
 * white. Rectangle fills with the brush inside a pen outline over a box whose right and bottom
 * edges are excluded. LineTo leaves out its end point and moves the current position. Coordinates
 * out of range, up to INT_MIN and INT_MAX, are clipped without overflow. Most tests compare
 * against Drawn, which lists every non-white pixel, so stray ink anywhere fails them. The last
 * test places the bits of a byte with DrawByteBits at the offsets the views use.
 */
#include "views/drawingsurface.h"

#include <QTest>

#include <climits>

using namespace kavrel;

// The GDI pixel rules the views are drawn with.
class DrawingSurfaceTest : public QObject {
    Q_OBJECT

private slots:
    void hasNoBitmapUntilCreated();
    void isCreatedAllWhiteAtItsSize_data();
    void isCreatedAllWhiteAtItsSize();
    void creatingAgainKeepsTheDrawing();
    void drawingCreatesTheBitmap();
    void rectangleHasPenOutlineAndBrushInterior_data();
    void rectangleHasPenOutlineAndBrushInterior();
    void smallRectanglesAreAllOutline();
    void rectangleIsClippedToTheBitmap();
    void pixelsKeepTheirRgbColour_data();
    void pixelsKeepTheirRgbColour();
    void pixelsOutsideAreIgnoredAndReadWhite_data();
    void pixelsOutsideAreIgnoredAndReadWhite();
    void lineStopsShortOfItsEnd_data();
    void lineStopsShortOfItsEnd();
    void lineContinuesFromItsEnd();
    void lineToItsOwnStartDrawsNothing();
    void linesOutsideTheBitmapAreClipped();
    void byteBitsLandAtTheirPixels_data();
    void byteBitsLandAtTheirPixels();
};

namespace {

// The pixels of `surface` that differ from white, as "x,y=colour" strings,
// so a test sees everything that was drawn and nothing more.
QStringList Drawn(const DrawingSurface& surface)
{
    QStringList drawn;
    // Scans row by row, top to bottom and left to right, so the list order is fixed; tests that
    // give expected pixels in drawing order must sort both lists first.
    for (int y = 0; y < surface.Size().height(); ++y) {
        for (int x = 0; x < surface.Size().width(); ++x) {
            if (surface.GetPixel(x, y) != clWhite)
                drawn << QStringLiteral("%1,%2=%3").arg(x).arg(y).arg(surface.GetPixel(x, y), 6, 16, QLatin1Char('0'));
        }
    }
    return drawn;
}

// Builds one entry in exactly Drawn's format, so expected lists compare as strings.
QString Pixel(int x, int y, QRgb colour)
{
    return QStringLiteral("%1,%2=%3").arg(x).arg(y).arg(colour, 6, 16, QLatin1Char('0'));
}

} // namespace

void DrawingSurfaceTest::hasNoBitmapUntilCreated()
{
    const DrawingSurface surface(QSize(33, 42));
    // A surface only records its size until something creates the bitmap.
    QVERIFY(!surface.IsCreated());
    QVERIFY(surface.Image().isNull());
    QCOMPARE(surface.Size(), QSize(33, 42));
}

void DrawingSurfaceTest::isCreatedAllWhiteAtItsSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("memory view") << QSize(128, 261);
    QTest::newRow("preview") << QSize(33, 42);
    QTest::newRow("editor grid") << QSize(256, 336);
}

void DrawingSurfaceTest::isCreatedAllWhiteAtItsSize()
{
    QFETCH(QSize, size);
    DrawingSurface surface(size);
    // EnsureCreated allocates the bitmap at the given size, in RGB32 and all white.
    surface.EnsureCreated();
    QVERIFY(surface.IsCreated());
    QCOMPARE(surface.Image().size(), size);
    QCOMPARE(surface.Image().format(), QImage::Format_RGB32);
    QCOMPARE(Drawn(surface), QStringList());
}

void DrawingSurfaceTest::creatingAgainKeepsTheDrawing()
{
    DrawingSurface surface(QSize(10, 10));
    surface.EnsureCreated();
    surface.SetPixel(4, 5, clBlack);
    // A second EnsureCreated must neither reallocate nor clear: the black pixel written between
    // the two calls survives.
    surface.EnsureCreated();
    QCOMPARE(surface.GetPixel(4, 5), clBlack);
}

void DrawingSurfaceTest::drawingCreatesTheBitmap()
{
    DrawingSurface surface(QSize(10, 10));
    // SetPixel creates the bitmap itself, with no EnsureCreated beforehand.
    surface.SetPixel(1, 1, clBlack);
    QVERIFY(surface.IsCreated());
    QCOMPARE(Drawn(surface), QStringList{Pixel(1, 1, clBlack)});
}

void DrawingSurfaceTest::rectangleHasPenOutlineAndBrushInterior_data()
{
    QTest::addColumn<QRect>("corners"); // x1, y1 and x2, y2 as given to Rectangle
    QTest::addColumn<QRect>("covered");
    // Rectangle excludes its right and bottom: corners 8,16 and 16,24 cover x 8 to 15 and y 16 to
    // 23, an 8 by 8 box.
    QTest::newRow("grid square") << QRect(QPoint(8, 16), QPoint(16, 24)) << QRect(8, 16, 8, 8);
    QTest::newRow("from the origin") << QRect(QPoint(0, 0), QPoint(5, 4)) << QRect(0, 0, 5, 4);
    // Swapped corners are normalised to the same box.
    QTest::newRow("corners swapped") << QRect(QPoint(16, 24), QPoint(8, 16)) << QRect(8, 16, 8, 8);
}

void DrawingSurfaceTest::rectangleHasPenOutlineAndBrushInterior()
{
    QFETCH(QRect, corners);
    QFETCH(QRect, covered);
    DrawingSurface surface(QSize(40, 40));
    surface.SetPenColor(clSilver);
    surface.SetBrushColor(clBlack);
    surface.Rectangle(corners.left(), corners.top(), corners.right(), corners.bottom());
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = covered.contains(x, y);
            // The outermost covered row and column on each side take the pen; everything strictly
            // inside takes the brush.
            const bool edge = x == covered.left() || x == covered.right() || y == covered.top() ||
                              y == covered.bottom();
            const QRgb expected = !inside ? clWhite : edge ? clSilver : clBlack;
            QVERIFY2(surface.GetPixel(x, y) == expected, qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        }
    }
}

void DrawingSurfaceTest::smallRectanglesAreAllOutline()
{
    DrawingSurface surface(QSize(10, 10));
    surface.SetPenColor(clSilver);
    surface.SetBrushColor(clBlack);
    // Corners 2,2 to 4,4 cover 2 by 2 pixels, all on the outline, so no brush shows; 6,6 to 7,7
    // covers only the pixel 6,6.
    surface.Rectangle(2, 2, 4, 4);
    surface.Rectangle(6, 6, 7, 7);
    surface.Rectangle(8, 1, 8, 5); // no width: nothing
    QCOMPARE(Drawn(surface), (QStringList{Pixel(2, 2, clSilver), Pixel(3, 2, clSilver), Pixel(2, 3, clSilver),
                                          Pixel(3, 3, clSilver), Pixel(6, 6, clSilver)}));
}

void DrawingSurfaceTest::rectangleIsClippedToTheBitmap()
{
    DrawingSurface surface(QSize(33, 42));
    surface.SetPenColor(clBlack);
    surface.SetBrushColor(clSilver);
    // The preview clears with the control's size, which may exceed the bitmap.
    surface.Rectangle(-5, -5, 100, 100);
    // Both corners of the bitmap fall inside the box, so the brush fills them.
    QCOMPARE(surface.GetPixel(0, 0), clSilver);
    QCOMPARE(surface.GetPixel(32, 41), clSilver);
    // Extreme corners check that clipping works without overflowing the width or height.
    surface.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    QCOMPARE(surface.GetPixel(16, 20), clSilver);
    // The box's right and bottom edges fall at 39 and 49, off the bitmap, so no outline appears
    // along the bitmap's last column and row: 32,40 is top edge, while 32,41 keeps the silver of
    // brush and earlier fill.
    surface.Rectangle(30, 40, 40, 50);
    QCOMPARE(surface.GetPixel(30, 40), clBlack);
    QCOMPARE(surface.GetPixel(32, 41), clSilver);
    QCOMPARE(surface.GetPixel(31, 41), clSilver);
    QCOMPARE(surface.GetPixel(32, 40), clBlack);
}

void DrawingSurfaceTest::pixelsKeepTheirRgbColour_data()
{
    QTest::addColumn<QRgb>("given");
    QTest::addColumn<QRgb>("read");
    QTest::newRow("black") << QRgb(clBlack) << QRgb(clBlack);
    QTest::newRow("silver") << QRgb(clSilver) << QRgb(clSilver);
    QTest::newRow("white") << QRgb(clWhite) << QRgb(clWhite);
    // Alpha is dropped, so only red, green and blue come back; 0x00000000 therefore reads as
    // clBlack.
    QTest::newRow("alpha bits dropped") << QRgb(0xFF123456) << QRgb(0x123456);
    QTest::newRow("transparent black is black") << QRgb(0x00000000) << QRgb(clBlack);
}

void DrawingSurfaceTest::pixelsKeepTheirRgbColour()
{
    QFETCH(QRgb, given);
    QFETCH(QRgb, read);
    DrawingSurface surface(QSize(8, 8));
    surface.EnsureCreated();
    // Writing silver first makes each case overwrite a non-white pixel, so an ignored write cannot
    // pass by matching the background.
    surface.SetPixel(7, 7, clSilver);
    surface.SetPixel(7, 7, given);
    QCOMPARE(surface.GetPixel(7, 7), read);
}

void DrawingSurfaceTest::pixelsOutsideAreIgnoredAndReadWhite_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::newRow("left") << QPoint(-1, 3);
    QTest::newRow("above") << QPoint(3, -1);
    QTest::newRow("right") << QPoint(8, 3);
    QTest::newRow("below") << QPoint(3, 8);
    // Extreme positions check that the bounds test itself cannot overflow.
    QTest::newRow("far right") << QPoint(INT_MAX, 0);
    QTest::newRow("far left") << QPoint(INT_MIN, INT_MIN);
}

void DrawingSurfaceTest::pixelsOutsideAreIgnoredAndReadWhite()
{
    QFETCH(QPoint, position);
    DrawingSurface surface(QSize(8, 8));
    surface.SetPixel(position.x(), position.y(), clBlack);
    QCOMPARE(Drawn(surface), QStringList());
    // Reading outside the bitmap yields white rather than failing.
    QCOMPARE(surface.GetPixel(position.x(), position.y()), clWhite);
}

void DrawingSurfaceTest::lineStopsShortOfItsEnd_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QStringList>("pixels");
    // The end point is never drawn: 1,2 to 4,2 colours x 1 to 3.
    QTest::newRow("rightwards") << QPoint(1, 2) << QPoint(4, 2)
                                << QStringList{Pixel(1, 2, clSilver), Pixel(2, 2, clSilver), Pixel(3, 2, clSilver)};
    // Going leftwards the start is still drawn and the end left out, so x 4 down to 2.
    QTest::newRow("leftwards") << QPoint(4, 2) << QPoint(1, 2)
                               << QStringList{Pixel(2, 2, clSilver), Pixel(3, 2, clSilver), Pixel(4, 2, clSilver)};
    QTest::newRow("downwards") << QPoint(3, 1) << QPoint(3, 4)
                               << QStringList{Pixel(3, 1, clSilver), Pixel(3, 2, clSilver), Pixel(3, 3, clSilver)};
    QTest::newRow("upwards") << QPoint(3, 4) << QPoint(3, 1)
                             << QStringList{Pixel(3, 2, clSilver), Pixel(3, 3, clSilver), Pixel(3, 4, clSilver)};
    // A one-step line colours only its start.
    QTest::newRow("one pixel") << QPoint(5, 5) << QPoint(6, 5) << QStringList{Pixel(5, 5, clSilver)};
    QTest::newRow("diagonal") << QPoint(0, 0) << QPoint(3, 3)
                              << QStringList{Pixel(0, 0, clSilver), Pixel(1, 1, clSilver), Pixel(2, 2, clSilver)};
    // The pixels nearest the ideal line; no column sits halfway between two rows.
    QTest::newRow("shallow") << QPoint(0, 0) << QPoint(6, 2)
                             << QStringList{Pixel(0, 0, clSilver), Pixel(1, 0, clSilver), Pixel(2, 1, clSilver),
                                            Pixel(3, 1, clSilver), Pixel(4, 1, clSilver), Pixel(5, 2, clSilver)};
    // From 1,7 to 3,1, x moves a third per row up: rows 6 and 5 give 1.33 and 1.67, drawn at 1 and
    // 2; row 2 gives 2.67, drawn at 3; row 1, the end, is left out.
    QTest::newRow("steep upwards") << QPoint(1, 7) << QPoint(3, 1)
                                   << QStringList{Pixel(1, 7, clSilver), Pixel(1, 6, clSilver), Pixel(2, 5, clSilver),
                                                  Pixel(2, 4, clSilver), Pixel(2, 3, clSilver), Pixel(3, 2, clSilver)};
}

void DrawingSurfaceTest::lineStopsShortOfItsEnd()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QStringList, pixels);
    DrawingSurface surface(QSize(8, 8));
    surface.SetPenColor(clSilver);
    surface.MoveToEx(from.x(), from.y());
    surface.LineTo(to.x(), to.y());
    QStringList drawn = Drawn(surface);
    // Drawn lists pixels row by row, while the data rows give them in drawing order.
    drawn.sort();
    pixels.sort();
    QCOMPARE(drawn, pixels);
}

void DrawingSurfaceTest::lineContinuesFromItsEnd()
{
    DrawingSurface surface(QSize(8, 8));
    surface.SetPenColor(clBlack);
    surface.MoveToEx(1, 1);
    surface.LineTo(3, 1);
    // The second LineTo starts at 3,1, where the first stopped, so it draws the corner the first
    // one left out.
    surface.LineTo(3, 3);
    QCOMPARE(Drawn(surface),
             (QStringList{Pixel(1, 1, clBlack), Pixel(2, 1, clBlack), Pixel(3, 1, clBlack), Pixel(3, 2, clBlack)}));
}

void DrawingSurfaceTest::lineToItsOwnStartDrawsNothing()
{
    DrawingSurface surface(QSize(8, 8));
    surface.SetPenColor(clBlack);
    surface.MoveToEx(2, 2);
    // A zero-length line has nothing before its end, so it draws nothing.
    surface.LineTo(2, 2);
    QCOMPARE(Drawn(surface), QStringList());
}

void DrawingSurfaceTest::linesOutsideTheBitmapAreClipped()
{
    DrawingSurface surface(QSize(8, 8));
    surface.SetPenColor(clBlack);
    // The memory view draws its lines down to the control's height, which
    // may be below the bitmap.
    surface.MoveToEx(2, 5);
    // Rows 5 to 7 of column 2 are drawn; the rest, below the bitmap, is dropped.
    surface.LineTo(2, 300);
    surface.MoveToEx(-100, 7);
    surface.LineTo(INT_MAX, 7);
    // Endpoints at INT_MIN and INT_MAX check that clipping arithmetic does not overflow; this
    // column lies wholly left of the bitmap.
    surface.MoveToEx(INT_MIN, INT_MIN);
    surface.LineTo(INT_MIN, INT_MAX);
    // This line and the next lie entirely outside and must draw nothing.
    surface.MoveToEx(-20, -20);
    surface.LineTo(-10, -5);
    surface.MoveToEx(1000, 1000);
    surface.LineTo(2000, 3000);
    QCOMPARE(Drawn(surface).size(), 3 + 8 - 1); // column 2 rows 5 to 7, and all of row 7
    QCOMPARE(surface.GetPixel(2, 5), clBlack);
    QCOMPARE(surface.GetPixel(0, 7), clBlack);
    QCOMPARE(surface.GetPixel(7, 7), clBlack);
}

void DrawingSurfaceTest::byteBitsLandAtTheirPixels_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("glyphHeight");
    QTest::addColumn<QList<QPoint>>("ink");
    // x is 8 * column plus the bit's place from the left, with 0x80 at place 0; y is block *
    // glyphHeight + row. So 0x81 in block 0, column 0, row 4 inks 0,4 and 7,4.
    QTest::newRow("81 in the preview") << 0x81 << 4 << 0 << 0 << 20 << QList<QPoint>{{0, 4}, {7, 4}};
    QTest::newRow("80 is the leftmost") << 0x80 << 0 << 0 << 1 << 20 << QList<QPoint>{{8, 0}};
    QTest::newRow("01 is the rightmost") << 0x01 << 0 << 0 << 3 << 20 << QList<QPoint>{{31, 0}};
    // 0x42 sets places 1 and 6; column 5 starts at x 40, and block 3 of height 20 plus row 2 gives
    // y 62.
    QTest::newRow("memory view block") << 0x42 << 2 << 3 << 5 << 20 << QList<QPoint>{{41, 62}, {46, 62}};
    QTest::newRow("zero paints nothing") << 0x00 << 1 << 1 << 1 << 6 << QList<QPoint>{};
}

void DrawingSurfaceTest::byteBitsLandAtTheirPixels()
{
    QFETCH(int, value);
    QFETCH(int, row);
    QFETCH(int, block);
    QFETCH(int, column);
    QFETCH(int, glyphHeight);
    QFETCH(QList<QPoint>, ink);
    DrawingSurface surface(QSize(128, 261));
    surface.EnsureCreated();
    surface.SetPixel(0, 1, clSilver); // clear bits leave what was there
    DrawByteBits(surface, static_cast<std::uint8_t>(value), row, block, column, glyphHeight);
    QList<QPoint> drawn;
    for (int y = 0; y < 261; ++y) {
        for (int x = 0; x < 128; ++x) {
            // Only black counts as ink, so the silver pixel at 0,1 is neither collected nor
            // allowed to be overwritten.
            if (surface.GetPixel(x, y) == clBlack)
                drawn << QPoint(x, y);
        }
    }
    QCOMPARE(drawn, ink);
    QCOMPARE(surface.GetPixel(0, 1), clSilver);
}

QTEST_GUILESS_MAIN(DrawingSurfaceTest)
#include "tst_drawingsurface.moc"
