#pragma once

#include "core/glyphs/glyphmodel.h"
#include "pictures/inkthreshold.h"

#include <QFont>
#include <QImage>
#include <QString>

namespace kavrel {

inline constexpr int MaximumRenderPixelSize = 200;

enum class Placement {
    Left,    // the pen starts at column 0, keeping the font's own side bearing
    Centred, // the ink is centred in the cell
};

struct RenderOptions {
    QString Family;
    int PixelSize = 16;
    // The cell row letters stand on: the bottom row of an "x".
    int Baseline = 12;
    Placement Horizontal = Placement::Left;
    bool Bold = false;
    // Darkness from which a drawn pixel counts as ink (IsInk).
    int Threshold = DefaultInkThreshold;
};

struct RenderedGlyph {
    GlyphBitmap Bitmap;
    // The font has no such character; Bitmap is then blank.
    bool Missing = false;
    // Some ink fell outside the cell and was cut off.
    bool Clipped = false;
};

// Draws characters of an installed font into a glyph's pixel matrix with
// Qt's text rendering, antialiasing off and full hinting, so each pixel is
// the font's own decision, not a threshold of grey. Never falls back to
// another font for a character this one lacks.
class GlyphRenderer {
public:
    GlyphRenderer(const RenderOptions& options, const GlyphGeometry& geometry);

    RenderedGlyph Render(char32_t character);
    const QFont& Font() const { return m_font; }

private:
    RenderOptions m_options;
    GlyphGeometry m_geometry;
    QFont m_font;
    // Room around the cell, so ink that misses the cell is seen and counted.
    int m_margin = 0;
    QImage m_canvas;
};

// The font as the renderer draws with it.
QFont RenderFont(const QString& family, int pixelSize, bool bold);
// A baseline row that centres the font's ascent and descent in a cell of
// `height` rows.
int DefaultBaseline(const QFont& font, int height);

} // namespace kavrel
