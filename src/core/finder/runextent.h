#pragma once

#include "core/finder/glyphruns.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kavrel {

// What tells a font's true ends from other places a followed run could
// start and stop: glyphs taken in beyond the inked run or cut off it, of
// each kind, and whether the count is one fonts hold. Counts of glyphs are
// logarithms (about 0 to 1.4).
struct ExtentFeatures {
    enum Index {
        TakenFits,       // glyphs beyond the inked run that keep the font's margins
        TakenMisfits,    // glyphs beyond it that do not (filled cells, dashed boxes, records, code)
        TakenBlanks,     // blank glyphs beyond it
        TakenLikelihood, // how much likelier the inked glyphs taken in are for this font than for other bytes, per place
        TakenRepeats,    // bytes of the inked glyphs taken in equal to those a glyph before, of all
        TakenFontLike,   // the glyphs taken in at each end scored as a font, -1 to 1, by their log count
        CutFits,         // glyphs of the inked run left out that keep the margins
        CutMisfits,      // glyphs of the inked run left out that do not
        CutBlanks,       // blank glyphs of the inked run left out
        CutLikelihood,   // as TakenLikelihood, of the inked glyphs left out
        FirstBlank,      // glyph 0 is blank
        LastBlank,       // the last glyph is blank
        FirstMisfit,     // glyph 0 is inked and does not keep the margins (a control picture, a filled cell)
        LastMisfit,      // the last glyph is (DEL's box, a shade)
        BlankBefore,     // the glyph before glyph 0 is blank
        BlankAfter,      // the glyph after the last is blank
        Whole256,        // the count is a multiple of 256
        Whole128,        // of 128, not of 256
        Whole32,         // of 32, not of 128 (96, 160, 224)
        Whole16,         // of 16, not of 32
        OneShort,        // one short of a multiple of 32 (ASCII without DEL)
        TakenRepeatedRows, // inked rows of the inked glyphs taken in that repeat a row above them, of all their inked rows
        OutsideRepeatedRows, // as much of the glyphs just before glyph 0 and just after the last: a shade or a box left out
        MeetsNeighbours, // ends where a glyph of the run of another height beside it can begin or end: fonts back to back meet so
        Blank32,         // glyph 32 is blank after inked ones, the glyph before glyph 0 blank: the space of ASCII after control pictures
        FitsOutside,     // the glyphs just before glyph 0 and just after the last that keep the font's margins, where no run beside it begins: glyphs left out
        Count,
    };
    std::array<double, Count> Values{};

    double operator[](Index index) const { return Values[static_cast<std::size_t>(index)]; }
    bool operator==(const ExtentFeatures&) const = default;

    static std::string_view Name(Index index);
};

// The grids of the runs of other heights beside the one whose ends are
// chosen: fonts back to back meet where a glyph of each grid begins.
struct ExtentNeighbours {
    std::optional<GlyphGrid> Before;
    std::optional<GlyphGrid> After;
};

// One place a font could start and stop: `First` is its glyph 0's index in
// the bytes.
struct ExtentAlternative {
    std::size_t First = 0;
    std::int64_t Glyphs = 0;
    ExtentFeatures Features;
    double Score = 0; // the fitted model's log odds; the highest is taken
};

// Every start and end within ExtentReach glyphs of the inked run's ends,
// inside [lowest, highest), with its features and score; glyphs are told
// apart by the margins of the inked run's glyphs.
std::vector<ExtentAlternative> ExtentAlternatives(std::span<const std::uint8_t> bytes, const GlyphGrid& grid,
                                                  const GridRun& run, std::size_t lowest, std::size_t highest,
                                                  const ExtentNeighbours& neighbours = {});

// Sets the run's First and Glyphs to its best scoring alternative.
void ChooseExtent(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, GridRun& run, std::size_t lowest,
                  std::size_t highest, const ExtentNeighbours& neighbours = {});

// How far past and into the inked run its ends are looked for: a code
// page's first 32 glyphs (graphics, dashed boxes) lie outside the run
// followed on the font's margins, and up to 48 records or glyphs of another
// thing lie inside it (the LGPL VGA BIOS keeps 41 three-byte records right
// before its 8 x 8 font).
inline constexpr std::int64_t ExtentReach = 64;

} // namespace kavrel
