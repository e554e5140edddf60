#pragma once

#include "core/finder/layoutframe.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kavrel {

// The statistics of periods: glyphs of one geometry repeat their blank and
// inked rows at the period of their byte columns, so the ink of a byte
// depends on its place within that period. Code, text and compressed data
// show no such period; tables of records do, and are told apart later.
class PeriodStatistics {
public:
    explicit PeriodStatistics(std::span<const std::uint8_t> bytes);

    // The share of the variance of per-byte ink that the place within
    // `period` explains, less what chance alone would explain.
    double Structure(int period) const;
    // The period of the glyphs' rows, or 0 when no period stands out: the
    // smallest one that explains nearly as much as the best, since every
    // multiple of the true period explains as much as the period itself.
    int RowPeriod() const;

    // Less than this is what a period explains by chance: 1 KiB windows of
    // code and compressed data explain 0.02 in the median, those of the
    // real firmware's fonts 0.13 at the least (tables of records explain
    // far more, and are told apart by the score).
    static constexpr double MinStructure = 0.08;
    // A multiple of the period explains a little more than the period
    // itself by chance; a half of it (the other half of a glyph's rows)
    // explains far less.
    static constexpr double MultipleShare = 0.85;

private:
    // The ink of each place within a period, summed over the bytes.
    using PlaceSums = std::array<std::uint32_t, MaxGlyphHeight>;
    PlaceSums SumsAt(int period) const;
    // A period's sums from those of a multiple of it.
    static PlaceSums Folded(const PlaceSums& multiple, int multiplePeriod, int period);
    double StructureOf(int period, const PlaceSums& sums) const;

    std::vector<std::uint8_t> m_ink; // the bytes' bit counts, then zeros up to a whole lane row
    std::size_t m_size = 0;
    double m_total = 0;
    double m_squares = 0;
};

// One window of the image and the row period its bytes show.
struct PeriodWindow {
    std::size_t Begin = 0;
    std::size_t End = 0;
    int Period = 0; // 0: none
    double Structure = 0; // what the period explains (PeriodStatistics::Structure)
};

// A stretch of the image whose windows agree on one period: the inside of
// one font, or of fonts of one height back to back.
struct PeriodSegment {
    std::size_t Begin = 0; // the centres of its first and last windows,
    std::size_t End = 0;   // widened by half a step
    int Period = 0;
    // The width of the windows that showed it: its grid is measured on at
    // least this much, as no less shows the period.
    std::size_t WindowBytes = 0;
};

// Windows of WindowBytes every StepBytes over [begin, end) of `bytes`; a
// range of a window or less is one window, the one of those around it
// (PeriodWindowBytes wide or SmallFontWindowBytes) whose period explains
// the most.
std::vector<PeriodWindow> PeriodWindows(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end);
// Runs of windows with one period; a few windows without one or with
// another (line drawing and blocks show little period) do not split a run
// whose period goes on after them.
std::vector<PeriodSegment> PeriodSegments(const std::vector<PeriodWindow>& windows);

// 1 KiB holds 64 glyphs of 16 rows and 24 of 42, enough for the period to
// stand out; a font of three heights back to back (a VGA BIOS: 2, 3.5 and
// 4 KiB) gets a few windows of its own for each.
inline constexpr std::size_t PeriodWindowBytes = 1024;
inline constexpr std::size_t PeriodStepBytes = 256;
// A small font fills no window of 1 KiB: 96 glyphs of 6 rows are 576
// bytes, of 7 and 8 rows 672 and 768, and the bytes around it in the rest
// of a window hide its period (misc 4x6 and 5x7's upper halves explain
// 0.29 and 0.27 alone, 0.02 and 0.05 in a window). A window of 512 bytes
// fits inside each, and is tried at every SmallFontStepBytes of a short
// range: one of them then has at least 448 of its bytes in a font of 576
// (the tune part is found as at steps of 64, for 3 % fewer instructions in
// a scan of /usr/bin/perf, callgrind).
inline constexpr std::size_t SmallFontWindowBytes = 512;
inline constexpr std::size_t SmallFontStepBytes = 128;
// The fewest glyphs a device's font holds are the 96 printable ASCII ones;
// so many glyphs of more rows than this fill a window and a step, and
// their period shows in the wide windows. A small window's period counts
// only up to here: tables of records show longer ones in small windows
// (of the tune negatives' short stretches, two in three show a period
// above 13 in their best small window).
inline constexpr std::size_t MinSmallFontGlyphs = 96;
inline constexpr int MaxSmallFontPeriod = static_cast<int>((PeriodWindowBytes + PeriodStepBytes) / MinSmallFontGlyphs);
// Line drawing and blocks take 48 glyphs in a code page: 768 bytes at 16
// rows, three steps.
inline constexpr std::size_t MaxBridgedWindows = 3;

} // namespace kavrel
