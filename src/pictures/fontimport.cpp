/*
 * Puts a font file's bitmap glyphs into the editor's fixed glyph cells, for importing a font or
 * for rendering with it. Both planning functions build the same drawer, which looks up a
 * character's glyph and places it with PlaceFontGlyph, and hand it to PlanGlyphs. PlaceFontGlyph
 * puts the glyph's baseline on a chosen cell row, shifts it left or centres its ink, and flags any
 * ink that falls outside the cell as clipped instead of drawing it.
 */
#include "pictures/fontimport.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace kavrel {

int DefaultImportBaseline(const FontFile& font, int height)
{
    // Font height 16 with ascent 12 (descent 4) in an 18-row cell: 12 - 1 + (18 - 12 - 4) / 2 =
    // 12. The clamp keeps the row inside 0 .. height - 1 when the font is taller than the cell.
    const int descent = font.Height - font.Ascent;
    // Rows left over go half above, half below.
    return std::clamp(font.Ascent - 1 + (height - font.Ascent - descent) / 2, 0, height - 1);
}

RenderedGlyph PlaceFontGlyph(const FontGlyph& glyph, const GlyphGeometry& geometry, int baseline,
                             Placement horizontal)
{
    const GlyphBitmap& bitmap = glyph.Bitmap;
    int left = glyph.Left;
    if (horizontal == Placement::Centred) {
        int first = bitmap.Width();
        int last = -1;
        for (int y = 0; y < bitmap.Height(); ++y) {
            for (int x = 0; x < bitmap.Width(); ++x) {
                if (bitmap.Pixel(x, y)) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        if (last >= 0)
            left = (geometry.WidthPixels() - (last - first + 1)) / 2 - first;
    }
    // The bitmap's bottom row lies glyph.Bottom rows above the baseline.
    const int top = baseline - glyph.Bottom - (bitmap.Height() - 1);
    RenderedGlyph placed;
    placed.Bitmap = GlyphBitmap(geometry.WidthPixels(), geometry.Height);
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            if (!bitmap.Pixel(x, y))
                continue;
            const int cellX = left + x;
            const int cellY = top + y;
            // A pixel outside the cell is dropped, and only the Clipped flag records that it
            // existed.
            if (cellX < 0 || cellY < 0 || cellX >= geometry.WidthPixels() || cellY >= geometry.Height)
                placed.Clipped = true;
            else
                placed.Bitmap.SetPixel(cellX, cellY, true);
        }
    }
    return placed;
}

namespace {

// Draws each character with the font's first glyph of it, placed in the
// cell; a character the font lacks is missing.
DrawCharacter FontFileDrawer(const FontFile& font, const GlyphGeometry& geometry, int baseline, Placement horizontal)
{
    // The map holds pointers into font.Glyphs, so the font must outlive the returned drawer.
    // emplace keeps the first glyph seen for a character and ignores later ones; the shared
    // pointer lets every copy of the drawer share one map.
    auto glyphs = std::make_shared<std::unordered_map<char32_t, const FontGlyph*>>();
    for (const FontGlyph& glyph : font.Glyphs) {
        for (const char32_t character : glyph.Characters)
            glyphs->emplace(character, &glyph);
    }
    return [glyphs, geometry, baseline, horizontal](char32_t character) {
        const auto found = glyphs->find(character);
        if (found == glyphs->end()) {
            RenderedGlyph missing;
            missing.Bitmap = GlyphBitmap(geometry.WidthPixels(), geometry.Height);
            missing.Missing = true;
            return missing;
        }
        return PlaceFontGlyph(*found->second, geometry, baseline, horizontal);
    };
}

} // namespace

RenderBatch PlanFontImport(ImageStream& image, const FontFile& font, const FontImportRequest& request)
{
    RenderRequest placement;
    placement.Geometry = request.Geometry;
    placement.SymbolAddress = request.SymbolAddress;
    placement.SymbolCode = request.SymbolCode;
    placement.Map = request.Map;
    // An index the map gives no character for is skipped, so fewer than Count characters may be
    // planned.
    for (int index = 0; index < request.Count; ++index) {
        if (const auto character = request.Map.CharacterAt(index, request.SymbolCode))
            placement.Characters.push_back(*character);
    }
    const int baseline = request.Baseline.value_or(DefaultImportBaseline(font, request.Geometry.Height));
    return PlanGlyphs(image, placement, FontFileDrawer(font, request.Geometry, baseline, request.Horizontal));
}

RenderBatch PlanFontFileRender(ImageStream& image, const FontFile& font, const RenderRequest& request)
{
    return PlanGlyphs(image, request,
                      FontFileDrawer(font, request.Geometry, request.Options.Baseline, request.Options.Horizontal));
}

} // namespace kavrel
