/*
 * Checks how glyph bitmaps map to and from their bytes, and which geometries, heights and layout
 * names the model accepts. DecodeGlyph turns a geometry's bytes into a GlyphBitmap and EncodeGlyph
 * turns it back, so most tests build one side, convert it and compare. In an ordinary glyph each
 * 8-pixel byte column is stored as Height consecutive bytes, with the leftmost pixel in the top
 * bit. A subtitle glyph is 16 x 18 pixels, stored two bytes a row. The remaining tests cover
 * validity ranges, the places of preset heights, the ORD and SUB names, and the editor settings a
 * geometry maps to.
 */
#include "core/glyphs/glyphmodel.h"

#include <QTest>

#include <numeric>

using namespace kavrel;

// Lets GlyphGeometry serve as a QTest data column.
Q_DECLARE_METATYPE(kavrel::GlyphGeometry)

class TestGlyphModel : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void pixelLandsInItsByte_data();
    void pixelLandsInItsByte();
    void shortInputReadsBlank();
    void bitmapLargerThanGlyphIsCut();
    void validGeometries_data();
    void validGeometries();
    void presetHeightsKeepTheirPlaces_data();
    void presetHeightsKeepTheirPlaces();
    void layoutNamesBothWays();
    void settingsShowTheGeometry_data();
    void settingsShowTheGeometry();
};

void TestGlyphModel::roundTrip_data()
{
    QTest::addColumn<GlyphGeometry>("geometry");
    // Covers widths of 1 to 4 bytes (8 to 32 pixels) at 6 and 42, the smallest and largest valid
    // heights.
    for (int width = 1; width <= 4; ++width) {
        for (int height : {6, 42}) {
            const QByteArray name = "ord " + QByteArray::number(8 * width) + "x" + QByteArray::number(height);
            QTest::newRow(name.constData()) << GlyphGeometry::Ordinary(width, height);
        }
    }
    QTest::newRow("sub") << GlyphGeometry::Subtitle();
}

// Every byte value in every position survives decode then encode.
void TestGlyphModel::roundTrip()
{
    QFETCH(GlyphGeometry, geometry);
    // The pattern i * 37 + 11, cut to 8 bits, repeats only every 256 bytes because 37 is odd, so
    // every byte of a glyph of at most 168 bytes differs and a misplaced byte shows.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(geometry.ByteCount()));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const GlyphBitmap bitmap = DecodeGlyph(geometry, bytes);
    // The decoded size is 8 pixels per width byte by Height rows, and 16 x 18 for a subtitle
    // glyph.
    QCOMPARE(bitmap.Width(), geometry.WidthPixels());
    QCOMPARE(bitmap.Height(), geometry.Height);
    QCOMPARE(EncodeGlyph(geometry, bitmap), bytes);
}

void TestGlyphModel::pixelLandsInItsByte_data()
{
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("byteIndex");
    QTest::addColumn<int>("value");
    // Row 5 of the right half of a 16 x 20 glyph is byte 25; pixel column 8 is its bit 7.
    QTest::newRow("ord 16x20 right half") << GlyphGeometry::Ordinary(2, 20) << 8 << 5 << 25 << 0x80;
    // Pixel 7 is the lowest bit, 0x01, of row 5's byte.
    QTest::newRow("ord 8x6 last pixel") << GlyphGeometry::Ordinary(1, 6) << 7 << 5 << 5 << 0x01;
    // Pixel column 24 starts the fourth byte column at byte 3 * 42 = 126, and lands there as its
    // top bit.
    QTest::newRow("ord 32x42 last column") << GlyphGeometry::Ordinary(4, 42) << 24 << 0 << 126 << 0x80;
    // Subtitle rows are 2 bytes each, so the right byte of row 5 is 5 * 2 + 1 = 11.
    QTest::newRow("sub right byte row 5") << GlyphGeometry::Subtitle() << 8 << 5 << 11 << 0x80;
    // The left byte of row 17 is 34, and pixel 6 is bit 7 - 6 = 1, value 0x02.
    QTest::newRow("sub left byte row 17") << GlyphGeometry::Subtitle() << 6 << 17 << 34 << 0x02;
}

void TestGlyphModel::pixelLandsInItsByte()
{
    QFETCH(GlyphGeometry, geometry);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, byteIndex);
    QFETCH(int, value);
    GlyphBitmap bitmap(geometry.WidthPixels(), geometry.Height);
    // Only one pixel is set, so every other byte must encode to zero.
    bitmap.SetPixel(x, y, true);
    const std::vector<std::uint8_t> bytes = EncodeGlyph(geometry, bitmap);
    std::vector<std::uint8_t> expected(bytes.size(), 0);
    expected[static_cast<std::size_t>(byteIndex)] = static_cast<std::uint8_t>(value);
    QCOMPARE(bytes, expected);
    // Decoding the bytes must give back the same single-pixel bitmap.
    QCOMPARE(DecodeGlyph(geometry, bytes), bitmap);
}

void TestGlyphModel::shortInputReadsBlank()
{
    const GlyphGeometry geometry = GlyphGeometry::Ordinary(1, 6);
    // Three bytes are given for a 6-byte glyph: rows 0 to 2 come from them, and rows 3 to 5 must
    // decode blank.
    const std::vector<std::uint8_t> three{0xFF, 0x81, 0x01};
    const GlyphBitmap bitmap = DecodeGlyph(geometry, three);
    // 0x81 on row 1 lights pixels 0 and 7 and no others.
    QVERIFY(bitmap.Pixel(0, 1) && bitmap.Pixel(7, 1) && !bitmap.Pixel(3, 1));
    for (int y = 3; y < 6; ++y) {
        for (int x = 0; x < 8; ++x)
            QVERIFY(!bitmap.Pixel(x, y));
    }
}

void TestGlyphModel::bitmapLargerThanGlyphIsCut()
{
    // A 40 x 50 bitmap is larger than the 8 x 6 cell, and encoding keeps only the pixels inside
    // the cell: six 0xFF bytes.
    GlyphBitmap big(40, 50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 40; ++x)
            big.SetPixel(x, y, true);
    }
    const std::vector<std::uint8_t> bytes = EncodeGlyph(GlyphGeometry::Ordinary(1, 6), big);
    QCOMPARE(bytes, std::vector<std::uint8_t>(6, 0xFF));
}

void TestGlyphModel::validGeometries_data()
{
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<bool>("valid");
    // Ordinary glyphs are valid for heights of 6 to 42 and widths of 1 to 4 bytes.
    QTest::newRow("ord 8 x 6") << GlyphGeometry::Ordinary(1, 6) << true;
    QTest::newRow("ord 32 x 42") << GlyphGeometry::Ordinary(4, 42) << true;
    QTest::newRow("ord 16 x 20") << GlyphGeometry::Ordinary(2, 20) << true;
    QTest::newRow("ord 16 x 18, the subtitle's size") << GlyphGeometry::Ordinary(2, 18) << true;
    QTest::newRow("ord 8 x 5") << GlyphGeometry::Ordinary(1, 5) << false;
    QTest::newRow("ord 8 x 43") << GlyphGeometry::Ordinary(1, 43) << false;
    QTest::newRow("ord 0 wide") << GlyphGeometry::Ordinary(0, 20) << false;
    QTest::newRow("ord 40 wide") << GlyphGeometry::Ordinary(5, 20) << false;
    QTest::newRow("ord negative height") << GlyphGeometry::Ordinary(1, -20) << false;
    // A subtitle geometry is valid only at 2 bytes wide and 18 rows; the layout alone is not
    // enough.
    QTest::newRow("sub") << GlyphGeometry::Subtitle() << true;
    QTest::newRow("sub 8 wide") << GlyphGeometry{GlyphLayout::Subtitle, 1, 18} << false;
    QTest::newRow("sub 20 rows") << GlyphGeometry{GlyphLayout::Subtitle, 2, 20} << false;
}

void TestGlyphModel::validGeometries()
{
    QFETCH(GlyphGeometry, geometry);
    QFETCH(bool, valid);
    QCOMPARE(geometry.IsValid(), valid);
}

void TestGlyphModel::presetHeightsKeepTheirPlaces_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("place");
    // Heights 19, 20, 24 and 34 take places 0 to 3, and any other height has none, even a valid
    // one like 36.
    QTest::newRow("19") << 19 << 0;
    QTest::newRow("20") << 20 << 1;
    QTest::newRow("24") << 24 << 2;
    QTest::newRow("34") << 34 << 3;
    QTest::newRow("custom 36") << 36 << -1;
    QTest::newRow("custom 6") << 6 << -1;
    QTest::newRow("custom 42") << 42 << -1;
    QTest::newRow("out of range") << 0 << -1;
}

// Places of "Height"'s items; any other height goes to "Custom".
void TestGlyphModel::presetHeightsKeepTheirPlaces()
{
    QFETCH(int, height);
    QFETCH(int, place);
    // value_or(-1) turns the missing place of a custom height into -1 for the comparison.
    QCOMPARE(PresetHeightIndex(height).value_or(-1), place);
    // Every preset must itself pass IsGlyphHeight.
    for (const int preset : PresetHeights)
        QVERIFY(IsGlyphHeight(preset));
}

void TestGlyphModel::layoutNamesBothWays()
{
    QCOMPARE(QString::fromLatin1(LayoutName(GlyphLayout::Ordinary)), QStringLiteral("ORD"));
    QCOMPARE(QString::fromLatin1(LayoutName(GlyphLayout::Subtitle)), QStringLiteral("SUB"));
    QCOMPARE(LayoutNamed("ORD"), std::optional<GlyphLayout>(GlyphLayout::Ordinary));
    QCOMPARE(LayoutNamed("SUB"), std::optional<GlyphLayout>(GlyphLayout::Subtitle));
    // Names must match exactly: other case, a trailing blank, the long forms and the empty text
    // are all refused.
    for (const char* other : {"", "ord", "Sub", "ORD ", "ORDINARY", "SUBTITLE"})
        QVERIFY2(!LayoutNamed(other), other);
}

void TestGlyphModel::settingsShowTheGeometry_data()
{
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<int>("widthPixels");
    QTest::addColumn<int>("height");
    QTest::newRow("8 x 16") << GlyphGeometry::Ordinary(1, 16) << 8 << 16;
    QTest::newRow("32 x 42") << GlyphGeometry::Ordinary(4, 42) << 32 << 42;
    // A glyph step with these settings moves by one 36-byte subtitle glyph.
    QTest::newRow("subtitle") << GlyphGeometry::Subtitle() << 8 << 36;
}

// The width and height settings the editor shows a geometry's glyphs with.
void TestGlyphModel::settingsShowTheGeometry()
{
    QFETCH(GlyphGeometry, geometry);
    QFETCH(int, widthPixels);
    QFETCH(int, height);
    // SettingsFor gives the width and height the editor uses; for a subtitle that is 8 pixels by
    // 36 rows.
    const GlyphSettings settings = SettingsFor(geometry);
    QCOMPARE(settings.WidthPixels, widthPixels);
    QCOMPARE(settings.Height, height);
    // The settings' height must be one the editor accepts, 36 included.
    QVERIFY(IsGlyphHeight(settings.Height));
    // Width bytes times height must equal ByteCount, so one step moves one glyph: 4 * 42 = 168,
    // and 1 * 36 = 36 for a subtitle.
    QCOMPARE(settings.WidthPixels / 8 * settings.Height, geometry.ByteCount());
}

QTEST_GUILESS_MAIN(TestGlyphModel)
#include "tst_glyphmodel.moc"
