#pragma once

#include "core/glyphs/glyphmodel.h"

#include <array>
#include <cstddef>
#include <cstdint>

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
void ReadGlyphRows(const LayoutFrame& frame, const std::uint8_t* glyph, GlyphRows& rows);

// The rows of a glyph that hold any ink, row 0 in bit 0.
std::uint64_t InkedRows(const GlyphRows& rows, int height);
// The pixel columns any row of a glyph inks, as the rows hold them.
std::uint64_t InkedColumns(const GlyphRows& rows, int height);

// Blank places strictly between the first and the last set bit of `mask`:
// ink that is cut in two by a wrong grid shows as such a gap.
int InnerGaps(std::uint64_t mask);

} // namespace kavrel
