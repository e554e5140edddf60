/*
 * Samples the process's read and write system call counts from /proc/self/io, rereading the open
 * file from offset zero each time. Between subtracts the calibrated cost of one sample from the
 * difference of two.
 */
#include "syscallcounter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

namespace kavrel {

namespace {

std::uint64_t FieldValue(const char* text, const char* field)
{
    const char* found = std::strstr(text, field);
    return found ? std::strtoull(found + std::strlen(field), nullptr, 10) : 0;
}

} // namespace

SyscallCounter::SyscallCounter()
    : m_file(::open("/proc/self/io", O_RDONLY | O_CLOEXEC))
{
    m_available = m_file.IsValid();
    if (!m_available)
        return;
    // Two samples with nothing between them cost exactly what one sample
    // adds to the counts.
    const Sample first = Take();
    const Sample second = Take();
    m_overhead = {second.Reads - first.Reads, second.Writes - first.Writes};
}

SyscallCounter::Sample SyscallCounter::Take() const
{
    // The buffer is zeroed and at most 511 bytes are read, so the text keeps a terminator for
    // strstr.
    std::array<char, 512> text{};
    if (!m_available)
        return {};
    const ssize_t got = ::pread(m_file.Get(), text.data(), text.size() - 1, 0);
    if (got <= 0)
        return {};
    return {FieldValue(text.data(), "syscr: "), FieldValue(text.data(), "syscw: ")};
}

SyscallCounter::Sample SyscallCounter::Between(const Sample& start, const Sample& end) const
{
    const auto net = [](std::uint64_t from, std::uint64_t to, std::uint64_t overhead) {
        // A difference no larger than the overhead counts as zero: from 100 to 105 reads with an
        // overhead of 1 gives 4.
        return to - from > overhead ? to - from - overhead : 0;
    };
    return {net(start.Reads, end.Reads, m_overhead.Reads), net(start.Writes, end.Writes, m_overhead.Writes)};
}

} // namespace kavrel
