#include "core/finder/fontdetector.h"

#include "core/finder/fontscore.h"
#include "core/finder/glyphgrid.h"
#include "core/finder/glyphruns.h"
#include "core/finder/periodstatistics.h"
#include "core/finder/runextent.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace kavrel {

namespace {

struct Stretch {
    std::size_t Begin = 0;
    std::size_t End = 0;
};

// The grid and margins are measured on at least as much as the windows
// that showed the stretch's period: what they saw of its glyphs, and no
// more of the bytes around a small font.
Stretch Widened(Stretch stretch, std::size_t measuredBytes, std::size_t size)
{
    if (stretch.End - stretch.Begin < measuredBytes) {
        const std::size_t grow = (measuredBytes - (stretch.End - stretch.Begin) + 1) / 2;
        stretch.Begin -= std::min(stretch.Begin, grow);
        stretch.End += grow;
    }
    stretch.End = std::min(stretch.End, size);
    return stretch;
}

FoundFont Found(std::span<const std::uint8_t> bytes, std::int64_t offset, const GlyphGrid& grid, const FontMargins& margins,
                const GridRun& run, std::size_t lowest, std::size_t highest)
{
    FoundFont font;
    font.InkedBegin = offset + static_cast<std::int64_t>(run.InkedBegin);
    font.InkedEnd = offset + static_cast<std::int64_t>(run.InkedEnd);
    font.Lowest = offset + static_cast<std::int64_t>(lowest);
    font.Highest = offset + static_cast<std::int64_t>(highest);
    font.Offset = offset + static_cast<std::int64_t>(run.First);
    font.Geometry = grid.Frame.Geometry;
    font.Glyphs = run.Glyphs;
    font.Features = MeasureFeatures(bytes, grid, margins, run.First, run.Glyphs);
    font.Score = ScoreFont(font.Features);
    return font;
}

struct Piece {
    GlyphGrid Grid;
    FontMargins Margins;
    GridRun Run;
};

// How much likelier the run's inked glyphs are for its font than for bytes
// without its margins, summed: the log of the ratio (FontLikelihood).
double RunLikelihood(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, const FontMargins& margins, const GridRun& run)
{
    const FontLikelihood weigh(grid, margins);
    double likelihood = 0;
    for (std::size_t at = run.First; at < run.End(grid); at += static_cast<std::size_t>(grid.Frame.GlyphBytes)) {
        if (const GlyphInk ink = InkAt(grid.Frame, bytes, at); ink.Rows != 0)
            likelihood += weigh.Of(ink);
    }
    return likelihood;
}

// Whether the glyph at `at` lies inside [low, high) and is blank.
bool BlankGlyphAt(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, std::size_t at, std::size_t low, std::size_t high)
{
    const auto glyphBytes = static_cast<std::size_t>(grid.Frame.GlyphBytes);
    if (at < low || at + glyphBytes > high)
        return false;
    const auto glyph = bytes.subspan(at, glyphBytes);
    return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t value) { return value == 0; });
}

// Runs whose likelihoods differ by less are as likely: the same glyphs
// read on two grids differ by rounding, a seam cell of other bytes in a
// font's margins by several.
constexpr double MinLikelihoodGain = 1;

// A run on another grid of the same glyphs may differ from the first one
// at its ends by this many glyphs: what lies beyond is the bytes around the
// font, which only by chance fit one grid longer than another.
constexpr std::size_t EndsRoomGlyphs = 2;

// The piece on the grid, of those that read its glyphs as well as its own,
// whose ends meet the bytes around the font: a glyph cut by a seam shows
// those bytes in its margins, or is left out of the run. The most inked
// glyphs with a blank one at either end (a blank glyph 0, the space) win,
// then the glyphs likeliest for the font (a cell of the bytes around it
// may fit, but is less like the font than the glyph it stands for); among
// grids as good the piece's own stays.
Piece OnGridOfItsEnds(std::span<const std::uint8_t> bytes, const Piece& piece, std::size_t lowest, std::size_t highest)
{
    const std::vector<GlyphGrid> grids = GridsAsGood(bytes, piece.Run.InkedBegin, piece.Run.InkedEnd, piece.Grid);
    if (grids.size() == 1)
        return piece;
    const auto glyphBytes = static_cast<std::int64_t>(piece.Grid.Frame.GlyphBytes);
    const auto room = static_cast<std::size_t>(glyphBytes) * (EndsRoomGlyphs + 1);
    Piece best = piece;
    std::int64_t bestGlyphs = 0;
    // The best run's likelihood is worked out only when another run of as
    // many glyphs is weighed against it: what it is worked out from is kept.
    struct Weighed {
        GlyphGrid Grid;
        FontMargins Margins;
        GridRun Run;
    };
    std::optional<Weighed> bestWeighed;
    std::optional<double> bestLikelihood;
    for (std::size_t i = 0; i < grids.size(); ++i) {
        // The same glyphs read on the other grid: its starts moved by the
        // least number of bytes either way.
        std::int64_t shift = (static_cast<std::int64_t>(grids[i].Phase) - static_cast<std::int64_t>(piece.Grid.Phase) + glyphBytes) % glyphBytes;
        if (shift > glyphBytes / 2)
            shift -= glyphBytes;
        const auto moved = [&](std::size_t at) {
            return static_cast<std::size_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(at) + shift, 0, static_cast<std::int64_t>(bytes.size())));
        };
        const std::size_t inkedBegin = moved(piece.Run.InkedBegin);
        const std::size_t inkedEnd = moved(piece.Run.InkedEnd);
        const std::size_t low = std::max(lowest, inkedBegin - std::min(inkedBegin, room));
        const std::size_t high = std::min(highest, inkedEnd + room);
        // Measured on the glyphs inside the run alone, so that every grid
        // reads the same ones.
        const FontMargins margins = MarginsOf(bytes, inkedBegin + static_cast<std::size_t>(glyphBytes), inkedEnd - std::min(inkedEnd, static_cast<std::size_t>(glyphBytes)), grids[i]);
        const std::optional<GridRun> run = i == 0 ? piece.Run : FollowRun(bytes, grids[i], margins, inkedBegin, inkedEnd, low, high);
        if (!run)
            continue;
        const std::int64_t glyphs = run->Glyphs + BlankGlyphAt(bytes, grids[i], run->InkedBegin - std::min(run->InkedBegin, static_cast<std::size_t>(glyphBytes)), low, high)
            + BlankGlyphAt(bytes, grids[i], run->InkedEnd, low, high);
        std::optional<double> likelihood;
        if (i > 0 && glyphs == bestGlyphs) {
            if (!bestLikelihood)
                bestLikelihood = RunLikelihood(bytes, bestWeighed->Grid, bestWeighed->Margins, bestWeighed->Run);
            likelihood = RunLikelihood(bytes, grids[i], margins, *run);
        }
        if (i == 0 || glyphs > bestGlyphs || (likelihood && *likelihood > *bestLikelihood + MinLikelihoodGain)) {
            best = i == 0 ? piece : Piece{grids[i], MarginsOf(bytes, inkedBegin, inkedEnd, grids[i]), *run};
            bestGlyphs = glyphs;
            bestWeighed = Weighed{grids[i], margins, *run};
            bestLikelihood = likelihood;
        }
    }
    return best;
}

// The piece with its ends chosen, on its own grid or one that reads its
// inside glyphs just as well (InsideShifts), the same glyphs moved by a
// few rows (and the run by a glyph, where an end is no glyph of the font
// but the bytes beside it), whichever has ends that take in no ink from
// outside the run:
// only the ends tell those grids apart, and a first or last glyph that
// inks rows every other glyph leaves blank holds the bytes around the font,
// or the font's own glyph cut off. A font's own first or last glyph that
// inks such rows (a checkerboard, a box) leaves the other grids no cleaner
// at the other end. A piece whose ends are clean stays on its grid; of the
// grids that clean a piece's ends, the one with the glyphs' ink highest in
// the cell, padding below it, as VGA font RAM holds a font and the real
// firmware's fonts do (GRUB's ASCII font leaves its last two rows blank,
// none above).
Piece WithCleanEnds(std::span<const std::uint8_t> bytes, Piece piece, std::size_t lowest, std::size_t highest,
                    const ExtentNeighbours& neighbours)
{
    ChooseExtent(bytes, piece.Grid, piece.Run, lowest, highest, neighbours);
    const auto glyphBytes = static_cast<std::size_t>(piece.Grid.Frame.GlyphBytes);
    const std::size_t first = piece.Run.First;
    const std::size_t end = piece.Run.End(piece.Grid);
    const RunEnds outside = EndsTakingInOutsideInk(bytes, piece.Grid, first, end);
    if (!outside.Any() || (outside.First && outside.Last))
        return piece; // a move cleans one end only by taking in at the other
    // Every glyph keeps its ink but at an end that holds another's.
    const std::size_t keptBegin = first + (outside.First ? glyphBytes : 0);
    const std::size_t keptEnd = end - (outside.Last ? glyphBytes : 0);
    const auto glyphStep = static_cast<std::ptrdiff_t>(glyphBytes);
    for (const std::ptrdiff_t rows : InsideShifts(bytes, piece.Grid, keptBegin, keptEnd)) {
        // Only a later grid leaves ink before the font out of it, only an
        // earlier one ink after it; or the glyphs moved the other way and
        // the run a glyph further that way, for an end that is not a glyph.
        std::ptrdiff_t shift = rows;
        if (outside.First && rows < 0)
            shift = rows + glyphStep;
        if (outside.Last && rows > 0)
            shift = rows - glyphStep;
        const std::ptrdiff_t movedFirst = static_cast<std::ptrdiff_t>(first) + shift;
        const std::ptrdiff_t movedEnd = static_cast<std::ptrdiff_t>(end) + shift;
        if (movedFirst < static_cast<std::ptrdiff_t>(lowest) || movedEnd > static_cast<std::ptrdiff_t>(highest))
            continue;
        if (EndsTakingInOutsideInk(bytes, piece.Grid, static_cast<std::size_t>(movedFirst), static_cast<std::size_t>(movedEnd)).Any())
            continue;
        Piece moved = piece;
        moved.Grid.Phase = static_cast<std::size_t>(movedFirst) % glyphBytes;
        moved.Run.First = static_cast<std::size_t>(movedFirst);
        moved.Run.InkedBegin = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(piece.Run.InkedBegin) + shift, movedFirst, movedEnd));
        moved.Run.InkedEnd = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(piece.Run.InkedEnd) + shift, movedFirst, movedEnd));
        moved.Margins = MarginsOf(bytes, moved.Run.InkedBegin, moved.Run.InkedEnd, moved.Grid);
        return moved;
    }
    return piece;
}

} // namespace

std::vector<FoundFont> DetectFonts(std::span<const std::uint8_t> bytes, std::int64_t offset, std::size_t seedBegin,
                                   std::size_t seedEnd, std::stop_token stop)
{
    seedEnd = std::min(seedEnd, bytes.size());
    std::vector<FoundFont> fonts;
    if (seedBegin >= seedEnd)
        return fonts;
    const std::vector<PeriodSegment> segments = PeriodSegments(PeriodWindows(bytes, seedBegin, seedEnd));
    struct Stage {
        std::size_t Segment = 0;
        GlyphGrid Grid;
        FontMargins Margins;
    };
    std::vector<Stage> stages;
    // A seed full of fonts has a stretch for each; each costs the look at
    // a few hundred glyphs, so a stop is seen that soon.
    for (std::size_t i = 0; i < segments.size() && !stop.stop_requested(); ++i) {
        const PeriodSegment& segment = segments[i];
        const Stretch measured = Widened(Stretch{segment.Begin, segment.End}, segment.WindowBytes, bytes.size());
        const std::optional<GlyphGrid> grid = FindGrid(bytes, measured.Begin, measured.End, segment.Period);
        if (grid)
            stages.push_back(Stage{i, *grid, MarginsOf(bytes, measured.Begin, measured.End, *grid)});
    }
    // Neighbouring stretches of other grids meet where their glyphs fit
    // best; each run stops there.
    std::vector<std::size_t> boundaries;
    for (std::size_t i = 0; i + 1 < stages.size() && !stop.stop_requested(); ++i) {
        const PeriodSegment& left = segments[stages[i].Segment];
        const PeriodSegment& right = segments[stages[i + 1].Segment];
        const std::size_t from = (left.Begin + left.End) / 2;
        const std::size_t to = std::max(from, (right.Begin + right.End) / 2);
        boundaries.push_back(BoundaryBetween(bytes, stages[i].Grid, stages[i].Margins, stages[i + 1].Grid, stages[i + 1].Margins, from, to));
    }
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < stages.size() && !stop.stop_requested(); ++i) {
        const PeriodSegment& segment = segments[stages[i].Segment];
        const std::size_t lowest = i > 0 ? boundaries[i - 1] : 0;
        const std::size_t highest = i < boundaries.size() ? boundaries[i] : bytes.size();
        const std::size_t coreBegin = std::max(segment.Begin, lowest);
        const std::size_t coreEnd = std::max(coreBegin, std::min(segment.End, highest));
        std::optional<GridRun> run = FollowRun(bytes, stages[i].Grid, stages[i].Margins, coreBegin, coreEnd, lowest, highest);
        if (!run)
            continue;
        // The grid again on the run's own glyphs, without the bytes around
        // it, which ink the rows the font leaves empty.
        Stage stage = stages[i];
        if (const std::optional<GlyphGrid> own = FindGrid(bytes, run->InkedBegin, run->InkedEnd, segment.Period); own && !(*own == stage.Grid)) {
            stage.Grid = *own;
            stage.Margins = MarginsOf(bytes, run->InkedBegin, run->InkedEnd, *own);
            run = FollowRun(bytes, stage.Grid, stage.Margins, run->InkedBegin, run->InkedEnd, lowest, highest);
        }
        if (run)
            pieces.push_back(OnGridOfItsEnds(bytes, Piece{stage.Grid, stage.Margins, *run}, lowest, highest));
    }
    // Each run's ends are chosen between the end chosen for the run before
    // and the inked glyphs of the run after, so that glyphs between two
    // runs go to either, never to both, and the boundary between them,
    // which glyphs of both heights can mislead, does not cut a font short.
    std::size_t previousEnd = 0;
    for (std::size_t i = 0; i < pieces.size() && !stop.stop_requested(); ++i) {
        const GridRun& inked = pieces[i].Run;
        const std::size_t lowest = std::min(previousEnd, inked.InkedBegin);
        const std::size_t highest = i + 1 < pieces.size() ? std::max(pieces[i + 1].Run.InkedBegin, inked.InkedEnd) : bytes.size();
        ExtentNeighbours neighbours;
        if (i > 0)
            neighbours.Before = pieces[i - 1].Grid;
        if (i + 1 < pieces.size())
            neighbours.After = pieces[i + 1].Grid;
        pieces[i] = WithCleanEnds(bytes, pieces[i], lowest, highest, neighbours);
        const Piece& piece = pieces[i];
        previousEnd = piece.Run.End(piece.Grid);
        fonts.push_back(Found(bytes, offset, piece.Grid, piece.Margins, piece.Run, lowest, highest));
    }
    return fonts;
}

std::optional<FoundFont> RefineFont(std::span<const std::uint8_t> bytes, std::int64_t offset, const FoundFont& font)
{
    if (font.Offset < offset || font.End() > offset + static_cast<std::int64_t>(bytes.size()))
        return std::nullopt;
    const LayoutFrame frame = LayoutFrame::Of(font.Geometry);
    const auto begin = static_cast<std::size_t>(font.Offset - offset);
    const auto end = static_cast<std::size_t>(font.End() - offset);
    const GlyphGrid grid{frame, begin % static_cast<std::size_t>(frame.GlyphBytes)};
    const FontMargins margins = MarginsOf(bytes, begin, end, grid);
    std::optional<GridRun> run = FollowRun(bytes, grid, margins, begin, end, 0, bytes.size());
    if (!run)
        return std::nullopt;
    ChooseExtent(bytes, grid, *run, 0, bytes.size());
    return Found(bytes, offset, grid, margins, *run, 0, bytes.size());
}

} // namespace kavrel
