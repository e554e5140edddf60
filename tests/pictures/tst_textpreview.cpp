// A line of text drawn with the image's own glyphs.

#include "support/testimage.h"

#include "core/image/imagestream.h"
#include "pictures/textpreview.h"

#include <QTest>

#include <memory>

using namespace kavrel;

Q_DECLARE_METATYPE(kavrel::GlyphGeometry)

namespace {

constexpr int ImageSize = 4096;

// The picture put together from the fixture's glyphs by hand: glyph i of
// the text at cell i, every pixel scale x scale.
QImage Assembled(const QByteArray& image, const TextPreviewFont& font, const QString& text, int scale)
{
    const int width = font.Geometry.WidthPixels();
    const int height = font.Geometry.Height;
    const QList<uint> codes = text.toUcs4();
    QImage picture(int(codes.size()) * width * scale, height * scale, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int i = 0; i < codes.size(); ++i) {
        const qint64 at = font.SymbolAddress + (qint64{codes.at(i)} - font.SymbolCode) * font.Geometry.ByteCount();
        const QByteArray bytes = image.mid(at, font.Geometry.ByteCount());
        const GlyphBitmap glyph = DecodeGlyph(
            font.Geometry, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()));
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < width * scale; ++x) {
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
    void emptyTextGivesNoPicture();
    void scaleIsKeptWithinItsRange();
    void readsEachGlyphOnce();
    void showsWhatTheFileHoldsNow();

private:
    std::unique_ptr<TestImage> m_file;
    std::unique_ptr<ImageStream> m_image;
};

void TextPreviewTest::init()
{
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
    QCOMPARE(picture, Assembled(test::PatternBytes(ImageSize), font, text, scale));
}

void TextPreviewTest::charactersOutsideTheFontShowAsBoxes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("before the first glyph") << QStringLiteral("A!");
    QTest::newRow("past the image") << QStringLiteral("A\u0416");
}

void TextPreviewTest::charactersOutsideTheFontShowAsBoxes()
{
    QFETCH(QString, text);
    // Glyph "A" at 32 bytes in: "!" lies before the image's start, U+0416
    // past its end.
    const TextPreviewFont font{GlyphGeometry::Ordinary(1, 16), 32, U'A'};
    const QImage picture = DrawTextPreview(*m_image, font, text, 1);
    QCOMPARE(picture.width(), 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 8; x < 16; ++x) {
            const bool edge = x == 8 || x == 15 || y == 0 || y == 15;
            const bool outline = !edge && (x == 9 || x == 14 || y == 1 || y == 14);
            QCOMPARE(picture.pixel(x, y), outline ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
}

void TextPreviewTest::emptyTextGivesNoPicture()
{
    QVERIFY(DrawTextPreview(*m_image, TextPreviewFont{GlyphGeometry::Ordinary(1, 16)}, QString(), 2).isNull());
}

void TextPreviewTest::scaleIsKeptWithinItsRange()
{
    const TextPreviewFont font{GlyphGeometry::Ordinary(1, 16), 0, 32};
    QCOMPARE(DrawTextPreview(*m_image, font, QStringLiteral("ab"), 9).size(), QSize(64, 64));
    QCOMPARE(DrawTextPreview(*m_image, font, QStringLiteral("ab"), 0).size(), QSize(16, 16));
}

void TextPreviewTest::readsEachGlyphOnce()
{
    const std::uint64_t reads = m_image->ReadCalls();
    DrawTextPreview(*m_image, TextPreviewFont{GlyphGeometry::Ordinary(2, 20), 0, 32}, QStringLiteral("abba baa"), 1);
    QCOMPARE(m_image->ReadCalls() - reads, std::uint64_t{3});
}

void TextPreviewTest::showsWhatTheFileHoldsNow()
{
    const TextPreviewFont font{GlyphGeometry::Ordinary(1, 16), 0, 32};
    const QImage before = DrawTextPreview(*m_image, font, QStringLiteral("!"), 1);
    const std::vector<std::uint8_t> solid(16, 0xFF);
    QVERIFY(m_image->Write(16, solid));
    const QImage after = DrawTextPreview(*m_image, font, QStringLiteral("!"), 1);
    QVERIFY(before != after);
    QImage black(8, 16, QImage::Format_RGB32);
    black.fill(Qt::black);
    QCOMPARE(after, black);
}

QTEST_MAIN(TextPreviewTest)
#include "tst_textpreview.moc"
