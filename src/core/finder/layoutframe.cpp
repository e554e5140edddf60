#include "core/finder/layoutframe.h"

#include "core/finder/bitwords.h"

#include <bit>

namespace kavrel {

LayoutFrame LayoutFrame::Of(const GlyphGeometry& geometry)
{
    LayoutFrame frame;
    frame.Geometry = geometry;
    frame.RowStride = geometry.ByteIndex(0, 1) - geometry.ByteIndex(0, 0);
    frame.GlyphBytes = geometry.ByteCount();
    const bool columnsFollow = geometry.WidthBytes == 1 || geometry.ByteIndex(1, 0) == geometry.Height;
    frame.ColumnBytes = columnsFollow ? geometry.Height : frame.GlyphBytes;
    return frame;
}

void ReadGlyphRows(const LayoutFrame& frame, const std::uint8_t* glyph, GlyphRows& rows)
{
    const GlyphGeometry& geometry = frame.Geometry;
    if (geometry.WidthBytes == 1) {
        for (int row = 0; row < geometry.Height; ++row)
            rows[static_cast<std::size_t>(row)] = glyph[row];
        return;
    }
    for (int row = 0; row < geometry.Height; ++row) {
        std::uint64_t word = 0;
        for (int column = 0; column < geometry.WidthBytes; ++column)
            word = word << 8 | glyph[geometry.ByteIndex(column, row)];
        rows[static_cast<std::size_t>(row)] = word;
    }
}

std::uint64_t InkedRows(const GlyphRows& rows, int height)
{
    std::uint64_t mask = 0;
    for (int row = 0; row < height; ++row)
        mask |= static_cast<std::uint64_t>(rows[static_cast<std::size_t>(row)] != 0) << row;
    return mask;
}

std::uint64_t InkedColumns(const GlyphRows& rows, int height)
{
    std::uint64_t mask = 0;
    for (int row = 0; row < height; ++row)
        mask |= rows[static_cast<std::size_t>(row)];
    return mask;
}

KAVREL_COUNTS_BITS int InnerGaps(std::uint64_t mask)
{
    if (mask == 0)
        return 0;
    const int span = 64 - std::countl_zero(mask) - std::countr_zero(mask);
    return span - std::popcount(mask);
}

} // namespace kavrel
