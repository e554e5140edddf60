#pragma once

#include <cstdint>
#include <cstring>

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

} // namespace kavrel
