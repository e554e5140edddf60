#pragma once

#include <cstdint>
#include <functional>

namespace kavrel {

// Told how many bytes of a long run (a copy, a checksum) are done: 0 before
// the first chunk, then after each chunk of at most 1 MiB; false stops the
// run there.
using CopyProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

} // namespace kavrel
