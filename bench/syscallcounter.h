#pragma once

#include "core/image/filedescriptor.h"

#include <cstdint>

namespace kavrel {

// Read and write system calls of this whole process as the kernel counts
// them (syscr and syscw of /proc/self/io): image, block files, the event
// loop's wake-ups, everything. Taking a sample is itself a read call; the
// calibrated cost of one sample is subtracted by Between().
class SyscallCounter {
public:
    struct Sample {
        std::uint64_t Reads = 0;
        std::uint64_t Writes = 0;
    };

    SyscallCounter();

    bool IsAvailable() const { return m_available; }
    Sample Take() const;
    // Calls made from `start` up to `end`, without the cost of the samples.
    Sample Between(const Sample& start, const Sample& end) const;

private:
    FileDescriptor m_file;
    bool m_available = false;
    Sample m_overhead;
};

} // namespace kavrel
