/*
 * Implements a lazily created RGB bitmap with GDI-like drawing. Each drawing call first makes sure
 * the bitmap exists, then reduces its shape to row spans that FillSpan clips to the bitmap, so
 * reversed or far-off coordinates never write outside it. Colours are stored opaque and read back
 * as 24-bit values, so callers can compare them with clBlack, clWhite and clSilver. The pen, brush
 * and current point persist between calls, and LineTo starts from the point MoveToEx or the
 * previous LineTo left.
 */
#include "views/drawingsurface.h"

#include "core/glyphs/glyphmodel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace kavrel {

namespace {

QRgb Opaque(QRgb colour)
{
    // Sets the alpha byte to full and keeps the 24 colour bits.
    return 0xFF000000u | (colour & 0xFFFFFFu);
}

} // namespace

DrawingSurface::DrawingSurface(QSize size)
    : m_size(size)
{
}

void DrawingSurface::EnsureCreated()
{
    // An existing bitmap keeps its contents; only the first call fills it white.
    if (!m_image.isNull())
        return;
    m_image = QImage(m_size, QImage::Format_RGB32);
    m_image.fill(Opaque(clWhite));
}

void DrawingSurface::FillSpan(std::int64_t y, std::int64_t x1, std::int64_t x2, QRgb colour)
{
    // Coordinates are 64-bit so that x + 1 or a distant end point cannot overflow int; rows
    // outside the bitmap are dropped and columns clamped to [0, width).
    if (y < 0 || y >= m_image.height())
        return;
    const std::int64_t from = std::max<std::int64_t>(x1, 0);
    const std::int64_t to = std::min<std::int64_t>(x2, m_image.width());
    if (from >= to)
        return;
    auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(static_cast<int>(y)));
    std::fill(line + from, line + to, Opaque(colour));
}

void DrawingSurface::Rectangle(int x1, int y1, int x2, int y2)
{
    EnsureCreated();
    // GDI orders the corners itself.
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    // A rectangle of zero width or height draws nothing.
    if (x1 == x2 || y1 == y2)
        return;
    const int top = std::max(y1, 0);
    const int bottom = std::min(y2, m_image.height());
    for (int y = top; y < bottom; ++y) {
        // Example Rectangle(0, 0, 3, 3): rows 0 and 2 take the pen across columns 0 to 2; row 1
        // takes the pen at columns 0 and 2 and the brush at column 1. Rows are clipped first, so
        // an edge row outside the bitmap is not drawn.
        if (y == y1 || y == y2 - 1) {
            FillSpan(y, x1, x2, m_pen);
            continue;
        }
        FillSpan(y, x1, std::int64_t{x1} + 1, m_pen);
        // When x2 is x1 + 1 this span is empty and the two pen spans cover the single column.
        FillSpan(y, std::int64_t{x1} + 1, std::int64_t{x2} - 1, m_brush);
        FillSpan(y, std::int64_t{x2} - 1, x2, m_pen);
    }
}

void DrawingSurface::SetPixel(int x, int y, QRgb colour)
{
    EnsureCreated();
    FillSpan(y, x, std::int64_t{x} + 1, colour);
}

void DrawingSurface::SetBytePixels(int x, int y, std::uint8_t value, QRgb colour)
{
    EnsureCreated();
    // A zero byte sets no pixel.
    if (value == 0 || y < 0 || y >= m_image.height())
        return;
    auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
    for (int k = 0; k < 8; ++k) {
        const std::int64_t column = std::int64_t{x} + k;
        // Columns are checked one by one, so a byte partly past the left or right edge still draws
        // its visible bits.
        if ((value & PixelMask(k)) && column >= 0 && column < m_image.width())
            line[column] = Opaque(colour);
    }
}

QRgb DrawingSurface::GetPixel(int x, int y) const
{
    // valid() is also false for a null bitmap, so reading before the first draw gives white.
    if (!m_image.valid(x, y))
        return clWhite;
    // The alpha byte is masked off so the value equals the 24-bit colour constants.
    return m_image.pixel(x, y) & 0xFFFFFFu;
}

void DrawingSurface::MoveToEx(int x, int y)
{
    m_current = QPoint(x, y);
}

void DrawingSurface::LineTo(int x, int y)
{
    EnsureCreated();
    const QPoint start = m_current;
    // The end point becomes the current point although it is not drawn, so a following LineTo
    // starts, and draws, from there.
    m_current = QPoint(x, y);
    const std::int64_t startX = start.x();
    const std::int64_t startY = start.y();
    // From (10, 5) to (3, 5) fills columns 4 to 10; from (3, 5) to (10, 5) fills 3 to 9: the end
    // point is left out either way.
    if (startY == y) {
        // Straight lines, the only ones the views draw, are clipped as spans
        // so that far-off end points cost nothing.
        if (x >= startX)
            FillSpan(y, startX, x, m_pen);
        else
            FillSpan(y, std::int64_t{x} + 1, startX + 1, m_pen);
        return;
    }
    if (startX == x) {
        // Vertical lines likewise include the start row and exclude the end row, with the range
        // clipped to the bitmap before the loop.
        const std::int64_t from = std::max<std::int64_t>(y > startY ? startY : std::int64_t{y} + 1, 0);
        const std::int64_t to = std::min<std::int64_t>(y > startY ? y : startY + 1, m_image.height());
        for (std::int64_t row = from; row < to; ++row)
            FillSpan(row, x, std::int64_t{x} + 1, m_pen);
        return;
    }
    // Bresenham, stopping one pixel short of the end point.
    std::int64_t px = startX;
    std::int64_t py = startY;
    const std::int64_t dx = std::abs(std::int64_t{x} - px);
    const std::int64_t dy = -std::abs(std::int64_t{y} - py);
    const int sx = x > px ? 1 : -1;
    const int sy = y > py ? 1 : -1;
    // Example (0, 0) to (3, 1): dx 3, dy -1, error 2; the loop sets (0, 0), (1, 0) and (2, 1),
    // then stops on reaching (3, 1) without setting it.
    std::int64_t error = dx + dy;
    const std::int64_t width = m_image.width();
    const std::int64_t height = m_image.height();
    while (px != x || py != y) {
        // Both coordinates only ever move one way: once outside and heading
        // away, the line cannot come back.
        if ((px < 0 && sx < 0) || (px >= width && sx > 0) || (py < 0 && sy < 0) || (py >= height && sy > 0))
            break;
        FillSpan(py, px, px + 1, m_pen);
        const std::int64_t doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            px += sx;
        }
        if (doubled <= dx) {
            error += dx;
            py += sy;
        }
    }
}

void DrawByteBits(DrawingSurface& surface, std::uint8_t value, int row, int block, int column, int glyphHeight)
{
    // `column` counts bytes, so each byte spans eight pixel columns; `block` steps down by whole
    // glyph heights.
    surface.SetBytePixels(8 * column, row + block * glyphHeight, value, clBlack);
}

} // namespace kavrel
