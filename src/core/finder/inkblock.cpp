#include "core/finder/inkblock.h"

#include "core/finder/bitwords.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kavrel {

namespace {

#if defined(__x86_64__)
// The sum of the eight lanes, folded in halves.
[[gnu::target("avx512f"), gnu::always_inline]] inline std::uint64_t Sum(__m512i lanes)
{
    using Lanes = std::uint64_t __attribute__((vector_size(64)));
    auto sum = reinterpret_cast<Lanes>(lanes);
    sum += __builtin_shuffle(sum, Lanes{4, 5, 6, 7, 0, 1, 2, 3});
    sum += __builtin_shuffle(sum, Lanes{2, 3, 0, 1, 6, 7, 4, 5});
    sum += __builtin_shuffle(sum, Lanes{1, 0, 3, 2, 5, 4, 7, 6});
    return sum[0];
}

// Counts of up to 2048 kept in 16-bit fields of one sum, so that four of
// them cost one addition across the register's lanes.
int Field(std::uint64_t sum, int field)
{
    return static_cast<int>((sum >> (16 * field)) & 0xFFFF);
}

// Each lane's sum of eight bytes' bit counts, placed in its field.
// Each sum is under 2^16, so shifting the whole 128-bit lane by whole
// bytes moves nothing from one 64-bit lane into the next.
template <int Field>
[[gnu::target("avx512f,avx512bw,avx512bitalg"), gnu::always_inline]] inline __m512i BitSum(__m512i bytes)
{
    return _mm512_bslli_epi128(_mm512_sad_epu8(_mm512_popcnt_epi8(bytes), _mm512_setzero_si512()), 2 * Field);
}

// A whole block in four registers of 64 bytes: the look runs at the speed
// the bytes arrive from the cache.
[[gnu::target("avx512f,avx512bw,avx512bitalg"), gnu::always_inline]] inline InkCounts CountWide(const std::uint8_t* block, InkDetail detail)
{
    static_assert(InkBlockBytes == 4 * 64 && 8 * InkBlockBytes < 0x10000);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i low7 = _mm512_set1_epi8(0x7F);
    __m512i sums = zero;
    __m512i changes = zero;
    std::uint64_t any = 0;
    InkCounts counts;
    for (int part = 0; part < 4; ++part) {
        const std::uint8_t* bytes = block + 64 * part;
        const __mmask64 counted = part < 3 ? ~__mmask64{0} : (__mmask64{1} << 56) - 1;
        const __m512i all = _mm512_loadu_si512(bytes);
        any |= _mm512_test_epi8_mask(all, all);
        const __m512i row = _mm512_maskz_mov_epi8(counted, all);
        const __mmask64 zeros = _mm512_cmpeq_epi8_mask(all, zero) & counted;
        counts.Zeros += std::popcount(zeros);
        counts.EvenZeros += std::popcount(zeros & 0x5555555555555555ULL);
        sums = _mm512_add_epi64(sums, BitSum<0>(row));
        if (detail == InkDetail::BlankAndInk)
            continue;
        const __m512i next = _mm512_maskz_loadu_epi8(counted, bytes + 1);
        const __m512i after = _mm512_maskz_loadu_epi8(counted, bytes + 2);
        sums = _mm512_add_epi64(sums, BitSum<1>(_mm512_and_si512(row, next)));
        sums = _mm512_add_epi64(sums, BitSum<2>(_mm512_and_si512(row, after)));
        // A run starts at a set bit whose left neighbour in the byte is clear.
        const __m512i left = _mm512_and_si512(_mm512_srli_epi16(row, 1), low7);
        sums = _mm512_add_epi64(sums, BitSum<3>(_mm512_xor_si512(row, _mm512_and_si512(row, left))));
        const __mmask64 inked = _mm512_test_epi8_mask(row, row);
        const __mmask64 nextPairs = inked & _mm512_test_epi8_mask(next, next);
        const __mmask64 afterPairs = inked & _mm512_test_epi8_mask(after, after);
        counts.NextRowPairs += std::popcount(nextPairs);
        counts.RowAfterPairs += std::popcount(afterPairs);
        changes = _mm512_add_epi64(changes, BitSum<0>(_mm512_maskz_mov_epi8(nextPairs, _mm512_xor_si512(row, next))));
        changes = _mm512_add_epi64(changes, BitSum<1>(_mm512_maskz_mov_epi8(afterPairs, _mm512_xor_si512(row, after))));
    }
    counts.AnyInk = any != 0;
    counts.Bytes = static_cast<int>(InkBlockBytes - 8);
    const std::uint64_t sum = Sum(sums);
    counts.Ink = Field(sum, 0);
    if (detail == InkDetail::BlankAndInk)
        return counts;
    counts.NextRow = Field(sum, 1);
    counts.RowAfter = Field(sum, 2);
    counts.Runs = Field(sum, 3);
    const std::uint64_t change = Sum(changes);
    counts.NextRowChange = Field(change, 0);
    counts.RowAfterChange = Field(change, 1);
    return counts;
}

[[gnu::target("avx512f,avx512bw,avx512bitalg")]] InkCounts CountInkWide(const std::uint8_t* block, InkDetail detail)
{
    return CountWide(block, detail);
}

bool HasWideCounting()
{
    static const bool wide = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512bitalg");
    return wide;
}

// The bit count of each of 32 bytes, in that byte, from a table of the
// counts of the 16 nibbles.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i BitCounts(__m256i bytes)
{
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_shuffle_epi8(table, _mm256_and_si256(bytes, low4));
    const __m256i high = _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), low4));
    return _mm256_add_epi8(low, high);
}

// The 32 bytes of a register added up.
[[gnu::target("avx2"), gnu::always_inline]] inline int TotalOfBytes(__m256i bytes)
{
    const __m256i lanes = _mm256_sad_epu8(bytes, _mm256_setzero_si256());
    const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    return static_cast<int>(_mm_cvtsi128_si64(halves) + _mm_extract_epi64(halves, 1));
}

// A whole block in eight registers of 32 bytes, for processors without the
// widest instructions. Every load stays inside the block: the last counted
// part is read from eight bytes earlier, those eight left out, so that its
// rows below are still the block's own.
// With `rows` false the neighbour and run counts are left out; with
// `changes` false the pairs and their changes as well.
[[gnu::target("avx2,popcnt"), gnu::always_inline]] inline InkCounts CountAvx2(const std::uint8_t* block, bool changes, bool rows)
{
    static_assert(InkBlockBytes == 8 * 32 && 8 * InkBlockBytes < 0x10000);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low7 = _mm256_set1_epi8(0x7F);
    constexpr std::size_t lastPart = InkBlockBytes - 8 - 32;
    const __m256i lastCounted = _mm256_setr_epi64x(0, -1, -1, -1);
    constexpr std::uint32_t lastCountedBytes = 0xFFFFFF00;
    __m256i any = zero;
    // Bit counts of each byte, summed over the parts: 8 parts of 8 at most
    // fit in a byte.
    __m256i ink = zero;
    __m256i nextRow = zero;
    __m256i rowAfter = zero;
    __m256i runs = zero;
    __m256i nextChange = zero;
    __m256i afterChange = zero;
    InkCounts counts;
    for (std::size_t part = 0; part < 8; ++part) {
        const bool last = part == 7;
        const std::uint8_t* bytes = block + (last ? lastPart : 32 * part);
        any = _mm256_or_si256(any, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * part)));
        __m256i row = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        auto zeros = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(row, zero)));
        if (last) {
            row = _mm256_and_si256(row, lastCounted);
            zeros &= lastCountedBytes;
        }
        counts.Zeros += std::popcount(zeros);
        counts.EvenZeros += std::popcount(zeros & 0x55555555U);
        ink = _mm256_add_epi8(ink, BitCounts(row));
        if (!changes)
            continue;
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 1));
        const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 2));
        if (rows) {
            nextRow = _mm256_add_epi8(nextRow, BitCounts(_mm256_and_si256(row, next)));
            rowAfter = _mm256_add_epi8(rowAfter, BitCounts(_mm256_and_si256(row, after)));
            // A run starts at a set bit whose left neighbour in the byte is clear.
            const __m256i left = _mm256_and_si256(_mm256_srli_epi16(row, 1), low7);
            runs = _mm256_add_epi8(runs, BitCounts(_mm256_andnot_si256(left, row)));
        }
        const __m256i blank = _mm256_cmpeq_epi8(row, zero);
        const __m256i nextPairs = _mm256_andnot_si256(_mm256_or_si256(blank, _mm256_cmpeq_epi8(next, zero)), _mm256_cmpeq_epi8(zero, zero));
        const __m256i afterPairs = _mm256_andnot_si256(_mm256_or_si256(blank, _mm256_cmpeq_epi8(after, zero)), _mm256_cmpeq_epi8(zero, zero));
        counts.NextRowPairs += std::popcount(static_cast<std::uint32_t>(_mm256_movemask_epi8(nextPairs)));
        counts.RowAfterPairs += std::popcount(static_cast<std::uint32_t>(_mm256_movemask_epi8(afterPairs)));
        nextChange = _mm256_add_epi8(nextChange, BitCounts(_mm256_and_si256(nextPairs, _mm256_xor_si256(row, next))));
        afterChange = _mm256_add_epi8(afterChange, BitCounts(_mm256_and_si256(afterPairs, _mm256_xor_si256(row, after))));
    }
    counts.AnyInk = !_mm256_testz_si256(any, any);
    counts.Bytes = static_cast<int>(InkBlockBytes - 8);
    counts.Ink = TotalOfBytes(ink);
    if (!changes)
        return counts;
    counts.NextRowChange = TotalOfBytes(nextChange);
    counts.RowAfterChange = TotalOfBytes(afterChange);
    if (!rows)
        return counts;
    counts.NextRow = TotalOfBytes(nextRow);
    counts.RowAfter = TotalOfBytes(rowAfter);
    counts.Runs = TotalOfBytes(runs);
    return counts;
}

[[gnu::target("avx2,popcnt")]] InkCounts CountInkAvx2(const std::uint8_t* block, InkDetail detail)
{
    const bool all = detail == InkDetail::All;
    return CountAvx2(block, all, all);
}

bool HasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return avx2;
}
#endif

} // namespace

// Counting the bits of whole words is most of this look.
KAVREL_COUNTS_BITS InkCounts CountInkPortable(std::span<const std::uint8_t> block, InkDetail detail)
{
    InkCounts counts;
    std::uint64_t any = 0;
    for (std::size_t i = 0; i + 8 <= block.size(); i += 8)
        any |= LoadWord(block.data() + i);
    counts.AnyInk = any != 0;
    // The last word is left out so that every load stays inside the block.
    for (std::size_t i = 0; i + 16 <= block.size(); i += 8) {
        const std::uint64_t word = LoadWord(block.data() + i);
        const std::uint64_t zeroBytes = ZeroBytes(word);
        counts.Zeros += std::popcount(zeroBytes);
        counts.EvenZeros += std::popcount(zeroBytes & 0x0080008000800080ULL);
        counts.Ink += std::popcount(word);
        counts.Bytes += 8;
        if (detail == InkDetail::BlankAndInk)
            continue;
        const std::uint64_t next = LoadWord(block.data() + i + 1);
        const std::uint64_t after = LoadWord(block.data() + i + 2);
        counts.NextRow += std::popcount(word & next);
        counts.RowAfter += std::popcount(word & after);
        counts.Runs += std::popcount(word & ~((word >> 1) & 0x7F7F7F7F7F7F7F7FULL));
        const std::uint64_t inked = ~zeroBytes & 0x8080808080808080ULL;
        const std::uint64_t nextPairs = inked & ~ZeroBytes(next);
        const std::uint64_t afterPairs = inked & ~ZeroBytes(after);
        counts.NextRowPairs += std::popcount(nextPairs);
        counts.RowAfterPairs += std::popcount(afterPairs);
        counts.NextRowChange += std::popcount((word ^ next) & ((nextPairs >> 7) * 0xFF));
        counts.RowAfterChange += std::popcount((word ^ after) & ((afterPairs >> 7) * 0xFF));
    }
    return counts;
}

InkCounts CountInk(std::span<const std::uint8_t> block, InkDetail detail)
{
#if defined(__x86_64__)
    if (block.size() == InkBlockBytes && HasWideCounting())
        return CountInkWide(block.data(), detail);
    if (block.size() == InkBlockBytes && HasAvx2())
        return CountInkAvx2(block.data(), detail);
#endif
    return CountInkPortable(block, detail);
}

namespace {

// The rule on blank rows and ink alone, which most blocks fail.
bool BlankAndInkFit(const InkCounts& counts)
{
    if (!counts.AnyInk)
        return false;
    const int n = counts.Bytes;
    const int zeros = counts.Zeros;
    const int ink = counts.Ink;
    // Fonts leave an eighth or more of their rows blank and ink well under
    // half of their pixels (a bold 8 x 8 font inks over two fifths of a
    // block); compressed data and text do neither.
    if (zeros * 8 < n || zeros * 10 > n * 9)
        return false;
    if (ink * 100 < n * 8 * 3 || ink * 100 > n * 8 * 44)
        return false;
    // Text of two bytes a character has zeros in every other byte and no
    // blank rows at all.
    return std::min(counts.EvenZeros, zeros - counts.EvenZeros) * 64 >= n;
}

// Glyph rows differ from the next one of their column in a few pixels;
// the set bits of code and of tables are scattered. Of the blocks of code
// that pass the first rule, all but one in 500 fail this part of the second.
bool ChangesGradually(const InkCounts& counts)
{
    auto gradual = [](int pairs, int change) { return pairs > 0 && change * 10 <= pairs * 27; };
    return gradual(counts.NextRowPairs, counts.NextRowChange) || gradual(counts.RowAfterPairs, counts.RowAfterChange);
}

// Neighbouring rows share at least one part in this more of their ink
// than chance does. The blocks of clR8x8, whose glyphs fill their cells,
// share 0.07 to 0.14 more, which the gain of 0.15 that was asked before turned away;
// at 0.05 its 96 printable glyphs, and clR5x6, clR6x8 and clR8x8 in
// subtitle cells, are found in the tune part, and its negatives give a
// tenth more candidates (25.5 K to 28.1 K), none scoring above 0.5.
constexpr std::int64_t MinSharedGainParts = 20;

// The rule on rows and their neighbours, for the blocks that pass the first.
bool RowsFit(const InkCounts& counts)
{
    const int n = counts.Bytes;
    const int zeros = counts.Zeros;
    const int ink = counts.Ink;
    // Ink shared by neighbouring rows, over the ink of either, at least
    // 1 / MinSharedGainParts beyond what scattered bits of this density
    // share by chance: with density d that is d / (2 - d), here
    // ink / (16 n - ink). In integers, both sides multiplied by
    // MinSharedGainParts and both denominators.
    const std::int64_t shared = std::max(counts.NextRow, counts.RowAfter);
    const std::int64_t joined = 2 * std::int64_t{ink} - shared;
    const std::int64_t scattered = 16 * std::int64_t{n} - ink;
    if (MinSharedGainParts * shared * scattered < (MinSharedGainParts * std::int64_t{ink} + scattered) * joined)
        return false;
    // Glyph rows are a stroke or two each, and change gradually.
    if (counts.Runs * 10 > (n - zeros) * 19)
        return false;
    if (std::max(counts.NextRowPairs, counts.RowAfterPairs) * 10 < (n - zeros) * 7)
        return false;
    return ChangesGradually(counts);
}

#if defined(__x86_64__)
// The searches over whole blocks with the first counts inlined: calling out
// for each block would cost as much as its counts. Each returns the first
// passing block, or where it stopped: at `end` or at a block cut short by
// `size`.
using WholeBlockSearch = std::size_t (*)(const std::uint8_t* bytes, std::size_t at, std::size_t end, std::size_t size);

[[gnu::target("avx512f,avx512bw,avx512bitalg")]] std::size_t NextInkBlockWide(const std::uint8_t* bytes, std::size_t at, std::size_t end, std::size_t size)
{
    for (; at < end && at + InkBlockBytes <= size; at += InkBlockBytes) {
        if (BlankAndInkFit(CountWide(bytes + at, InkDetail::BlankAndInk)) && RowsFit(CountWide(bytes + at, InkDetail::All)))
            return at;
    }
    return at;
}

// The first rule and the changes between rows are counted for every block,
// the rest only for the few blocks that pass both.
[[gnu::target("avx2,popcnt")]] std::size_t NextInkBlockAvx2(const std::uint8_t* bytes, std::size_t at, std::size_t end, std::size_t size)
{
    for (; at < end && at + InkBlockBytes <= size; at += InkBlockBytes) {
        const InkCounts first = CountAvx2(bytes + at, true, false);
        if (BlankAndInkFit(first) && ChangesGradually(first) && RowsFit(CountAvx2(bytes + at, true, true)))
            return at;
    }
    return at;
}

WholeBlockSearch WidestSearch()
{
    static const WholeBlockSearch search = HasWideCounting() ? NextInkBlockWide : HasAvx2() ? NextInkBlockAvx2 : nullptr;
    return search;
}
#endif

} // namespace

bool MayHoldGlyphs(std::span<const std::uint8_t> block)
{
    // Most blocks fail on the first counts; only the rest are counted row
    // by row.
    return block.size() >= 32 && BlankAndInkFit(CountInk(block, InkDetail::BlankAndInk)) && RowsFit(CountInk(block));
}

std::size_t NextInkBlock(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t end)
{
    end = std::min(end, bytes.size());
    std::size_t at = from;
#if defined(__x86_64__)
    if (const WholeBlockSearch search = WidestSearch()) {
        at = search(bytes.data(), at, end, bytes.size());
        if (at < end && at + InkBlockBytes <= bytes.size())
            return at;
    }
#endif
    for (; at < end; at += InkBlockBytes) {
        if (MayHoldGlyphs(bytes.subspan(at, std::min(InkBlockBytes, bytes.size() - at))))
            return at;
    }
    return end;
}

bool MayHoldSmallFont(std::span<const std::uint8_t> block)
{
    // Three in four of its inked rows go on into the next row of their
    // column; tables of numbers and names leave most inked bytes alone.
    const InkCounts counts = CountInk(block);
    const int inked = counts.Bytes - counts.Zeros;
    return std::max(counts.NextRowPairs, counts.RowAfterPairs) * 4 >= inked * 3;
}

} // namespace kavrel
