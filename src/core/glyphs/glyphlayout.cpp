/*
 * Finds where glyphs lie in a run: each one starts ByteCount() bytes after the one before.
 */
#include "core/glyphs/glyphlayout.h"

namespace kavrel {

std::int64_t GlyphOffsetInRun(std::int64_t runStart, std::int64_t index, const GlyphGeometry& geometry)
{
    return runStart + index * geometry.ByteCount();
}

std::int64_t WholeGlyphsToTheEnd(std::int64_t imageSize, std::int64_t offset, const GlyphGeometry& geometry)
{
    if (offset < 0 || imageSize <= offset || geometry.ByteCount() <= 0)
        return 0;
    // The division drops a partial glyph at the end: from offset 5 in 100 bytes, 20-byte glyphs
    // give 4.
    return (imageSize - offset) / geometry.ByteCount();
}

} // namespace kavrel
