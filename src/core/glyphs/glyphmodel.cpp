/*
 * Implements glyph geometry and the mapping of pixels to bytes. ByteIndex is the only place that
 * turns a byte column and pixel row into a byte. DecodeGlyph and EncodeGlyph both walk every
 * column and row through it and split each byte into 8 pixels with PixelMask. GlyphBitmap keeps
 * one byte per pixel and checks bounds on each read and write. Layout names, preset heights and
 * editor settings come from the header's constants.
 */
#include "core/glyphs/glyphmodel.h"

#include <algorithm>

namespace kavrel {

std::optional<int> PresetHeightIndex(int height)
{
    const auto preset = std::ranges::find(PresetHeights, height);
    if (preset == PresetHeights.end())
        return std::nullopt;
    // The place is the distance from the start of the array, so a height of 24 gives 2.
    return static_cast<int>(preset - PresetHeights.begin());
}

const char* LayoutName(GlyphLayout layout)
{
    // Any layout other than Ordinary gets the subtitle name.
    return layout == GlyphLayout::Ordinary ? OrdinaryLayout : SubtitleLayout;
}

std::optional<GlyphLayout> LayoutNamed(std::string_view name)
{
    if (name == OrdinaryLayout)
        return GlyphLayout::Ordinary;
    if (name == SubtitleLayout)
        return GlyphLayout::Subtitle;
    return std::nullopt;
}

GlyphSettings SettingsFor(const GlyphGeometry& geometry)
{
    if (geometry.Layout == GlyphLayout::Subtitle)
        return GlyphSettings{8 * MinimumWidthBytes, geometry.ByteCount()};
    return GlyphSettings{geometry.WidthPixels(), geometry.Height};
}

GlyphGeometry GlyphGeometry::Ordinary(int widthBytes, int height)
{
    return GlyphGeometry{GlyphLayout::Ordinary, widthBytes, height};
}

GlyphGeometry GlyphGeometry::Subtitle()
{
    return GlyphGeometry{GlyphLayout::Subtitle, SubtitleWidthBytes, SubtitleRows};
}

bool GlyphGeometry::IsValid() const
{
    // A subtitle geometry is valid only when it is exactly 2 bytes by 18 rows.
    if (Layout == GlyphLayout::Subtitle)
        return *this == Subtitle();
    return IsGlyphWidth(WidthBytes) && IsGlyphHeight(Height);
}

int GlyphGeometry::ByteIndex(int column, int row) const
{
    // With 2 byte columns and 20 rows, column 1, row 3 is byte 1 × 20 + 3 = 23 in the ordinary
    // layout. In the subtitle layout it is byte 2 × 3 + 1 = 7.
    return Layout == GlyphLayout::Ordinary ? column * Height + row : WidthBytes * row + column;
}

GlyphBitmap::GlyphBitmap(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0)
{
}

bool GlyphBitmap::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    // Pixels are stored row-major, one byte each, at y × width + x.
    return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] != 0;
}

void GlyphBitmap::SetPixel(int x, int y, bool ink)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] = ink;
}

GlyphBitmap DecodeGlyph(const GlyphGeometry& geometry, std::span<const std::uint8_t> bytes)
{
    GlyphBitmap bitmap(geometry.WidthPixels(), geometry.Height);
    for (int column = 0; column < geometry.WidthBytes; ++column) {
        for (int row = 0; row < geometry.Height; ++row) {
            const auto index = static_cast<std::size_t>(geometry.ByteIndex(column, row));
            // Bytes past the end of the span read as 0, so a short span decodes with its missing
            // rows or columns blank.
            const std::uint8_t value = index < bytes.size() ? bytes[index] : 0;
            for (int k = 0; k < 8; ++k)
                bitmap.SetPixel(8 * column + k, row, (value & PixelMask(k)) != 0);
        }
    }
    return bitmap;
}

std::vector<std::uint8_t> EncodeGlyph(const GlyphGeometry& geometry, const GlyphBitmap& bitmap)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(geometry.ByteCount()), 0);
    for (int column = 0; column < geometry.WidthBytes; ++column) {
        for (int row = 0; row < geometry.Height; ++row) {
            std::uint8_t value = 0;
            for (int k = 0; k < 8; ++k) {
                if (bitmap.Pixel(8 * column + k, row))
                    value |= PixelMask(k);
            }
            // Every byte is written, so bytes of the result that no pixel sets stay 0.
            bytes[static_cast<std::size_t>(geometry.ByteIndex(column, row))] = value;
        }
    }
    return bytes;
}

} // namespace kavrel
