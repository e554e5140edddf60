#include "views/memoryview.h"

#include "core/glyphlayout.h"
#include "views/imagebytes.h"
#include "views/imagecontrol.h"

namespace kavrel {

namespace {

// 16 cells of 8 pixels across, room for 6 cells of the tallest glyph down.
constexpr QSize MemoryBitmapSize(128, 261);
constexpr int CellWidth = 8;

} // namespace

MemoryView::MemoryView(EditorState& state, ImageControl& control)
    : m_state(state)
    , m_control(control)
    , m_surface(MemoryBitmapSize)
{
    m_control.SetSurface(&m_surface);
}

void MemoryView::Draw()
{
    if (!m_state.ImageStream)
        return;
    const int cellHeight = m_state.GlyphHeight;
    const std::vector<std::uint8_t> bytes =
        ReadShownBytes(*m_state.ImageStream, m_state.PageAddress, PageByteCount(m_state));

    const int width = CellWidth * MemoryViewColumns;
    const int height = MemoryViewRows * cellHeight;
    m_surface.EnsureCreated();
    m_surface.SetPenColor(clWhite);
    m_surface.SetBrushColor(clWhite);
    m_surface.Rectangle(0, 0, width, height);

    // Cells run down each column first, as CellAddress counts them.
    std::size_t next = 0;
    for (int column = 0; column < MemoryViewColumns; ++column) {
        for (int cell = 0; cell < MemoryViewRows; ++cell) {
            for (int row = 0; row < cellHeight; ++row)
                DrawByteBits(m_surface, bytes[next++], row, cell, column, cellHeight);
        }
    }

    // Left, top and width stay where the window put them.
    m_control.resize(m_control.width(), height);

    // The lines go over the pixels: the leftmost pixel of cell columns 1 to
    // 15 and the top row of cell rows 1 to 5 show silver.
    m_surface.SetPenColor(clSilver);
    for (int column = 1; column < MemoryViewColumns; ++column) {
        m_surface.MoveToEx(CellWidth * column, 0);
        m_surface.LineTo(CellWidth * column, m_control.height());
    }
    for (int cell = 1; cell < MemoryViewRows; ++cell) {
        m_surface.MoveToEx(0, cell * cellHeight);
        m_surface.LineTo(width, cell * cellHeight);
    }
    m_control.update();
}

void MemoryView::Image1MouseMove(int x, int y)
{
    m_state.HoverColumn = x / CellWidth;
    // Heights are 6 or more; the test only keeps a bad state from dividing by zero.
    if (m_state.GlyphHeight > 0)
        m_state.HoverRow = y / m_state.GlyphHeight;
}

} // namespace kavrel
