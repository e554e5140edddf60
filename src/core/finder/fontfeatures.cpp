#include "core/finder/fontfeatures.h"

#include "core/finder/bitwords.h"


#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace kavrel {

namespace {

// Enough glyphs for every feature; more only cost time.
constexpr std::int64_t MeasuredGlyphs = 256;

double Share(double part, double whole)
{
    return whole > 0 ? part / whole : 0;
}

// Words before an aligned word that its high half is compared with: a
// table of addresses into one program interleaves them with other fields.
constexpr std::size_t ComparedWords = 4;

// Of the aligned words of `size` bytes in [begin, end): how many share
// their high half (little-endian, not zero and not all ones) with one of
// the few words before, as addresses and offsets into one region do.
double RepeatedHighHalves(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, std::size_t size)
{
    const std::size_t half = size / 2;
    const std::size_t first = (begin + size - 1) / size * size;
    std::int64_t words = 0;
    std::int64_t repeated = 0;
    for (std::size_t at = first + ComparedWords * size; at + size <= end; at += size) {
        const std::uint8_t* high = bytes.data() + at + half;
        const bool plain = std::all_of(high, high + half, [&](std::uint8_t value) { return value == high[0] && (value == 0 || value == 0xff); });
        bool seen = false;
        for (std::size_t back = 1; back <= ComparedWords && !seen && !plain; ++back)
            seen = std::memcmp(high, high - back * size, half) == 0;
        repeated += seen;
        ++words;
    }
    return Share(static_cast<double>(repeated), static_cast<double>(words));
}

// The inked rows of a glyph that read the same mirrored within the
// columns its ink spans, and the rows looked at (none in a glyph one
// column wide, which any bytes mirror).
std::pair<int, int> MirroredRows(const GlyphRows& rows, int height, std::uint64_t columns)
{
    if (std::popcount(columns) < 2)
        return {0, 0};
    const int low = std::countr_zero(columns);
    const int high = 63 - std::countl_zero(columns);
    int mirrored = 0;
    int inked = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint64_t row = rows[static_cast<std::size_t>(y)];
        if (row == 0)
            continue;
        ++inked;
        bool same = true;
        for (int a = low, b = high; a < b && same; ++a, --b)
            same = ((row >> a) & 1) == ((row >> b) & 1);
        mirrored += same;
    }
    return {mirrored, inked};
}

// How many different inked rows a glyph has.
int DistinctInkedRows(const GlyphRows& rows, int height)
{
    std::array<std::uint64_t, MaxGlyphHeight> seen{};
    int distinct = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint64_t row = rows[static_cast<std::size_t>(y)];
        if (row != 0 && std::find(seen.begin(), seen.begin() + distinct, row) == seen.begin() + distinct)
            seen[static_cast<std::size_t>(distinct++)] = row;
    }
    return distinct;
}

// Of the nonzero bytes at each place of the glyphs (`glyphs` of
// `glyphBytes` bytes each, one after another in `sampled`), those equal to
// the commonest nonzero byte at their place.
double CommonestAtPlace(const std::vector<std::uint8_t>& sampled, std::size_t glyphBytes)
{
    const std::size_t glyphs = glyphBytes > 0 ? sampled.size() / glyphBytes : 0;
    std::int64_t commonest = 0;
    std::int64_t nonzero = 0;
    std::vector<std::uint8_t> column;
    for (std::size_t place = 0; place < glyphBytes; ++place) {
        column.clear();
        for (std::size_t glyph = 0; glyph < glyphs; ++glyph) {
            if (const std::uint8_t value = sampled[glyph * glyphBytes + place]; value != 0)
                column.push_back(value);
        }
        std::sort(column.begin(), column.end());
        std::int64_t run = 0;
        std::int64_t longest = 0;
        for (std::size_t i = 0; i < column.size(); ++i) {
            run = i > 0 && column[i] == column[i - 1] ? run + 1 : 1;
            longest = std::max(longest, run);
        }
        commonest += longest;
        nonzero += static_cast<std::int64_t>(column.size());
    }
    return Share(static_cast<double>(commonest), static_cast<double>(nonzero));
}

double EntropyBits(const std::array<std::int64_t, 256>& uses)
{
    double total = 0;
    for (const std::int64_t use : uses)
        total += static_cast<double>(use);
    double bits = 0;
    for (const std::int64_t use : uses) {
        if (use > 0) {
            const double p = static_cast<double>(use) / total;
            bits -= p * std::log2(p);
        }
    }
    return bits;
}

} // namespace

std::string_view FontFeatures::Name(Index index)
{
    static constexpr std::array<std::string_view, Count> names = {
        "vertical", "horizontal", "density", "fitting", "margins", "runs_per_row", "variety", "change",
        "commonest_bit", "pointers", "repeated_bytes", "blank", "gaps", "ink_centre", "same_place", "byte_entropy",
        "blank_changes", "symmetry", "row_variety", "log_glyphs",
    };
    return names[static_cast<std::size_t>(index)];
}

KAVREL_COUNTS_BITS FontFeatures MeasureFeatures(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, const FontMargins& margins,
                             std::size_t first, std::int64_t glyphs)
{
    const auto glyphBytes = static_cast<std::size_t>(grid.Frame.GlyphBytes);
    const int height = grid.Frame.Geometry.Height;
    const int widthPixels = grid.Frame.Geometry.WidthPixels();
    const int widthBytes = grid.Frame.Geometry.WidthBytes;
    const std::int64_t step = std::max<std::int64_t>(1, glyphs / MeasuredGlyphs);
    // Counts in integers, turned into features once at the end.
    std::int64_t inked = 0, blank = 0, fitting = 0, ink = 0, verticalShared = 0, verticalJoined = 0;
    std::int64_t horizontalShared = 0, inkedRows = 0, runs = 0, gaps = 0, changed = 0, changeable = 0;
    std::int64_t inkedBytes = 0, sameAsBefore = 0, comparedBytes = 0;
    std::int64_t blankChanges = 0, mirroredRows = 0, lookedAtRows = 0, distinctRows = 0;
    std::array<std::int64_t, 8> bitUse{};
    std::array<std::int64_t, 256> valueUse{};
    std::vector<std::uint8_t> sampled; // the inked glyphs' bytes, one glyph after another
    bool previousBlank = false;
    std::array<std::int64_t, 8 * MaxGlyphWidthBytes> columnUse{};
    std::vector<std::size_t> distinct;
    std::array<GlyphRows, 2> buffers;
    std::size_t current = 0;
    bool hasPrevious = false;
    for (std::int64_t glyph = 0; glyph < glyphs; glyph += step) {
        const std::size_t at = first + static_cast<std::size_t>(glyph) * glyphBytes;
        GlyphRows& rows = buffers[current];
        const GlyphRows& previous = buffers[current ^ 1];
        ReadGlyphRows(grid.Frame, bytes.data() + at, rows);
        if (at >= glyphBytes) {
            for (std::size_t i = 0; i < glyphBytes; ++i) {
                const std::uint8_t value = bytes[at + i];
                sameAsBefore += value != 0 && value == bytes[at + i - glyphBytes];
                comparedBytes += value != 0;
            }
        }
        const GlyphKind kind = KindOf(rows, grid, margins);
        blankChanges += glyph > 0 && (kind == GlyphKind::Blank) != previousBlank;
        previousBlank = kind == GlyphKind::Blank;
        if (kind == GlyphKind::Blank) {
            ++blank;
            continue;
        }
        sampled.insert(sampled.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + glyphBytes));
        ++inked;
        fitting += kind == GlyphKind::Fit;
        std::uint64_t columns = 0;
        for (int y = 0; y < height; ++y) {
            const std::uint64_t here = rows[static_cast<std::size_t>(y)];
            columns |= here;
            ink += std::popcount(here);
            if (y + 1 < height) {
                const std::uint64_t below = rows[static_cast<std::size_t>(y + 1)];
                verticalShared += std::popcount(here & below);
                verticalJoined += std::popcount(here | below);
            }
            horizontalShared += std::popcount(here & (here >> 1));
            inkedRows += here != 0;
            runs += std::popcount(here & ~(here >> 1));
            if (hasPrevious) {
                changed += std::popcount(here ^ previous[static_cast<std::size_t>(y)]);
                changeable += std::popcount(here | previous[static_cast<std::size_t>(y)]);
            }
            for (int column = 0; column < widthBytes; ++column) {
                const auto value = static_cast<std::uint8_t>(here >> (8 * column));
                inkedBytes += value != 0;
                valueUse[value] += value != 0;
                for (int bit = 0; bit < 8; ++bit)
                    bitUse[static_cast<std::size_t>(bit)] += (value >> bit) & 1;
            }
        }
        for (int pixel = 0; pixel < widthPixels; ++pixel)
            columnUse[static_cast<std::size_t>(pixel)] += (columns >> pixel) & 1;
        gaps += InnerGaps(InkedRows(rows, height)) + InnerGaps(columns);
        const auto [mirrored, lookedAt] = MirroredRows(rows, height, columns);
        mirroredRows += mirrored;
        lookedAtRows += lookedAt;
        distinctRows += DistinctInkedRows(rows, height);
        distinct.push_back(std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data() + at), glyphBytes)));
        current ^= 1;
        hasPrevious = true;
    }
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    FontFeatures features;
    auto& v = features.Values;
    const auto inkedGlyphs = static_cast<double>(inked);
    v[FontFeatures::Vertical] = Share(static_cast<double>(verticalShared), static_cast<double>(verticalJoined));
    v[FontFeatures::Horizontal] = Share(static_cast<double>(horizontalShared), static_cast<double>(ink));
    v[FontFeatures::Density] = Share(static_cast<double>(ink), inkedGlyphs * widthPixels * height);
    v[FontFeatures::Fitting] = Share(static_cast<double>(fitting), inkedGlyphs);
    v[FontFeatures::Margins] = static_cast<double>(std::popcount(margins.Rows) + std::popcount(margins.Columns)) / (height + widthPixels);
    v[FontFeatures::RunsPerRow] = Share(static_cast<double>(runs), static_cast<double>(inkedRows)) / 4;
    v[FontFeatures::Variety] = Share(static_cast<double>(distinct.size()), inkedGlyphs);
    v[FontFeatures::Change] = Share(static_cast<double>(changed), static_cast<double>(changeable));
    v[FontFeatures::CommonestBit] = Share(static_cast<double>(*std::max_element(bitUse.begin(), bitUse.end())), static_cast<double>(inkedBytes));
    const std::size_t end = first + static_cast<std::size_t>(glyphs) * glyphBytes;
    v[FontFeatures::Pointers] = std::max(RepeatedHighHalves(bytes, first, end, 4), RepeatedHighHalves(bytes, first, end, 8));
    v[FontFeatures::RepeatedBytes] = Share(static_cast<double>(sameAsBefore), static_cast<double>(comparedBytes));
    v[FontFeatures::Blank] = Share(static_cast<double>(blank), static_cast<double>(inked + blank));
    v[FontFeatures::Gaps] = Share(static_cast<double>(gaps), inkedGlyphs) / 4;
    double weight = 0;
    double uses = 0;
    for (int pixel = 0; pixel < widthPixels; ++pixel) {
        const auto use = static_cast<double>(columnUse[static_cast<std::size_t>(pixel)]);
        weight += use * (widthPixels - pixel - 0.5);
        uses += use;
    }
    v[FontFeatures::InkCentre] = uses > 0 ? weight / uses / widthPixels : 0.5;
    v[FontFeatures::SamePlace] = CommonestAtPlace(sampled, glyphBytes);
    v[FontFeatures::ByteEntropy] = EntropyBits(valueUse) / 8;
    const std::int64_t measured = inked + blank;
    v[FontFeatures::BlankChanges] = Share(static_cast<double>(blankChanges), static_cast<double>(measured - 1));
    v[FontFeatures::Symmetry] = Share(static_cast<double>(mirroredRows), static_cast<double>(lookedAtRows));
    v[FontFeatures::RowVariety] = Share(static_cast<double>(distinctRows), static_cast<double>(inkedRows));
    v[FontFeatures::LogGlyphs] = std::log2(static_cast<double>(std::max<std::int64_t>(1, glyphs))) / 10;
    return features;
}

} // namespace kavrel
