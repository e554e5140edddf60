#include "core/image/imagestream.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Reads `bytes` from `offset` on, zero-filled: bytes before offset 0 and
// past the end stay 0. Returns the number of bytes that lie in the file,
// or -1 on an I/O error.
std::int64_t ReadFromFile(int descriptor, std::int64_t offset, std::span<std::uint8_t> bytes, std::uint64_t& calls)
{
    // Only what the file does not hold is cleared: a second pass over
    // every byte read would cost as much as the read.
    const auto size = static_cast<std::int64_t>(bytes.size());
    const std::int64_t skipped = std::clamp<std::int64_t>(-offset, 0, size);
    std::fill_n(bytes.begin(), skipped, std::uint8_t{0});
    if (skipped == size)
        return 0;
    const std::int64_t got = ReadFully(descriptor, offset + skipped, bytes.subspan(static_cast<std::size_t>(skipped)), &calls);
    std::fill(bytes.begin() + (got < 0 ? 0 : skipped + got), bytes.end(), std::uint8_t{0});
    return got;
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

void StartWriteBack(int descriptor, std::int64_t offset, std::int64_t length)
{
    ::sync_file_range(descriptor, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}

std::unique_ptr<ImageStream> ImageStream::Open(const std::string& path)
{
    // Non-blocking, so a FIFO or a terminal cannot hang the editor before
    // it is refused; the flag means nothing to files and block devices.
    FileDescriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (!file.IsValid() || ::fstat(file.Get(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))
        || !LockExclusively(file.Get()))
        return nullptr;
    auto image = std::unique_ptr<ImageStream>(new ImageStream(std::move(file), path));
    image->TakeMark();
    return image;
}

std::unique_ptr<ImageStream> ImageStream::OpenForReading(const std::string& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (!file.IsValid() || ::fstat(file.Get(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)))
        return nullptr;
    auto image = std::unique_ptr<ImageStream>(new ImageStream(std::move(file), path));
    image->TakeMark();
    return image;
}

std::unique_ptr<ImageStream> ImageStream::ShareForReading() const
{
    // The copy shares the open file and so its lock, which goes only when
    // both are closed.
    FileDescriptor copy(::fcntl(m_file.Get(), F_DUPFD_CLOEXEC, 0));
    if (!copy.IsValid())
        return nullptr;
    auto image = std::unique_ptr<ImageStream>(new ImageStream(std::move(copy), m_path));
    image->TakeMark();
    return image;
}

bool ImageStream::Close(std::unique_ptr<ImageStream> image)
{
    if (!image)
        return true;
    const bool synced = image->Sync();
    return image->m_file.Reset() && synced;
}

ImageStream::ImageStream(FileDescriptor file, std::string path)
    : m_file(std::move(file))
    , m_path(std::move(path))
{
}

bool ImageStream::Read(std::int64_t offset, std::span<std::uint8_t> bytes) const
{
    return ReadFromFile(m_file.Get(), offset, bytes, m_readCalls) >= 0;
}

bool ImageStream::ReadExactly(std::int64_t offset, std::span<std::uint8_t> bytes) const
{
    return offset >= 0 && ReadFromFile(m_file.Get(), offset, bytes, m_readCalls) == static_cast<std::int64_t>(bytes.size());
}

bool ImageStream::CopyOut(std::int64_t offset, std::int64_t length, int target, std::int64_t targetOffset) const
{
    if (offset < 0 || length < 0)
        return false;
    std::int64_t done = 0;
    while (done < length) {
        auto from = static_cast<off64_t>(offset + done);
        auto to = static_cast<off64_t>(targetOffset + done);
        ++m_readCalls;
        const ssize_t copied = ::copy_file_range(m_file.Get(), &from, target, &to, static_cast<std::size_t>(length - done), 0);
        if (copied > 0) {
            done += copied;
            continue;
        }
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied == 0 || (errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOSYS))
            return false;
        // Between file systems, or a kernel without the copy: through a buffer.
        constexpr std::int64_t ChunkSize = std::int64_t{8} << 20;
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(length - done, ChunkSize)));
        while (done < length) {
            const auto part = std::span(buffer).first(static_cast<std::size_t>(std::min(length - done, ChunkSize)));
            if (!ReadExactly(offset + done, part) || !WriteFully(target, targetOffset + done, part))
                return false;
            done += static_cast<std::int64_t>(part.size());
        }
    }
    return true;
}

std::optional<std::uint8_t> ImageStream::ReadImageByte(std::int64_t offset) const
{
    std::uint8_t value = 0;
    if (!Read(offset, std::span(&value, 1)))
        return std::nullopt;
    return value;
}

bool ImageStream::MayWriteAt(std::int64_t offset) const
{
    return offset >= 0 && !IsOrphaned();
}

bool ImageStream::Write(std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    if (!MayWriteAt(offset))
        return false;
    const bool written = WriteFully(m_file.Get(), offset, bytes, &m_writeCalls);
    // Synced even after a failed write: bytes that did land must not sit
    // in the cache unreported.
    return Sync() && written;
}

bool ImageStream::WriteWithoutSync(std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    if (!MayWriteAt(offset))
        return false;
    const bool written = WriteFully(m_file.Get(), offset, bytes, &m_writeCalls);
    StartWriteBack(m_file.Get(), offset, static_cast<std::int64_t>(bytes.size()));
    // The editor's own change, also while the disk has not taken it yet.
    TakeMark();
    return written;
}

bool ImageStream::WriteImageByte(std::int64_t offset, std::uint8_t value)
{
    return Write(offset, std::span(&value, 1));
}

bool ImageStream::Truncate(std::int64_t size)
{
    if (!MayWriteAt(size))
        return false;
    const bool cut = ::ftruncate(m_file.Get(), static_cast<off_t>(size)) == 0;
    return Sync() && cut;
}

bool ImageStream::Sync()
{
    const bool synced = ::fdatasync(m_file.Get()) == 0;
    TakeMark();
    return synced;
}

std::optional<std::int64_t> ImageStream::Size() const
{
    struct stat info {};
    if (::fstat(m_file.Get(), &info) == -1)
        return std::nullopt;
    if (!S_ISBLK(info.st_mode))
        return static_cast<std::int64_t>(info.st_size);
    // A block device's size is not in its inode. Reads and writes are
    // positioned, so moving the offset is harmless.
    const off_t end = ::lseek(m_file.Get(), 0, SEEK_END);
    if (end < 0)
        return std::nullopt;
    return static_cast<std::int64_t>(end);
}

std::int64_t ImageStream::NextData(std::int64_t offset) const
{
    // Reads are positioned, so moving the offset is harmless.
    const off_t data = ::lseek(m_file.Get(), static_cast<off_t>(offset), SEEK_DATA);
    if (data >= 0)
        return std::max<std::int64_t>(offset, static_cast<std::int64_t>(data));
    // Only a hole up to the end.
    if (errno == ENXIO)
        return std::max(offset, Size().value_or(offset));
    return offset;
}

bool ImageStream::IsSameFile(const std::string& path) const
{
    struct stat mine {};
    struct stat theirs {};
    if (::fstat(m_file.Get(), &mine) == -1 || ::stat(path.c_str(), &theirs) == -1)
        return false;
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

bool ImageStream::IsOrphaned() const
{
    struct stat mine {};
    if (::fstat(m_file.Get(), &mine) == -1 || mine.st_nlink == 0)
        return true;
    return !IsSameFile(m_path);
}

std::optional<ImageStream::Mark> ImageStream::CurrentMark() const
{
    struct stat info {};
    if (::fstat(m_file.Get(), &info) == -1)
        return std::nullopt;
    return Mark{static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
                static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

void ImageStream::TakeMark()
{
    m_mark = CurrentMark();
}

bool ImageStream::NoticeOutsideChange()
{
    const std::optional<Mark> now = CurrentMark();
    if (now == m_mark)
        return false;
    m_mark = now;
    return true;
}

FileHold CheckFileHold(const std::string& path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.IsValid())
        return errno == ENOENT ? FileHold::Free : FileHold::Unknown;
    struct flock probe = WholeFileLock(F_WRLCK);
    if (::fcntl(file.Get(), F_OFD_GETLK, &probe) == 0) {
        if (probe.l_type != F_UNLCK)
            return FileHold::Held;
    } else if (errno != EINVAL) {
        return FileHold::Unknown;
    }
    // The probe's own flock() goes again when the descriptor closes.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) == 0)
        return FileHold::Free;
    return errno == EWOULDBLOCK ? FileHold::Held : FileHold::Unknown;
}

} // namespace kavrel
