#pragma once

#include "core/finder/glyphruns.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kavrel {

// What the score knows of a candidate run of glyphs: a few measures that
// tell fonts from code, text, compressed data and tables, each a number
// of about 0 to 1 (the glyph count as its logarithm). The score weighs them
// by weights fitted on data (fontscore.h).
struct FontFeatures {
    enum Index {
        Vertical,      // ink that continues from a row to the next
        Horizontal,    // ink that continues from a pixel to the next in a row
        Density,       // ink per pixel of the inked glyphs
        Fitting,       // inked glyphs that keep the font's margins
        Margins,       // rows and pixel columns that are margins, of all
        RunsPerRow,    // runs of ink in an inked row, over 4
        Variety,       // distinct inked glyphs, of all inked glyphs
        Change,        // bits that differ from one inked glyph to the next
        CommonestBit,  // use of the bit set most often in inked bytes: text sets one in nearly all
        Pointers,      // words whose high half repeats in one of the few before: addresses and offsets
        RepeatedBytes, // bytes equal to the one a glyph before: records of a table
        Blank,         // blank glyphs, of all
        Gaps,          // blank rows and columns inside a glyph's ink, per inked glyph, over 4
        InkCentre,     // where the ink sits across the cell, 0 left to 1 right
        SamePlace,     // inked bytes equal to the commonest at their place in the glyph: fields of records
        ByteEntropy,   // entropy of the inked bytes' values, over 8 bits: compressed data uses them all
        BlankChanges,  // changes between blank and inked from a glyph to the next, of all: records read at half size
        Symmetry,      // inked rows that read the same mirrored across the glyph's ink: letters, digits, signs
        RowVariety,    // distinct inked rows of a glyph, of its inked rows: tables of counters and masks repeat one
        LogGlyphs,     // log2 of the glyph count, over 10
        Count,
    };
    std::array<double, Count> Values{};

    double operator[](Index index) const { return Values[static_cast<std::size_t>(index)]; }
    bool operator==(const FontFeatures&) const = default;

    static std::string_view Name(Index index);
};

// The features of `glyphs` glyphs of `grid` from `first` on in `bytes`,
// which hold them all.
FontFeatures MeasureFeatures(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, const FontMargins& margins,
                             std::size_t first, std::int64_t glyphs);

} // namespace kavrel
