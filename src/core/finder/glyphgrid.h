#pragma once

#include "core/finder/layoutframe.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kavrel {

// The glyph grid: the layout and width of a stretch of glyphs whose rows
// repeat at a known period, and where in the stream its glyphs begin.
struct GlyphGrid {
    LayoutFrame Frame;
    std::size_t Phase = 0; // index in the bytes of a glyph start, below GlyphBytes

    // The first glyph start at or after `index`.
    std::size_t FirstAtOrAfter(std::size_t index) const;

    bool operator==(const GlyphGrid&) const = default;
};

bool operator==(const LayoutFrame& a, const LayoutFrame& b);

// The grid of the glyphs in [begin, end) of `bytes`, whose rows repeat
// every `period` bytes: the subtitle layout where rows of two bytes follow
// each other, otherwise the ordinary layout as wide as strokes cross from
// byte column to byte column; and the glyph start that cuts the fewest
// glyphs in two.
std::optional<GlyphGrid> FindGrid(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, int period);

// `grid` and the grids of its layout and width that cut the glyphs in
// [begin, end) no more than it does: the same glyphs read a few rows (in
// the subtitle layout also a byte) earlier or later, which a font whose
// glyphs keep blank rows or columns all round cannot tell apart inside
// itself; only its ends, where it meets the bytes around it, tell which
// is right.
std::vector<GlyphGrid> GridsAsGood(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, const GlyphGrid& grid);

// Which ends of the run of glyphs [first, end) on `grid` take in ink from
// outside it: the first or the last glyph inks one of the rows above or
// below the ink of every glyph between the two ends. Those are the rows a
// grid moved by a few rows fills with the bytes before or after a font (or
// with ink of the font's glyph 0 or last glyph that it cuts off), and that
// a cell of those bytes taken for a glyph inks, so the inside of a font
// whose glyphs all leave such rows blank reads the same on either grid and
// only these ends tell them apart. Neither when no glyph between the ends
// is inked.
struct RunEnds {
    bool First = false;
    bool Last = false;

    bool Any() const { return First || Last; }
};
RunEnds EndsTakingInOutsideInk(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, std::size_t first, std::size_t end);

// The shifts of `grid`, in bytes and other than 0, that read every glyph
// of [begin, end) with the same ink moved inside its cell: by whole rows
// into the rows all of them leave blank above or below, and in the
// subtitle layout also by a byte, which moves the ink of a byte column into
// the other one when all of them leave that blank. Largest first: the
// glyphs' ink highest in the cell, then furthest left.
std::vector<std::ptrdiff_t> InsideShifts(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, std::size_t begin, std::size_t end);

// What a grid costs the glyphs in [begin, end): the blank rows and pixel
// columns inside each glyph's ink (a glyph cut in two by a wrong start
// shows its margin in its middle), then the strokes its boundaries cut.
struct GridCost {
    std::int64_t Gaps = 0;
    std::int64_t CutStrokes = 0;
    std::int64_t Glyphs = 0;
    std::array<std::int32_t, MaxGlyphHeight> RowUse{}; // glyphs that ink each row
    std::int64_t RightInk = 0; // ink in the right half of the cells less that in the left

    // The rows that nearly no glyph inks (the bytes around a font read on
    // its grid ink a few of them), row 0 in bit 0.
    std::uint64_t EmptyRows(int height) const;

    bool operator==(const GridCost&) const = default;
};
// The cost of the grid of `frame` at each of `phases` (glyph starts modulo
// the glyph's bytes).
std::vector<GridCost> CostsOf(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, const LayoutFrame& frame,
                              std::span<const std::size_t> phases);

} // namespace kavrel
