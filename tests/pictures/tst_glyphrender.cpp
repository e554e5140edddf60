// Characters of an installed typeface drawn into a glyph's pixel matrix.

#include "support/rendertestfont.h"

#include "pictures/glyphrender.h"

#include <QTest>

using namespace kavrel;

// Registering these types lets QTest data columns carry a GlyphGeometry and a Placement by value.
Q_DECLARE_METATYPE(kavrel::GlyphGeometry)
Q_DECLARE_METATYPE(kavrel::Placement)

namespace {

// Counts the columns that hold at least one ink pixel at any height, so a blank bitmap gives 0.
// This compares how wide two letters are drawn, whatever their height.
int InkColumns(const GlyphBitmap& bitmap)
{
    int columns = 0;
    for (int x = 0; x < bitmap.Width(); ++x) {
        bool ink = false;
        for (int y = 0; y < bitmap.Height(); ++y)
            ink = ink || bitmap.Pixel(x, y);
        columns += ink ? 1 : 0;
    }
    return columns;
}

// Returns a copy of the same size with every pixel written rows lower. The baseline test compares
// a render with a lower baseline against this.
GlyphBitmap MovedDown(const GlyphBitmap& bitmap, int rows)
{
    GlyphBitmap moved(bitmap.Width(), bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x)
            moved.SetPixel(x, y + rows, bitmap.Pixel(x, y));
    }
    return moved;
}

// Blank columns left and right of the ink.
std::pair<int, int> SideGaps(const GlyphBitmap& bitmap)
{
    // Left starts at Width and right at -1, so the first ink pixel replaces both. A blank bitmap
    // therefore reports Width for both gaps.
    int left = bitmap.Width();
    int right = -1;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            if (bitmap.Pixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // The right gap counts back from the last column: width 24 with the rightmost ink at x 20
    // gives 24 - 1 - 20 = 3.
    return {left, bitmap.Width() - 1 - right};
}

} // namespace

// Each slot builds a GlyphRenderer from TestOptions and a geometry, renders single characters and
// checks the bitmap and its Missing and Clipped flags.
class GlyphRenderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void drawsIntoTheCellOfTheGeometry_data();
    void drawsIntoTheCellOfTheGeometry();
    void narrowLetterHasFewerInkColumns();
    void baselineMovesInkDownByItsRows_data();
    void baselineMovesInkDownByItsRows();
    void widerThanTheCellIsClipped_data();
    void widerThanTheCellIsClipped();
    void centredInkHasEqualSides();
    void boldAddsInk();
    void missingCharacterIsBlankAndMarked();
    void defaultBaselineKeepsDescendersInside();
};

// Runs once before every other slot and stops the whole run if the test family is absent, since
// every render below draws with it.
void GlyphRenderTest::initTestCase()
{
    QVERIFY2(QFontDatabase::hasFamily(TestFamily()), "DejaVu Sans Mono is not installed (fonts-dejavu-core)");
}

void GlyphRenderTest::drawsIntoTheCellOfTheGeometry_data()
{
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<int>("pixelSize");
    // Each pixel size is a few rows smaller than its cell height, so the letter fits. The widths
    // in the row names are eight pixels per unit of Ordinary's first argument.
    QTest::newRow("8x16") << GlyphGeometry::Ordinary(1, 16) << 13;
    QTest::newRow("16x20") << GlyphGeometry::Ordinary(2, 20) << 18;
    QTest::newRow("32x42") << GlyphGeometry::Ordinary(4, 42) << 40;
    QTest::newRow("sub") << GlyphGeometry::Subtitle() << 16;
}

void GlyphRenderTest::drawsIntoTheCellOfTheGeometry()
{
    QFETCH(GlyphGeometry, geometry);
    QFETCH(int, pixelSize);
    RenderOptions options = TestOptions(pixelSize, 0);
    // The baseline comes from the same font at the same pixel size and from the cell height, so it
    // is fitted to each geometry.
    options.Baseline = DefaultBaseline(RenderFont(options.Family, pixelSize, false), geometry.Height);
    GlyphRenderer renderer(options, geometry);
    const RenderedGlyph glyph = renderer.Render(U'H');
    // The bitmap always has the cell's full size, whatever the ink covers.
    QCOMPARE(glyph.Bitmap.Width(), geometry.WidthPixels());
    QCOMPARE(glyph.Bitmap.Height(), geometry.Height);
    QVERIFY(!glyph.Missing);
    QVERIFY(!glyph.Clipped);
    QVERIFY(InkCount(glyph.Bitmap) > 0);
}

// Both letters get a cell of the same width, so only the drawn strokes can tell them apart.
void GlyphRenderTest::narrowLetterHasFewerInkColumns()
{
    GlyphRenderer renderer(TestOptions(13, 11), GlyphGeometry::Ordinary(1, 16));
    const RenderedGlyph narrow = renderer.Render(U'I');
    const RenderedGlyph wide = renderer.Render(U'W');
    // Both renders must be unclipped so that the counts cover whole letters, not letters cut at
    // the cell edge.
    QVERIFY(!narrow.Clipped && !wide.Clipped);
    QVERIFY2(InkColumns(narrow.Bitmap) < InkColumns(wide.Bitmap),
             qPrintable(QStringLiteral("I %1, W %2").arg(InkColumns(narrow.Bitmap)).arg(InkColumns(wide.Bitmap))));
}

void GlyphRenderTest::baselineMovesInkDownByItsRows_data()
{
    QTest::addColumn<char32_t>("character");
    QTest::addColumn<int>("rows");
    QTest::newRow("A 1") << char32_t{U'A'} << 1;
    QTest::newRow("A 4") << char32_t{U'A'} << 4;
    QTest::newRow("g 3") << char32_t{U'g'} << 3;
    QTest::newRow("Zhe 2") << char32_t{U'\u0416'} << 2;
}

void GlyphRenderTest::baselineMovesInkDownByItsRows()
{
    QFETCH(char32_t, character);
    QFETCH(int, rows);
    // A cell 24 high leaves room for the lowest baseline used here, 12 + 4 = 16, at pixel size 14.
    const GlyphGeometry geometry = GlyphGeometry::Ordinary(2, 24);
    GlyphRenderer high(TestOptions(14, 12), geometry);
    GlyphRenderer low(TestOptions(14, 12 + rows), geometry);
    const RenderedGlyph before = high.Render(character);
    const RenderedGlyph after = low.Render(character);
    QVERIFY(!before.Clipped && !after.Clipped);
    QVERIFY(InkCount(before.Bitmap) > 0);
    // Only a pure shift passes, because the bitmaps must match pixel for pixel. The baseline must
    // not change the glyph's shape or its column.
    QCOMPARE(after.Bitmap, MovedDown(before.Bitmap, rows));
}

void GlyphRenderTest::widerThanTheCellIsClipped_data()
{
    QTest::addColumn<Placement>("placement");
    QTest::newRow("left") << Placement::Left;
    QTest::newRow("centred") << Placement::Centred;
}

void GlyphRenderTest::widerThanTheCellIsClipped()
{
    QFETCH(Placement, placement);
    // At pixel size 24, 'W' is wider than an 8-column cell under either placement, while the thin
    // '|' still fits.
    RenderOptions options = TestOptions(24, 30);
    options.Horizontal = placement;
    GlyphRenderer renderer(options, GlyphGeometry::Ordinary(1, 42));
    const RenderedGlyph wide = renderer.Render(U'W');
    QVERIFY(wide.Clipped);
    // A clipped glyph keeps the part that fits instead of coming out blank.
    QVERIFY(InkCount(wide.Bitmap) > 0);
    QVERIFY(!renderer.Render(U'|').Clipped);
}

void GlyphRenderTest::centredInkHasEqualSides()
{
    RenderOptions options = TestOptions(13, 11);
    options.Horizontal = Placement::Centred;
    GlyphRenderer renderer(options, GlyphGeometry::Ordinary(3, 16));
    // Narrow and wide characters together in a 24-column cell.
    for (const char32_t character : {U'I', U'W', U'.', U'|'}) {
        const auto [left, right] = SideGaps(renderer.Render(character).Bitmap);
        // The right gap may exceed the left by one, when the spare columns are odd, but never the
        // other way round.
        QVERIFY2(right - left == 0 || right - left == 1,
                 qPrintable(QStringLiteral("%1: %2 left, %3 right").arg(QChar(character)).arg(left).arg(right)));
    }
}

void GlyphRenderTest::boldAddsInk()
{
    RenderOptions options = TestOptions(13, 11);
    GlyphRenderer regular(options, GlyphGeometry::Ordinary(1, 16));
    options.Bold = true;
    GlyphRenderer bold(options, GlyphGeometry::Ordinary(1, 16));
    // The options are the same apart from Bold, so any extra ink comes from bold alone.
    QVERIFY(InkCount(bold.Render(U'H').Bitmap) > InkCount(regular.Render(U'H').Bitmap));
}

void GlyphRenderTest::missingCharacterIsBlankAndMarked()
{
    GlyphRenderer renderer(TestOptions(13, 11), GlyphGeometry::Ordinary(1, 16));
    // The test needs a code point past 'A' that the face has no glyph for, and it fails if there
    // is none.
    const std::optional<char32_t> gap = FirstGapAfter(U'A');
    QVERIFY(gap);
    const RenderedGlyph missing = renderer.Render(*gap);
    QVERIFY(missing.Missing);
    QCOMPARE(InkCount(missing.Bitmap), 0);
    // No other typeface stands in, not even for a common CJK character.
    QVERIFY(renderer.Render(U'\u4E00').Missing);
    // The code point just below the gap is still drawn, so Missing marks the one character and not
    // a whole range.
    QVERIFY(!renderer.Render(*gap - 1).Missing);
}

void GlyphRenderTest::defaultBaselineKeepsDescendersInside()
{
    for (const int height : {16, 20, 24}) {
        // The pixel size is four below the cell height, and the placeholder baseline 0 is replaced
        // by the default for that cell.
        RenderOptions options = TestOptions(height - 4, 0);
        options.Baseline = DefaultBaseline(RenderFont(options.Family, options.PixelSize, false), height);
        GlyphRenderer renderer(options, GlyphGeometry::Ordinary(2, height));
        // 'g' and 'j' reach below the baseline and the ring of 'Å' reaches highest, which tests
        // both edges of the cell.
        for (const char32_t character : {U'g', U'j', U'A', U'\u00C5'})
            QVERIFY2(!renderer.Render(character).Clipped, qPrintable(QStringLiteral("height %1").arg(height)));
    }
}

// QTEST_MAIN creates a GUI application object, which Qt's font rendering needs. The other tests
// use the GUI-less form.
QTEST_MAIN(GlyphRenderTest)
#include "tst_glyphrender.moc"
