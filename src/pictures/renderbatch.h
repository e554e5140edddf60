#pragma once

#include "core/glyphs/glyphmodel.h"
#include "core/image/imagestream.h"
#include "pictures/charmap.h"
#include "pictures/glyphrender.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kavrel {

// What a render puts where: the glyph at SymbolAddress has code SymbolCode
// of Map, and each character's glyph lies as many glyphs on as its code is
// past that.
struct RenderRequest {
    GlyphGeometry Geometry;
    std::int64_t SymbolAddress = 0;
    char32_t SymbolCode = 32;
    std::vector<char32_t> Characters;
    RenderOptions Options;
    CharacterMap Map{};
};

struct RenderItem {
    char32_t Character = 0;
    std::int64_t Offset = 0;
    // What the image holds there now.
    GlyphBitmap Current;
    RenderedGlyph Rendered;
};

enum class RenderProblem {
    None,
    NoCharacters,
    NoneInCodePage, // the code page has a code for none of the characters
    SizeNotDrawn,   // a bitmap font Qt would draw at another pixel size
    TooMany,      // more than MaximumRenderGlyphs glyphs apart
    BeforeImage,  // a glyph would start before the image's first byte
    PastImageEnd, // a glyph would end past the image's last byte
    ReadFailed,
};

inline constexpr std::int64_t MaximumRenderGlyphs = 65536;

// One render prepared in memory: the run of image bytes from the first to
// the last glyph touched, before and after, so it is written in one write
// and undone by writing Before back. Glyphs of characters the font lacks
// keep their bytes.
struct RenderBatch {
    RenderProblem Problem = RenderProblem::None;
    std::int64_t Offset = 0;
    std::vector<std::uint8_t> Before;
    std::vector<std::uint8_t> After;
    std::vector<RenderItem> Items;
    int Clipped = 0;
    int Missing = 0;
    // Characters the code page has no code for; they have no glyph.
    int NotInMap = 0;
};

// Reads the bytes the render covers (one read) and renders every character.
// Refuses, writing nothing anywhere, a render that would reach outside the
// image: it never grows the file.
RenderBatch PlanRender(ImageStream& image, const RenderRequest& request);

// The same for glyphs drawn by `draw` (a font file's glyphs placed in the
// cell): request.Options is not used.
using DrawCharacter = std::function<RenderedGlyph(char32_t)>;
RenderBatch PlanGlyphs(ImageStream& image, const RenderRequest& request, const DrawCharacter& draw);

// One glyph of a run: `Index` glyphs on from the glyph at the run's
// address, drawn for `Character` (0 where it stands for no character).
struct PlacedGlyph {
    char32_t Character = 0;
    std::int64_t Index = 0;
};
using DrawPlaced = std::function<RenderedGlyph(const PlacedGlyph&)>;
// What PlanGlyphs does once each character has its place: one read of the
// bytes from the first to the last glyph, each drawn and encoded, and the
// same refusals; `placed` holds at least one glyph.
RenderBatch PlanPlacedGlyphs(ImageStream& image, const GlyphGeometry& geometry, std::int64_t symbolAddress,
                             const std::vector<PlacedGlyph>& placed, const DrawPlaced& draw);

// What the user is told about a render refused for `problem`.
QString RenderProblemText(RenderProblem problem);
// How many characters a render covers, clipped and missing.
QString RenderSummaryText(const RenderBatch& batch);

// The characters of the codes first to last of a map, stopping at its last
// code and skipping codes it leaves unassigned; empty when last < first.
std::vector<char32_t> CharacterRange(const CharacterMap& map, std::int64_t first, std::int64_t last);
// The characters of a text, each once, in their first order.
std::vector<char32_t> CharactersOf(const QString& text);

} // namespace kavrel
