/*
 * Splits a pasted picture into cell-wide strips and plans writing them as consecutive glyphs from
 * a symbol address, through the same PlanPlacedGlyphs path the font renderer uses. CellsOf decides
 * the number of glyphs. CutCell supplies each glyph's bitmap, and the summary reports what became
 * of leftover columns.
 */
#include "pictures/picturepaste.h"

#include "pictures/counttext.h"

#include <QCoreApplication>

#include <algorithm>

namespace kavrel {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("PicturePaste", text);
}

// Searches the half-open rectangle [left, right) x [top, bottom) and stops at the first ink pixel.
bool HasInk(const GlyphBitmap& picture, int left, int right, int top, int bottom)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (picture.Pixel(x, y))
                return true;
    return false;
}

// The cell-wide strip of the picture from column `left` on.
RenderedGlyph CutCell(const GlyphBitmap& picture, int left, const GlyphGeometry& geometry)
{
    const int width = geometry.WidthPixels();
    RenderedGlyph glyph{GlyphBitmap(width, geometry.Height)};
    for (int y = 0; y < geometry.Height; ++y)
        for (int x = 0; x < width; ++x)
            glyph.Bitmap.SetPixel(x, y, picture.Pixel(left + x, y));
    // Only rows below the cell's height count as clipped; columns beyond the strip belong to the
    // next cell.
    glyph.Clipped = HasInk(picture, left, left + width, geometry.Height, picture.Height());
    return glyph;
}

} // namespace

PictureCells CellsOf(const GlyphBitmap& picture, int cellWidth)
{
    PictureCells cells;
    // For example, a picture 20 wide with cellWidth 8 has 2 whole cells and 4 leftover columns,
    // which add a third glyph only if columns 16..19 hold ink.
    const int whole = picture.Width() / cellWidth;
    cells.LeftOverColumns = picture.Width() % cellWidth;
    // A picture narrower than a cell is one glyph, whatever it holds.
    cells.LeftOverPlaced = cells.LeftOverColumns > 0
        && (whole == 0 || HasInk(picture, whole * cellWidth, picture.Width(), 0, picture.Height()));
    // A picture 0 columns wide gives Count 0, which PlanPicturePaste reports as NoCharacters.
    cells.Count = whole + (cells.LeftOverPlaced ? 1 : 0);
    return cells;
}

PicturePaste PlanPicturePaste(ImageStream& image, const GlyphBitmap& picture, const GlyphGeometry& geometry,
                              std::int64_t symbolAddress)
{
    PicturePaste paste;
    paste.Cells = CellsOf(picture, geometry.WidthPixels());
    if (paste.Cells.Count == 0) {
        paste.Batch.Problem = RenderProblem::NoCharacters;
        return paste;
    }
    // Glyph indices 0..Count-1 count from symbolAddress, so strip i is written to the i-th glyph
    // of the run.
    std::vector<PlacedGlyph> placed(static_cast<std::size_t>(paste.Cells.Count));
    for (std::size_t index = 0; index < placed.size(); ++index)
        placed[index].Index = static_cast<std::int64_t>(index);
    paste.Batch = PlanPlacedGlyphs(image, geometry, symbolAddress, placed, [&](const PlacedGlyph& glyph) {
        return CutCell(picture, static_cast<int>(glyph.Index) * geometry.WidthPixels(), geometry);
    });
    return paste;
}

QString PicturePasteSummary(const PicturePaste& paste)
{
    QString text = Tr("glyphs: %1, clipped: %2").arg(paste.Batch.Items.size()).arg(paste.Batch.Clipped);
    const int columns = paste.Cells.LeftOverColumns;
    // Mentions the partial last glyph only when there are whole glyphs before it; a picture
    // narrower than a cell gets no remark. Blank leftover columns are always reported as left out.
    if (columns > 0 && paste.Cells.Count > 1 && paste.Cells.LeftOverPlaced)
        text += Tr("; the last glyph holds the %1 past the last whole glyph, blank on its right")
                    .arg(CountText(columns, Tr("%1 column"), Tr("%1 columns")));
    else if (columns > 0 && !paste.Cells.LeftOverPlaced)
        text += Tr("; the %1 past the last whole glyph, all blank, %2 left out")
                    .arg(CountText(columns, Tr("%1 column"), Tr("%1 columns")), OneOrMany(columns, Tr("is"), Tr("are")));
    return text;
}

} // namespace kavrel
