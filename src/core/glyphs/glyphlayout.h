#pragma once

#include "core/glyphs/glyphmodel.h"

#include <cstdint>

namespace kavrel {

// Where the glyphs of a run lie: they follow each other without a gap.

// Where glyph `index` of a run of glyphs of `geometry` starting at
// `runStart` lies. It may lie outside the image; callers check.
std::int64_t GlyphOffsetInRun(std::int64_t runStart, std::int64_t index, const GlyphGeometry& geometry);

// How many whole glyphs of `geometry` lie from `offset` to the end of an
// image of `imageSize` bytes; 0 when the offset lies outside it.
std::int64_t WholeGlyphsToTheEnd(std::int64_t imageSize, std::int64_t offset, const GlyphGeometry& geometry);

} // namespace kavrel
