#pragma once

#include <cstdint>

namespace kavrel {

// Image addresses are signed 32-bit offsets that the stepping commands may
// carry past either end: sums and products wrap as 32-bit two's complement.
// Unsigned arithmetic wraps by definition; the conversion back is modular.

inline constexpr std::int32_t AddWrapped(std::int32_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline constexpr std::int32_t MultiplyWrapped(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

} // namespace kavrel
