#include "core/finder/layoutframe.h"

#include "core/finder/bitwords.h"
#include "core/image/pixelmask.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kavrel {

LayoutFrame LayoutFrame::Of(const GlyphGeometry& geometry)
{
    LayoutFrame frame;
    frame.Geometry = geometry;
    frame.RowStride = geometry.ByteIndex(0, 1) - geometry.ByteIndex(0, 0);
    frame.GlyphBytes = geometry.ByteCount();
    const bool columnsFollow = geometry.WidthBytes == 1 || geometry.ByteIndex(1, 0) == geometry.Height;
    frame.ColumnBytes = columnsFollow ? geometry.Height : frame.GlyphBytes;
    return frame;
}

namespace {

#if defined(__SSE2__)
// The bytes a byte column is read from at once, 16 at a time.
constexpr std::size_t ColumnReadBytes = 48;
static_assert(MaxGlyphHeight <= static_cast<int>(ColumnReadBytes));

// The inked rows of the byte column of `height` bytes at `column` (bit r
// for byte r), and all its bytes ORed; `column` must be followed by
// ColumnReadBytes readable bytes.
GlyphInk ColumnInk(const std::uint8_t* column, int height)
{
    // Lane i of the mask read from kept + 48 - height + 16 k keeps byte 16 k + i below the height.
    static constexpr auto kept = [] {
        std::array<std::uint8_t, 2 * ColumnReadBytes> bytes{};
        for (std::size_t i = 0; i < ColumnReadBytes; ++i)
            bytes[i] = 0xff;
        return bytes;
    }();
    const __m128i zero = _mm_setzero_si128();
    __m128i ored = zero;
    std::uint64_t blankRows = 0;
    for (std::size_t part = 0; part < ColumnReadBytes / 16; ++part) {
        const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept.data() + ColumnReadBytes - static_cast<std::size_t>(height) + 16 * part));
        const __m128i rows = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(column + 16 * part)), mask);
        blankRows |= static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(rows, zero))) << (16 * part);
        ored = _mm_or_si128(ored, rows);
    }
    ored = _mm_or_si128(ored, _mm_srli_si128(ored, 8));
    ored = _mm_or_si128(ored, _mm_srli_si128(ored, 4));
    ored = _mm_or_si128(ored, _mm_srli_si128(ored, 2));
    ored = _mm_or_si128(ored, _mm_srli_si128(ored, 1));
    const std::uint64_t heightMask = (std::uint64_t{1} << height) - 1;
    return {~blankRows & heightMask, static_cast<std::uint64_t>(_mm_cvtsi128_si32(ored) & 0xff)};
}
#endif

} // namespace

ColumnRows RowsOf(std::span<const std::uint8_t> bytes, std::size_t at, int height)
{
    const std::uint64_t heightMask = (std::uint64_t{1} << height) - 1;
    const std::uint8_t* column = bytes.data() + at;
    ColumnRows rows;
#if defined(__SSE2__)
    if (at + ColumnReadBytes <= bytes.size()) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i firstAlone = _mm_set1_epi8(static_cast<char>(PixelMask(0)));
        for (std::size_t part = 0; part < ColumnReadBytes; part += 16) {
            const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + part));
            const auto bits = [part](__m128i lanes) { return static_cast<std::uint64_t>(_mm_movemask_epi8(lanes)) << part; };
            // The highest bit of each byte is its first pixel; shifted up
            // by 7, the lowest (its last) lands there.
            rows.FirstPixel |= bits(row);
            rows.LastPixel |= bits(_mm_slli_epi16(row, 7));
            rows.Inked |= bits(_mm_cmpeq_epi8(row, zero));
            rows.FirstPixelOnly |= bits(_mm_cmpeq_epi8(row, firstAlone));
        }
        return {rows.FirstPixel & heightMask, rows.LastPixel & heightMask, ~rows.Inked & heightMask, rows.FirstPixelOnly & heightMask};
    }
#endif
    for (int row = 0; row < height; ++row) {
        const std::uint64_t bit = std::uint64_t{1} << row;
        rows.FirstPixel |= (column[row] & PixelMask(0)) != 0 ? bit : 0;
        rows.LastPixel |= (column[row] & PixelMask(7)) != 0 ? bit : 0;
        rows.Inked |= column[row] != 0 ? bit : 0;
        rows.FirstPixelOnly |= column[row] == PixelMask(0) ? bit : 0;
    }
    return rows;
}

GlyphInk InkAt(const LayoutFrame& frame, std::span<const std::uint8_t> bytes, std::size_t at)
{
    const GlyphGeometry& geometry = frame.Geometry;
#if defined(__SSE2__)
    // The byte columns of the ordinary layout follow each other, the
    // leftmost first, in the highest byte of a row.
    const auto lastColumn = static_cast<std::size_t>((geometry.WidthBytes - 1) * geometry.Height);
    if (geometry.Layout == GlyphLayout::Ordinary && at + lastColumn + ColumnReadBytes <= bytes.size()) {
        GlyphInk ink;
        for (int column = 0; column < geometry.WidthBytes; ++column) {
            const GlyphInk columnInk = ColumnInk(bytes.data() + at + static_cast<std::size_t>(column * geometry.Height), geometry.Height);
            ink.Rows |= columnInk.Rows;
            ink.Columns |= columnInk.Columns << (8 * (geometry.WidthBytes - 1 - column));
        }
        return ink;
    }
#endif
    GlyphRows rows;
    ReadGlyphRows(frame, bytes.data() + at, rows);
    return InkOf(rows, geometry.Height);
}

KAVREL_COUNTS_BITS int DistinctInkedRows(const GlyphRows& rows, int height)
{
    std::uint64_t any = 0;
    for (int y = 0; y < height; ++y)
        any |= rows[static_cast<std::size_t>(y)];
    if (any <= 0xff) {
        // Rows of one byte: each value seen is one bit of 256, set without
        // a search (and without the branches it mispredicts).
        std::array<std::uint64_t, 4> seenValues{};
        for (int y = 0; y < height; ++y) {
            const std::uint64_t row = rows[static_cast<std::size_t>(y)];
            seenValues[row / 64] |= std::uint64_t{1} << (row % 64);
        }
        seenValues[0] &= ~std::uint64_t{1}; // blank rows are not counted
        int distinct = 0;
        for (const std::uint64_t values : seenValues)
            distinct += std::popcount(values);
        return distinct;
    }
    std::array<std::uint64_t, MaxGlyphHeight> seen{};
    int distinct = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint64_t row = rows[static_cast<std::size_t>(y)];
        if (row != 0 && std::find(seen.begin(), seen.begin() + distinct, row) == seen.begin() + distinct)
            seen[static_cast<std::size_t>(distinct++)] = row;
    }
    return distinct;
}

} // namespace kavrel
