/*
 * Draws the preview picture of a render batch. For each character it shows, left to right, the
 * glyph the image holds now and the glyph the render would write, each scaled by an integer
 * factor. PreviewEntryOf gives both places for a character by its index. DrawRenderPreview uses
 * those places for the pixels and again for the silver slots and frames it paints over them.
 */
#include "views/renderpreview.h"

#include "views/drawingsurface.h"

#include <QPainter>

#include <algorithm>

namespace kavrel {

namespace {

// Between the two glyphs of a character and around each character.
constexpr int Gap = 2;
// Fills the gaps between and around the glyphs.
constexpr QRgb Background = 0x808080;

// Every item is taken to have the first item's size, so the batch must not be empty;
// DrawRenderPreview returns before any call when it is.
QSize GlyphSize(const RenderBatch& batch, int scale)
{
    const GlyphBitmap& glyph = batch.Items.front().Current;
    return QSize(glyph.Width() * scale, glyph.Height() * scale);
}

QSize EntrySize(const RenderBatch& batch, int scale)
{
    const QSize glyph = GlyphSize(batch, scale);
    // One glyph gap on each side and one between the pair. For example, 8 x 16 at scale 2 gives
    // glyphs of 16 x 32 and an entry of 2*16 + 3*4 = 44 by 32 + 2*4 = 40.
    return QSize(2 * glyph.width() + 3 * Gap * scale, glyph.height() + 2 * Gap * scale);
}

void DrawGlyph(QImage& picture, const GlyphBitmap& glyph, QPoint at, int scale)
{
    for (int y = 0; y < glyph.Height() * scale; ++y) {
        // Scan lines are written directly, which assumes a 32-bit format; DrawRenderPreview makes
        // its picture Format_RGB32.
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(at.y() + y));
        for (int x = 0; x < glyph.Width() * scale; ++x)
            line[at.x() + x] = glyph.Pixel(x / scale, y / scale) ? clBlack : clWhite;
    }
}

} // namespace

RenderPreviewEntry PreviewEntryOf(const RenderBatch& batch, int index, int scale)
{
    const QSize entry = EntrySize(batch, scale);
    const QSize glyph = GlyphSize(batch, scale);
    const int gap = Gap * scale;
    // Row-major: with the 44 x 40 entry above, index 9 falls in column 1 of row 1, so its current
    // glyph starts at (44 + 4, 40 + 4) = (48, 44).
    const QPoint current(index % RenderPreviewColumns * entry.width() + gap,
                         index / RenderPreviewColumns * entry.height() + gap);
    return {QRect(current, glyph), QRect(current + QPoint(glyph.width() + gap, 0), glyph)};
}

QImage DrawRenderPreview(const RenderBatch& batch, int scale)
{
    if (batch.Items.empty())
        return QImage();
    // A scale below 1 would give empty glyphs, so it is raised to 1.
    scale = std::max(scale, 1);
    const int count = static_cast<int>(std::min<std::size_t>(batch.Items.size(), RenderPreviewLimit));
    const QSize entry = EntrySize(batch, scale);
    // Rows round up: 9 characters at 8 a row need 2 rows, and the picture is only as wide as its
    // first row.
    const int rows = (count + RenderPreviewColumns - 1) / RenderPreviewColumns;
    QImage picture(std::min(count, RenderPreviewColumns) * entry.width(), rows * entry.height(),
                   QImage::Format_RGB32);
    // A picture too large to allocate comes back null and is returned as it is.
    if (picture.isNull())
        return picture;
    picture.fill(Background);

    for (int index = 0; index < count; ++index) {
        const RenderItem& item = batch.Items.at(static_cast<std::size_t>(index));
        const RenderPreviewEntry place = PreviewEntryOf(batch, index, scale);
        DrawGlyph(picture, item.Current, place.Current.topLeft(), scale);
        if (!item.Rendered.Missing)
            DrawGlyph(picture, item.Rendered.Bitmap, place.Rendered.topLeft(), scale);
    }
    // The painter works after all the scan-line writes are done, so the slots and frames lie over
    // the pixels.
    QPainter painter(&picture);
    painter.setPen(QColor(ClippedFrameColour));
    for (int index = 0; index < count; ++index) {
        const RenderedGlyph& rendered = batch.Items.at(static_cast<std::size_t>(index)).Rendered;
        const QRect slot = PreviewEntryOf(batch, index, scale).Rendered;
        if (rendered.Missing)
            painter.fillRect(slot, QColor(clSilver));
        else if (rendered.Clipped)
            painter.drawRect(slot.adjusted(-1, -1, 0, 0));
    }
    return picture;
}

} // namespace kavrel
