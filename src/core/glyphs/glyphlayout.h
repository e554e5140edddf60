#pragma once

#include "core/editorstate.h"
#include "core/glyphs/glyphmodel.h"

#include <cstdint>

namespace kavrel {

// Address arithmetic of both glyph layouts. Sums wrap as 32-bit two's
// complement, as the addresses are signed 32-bit offsets.

inline constexpr int MemoryViewColumns = 16;
inline constexpr int MemoryViewRows = 6;
inline constexpr int ZoomFactor = 8;

// Offset of the byte holding pixel row `row` of byte column `column`.
std::int32_t GlyphByteOffset(const EditorState& state, int column, int row);

struct EditorHit {
    std::int32_t ByteAddress = 0;
    std::int32_t Bit = 0; // pixel column, 0 = leftmost = bit 7
};
// The byte and bit column under grid position (x, y); x and y are never negative.
EditorHit EditorPointerToByte(const EditorState& state, int x, int y);

// First byte of the memory-view cell at (column, row) of the page.
std::int32_t CellAddress(const EditorState& state, int column, int row);
std::int32_t PageByteCount(const EditorState& state);

// Where glyph `index` of a run of glyphs of `geometry` starting at
// `runStart` lies: the glyphs follow each other without a gap. It may lie
// outside the image; callers check.
std::int64_t GlyphOffsetInRun(std::int64_t runStart, std::int64_t index, const GlyphGeometry& geometry);

// How many whole glyphs of `geometry` lie from `offset` to the end of an
// image of `imageSize` bytes; 0 when the offset lies outside it.
std::int64_t WholeGlyphsToTheEnd(std::int64_t imageSize, std::int64_t offset, const GlyphGeometry& geometry);

inline constexpr std::int32_t ByteStep = 1;
std::int32_t ColumnStep(const EditorState& state);
std::int32_t GlyphStep(const EditorState& state);
std::int32_t PageStep(const EditorState& state);

} // namespace kavrel
