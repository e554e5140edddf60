#pragma once

#include "pictures/renderbatch.h"

#include <QImage>
#include <QRect>

namespace kavrel {

inline constexpr int RenderPreviewColumns = 8;
// The most characters a preview shows, the batch's first ones, so that its
// picture stays a bounded size whatever the range (at 32 × 42 and scale 2,
// 64 rows of 8 make 1120 × 5888 pixels).
inline constexpr int RenderPreviewLimit = 512;

// Where one character's two glyphs lie in the preview picture.
struct RenderPreviewEntry {
    QRect Current;
    QRect Rendered;
};
RenderPreviewEntry PreviewEntryOf(const RenderBatch& batch, int index, int scale);

// The preview of a render: for every character, what the image holds now
// and, to its right, what the render writes, `scale` x `scale` per pixel,
// RenderPreviewColumns characters a row. A clipped glyph is framed in red;
// a character the font lacks shows a silver slot, as its glyph keeps what
// it holds. Null when memory cannot hold the picture.
QImage DrawRenderPreview(const RenderBatch& batch, int scale);

inline constexpr QRgb ClippedFrameColour = 0xFF0000;

} // namespace kavrel
