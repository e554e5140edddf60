#pragma once

#include "commandbenchmarks.h"
#include "medianreporter.h"
#include "peakmemory.h"

#include <ostream>
#include <string>
#include <vector>

namespace kavrel {

struct ImagePeakMemory {
    std::string Image;
    PeakMemory Peak;
};

// The closing table: every command's median as a ratio to the floor of its
// image, its read and write calls and repaints, the block commands against
// the bare write with fsync, and the peak memory figures.
void PrintSummary(std::ostream& out, const std::vector<RegisteredBenchmark>& benchmarks, const MedianReporter& results,
                  const std::vector<ImagePeakMemory>& peaks);

} // namespace kavrel
