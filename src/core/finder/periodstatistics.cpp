#include "core/finder/periodstatistics.h"

#include <algorithm>
#include <array>
#include <bit>

namespace kavrel {

PeriodStatistics::PeriodStatistics(std::span<const std::uint8_t> bytes)
    : m_ink(bytes.size())
{
    // Sums in integers: a chain of floating additions per byte would cost
    // more than the rest of the look.
    std::uint64_t total = 0;
    std::uint64_t squares = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto bits = static_cast<unsigned>(std::popcount(bytes[i]));
        m_ink[i] = static_cast<std::uint8_t>(bits);
        total += bits;
        squares += bits * bits;
    }
    m_total = static_cast<double>(total);
    m_squares = static_cast<double>(squares);
}

double PeriodStatistics::Structure(int period) const
{
    const auto p = static_cast<std::size_t>(period);
    const double n = static_cast<double>(m_ink.size());
    const double spread = m_squares - m_total * m_total / n;
    if (period < 1 || period > MaxGlyphHeight || m_ink.size() < 4 * p || spread <= 0)
        return 0;
    std::array<std::uint32_t, MaxGlyphHeight> sums{};
    std::array<std::uint32_t, MaxGlyphHeight> counts{};
    std::size_t place = 0;
    for (const std::uint8_t ink : m_ink) {
        sums[place] += ink;
        ++counts[place];
        if (++place == p)
            place = 0;
    }
    double between = -m_total * m_total / n;
    for (std::size_t r = 0; r < p; ++r)
        between += static_cast<double>(sums[r]) * sums[r] / counts[r];
    return between / spread - (period - 1) / (n - 1);
}

int PeriodStatistics::RowPeriod() const
{
    std::array<double, MaxGlyphHeight + 1> structure{};
    double best = 0;
    for (int period = MinGlyphHeight; period <= MaxGlyphHeight; ++period) {
        structure[static_cast<std::size_t>(period)] = Structure(period);
        best = std::max(best, structure[static_cast<std::size_t>(period)]);
    }
    if (best < MinStructure)
        return 0;
    int period = MinGlyphHeight;
    while (structure[static_cast<std::size_t>(period)] < MultipleShare * best)
        ++period;
    return period;
}

std::vector<PeriodWindow> PeriodWindows(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end)
{
    end = std::min(end, bytes.size());
    std::vector<PeriodWindow> windows;
    if (begin >= end)
        return windows;
    if (end - begin < PeriodWindowBytes) {
        const std::size_t grow = (PeriodWindowBytes - (end - begin) + 1) / 2;
        const std::size_t from = begin - std::min(begin, grow);
        const std::size_t to = std::min(bytes.size(), end + grow);
        windows.push_back(PeriodWindow{from, to, PeriodStatistics(bytes.subspan(from, to - from)).RowPeriod()});
        return windows;
    }
    for (std::size_t from = begin;; from += PeriodStepBytes) {
        const std::size_t to = std::min(end, from + PeriodWindowBytes);
        const std::size_t start = to - PeriodWindowBytes;
        windows.push_back(PeriodWindow{start, to, PeriodStatistics(bytes.subspan(start, PeriodWindowBytes)).RowPeriod()});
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
        segments.push_back(PeriodSegment{begin, centre(run.Last) + PeriodStepBytes / 2, run.Period});
    }
    return segments;
}

} // namespace kavrel
