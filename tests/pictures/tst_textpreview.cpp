// A line of text drawn with the image's own glyphs.

#include "support/testimage.h"

#include "core/image/imagestream.h"
#include "pictures/textpreview.h"

#include <QTest>

#include <memory>

using namespace kavrel;

// Lets geometries be QTest data columns fetched with QFETCH.
Q_DECLARE_METATYPE(kavrel::GlyphGeometry)

namespace {

// Length of the pattern file each test opens; glyph addresses past it fall outside the image.
constexpr int ImageSize = 4096;

// The picture put together from the fixture's glyphs by hand: glyph i of
// the text at cell i, every pixel scale x scale.
QImage Assembled(const QByteArray& image, const TextPreviewFont& font, const QList<uint>& codes, int scale)
{
    const int width = font.Geometry.WidthPixels();
    const int height = font.Geometry.Height;
    // The expected picture is white with black set pixels and cells side by side with no gap, so
    // DrawTextPreview must lay out and colour glyphs the same way to compare equal.
    QImage picture(int(codes.size()) * width * scale, height * scale, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int i = 0; i < codes.size(); ++i) {
        // A code's glyph lies (code − SymbolCode) glyphs past SymbolAddress: with address 100 and
        // symbol 'A', 'C' starts at 100 + 2 × ByteCount().
        const qint64 at = font.SymbolAddress + (qint64{codes.at(i)} - font.SymbolCode) * font.Geometry.ByteCount();
        const QByteArray bytes = image.mid(at, font.Geometry.ByteCount());
        const GlyphBitmap glyph = DecodeGlyph(
            font.Geometry, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()));
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < width * scale; ++x) {
                // Dividing by scale repeats each glyph pixel: at scale 2, picture column 5 and row
                // 3 read glyph pixel (2, 1).
                if (glyph.Pixel(x / scale, y / scale))
                    picture.setPixel(i * width * scale + x, y, qRgb(0, 0, 0));
            }
        }
    }
    return picture;
}

} // namespace

class TextPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void equalsTheAssembledGlyphs_data();
    void equalsTheAssembledGlyphs();
    void charactersOutsideTheFontShowAsBoxes_data();
    void charactersOutsideTheFontShowAsBoxes();
    void codePageTextUsesThePagesCodes_data();
    void codePageTextUsesThePagesCodes();
    void emptyTextGivesNoPicture();
    void scaleIsKeptWithinItsRange();
    void readsEachGlyphOnce();
    void showsWhatTheFileHoldsNow();

private:
    // The temporary file holding the pattern, and the stream opened on it; cleanup drops the
    // stream before the file it reads.
    std::unique_ptr<TestImage> m_file;
    std::unique_ptr<ImageStream> m_image;
};

void TextPreviewTest::init()
{
    // The same PatternBytes call in the tests rebuilds these bytes to assemble the expected
    // pictures.
    m_file = std::make_unique<TestImage>(test::PatternBytes(ImageSize));
    QVERIFY(m_file->IsValid());
    m_image = ImageStream::Open(m_file->Path().toStdString());
    QVERIFY(m_image);
}

void TextPreviewTest::cleanup()
{
    m_image.reset();
    m_file.reset();
}

void TextPreviewTest::equalsTheAssembledGlyphs_data()
{
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<int>("scale");
    for (const int scale : {1, 2}) {
        const QByteArray suffix = " x" + QByteArray::number(scale);
        QTest::newRow(("8x16" + suffix).constData()) << GlyphGeometry::Ordinary(1, 16) << scale;
        QTest::newRow(("24x20" + suffix).constData()) << GlyphGeometry::Ordinary(3, 20) << scale;
        // Each geometry at scales 1 and 2, the subtitle layout among them.
        QTest::newRow(("sub" + suffix).constData()) << GlyphGeometry::Subtitle() << scale;
    }
}

void TextPreviewTest::equalsTheAssembledGlyphs()
{
    QFETCH(GlyphGeometry, geometry);
    QFETCH(int, scale);
    const TextPreviewFont font{geometry, 100, U'A'};
    const QString text = QStringLiteral("CAB_BAD");
    const QImage picture = DrawTextPreview(*m_image, font, text, scale);
    QCOMPARE(picture.size(), QSize(7 * geometry.WidthPixels() * scale, geometry.Height * scale));
    // With no code page given, the text's Unicode values serve as the glyph codes.
    QCOMPARE(picture, Assembled(test::PatternBytes(ImageSize), font, text.toUcs4(), scale));
}

void TextPreviewTest::codePageTextUsesThePagesCodes_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<uint>>("codes");
    // Each row lists the codes the page gives its characters, one glyph per character, commas and
    // spaces included.
    QTest::newRow("866 Russian") << "IBM866" << QStringLiteral("ПРИВЕТ, мир")
                                 << QList<uint>{0x8F, 0x90, 0x88, 0x82, 0x85, 0x92, 0x2C, 0x20, 0xAC, 0xA8, 0xE0};
    QTest::newRow("koi8-r Russian") << "KOI8-R" << QStringLiteral("мир!")
                                    << QList<uint>{0xCD, 0xC9, 0xD2, 0x21};
    QTest::newRow("437 frame") << "IBM437" << QStringLiteral("╔═☺") << QList<uint>{0xC9, 0xCD, 0x01};
}

void TextPreviewTest::codePageTextUsesThePagesCodes()
{
    QFETCH(QString, page);
    QFETCH(QString, text);
    QFETCH(QList<uint>, codes);
    // A font of 256 glyphs from code 0 at 512 bytes in.
    const TextPreviewFont font{GlyphGeometry::Ordinary(1, 8), 512, 0, *CharacterMap::FromName(page)};
    const QImage picture = DrawTextPreview(*m_image, font, text, 2);
    // Assembling from the listed codes means each character must first be mapped through the page.
    QCOMPARE(picture, Assembled(test::PatternBytes(ImageSize), font, codes, 2));
}

void TextPreviewTest::charactersOutsideTheFontShowAsBoxes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("page");
    QTest::newRow("before the first glyph") << QStringLiteral("A!") << "Unicode";
    // U+0416 lies so far past 'A' that its glyph would start beyond the 4096-byte image.
    QTest::newRow("past the image") << QStringLiteral("A\u0416") << "Unicode";
    // "A" is code 41 in IBM866 as in Unicode; the page has no "é".
    QTest::newRow("not in the code page") << QStringLiteral("A\u00E9") << "IBM866";
}

void TextPreviewTest::charactersOutsideTheFontShowAsBoxes()
{
    QFETCH(QString, text);
    QFETCH(QString, page);
    // Glyph "A" at 32 bytes in: "!" lies before the image's start, U+0416
    // past its end.
    const TextPreviewFont font{GlyphGeometry::Ordinary(1, 16), 32, U'A', *CharacterMap::FromName(page)};
    const QImage picture = DrawTextPreview(*m_image, font, text, 1);
    // Two glyphs 8 pixels wide at scale 1; only the second, the one outside the font, is checked.
    QCOMPARE(picture.width(), 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 8; x < 16; ++x) {
            // A box is a white outermost ring, a black ring inside it and white within: (8, 5) is
            // edge and white, (9, 5) outline and black, (11, 5) white.
            const bool edge = x == 8 || x == 15 || y == 0 || y == 15;
            const bool outline = !edge && (x == 9 || x == 14 || y == 1 || y == 14);
            QCOMPARE(picture.pixel(x, y), outline ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
}

void TextPreviewTest::emptyTextGivesNoPicture()
{
    // No characters give a null image rather than an empty one.
    QVERIFY(DrawTextPreview(*m_image, TextPreviewFont{GlyphGeometry::Ordinary(1, 16)}, QString(), 2).isNull());
}

void TextPreviewTest::scaleIsKeptWithinItsRange()
{
    const TextPreviewFont font{GlyphGeometry::Ordinary(1, 16), 0, 32};
    // Two 8 × 16 glyphs drawn at 64 × 64 mean scale 9 was held to 4; at 16 × 16, scale 0 was
    // raised to 1.
    QCOMPARE(DrawTextPreview(*m_image, font, QStringLiteral("ab"), 9).size(), QSize(64, 64));
    QCOMPARE(DrawTextPreview(*m_image, font, QStringLiteral("ab"), 0).size(), QSize(16, 16));
}

void TextPreviewTest::readsEachGlyphOnce()
{
    const std::uint64_t reads = m_image->ReadCalls();
    // The text holds three different characters, a, b and space, so three reads mean each glyph is
    // read once per drawing however often it repeats.
    DrawTextPreview(*m_image, TextPreviewFont{GlyphGeometry::Ordinary(2, 20), 0, 32}, QStringLiteral("abba baa"), 1);
    QCOMPARE(m_image->ReadCalls() - reads, std::uint64_t{3});
}

void TextPreviewTest::showsWhatTheFileHoldsNow()
{
    const TextPreviewFont font{GlyphGeometry::Ordinary(1, 16), 0, 32};
    const QImage before = DrawTextPreview(*m_image, font, QStringLiteral("!"), 1);
    // '!' is code 33, one past the font's 32, so its glyph starts one glyph in; the 16 bytes of
    // 0xFF written at 16 cover it whole.
    const std::vector<std::uint8_t> solid(16, 0xFF);
    QVERIFY(m_image->Write(16, solid));
    const QImage after = DrawTextPreview(*m_image, font, QStringLiteral("!"), 1);
    // The second drawing must read the bytes again rather than reuse glyphs from the first.
    QVERIFY(before != after);
    QImage black(8, 16, QImage::Format_RGB32);
    black.fill(Qt::black);
    QCOMPARE(after, black);
}

QTEST_MAIN(TextPreviewTest)
#include "tst_textpreview.moc"
