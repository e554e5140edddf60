#pragma once

#include "core/image/pixelmask.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kavrel {

// The one place that knows how a glyph's pixels lie in its bytes. Every view,
// import, export, render and scan reads and writes glyph bytes through it.
// Bit order: one byte holds 8 adjacent pixels, bit 7 the leftmost.

enum class GlyphLayout {
    Ordinary, // column by column: all rows of byte column 0, then column 1, ...
    Subtitle, // row by row, two bytes a row, 16 x 18 pixels
};

// The geometries the editor can show, the one set of limits that the
// window's controls, both command lines, font sheets and the finder's
// results are held to.
inline constexpr int MinimumWidthBytes = 1;
inline constexpr int MaximumWidthBytes = 4;
inline constexpr int MinimumHeight = 6;
inline constexpr int MaximumHeight = 42;
// The heights "Height" offers before "Custom", in its order.
inline constexpr std::array<int, 4> PresetHeights{19, 20, 24, 34};
inline constexpr int SubtitleWidthBytes = 2;
inline constexpr int SubtitleRows = 18;

constexpr bool IsGlyphWidth(int widthBytes)
{
    return widthBytes >= MinimumWidthBytes && widthBytes <= MaximumWidthBytes;
}

constexpr bool IsGlyphHeight(int height)
{
    return height >= MinimumHeight && height <= MaximumHeight;
}

// The place of `height` among PresetHeights; empty for any other height.
std::optional<int> PresetHeightIndex(int height);

// The layouts' names, as the editor state holds them and font sheets and
// the finder's output write them.
inline constexpr const char* OrdinaryLayout = "ORD";
inline constexpr const char* SubtitleLayout = "SUB";

// The layout's name; LayoutNamed() turns it back.
const char* LayoutName(GlyphLayout layout);
// Empty for a name that is neither.
std::optional<GlyphLayout> LayoutNamed(std::string_view name);

struct GlyphGeometry {
    GlyphLayout Layout = GlyphLayout::Ordinary;
    int WidthBytes = 1; // byte columns; always 2 in the subtitle layout
    int Height = 20;    // pixel rows; always 18 in the subtitle layout

    static GlyphGeometry Ordinary(int widthBytes, int height);
    static GlyphGeometry Subtitle();

    // A width and height within the limits above, or exactly the subtitle
    // glyph.
    bool IsValid() const;

    int WidthPixels() const { return 8 * WidthBytes; }
    int ByteCount() const { return WidthBytes * Height; }
    // Index, within the glyph's bytes, of the byte holding pixel row `row`
    // of byte column `column`.
    int ByteIndex(int column, int row) const;

    bool operator==(const GlyphGeometry&) const = default;
};

// The width and height settings the editor shows a glyph of a geometry
// with: its own in the ordinary layout; in the subtitle layout, whose
// glyph is fixed, the ones the editor takes with it, 8 pixels and the
// custom height of a whole glyph's bytes (36), so that a glyph step moves
// by one glyph. The finder reports these, and both command lines take
// them with --subtitle.
struct GlyphSettings {
    int WidthPixels = 8;
    int Height = 20;

    bool operator==(const GlyphSettings&) const = default;
};
GlyphSettings SettingsFor(const GlyphGeometry& geometry);

// A 1-bit picture of one glyph, row-major; true is ink.
class GlyphBitmap {
public:
    GlyphBitmap() = default;
    GlyphBitmap(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Pixels outside the bitmap read as blank and ignore writes.
    bool Pixel(int x, int y) const;
    void SetPixel(int x, int y, bool ink);

    bool operator==(const GlyphBitmap&) const = default;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_pixels;
};

// `bytes` holds at least geometry.ByteCount() bytes; missing ones read as 0.
GlyphBitmap DecodeGlyph(const GlyphGeometry& geometry, std::span<const std::uint8_t> bytes);
// The glyph's ByteCount() bytes; pixels of `bitmap` beyond the geometry are
// dropped, missing ones are blank.
std::vector<std::uint8_t> EncodeGlyph(const GlyphGeometry& geometry, const GlyphBitmap& bitmap);

} // namespace kavrel
