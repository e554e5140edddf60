#pragma once

#include "core/glyphs/glyphmodel.h"
#include "core/image/imagestream.h"
#include "pictures/renderbatch.h"

#include <QString>

#include <cstdint>

namespace kavrel {

// How a pasted picture falls into the cells of a run, by the placement
// Render from Font uses: glyph after glyph from the current one, each cell
// the picture's next cell-wide strip from its top left, ink below the
// cell's last row cut off and the glyph marked clipped.
struct PictureCells {
    int Count = 0;
    // Columns past the last whole cell. When they hold ink they become one
    // more glyph, blank on its right as a narrow picture's one glyph is;
    // blank ones are left out, so a margin never blanks a glyph.
    int LeftOverColumns = 0;
    bool LeftOverPlaced = false;
};
PictureCells CellsOf(const GlyphBitmap& picture, int cellWidth);

struct PicturePaste {
    PictureCells Cells;
    // The glyphs as the image holds them and as the paste leaves them, one
    // write; Batch.Problem says why nothing can be written.
    RenderBatch Batch;
};

// Reads the bytes the run covers (one read); never reaches outside the image.
PicturePaste PlanPicturePaste(ImageStream& image, const GlyphBitmap& picture, const GlyphGeometry& geometry,
                              std::int64_t symbolAddress);

// "glyphs: 3, clipped: 1" and what became of the columns left over.
QString PicturePasteSummary(const PicturePaste& paste);

} // namespace kavrel
