/*
 * Draws a line of text with glyphs read from the image. DrawTextPreview walks the text's code
 * points and looks each distinct character up once through ReadGlyph, which maps it to a glyph
 * index and an offset in the run and decodes the bytes there. Each glyph is painted enlarged, in
 * black, into a picture filled white. A character without a readable glyph gets the BoxOutline
 * cell instead.
 */
#include "pictures/textpreview.h"

#include "core/glyphs/glyphlayout.h"

#include <QColor>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace kavrel {

namespace {

// The glyph of a character, or nothing when the map lacks it, or its glyph
// lies outside the image or cannot be read.
std::optional<GlyphBitmap> ReadGlyph(ImageStream& image, const TextPreviewFont& font, std::int64_t imageSize,
                                     char32_t character)
{
    const auto index = font.Map.IndexOf(character, font.SymbolCode);
    // An empty index means the map gives the character no place in the run.
    if (!index)
        return std::nullopt;
    const std::int64_t glyphBytes = font.Geometry.ByteCount();
    const std::int64_t offset = GlyphOffsetInRun(font.SymbolAddress, *index, font.Geometry);
    // The glyph must lie wholly inside the image; imageSize is 0 when the size is unknown, and
    // then every glyph is refused.
    if (offset < 0 || offset + glyphBytes > imageSize)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(glyphBytes));
    if (!image.Read(offset, bytes))
        return std::nullopt;
    return DecodeGlyph(font.Geometry, bytes);
}

// The outline one pixel inside the cell's edge, so neighbouring boxes stay apart.
GlyphBitmap BoxOutline(int width, int height)
{
    GlyphBitmap box(width, height);
    // Rows 1 and height - 2 and columns 1 and width - 2 are set, leaving the outer ring blank: for
    // a cell 8 wide, x runs from 1 to 6.
    for (int x = 1; x < width - 1; ++x) {
        box.SetPixel(x, 1, true);
        box.SetPixel(x, height - 2, true);
    }
    for (int y = 1; y < height - 1; ++y) {
        box.SetPixel(1, y, true);
        box.SetPixel(width - 2, y, true);
    }
    return box;
}

} // namespace

QImage DrawTextPreview(ImageStream& image, const TextPreviewFont& font, const QString& text, int scale)
{
    const QList<uint> characters = text.toUcs4();
    // toUcs4 gives one entry per code point, so a surrogate pair counts as one character against
    // LongestPreviewText.
    if (characters.isEmpty() || characters.size() > LongestPreviewText)
        return QImage();
    scale = std::clamp(scale, MinimumPreviewScale, MaximumPreviewScale);
    const int width = font.Geometry.WidthPixels();
    const int height = font.Geometry.Height;
    const std::int64_t imageSize = image.Size().value_or(0);
    const GlyphBitmap box = BoxOutline(width, height);

    // Each character takes width × scale pixels: 3 characters in an 8-pixel cell at scale 2 make a
    // picture 48 pixels wide.
    QImage picture(static_cast<int>(characters.size()) * width * scale, height * scale, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    picture.fill(Qt::white);
    // Glyphs are kept per character, failed lookups included, so a repeated character is read from
    // the image once.
    std::map<char32_t, std::optional<GlyphBitmap>> glyphs;
    for (qsizetype index = 0; index < characters.size(); ++index) {
        const char32_t character = characters.at(index);
        auto found = glyphs.find(character);
        if (found == glyphs.end())
            found = glyphs.emplace(character, ReadGlyph(image, font, imageSize, character)).first;
        const GlyphBitmap& glyph = found->second ? *found->second : box;
        const int left = static_cast<int>(index) * width * scale;
        for (int y = 0; y < height * scale; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < width * scale; ++x) {
                // Integer division maps each output pixel back to its glyph pixel: at scale 3, x
                // from 0 to 2 all read glyph column 0. Only set pixels are painted; the rest keep
                // the white fill.
                if (glyph.Pixel(x / scale, y / scale))
                    line[left + x] = qRgb(0, 0, 0);
            }
        }
    }
    return picture;
}

} // namespace kavrel
