#include "core/finder/periodstatistics.h"

#include "core/finder/bitwords.h"
#include "core/finder/inkblock.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kavrel {

namespace {

// A period's sums are taken a row of this many places at a time, every lane
// at once whatever the period, so that the compiler adds them in vectors;
// the lanes past the period hold the next row's start and are left out.
constexpr std::size_t SumLanes = 48;
static_assert(SumLanes >= MaxGlyphHeight && SumLanes % 16 == 0);
// 16-bit lanes hold the counts (8 at most) of this many rows.
constexpr std::size_t RowsPerLaneSum = 0xFFFF / 8;
// The row period is sought by summing only the periods from this one on:
// each shorter period p has a multiple among them (below this one plus p),
// whose sums fold into its own.
constexpr int FirstSummedPeriod = MaxGlyphHeight / 2 + 1;
static_assert(2 * FirstSummedPeriod - 2 <= MaxGlyphHeight);

} // namespace

PeriodStatistics::PeriodStatistics(std::span<const std::uint8_t> bytes)
    : m_ink(bytes.size() + SumLanes)
    , m_size(bytes.size())
{
    // Sums in integers: a chain of floating additions per byte would cost
    // more than the rest of the look.
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t counts = BitCountsOfBytes(LoadWord(bytes.data() + i));
        std::memcpy(m_ink.data() + i, &counts, sizeof counts);
    }
    for (; i < bytes.size(); ++i)
        m_ink[i] = static_cast<std::uint8_t>(BitCountsOfBytes(bytes[i]));
    std::uint64_t total = 0;
    std::uint64_t squares = 0;
    for (std::size_t j = 0; j < m_size; ++j) {
        const unsigned bits = m_ink[j];
        total += bits;
        squares += bits * bits;
    }
    m_total = static_cast<double>(total);
    m_squares = static_cast<double>(squares);
}

PeriodStatistics::PlaceSums PeriodStatistics::SumsAt(int period) const
{
    const auto p = static_cast<std::size_t>(period);
    PlaceSums sums{};
    for (std::size_t row = 0; row < m_size;) {
        std::array<std::uint16_t, SumLanes> lanes{};
        for (std::size_t rows = 0; rows < RowsPerLaneSum && row < m_size; ++rows, row += p) {
            // The last row runs on into the zeros after the counts.
            const std::uint8_t* ink = m_ink.data() + row;
            for (std::size_t lane = 0; lane < SumLanes; ++lane)
                lanes[lane] = static_cast<std::uint16_t>(lanes[lane] + ink[lane]);
        }
        for (std::size_t place = 0; place < p; ++place)
            sums[place] += lanes[place];
    }
    return sums;
}

PeriodStatistics::PlaceSums PeriodStatistics::Folded(const PlaceSums& multiple, int multiplePeriod, int period)
{
    PlaceSums sums{};
    for (int place = 0; place < multiplePeriod; ++place)
        sums[static_cast<std::size_t>(place % period)] += multiple[static_cast<std::size_t>(place)];
    return sums;
}

double PeriodStatistics::StructureOf(int period, const PlaceSums& sums) const
{
    const auto p = static_cast<std::size_t>(period);
    const double n = static_cast<double>(m_size);
    const double spread = m_squares - m_total * m_total / n;
    if (m_size < 4 * p || spread <= 0)
        return 0;
    double between = -m_total * m_total / n;
    for (std::size_t r = 0; r < p; ++r) {
        // The places of the period that the bytes reach once more.
        const auto count = static_cast<std::uint32_t>(m_size / p + (r < m_size % p ? 1 : 0));
        between += static_cast<double>(sums[r]) * sums[r] / count;
    }
    return between / spread - (period - 1) / (n - 1);
}

double PeriodStatistics::Structure(int period) const
{
    if (period < 1 || period > MaxGlyphHeight)
        return 0;
    return StructureOf(period, SumsAt(period));
}

int PeriodStatistics::RowPeriod() const
{
    std::array<PlaceSums, MaxGlyphHeight + 1> summed;
    for (int period = FirstSummedPeriod; period <= MaxGlyphHeight; ++period)
        summed[static_cast<std::size_t>(period)] = SumsAt(period);
    std::array<double, MaxGlyphHeight + 1> structure{};
    double best = 0;
    for (int period = MinGlyphHeight; period <= MaxGlyphHeight; ++period) {
        const int multiple = period * ((FirstSummedPeriod + period - 1) / period);
        const PlaceSums& own = summed[static_cast<std::size_t>(multiple)];
        structure[static_cast<std::size_t>(period)] = StructureOf(period, multiple == period ? own : Folded(own, multiple, period));
        best = std::max(best, structure[static_cast<std::size_t>(period)]);
    }
    if (best < MinStructure)
        return 0;
    int period = MinGlyphHeight;
    while (structure[static_cast<std::size_t>(period)] < MultipleShare * best)
        ++period;
    return period;
}

namespace {

PeriodWindow WindowOver(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end)
{
    const PeriodStatistics statistics(bytes.subspan(begin, end - begin));
    const int period = statistics.RowPeriod();
    return PeriodWindow{begin, end, period, period == 0 ? 0 : statistics.Structure(period)};
}

// The window around a short range [begin, end) whose period explains the
// most: the window of PeriodWindowBytes centred on it, or one of
// SmallFontWindowBytes that holds the range or lies inside it, whose
// period may be a small font's and whose strokes are as dense as one's
// (MayHoldSmallFont: tables of records with a short period leave most of
// their inked bytes alone). Windows that reach further out would see more
// of the bytes around a font than of it, and a table there shows its
// period more plainly than a font.
PeriodWindow BestWindowAround(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end)
{
    const std::size_t grow = (PeriodWindowBytes - std::min(PeriodWindowBytes, end - begin) + 1) / 2;
    PeriodWindow best = WindowOver(bytes, begin - std::min(begin, grow), std::min(bytes.size(), end + grow));
    if (bytes.size() < SmallFontWindowBytes)
        return best;
    const std::size_t lastInside = end - std::min(end, SmallFontWindowBytes);
    const std::size_t latest = std::min(std::max(begin, lastInside), bytes.size() - SmallFontWindowBytes);
    const std::size_t earliest = std::min({begin, lastInside, latest});
    // The strokes are counted first: they cost a tenth of the period's sums.
    for (std::size_t from = earliest; from <= latest; from += SmallFontStepBytes) {
        if (!MayHoldSmallFont(bytes.subspan(from, SmallFontWindowBytes)))
            continue;
        const PeriodWindow small = WindowOver(bytes, from, from + SmallFontWindowBytes);
        if (small.Period != 0 && small.Period <= MaxSmallFontPeriod && small.Structure > best.Structure)
            best = small;
    }
    return best;
}

} // namespace

std::vector<PeriodWindow> PeriodWindows(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end)
{
    end = std::min(end, bytes.size());
    std::vector<PeriodWindow> windows;
    if (begin >= end)
        return windows;
    if (end - begin <= PeriodWindowBytes) {
        windows.push_back(BestWindowAround(bytes, begin, end));
        return windows;
    }
    for (std::size_t from = begin;; from += PeriodStepBytes) {
        const std::size_t to = std::min(end, from + PeriodWindowBytes);
        windows.push_back(WindowOver(bytes, to - PeriodWindowBytes, to));
        if (to == end)
            break;
    }
    return windows;
}

std::vector<PeriodSegment> PeriodSegments(const std::vector<PeriodWindow>& windows)
{
    // Runs of windows of one period (0 included), as first and last window.
    struct Run {
        int Period = 0;
        std::size_t First = 0;
        std::size_t Last = 0;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (!runs.empty() && runs.back().Period == windows[i].Period)
            runs.back().Last = i;
        else
            runs.push_back(Run{windows[i].Period, i, i});
    }
    // A short run between two of one period is their bridge.
    std::vector<Run> merged;
    for (const Run& run : runs) {
        if (merged.size() >= 2 && merged.back().Last - merged.back().First < MaxBridgedWindows
            && merged[merged.size() - 2].Period == run.Period) {
            merged.pop_back();
            merged.back().Last = run.Last;
            continue;
        }
        merged.push_back(run);
    }
    std::vector<PeriodSegment> segments;
    const auto centre = [&](std::size_t i) { return (windows[i].Begin + windows[i].End) / 2; };
    for (const Run& run : merged) {
        if (run.Period == 0)
            continue;
        const std::size_t begin = centre(run.First) - std::min(centre(run.First), PeriodStepBytes / 2);
        std::size_t windowBytes = 0;
        for (std::size_t i = run.First; i <= run.Last; ++i)
            windowBytes = std::max(windowBytes, windows[i].End - windows[i].Begin);
        segments.push_back(PeriodSegment{begin, centre(run.Last) + PeriodStepBytes / 2, run.Period, windowBytes});
    }
    return segments;
}

} // namespace kavrel
