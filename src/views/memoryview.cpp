#include "views/memoryview.h"

#include "core/editorlayout.h"
#include "views/imagebytes.h"

namespace kavrel {

namespace {

// 16 cells of 8 pixels across, room for 6 cells of the tallest glyph down.
constexpr QSize MemoryBitmapSize(128, 261);
constexpr int CellWidth = 8;

} // namespace

MemoryView::MemoryView(const EditorState& state)
    : m_state(state)
    , m_surface(MemoryBitmapSize)
{
}

std::optional<QRect> MemoryView::Draw()
{
    if (!m_state.ImageStream)
        return std::nullopt;
    const int cellHeight = m_state.GlyphHeight;
    const std::optional<std::vector<std::uint8_t>> bytes =
        ReadShownBytes(*m_state.ImageStream, m_state.PageAddress, PageByteCount(m_state));
    m_unreadable = !bytes;

    const int width = CellWidth * MemoryViewColumns;
    const int height = MemoryViewRows * cellHeight;
    m_surface.EnsureCreated();
    m_surface.SetPenColor(clWhite);
    m_surface.SetBrushColor(clWhite);
    m_surface.Rectangle(0, 0, width, height);
    if (m_unreadable)
        return QRect(0, 0, width, height);

    // Cells run down each column first, as CellAddress counts them.
    std::size_t next = 0;
    for (int column = 0; column < MemoryViewColumns; ++column) {
        for (int cell = 0; cell < MemoryViewRows; ++cell) {
            for (int row = 0; row < cellHeight; ++row)
                DrawByteBits(m_surface, (*bytes)[next++], row, cell, column, cellHeight);
        }
    }

    // The lines go over the pixels: the leftmost pixel of cell columns 1 to
    // 15 and the top row of cell rows 1 to 5 show silver.
    m_surface.SetPenColor(clSilver);
    for (int column = 1; column < MemoryViewColumns; ++column) {
        m_surface.MoveToEx(CellWidth * column, 0);
        m_surface.LineTo(CellWidth * column, height);
    }
    for (int cell = 1; cell < MemoryViewRows; ++cell) {
        m_surface.MoveToEx(0, cell * cellHeight);
        m_surface.LineTo(width, cell * cellHeight);
    }
    return QRect(0, 0, width, height);
}

MemoryCell MemoryView::Image1MouseMove(int x, int y) const
{
    // Heights are 6 or more; the test only keeps a bad state from dividing by zero.
    return {x / CellWidth, m_state.GlyphHeight > 0 ? y / m_state.GlyphHeight : 0};
}

} // namespace kavrel
