#include "core/blocktransfer.h"

#include "core/filedescriptor.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kavrel {

namespace {

constexpr std::int64_t ChunkSize = 1 << 20;

std::vector<std::uint8_t> ChunkBuffer(std::int64_t total)
{
    return std::vector<std::uint8_t>(static_cast<std::size_t>(std::clamp<std::int64_t>(total, 1, ChunkSize)));
}

// The image itself, or a file another editor holds or that cannot be
// checked for a holder: a guess here could overwrite another user's image.
bool IsForbiddenPeer(const ImageStream& image, const std::string& path)
{
    return image.IsSameFile(path) || CheckFileHold(path) != FileHold::Free;
}

// What a merge copies: a file's size or a block device's. Anything else
// (a FIFO, /dev/zero) has no size and could feed bytes without end.
std::optional<std::int64_t> SourceSize(int descriptor)
{
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        return std::nullopt;
    if (S_ISREG(info.st_mode))
        return static_cast<std::int64_t>(info.st_size);
    if (!S_ISBLK(info.st_mode))
        return std::nullopt;
    const off_t end = ::lseek(descriptor, 0, SEEK_END);
    return end < 0 ? std::nullopt : std::optional<std::int64_t>(end);
}

// The file a save replaces: a symlink's target, so the link itself stays.
std::string ResolvedTarget(const std::string& target)
{
    std::error_code error;
    if (std::filesystem::is_symlink(target, error)) {
        const auto resolved = std::filesystem::canonical(target, error);
        if (!error)
            return resolved.string();
    }
    return target;
}

mode_t NewFileMode(const std::string& target)
{
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0)
        return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes the new content into a temporary file beside the target and only
// renames it over the target once everything reached the disk.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::string& target)
        : m_target(target)
    {
        const std::filesystem::path path(target);
        std::filesystem::path leaf(".");
        leaf += path.filename();
        leaf += ".XXXXXX";
        std::string pattern = (path.parent_path() / leaf).string();
        m_file = FileDescriptor(::mkstemp(pattern.data()));
        if (m_file.IsValid())
            m_temporary = pattern;
    }
    ~ReplacementFile()
    {
        if (!m_temporary.empty()) {
            m_file.Reset();
            ::unlink(m_temporary.c_str());
        }
    }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool IsOpen() const { return m_file.IsValid(); }
    bool Write(std::int64_t offset, std::span<const std::uint8_t> bytes)
    {
        return WriteFully(m_file.Get(), offset, bytes);
    }
    bool Commit(mode_t mode)
    {
        if (::fchmod(m_file.Get(), mode) != 0 || ::fsync(m_file.Get()) != 0 || !m_file.Reset())
            return false;
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            return false;
        m_temporary.clear();
        return true;
    }

private:
    std::string m_target;
    std::string m_temporary;
    FileDescriptor m_file;
};

} // namespace

bool SaveBlock(ImageStream& image, std::int32_t from, std::int32_t to, const std::string& target)
{
    // In 64 bits: To below From never wraps to a huge positive count.
    const std::int64_t count = std::int64_t{to} - from;
    const auto imageSize = image.Size();
    // A count of 0 means the whole image, wherever From points.
    if ((count != 0 && from < 0) || count < 0 || !imageSize || IsForbiddenPeer(image, target))
        return false;
    const std::int64_t start = count == 0 ? 0 : from;
    const std::int64_t length = count == 0 ? *imageSize : count;
    if (start + length > *imageSize)
        return false;

    const std::string resolved = ResolvedTarget(target);
    ReplacementFile file(resolved);
    if (!file.IsOpen())
        return false;
    std::vector<std::uint8_t> buffer = ChunkBuffer(length);
    for (std::int64_t done = 0; done < length;) {
        const auto part = std::span(buffer).first(static_cast<std::size_t>(std::min<std::int64_t>(length - done, ChunkSize)));
        // An image that shrank meanwhile fails the save, not pads it with zeros.
        if (!image.ReadExactly(start + done, part) || !file.Write(done, part))
            return false;
        done += static_cast<std::int64_t>(part.size());
    }
    return file.Commit(NewFileMode(resolved));
}

bool MergeBlock(ImageStream& image, std::int32_t from, const std::string& source)
{
    if (from < 0 || IsForbiddenPeer(image, source))
        return false;
    // Non-blocking, so a FIFO without a writer cannot hang the editor.
    const FileDescriptor file(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    const std::optional<std::int64_t> size = file.IsValid() ? SourceSize(file.Get()) : std::nullopt;
    if (!size)
        return false;
    std::vector<std::uint8_t> buffer = ChunkBuffer(*size);
    for (std::int64_t done = 0; done < *size;) {
        const auto part = std::span(buffer).first(static_cast<std::size_t>(std::min<std::int64_t>(*size - done, ChunkSize)));
        // A source that ends early fails the merge; each write is on the
        // disk before the next chunk is read.
        if (ReadFully(file.Get(), done, part) != static_cast<std::int64_t>(part.size()) || !image.Write(from + done, part))
            return false;
        done += static_cast<std::int64_t>(part.size());
    }
    return true;
}

} // namespace kavrel
