#include "core/imagestream.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavrel {

namespace {

struct flock WholeFileLock(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

// An open-file-description lock conflicts with every other open of the
// file, in this process too; flock() is taken as well so that programs
// that only know flock() see the file as held. Where the kernel refuses
// OFD locks, flock() alone has to do.
bool LockExclusively(int descriptor)
{
    struct flock lock = WholeFileLock(F_WRLCK);
    if (::fcntl(descriptor, F_OFD_SETLK, &lock) == -1 && errno != EINVAL)
        return false;
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
}

// A short read of a regular file that stops at its size is the end of the
// file; asking again would only cost another read call to learn that.
bool ReachedEndOfFile(int descriptor, std::int64_t position)
{
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && position >= info.st_size;
}

} // namespace

std::int64_t ReadFully(int descriptor, std::int64_t offset, std::span<std::uint8_t> bytes,
                       std::uint64_t* calls)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (calls)
            ++*calls;
        const ssize_t got = ::pread(descriptor, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
        if (done < bytes.size() && ReachedEndOfFile(descriptor, offset + static_cast<std::int64_t>(done)))
            break;
    }
    return static_cast<std::int64_t>(done);
}

bool WriteFully(int descriptor, std::int64_t offset, std::span<const std::uint8_t> bytes,
                std::uint64_t* calls)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (calls)
            ++*calls;
        const ssize_t put = ::pwrite(descriptor, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::unique_ptr<ImageStream> ImageStream::Open(const std::string& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!file.IsValid() || !LockExclusively(file.Get()))
        return nullptr;
    return std::unique_ptr<ImageStream>(new ImageStream(std::move(file)));
}

ImageStream::ImageStream(FileDescriptor file)
    : m_file(std::move(file))
{
}

void ImageStream::Close()
{
    m_file.Reset();
}

bool ImageStream::Read(std::int64_t offset, std::span<std::uint8_t> bytes)
{
    if (!m_file.IsValid())
        return false;
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    const auto size = static_cast<std::int64_t>(bytes.size());
    // Bytes before offset 0 stay 0; the file is read from 0 on.
    const std::int64_t skipped = std::clamp<std::int64_t>(-offset, 0, size);
    if (skipped == size)
        return true;
    return ReadFully(m_file.Get(), offset + skipped, bytes.subspan(static_cast<std::size_t>(skipped)),
                     &m_readCalls) >= 0;
}

std::optional<std::uint8_t> ImageStream::ReadImageByte(std::int64_t offset)
{
    std::uint8_t value = 0;
    if (!Read(offset, std::span(&value, 1)))
        return std::nullopt;
    return value;
}

bool ImageStream::Write(std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    if (!m_file.IsValid() || offset < 0)
        return false;
    return WriteFully(m_file.Get(), offset, bytes, &m_writeCalls);
}

bool ImageStream::WriteImageByte(std::int64_t offset, std::uint8_t value)
{
    return Write(offset, std::span(&value, 1));
}

std::optional<std::int64_t> ImageStream::Size() const
{
    struct stat info {};
    if (!m_file.IsValid() || ::fstat(m_file.Get(), &info) == -1)
        return std::nullopt;
    return static_cast<std::int64_t>(info.st_size);
}

bool ImageStream::Flush()
{
    return m_file.Get() != -1 && ::fsync(m_file.Get()) == 0;
}

bool ImageStream::IsSameFile(const std::string& path) const
{
    struct stat mine {};
    struct stat theirs {};
    if (!m_file.IsValid() || ::fstat(m_file.Get(), &mine) == -1 || ::stat(path.c_str(), &theirs) == -1)
        return false;
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

bool IsFileHeld(const std::string& path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.IsValid())
        return false;
    struct flock probe = WholeFileLock(F_WRLCK);
    if (::fcntl(file.Get(), F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        return true;
    // The probe's own flock() goes again when the descriptor closes.
    return ::flock(file.Get(), LOCK_EX | LOCK_NB) == -1 && errno == EWOULDBLOCK;
}

} // namespace kavrel
