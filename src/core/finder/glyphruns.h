#pragma once

#include "core/finder/glyphgrid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kavrel {

// What the glyphs of one font have in common: the rows and pixel columns
// they leave blank (the margins a font keeps around its ink).
struct FontMargins {
    std::uint64_t Rows = 0;    // row r in bit r
    std::uint64_t Columns = 0; // as GlyphRows hold them
    // The share of the inked glyphs that leaves each row and each pixel
    // column (as GlyphRows hold them) blank.
    std::array<double, MaxGlyphHeight> RowBlank{};
    std::array<double, 8 * MaxGlyphWidthBytes> ColumnBlank{};

    // A row or column is a margin when at least this share of the inked
    // glyphs leaves it blank: descenders, accents and line drawing ink the
    // margins of a font in up to a third of its glyphs (the 8 x 8 fonts of
    // the real firmware leave their last row blank in 72 to 83 %).
    static constexpr double MarginShare = 0.7;
};
FontMargins MarginsOf(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, const GlyphGrid& grid);

enum class GlyphKind {
    Blank,
    Fit,    // blank and inked where the font's glyphs are
    Misfit, // line drawing, blocks, or not a glyph of this font
};
GlyphKind KindOf(const GlyphInk& ink, const FontMargins& margins);
// How much likelier an inked glyph's blank and inked rows and columns are
// for a glyph of this font than for bytes that leave as many blank at any
// place: the log of the ratio, above 0 for a glyph of the font. Each
// place's two terms are logarithms of the margins' shares alone, worked
// out once for all the glyphs weighed.
class FontLikelihood {
public:
    FontLikelihood(const GlyphGrid& grid, const FontMargins& margins);

    double Of(const GlyphInk& ink) const;

private:
    template <std::size_t Size>
    struct PlaceTerms {
        int Count = 0;
        std::array<double, Size> IfInked{};
        std::array<double, Size> IfBlank{};

        PlaceTerms(const std::array<double, Size>& blank, int count);
        double Of(std::uint64_t inkedMask) const;
    };

    PlaceTerms<MaxGlyphHeight> m_rows;
    PlaceTerms<8 * MaxGlyphWidthBytes> m_columns;
};

// A run of glyphs on a grid: the inked glyphs that fit, with the glyphs
// between them, and the ends chosen for the font around them (runextent).
struct GridRun {
    std::size_t First = 0;      // index in the bytes of its glyph 0
    std::int64_t Glyphs = 0;
    std::size_t InkedBegin = 0; // the first and past the last inked glyph
    std::size_t InkedEnd = 0;

    std::size_t End(const GlyphGrid& grid) const { return First + static_cast<std::size_t>(Glyphs) * static_cast<std::size_t>(grid.Frame.GlyphBytes); }
};

// The inked part of the run through the glyphs in [coreBegin, coreEnd),
// followed glyph by glyph both ways while glyphs fit, over a few misfits
// and blanks, and over line drawing and blocks when the font goes on after
// them; it never reaches outside [lowest, highest). First and Glyphs then
// cover the inked part alone.
std::optional<GridRun> FollowRun(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, const FontMargins& margins,
                                  std::size_t coreBegin, std::size_t coreEnd, std::size_t lowest, std::size_t highest);

// Where one run of glyphs gives way to another of another grid between
// `from` and `to`: the place that leaves the most glyphs fitting and the
// fewest misfitting on either side, each read on its own grid.
std::size_t BoundaryBetween(std::span<const std::uint8_t> bytes, const GlyphGrid& before, const FontMargins& beforeMargins,
                            const GlyphGrid& after, const FontMargins& afterMargins, std::size_t from, std::size_t to);

// No run is followed further: a longer one is a table, not a font.
inline constexpr std::int64_t MaxFollowedGlyphs = 4096;

} // namespace kavrel
