/*
 * Draws the enlarged glyph grid and handles the pointer over it. DrawEditor reads the shown glyph
 * once and paints each pixel as a square, Image3MouseMove names the byte and bit under a point,
 * and Image3Click flips one square. Image3Click decides from the surface's colours what DrawEditor
 * last painted, so it relies on that drawing and on the silver pen DrawEditor leaves set.
 */
#include "views/editorgrid.h"

#include "core/editorlayout.h"
#include "core/glyphs/glyphmodel.h"
#include "core/glyphs/hexaddress.h"
#include "views/imagebytes.h"

#include <optional>

namespace kavrel {

namespace {

// Four byte columns of 8 squares by 42 rows of squares.
constexpr QSize GridBitmapSize(256, 336);
// The side of one glyph pixel's square on the surface.
constexpr int Square = ZoomFactor;

} // namespace

EditorGrid::EditorGrid(const EditorState& state)
    : m_state(state)
    , m_surface(GridBitmapSize)
{
}

std::optional<QRect> EditorGrid::DrawEditor()
{
    if (!m_state.ImageStream)
        return std::nullopt;
    const GlyphGeometry geometry = m_state.Geometry();
    const std::optional<GlyphBitmap> read = ReadShownGlyph(m_state);
    m_unreadable = !read;
    const int width = Square * geometry.WidthPixels();
    const int height = Square * geometry.Height;

    m_surface.EnsureCreated();
    m_surface.SetPenColor(clWhite);
    m_surface.SetBrushColor(clWhite);
    // White pen and brush clear the whole glyph area, its outline included.
    m_surface.Rectangle(0, 0, width, height);
    if (m_unreadable)
        return QRect(0, 0, width, height);
    const GlyphBitmap& glyph = *read;

    m_surface.SetPenColor(clBlack);
    m_surface.SetBrushColor(clBlack);
    for (int y = 0; y < glyph.Height(); ++y) {
        for (int x = 0; x < glyph.Width(); ++x) {
            // With pen and brush both black, a set pixel fills its square with no outline.
            if (glyph.Pixel(x, y))
                m_surface.Rectangle(Square * x, Square * y, Square * x + Square, Square * y + Square);
        }
    }

    // Lines go over the squares and none along the outer border. The pen
    // stays silver: a toggled square is outlined with it.
    m_surface.SetPenColor(clSilver);
    for (int line = 1; line < glyph.Height(); ++line) {
        // Each line lies on the top row of the squares below it; LineTo stopping short keeps it
        // within the glyph's width.
        m_surface.MoveToEx(0, Square * line);
        m_surface.LineTo(width, Square * line);
    }
    for (int line = 1; line < glyph.Width(); ++line) {
        m_surface.MoveToEx(Square * line, 0);
        m_surface.LineTo(Square * line, height);
    }
    return QRect(0, 0, width, height);
}

GridPointer EditorGrid::Image3MouseMove(int x, int y) const
{
    const EditorHit hit = EditorPointerToByte(m_state, x, y);
    return {hit, QStringLiteral("Address 0x") + QString::fromStdString(FormatHexAddress(hit.ByteAddress)) +
                     QStringLiteral(" Bit - ") + QString::number(hit.Bit)};
}

GridToggle EditorGrid::Image3Click()
{
    if (!m_state.ImageStream)
        return {};
    const QRgb colour = m_surface.GetPixel(m_state.EditorPointerX, m_state.EditorPointerY);
    // A silver reading means the pointer is on a grid line or an outline, where nothing is
    // toggled.
    if (colour != clBlack && colour != clWhite)
        return {};
    const bool ink = colour == clWhite;

    // The square turns with the pen DrawEditor left (silver), so it keeps an
    // outline until the next redraw.
    const int left = Square * (m_state.EditorPointerX / Square);
    // Example: with squares of 8 pixels, a pointer at (19, 5) snaps to the square at (16, 0).
    const int top = Square * (m_state.EditorPointerY / Square);
    m_surface.SetBrushColor(ink ? clBlack : clWhite);
    m_surface.Rectangle(left, top, left + Square, top + Square);
    return {true, ink, QRect(left, top, Square, Square)};
}

} // namespace kavrel
