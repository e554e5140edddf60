#include "core/finder/fontdetector.h"

#include "core/finder/fontscore.h"
#include "core/finder/glyphgrid.h"
#include "core/finder/glyphruns.h"
#include "core/finder/periodstatistics.h"

#include <algorithm>

namespace kavrel {

namespace {

// The grid and margins are measured on at least this much of a stretch.
constexpr std::size_t MinMeasuredBytes = PeriodWindowBytes;

struct Stretch {
    std::size_t Begin = 0;
    std::size_t End = 0;
};

Stretch Widened(Stretch stretch, std::size_t size)
{
    if (stretch.End - stretch.Begin < MinMeasuredBytes) {
        const std::size_t grow = (MinMeasuredBytes - (stretch.End - stretch.Begin) + 1) / 2;
        stretch.Begin -= std::min(stretch.Begin, grow);
        stretch.End += grow;
    }
    stretch.End = std::min(stretch.End, size);
    return stretch;
}

FoundFont Found(std::span<const std::uint8_t> bytes, std::int64_t offset, const GlyphGrid& grid, const FontMargins& margins,
                const GridRun& run)
{
    FoundFont font;
    font.Offset = offset + static_cast<std::int64_t>(run.First);
    font.Geometry = grid.Frame.Geometry;
    font.Glyphs = run.Glyphs;
    font.Features = MeasureFeatures(bytes, grid, margins, run.First, run.Glyphs);
    font.Score = ScoreFont(font.Features);
    return font;
}

} // namespace

std::vector<FoundFont> DetectFonts(std::span<const std::uint8_t> bytes, std::int64_t offset, std::size_t seedBegin,
                                   std::size_t seedEnd)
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
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const PeriodSegment& segment = segments[i];
        const Stretch measured = Widened(Stretch{segment.Begin, segment.End}, bytes.size());
        const std::optional<GlyphGrid> grid = FindGrid(bytes, measured.Begin, measured.End, segment.Period);
        if (grid)
            stages.push_back(Stage{i, *grid, MarginsOf(bytes, measured.Begin, measured.End, *grid)});
    }
    // Neighbouring stretches of other grids meet where their glyphs fit
    // best; each run stops there.
    std::vector<std::size_t> boundaries;
    for (std::size_t i = 0; i + 1 < stages.size(); ++i) {
        const PeriodSegment& left = segments[stages[i].Segment];
        const PeriodSegment& right = segments[stages[i + 1].Segment];
        const std::size_t from = (left.Begin + left.End) / 2;
        const std::size_t to = std::max(from, (right.Begin + right.End) / 2);
        boundaries.push_back(BoundaryBetween(bytes, stages[i].Grid, stages[i].Margins, stages[i + 1].Grid, stages[i + 1].Margins, from, to));
    }
    struct Piece {
        GlyphGrid Grid;
        FontMargins Margins;
        GridRun Run;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < stages.size(); ++i) {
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
            pieces.push_back(Piece{stage.Grid, stage.Margins, *run});
    }
    // Blank glyphs between two runs go to either, never to both.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t lowest = i > 0 ? std::min(pieces[i - 1].Run.InkedEnd, pieces[i].Run.InkedBegin) : 0;
        const std::size_t highest = i + 1 < pieces.size() ? std::max(pieces[i + 1].Run.InkedBegin, pieces[i].Run.InkedEnd) : bytes.size();
        TakeInBlanks(bytes, pieces[i].Grid, pieces[i].Run, lowest, highest);
        fonts.push_back(Found(bytes, offset, pieces[i].Grid, pieces[i].Margins, pieces[i].Run));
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
    TakeInBlanks(bytes, grid, *run, 0, bytes.size());
    return Found(bytes, offset, grid, margins, *run);
}

} // namespace kavrel
