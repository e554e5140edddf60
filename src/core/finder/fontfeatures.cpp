#include "core/finder/fontfeatures.h"

#include "core/finder/bitwords.h"


#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavrel {

namespace {

double Share(double part, double whole)
{
    return whole > 0 ? part / whole : 0;
}

// Words before an aligned word that its high half is compared with: a
// table of addresses into one program interleaves them with other fields.
constexpr std::size_t ComparedWords = 4;

// The high half of the little-endian word at `word`, of Size bytes.
template <std::size_t Size>
auto HighHalf(const std::uint8_t* word)
{
    using Half = std::conditional_t<Size == 8, std::uint32_t, std::uint16_t>;
    static_assert(sizeof(Half) * 2 == Size);
    Half half;
    std::memcpy(&half, word + sizeof half, sizeof half);
    return half;
}

// Whether the aligned word of Size bytes at `at` shares its high half
// (little-endian, not zero and not all ones) with one of the few words
// before, as addresses and offsets into one region do.
template <std::size_t Size>
bool RepeatsHighHalf(std::span<const std::uint8_t> bytes, std::size_t at)
{
    const auto high = HighHalf<Size>(bytes.data() + at);
    if (high == 0 || high == static_cast<decltype(high)>(~decltype(high){0}))
        return false;
    for (std::size_t back = 1; back <= ComparedWords; ++back) {
        if (HighHalf<Size>(bytes.data() + at - back * Size) == high)
            return true;
    }
    return false;
}

// Of the aligned words of Size bytes in [begin, end), past the first few:
// how many repeat a high half. What each word does is kept in `known`, for
// the next stretch asked about, which mostly holds the same words.
template <std::size_t Size>
double RepeatedHighHalves(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, FeatureTally::KnownWords& known)
{
    constexpr std::uint8_t unknown = 2;
    const std::size_t firstWord = (begin + Size - 1) / Size + ComparedWords;
    const std::size_t endWord = std::max(firstWord, end / Size);
    if (known.Flags.empty())
        known.FirstWord = firstWord;
    if (firstWord < known.FirstWord) {
        known.Flags.insert(known.Flags.begin(), known.FirstWord - firstWord, unknown);
        known.FirstWord = firstWord;
    }
    if (endWord > known.FirstWord + known.Flags.size())
        known.Flags.resize(endWord - known.FirstWord, unknown);
    std::int64_t repeated = 0;
    for (std::size_t word = firstWord; word < endWord; ++word) {
        std::uint8_t& flag = known.Flags[word - known.FirstWord];
        if (flag == unknown)
            flag = RepeatsHighHalf<Size>(bytes, word * Size);
        repeated += flag;
    }
    return Share(static_cast<double>(repeated), static_cast<double>(endWord - firstWord));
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

// Counts below this have their term worked out once: most byte values of
// the glyphs measured are used a few times each.
constexpr std::int64_t RememberedUses = 64;

double EntropyBits(const std::array<std::int64_t, 256>& uses)
{
    double total = 0;
    for (const std::int64_t use : uses)
        total += static_cast<double>(use);
    std::array<double, RememberedUses> terms;
    std::array<bool, RememberedUses> known{};
    const auto termOf = [total](std::int64_t use) {
        const double p = static_cast<double>(use) / total;
        return p * std::log2(p);
    };
    double bits = 0;
    for (const std::int64_t use : uses) {
        if (use <= 0)
            continue;
        if (use >= RememberedUses) {
            bits -= termOf(use);
            continue;
        }
        const auto remembered = static_cast<std::size_t>(use);
        if (!known[remembered]) {
            terms[remembered] = termOf(use);
            known[remembered] = true;
        }
        bits -= terms[remembered];
    }
    return bits;
}

} // namespace

std::string_view FontFeatures::Name(Index index)
{
    static constexpr std::array<std::string_view, Count> names = {
        "vertical", "horizontal", "density", "fitting", "margins", "runs_per_row", "variety", "change",
        "commonest_bit", "pointers", "repeated_bytes", "blank", "gaps", "ink_centre", "same_place", "byte_entropy",
        "blank_changes", "symmetry", "row_variety", "log_glyphs", "one_row_glyphs",
    };
    return names[static_cast<std::size_t>(index)];
}

FontFeatures MeasureFeatures(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, const FontMargins& margins,
                             std::size_t first, std::int64_t glyphs)
{
    const auto glyphBytes = static_cast<std::size_t>(grid.Frame.GlyphBytes);
    const std::int64_t step = std::max<std::int64_t>(1, glyphs / MeasuredGlyphs);
    FeatureTally tally(bytes, grid, margins);
    for (std::int64_t glyph = 0; glyph < glyphs; glyph += step)
        tally.Append(first + static_cast<std::size_t>(glyph) * glyphBytes);
    return tally.Features(first, glyphs);
}

FeatureTally::FeatureTally(std::span<const std::uint8_t> bytes, const GlyphGrid& grid, const FontMargins& margins)
    : m_bytes(bytes)
    , m_grid(grid)
    , m_margins(margins)
    , m_placeValueUses(static_cast<std::size_t>(grid.Frame.GlyphBytes) * 256)
    , m_placeMostUses(static_cast<std::size_t>(grid.Frame.GlyphBytes))
{
}

KAVREL_COUNTS_BITS void FeatureTally::Add(std::size_t at, bool before)
{
    const auto glyphBytes = static_cast<std::size_t>(m_grid.Frame.GlyphBytes);
    const int height = m_grid.Frame.Geometry.Height;
    const int widthBytes = m_grid.Frame.Geometry.WidthBytes;
    const std::uint8_t* glyph = m_bytes.data() + at;
    GlyphRows rows;
    ReadGlyphRows(m_grid.Frame, glyph, rows);
    if (at >= glyphBytes) {
        for (std::size_t i = 0; i < glyphBytes; ++i) {
            m_sameAsBefore += glyph[i] != 0 && glyph[i] == m_bytes[at + i - glyphBytes];
            m_comparedBytes += glyph[i] != 0;
        }
    }
    const GlyphInk ink = InkOf(rows, height);
    const GlyphKind kind = KindOf(ink, m_margins);
    const bool isBlank = kind == GlyphKind::Blank;
    // Changes from a glyph to its neighbour, which is the last one added or
    // the first.
    m_blankChanges += m_added > 0 && isBlank != (before ? m_firstBlank : m_lastBlank);
    ++m_added;
    if (before || m_added == 1)
        m_firstBlank = isBlank;
    if (!before || m_added == 1)
        m_lastBlank = isBlank;
    if (isBlank) {
        ++m_blank;
        return;
    }
    for (std::size_t place = 0; place < glyphBytes; ++place) {
        if (const std::uint8_t value = glyph[place]; value != 0) {
            ++m_nonzeroAtPlace;
            const std::uint32_t uses = ++m_placeValueUses[place * 256 + value];
            if (uses > m_placeMostUses[place]) {
                m_placeMostUses[place] = uses;
                ++m_commonestAtPlace;
            }
        }
    }
    const bool hasNeighbour = m_inked > 0;
    const GlyphRows& neighbour = before ? m_firstInked : m_lastInked;
    ++m_inked;
    m_fitting += kind == GlyphKind::Fit;
    for (int y = 0; y < height; ++y) {
        const std::uint64_t here = rows[static_cast<std::size_t>(y)];
        m_ink += std::popcount(here);
        if (y + 1 < height) {
            const std::uint64_t below = rows[static_cast<std::size_t>(y + 1)];
            m_verticalShared += std::popcount(here & below);
            m_verticalJoined += std::popcount(here | below);
        }
        m_horizontalShared += std::popcount(here & (here >> 1));
        m_inkedRows += here != 0;
        m_runs += std::popcount(here & ~(here >> 1));
        if (hasNeighbour) {
            m_changed += std::popcount(here ^ neighbour[static_cast<std::size_t>(y)]);
            m_changeable += std::popcount(here | neighbour[static_cast<std::size_t>(y)]);
        }
        for (int column = 0; column < widthBytes; ++column) {
            const auto value = static_cast<std::uint8_t>(here >> (8 * column));
            m_inkedBytes += value != 0;
            m_valueUse[value] += value != 0;
        }
        m_rowBits.Add(here);
    }
    m_columnBits.Add(ink.Columns);
    m_gaps += InnerGaps(ink.Rows) + InnerGaps(ink.Columns);
    const int distinctRows = DistinctInkedRows(rows, height);
    m_distinctRows += distinctRows;
    // Box drawing's lines and blocks are one row too, but run the cell's
    // whole height to meet the next; a table's records leave rows blank.
    const int inkedRows = std::popcount(ink.Rows);
    const bool oneRow = distinctRows == 1 && 2 * inkedRows >= height && inkedRows < height;
    m_oneRowGlyphs += oneRow;
    // Such a glyph spans just its one row's ink, which mirrors by chance as
    // often as not: it says nothing of a picture.
    if (!oneRow) {
        const auto [mirrored, lookedAt] = MirroredRows(rows, height, ink.Columns);
        m_mirroredRows += mirrored;
        m_lookedAtRows += lookedAt;
    }
    const std::size_t hash = std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(glyph), glyphBytes));
    if (const auto place = std::lower_bound(m_glyphHashes.begin(), m_glyphHashes.end(), hash); place == m_glyphHashes.end() || *place != hash)
        m_glyphHashes.insert(place, hash);
    if (before || !hasNeighbour)
        m_firstInked = rows;
    if (!before || !hasNeighbour)
        m_lastInked = rows;
}

FontFeatures FeatureTally::Features(std::size_t first, std::int64_t glyphs) const
{
    const auto glyphBytes = static_cast<std::size_t>(m_grid.Frame.GlyphBytes);
    const int height = m_grid.Frame.Geometry.Height;
    const int widthPixels = m_grid.Frame.Geometry.WidthPixels();
    FontFeatures features;
    auto& v = features.Values;
    const auto inkedGlyphs = static_cast<double>(m_inked);
    v[FontFeatures::Vertical] = Share(static_cast<double>(m_verticalShared), static_cast<double>(m_verticalJoined));
    v[FontFeatures::Horizontal] = Share(static_cast<double>(m_horizontalShared), static_cast<double>(m_ink));
    v[FontFeatures::Density] = Share(static_cast<double>(m_ink), inkedGlyphs * widthPixels * height);
    v[FontFeatures::Fitting] = Share(static_cast<double>(m_fitting), inkedGlyphs);
    v[FontFeatures::Margins] = static_cast<double>(std::popcount(m_margins.Rows) + std::popcount(m_margins.Columns)) / (height + widthPixels);
    v[FontFeatures::RunsPerRow] = Share(static_cast<double>(m_runs), static_cast<double>(m_inkedRows)) / 4;
    v[FontFeatures::Variety] = Share(static_cast<double>(m_glyphHashes.size()), inkedGlyphs);
    v[FontFeatures::Change] = Share(static_cast<double>(m_changed), static_cast<double>(m_changeable));
    // Each bit of a byte, whichever byte of its row it is.
    std::array<std::int64_t, 64> rowBitUse{};
    m_rowBits.AddTo(rowBitUse);
    std::array<std::int64_t, 8> bitUse{};
    for (std::size_t place = 0; place < rowBitUse.size(); ++place)
        bitUse[place % 8] += rowBitUse[place];
    v[FontFeatures::CommonestBit] = Share(static_cast<double>(*std::max_element(bitUse.begin(), bitUse.end())), static_cast<double>(m_inkedBytes));
    const std::size_t end = first + static_cast<std::size_t>(glyphs) * glyphBytes;
    v[FontFeatures::Pointers] = std::max(RepeatedHighHalves<4>(m_bytes, first, end, m_knownWords[0]),
                                         RepeatedHighHalves<8>(m_bytes, first, end, m_knownWords[1]));
    v[FontFeatures::RepeatedBytes] = Share(static_cast<double>(m_sameAsBefore), static_cast<double>(m_comparedBytes));
    v[FontFeatures::Blank] = Share(static_cast<double>(m_blank), static_cast<double>(m_inked + m_blank));
    v[FontFeatures::Gaps] = Share(static_cast<double>(m_gaps), inkedGlyphs) / 4;
    std::array<std::int64_t, 64> columnUse{};
    m_columnBits.AddTo(columnUse);
    double weight = 0;
    double uses = 0;
    for (int pixel = 0; pixel < widthPixels; ++pixel) {
        const auto use = static_cast<double>(columnUse[static_cast<std::size_t>(pixel)]);
        weight += use * (widthPixels - pixel - 0.5);
        uses += use;
    }
    v[FontFeatures::InkCentre] = uses > 0 ? weight / uses / widthPixels : 0.5;
    v[FontFeatures::SamePlace] = Share(static_cast<double>(m_commonestAtPlace), static_cast<double>(m_nonzeroAtPlace));
    v[FontFeatures::ByteEntropy] = EntropyBits(m_valueUse) / 8;
    const std::int64_t measured = m_inked + m_blank;
    v[FontFeatures::BlankChanges] = Share(static_cast<double>(m_blankChanges), static_cast<double>(measured - 1));
    v[FontFeatures::Symmetry] = Share(static_cast<double>(m_mirroredRows), static_cast<double>(m_lookedAtRows));
    v[FontFeatures::RowVariety] = Share(static_cast<double>(m_distinctRows), static_cast<double>(m_inkedRows));
    v[FontFeatures::LogGlyphs] = std::log2(static_cast<double>(std::max<std::int64_t>(1, glyphs))) / 10;
    v[FontFeatures::OneRowGlyphs] = Share(static_cast<double>(m_oneRowGlyphs), inkedGlyphs);
    return features;
}

} // namespace kavrel
