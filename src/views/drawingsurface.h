#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>

namespace kavrel {

// 24-bit RGB colours the views draw with.
inline constexpr QRgb clBlack = 0x000000;
inline constexpr QRgb clWhite = 0xFFFFFF;
inline constexpr QRgb clSilver = 0xC0C0C0;

// A fixed-size bitmap with the few GDI-style drawing operations the views
// rely on, pixel for pixel: rectangles exclude their right and bottom edge,
// lines stop short of their end point.
class DrawingSurface {
public:
    explicit DrawingSurface(QSize size);

    // The bitmap comes into being, all white, the first time a view draws.
    void EnsureCreated();
    bool IsCreated() const { return !m_image.isNull(); }
    const QImage& Image() const { return m_image; }
    QSize Size() const { return m_size; }

    void SetPenColor(QRgb colour) { m_pen = colour; }
    void SetBrushColor(QRgb colour) { m_brush = colour; }
    QRgb PenColor() const { return m_pen; }

    // Outline in the pen colour, interior in the brush colour, covering
    // columns x1 to x2 - 1 and rows y1 to y2 - 1.
    void Rectangle(int x1, int y1, int x2, int y2);
    void SetPixel(int x, int y, QRgb colour);
    // Sets the pixels (x + k, y) whose bit 7 - k of `value` is set; the
    // others stay. One call per byte keeps page redraws cheap.
    void SetBytePixels(int x, int y, std::uint8_t value, QRgb colour);
    // The pixel's colour as a 24-bit RGB value; white outside the bitmap.
    QRgb GetPixel(int x, int y) const;
    void MoveToEx(int x, int y);
    // A line in the pen colour from the current point up to, not including, (x, y).
    void LineTo(int x, int y);

private:
    // Columns x1 to x2 - 1 of row y, clipped to the bitmap.
    void FillSpan(std::int64_t y, std::int64_t x1, std::int64_t x2, QRgb colour);

    QSize m_size;
    QImage m_image;
    QRgb m_pen = clBlack;
    QRgb m_brush = clWhite;
    QPoint m_current;
};

// Paints the set bits of one byte as black pixels at true size: pixel column
// k of the byte at x = 8 * column + k, y = row + block * glyphHeight.
void DrawByteBits(DrawingSurface& surface, std::uint8_t value, int row, int block, int column, int glyphHeight);

} // namespace kavrel
