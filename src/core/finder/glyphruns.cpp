#include "core/finder/glyphruns.h"

#include "core/finder/bitwords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace kavrel {

namespace {

// Misfits a run is followed through without more ado: a dash or a dot
// inks a margin row of a tight font.
constexpr std::int64_t MaxLooseMisfits = 2;
// Line drawing and blocks take 48 places in the usual code pages; after
// them, and after blank places, the font goes on when this many of the
// next BridgeGlyphs inked glyphs fit.
constexpr std::int64_t MaxBridgedMisfits = 48;
constexpr std::int64_t BridgeGlyphs = 8;
constexpr std::int64_t MinBridgeFits = 6;
// A font's unused places are blank, but this many blank glyphs in a row are
// fill between two things, not places of one font (the C1 controls of a
// Latin-1 font are 32).
constexpr std::int64_t MaxBlankRun = 40;
// A glyph inks one of every this many of its font's margins at most, and
// one in any case: a descender or an accent inks one or two of them.
constexpr int MarginsPerViolation = 3;
struct Slots {
    std::span<const std::uint8_t> Bytes;
    const GlyphGrid& Grid;
    const FontMargins& Margins;
    std::size_t Lowest = 0;
    std::size_t Highest = 0;

    std::size_t GlyphBytes() const { return static_cast<std::size_t>(Grid.Frame.GlyphBytes); }
    bool Inside(std::int64_t at) const { return at >= static_cast<std::int64_t>(Lowest) && at + static_cast<std::int64_t>(GlyphBytes()) <= static_cast<std::int64_t>(Highest); }
    GlyphKind Kind(std::int64_t at) const { return KindOf(InkAt(Grid.Frame, Bytes, static_cast<std::size_t>(at)), Margins); }
};

// From the fitting glyph at `from` on in steps of `step` bytes (one glyph
// either way): the last glyph of the run.
std::int64_t Follow(const Slots& slots, std::int64_t from, std::int64_t step, std::int64_t limit)
{
    std::int64_t last = from;
    std::int64_t misfits = 0;
    std::int64_t blanks = 0;
    // The longest stretch of blanks since the last glyph taken: after a
    // blank place (0, the space, 255, unused places) what follows must
    // plainly be glyphs again.
    std::int64_t crossedBlanks = 0;
    std::int64_t followed = 0;
    for (std::int64_t at = from + step; slots.Inside(at) && followed < limit; at += step, ++followed) {
        const GlyphKind kind = slots.Kind(at);
        if (kind == GlyphKind::Blank) {
            if (++blanks > MaxBlankRun)
                break;
            crossedBlanks = std::max(crossedBlanks, blanks);
            continue;
        }
        blanks = 0;
        if (kind == GlyphKind::Misfit) {
            if (++misfits > MaxBridgedMisfits)
                break;
            continue;
        }
        if (misfits > MaxLooseMisfits || crossedBlanks > 0) {
            // Past line drawing or blanks only when the font plainly goes
            // on; a glyph that fits among line drawing is one of it.
            std::int64_t fits = 0;
            std::int64_t looked = 0;
            for (std::int64_t ahead = at, seen = 0; slots.Inside(ahead) && looked < BridgeGlyphs && seen < 2 * BridgeGlyphs; ahead += step, ++seen) {
                const GlyphKind next = slots.Kind(ahead);
                fits += next == GlyphKind::Fit;
                looked += next != GlyphKind::Blank;
            }
            if (fits < MinBridgeFits) {
                if (++misfits > MaxBridgedMisfits)
                    break;
                continue;
            }
        }
        misfits = 0;
        crossedBlanks = 0;
        last = at;
    }
    return last;
}

} // namespace

FontMargins MarginsOf(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, const GlyphGrid& grid)
{
    const auto glyphBytes = static_cast<std::size_t>(grid.Frame.GlyphBytes);
    const int height = grid.Frame.Geometry.Height;
    const int width = grid.Frame.Geometry.WidthPixels();
    std::array<int, MaxGlyphHeight> inkedRows{};
    std::array<int, 8 * MaxGlyphWidthBytes> inkedColumns{};
    int glyphs = 0;
    end = std::min(end, bytes.size());
    for (std::size_t at = grid.FirstAtOrAfter(begin); at + glyphBytes <= end; at += glyphBytes) {
        const GlyphInk ink = InkAt(grid.Frame, bytes, at);
        if (ink.Rows == 0)
            continue;
        // Only the set bits are counted: most rows and columns of code
        // read as glyphs are blank.
        for (std::uint64_t bits = ink.Rows; bits != 0; bits &= bits - 1)
            ++inkedRows[static_cast<std::size_t>(std::countr_zero(bits))];
        for (std::uint64_t bits = ink.Columns; bits != 0; bits &= bits - 1)
            ++inkedColumns[static_cast<std::size_t>(std::countr_zero(bits))];
        ++glyphs;
    }
    FontMargins margins;
    if (glyphs == 0)
        return margins;
    const double most = (1 - FontMargins::MarginShare) * glyphs;
    for (int row = 0; row < height; ++row) {
        const int inked = inkedRows[static_cast<std::size_t>(row)];
        margins.RowBlank[static_cast<std::size_t>(row)] = 1 - static_cast<double>(inked) / glyphs;
        if (inked <= most)
            margins.Rows |= std::uint64_t{1} << row;
    }
    for (int column = 0; column < width; ++column) {
        const int inked = inkedColumns[static_cast<std::size_t>(column)];
        margins.ColumnBlank[static_cast<std::size_t>(column)] = 1 - static_cast<double>(inked) / glyphs;
        if (inked <= most)
            margins.Columns |= std::uint64_t{1} << column;
    }
    return margins;
}

KAVREL_COUNTS_BITS GlyphKind KindOf(const GlyphInk& ink, const FontMargins& margins)
{
    if (ink.Rows == 0)
        return GlyphKind::Blank;
    const int violations = std::popcount(ink.Rows & margins.Rows) + std::popcount(ink.Columns & margins.Columns);
    const int allowed = std::max(1, (std::popcount(margins.Rows) + std::popcount(margins.Columns)) / MarginsPerViolation);
    return violations <= allowed ? GlyphKind::Fit : GlyphKind::Misfit;
}

// The log likelihood ratio of `count` places blank as an inked mask shows,
// each blank with its own share, against each blank with their mean share.
// Shares are kept off 0 and 1: one glyph unlike the others must not
// outweigh all.
template <std::size_t Size>
FontLikelihood::PlaceTerms<Size>::PlaceTerms(const std::array<double, Size>& blank, int count)
    : Count(count)
{
    constexpr double least = 0.02;
    double mean = 0;
    for (int i = 0; i < count; ++i)
        mean += blank[static_cast<std::size_t>(i)] / count;
    mean = std::clamp(mean, least, 1 - least);
    for (int i = 0; i < count; ++i) {
        const double share = std::clamp(blank[static_cast<std::size_t>(i)], least, 1 - least);
        IfInked[static_cast<std::size_t>(i)] = std::log((1 - share) / (1 - mean));
        IfBlank[static_cast<std::size_t>(i)] = std::log(share / mean);
    }
}

template <std::size_t Size>
double FontLikelihood::PlaceTerms<Size>::Of(std::uint64_t inkedMask) const
{
    double ratio = 0;
    for (int i = 0; i < Count; ++i)
        ratio += (inkedMask >> i) & 1 ? IfInked[static_cast<std::size_t>(i)] : IfBlank[static_cast<std::size_t>(i)];
    return ratio;
}

FontLikelihood::FontLikelihood(const GlyphGrid& grid, const FontMargins& margins)
    : m_rows(margins.RowBlank, grid.Frame.Geometry.Height)
    , m_columns(margins.ColumnBlank, grid.Frame.Geometry.WidthPixels())
{
}

double FontLikelihood::Of(const GlyphInk& ink) const
{
    return m_rows.Of(ink.Rows) + m_columns.Of(ink.Columns);
}

KAVREL_COUNTS_BITS std::optional<GridRun> FollowRun(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, const FontMargins& margins,
                                  std::size_t coreBegin, std::size_t coreEnd, std::size_t lowest, std::size_t highest)
{
    highest = std::min(highest, bytes.size());
    const Slots slots{bytes, grid, margins, lowest, highest};
    const auto glyphBytes = static_cast<std::int64_t>(slots.GlyphBytes());
    // The fitting glyph nearest the core's middle starts the run.
    const std::size_t middle = grid.FirstAtOrAfter((coreBegin + coreEnd) / 2);
    std::int64_t start = -1;
    for (std::int64_t offset = 0; start < 0; offset += glyphBytes) {
        const auto after = static_cast<std::int64_t>(middle) + offset;
        const auto before = static_cast<std::int64_t>(middle) - offset - glyphBytes;
        const bool afterInside = after < static_cast<std::int64_t>(coreEnd) && slots.Inside(after);
        const bool beforeInside = before >= static_cast<std::int64_t>(coreBegin) && slots.Inside(before);
        if (!afterInside && !beforeInside)
            return std::nullopt;
        if (afterInside && slots.Kind(after) == GlyphKind::Fit)
            start = after;
        else if (beforeInside && slots.Kind(before) == GlyphKind::Fit)
            start = before;
    }
    const std::int64_t first = Follow(slots, start, -glyphBytes, MaxFollowedGlyphs);
    const std::int64_t last = Follow(slots, start, glyphBytes, MaxFollowedGlyphs - (start - first) / glyphBytes);
    GridRun run;
    run.First = run.InkedBegin = static_cast<std::size_t>(first);
    run.InkedEnd = static_cast<std::size_t>(last + glyphBytes);
    run.Glyphs = (last - first) / glyphBytes + 1;
    return run;
}

std::size_t BoundaryBetween(std::span<const std::uint8_t> bytes, const GlyphGrid& before, const FontMargins& beforeMargins,
                            const GlyphGrid& after, const FontMargins& afterMargins, std::size_t from, std::size_t to)
{
    to = std::min(to, bytes.size());
    if (from >= to)
        return from;
    // Each inked glyph's vote: how much likelier it is for the font of
    // that side than for bytes without its rows and columns (glyphs of one
    // height read on the grid of another have neither), at the byte where
    // it ends (read before the boundary) or begins (read after it).
    std::vector<double> endingVotes(to - from + 1, 0);
    std::vector<double> startingVotes(to - from + 1, 0);
    const auto vote = [&bytes](std::size_t at, const GlyphGrid& grid, const FontLikelihood& likelihood) {
        const GlyphInk ink = InkAt(grid.Frame, bytes, at);
        return ink.Rows == 0 ? 0 : likelihood.Of(ink);
    };
    const FontLikelihood beforeLikelihood(before, beforeMargins);
    const auto beforeBytes = static_cast<std::size_t>(before.Frame.GlyphBytes);
    for (std::size_t at = before.FirstAtOrAfter(from); at + beforeBytes <= to; at += beforeBytes)
        endingVotes[at + beforeBytes - from] += vote(at, before, beforeLikelihood);
    const FontLikelihood afterLikelihood(after, afterMargins);
    const auto afterBytes = static_cast<std::size_t>(after.Frame.GlyphBytes);
    for (std::size_t at = after.FirstAtOrAfter(from); at + afterBytes <= to; at += afterBytes)
        startingVotes[at - from] += vote(at, after, afterLikelihood);
    double afterSum = 0;
    for (const double value : startingVotes)
        afterSum += value;
    // Moving the boundary past a byte gives the glyphs ending there to the
    // run before and takes those starting there from the run after.
    double beforeSum = 0;
    double best = afterSum;
    std::size_t boundary = from;
    for (std::size_t i = 0; i <= to - from; ++i) {
        beforeSum += endingVotes[i];
        if (beforeSum + afterSum > best) {
            best = beforeSum + afterSum;
            boundary = from + i;
        }
        afterSum -= startingVotes[i];
    }
    return boundary;
}

} // namespace kavrel
