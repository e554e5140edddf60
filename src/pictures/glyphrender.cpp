/*
 * Renders single characters of an installed font into a cell-sized GlyphBitmap. RenderFont turns
 * off antialiasing, kerning and font merging. The renderer draws each character onto a white
 * canvas with a wide margin, counts all the ink in the drawn area, then copies the cell-sized
 * window at the chosen placement into the bitmap. Ink outside the window marks the glyph clipped,
 * and the drawn area is repainted white for the next call.
 */
#include "pictures/glyphrender.h"

#include "pictures/inkthreshold.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace kavrel {

QFont RenderFont(const QString& family, int pixelSize, bool bold)
{
    QFont font(family);
    // Qt refuses a pixel size below 1, so smaller requests are raised to 1.
    font.setPixelSize(std::max(pixelSize, 1));
    font.setBold(bold);
    font.setKerning(false);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

int DefaultBaseline(const QFont& font, int height)
{
    const QFontMetrics metrics(font);
    // Centres ascent plus descent in the cell: for height 16, ascent 12 and descent 4, top = 0 and
    // the baseline row = 11. The clamp keeps the row inside the cell.
    const int top = (height - metrics.ascent() - metrics.descent()) / 2;
    return std::clamp(top + metrics.ascent() - 1, 0, std::max(height - 1, 0));
}

GlyphRenderer::GlyphRenderer(const RenderOptions& options, const GlyphGeometry& geometry)
    : m_options(options)
    , m_geometry(geometry)
    , m_font(RenderFont(options.Family, options.PixelSize, options.Bold))
{
    const QFontMetrics metrics(m_font);
    // The margin covers the largest extent the font may draw plus the cell's size on each side, so
    // ink falling outside the cell still lands on the canvas and is counted.
    m_margin = 2 * std::max({metrics.height(), metrics.maxWidth(), m_options.PixelSize})
               + std::max(geometry.WidthPixels(), geometry.Height);
    m_canvas = QImage(geometry.WidthPixels() + 2 * m_margin, geometry.Height + 2 * m_margin, QImage::Format_RGB32);
    // White between renders: each render cleans what it drew.
    m_canvas.fill(Qt::white);
}

RenderedGlyph GlyphRenderer::Render(char32_t character)
{
    const int width = m_geometry.WidthPixels();
    const int height = m_geometry.Height;
    RenderedGlyph result{GlyphBitmap(width, height)};
    if (!QFontMetrics(m_font).inFontUcs4(character)) {
        result.Missing = true;
        return result;
    }

    const QString text = QString::fromUcs4(&character, 1);
    // The pen's y is Qt's baseline, which lies just below the last ink row, so it goes one row
    // under cell row Baseline.
    const QPoint origin(m_margin, m_margin + m_options.Baseline + 1);
    // Qt's bounding rectangle covers every pixel the text draws, so only that
    // part of the canvas is drawn, searched for ink and cleaned afterwards.
    const QRect area =
        QFontMetrics(m_font).boundingRect(text).translated(origin).adjusted(-1, -1, 1, 1) & m_canvas.rect();
    QPainter painter(&m_canvas);
    painter.setClipRect(area);
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    painter.drawText(origin, text);

    auto isInk = [&](int x, int y) {
        return IsInk(reinterpret_cast<const QRgb*>(m_canvas.constScanLine(y))[x], m_options.Threshold);
    };
    int inkLeft = m_canvas.width();
    int inkRight = -1;
    int inkTotal = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (isInk(x, y)) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
                ++inkTotal;
            }
        }
    }

    int left = m_margin;
    // Centred shifts the window so the ink sits mid-cell. For example, ink in canvas columns
    // 100..104 in an 8-wide cell gives left = 100 - (8 - 5) / 2 = 99, placing the ink in cell
    // columns 1..5. With no ink, the window stays at the pen start.
    if (m_options.Horizontal == Placement::Centred && inkRight >= inkLeft)
        left = inkLeft - (width - (inkRight - inkLeft + 1)) / 2;
    int inkInside = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int canvasX = left + x;
            // A centred window can start left of the canvas, so columns outside it are skipped.
            if (canvasX >= 0 && canvasX < m_canvas.width() && isInk(canvasX, m_margin + y)) {
                result.Bitmap.SetPixel(x, y, true);
                ++inkInside;
            }
        }
    }
    // Clipped when any ink found in the drawn area did not land in the cell.
    result.Clipped = inkInside < inkTotal;
    // Restores the white canvas that the constructor's single fill relies on.
    painter.fillRect(area, Qt::white);
    return result;
}

} // namespace kavrel
