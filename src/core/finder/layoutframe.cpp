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

KAVREL_COUNTS_BITS int InnerGaps(std::uint64_t mask)
{
    if (mask == 0)
        return 0;
    const int span = 64 - std::countl_zero(mask) - std::countr_zero(mask);
    return span - std::popcount(mask);
}

} // namespace kavrel
