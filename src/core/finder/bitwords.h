#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A function whose time goes mostly into counting bits is built twice, with
// and without the processor's own bit count (Debian's baseline x86-64 has
// none, and its stand-in is a call per count), and the program takes the
// one the processor can run when it starts.
#if defined(__x86_64__)
#define KAVREL_COUNTS_BITS [[gnu::target_clones("popcnt", "default")]]
#else
#define KAVREL_COUNTS_BITS
#endif

namespace kavrel {

// Eight bytes as one word, wherever they lie.
inline std::uint64_t LoadWord(const std::uint8_t* bytes)
{
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// One bit set in the top bit of every zero byte of `word`.
inline std::uint64_t ZeroBytes(std::uint64_t word)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((word & low7) + low7) | word | low7);
}

// The number of set bits of each byte of `word`, in that byte: eight
// counts in a few operations, on a processor without a bit count of its own.
inline std::uint64_t BitCountsOfBytes(std::uint64_t word)
{
    word -= (word >> 1) & 0x5555555555555555ULL;
    word = (word & 0x3333333333333333ULL) + ((word >> 2) & 0x3333333333333333ULL);
    return (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
}

// For each of 64 places, how many of the masks added set it. The counts are
// kept bit by bit, a word for each bit of them, so that adding a mask costs
// a few operations whatever its number of places (the grid's cost adds the
// inked rows of every glyph of every phase it tries, the features the bits
// of every row).
class PlaceCounts {
public:
    void Add(std::uint64_t mask)
    {
        std::size_t bit = 0;
        for (; mask != 0; ++bit) {
            const std::uint64_t carry = m_bits[bit] & mask;
            m_bits[bit] ^= mask;
            mask = carry;
        }
        m_usedBits = std::max(m_usedBits, bit);
    }

    // Adds each place's count to its element of `counts`, which has one for
    // every place set.
    template <typename Count, std::size_t Size>
    void AddTo(std::array<Count, Size>& counts) const
    {
        for (std::size_t bit = 0; bit < m_usedBits; ++bit) {
            for (std::uint64_t places = m_bits[bit]; places != 0; places &= places - 1)
                counts[static_cast<std::size_t>(std::countr_zero(places))] += Count{1} << bit;
        }
    }

private:
    std::array<std::uint64_t, 63> m_bits{}; // bit b of every count, for fewer than 2^63 masks
    std::size_t m_usedBits = 0;
};

} // namespace kavrel
