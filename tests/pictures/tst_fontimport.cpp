// A font file's glyphs put into a run of the image's glyphs by character.

#include "support/testimage.h"

#include "core/image/imagestream.h"
#include "pictures/fontimport.h"

#include <QTest>

#include <memory>

using namespace kavrel;

// These declarations let QFETCH carry Placement and FontGlyph values in the data tables.
Q_DECLARE_METATYPE(kavrel::Placement)
Q_DECLARE_METATYPE(kavrel::FontGlyph)

namespace {

// The image has 8192 bytes, and refusedOutsideTheImage places its glyphs relative to this size.
constexpr int ImageSize = 8192;

// A bitmap with the given rows of ink ('#'), one string a row.
GlyphBitmap Picture(const QByteArrayList& rows)
{
    GlyphBitmap bitmap(int(rows.first().size()), int(rows.size()));
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows[y].size(); ++x)
            bitmap.SetPixel(x, y, rows[y][x] == '#');
    }
    return bitmap;
}

// Builds a font glyph from a picture, its left and bottom offsets and the characters it serves.
FontGlyph Glyph(const QByteArrayList& rows, int left, int bottom, std::vector<char32_t> characters)
{
    return FontGlyph{Picture(rows), left, bottom, std::move(characters)};
}

} // namespace

class FontImportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void glyphStandsOnTheBaseline_data();
    void glyphStandsOnTheBaseline();
    void eachGlyphGoesWhereItsCharacterIs();
    void defaultBaselineCentresTheFontsRows_data();
    void defaultBaselineCentresTheFontsRows();
    void refusedOutsideTheImage();

private:
    std::unique_ptr<TestImage> m_file;
    std::unique_ptr<ImageStream> m_image;
};

// Each test gets a fresh pattern-filled image file, opened as a stream, so that a test can compare
// the file with the pattern afterwards.
void FontImportTest::init()
{
    m_file = std::make_unique<TestImage>(test::PatternBytes(ImageSize));
    QVERIFY(m_file->IsValid());
    m_image = ImageStream::Open(m_file->Path().toStdString());
    QVERIFY(m_image);
}

void FontImportTest::cleanup()
{
    // The stream is closed before the file object it reads goes away.
    m_image.reset();
    m_file.reset();
}

void FontImportTest::glyphStandsOnTheBaseline_data()
{
    QTest::addColumn<FontGlyph>("glyph");
    QTest::addColumn<int>("baseline");
    QTest::addColumn<Placement>("horizontal");
    QTest::addColumn<QByteArrayList>("cell");
    QTest::addColumn<bool>("clipped");
    // A 2 × 2 stem with left 1 and bottom 0: at baseline 3 its bottom row sits on row 3 and it
    // starts at column 1, filling rows 2 and 3.
    const FontGlyph stem = Glyph({"##", "##"}, 1, 0, {});
    QTest::newRow("left on row 3") << stem << 3 << Placement::Left
                                   << QByteArrayList{"....", "....", ".##.", ".##."} << false;
    // Centring a 2-pixel bitmap in an 8-pixel cell leaves (8 − 2) / 2 = 3 columns on its left, so
    // the ink lands at column 3, which the shifted expectation reads at x = 1.
    QTest::newRow("centred") << Glyph({"#."}, 0, 0, {}) << 1 << Placement::Centred
                             << QByteArrayList{"....", ".#.."} << false;
    // A bottom of −1 lowers the glyph one row, so with baseline 1 its three rows fill rows 0 to 2.
    QTest::newRow("below the baseline") << Glyph({"#", "#", "#"}, 0, -1, {}) << 1 << Placement::Left
                                        << QByteArrayList{"#...", "#...", "#..."} << false;
    // Four rows standing on row 1 would cover rows −2 to 1; the two above the cell are cut, which
    // sets Clipped, and left 3 puts the ink in column 3.
    QTest::newRow("taller than the cell") << Glyph({"#", "#", "#", "#"}, 3, 0, {}) << 1 << Placement::Left
                                          << QByteArrayList{"...#", "...#"} << true;
    QTest::newRow("wider than the cell") << Glyph({"##########"}, 0, 0, {}) << 0 << Placement::Left
                                         << QByteArrayList{"####", "...."} << true;
    // Only columns 2 to 5 of the 10-pixel bar are checked here, and they are ink, with Clipped
    // set.
    QTest::newRow("wider, centred") << Glyph({"##########"}, 0, 0, {}) << 0 << Placement::Centred
                                    << QByteArrayList{"####", "...."} << true;
}

void FontImportTest::glyphStandsOnTheBaseline()
{
    QFETCH(FontGlyph, glyph);
    QFETCH(int, baseline);
    QFETCH(Placement, horizontal);
    QFETCH(QByteArrayList, cell);
    QFETCH(bool, clipped);
    // A 4-pixel-wide cell is no geometry of the image; the bitmap is cut to it.
    const GlyphGeometry geometry = GlyphGeometry::Ordinary(1, int(cell.size()) < 6 ? 6 : int(cell.size()));
    const RenderedGlyph placed = PlaceFontGlyph(glyph, geometry, baseline, horizontal);
    QCOMPARE(placed.Clipped, clipped);
    QVERIFY(!placed.Missing);
    for (int y = 0; y < cell.size(); ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool ink = cell[y][x] == '#';
            // Centring is over the 8-pixel cell: shift the expectation.
            const int shifted = horizontal == Placement::Centred ? x + 2 : x;
            QVERIFY2(placed.Bitmap.Pixel(shifted, y) == ink, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
}

void FontImportTest::eachGlyphGoesWhereItsCharacterIs()
{
    FontFile font;
    font.Width = 8;
    font.Height = 8;
    font.Ascent = 8;
    // In IBM866, Б is code 0x81, and the Latin and Cyrillic capital A are 0x41 and 0x80, so this
    // font covers three codes.
    font.Glyphs.push_back(Glyph({"########"}, 0, 7, {U'Б'}));
    // One glyph for two characters.
    font.Glyphs.push_back(Glyph({"#......."}, 0, 0, {U'A', U'А'}));
    FontImportRequest request;
    request.Geometry = GlyphGeometry::Ordinary(1, 8);
    request.SymbolAddress = 0x400;
    request.SymbolCode = 0;
    request.Count = 256;
    request.Map = *CharacterMap::FromName(QStringLiteral("IBM866"));
    const RenderBatch batch = PlanFontImport(*m_image, font, request);
    QCOMPARE(batch.Problem, RenderProblem::None);
    QCOMPARE(batch.Offset, qint64{0x400});
    QCOMPARE(batch.Items.size(), std::size_t{256});
    // 256 codes minus the three the font covers leaves 253 missing.
    QCOMPARE(batch.Missing, 253);
    const QByteArray original = test::PatternBytes(ImageSize);
    // After starts at the symbol address 0x400, and a glyph one byte wide and 8 rows high takes 8
    // bytes, so code N begins at N × 8.
    auto glyphAt = [&](int code) {
        return QByteArray(reinterpret_cast<const char*>(batch.After.data()) + code * 8, 8);
    };
    // One row of ink with bottom 0 lands on the last row, row 7, and its leftmost pixel is the
    // high bit 0x80; the full row with bottom 7 lands on row 0 as 0xFF.
    QCOMPARE(glyphAt(0x41), QByteArray("\0\0\0\0\0\0\0\x80", 8));
    QCOMPARE(glyphAt(0x80), QByteArray("\0\0\0\0\0\0\0\x80", 8));
    QCOMPARE(glyphAt(0x81), QByteArray("\xff\0\0\0\0\0\0\0", 8));
    // Everything else keeps its bytes.
    QCOMPARE(glyphAt(0x42), original.mid(0x400 + 0x42 * 8, 8));
    QCOMPARE(glyphAt(0xFF), original.mid(0x400 + 0xFF * 8, 8));
    // Planning leaves the file as it was; the new bytes are only in the batch.
    QCOMPARE(m_file->Contents(), original);
}

void FontImportTest::defaultBaselineCentresTheFontsRows_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("ascent");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("baseline");
    // The expected rows fit ascent − 1 plus half the difference in height, halved toward zero, and
    // at most the cell's last row: 11, 11 + 2 = 13, 11 − 1 = 10, and for the tall font 25 − 12 =
    // 13, which is held to row 7.
    QTest::newRow("same height") << 16 << 12 << 16 << 11;
    QTest::newRow("cell 4 rows taller") << 16 << 12 << 20 << 13;
    QTest::newRow("cell 3 rows shorter") << 16 << 12 << 13 << 10;
    QTest::newRow("font much taller") << 32 << 26 << 8 << 7;
}

void FontImportTest::defaultBaselineCentresTheFontsRows()
{
    QFETCH(int, height);
    QFETCH(int, ascent);
    QFETCH(int, cell);
    QFETCH(int, baseline);
    FontFile font;
    font.Height = height;
    font.Ascent = ascent;
    QCOMPARE(DefaultImportBaseline(font, cell), baseline);
}

void FontImportTest::refusedOutsideTheImage()
{
    FontFile font;
    font.Width = 8;
    font.Height = 8;
    font.Ascent = 8;
    FontImportRequest request;
    request.Geometry = GlyphGeometry::Ordinary(1, 16);
    // With 16 bytes a glyph, the address leaves room for 100 glyphs before the end of the image,
    // but 256 are asked for.
    request.SymbolAddress = ImageSize - 16 * 100;
    request.Count = 256;
    QCOMPARE(PlanFontImport(*m_image, font, request).Problem, RenderProblem::PastImageEnd);
    // A refused plan leaves the file untouched.
    QCOMPARE(m_file->Contents(), test::PatternBytes(ImageSize));
}

QTEST_GUILESS_MAIN(FontImportTest)
#include "tst_fontimport.moc"
