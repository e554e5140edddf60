#include "views/glyphpreview.h"

#include "core/glyphmodel.h"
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
    const GlyphBitmap glyph = ReadShownGlyph(m_state);

    m_surface.EnsureCreated();
    m_surface.SetPenColor(clWhite);
    m_surface.SetBrushColor(clWhite);
    // Clearing what the control showed so far, not just the new glyph's
    // area, leaves no stale pixels behind when a later glyph is larger.
    m_surface.Rectangle(0, 0, m_control.width(), m_control.height());
    for (int y = 0; y < glyph.Height(); ++y) {
        for (int x = 0; x < glyph.Width(); ++x) {
            if (glyph.Pixel(x, y))
                m_surface.SetPixel(x, y, clBlack);
        }
    }
    const QSize shown(glyph.Width(), glyph.Height());
    m_control.setGeometry(CentreX - shown.width() / 2, CentreY - shown.height() / 2, shown.width(), shown.height());
    m_control.update();
}

QString PreviewCaption(const EditorState& state)
{
    return QStringLiteral("Symbol at : 0x") + QString::fromStdString(FormatHexAddress(state.SymbolAddress));
}

} // namespace kavrel
