#include "core/finder/runextent.h"

#include "core/finder/fontfeatures.h"
#include "core/finder/fontscore.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kavrel {

namespace {

// The weights, as fitted on the tuning part of the corpus and the
// development set, each run's alternatives against its true extent (a
// conditional logit):
//   build/tests/corpus/kavrelfont_recall --no-negatives --part dev --part tune --extents build/corpus/extents.csv
//   python3 tools/fitrunextent.py build/corpus/extents.csv
// A font whose ends come out wrong is mended by adding it to the corpus and
// fitting again, not by changing a weight by hand.
// Fitted by tools/fitrunextent.py on the parts dev+tune: 184 runs (46 more without their true extent
// among the alternatives), 176 of them given their true extent.
constexpr std::array<double, ExtentFeatures::Count> Weights = {
    -0.7323, // taken_fits
    -2.3540, // taken_misfits
    -1.7672, // taken_blanks
    3.8821, // taken_likelihood
    -0.7382, // taken_repeats
    1.3732, // taken_font_like
    -3.0688, // cut_fits
    0.0879, // cut_misfits
    1.0290, // cut_blanks
    -3.7212, // cut_likelihood
    1.6749, // first_blank
    0.2790, // last_blank
    0.1701, // first_misfit
    -0.6677, // last_misfit
    -1.4777, // blank_before
    -1.5524, // blank_after
    3.8791, // whole256
    3.9437, // whole128
    1.7246, // whole32
    -0.6606, // whole16
    -1.3049, // one_short
    0.6607, // taken_repeated_rows
    -1.6903, // outside_repeated_rows
    1.8329, // meets_neighbours
    3.6469, // blank32
    -1.5297, // fits_outside
};

// Glyph counts are given to the model as log2(1 + count) over this, so
// that 31 glyphs are 1: the first glyph taken in or cut off tells more
// than the thirtieth.
constexpr double CountScale = 5;

double CountValue(std::int64_t glyphs)
{
    return std::log2(1 + static_cast<double>(glyphs)) / CountScale;
}

struct SlotSums {
    std::int64_t Fits = 0;
    std::int64_t Misfits = 0;
    std::int64_t Blanks = 0;
    double Likelihood = 0;
    std::int64_t RepeatedBytes = 0;
    std::int64_t InkedBytes = 0;
    // Inked rows that repeat a row above them in their glyph, and all
    // inked rows: a font's shades, boxes and strokes repeat rows, code
    // and compressed data seldom.
    std::int64_t RowsRepeated = 0;
    std::int64_t RowsInked = 0;

    void Add(const SlotSums& other)
    {
        Fits += other.Fits;
        Misfits += other.Misfits;
        Blanks += other.Blanks;
        Likelihood += other.Likelihood;
        RepeatedBytes += other.RepeatedBytes;
        InkedBytes += other.InkedBytes;
        RowsRepeated += other.RowsRepeated;
        RowsInked += other.RowsInked;
    }
};

// The space's place in ASCII.
constexpr std::int64_t SpaceGlyph = 32;

double RepeatedShare(const SlotSums& slot)
{
    return slot.RowsInked > 0 ? static_cast<double>(slot.RowsRepeated) / static_cast<double>(slot.RowsInked) : 0;
}

void SetCountFeatures(std::int64_t glyphs, ExtentFeatures& features)
{
    const auto set = [&features](ExtentFeatures::Index index, bool on) { features.Values[index] = on ? 1 : 0; };
    set(ExtentFeatures::Whole256, glyphs % 256 == 0);
    set(ExtentFeatures::Whole128, glyphs % 128 == 0 && glyphs % 256 != 0);
    set(ExtentFeatures::Whole32, glyphs % 32 == 0 && glyphs % 128 != 0);
    set(ExtentFeatures::Whole16, glyphs % 16 == 0 && glyphs % 32 != 0);
    set(ExtentFeatures::OneShort, (glyphs + 1) % 32 == 0);
}

double ScoreOf(const ExtentFeatures& features)
{
    double score = 0;
    for (std::size_t i = 0; i < Weights.size(); ++i)
        score += Weights[i] * features.Values[i];
    return score;
}

} // namespace

std::string_view ExtentFeatures::Name(Index index)
{
    static constexpr std::array<std::string_view, Count> names = {
        "taken_fits", "taken_misfits", "taken_blanks", "taken_likelihood", "taken_repeats", "taken_font_like",
        "cut_fits", "cut_misfits", "cut_blanks", "cut_likelihood", "first_blank", "last_blank",
        "first_misfit", "last_misfit", "blank_before", "blank_after",
        "whole256", "whole128", "whole32", "whole16", "one_short",
        "taken_repeated_rows", "outside_repeated_rows", "meets_neighbours", "blank32",
        "fits_outside",
    };
    return names[static_cast<std::size_t>(index)];
}

namespace {

// Whether a glyph of the grid can begin (or end) at `at`.
bool OnGrid(const std::optional<GlyphGrid>& grid, std::size_t at)
{
    return grid && grid->FirstAtOrAfter(at) == at;
}

// A bound on an alternative's score is taken as reaching another score
// when it falls short of it by this little: far more than the rounding of
// sums of a few tens of terms, each at most a few tens.
constexpr double BoundRoom = 1e-6;

// Calls `visit` with every alternative of the run, or only with those that
// may score best.
template <typename Visit>
void VisitAlternatives(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, const GridRun& run,
                       std::size_t lowest, std::size_t highest, const ExtentNeighbours& neighbours, bool onlyTheBest,
                       const Visit& visit)
{
    highest = std::min(highest, bytes.size());
    const auto glyphBytes = static_cast<std::size_t>(grid.Frame.GlyphBytes);
    if (run.InkedEnd <= run.InkedBegin || run.InkedBegin < lowest || run.InkedEnd > highest)
        return;
    // The margins of the run's own glyphs, not of the bytes the run was
    // first seen among.
    const FontMargins margins = MarginsOf(bytes, run.InkedBegin, run.InkedEnd, grid);
    const auto inked = static_cast<std::int64_t>((run.InkedEnd - run.InkedBegin) / glyphBytes);
    // Slot k is the glyph at InkedBegin + k glyphs; the inked run is [0, inked).
    const std::int64_t lowestSlot = -std::min<std::int64_t>(ExtentReach, static_cast<std::int64_t>((run.InkedBegin - lowest) / glyphBytes));
    const std::int64_t highestSlot = inked + std::min<std::int64_t>(ExtentReach, static_cast<std::int64_t>((highest - run.InkedEnd) / glyphBytes));
    const double places = grid.Frame.Geometry.Height + grid.Frame.Geometry.WidthPixels();
    const FontLikelihood weigh(grid, margins);
    std::vector<SlotSums> slots(static_cast<std::size_t>(highestSlot - lowestSlot));
    GlyphRows rows;
    for (std::int64_t k = lowestSlot; k < highestSlot; ++k) {
        const auto at = static_cast<std::size_t>(static_cast<std::int64_t>(run.InkedBegin) + k * static_cast<std::int64_t>(glyphBytes));
        SlotSums& slot = slots[static_cast<std::size_t>(k - lowestSlot)];
        const GlyphInk ink = InkAt(grid.Frame, bytes, at);
        const GlyphKind kind = KindOf(ink, margins);
        slot.Blanks = kind == GlyphKind::Blank;
        slot.Fits = kind == GlyphKind::Fit;
        slot.Misfits = kind == GlyphKind::Misfit;
        if (kind == GlyphKind::Blank)
            continue;
        slot.Likelihood = weigh.Of(ink);
        slot.InkedBytes = static_cast<std::int64_t>(glyphBytes);
        ReadGlyphRows(grid.Frame, bytes.data() + at, rows);
        slot.RowsInked = std::popcount(ink.Rows);
        slot.RowsRepeated = slot.RowsInked - DistinctInkedRows(rows, grid.Frame.Geometry.Height);
        if (at >= glyphBytes) {
            for (std::size_t i = 0; i < glyphBytes; ++i)
                slot.RepeatedBytes += bytes[at + i] == bytes[at + i - glyphBytes];
        }
    }
    const auto slotAt = [&](std::int64_t k) -> const SlotSums& { return slots[static_cast<std::size_t>(k - lowestSlot)]; };
    // Inked glyphs before each slot, from the lowest on.
    std::vector<std::int64_t> inkedBefore(slots.size() + 1, 0);
    for (std::size_t i = 0; i < slots.size(); ++i)
        inkedBefore[i + 1] = inkedBefore[i] + (slots[i].Blanks == 0);
    // Whether glyph 32 from slot `s` on is blank after inked glyphs, and
    // the glyph before slot `s` blank: the space of a code page after its
    // control pictures or graphics, the font set apart from what lies
    // before it; not one of a stretch of zeros a font is taken into, nor
    // the space of a font that starts at it after code, text or data.
    const auto spaceAfterGlyphs = [&](std::int64_t s) {
        if (s <= lowestSlot || s + SpaceGlyph >= highestSlot)
            return false;
        const auto from = static_cast<std::size_t>(s - lowestSlot);
        return slotAt(s - 1).Blanks != 0 && slotAt(s + SpaceGlyph).Blanks != 0
            && inkedBefore[from + static_cast<std::size_t>(SpaceGlyph)] > inkedBefore[from];
    };
    // The glyph just before slot `s` that keeps the font's margins, unless
    // glyph 0 there meets the run before (the glyph is that run's); and so
    // the glyph at slot `e` after an end there.
    const auto startFitsOutside = [&](std::int64_t s, std::size_t first) {
        return s > lowestSlot && !OnGrid(neighbours.Before, first) ? slotAt(s - 1).Fits : 0;
    };
    const auto endFitsOutside = [&](std::int64_t e, std::size_t end) {
        return e < highestSlot && !OnGrid(neighbours.After, end) ? slotAt(e).Fits : 0;
    };

    // Each side's part of the features depends on its own end alone, so the
    // sides are summed once each and put together for every pair.
    struct Side {
        SlotSums Taken;
        SlotSums Cut;
        double TakenFontLike = 0;
        // The side's counts as features, worked out once for all its pairs.
        std::array<double, 6> Counts{};
    };
    // The glyphs a side takes in, scored as a font of their own, weighed by
    // how many are inked: code, text or records taken in to round a count
    // score low, a code page's graphics and control pictures high. Each
    // side's tally holds the glyphs from the inked run's end to the end
    // looked at, which moves out a glyph at a time.
    static_assert(ExtentReach < MeasuredGlyphs, "MeasureFeatures looks at every glyph taken in");
    const auto slotStart = [&](std::int64_t slot) {
        return static_cast<std::size_t>(static_cast<std::int64_t>(run.InkedBegin) + slot * static_cast<std::int64_t>(glyphBytes));
    };
    const auto fontLike = [&](const FeatureTally& tally, std::int64_t fromSlot, std::int64_t toSlot, const SlotSums& taken) {
        const std::int64_t inkedGlyphs = taken.Fits + taken.Misfits;
        if (inkedGlyphs == 0)
            return 0.0;
        const double score = ScoreFont(tally.Features(slotStart(fromSlot), toSlot - fromSlot));
        return CountValue(inkedGlyphs) * (2 * score - 1);
    };
    static constexpr std::array<ExtentFeatures::Index, 6> countFeatures = {
        ExtentFeatures::TakenFits, ExtentFeatures::TakenMisfits, ExtentFeatures::TakenBlanks,
        ExtentFeatures::CutFits, ExtentFeatures::CutMisfits, ExtentFeatures::CutBlanks,
    };
    const auto countSide = [](Side& side) {
        side.Counts = {CountValue(side.Taken.Fits), CountValue(side.Taken.Misfits), CountValue(side.Taken.Blanks),
                       CountValue(side.Cut.Fits), CountValue(side.Cut.Misfits), CountValue(side.Cut.Blanks)};
    };
    const auto addSide = [](const Side& side, ExtentFeatures& features) {
        for (std::size_t i = 0; i < countFeatures.size(); ++i)
            features.Values[countFeatures[i]] += side.Counts[i];
    };
    const std::int64_t firstStart = lowestSlot;
    const std::int64_t lastStart = std::min(ExtentReach, inked - 1);
    std::vector<Side> starts(static_cast<std::size_t>(lastStart - firstStart + 1));
    FeatureTally takenBefore(bytes, grid, margins);
    for (std::int64_t s = -1; s >= firstStart; --s) {
        starts[static_cast<std::size_t>(s - firstStart)] = starts[static_cast<std::size_t>(s + 1 - firstStart)];
        starts[static_cast<std::size_t>(s - firstStart)].Taken.Add(slotAt(s));
        Side& start = starts[static_cast<std::size_t>(s - firstStart)];
        takenBefore.Prepend(slotStart(s));
        start.TakenFontLike = fontLike(takenBefore, s, 0, start.Taken);
    }
    for (std::int64_t s = 1; s <= lastStart; ++s) {
        starts[static_cast<std::size_t>(s - firstStart)] = starts[static_cast<std::size_t>(s - 1 - firstStart)];
        starts[static_cast<std::size_t>(s - firstStart)].Cut.Add(slotAt(s - 1));
    }
    const std::int64_t firstEnd = std::max<std::int64_t>(1, inked - ExtentReach);
    const std::int64_t lastEnd = highestSlot;
    std::vector<Side> ends(static_cast<std::size_t>(lastEnd - firstEnd + 1));
    FeatureTally takenAfter(bytes, grid, margins);
    for (std::int64_t e = inked + 1; e <= lastEnd; ++e) {
        ends[static_cast<std::size_t>(e - firstEnd)] = ends[static_cast<std::size_t>(e - 1 - firstEnd)];
        ends[static_cast<std::size_t>(e - firstEnd)].Taken.Add(slotAt(e - 1));
        Side& end = ends[static_cast<std::size_t>(e - firstEnd)];
        takenAfter.Append(slotStart(e - 1));
        end.TakenFontLike = fontLike(takenAfter, inked, e, end.Taken);
    }
    for (std::int64_t e = inked - 1; e >= firstEnd; --e) {
        ends[static_cast<std::size_t>(e - firstEnd)] = ends[static_cast<std::size_t>(e + 1 - firstEnd)];
        ends[static_cast<std::size_t>(e - firstEnd)].Cut.Add(slotAt(e));
    }
    for (Side& side : starts)
        countSide(side);
    for (Side& side : ends)
        countSide(side);
    const auto startAt = [&](std::int64_t s) -> const Side& { return starts[static_cast<std::size_t>(s - firstStart)]; };
    const auto endAt = [&](std::int64_t e) -> const Side& { return ends[static_cast<std::size_t>(e - firstEnd)]; };
    const auto alternativeAt = [&](std::int64_t s, std::int64_t e) {
        const Side& start = startAt(s);
        const Side& end = endAt(e);
        ExtentAlternative alternative;
        alternative.First = static_cast<std::size_t>(static_cast<std::int64_t>(run.InkedBegin) + s * static_cast<std::int64_t>(glyphBytes));
        alternative.Glyphs = e - s;
        ExtentFeatures& features = alternative.Features;
        addSide(start, features);
        addSide(end, features);
        // Means over the inked glyphs, per place (row or column) of a
        // glyph: one glyph unlike all others does not outweigh them.
        const auto meanLikelihood = [places](const SlotSums& a, const SlotSums& b) {
            const std::int64_t inkedGlyphs = a.Fits + a.Misfits + b.Fits + b.Misfits;
            return inkedGlyphs > 0 ? (a.Likelihood + b.Likelihood) / static_cast<double>(inkedGlyphs) / places : 0;
        };
        features.Values[ExtentFeatures::TakenLikelihood] = meanLikelihood(start.Taken, end.Taken);
        features.Values[ExtentFeatures::CutLikelihood] = meanLikelihood(start.Cut, end.Cut);
        const std::int64_t takenInked = start.Taken.InkedBytes + end.Taken.InkedBytes;
        features.Values[ExtentFeatures::TakenRepeats] = takenInked > 0
            ? static_cast<double>(start.Taken.RepeatedBytes + end.Taken.RepeatedBytes) / static_cast<double>(takenInked)
            : 0;
        features.Values[ExtentFeatures::FirstBlank] = static_cast<double>(slotAt(s).Blanks);
        features.Values[ExtentFeatures::LastBlank] = static_cast<double>(slotAt(e - 1).Blanks);
        features.Values[ExtentFeatures::TakenFontLike] = start.TakenFontLike + end.TakenFontLike;
        features.Values[ExtentFeatures::FirstMisfit] = static_cast<double>(slotAt(s).Misfits);
        features.Values[ExtentFeatures::LastMisfit] = static_cast<double>(slotAt(e - 1).Misfits);
        features.Values[ExtentFeatures::BlankBefore] = s > lowestSlot ? static_cast<double>(slotAt(s - 1).Blanks) : 0;
        features.Values[ExtentFeatures::BlankAfter] = e < highestSlot ? static_cast<double>(slotAt(e).Blanks) : 0;
        const std::int64_t takenRows = start.Taken.RowsInked + end.Taken.RowsInked;
        features.Values[ExtentFeatures::TakenRepeatedRows] = takenRows > 0
            ? static_cast<double>(start.Taken.RowsRepeated + end.Taken.RowsRepeated) / static_cast<double>(takenRows)
            : 0;
        const std::size_t past = alternative.First + static_cast<std::size_t>(alternative.Glyphs) * glyphBytes;
        features.Values[ExtentFeatures::MeetsNeighbours] = static_cast<double>(int(OnGrid(neighbours.Before, alternative.First))
            + int(OnGrid(neighbours.After, past)));
        features.Values[ExtentFeatures::FitsOutside] = static_cast<double>(startFitsOutside(s, alternative.First) + endFitsOutside(e, past));
        features.Values[ExtentFeatures::Blank32] = e - s > SpaceGlyph && spaceAfterGlyphs(s) ? 1 : 0;
        features.Values[ExtentFeatures::OutsideRepeatedRows] = (s > lowestSlot ? RepeatedShare(slotAt(s - 1)) : 0)
            + (e < highestSlot ? RepeatedShare(slotAt(e)) : 0);
        SetCountFeatures(alternative.Glyphs, features);
        alternative.Score = ScoreOf(features);
        return alternative;
    };
    if (!onlyTheBest) {
        for (std::int64_t s = firstStart; s <= lastStart; ++s) {
            for (std::int64_t e = std::max(firstEnd, s + 1); e <= lastEnd; ++e)
                visit(alternativeAt(s, e));
        }
        return;
    }
    // Where only the best is wanted, an alternative is scored in full only
    // if a bound on its score reaches that of the inked run as it is: the
    // parts of the score that depend on one end alone are summed once for
    // each end, and each mean over both ends lies between the two ends' own
    // means. The alternatives scored are visited in the same order as all
    // would be, so the first of the best is the same.
    const auto weight = [](ExtentFeatures::Index index) { return Weights[static_cast<std::size_t>(index)]; };
    const auto sidePart = [&](const Side& side) {
        double part = 0;
        for (std::size_t i = 0; i < countFeatures.size(); ++i)
            part += weight(countFeatures[i]) * side.Counts[i];
        return part + weight(ExtentFeatures::TakenFontLike) * side.TakenFontLike;
    };
    std::vector<double> startParts;
    for (std::int64_t s = firstStart; s <= lastStart; ++s) {
        const std::size_t first = static_cast<std::size_t>(static_cast<std::int64_t>(run.InkedBegin) + s * static_cast<std::int64_t>(glyphBytes));
        startParts.push_back(sidePart(startAt(s)) + weight(ExtentFeatures::FirstBlank) * static_cast<double>(slotAt(s).Blanks)
                             + weight(ExtentFeatures::FirstMisfit) * static_cast<double>(slotAt(s).Misfits)
                             + (s > lowestSlot ? weight(ExtentFeatures::BlankBefore) * static_cast<double>(slotAt(s - 1).Blanks) : 0)
                             + weight(ExtentFeatures::MeetsNeighbours) * int(OnGrid(neighbours.Before, first))
                             + (s > lowestSlot ? weight(ExtentFeatures::OutsideRepeatedRows) * RepeatedShare(slotAt(s - 1)) : 0)
                             + weight(ExtentFeatures::FitsOutside) * static_cast<double>(startFitsOutside(s, first))
                             // Only an extent of more than 32 glyphs has it.
                             + std::max(0.0, weight(ExtentFeatures::Blank32) * int(spaceAfterGlyphs(s))));
    }
    std::vector<double> endParts;
    for (std::int64_t e = firstEnd; e <= lastEnd; ++e) {
        const std::size_t end = static_cast<std::size_t>(static_cast<std::int64_t>(run.InkedBegin) + e * static_cast<std::int64_t>(glyphBytes));
        endParts.push_back(sidePart(endAt(e)) + weight(ExtentFeatures::LastBlank) * static_cast<double>(slotAt(e - 1).Blanks)
                           + weight(ExtentFeatures::LastMisfit) * static_cast<double>(slotAt(e - 1).Misfits)
                           + (e < highestSlot ? weight(ExtentFeatures::BlankAfter) * static_cast<double>(slotAt(e).Blanks) : 0)
                           + weight(ExtentFeatures::MeetsNeighbours) * int(OnGrid(neighbours.After, end))
                           + (e < highestSlot ? weight(ExtentFeatures::OutsideRepeatedRows) * RepeatedShare(slotAt(e)) : 0)
                           + weight(ExtentFeatures::FitsOutside) * static_cast<double>(endFitsOutside(e, end)));
    }
    // The most a weighted mean of two sides' shares adds to the score: a
    // side without any glyphs, bytes or rows to share over has none.
    struct Share {
        double Value = 0;
        bool Given = false;
    };
    const auto meanBound = [](double weightOf, const Share& a, const Share& b) {
        if (!a.Given && !b.Given)
            return 0.0;
        const double low = std::min(a.Given ? a.Value : b.Value, b.Given ? b.Value : a.Value);
        const double high = std::max(a.Given ? a.Value : b.Value, b.Given ? b.Value : a.Value);
        return std::max(weightOf * low, weightOf * high);
    };
    const auto shareOf = [](double part, double whole) { return whole > 0 ? Share{part / whole, true} : Share{}; };
    struct Shares {
        Share TakenLikelihood;
        Share CutLikelihood;
        Share TakenRepeats;
        Share TakenRepeatedRows;
    };
    const auto sharesOf = [&](const Side& side) {
        const auto likelihood = [&](const SlotSums& sums) {
            return shareOf(sums.Likelihood / places, static_cast<double>(sums.Fits + sums.Misfits));
        };
        return Shares{likelihood(side.Taken), likelihood(side.Cut),
                      shareOf(static_cast<double>(side.Taken.RepeatedBytes), static_cast<double>(side.Taken.InkedBytes)),
                      shareOf(static_cast<double>(side.Taken.RowsRepeated), static_cast<double>(side.Taken.RowsInked))};
    };
    std::vector<Shares> endShares;
    for (std::int64_t e = firstEnd; e <= lastEnd; ++e)
        endShares.push_back(sharesOf(endAt(e)));
    // The part of the count features, for each count of glyphs.
    std::vector<double> countParts(static_cast<std::size_t>(lastEnd - firstStart + 1));
    for (std::size_t glyphs = 1; glyphs < countParts.size(); ++glyphs) {
        ExtentFeatures features;
        SetCountFeatures(static_cast<std::int64_t>(glyphs), features);
        for (const auto index : {ExtentFeatures::Whole256, ExtentFeatures::Whole128, ExtentFeatures::Whole32, ExtentFeatures::Whole16, ExtentFeatures::OneShort})
            countParts[glyphs] += weight(index) * features[index];
    }
    // A start whose bound with the best of every end's parts falls short
    // is passed over whole: a mean lies between its two sides' shares, so
    // its part is at most the larger of the two sides' (or of 0 for a side
    // without any).
    const auto sidesBound = [](double weightOf, const Share& share) { return share.Given ? std::max(0.0, weightOf * share.Value) : 0.0; };
    const double mostOfEnds = *std::max_element(endParts.begin(), endParts.end()) + *std::max_element(countParts.begin(), countParts.end());
    std::array<double, 4> mostOfEndShares{};
    for (const Shares& end : endShares) {
        mostOfEndShares[0] = std::max(mostOfEndShares[0], sidesBound(weight(ExtentFeatures::TakenLikelihood), end.TakenLikelihood));
        mostOfEndShares[1] = std::max(mostOfEndShares[1], sidesBound(weight(ExtentFeatures::CutLikelihood), end.CutLikelihood));
        mostOfEndShares[2] = std::max(mostOfEndShares[2], sidesBound(weight(ExtentFeatures::TakenRepeats), end.TakenRepeats));
        mostOfEndShares[3] = std::max(mostOfEndShares[3], sidesBound(weight(ExtentFeatures::TakenRepeatedRows), end.TakenRepeatedRows));
    }
    const double least = alternativeAt(0, inked).Score - BoundRoom;
    for (std::int64_t s = firstStart; s <= lastStart; ++s) {
        const Shares start = sharesOf(startAt(s));
        const double startPart = startParts[static_cast<std::size_t>(s - firstStart)];
        const double startBound = startPart + mostOfEnds
            + std::max(sidesBound(weight(ExtentFeatures::TakenLikelihood), start.TakenLikelihood), mostOfEndShares[0])
            + std::max(sidesBound(weight(ExtentFeatures::CutLikelihood), start.CutLikelihood), mostOfEndShares[1])
            + std::max(sidesBound(weight(ExtentFeatures::TakenRepeats), start.TakenRepeats), mostOfEndShares[2])
            + std::max(sidesBound(weight(ExtentFeatures::TakenRepeatedRows), start.TakenRepeatedRows), mostOfEndShares[3]);
        if (startBound < least)
            continue;
        for (std::int64_t e = std::max(firstEnd, s + 1); e <= lastEnd; ++e) {
            const Shares& end = endShares[static_cast<std::size_t>(e - firstEnd)];
            const double bound = startPart + endParts[static_cast<std::size_t>(e - firstEnd)] + countParts[static_cast<std::size_t>(e - s)]
                + meanBound(weight(ExtentFeatures::TakenLikelihood), start.TakenLikelihood, end.TakenLikelihood)
                + meanBound(weight(ExtentFeatures::CutLikelihood), start.CutLikelihood, end.CutLikelihood)
                + meanBound(weight(ExtentFeatures::TakenRepeats), start.TakenRepeats, end.TakenRepeats)
                + meanBound(weight(ExtentFeatures::TakenRepeatedRows), start.TakenRepeatedRows, end.TakenRepeatedRows);
            if (bound >= least)
                visit(alternativeAt(s, e));
        }
    }
}

} // namespace

std::vector<ExtentAlternative> ExtentAlternatives(std::span<const std::uint8_t> bytes, const GlyphGrid& grid,
                                                  const GridRun& run, std::size_t lowest, std::size_t highest,
                                                  const ExtentNeighbours& neighbours)
{
    std::vector<ExtentAlternative> alternatives;
    VisitAlternatives(bytes, grid, run, lowest, highest, neighbours, false,
                      [&alternatives](const ExtentAlternative& alternative) { alternatives.push_back(alternative); });
    return alternatives;
}

void ChooseExtent(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, GridRun& run, std::size_t lowest,
                  std::size_t highest, const ExtentNeighbours& neighbours)
{
    std::optional<ExtentAlternative> best;
    VisitAlternatives(bytes, grid, run, lowest, highest, neighbours, true, [&best](const ExtentAlternative& alternative) {
        if (!best || alternative.Score > best->Score)
            best = alternative;
    });
    if (!best)
        return;
    run.First = best->First;
    run.Glyphs = best->Glyphs;
}

} // namespace kavrel
