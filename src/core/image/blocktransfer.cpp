#include "core/image/blocktransfer.h"

#include "core/image/blocktarget.h"
#include "core/image/filedescriptor.h"

#include <algorithm>
#include <optional>
#include <fcntl.h>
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

bool IsForbiddenPeer(const ImageStream& image, const std::string& path)
{
    return CheckPeer(image, path) != PeerConflict::None;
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

bool Continue(const CopyProgress& progress, std::int64_t done, std::int64_t total)
{
    return !progress || progress(done, total);
}

} // namespace

bool SaveBlock(ImageStream& image, std::int32_t from, std::int32_t to, const std::string& target,
               const CopyProgress& progress)
{
    // In 64 bits: To below From never wraps to a huge positive count.
    const std::int64_t count = std::int64_t{to} - from;
    const auto imageSize = image.Size();
    // A count of 0 means the whole image, wherever From points.
    if ((count != 0 && from < 0) || count < 0 || !imageSize || IsForbiddenPeer(image, BlockTarget::Resolve(target)))
        return false;
    const std::int64_t start = count == 0 ? 0 : from;
    const std::int64_t length = count == 0 ? *imageSize : count;
    if (start + length > *imageSize)
        return false;

    std::unique_ptr<BlockTarget> file = BlockTarget::Create(target);
    if (!file || !Continue(progress, 0, length))
        return false;
    std::vector<std::uint8_t> buffer = ChunkBuffer(length);
    for (std::int64_t done = 0; done < length;) {
        const auto part = std::span(buffer).first(static_cast<std::size_t>(std::min<std::int64_t>(length - done, ChunkSize)));
        // An image that shrank meanwhile fails the save, not pads it with zeros.
        if (!image.ReadExactly(start + done, part) || !file->Write(part))
            return false;
        done += static_cast<std::int64_t>(part.size());
        // A stop drops the target's new bytes, even after the last chunk.
        if (!Continue(progress, done, length))
            return false;
    }
    return file->Commit();
}

bool MergeBlock(ImageStream& image, std::int32_t from, const std::string& source, const SaveReplaced& saveReplaced,
                const CopyProgress& progress)
{
    if (from < 0 || IsForbiddenPeer(image, source))
        return false;
    // Non-blocking, so a FIFO without a writer cannot hang the editor.
    const FileDescriptor file(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    const std::optional<std::int64_t> size = file.IsValid() ? SourceSize(file.Get()) : std::nullopt;
    if (!size || !Continue(progress, 0, *size))
        return false;
    if (saveReplaced && !saveReplaced(from, *size))
        return false;
    // The chunks wait for the disk once, at the end, however the merge
    // ends: against a crash part way the run's old bytes are in the
    // journal that saveReplaced starts (ImageEdit::Record).
    std::vector<std::uint8_t> buffer = ChunkBuffer(*size);
    bool merged = true;
    for (std::int64_t done = 0; done < *size;) {
        const auto part = std::span(buffer).first(static_cast<std::size_t>(std::min<std::int64_t>(*size - done, ChunkSize)));
        // A source that ends early fails the merge.
        merged = ReadFully(file.Get(), done, part) == static_cast<std::int64_t>(part.size())
                 && image.WriteWithoutSync(from + done, part);
        if (!merged)
            break;
        done += static_cast<std::int64_t>(part.size());
        // A stop after the last chunk comes too late to stop anything.
        merged = Continue(progress, done, *size) || done == *size;
        if (!merged)
            break;
    }
    return image.Sync() && merged;
}

} // namespace kavrel
