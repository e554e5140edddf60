#pragma once

#include "core/editorstate.h"

#include <cstdint>

namespace kavrel {

// Where the editor state puts the grid's bytes, the memory view's cells and
// the buttons' steps, in both glyph layouts. Sums wrap as 32-bit two's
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

inline constexpr std::int32_t ByteStep = 1;
std::int32_t ColumnStep(const EditorState& state);
std::int32_t GlyphStep(const EditorState& state);
std::int32_t PageStep(const EditorState& state);

} // namespace kavrel
