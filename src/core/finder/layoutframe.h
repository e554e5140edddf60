#pragma once

#include "core/glyphs/glyphmodel.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kavrel {

// The finder looks only for the heights and widths the editor can show.
inline constexpr int MinGlyphHeight = MinimumHeight;
inline constexpr int MaxGlyphHeight = MaximumHeight;
inline constexpr int MaxGlyphWidthBytes = MaximumWidthBytes;

// A layout's view of the byte stream: how one pixel row of a glyph lies
// under the next, and the period at which byte columns repeat.
struct LayoutFrame {
    GlyphGeometry Geometry;
    int RowStride = 1;   // bytes from a row to the next in the same byte column
    int ColumnBytes = 1; // period of the byte columns in the stream
    int GlyphBytes = 1;

    static LayoutFrame Of(const GlyphGeometry& geometry);
    // The period of the stream at which this layout's rows repeat: a
    // column's height in the ordinary layout, a whole glyph in the subtitle one.
    int Period() const { return ColumnBytes; }
};

// A glyph's pixel rows as words, the leftmost pixel in the highest bit
// used, so that whole rows are compared and counted at once.
using GlyphRows = std::array<std::uint64_t, MaxGlyphHeight>;

// Reads the glyph at `glyph` (GlyphBytes bytes) into the first Height rows.
// The stages call these for every glyph they look at, so they are inline.
inline void ReadGlyphRows(const LayoutFrame& frame, const std::uint8_t* glyph, GlyphRows& rows)
{
    const GlyphGeometry& geometry = frame.Geometry;
    if (geometry.WidthBytes == 1) {
        for (int row = 0; row < geometry.Height; ++row)
            rows[static_cast<std::size_t>(row)] = glyph[row];
        return;
    }
    // Where GlyphGeometry::ByteIndex puts a row's byte columns: a column's
    // height apart in the ordinary layout, side by side in the subtitle one.
    const int columnStride = geometry.Layout == GlyphLayout::Ordinary ? geometry.Height : 1;
    for (int row = 0; row < geometry.Height; ++row) {
        std::uint64_t word = 0;
        for (int column = 0; column < geometry.WidthBytes; ++column)
            word = word << 8 | glyph[column * columnStride + row * frame.RowStride];
        rows[static_cast<std::size_t>(row)] = word;
    }
}

// The rows of a glyph that hold any ink, row 0 in bit 0.
inline std::uint64_t InkedRows(const GlyphRows& rows, int height)
{
    std::uint64_t mask = 0;
    for (int row = 0; row < height; ++row)
        mask |= static_cast<std::uint64_t>(rows[static_cast<std::size_t>(row)] != 0) << row;
    return mask;
}
// The pixel columns any row of a glyph inks, as the rows hold them.
inline std::uint64_t InkedColumns(const GlyphRows& rows, int height)
{
    std::uint64_t mask = 0;
    for (int row = 0; row < height; ++row)
        mask |= rows[static_cast<std::size_t>(row)];
    return mask;
}

// What most stages read of a glyph: the rows and the pixel columns that
// hold any ink.
struct GlyphInk {
    std::uint64_t Rows = 0;    // row 0 in bit 0
    std::uint64_t Columns = 0; // as GlyphRows hold them
};

inline GlyphInk InkOf(const GlyphRows& rows, int height)
{
    return {InkedRows(rows, height), InkedColumns(rows, height)};
}

// The ink of the glyph that starts at `at` in `bytes`, which hold it all:
// read 16 rows at a time where its byte columns follow each other and
// enough bytes follow it, and row by row elsewhere.
GlyphInk InkAt(const LayoutFrame& frame, std::span<const std::uint8_t> bytes, std::size_t at);

// A byte column's rows as bits, row r in bit r: those that ink its first
// (leftmost) pixel, its last, any, and the first alone.
struct ColumnRows {
    std::uint64_t FirstPixel = 0;
    std::uint64_t LastPixel = 0;
    std::uint64_t Inked = 0;
    std::uint64_t FirstPixelOnly = 0;

    bool operator==(const ColumnRows&) const = default;
};

// The rows of the byte column of `height` bytes at `at` in `bytes`, which
// hold it all: read 16 at a time where enough bytes follow it.
ColumnRows RowsOf(std::span<const std::uint8_t> bytes, std::size_t at, int height);

// Strokes from the last pixel of one byte column into the first pixel of
// the next, one row up or down included.
inline int StrokesCrossing(const ColumnRows& left, const ColumnRows& right)
{
    return std::popcount(left.LastPixel & (right.FirstPixel | right.FirstPixel << 1 | right.FirstPixel >> 1));
}

// One pixel row of the glyph at `glyph`, as ReadGlyphRows reads it.
inline std::uint64_t GlyphRow(const LayoutFrame& frame, const std::uint8_t* glyph, int row)
{
    const GlyphGeometry& geometry = frame.Geometry;
    const int columnStride = geometry.Layout == GlyphLayout::Ordinary ? geometry.Height : 1;
    std::uint64_t word = 0;
    for (int column = 0; column < geometry.WidthBytes; ++column)
        word = word << 8 | glyph[column * columnStride + row * frame.RowStride];
    return word;
}

// How many different inked rows a glyph has.
int DistinctInkedRows(const GlyphRows& rows, int height);

// Blank places strictly between the first and the last set bit of `mask`:
// ink that is cut in two by a wrong grid shows as such a gap. Inline, so
// that the bit counting callers get the processor's own count.
inline int InnerGaps(std::uint64_t mask)
{
    if (mask == 0)
        return 0;
    const int span = 64 - std::countl_zero(mask) - std::countr_zero(mask);
    return span - std::popcount(mask);
}

} // namespace kavrel
