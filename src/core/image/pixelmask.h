#pragma once

#include <cstdint>

namespace kavrel {

// The bit of pixel column `pixelColumn` (0 to 7, 0 = leftmost) in its byte:
// the one bit order every view, edit and glyph of the editor reads bytes in.
constexpr std::uint8_t PixelMask(int pixelColumn)
{
    return static_cast<std::uint8_t>(0x80u >> pixelColumn);
}

} // namespace kavrel
