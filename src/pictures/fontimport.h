#pragma once

#include "pictures/formats/fontfile.h"
#include "pictures/renderbatch.h"

#include <optional>

namespace kavrel {

// Where a font file's glyphs go: the run of Count glyphs from
// SymbolAddress, whose first glyph has code SymbolCode of Map. Each glyph
// of the run takes the font's glyph of its character.
struct FontImportRequest {
    GlyphGeometry Geometry;
    std::int64_t SymbolAddress = 0;
    char32_t SymbolCode = 0;
    int Count = 256;
    CharacterMap Map{};
    // The cell row the font's baseline lands on; by default the font's
    // rows are centred in the cell.
    std::optional<int> Baseline{};
    Placement Horizontal = Placement::Left;
};

// The cell row a font's baseline lands on when its rows are centred in a
// cell of `height` rows (the font's own row when they are as high).
int DefaultImportBaseline(const FontFile& font, int height);

// A font glyph in the cell: its baseline on row `baseline`, from column 0
// (Left, as its BBX says) or its ink centred; ink outside is cut off.
RenderedGlyph PlaceFontGlyph(const FontGlyph& glyph, const GlyphGeometry& geometry, int baseline,
                             Placement horizontal);

// The import prepared like a render: one read of the run's bytes, the
// glyphs of characters the font lacks keeping theirs, nothing written.
RenderBatch PlanFontImport(ImageStream& image, const FontFile& font, const FontImportRequest& request);

// A render drawn with a font file's glyphs (a bitmap font's, unscaled):
// request.Options gives the baseline row and the placement; its family,
// size, bold and threshold are not used.
RenderBatch PlanFontFileRender(ImageStream& image, const FontFile& font, const RenderRequest& request);

} // namespace kavrel
