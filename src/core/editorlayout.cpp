/*
 * Maps editor positions to image addresses using wrapping 32-bit arithmetic. It turns grid pixels
 * into a glyph byte and bit, turns memory-view cells into their first byte, and gives the sizes of
 * the navigation steps.
 */
#include "core/editorlayout.h"

#include "core/glyphs/wrappedaddress.h"

namespace kavrel {

std::int32_t GlyphByteOffset(const EditorState& state, int column, int row)
{
    return AddWrapped(state.SymbolAddress, state.Geometry().ByteIndex(column, row));
}

EditorHit EditorPointerToByte(const EditorState& state, int x, int y)
{
    // Each glyph pixel is ZoomFactor (8) screen pixels. For y 100 the row is 12; for x 200 the
    // byte column is 200/64 = 3, and the bit is (200-192)/8 = 1. The & 0xFF keeps both below 256.
    const int row = (y / ZoomFactor) & 0xFF;
    const int column = (x / (8 * ZoomFactor)) & 0xFF;
    EditorHit hit;
    hit.ByteAddress = GlyphByteOffset(state, column, row);
    hit.Bit = (x - 8 * ZoomFactor * column) / ZoomFactor;
    return hit;
}

std::int32_t CellAddress(const EditorState& state, int column, int row)
{
    // Cells are numbered down each column first: cell (2, 3) lies 6*2+3 = 15 glyph heights past
    // PageAddress.
    return AddWrapped(state.PageAddress, MultiplyWrapped(std::int64_t{MemoryViewRows} * column + row, state.GlyphHeight));
}

std::int32_t PageByteCount(const EditorState& state)
{
    return MultiplyWrapped(MemoryViewColumns * MemoryViewRows, state.GlyphHeight);
}

std::int32_t ColumnStep(const EditorState& state)
{
    return state.GlyphHeight;
}

std::int32_t GlyphStep(const EditorState& state)
{
    return MultiplyWrapped(state.GlyphHeight, state.GlyphWidth);
}

std::int32_t PageStep(const EditorState& state)
{
    return PageByteCount(state);
}

} // namespace kavrel
