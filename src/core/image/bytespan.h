#pragma once

#include <cstdint>

namespace kavrel {

// A run of image bytes: `Length` bytes from `Offset` on.
struct ByteSpan {
    std::int64_t Offset = 0;
    std::int64_t Length = 0;

    std::int64_t End() const { return Offset + Length; }
    bool Overlaps(const ByteSpan& other) const { return Offset < other.End() && other.Offset < End(); }
};

} // namespace kavrel
