#include "core/finder/glyphgrid.h"

#include "core/finder/bitwords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <vector>

namespace kavrel {

namespace {

// Enough glyphs for the grid's cost to be clear; more only cost time.
constexpr std::int64_t MaxCostedGlyphs = 256;
// Strokes crossing between byte columns: a wide glyph's columns are joined
// by its strokes at least this much more often than neighbouring glyphs
// are (half a crossing a column, and half of what crosses inside), or the
// font is one byte column wide.
constexpr double MinCrossingGain = 0.5;
constexpr double MinCrossingGainShare = 0.5;

// Ink shared by bytes `stride` apart: rows of one byte column lie one
// apart in the ordinary layout and two apart in the subtitle one.
std::int64_t SharedInk(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, std::size_t stride)
{
    std::int64_t shared = 0;
    for (std::size_t i = begin + stride; i < end; ++i)
        shared += std::popcount(static_cast<std::uint8_t>(bytes[i] & bytes[i - stride]));
    return shared;
}

// A glyph one pixel wider than a byte (the X fonts of 9 pixels) inks its
// second byte column only where a stroke runs into it, too seldom for the
// gain above, which then finds no width; but its strokes cross into that column in many glyphs and
// between glyphs hardly ever: the 9 x 15 and 9 x 18 fonts cross in 14 and
// 15 pairs of columns, all inside their glyphs, while 8-pixel fonts read
// as two columns cross in at most 7 pairs inside against 5 between
// (Lat15-VGA16), and the wide pictures of the clean X fonts' first glyphs
// in 5 against 1.
constexpr int MinCrossedPairs = 10;
constexpr double MaxBetweenCrossedShare = 0.25;
// Where a stroke crosses into such a second column, the column inks its
// first pixel alone: every inked byte of it in the 9 x 15 and 9 x 18 fonts,
// 78 % of them with the bytes around a font that the stretch measured
// holds; tables of pointers, whose words cross as regularly, ink whole
// bytes.
constexpr double MinFirstPixelOnlyShare = 0.5;

// The inked bytes of a byte column, and those that ink its first pixel alone.
struct ColumnInk {
    int Inked = 0;
    int FirstPixelOnly = 0;
};

struct WidthChoice {
    int WidthBytes = 1;
    std::size_t FirstColumn = 0; // which column, counted from the origin, starts a glyph
};

KAVREL_COUNTS_BITS WidthChoice ChooseWidth(std::span<const std::uint8_t> bytes, std::size_t origin, std::size_t end, int height)
{
    const auto columnBytes = static_cast<std::size_t>(height);
    std::vector<int> crossing;
    std::vector<ColumnInk> nextInk; // of the column crossing c leads into
    if (origin + 2 * columnBytes <= end) {
        ColumnRows left = RowsOf(bytes, origin, height);
        for (std::size_t start = origin; start + 2 * columnBytes <= end; start += columnBytes) {
            const ColumnRows right = RowsOf(bytes, start + columnBytes, height);
            crossing.push_back(StrokesCrossing(left, right));
            nextInk.push_back(ColumnInk{std::popcount(right.Inked), std::popcount(right.FirstPixelOnly)});
            left = right;
        }
    }
    WidthChoice choice;
    std::optional<WidthChoice> oneWider;
    double bestGain = 0;
    for (int width = 2; width <= MaxGlyphWidthBytes; ++width) {
        const auto columns = static_cast<std::size_t>(width);
        if (crossing.size() < 4 * columns)
            continue;
        std::array<double, MaxGlyphWidthBytes> sums{};
        std::array<double, MaxGlyphWidthBytes> counts{};
        std::array<int, MaxGlyphWidthBytes> crossed{};
        std::array<ColumnInk, MaxGlyphWidthBytes> ink{};
        double total = 0;
        int totalCrossed = 0;
        for (std::size_t c = 0; c < crossing.size(); ++c) {
            // Crossing c leads into column c + 1.
            sums[(c + 1) % columns] += crossing[c];
            crossed[(c + 1) % columns] += crossing[c] > 0;
            if (crossing[c] > 0) {
                ink[(c + 1) % columns].Inked += nextInk[c].Inked;
                ink[(c + 1) % columns].FirstPixelOnly += nextInk[c].FirstPixelOnly;
            }
            ++counts[(c + 1) % columns];
            total += crossing[c];
            totalCrossed += crossing[c] > 0;
        }
        for (std::size_t first = 0; first < columns; ++first) {
            const double between = sums[first] / counts[first];
            const double inside = (total - sums[first]) / (static_cast<double>(crossing.size()) - counts[first]);
            const double gain = inside - between;
            const int crossedInside = totalCrossed - crossed[first];
            if (gain > bestGain && gain >= MinCrossingGain && gain >= MinCrossingGainShare * inside) {
                bestGain = gain;
                choice = WidthChoice{width, first};
            } else if (width == 2 && bestGain == 0 && crossedInside >= MinCrossedPairs
                       && crossed[first] <= MaxBetweenCrossedShare * crossedInside
                       && ink[1 - first].FirstPixelOnly >= MinFirstPixelOnlyShare * ink[1 - first].Inked) {
                oneWider = WidthChoice{width, first};
            }
        }
    }
    // A glyph a little wider than a byte only where no width is plain.
    return bestGain == 0 && oneWider ? *oneWider : choice;
}

// The ink of the glyphs one byte wide that start anywhere in a stretch of
// bytes, for the grid's cost of every phase at once: each byte's ink as a
// bit, and each run of Span bytes ORed (a power of two no longer than a
// glyph), so that a glyph's rows and columns are read at any phase with
// two words and two bytes instead of all its bytes again.
class OneByteColumns {
public:
    OneByteColumns(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, int height)
        : m_begin(begin)
        , m_height(height)
        , m_span(std::bit_floor(static_cast<std::size_t>(height)))
    {
        end = std::max(begin, std::min(end, bytes.size()));
        const std::size_t size = end - begin;
        m_inked.assign(size / 64 + 2, 0);
        for (std::size_t i = 0; i < size; ++i)
            m_inked[i / 64] |= static_cast<std::uint64_t>(bytes[begin + i] != 0) << (i % 64);
        m_ored.assign(bytes.begin() + static_cast<std::ptrdiff_t>(begin), bytes.begin() + static_cast<std::ptrdiff_t>(end));
        for (std::size_t run = 1; run < m_span; run *= 2) {
            for (std::size_t i = 0; i + run < size; ++i)
                m_ored[i] |= m_ored[i + run];
        }
    }

    // Reads the ink of the glyphs that lie inside the stretch; it holds
    // what it reads from, so that nothing is read again for each glyph.
    class Reader {
    public:
        explicit Reader(const OneByteColumns& columns)
            : m_begin(columns.m_begin)
            , m_inked(columns.m_inked.data())
            , m_ored(columns.m_ored.data())
            , m_heightMask((std::uint64_t{1} << columns.m_height) - 1)
            , m_lastRun(static_cast<std::size_t>(columns.m_height) - columns.m_span)
        {
        }

        // The ink of the glyph at `at`.
        GlyphInk operator()(std::size_t at) const
        {
            const std::size_t i = at - m_begin;
            const std::size_t word = i / 64;
            const std::size_t shift = i % 64;
            std::uint64_t rows = m_inked[word] >> shift;
            if (shift != 0)
                rows |= m_inked[word + 1] << (64 - shift);
            return {rows & m_heightMask, static_cast<std::uint64_t>(m_ored[i] | m_ored[i + m_lastRun])};
        }

    private:
        std::size_t m_begin;
        const std::uint64_t* m_inked;
        const std::uint8_t* m_ored;
        std::uint64_t m_heightMask;
        std::size_t m_lastRun; // from a glyph's first run of Span bytes to its last
    };

private:
    std::size_t m_begin;
    int m_height;
    std::size_t m_span;
    std::vector<std::uint64_t> m_inked; // bit i % 64 of word i / 64: byte begin + i holds ink
    std::vector<std::uint8_t> m_ored;   // element i: the Span bytes from begin + i on, ORed
};

// The cost of one grid, each glyph's ink read by `readInk`.
template <typename ReadInk>
[[gnu::always_inline]] inline GridCost CostWith(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end,
                                                const GlyphGrid& grid, const ReadInk& readInk)
{
    const auto glyphBytes = static_cast<std::size_t>(grid.Frame.GlyphBytes);
    const int height = grid.Frame.Geometry.Height;
    const bool oneByte = grid.Frame.Geometry.WidthBytes == 1;
    const std::size_t glyphs = end > begin ? (end - begin) / glyphBytes : 0;
    const std::size_t step = std::max<std::size_t>(1, glyphs / static_cast<std::size_t>(MaxCostedGlyphs));
    const int halfWidth = grid.Frame.Geometry.WidthPixels() / 2;
    const std::uint64_t rightHalf = (std::uint64_t{1} << halfWidth) - 1;
    // Summed in locals, which nothing else writes.
    std::int64_t gaps = 0, cutStrokes = 0, rightInk = 0, inkedGlyphs = 0;
    std::uint64_t previousLast = 0;
    PlaceCounts rowUse;
    for (std::size_t at = grid.FirstAtOrAfter(begin); at + glyphBytes <= end; at += step * glyphBytes) {
        const GlyphInk ink = readInk(at);
        rowUse.Add(ink.Rows);
        if (ink.Rows == 0) {
            previousLast = 0;
            continue;
        }
        gaps += InnerGaps(ink.Rows) + InnerGaps(ink.Columns);
        rightInk += std::popcount(ink.Columns & rightHalf) - std::popcount(ink.Columns & ~rightHalf);
        const std::uint8_t* glyph = bytes.data() + at;
        if (step == 1)
            cutStrokes += std::popcount(previousLast & (oneByte ? glyph[0] : GlyphRow(grid.Frame, glyph, 0)));
        previousLast = oneByte ? glyph[height - 1] : GlyphRow(grid.Frame, glyph, height - 1);
        ++inkedGlyphs;
    }
    GridCost cost;
    cost.Gaps = gaps;
    cost.CutStrokes = cutStrokes;
    cost.RightInk = rightInk;
    cost.Glyphs = inkedGlyphs;
    rowUse.AddTo(cost.RowUse);
    return cost;
}

KAVREL_COUNTS_BITS GridCost CostOnColumns(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, const GlyphGrid& grid,
                                          const OneByteColumns& columns)
{
    return CostWith(bytes, begin, end, grid, OneByteColumns::Reader(columns));
}

KAVREL_COUNTS_BITS GridCost CostOnBytes(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, const GlyphGrid& grid)
{
    return CostWith(bytes, begin, end, grid, [&](std::size_t at) { return InkAt(grid.Frame, bytes, at); });
}

// The columns of a frame one byte wide, read for the cost of several
// phases over [begin, end), if the cost reads every glyph there (a longer
// stretch is sampled, and its columns would take longer to read than the
// glyphs the cost looks at).
std::optional<OneByteColumns> OneByteColumnsFor(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end,
                                                const LayoutFrame& frame)
{
    const auto height = static_cast<std::size_t>(frame.Geometry.Height);
    if (frame.Geometry.WidthBytes != 1 || frame.Geometry.Layout != GlyphLayout::Ordinary || end < begin
        || (end - begin) / height >= 2 * static_cast<std::size_t>(MaxCostedGlyphs))
        return std::nullopt;
    return OneByteColumns(bytes, begin, end, frame.Geometry.Height);
}

// Phases whose gaps are this close to the least are as good: they differ
// in rows that no glyph inks (the HP fonts of the real firmware differ by
// one gap in 250 glyphs between their two best phases).
constexpr double TiedGapShare = 0.02;
constexpr std::int64_t TiedGaps = 1;
// One or two rows that no glyph of a font inks are its own spacing below
// its descenders (the real firmware's GRUB and HP fonts); more are the
// room of a font set in a taller cell by its line height, whose leading
// lies above the ink, all but one row of them (the fixtures' rendered fonts).
constexpr int MaxTrailingSpacingRows = 2;

// Ink this many pixel columns a glyph further right is a cell read the
// wrong way round, not a font's own lean.
constexpr double MinRightInkDifference = 2;

// The empty rows that a grid puts above the ink, and the number a font
// would put there.
int EmptyRowsOnTop(const GridCost& cost, int height) { return std::countr_one(cost.EmptyRows(height)); }

int WantedEmptyRowsOnTop(const GridCost& cost, int height)
{
    const int empty = std::popcount(cost.EmptyRows(height));
    return empty <= MaxTrailingSpacingRows ? 0 : empty / 2;
}

double PerGlyph(const GridCost& cost, std::int64_t value)
{
    return static_cast<double>(value) / static_cast<double>(std::max<std::int64_t>(1, cost.Glyphs));
}

double LeastGaps(const std::vector<GridCost>& costs)
{
    double least = PerGlyph(costs.front(), costs.front().Gaps);
    for (const GridCost& cost : costs)
        least = std::min(least, PerGlyph(cost, cost.Gaps));
    return least;
}

bool AsFewGaps(const GridCost& cost, double leastGaps)
{
    return PerGlyph(cost, cost.Gaps) <= leastGaps * (1 + TiedGapShare) + PerGlyph(cost, TiedGaps);
}

// The best of the `candidates` (indices into `costs`, each cutting as few
// glyphs as the least): the one with its ink plainly more to the left
// (glyphs narrower than their cell sit at its left or in its middle, so the
// two bytes of a subtitle row are not taken the wrong way round); then the
// one that leaves the rows no glyph inks where fonts leave them; then the
// one that cuts fewest strokes.
std::size_t Preferred(const std::vector<GridCost>& costs, int height, const std::vector<std::size_t>& candidates)
{
    std::size_t best = candidates.front();
    for (const std::size_t i : candidates) {
        const GridCost& cost = costs[i];
        const GridCost& chosen = costs[best];
        const int missed = std::abs(EmptyRowsOnTop(cost, height) - WantedEmptyRowsOnTop(cost, height));
        const int chosenMissed = std::abs(EmptyRowsOnTop(chosen, height) - WantedEmptyRowsOnTop(chosen, height));
        const double rightInk = PerGlyph(cost, cost.RightInk) - PerGlyph(chosen, chosen.RightInk);
        if (std::abs(rightInk) >= MinRightInkDifference) {
            if (rightInk > 0)
                continue;
        } else if (missed != chosenMissed) {
            if (missed > chosenMissed)
                continue;
        } else if (PerGlyph(cost, cost.CutStrokes) >= PerGlyph(chosen, chosen.CutStrokes)) {
            continue;
        }
        best = i;
    }
    return best;
}

// The indices of `costs` that cut as few glyphs as the least.
std::vector<std::size_t> Tied(const std::vector<GridCost>& costs)
{
    const double leastGaps = LeastGaps(costs);
    std::vector<std::size_t> tied;
    for (std::size_t i = 0; i < costs.size(); ++i) {
        if (AsFewGaps(costs[i], leastGaps))
            tied.push_back(i);
    }
    return tied;
}

// The phase of least cost among `phases` (index of a glyph start modulo
// the glyph's bytes): fewest gaps per glyph, then as Preferred.
std::size_t CheapestPhase(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, const LayoutFrame& frame,
                          const std::vector<std::size_t>& phases)
{
    const std::vector<GridCost> costs = CostsOf(bytes, begin, end, frame, phases);
    return phases[Preferred(costs, frame.Geometry.Height, Tied(costs))];
}

std::vector<std::size_t> AllPhases(std::size_t count)
{
    std::vector<std::size_t> phases(count);
    for (std::size_t i = 0; i < count; ++i)
        phases[i] = i;
    return phases;
}

GlyphGrid OrdinaryGrid(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, int height)
{
    const LayoutFrame column = LayoutFrame::Of(GlyphGeometry::Ordinary(1, height));
    const std::size_t columnPhase = CheapestPhase(bytes, begin, end, column, AllPhases(static_cast<std::size_t>(height)));
    const std::size_t origin = columnPhase + (begin - std::min(begin, columnPhase) + static_cast<std::size_t>(height) - 1)
            / static_cast<std::size_t>(height) * static_cast<std::size_t>(height);
    const WidthChoice width = ChooseWidth(bytes, origin, end, height);
    if (width.WidthBytes == 1)
        return GlyphGrid{column, columnPhase};
    const LayoutFrame frame = LayoutFrame::Of(GlyphGeometry::Ordinary(width.WidthBytes, height));
    const std::size_t start = origin + width.FirstColumn * static_cast<std::size_t>(height);
    return GlyphGrid{frame, start % static_cast<std::size_t>(frame.GlyphBytes)};
}

} // namespace

bool operator==(const LayoutFrame& a, const LayoutFrame& b)
{
    return a.Geometry == b.Geometry;
}

// A row inked by at most this share of the glyphs is empty: the bytes
// around a font in the measured stretch are read on its grid too.
constexpr double EmptyRowShare = 0.03;

std::uint64_t GridCost::EmptyRows(int height) const
{
    std::uint64_t empty = 0;
    for (int row = 0; row < height; ++row) {
        if (RowUse[static_cast<std::size_t>(row)] <= EmptyRowShare * static_cast<double>(Glyphs))
            empty |= std::uint64_t{1} << row;
    }
    return empty;
}

std::size_t GlyphGrid::FirstAtOrAfter(std::size_t index) const
{
    const auto glyphBytes = static_cast<std::size_t>(Frame.GlyphBytes);
    if (index <= Phase)
        return Phase;
    return Phase + (index - Phase + glyphBytes - 1) / glyphBytes * glyphBytes;
}

std::vector<GridCost> CostsOf(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, const LayoutFrame& frame,
                              std::span<const std::size_t> phases)
{
    const std::optional<OneByteColumns> columns = OneByteColumnsFor(bytes, begin, end, frame);
    std::vector<GridCost> costs;
    for (const std::size_t phase : phases)
        costs.push_back(columns ? CostOnColumns(bytes, begin, end, GlyphGrid{frame, phase}, *columns)
                                : CostOnBytes(bytes, begin, end, GlyphGrid{frame, phase}));
    return costs;
}

std::optional<GlyphGrid> FindGrid(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, int period)
{
    end = std::min(end, bytes.size());
    if (period < MinGlyphHeight || period > MaxGlyphHeight || end < begin + 4 * static_cast<std::size_t>(period))
        return std::nullopt;
    const GlyphGeometry subtitle = GlyphGeometry::Subtitle();
    if (period == subtitle.ByteCount() && SharedInk(bytes, begin, end, 2) > SharedInk(bytes, begin, end, 1)) {
        const LayoutFrame frame = LayoutFrame::Of(subtitle);
        return GlyphGrid{frame, CheapestPhase(bytes, begin, end, frame, AllPhases(static_cast<std::size_t>(frame.GlyphBytes)))};
    }
    const GlyphGrid grid = OrdinaryGrid(bytes, begin, end, period);
    if (grid.Frame.Geometry.WidthBytes > 1)
        return grid;
    // The period may be a whole glyph of several byte columns whose ink
    // differs (a narrow font's right column holds only its edge): its
    // columns are then joined by strokes at that width.
    for (int columns = MaxGlyphWidthBytes; columns >= 2; --columns) {
        if (period % columns != 0 || period / columns < MinGlyphHeight)
            continue;
        const GlyphGrid narrower = OrdinaryGrid(bytes, begin, end, period / columns);
        if (narrower.Frame.Geometry.WidthBytes == columns)
            return narrower;
    }
    return grid;
}

namespace {

// The rows and pixel columns that any glyph of [begin, end) inks.
struct GlyphsInk {
    std::uint64_t Rows = 0;
    std::uint64_t Columns = 0;
};

GlyphsInk InkOf(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, std::size_t begin, std::size_t end)
{
    const auto glyphBytes = static_cast<std::size_t>(grid.Frame.GlyphBytes);
    const int height = grid.Frame.Geometry.Height;
    end = std::min(end, bytes.size());
    GlyphsInk ink;
    GlyphRows rows;
    for (std::size_t at = begin; at + glyphBytes <= end; at += glyphBytes) {
        ReadGlyphRows(grid.Frame, bytes.data() + at, rows);
        ink.Rows |= InkedRows(rows, height);
        ink.Columns |= InkedColumns(rows, height);
    }
    return ink;
}

int BlankRowsAbove(std::uint64_t inkedRows) { return std::countr_zero(inkedRows); }
int BlankRowsBelow(std::uint64_t inkedRows, int height) { return height - (64 - std::countl_zero(inkedRows)); }

} // namespace

RunEnds EndsTakingInOutsideInk(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, std::size_t first, std::size_t end)
{
    const auto glyphBytes = static_cast<std::size_t>(grid.Frame.GlyphBytes);
    const int height = grid.Frame.Geometry.Height;
    if (end > bytes.size() || end < first + 3 * glyphBytes)
        return {};
    const std::uint64_t inside = InkOf(bytes, grid, first + glyphBytes, end - glyphBytes).Rows;
    if (inside == 0)
        return {};
    const int below = BlankRowsBelow(inside, height);
    const std::uint64_t aboveRows = (std::uint64_t{1} << BlankRowsAbove(inside)) - 1;
    const std::uint64_t belowRows = ((std::uint64_t{1} << below) - 1) << (height - below);
    const std::uint64_t blank = aboveRows | belowRows;
    return {(InkOf(bytes, grid, first, first + glyphBytes).Rows & blank) != 0,
            (InkOf(bytes, grid, end - glyphBytes, end).Rows & blank) != 0};
}

std::vector<std::ptrdiff_t> InsideShifts(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, std::size_t begin, std::size_t end)
{
    const int height = grid.Frame.Geometry.Height;
    const GlyphsInk ink = InkOf(bytes, grid, begin, end);
    std::vector<std::ptrdiff_t> shifts;
    if (ink.Rows == 0)
        return shifts;
    const int above = BlankRowsAbove(ink.Rows);
    const int below = BlankRowsBelow(ink.Rows, height);
    const bool subtitle = grid.Frame.Geometry.Layout == GlyphLayout::Subtitle;
    // A subtitle row's two bytes follow each other, so a byte's shift moves
    // a byte column's ink into the other column, when that one is blank.
    const std::uint64_t leftByte = 0xff00;
    const bool leftBlank = subtitle && (ink.Columns & leftByte) == 0;
    const bool rightBlank = subtitle && (ink.Columns & ~leftByte) == 0;
    const std::ptrdiff_t rowBytes = grid.Frame.RowStride;
    for (int rows = above; rows >= -below; --rows) {
        if (leftBlank)
            shifts.push_back(rows * rowBytes + 1);
        if (rows != 0)
            shifts.push_back(rows * rowBytes);
        if (rightBlank)
            shifts.push_back(rows * rowBytes - 1);
    }
    return shifts;
}

std::vector<GlyphGrid> GridsAsGood(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, const GlyphGrid& grid)
{
    const auto glyphBytes = static_cast<std::size_t>(grid.Frame.GlyphBytes);
    // A whole glyph read a few rows up or down: in a glyph of several byte
    // columns stored one after another, by fewer bytes than a column.
    const std::size_t shifts = grid.Frame.ColumnBytes == grid.Frame.GlyphBytes
        ? glyphBytes
        : static_cast<std::size_t>(grid.Frame.ColumnBytes);
    std::vector<GlyphGrid> grids;
    for (std::size_t shift = 0; shift < shifts; ++shift) {
        grids.push_back(GlyphGrid{grid.Frame, (grid.Phase + shift) % glyphBytes});
        if (shift > 0 && shifts < glyphBytes)
            grids.push_back(GlyphGrid{grid.Frame, (grid.Phase + glyphBytes - shift) % glyphBytes});
    }
    std::vector<std::size_t> phases;
    for (const GlyphGrid& candidate : grids)
        phases.push_back(candidate.Phase);
    const std::vector<GridCost> costs = CostsOf(bytes, begin, end, grid.Frame, phases);
    // The others as good as `grid` and the least, in the order they would
    // be chosen in.
    std::vector<std::size_t> others;
    for (const std::size_t i : Tied(costs)) {
        if (i > 0 && AsFewGaps(costs[i], PerGlyph(costs[0], costs[0].Gaps)))
            others.push_back(i);
    }
    std::vector<GlyphGrid> asGood{grid};
    while (!others.empty()) {
        const std::size_t next = Preferred(costs, grid.Frame.Geometry.Height, others);
        asGood.push_back(grids[next]);
        std::erase(others, next);
    }
    return asGood;
}

} // namespace kavrel
