#pragma once

#include <csignal>
#include <sys/resource.h>

namespace kavrel::test {

// Lowers the soft file size limit for its lifetime so that writes past it
// fail with EFBIG instead of killing the process with SIGXFSZ. Both the
// limit and the signal's handling are put back as they were, also when a
// check fails in between.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        if (::getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
            return;
        if (m_saved.rlim_max != RLIM_INFINITY && m_saved.rlim_max < limit)
            return;
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = limit;
        m_active = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_active)
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
        if (m_savedHandler != SIG_ERR)
            std::signal(SIGXFSZ, m_savedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool IsActive() const { return m_active; }

private:
    rlimit m_saved {};
    void (*m_savedHandler)(int) = SIG_ERR;
    bool m_active = false;
};

} // namespace kavrel::test
