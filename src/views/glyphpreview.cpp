#include "views/glyphpreview.h"

#include "core/glyphs/glyphmodel.h"
#include "core/glyphs/hexaddress.h"
#include "views/imagebytes.h"

namespace kavrel {

namespace {

// Room for the widest and tallest glyph.
constexpr QSize PreviewBitmapSize(33, 42);

} // namespace

GlyphPreview::GlyphPreview(const EditorState& state)
    : m_state(state)
    , m_surface(PreviewBitmapSize)
    , m_shown(PreviewBitmapSize)
{
}

std::optional<QRect> GlyphPreview::DrawPreview()
{
    if (!m_state.ImageStream)
        return std::nullopt;
    const GlyphGeometry geometry = m_state.Geometry();
    const std::optional<GlyphBitmap> glyph = ReadShownGlyph(m_state);
    m_unreadable = !glyph;

    m_surface.EnsureCreated();
    m_surface.SetPenColor(clWhite);
    m_surface.SetBrushColor(clWhite);
    // Clearing what was shown so far, not just the new glyph's area, leaves
    // no stale pixels behind when a later glyph is larger.
    m_surface.Rectangle(0, 0, m_shown.width(), m_shown.height());
    for (int y = 0; glyph && y < glyph->Height(); ++y) {
        for (int x = 0; x < glyph->Width(); ++x) {
            if (glyph->Pixel(x, y))
                m_surface.SetPixel(x, y, clBlack);
        }
    }
    m_shown = QSize(geometry.WidthPixels(), geometry.Height);
    return QRect(QPoint(0, 0), m_shown);
}

QString PreviewCaption(const EditorState& state)
{
    return QStringLiteral("Symbol at : 0x") + QString::fromStdString(FormatHexAddress(state.SymbolAddress));
}

} // namespace kavrel
