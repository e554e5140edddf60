/*
 * Reserves disk space as an unnamed temporary file in the cache folder, created on the first
 * allocation. Grow raises the wanted size, Lend truncates the file to free its blocks, Return
 * allocates the wanted size again, and Clear closes the file and forgets both sizes.
 */
#include "core/image/cacheroom.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace kavrel {

bool CacheRoom::Allocate(std::int64_t bytes)
{
    if (!m_file.IsValid()) {
        std::error_code error;
        std::filesystem::create_directories(m_folder, error);
        m_file = FileDescriptor(::open(m_folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (!m_file.IsValid())
            return false;
    }
    if (bytes > m_held && ::posix_fallocate(m_file.Get(), 0, static_cast<off_t>(bytes)) != 0) {
        // What a failed allocation took goes back.
        ::ftruncate(m_file.Get(), static_cast<off_t>(m_held));
        return false;
    }
    m_held = std::max(m_held, bytes);
    return true;
}

bool CacheRoom::Grow(std::int64_t bytes)
{
    if (bytes <= m_bytes)
        return true;
    if (!Allocate(bytes))
        return false;
    m_bytes = bytes;
    return true;
}

void CacheRoom::Lend()
{
    if (m_held > 0 && ::ftruncate(m_file.Get(), 0) == 0)
        m_held = 0;
}

bool CacheRoom::Return()
{
    // A room that was never grown needs no file, so this succeeds without creating one.
    return m_bytes == 0 || Allocate(m_bytes);
}

void CacheRoom::Clear()
{
    m_file.Reset();
    m_bytes = 0;
    m_held = 0;
}

} // namespace kavrel
