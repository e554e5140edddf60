#include "core/finder/fontdetector.h"

#include "core/finder/bitwords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <deque>
#include <numeric>
#include <string_view>
#include <functional>
#include <vector>

namespace kavrel {

namespace {

// The glyph model's limits, under the short names the scan uses.
constexpr int MinHeight = MinimumHeight;
constexpr int MaxHeight = MaximumHeight;
constexpr int MaxWidthBytes = MaximumWidthBytes;
// Enough glyph columns for the row statistics to mean something, and not so
// many that a long seed costs more than it tells.
constexpr std::size_t MinAnalysisBytes = 2048;
constexpr std::size_t MaxAnalysisBytes = 16384;
// A run of blank glyphs this long is fill, not the spaces of a font.
constexpr std::int64_t MaxBlankRun = 48;
// Misfits a run of glyphs is followed through (line drawing and blocks take
// 48 places in the usual code pages), when this many glyphs after them
// nearly all fit and score as glyphs: text that happens to leave the same
// bytes blank does not.
constexpr std::int64_t MaxBridgedGlyphs = 48;
constexpr std::int64_t BridgeGlyphs = 16;
constexpr std::int64_t MaxBridgeMisfits = 2;
constexpr std::int64_t MinBridgeExact = 8;
constexpr std::int64_t MinBridgedRun = 48;
constexpr double MinBridgeScore = 0.5;
constexpr std::int64_t MinInkedGlyphs = 16;
// No font has this many glyphs; a run this long is a table.
constexpr std::int64_t MaxGlyphs = 1024;
// Enough glyphs for every feature of the score.
constexpr std::int64_t ScoredGlyphs = 128;
// Enough glyphs to tell code from a font before the close look.
constexpr std::int64_t FirstLookGlyphs = 32;

// Set bits of a byte from a table: as fast as the processor's own bit count
// and safe on processors that have none.
constexpr std::array<std::uint8_t, 256> BitsInByte = [] {
    std::array<std::uint8_t, 256> bits{};
    for (unsigned value = 0; value < 256; ++value)
        bits[value] = static_cast<std::uint8_t>(std::popcount(value));
    return bits;
}();

// Each bit of a byte in a byte lane of its own, so that the use of every
// bit across many bytes is counted with one addition a byte.
constexpr std::array<std::uint64_t, 256> BitLanes = [] {
    std::array<std::uint64_t, 256> lanes{};
    for (unsigned value = 0; value < 256; ++value) {
        for (unsigned bit = 0; bit < 8; ++bit)
            lanes[value] |= static_cast<std::uint64_t>((value >> bit) & 1) << (8 * bit);
    }
    return lanes;
}();

int Bits(std::uint8_t value)
{
    return BitsInByte[value];
}

// The same for a whole word: one instruction in the clone of DetectFont
// built for POPCNT, a library call in the other.
int Bits(std::uint64_t word)
{
    return std::popcount(word);
}

struct Range {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::size_t Size() const { return End - Begin; }
};

// The layout's view of the byte stream: where one row lies under the next,
// how many bytes a row of a byte column takes, and the period of its columns.
struct Frame {
    GlyphGeometry Geometry;
    int RowStride = 1;   // bytes from a row to the next in the same byte column
    int RowBytes = 1;    // bytes that start a glyph row at a glyph boundary
    int ColumnBytes = 1; // period of the byte columns in the stream
    int GlyphBytes = 1;
};

Frame FrameOf(const GlyphGeometry& geometry)
{
    Frame frame;
    frame.Geometry = geometry;
    frame.RowStride = geometry.ByteIndex(0, 1) - geometry.ByteIndex(0, 0);
    frame.GlyphBytes = geometry.ByteCount();
    const bool columnsFollow = geometry.ByteIndex(1, 0) == geometry.Height;
    frame.RowBytes = columnsFollow ? 1 : geometry.WidthBytes;
    frame.ColumnBytes = columnsFollow ? geometry.Height : frame.GlyphBytes;
    return frame;
}

// Per-byte ink, with the sums every period shares.
struct InkProfile {
    std::vector<std::uint8_t> Ink;
    double Total = 0;
    double Squares = 0;
};

using PeriodSums = std::array<std::uint16_t, 48>;
static_assert(std::tuple_size_v<PeriodSums> > MaxHeight);

// Adds the ink of whole periods into `sums` position by position, `Lanes`
// positions at a time; lanes past the period gather the next period's
// bytes and are not used. Returns where the periods so added end.
template <std::size_t Lanes>
std::size_t SumWholePeriods(const std::vector<std::uint8_t>& ink, std::size_t period, PeriodSums& sums)
{
    std::size_t i = 0;
    for (; i + Lanes <= ink.size(); i += period) {
        for (std::size_t r = 0; r < Lanes; ++r)
            sums[r] = static_cast<std::uint16_t>(sums[r] + ink[i + r]);
    }
    return i;
}

// The share of the variance of per-byte ink that the byte's position within
// a period explains, less what noise alone would explain.
double PeriodStructure(const InkProfile& profile, int period)
{
    const std::vector<std::uint8_t>& ink = profile.Ink;
    const double n = static_cast<double>(ink.size());
    const double spread = profile.Squares - profile.Total * profile.Total / n;
    if (spread <= 0 || n < 2)
        return 0;
    // Whole periods in integers, a row of lanes at least as wide as the
    // period at a time, so that the compiler adds whole vectors.
    static_assert(MaxAnalysisBytes / MinHeight * 8 <= UINT16_MAX);
    PeriodSums sums{};
    const auto p = static_cast<std::size_t>(period);
    std::size_t i = p <= 16 ? SumWholePeriods<16>(ink, p, sums) : p <= 32 ? SumWholePeriods<32>(ink, p, sums) : SumWholePeriods<48>(ink, p, sums);
    for (; i + p <= ink.size(); i += p) {
        for (std::size_t r = 0; r < p; ++r)
            sums[r] = static_cast<std::uint16_t>(sums[r] + ink[i + r]);
    }
    const std::size_t whole = i / p;
    for (std::size_t r = 0; i + r < ink.size(); ++r)
        sums[r] += ink[i + r];
    double between = -profile.Total * profile.Total / n;
    for (std::size_t r = 0; r < p; ++r) {
        const double count = static_cast<double>(whole + (i + r < ink.size() ? 1 : 0));
        if (count > 0)
            between += static_cast<double>(sums[r]) * sums[r] / count;
    }
    return between / spread - (period - 1) / (n - 1);
}

class Detector {
public:
    Detector(std::span<const std::uint8_t> bytes, Range seed)
        : m_bytes(bytes)
        , m_seed(seed)
        , m_analysis(AnalysisRange(bytes.size(), seed))
    {
        // Sums in integers: one chain of floating additions per byte would
        // cost more than the rest of the look.
        m_ink.Ink.resize(m_analysis.Size());
        std::uint64_t total = 0;
        std::uint64_t squares = 0;
        for (std::size_t i = 0; i < m_ink.Ink.size(); ++i) {
            const int bits = Bits(m_bytes[m_analysis.Begin + i]);
            m_ink.Ink[i] = static_cast<std::uint8_t>(bits);
            total += static_cast<std::uint64_t>(bits);
            squares += static_cast<std::uint64_t>(bits * bits);
        }
        m_ink.Total = static_cast<double>(total);
        m_ink.Squares = static_cast<double>(squares);
    }

    struct Result {
        std::size_t Start = 0; // index in bytes of the first glyph
        GlyphGeometry Geometry;
        std::int64_t Glyphs = 0;
        double Score = 0;
    };

    std::optional<Result> Detect(std::optional<GlyphGeometry> known)
    {
        if (known)
            return Measure(FrameOf(*known), Structure(FrameOf(*known).ColumnBytes));
        if (!HasStrokes())
            return std::nullopt;
        std::array<double, MaxHeight + 1> structure{};
        double best = 0;
        for (int period = MinHeight; period <= MaxHeight; ++period) {
            structure[static_cast<std::size_t>(period)] = Structure(period);
            best = std::max(best, structure[static_cast<std::size_t>(period)]);
        }
        if (best < MinStructure)
            return std::nullopt;
        // A multiple of the true height explains as much as the height itself.
        int height = MinHeight;
        while (structure[static_cast<std::size_t>(height)] < 0.85 * best)
            ++height;

        std::optional<Result> found = MeasureOrdinary(height, structure[static_cast<std::size_t>(height)]);
        const GlyphGeometry subtitle = GlyphGeometry::Subtitle();
        const int subtitlePeriod = subtitle.ByteCount();
        if (subtitlePeriod <= MaxHeight && structure[static_cast<std::size_t>(subtitlePeriod)] >= 0.85 * best) {
            std::optional<Result> other = Measure(FrameOf(subtitle), structure[static_cast<std::size_t>(subtitlePeriod)]);
            if (other && (!found || other->Score > found->Score))
                found = other;
        }
        return found;
    }

private:
    static constexpr double MinStructure = 0.02;
    static constexpr std::size_t MaxBoundaryCandidates = 6;
    // Columns a seed needs for its own boundary candidates.
    static constexpr std::size_t SeedBoundaryColumns = 32;
    static constexpr std::int64_t MaxGlyphsGainedByShift = 2;
    static constexpr double MinStrokeShare = 0.05;
    static constexpr double MinFirstScore = 0.01;

    struct Candidate {
        std::size_t Phase = 0;
        bool SeedOnly = false; // suggested by the seed's bytes alone
    };

    static Range AnalysisRange(std::size_t size, Range seed)
    {
        Range range = seed;
        if (range.Size() > MaxAnalysisBytes) {
            range.Begin += (range.Size() - MaxAnalysisBytes) / 2;
            range.End = range.Begin + MaxAnalysisBytes;
        }
        while (range.Size() < MinAnalysisBytes && (range.Begin > 0 || range.End < size)) {
            const std::size_t grow = (MinAnalysisBytes - range.Size() + 1) / 2;
            range.Begin -= std::min(range.Begin, grow);
            range.End = std::min(size, range.End + grow);
        }
        return range;
    }

    // Ink shared by bytes one or two apart (rows of either layout), over
    // the ink of either: the cheap test that turns most code away before
    // any glyph is looked at.
    bool HasStrokes() const
    {
        const double ink = m_ink.Total;
        const double density = ink / (8.0 * static_cast<double>(std::max<std::size_t>(1, m_ink.Ink.size())));
        double best = 0;
        for (const std::size_t stride : {std::size_t{1}, std::size_t{2}}) {
            // A word of rows at a time, the last few bytes one by one.
            int sharedBits = 0;
            std::size_t i = m_analysis.Begin + stride;
            for (; i + sizeof(std::uint64_t) <= m_analysis.End; i += sizeof(std::uint64_t))
                sharedBits += Bits(LoadWord(m_bytes.data() + i) & LoadWord(m_bytes.data() + i - stride));
            for (; i < m_analysis.End; ++i)
                sharedBits += Bits(static_cast<std::uint8_t>(m_bytes[i] & m_bytes[i - stride]));
            const double shared = sharedBits;
            const double joined = 2 * ink - shared;
            best = std::max(best, joined > 0 ? shared / joined : 0);
        }
        // Scattered bits of this density share this much by chance.
        return best >= density / (2 - density) + MinStrokeShare;
    }

    double Structure(int period) const
    {
        return m_ink.Ink.size() > static_cast<std::size_t>(4 * period) ? PeriodStructure(m_ink, period) : 0;
    }

    // Ink shared with the row above, summed per position within the column
    // period: a glyph boundary cuts strokes, so it sits where this is least.
    std::vector<double> RowBreaks(const Frame& frame) const { return RowBreaks(frame, m_analysis); }

    std::vector<double> RowBreaks(const Frame& frame, const Range& range) const
    {
        const auto period = static_cast<std::size_t>(frame.ColumnBytes);
        const std::vector<std::uint32_t>& shared = SharedInk(period, static_cast<std::size_t>(frame.RowStride), range);
        std::vector<double> breaks(period, 0);
        for (std::size_t phase = 0; phase < period; ++phase) {
            for (std::size_t k = 0; k < static_cast<std::size_t>(frame.RowBytes); ++k)
                breaks[phase] += shared[(phase + k) % period];
        }
        return breaks;
    }

    // The sums behind RowBreaks, kept: the same period is asked for by the
    // width, the boundary and the grid checks.
    const std::vector<std::uint32_t>& SharedInk(std::size_t period, std::size_t stride, const Range& range) const
    {
        for (const SharedInkSums& sums : m_sharedInk) {
            if (sums.Period == period && sums.Stride == stride && sums.Begin == range.Begin && sums.End == range.End)
                return sums.Shared;
        }
        std::vector<std::uint32_t> shared(period, 0);
        // The position within the period is counted along rather than
        // divided out of every byte's index.
        std::size_t i = std::max(range.Begin, stride);
        for (std::size_t position = i % period; i < range.End; ++i) {
            shared[position] += static_cast<std::uint32_t>(Bits(static_cast<std::uint8_t>(m_bytes[i] & m_bytes[i - stride])));
            if (++position == period)
                position = 0;
        }
        return m_sharedInk.emplace_back(SharedInkSums{period, stride, range.Begin, range.End, std::move(shared)}).Shared;
    }

    // Column phases (within the column period) where a glyph may begin,
    // those of the analysed bytes first.
    std::vector<Candidate> BoundaryCandidates(const Frame& frame) const
    {
        std::vector<Candidate> candidates;
        for (const std::size_t phase : LeastCutPhases(RowBreaks(frame)))
            candidates.push_back(Candidate{phase, false});
        if (const std::optional<Range> seed = SeedColumns(frame)) {
            for (const std::size_t phase : LeastCutPhases(RowBreaks(frame, *seed))) {
                if (std::none_of(candidates.begin(), candidates.end(), [&](const Candidate& known) { return known.Phase == phase; }))
                    candidates.push_back(Candidate{phase, true});
            }
        }
        if (frame.RowBytes > 1)
            KeepRowAlignedPhases(frame, candidates);
        return candidates;
    }

    // The bytes the analysis takes in around a small font are not glyphs:
    // they share ink at every phase, hiding its boundary among its blank
    // rows, and ink its blank rows. The seed alone is measured instead when
    // it holds `units` of `unitBytes` each.
    std::optional<Range> SeedAlone(int unitBytes, std::size_t units) const
    {
        const Range seed{std::max(m_seed.Begin, m_analysis.Begin), std::min(m_seed.End, m_analysis.End)};
        if (seed.Size() < m_analysis.Size() && seed.Size() >= units * static_cast<std::size_t>(unitBytes))
            return seed;
        return std::nullopt;
    }

    std::optional<Range> SeedColumns(const Frame& frame) const { return SeedAlone(frame.ColumnBytes, SeedBoundaryColumns); }

    // The phases that cut the fewest strokes, fewest first.
    static std::vector<std::size_t> LeastCutPhases(const std::vector<double>& breaks)
    {
        const double least = *std::min_element(breaks.begin(), breaks.end());
        double mean = 0;
        for (const double value : breaks)
            mean += value / static_cast<double>(breaks.size());
        // The bytes around a small font share some ink at every phase, so
        // its true boundary may cut a little more than the least; the grid
        // test decides among the candidates.
        std::vector<std::size_t> phases;
        for (std::size_t phase = 0; phase < breaks.size(); ++phase) {
            if (breaks[phase] <= least + 0.1 * mean)
                phases.push_back(phase);
        }
        std::sort(phases.begin(), phases.end(), [&](std::size_t a, std::size_t b) { return breaks[a] < breaks[b]; });
        if (phases.size() > MaxBoundaryCandidates)
            phases.resize(MaxBoundaryCandidates);
        return phases;
    }

    // In a layout of several bytes a row, strokes cross from a row's left
    // byte into its right one, but not from one row into the next.
    void KeepRowAlignedPhases(const Frame& frame, std::vector<Candidate>& candidates) const
    {
        const auto rowBytes = static_cast<std::size_t>(frame.RowBytes);
        std::vector<double> crossing(rowBytes, 0);
        // The byte's place in its row is counted along, not divided out.
        std::size_t place = m_analysis.Begin % rowBytes;
        for (std::size_t i = m_analysis.Begin; i + 1 < m_analysis.End; ++i) {
            crossing[place] += m_bytes[i] & 1 & (m_bytes[i + 1] >> 7);
            if (++place == rowBytes)
                place = 0;
        }
        std::vector<double> aligned(rowBytes, 0);
        for (std::size_t start = 0; start < rowBytes; ++start) {
            for (std::size_t k = 0; k + 1 < rowBytes; ++k)
                aligned[start] += crossing[(start + k) % rowBytes];
        }
        const auto best = static_cast<std::size_t>(std::max_element(aligned.begin(), aligned.end()) - aligned.begin());
        std::erase_if(candidates, [&](const Candidate& candidate) {
            const std::size_t place = candidate.Phase % rowBytes;
            return place != best && aligned[place] < aligned[best];
        });
    }

    // Strokes that run from the right edge of one byte column into the left
    // edge of the next, one row up or down included.
    double Crossing(std::size_t left, std::size_t right, int height) const
    {
        // Without a branch on the bytes: whether a row's edge is inked is
        // as good as random in code.
        const std::uint8_t* leftColumn = m_bytes.data() + left;
        const std::uint8_t* rightColumn = m_bytes.data() + right;
        int count = 0;
        for (int row = 0; row < height; ++row) {
            unsigned next = rightColumn[row];
            if (row > 0)
                next |= rightColumn[row - 1];
            if (row + 1 < height)
                next |= rightColumn[row + 1];
            count += static_cast<int>(leftColumn[row] & 1 & (next >> 7));
        }
        return count;
    }

    struct WidthChoice {
        int WidthBytes = 1;
        std::size_t Phase = 0; // which byte column, counted from `origin`, starts a glyph
    };

    // Byte columns of one wide glyph are joined by strokes; neighbouring
    // glyphs are kept apart by their spacing.
    WidthChoice ChooseWidth(int height, std::size_t origin) const
    {
        const auto columnBytes = static_cast<std::size_t>(height);
        std::vector<double> crossing;
        for (std::size_t start = origin; start + 2 * columnBytes <= m_analysis.End; start += columnBytes) {
            if (start >= m_analysis.Begin)
                crossing.push_back(Crossing(start, start + columnBytes, height));
        }
        const std::size_t firstColumn = (std::max(m_analysis.Begin, origin) - origin + columnBytes - 1) / columnBytes;
        WidthChoice choice;
        double bestGain = 0;
        for (int width = 2; width <= MaxWidthBytes; ++width) {
            if (crossing.size() < static_cast<std::size_t>(4 * width))
                continue;
            // Crossings summed by the place of the column they lead into
            // within a glyph of this width; they are whole numbers, so the
            // sums are exact in any order.
            const auto columns = static_cast<std::size_t>(width);
            std::array<double, MaxWidthBytes> sums{};
            std::array<double, MaxWidthBytes> counts{};
            double total = 0;
            std::size_t place = (firstColumn + 1) % columns;
            for (const double value : crossing) {
                sums[place] += value;
                ++counts[place];
                total += value;
                if (++place == columns)
                    place = 0;
            }
            for (std::size_t phase = 0; phase < columns; ++phase) {
                const double between = sums[phase] / counts[phase];
                const double inside = (total - sums[phase]) / (static_cast<double>(crossing.size()) - counts[phase]);
                const double gain = inside - between;
                if (gain > bestGain && gain >= 0.5 && gain >= 0.5 * inside) {
                    bestGain = gain;
                    choice = WidthChoice{width, phase};
                }
            }
        }
        return choice;
    }

    // Every column boundary of the height cuts strokes; half a column does not.
    bool CutsStrokes(int height) const
    {
        const std::vector<double> breaks = RowBreaks(FrameOf(GlyphGeometry::Ordinary(1, height)));
        double mean = 0;
        for (const double value : breaks)
            mean += value / static_cast<double>(breaks.size());
        return *std::min_element(breaks.begin(), breaks.end()) <= 0.25 * mean;
    }

    std::optional<Result> MeasureOrdinary(int period, double structure)
    {
        // The period may be a whole glyph of several byte columns whose ink
        // differs, the right one of a narrow font holding only its edge.
        int height = period;
        int width = 0;
        for (int columns = MaxWidthBytes; columns >= 2 && width == 0; --columns) {
            if (period % columns == 0 && period / columns >= MinHeight && Structure(period / columns) >= 0.35 * structure
                && CutsStrokes(period / columns)) {
                height = period / columns;
                width = columns;
            }
        }
        const Frame column = FrameOf(GlyphGeometry::Ordinary(1, height));
        const std::vector<Candidate> phases = BoundaryCandidates(column);
        WidthChoice choice = ChooseWidth(height, phases.front().Phase);
        if (width != 0 && choice.WidthBytes != width)
            choice = WidthChoice{width, 0};
        const Frame frame = FrameOf(GlyphGeometry::Ordinary(choice.WidthBytes, height));
        std::vector<Candidate> glyphPhases;
        for (int k = 0; k < choice.WidthBytes; ++k) {
            const std::size_t shift = (choice.Phase + static_cast<std::size_t>(k)) % static_cast<std::size_t>(choice.WidthBytes);
            for (const Candidate& phase : phases)
                glyphPhases.push_back(Candidate{(phase.Phase + shift * static_cast<std::size_t>(height)) % static_cast<std::size_t>(frame.GlyphBytes), phase.SeedOnly});
        }
        return MeasureAt(frame, glyphPhases, structure);
    }

    std::optional<Result> Measure(const Frame& frame, double structure)
    {
        if (frame.ColumnBytes == frame.GlyphBytes)
            return MeasureAt(frame, BoundaryCandidates(frame), structure);
        return MeasureOrdinaryKnown(frame, structure);
    }

    std::optional<Result> MeasureOrdinaryKnown(const Frame& frame, double structure)
    {
        const std::vector<Candidate> columnPhases = BoundaryCandidates(FrameOf(GlyphGeometry::Ordinary(1, frame.Geometry.Height)));
        std::vector<Candidate> glyphPhases;
        for (const Candidate& phase : columnPhases) {
            for (int column = 0; column < frame.Geometry.WidthBytes; ++column)
                glyphPhases.push_back(Candidate{phase.Phase + static_cast<std::size_t>(column * frame.Geometry.Height), phase.SeedOnly});
        }
        return MeasureAt(frame, glyphPhases, structure);
    }

    struct Extent {
        std::int64_t First = 0; // glyph indices from the phase, inclusive
        std::int64_t Last = -1;
    };

    struct GlyphTest {
        std::vector<std::size_t> BlankPositions;
        std::size_t AllowedInk = 0;
        // Blank in all but a few glyphs: the padding proper, without the
        // rows that only descenders and accents reach.
        std::vector<bool> Padding;
    };

    // Of the bytes of the inked glyphs that start in [first, end), the share
    // that holds ink.
    double InkedShare(std::size_t first, std::size_t end, std::size_t glyphBytes) const
    {
        double inkedBytes = 0;
        double bytes = 0;
        for (std::size_t start = first; start + glyphBytes <= end; start += glyphBytes) {
            const auto inked = static_cast<double>(std::count_if(m_bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                                                 m_bytes.begin() + static_cast<std::ptrdiff_t>(start + glyphBytes),
                                                                 [](std::uint8_t value) { return value != 0; }));
            if (inked > 0) {
                inkedBytes += inked;
                bytes += static_cast<double>(glyphBytes);
            }
        }
        return bytes > 0 ? inkedBytes / bytes : 0;
    }

    // The positions of a glyph that are blank in nearly every glyph of the
    // font: padding rows above and below, and spacing.
    GlyphTest BlankProfile(const Frame& frame, std::size_t phase) const
    {
        const auto glyphBytes = static_cast<std::size_t>(frame.GlyphBytes);
        const Range range = SeedAlone(frame.GlyphBytes, 4 * MinInkedGlyphs).value_or(m_analysis);
        std::vector<double> blank(glyphBytes, 0);
        double glyphs = 0;
        for (std::size_t start = FirstGlyphAtOrAfter(phase, glyphBytes, range.Begin); start + glyphBytes <= range.End; start += glyphBytes) {
            for (std::size_t k = 0; k < glyphBytes; ++k)
                blank[k] += m_bytes[start + k] == 0;
            ++glyphs;
        }
        GlyphTest test;
        test.Padding.resize(glyphBytes);
        for (std::size_t k = 0; k < glyphBytes; ++k)
            test.Padding[k] = glyphs > 0 && blank[k] >= 0.97 * glyphs;
        for (const double limit : {0.9, 0.6}) {
            test.BlankPositions.clear();
            for (std::size_t k = 0; k < glyphBytes; ++k) {
                if (glyphs > 0 && blank[k] >= limit * glyphs)
                    test.BlankPositions.push_back(k);
            }
            if (test.BlankPositions.size() >= 2)
                break;
        }
        // A font with hardly any padding still leaves its spacing blank more
        // often than not.
        if (test.BlankPositions.size() < 2 && glyphs > 0) {
            std::vector<std::size_t> order(glyphBytes);
            std::iota(order.begin(), order.end(), std::size_t{0});
            std::partial_sort(order.begin(), order.begin() + 2, order.end(), [&](std::size_t a, std::size_t b) { return blank[a] > blank[b]; });
            test.BlankPositions.clear();
            for (std::size_t i = 0; i < 2; ++i) {
                if (blank[order[i]] >= 0.3 * glyphs)
                    test.BlankPositions.push_back(order[i]);
            }
        }
        test.AllowedInk = test.BlankPositions.size() / 3;
        return test;
    }

    static std::size_t FirstGlyphAtOrAfter(std::size_t phase, std::size_t glyphBytes, std::size_t index)
    {
        if (index <= phase)
            return phase;
        return phase + (index - phase + glyphBytes - 1) / glyphBytes * glyphBytes;
    }

    enum class Fit { None, Loose, Exact };

    // Exact: no ink where the font is blank. Loose: a little, as accents
    // and descenders reach into the padding.
    Fit GlyphFit(const GlyphTest& test, std::size_t start, std::size_t glyphBytes) const
    {
        std::size_t violations = 0;
        for (const std::size_t k : test.BlankPositions)
            violations += m_bytes[start + k] != 0;
        if (violations > test.AllowedInk)
            return Fit::None;
        std::size_t ink = 0;
        std::size_t k = 0;
        for (; k + sizeof(std::uint64_t) <= glyphBytes; k += sizeof(std::uint64_t))
            ink += static_cast<std::size_t>(Bits(LoadWord(m_bytes.data() + start + k)));
        for (; k < glyphBytes; ++k)
            ink += static_cast<std::size_t>(Bits(m_bytes[start + k]));
        if (ink * 100 > glyphBytes * 8 * 55)
            return Fit::None;
        return violations == 0 ? Fit::Exact : Fit::Loose;
    }

    bool GlyphBlank(std::size_t start, std::size_t glyphBytes) const
    {
        return std::all_of(m_bytes.begin() + static_cast<std::ptrdiff_t>(start),
                           m_bytes.begin() + static_cast<std::ptrdiff_t>(start + glyphBytes),
                           [](std::uint8_t value) { return value == 0; });
    }

    // The run of fitting glyphs around the seed; a few misfits (full blocks,
    // shades, line drawing) are taken in; three in a row, or half of the
    // last eight, end it, unless the font goes on after them.
    std::optional<Extent> Grow(const Frame& frame, std::size_t phase, const GlyphTest& test, double structure) const
    {
        const auto glyphBytes = static_cast<std::int64_t>(frame.GlyphBytes);
        if (test.BlankPositions.empty())
            return std::nullopt;
        const auto origin = static_cast<std::int64_t>(phase);
        const auto size = static_cast<std::int64_t>(m_bytes.size());
        auto startOf = [&](std::int64_t glyph) { return origin + glyph * glyphBytes; };
        auto inside = [&](std::int64_t glyph) { return startOf(glyph) >= 0 && startOf(glyph) + glyphBytes <= size; };
        auto fit = [&](std::int64_t glyph) {
            return GlyphFit(test, static_cast<std::size_t>(startOf(glyph)), static_cast<std::size_t>(glyphBytes));
        };
        auto blank = [&](std::int64_t glyph) { return GlyphBlank(static_cast<std::size_t>(startOf(glyph)), static_cast<std::size_t>(glyphBytes)); };

        const auto middle = static_cast<std::int64_t>((m_analysis.Begin + m_analysis.End) / 2);
        std::int64_t seed = (middle - origin) / glyphBytes;
        bool found = false;
        for (std::int64_t tries = 0; tries < 8 && !found; ++tries) {
            const std::int64_t candidate = seed + ((tries % 2) ? -(tries + 1) / 2 : tries / 2);
            if (inside(candidate) && fit(candidate) != Fit::None && !blank(candidate)) {
                seed = candidate;
                found = true;
            }
        }
        if (!found)
            return std::nullopt;

        // Where the run goes on after the misfits that stopped it at
        // `from`: a stretch of glyphs that nearly all fit and score as glyphs.
        auto resumeAfter = [&](std::int64_t from, std::int64_t step) -> std::optional<std::int64_t> {
            double runShare = -1;
            for (std::int64_t first = from + step; std::abs(first - from) <= MaxBridgedGlyphs; first += step) {
                const std::int64_t last = first + (BridgeGlyphs - 1) * step;
                if (!inside(first) || !inside(last))
                    return std::nullopt;
                if (fit(first) == Fit::None || blank(first))
                    continue;
                std::int64_t misfits = 0;
                std::int64_t exact = 0;
                for (std::int64_t glyph = first; glyph != last + step && misfits <= MaxBridgeMisfits; glyph += step) {
                    const Fit glyphFit = fit(glyph);
                    misfits += glyphFit == Fit::None;
                    exact += glyphFit == Fit::Exact;
                }
                if (misfits > MaxBridgeMisfits || exact < MinBridgeExact)
                    continue;
                // The stretch inks its bytes about as the run before it does.
                if (runShare < 0)
                    runShare = InkedShare(static_cast<std::size_t>(startOf(std::min(seed, from))), static_cast<std::size_t>(startOf(std::max(seed, from))), static_cast<std::size_t>(glyphBytes));
                const auto lowest = static_cast<std::size_t>(startOf(std::min(first, last)));
                const double share = InkedShare(lowest, lowest + static_cast<std::size_t>(BridgeGlyphs * glyphBytes), static_cast<std::size_t>(glyphBytes));
                if (share >= 0.6 * runShare && share <= 1.6 * runShare && Score(frame, lowest, BridgeGlyphs, structure, BridgeGlyphs) >= MinBridgeScore)
                    return first;
            }
            return std::nullopt;
        };
        auto walk = [&](std::int64_t step) {
            std::int64_t edge = seed;
            std::int64_t misfits = 0;
            std::uint32_t recent = 0; // one bit a glyph, set for a misfit
            std::int64_t blanks = 0;
            std::int64_t lastInked = seed;
            for (std::int64_t glyph = seed + step; inside(glyph) && std::abs(glyph - seed) < MaxGlyphs; glyph += step) {
                const Fit glyphFit = fit(glyph);
                recent = (recent << 1 | (glyphFit == Fit::None)) & 0xFF;
                if (glyphFit == Fit::None) {
                    if (++misfits == 3 || Bits(static_cast<std::uint8_t>(recent)) >= 4) {
                        // Line drawing and blocks ink the padding, and the
                        // font may go on after them. Only a run long enough
                        // to be a font is followed.
                        const std::optional<std::int64_t> resume = std::abs(glyph - seed) >= MinBridgedRun ? resumeAfter(glyph, step) : std::nullopt;
                        if (!resume)
                            break;
                        glyph = *resume - step;
                        misfits = 0;
                        recent = 0;
                    }
                    continue;
                }
                misfits = 0;
                // The font's first and last glyphs fit exactly, and the glyph
                // inside of each fits too, so that a grid shifted into the
                // noise, or bytes that fit every other glyph, reach no further.
                if (glyphFit == Fit::Exact && (recent & 2) == 0)
                    edge = glyph;
                if (blank(glyph)) {
                    if (++blanks == MaxBlankRun)
                        return lastInked;
                } else {
                    blanks = 0;
                    lastInked = glyph;
                }
            }
            return edge;
        };
        return Extent{walk(-1), walk(1)};
    }

    // Blank rows above and below the ink at this grid: the font's padding.
    static std::pair<int, int> Padding(const Frame& frame, const GlyphTest& test)
    {
        const std::vector<bool>& blank = test.Padding;
        const GlyphGeometry& geometry = frame.Geometry;
        auto rowBlank = [&](int row) {
            for (int column = 0; column < geometry.WidthBytes; ++column) {
                if (!blank[static_cast<std::size_t>(geometry.ByteIndex(column, row))])
                    return false;
            }
            return true;
        };
        int top = 0;
        while (top < geometry.Height && rowBlank(top))
            ++top;
        int bottom = 0;
        while (bottom < geometry.Height - top && rowBlank(geometry.Height - 1 - bottom))
            ++bottom;
        return {top, bottom};
    }

    // A score from the glyphs of the analysed bytes alone (of the seed
    // alone when it holds enough), before any grid is followed out of them:
    // most code that gets this far scores next to nothing. 1 when too few
    // glyphs lie there to tell.
    double FirstLookScore(const Frame& frame, std::size_t phase, double structure) const
    {
        const auto glyphBytes = static_cast<std::size_t>(frame.GlyphBytes);
        const Range range = SeedAlone(frame.GlyphBytes, 2 * MinInkedGlyphs).value_or(m_analysis);
        const std::size_t first = FirstGlyphAtOrAfter(phase, glyphBytes, range.Begin);
        const auto glyphs = first < range.End ? static_cast<std::int64_t>((range.End - first) / glyphBytes) : 0;
        return glyphs >= 2 * MinInkedGlyphs ? Score(frame, first, glyphs, structure, FirstLookGlyphs) : 1;
    }

    std::optional<Result> MeasureAt(const Frame& frame, const std::vector<Candidate>& phases, double structure)
    {
        struct Grid {
            std::int64_t Glyphs = 0;
            bool SeedOnly = false;
            std::int64_t Start = 0;
            bool CleanCut = false;
            int Balance = 0;
        };
        if (phases.empty() || FirstLookScore(frame, phases.front().Phase, structure) < MinFirstScore)
            return std::nullopt;
        const Frame columns = frame.ColumnBytes == frame.GlyphBytes ? frame : FrameOf(GlyphGeometry::Ordinary(1, frame.Geometry.Height));
        const std::vector<double> breaks = RowBreaks(columns, SeedColumns(columns).value_or(m_analysis));
        const double least = *std::min_element(breaks.begin(), breaks.end());
        const double mean = std::accumulate(breaks.begin(), breaks.end(), 0.0) / static_cast<double>(breaks.size());
        std::vector<Grid> grids;
        for (const Candidate& candidate : phases) {
            const GlyphTest test = BlankProfile(frame, candidate.Phase);
            const std::optional<Extent> extent = Grow(frame, candidate.Phase, test, structure);
            if (!extent)
                continue;
            const auto [top, bottom] = Padding(frame, test);
            const double cut = breaks[candidate.Phase % static_cast<std::size_t>(columns.ColumnBytes)];
            grids.push_back(Grid{extent->Last - extent->First + 1, candidate.SeedOnly,
                                 static_cast<std::int64_t>(candidate.Phase) + extent->First * frame.GlyphBytes,
                                 cut <= least + 0.02 * mean, std::abs(2 * (bottom - top) - 1)});
        }
        // A grid that only the seed's own bytes suggest moves the boundary
        // within the blank rows of the run the others found, taking in the
        // glyph or two that a shifted grid loses at the ends; one that runs
        // much further reads the font with a looser test than theirs.
        std::int64_t mostSurveyed = -1;
        for (const Grid& grid : grids) {
            if (!grid.SeedOnly)
                mostSurveyed = std::max(mostSurveyed, grid.Glyphs);
        }
        if (mostSurveyed >= 0)
            std::erase_if(grids, [&](const Grid& grid) { return grid.SeedOnly && grid.Glyphs > mostSurveyed + MaxGlyphsGainedByShift; });
        if (grids.empty())
            return std::nullopt;
        // Grids shifted into the padding hold as many glyphs when the bytes
        // next to the font happen to be blank; of those, one that cuts no
        // strokes and leaves as much padding below the ink as above, or one
        // row more (room for descenders), is taken.
        std::int64_t most = 0;
        for (const Grid& grid : grids)
            most = std::max(most, grid.Glyphs);
        std::erase_if(grids, [&](const Grid& grid) { return grid.Glyphs < most; });
        const Grid& chosen = *std::min_element(grids.begin(), grids.end(), [](const Grid& a, const Grid& b) {
            if (a.CleanCut != b.CleanCut)
                return a.CleanCut;
            return a.Balance != b.Balance ? a.Balance < b.Balance : a.Start < b.Start;
        });
        const auto start = static_cast<std::size_t>(chosen.Start);
        const double score = Score(frame, start, most, structure);
        return Result{start, frame.Geometry, most, score};
    }

    // Where each byte of a glyph lies, in the order that builds its rows.
    struct RowOrder {
        std::array<std::uint16_t, MaxHeight * MaxWidthBytes> Index{};

        explicit RowOrder(const GlyphGeometry& geometry)
        {
            for (int row = 0; row < geometry.Height; ++row) {
                for (int column = 0; column < geometry.WidthBytes; ++column)
                    Index[static_cast<std::size_t>(row * geometry.WidthBytes + column)] = static_cast<std::uint16_t>(geometry.ByteIndex(column, row));
            }
        }
    };

    using Rows = std::array<std::uint64_t, MaxHeight>;

    // The glyph's pixel rows as words, the leftmost pixel in the highest
    // bit used, so that whole rows are compared at once. Only the rows of
    // the geometry's height are written.
    void GlyphRows(const GlyphGeometry& geometry, const RowOrder& order, std::size_t at, Rows& rows) const
    {
        const std::uint8_t* glyph = m_bytes.data() + at;
        const std::uint16_t* index = order.Index.data();
        for (int row = 0; row < geometry.Height; ++row) {
            std::uint64_t word = 0;
            for (int column = 0; column < geometry.WidthBytes; ++column)
                word = word << 8 | glyph[*index++];
            rows[static_cast<std::size_t>(row)] = word;
        }
    }

    // Ink and its left and right neighbours; a row is at most 32 pixels, so
    // nothing falls off the word.
    static std::uint64_t Spread(std::uint64_t row) { return row | row << 1 | row >> 1; }

    // `sampled` glyphs spread over the run are looked at.
    double Score(const Frame& frame, std::size_t start, std::int64_t glyphs, double structure,
                 std::int64_t sampled = ScoredGlyphs) const
    {
        const auto glyphBytes = static_cast<std::size_t>(frame.GlyphBytes);
        const int widthBytes = frame.Geometry.WidthBytes;
        const RowOrder order(frame.Geometry);
        std::vector<std::size_t> distinct;
        distinct.reserve(static_cast<std::size_t>(std::min(glyphs, 2 * sampled)));
        // Counts in integers, turned into features once at the end.
        std::int64_t inkedGlyphs = 0;
        std::int64_t inkBits = 0;
        std::int64_t sharedBits = 0;
        std::int64_t joinedBits = 0;
        std::int64_t linkedBits = 0;
        std::int64_t filledRowCount = 0;
        std::int64_t runCount = 0;
        std::array<std::int64_t, MaxWidthBytes> columnUse{};
        std::array<std::uint32_t, 8 * MaxWidthBytes> pixelColumnUse{};
        std::array<std::uint32_t, 8> bitInk{};
        std::int64_t inkedByteCount = 0;
        std::int64_t changedBits = 0;
        std::int64_t changeableBits = 0;
        // Two buffers in turn: the glyph looked at and the one before it.
        std::array<Rows, 2> buffers;
        std::size_t current = 0;
        bool hasPrevious = false;
        const int height = frame.Geometry.Height;
        const std::int64_t step = std::max<std::int64_t>(1, glyphs / sampled);
        for (std::int64_t glyph = 0; glyph < glyphs; glyph += step) {
            const std::size_t at = start + static_cast<std::size_t>(glyph) * glyphBytes;
            Rows& rows = buffers[current];
            const Rows& previous = buffers[current ^ 1];
            GlyphRows(frame.Geometry, order, at, rows);
            std::int64_t glyphInk = 0;
            std::uint64_t anyRow = 0;
            for (int y = 0; y < height; ++y) {
                const std::uint64_t here = rows[static_cast<std::size_t>(y)];
                const std::uint64_t above = y > 0 ? rows[static_cast<std::size_t>(y - 1)] : 0;
                const std::uint64_t below = y + 1 < height ? rows[static_cast<std::size_t>(y + 1)] : 0;
                sharedBits += Bits(here & below);
                joinedBits += y + 1 < height ? Bits(here | below) : 0;
                glyphInk += Bits(here);
                // Strokes go on up or down, straight or at a slant.
                linkedBits += Bits(here & (Spread(above) | Spread(below)));
                filledRowCount += here != 0;
                runCount += Bits(here & ~(here >> 1));
                anyRow |= here;
            }
            if (glyphInk == 0)
                continue;
            for (int column = 0; column < widthBytes; ++column)
                columnUse[static_cast<std::size_t>(column)] += ((anyRow >> (8 * (widthBytes - 1 - column))) & 0xFF) != 0;
            for (int pixel = 0; pixel < 8 * widthBytes; ++pixel)
                pixelColumnUse[static_cast<std::size_t>(pixel)] += (anyRow >> pixel) & 1;
            std::uint64_t glyphBitInk = 0;
            for (int y = 0; y < height; ++y) {
                const std::uint64_t here = rows[static_cast<std::size_t>(y)];
                if (hasPrevious) {
                    changedBits += Bits(here ^ previous[static_cast<std::size_t>(y)]);
                    changeableBits += Bits(here | previous[static_cast<std::size_t>(y)]);
                }
                // The row's bytes that hold ink, and each bit's use in them.
                inkedByteCount += widthBytes - (Bits(ZeroBytes(here)) - (8 - widthBytes));
                for (int column = 0; column < widthBytes; ++column)
                    glyphBitInk += BitLanes[(here >> (8 * column)) & 0xFF];
            }
            // A glyph has at most MaxHeight * MaxWidthBytes bytes: no lane
            // reaches 256.
            for (std::size_t bit = 0; bit < 8; ++bit)
                bitInk[bit] += static_cast<std::uint32_t>((glyphBitInk >> (8 * bit)) & 0xFF);
            current ^= 1;
            hasPrevious = true;
            ++inkedGlyphs;
            inkBits += glyphInk;
            distinct.push_back(std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(m_bytes.data() + at), glyphBytes)));
        }
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        if (inkedGlyphs < MinInkedGlyphs)
            return 0;
        const auto inked = static_cast<double>(inkedGlyphs);
        const auto ink = static_cast<double>(inkBits);
        const double pixels = inked * frame.Geometry.WidthPixels() * height;
        const auto sharedRows = static_cast<double>(sharedBits);
        const auto joinedRows = static_cast<double>(joinedBits);
        const auto linked = static_cast<double>(linkedBits);
        const auto filledRows = static_cast<double>(filledRowCount);
        const auto runs = static_cast<double>(runCount);
        const auto inkedBytes = static_cast<double>(inkedByteCount);
        const auto changed = static_cast<double>(changedBits);
        const auto changeable = static_cast<double>(changeableBits);
        const double density = ink / pixels;
        const double vertical = joinedRows > 0 ? sharedRows / joinedRows : 0;
        // Scattered ink of this density would find a neighbour above or
        // below this often.
        const double strokes = linked / ink - (1 - std::pow(1 - density, 6));
        const double variety = static_cast<double>(distinct.size()) / inked;
        const double rowFill = filledRows / (inked * frame.Geometry.Height);
        const double runsPerRow = filledRows > 0 ? runs / filledRows : 0;
        const double leastUsedColumn = static_cast<double>(*std::min_element(columnUse.begin(), columnUse.begin() + widthBytes)) / inked;
        // Where the glyphs' pixel columns lie, on average, from 0 at the
        // cell's left edge to 1 at its right.
        double columnWeight = 0;
        double columnUses = 0;
        for (int pixel = 0; pixel < 8 * widthBytes; ++pixel) {
            const double use = pixelColumnUse[static_cast<std::size_t>(pixel)];
            columnWeight += use * (8 * widthBytes - pixel - 0.5);
            columnUses += use;
        }
        const double inkCentre = columnUses > 0 ? columnWeight / columnUses / (8 * widthBytes) : 0.5;
        const double change = changeable > 0 ? changed / changeable : 0;
        // Text sets the same one or two bits in nearly every byte it has.
        const double commonestBit = *std::max_element(bitInk.begin(), bitInk.end()) / inkedBytes;

        // Strokes: ink that continues from row to row, more than chance.
        double z = -3 + 20 * (vertical - 0.2) + 15 * (strokes - 0.1);
        z -= 60 * std::max(0.0, 0.23 - vertical);
        z += std::clamp(std::log2(inked / 32), -2.0, 2.0);
        // Records of a machine table repeat their fields far more exactly
        // than glyphs repeat their padding, and run on for thousands; one
        // glyph differs from the next in most of its ink.
        z -= 10 * std::max(0.0, structure - 0.6);
        z -= 2 * std::max(0.0, std::log2(static_cast<double>(glyphs) / 1024));
        z -= 30 * std::max(0.0, 0.5 - change);
        z -= 60 * std::max(0.0, commonestBit - 0.75);
        // Glyphs leave rows blank, and use every byte column of their width.
        z -= 25 * std::max(0.0, rowFill - 0.85);
        z -= 60 * std::max(0.0, 0.08 - leastUsedColumn);
        // A glyph row is a stroke or two; the bits of numbers are scattered.
        z -= 60 * std::max(0.0, runsPerRow - 1.65);
        // Glyphs sit at the left of their cell or in its middle; a table of
        // small numbers sets only the lowest bits of every byte.
        z -= 40 * std::max(0.0, inkCentre - 0.7);
        if (density > 0.45)
            z -= 20 * (density - 0.45);
        if (density < 0.04)
            z -= 100 * (0.04 - density);
        if (variety < 0.7)
            z -= 10 * (0.7 - variety);
        return 1 / (1 + std::exp(-z));
    }

    struct SharedInkSums {
        std::size_t Period = 0;
        std::size_t Stride = 0;
        std::size_t Begin = 0;
        std::size_t End = 0;
        std::vector<std::uint32_t> Shared;
    };

    std::span<const std::uint8_t> m_bytes;
    Range m_seed;
    Range m_analysis;
    InkProfile m_ink;
    // A deque keeps the sums handed out in place as more are added.
    mutable std::deque<SharedInkSums> m_sharedInk;
};

} // namespace

// Everything the close look calls is built into this one function, once
// for processors with POPCNT and once for any other, so that every bit
// count in it uses the processor's own instruction where there is one.
[[gnu::flatten, gnu::target_clones("popcnt", "default")]] std::optional<FoundFont> DetectFont(std::span<const std::uint8_t> bytes, std::int64_t offset,
                                    std::size_t seedBegin, std::size_t seedEnd,
                                    std::optional<GlyphGeometry> geometry)
{
    seedEnd = std::min(seedEnd, bytes.size());
    if (seedBegin >= seedEnd)
        return std::nullopt;
    Detector detector(bytes, Range{seedBegin, seedEnd});
    const auto result = detector.Detect(geometry);
    if (!result || result->Score <= 0)
        return std::nullopt;
    return FoundFont{offset + static_cast<std::int64_t>(result->Start), result->Geometry, result->Glyphs, result->Score};
}

} // namespace kavrel
