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

} // namespace kavrel
