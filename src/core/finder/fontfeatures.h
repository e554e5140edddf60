#pragma once

#include "core/finder/bitwords.h"
#include "core/finder/glyphruns.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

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
        OneRowGlyphs,  // inked glyphs whose inked rows, half the glyph's or more but not all, are one row: tables of small counters fill records with one value
        Count,
    };
    std::array<double, Count> Values{};

    double operator[](Index index) const { return Values[static_cast<std::size_t>(index)]; }
    bool operator==(const FontFeatures&) const = default;

    static std::string_view Name(Index index);
};

// The features look at this many glyphs of a run at most, evenly spread;
// more only cost time.
inline constexpr std::int64_t MeasuredGlyphs = 256;

// The features of `glyphs` glyphs of `grid` from `first` on in `bytes`,
// which hold them all.
FontFeatures MeasureFeatures(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, const FontMargins& margins,
                             std::size_t first, std::int64_t glyphs);

// The counts the features are made of, glyph by glyph, for glyphs added at
// either end of those added before: a run's possible ends are scored each
// one glyph further out than the one before, and each glyph is then read
// once instead of once for every end beyond it.
class FeatureTally {
public:
    FeatureTally(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, const FontMargins& margins);

    // Adds the glyph that starts at `at` in the bytes, after or before the
    // glyphs added so far.
    void Append(std::size_t at) { Add(at, false); }
    void Prepend(std::size_t at) { Add(at, true); }

    // The features of the glyphs added, which are the `glyphs` glyphs from
    // `first` on, or those MeasureFeatures looks at of them.
    FontFeatures Features(std::size_t first, std::int64_t glyphs) const;

    // Of each aligned word looked at: whether it repeats a high half (1 or
    // 0), or not yet known (2).
    struct KnownWords {
        std::size_t FirstWord = 0; // its index in words from the bytes' start
        std::vector<std::uint8_t> Flags;
    };

private:
    void Add(std::size_t at, bool before);

    std::span<const std::uint8_t> m_bytes;
    GlyphGrid m_grid;
    const FontMargins& m_margins;
    std::int64_t m_added = 0;
    bool m_firstBlank = false;
    bool m_lastBlank = false;
    // The first and last inked glyph, which a glyph added next to them is
    // compared with.
    GlyphRows m_firstInked{};
    GlyphRows m_lastInked{};
    std::int64_t m_inked = 0, m_blank = 0, m_fitting = 0, m_ink = 0, m_verticalShared = 0, m_verticalJoined = 0;
    std::int64_t m_horizontalShared = 0, m_inkedRows = 0, m_runs = 0, m_gaps = 0, m_changed = 0, m_changeable = 0;
    std::int64_t m_inkedBytes = 0, m_sameAsBefore = 0, m_comparedBytes = 0;
    std::int64_t m_blankChanges = 0, m_mirroredRows = 0, m_lookedAtRows = 0, m_distinctRows = 0, m_oneRowGlyphs = 0;
    PlaceCounts m_rowBits;    // of the inked rows, each bit of each byte
    std::array<std::int64_t, 256> m_valueUse{};
    PlaceCounts m_columnBits; // of the inked glyphs' inked pixel columns
    std::vector<std::size_t> m_glyphHashes; // of the inked glyphs, each once, in order
    // Of each place in the glyph: how many inked glyphs hold each nonzero
    // byte value there, and the most of any one value.
    std::vector<std::uint32_t> m_placeValueUses;
    std::vector<std::uint32_t> m_placeMostUses;
    std::int64_t m_commonestAtPlace = 0;
    std::int64_t m_nonzeroAtPlace = 0;
    // The words of 4 and of 8 bytes the features were worked out from.
    mutable std::array<KnownWords, 2> m_knownWords;
};

} // namespace kavrel
