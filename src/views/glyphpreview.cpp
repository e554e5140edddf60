#include "views/glyphpreview.h"

#include "core/glyphlayout.h"
#include "core/hexaddress.h"
#include "views/imagebytes.h"
#include "views/imagecontrol.h"

namespace kavrel {

namespace {

// Room for the widest and tallest glyph.
constexpr QSize PreviewBitmapSize(33, 42);
// The point of the window the preview is centred on.
constexpr int CentreX = 72;
constexpr int CentreY = 68;

} // namespace

GlyphPreview::GlyphPreview(EditorState& state, ImageControl& control)
    : m_state(state)
    , m_control(control)
    , m_surface(PreviewBitmapSize)
{
    m_control.SetSurface(&m_surface);
}

void GlyphPreview::DrawPreview()
{
    if (!m_state.ImageStream)
        return;
    const std::vector<std::uint8_t> bytes =
        ReadShownBytes(*m_state.ImageStream, m_state.SymbolAddress, GlyphByteCount(m_state));

    m_surface.EnsureCreated();
    m_surface.SetPenColor(clWhite);
    m_surface.SetBrushColor(clWhite);
    // Clearing what the control showed so far, not just the new glyph's
    // area, leaves no stale pixels behind when a later glyph is larger.
    m_surface.Rectangle(0, 0, m_control.width(), m_control.height());

    QSize shown;
    if (m_state.IsOrdinaryLayout()) {
        const int height = m_state.GlyphHeight;
        for (int column = 0; column < m_state.GlyphWidth; ++column) {
            for (int row = 0; row < height; ++row)
                DrawByteBits(m_surface, bytes[static_cast<std::size_t>(column * height + row)], row, 0, column,
                             height);
        }
        shown = QSize(8 * m_state.GlyphWidth, height);
    } else {
        for (int row = 0; row < SubtitleRows; ++row) {
            for (int column = 0; column < SubtitleWidthBytes; ++column)
                DrawByteBits(m_surface, bytes[static_cast<std::size_t>(SubtitleWidthBytes * row + column)], row, 0,
                             column, m_state.GlyphHeight);
        }
        shown = QSize(8 * SubtitleWidthBytes, SubtitleRows);
    }
    m_control.setGeometry(CentreX - shown.width() / 2, CentreY - shown.height() / 2, shown.width(), shown.height());
    m_control.update();
}

QString PreviewCaption(const EditorState& state)
{
    return QStringLiteral("Symbol at : 0x") + QString::fromStdString(FormatHexAddress(state.SymbolAddress));
}

void DrawByteBits(DrawingSurface& surface, std::uint8_t value, int row, int block, int column, int glyphHeight)
{
    surface.SetBytePixels(8 * column, row + block * glyphHeight, value, clBlack);
}

} // namespace kavrel
