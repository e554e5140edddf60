#include "core/image/runsnapshot.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <span>
#include <stdlib.h>

namespace kavrel {

namespace {

constexpr std::int64_t ChunkSize = std::int64_t{8} << 20;

std::vector<std::uint8_t> ChunkBuffer(std::int64_t total)
{
    return std::vector<std::uint8_t>(static_cast<std::size_t>(std::clamp<std::int64_t>(total, 1, ChunkSize)));
}

std::span<std::uint8_t> Part(std::vector<std::uint8_t>& buffer, std::int64_t left)
{
    return std::span(buffer).first(static_cast<std::size_t>(std::min<std::int64_t>(left, ChunkSize)));
}

// Writes the blocks of `bytes` that differ from the image's at `offset`,
// each run of them in one write, without waiting for the disk; `now` is
// room for the image's bytes. Blocks are the file's own 4 KiB blocks.
bool WriteDiffering(ImageStream& image, std::int64_t offset, std::span<const std::uint8_t> bytes,
                    std::span<std::uint8_t> now)
{
    constexpr std::int64_t Block = 4096;
    // Bytes past the image's end read as 0 and are written when not 0.
    if (!image.Read(offset, now))
        return false;
    const auto size = static_cast<std::int64_t>(bytes.size());
    // The end of the file block that `at` lies in, within the bytes.
    const auto blockEnd = [&](std::int64_t at) { return std::min(size, (offset + at) / Block * Block + Block - offset); };
    const auto differs = [&](std::int64_t at) {
        return !std::equal(bytes.begin() + at, bytes.begin() + blockEnd(at), now.begin() + at);
    };
    for (std::int64_t start = 0; start < size;) {
        if (!differs(start)) {
            start = blockEnd(start);
            continue;
        }
        std::int64_t end = blockEnd(start);
        while (end < size && differs(end))
            end = blockEnd(end);
        if (!image.WriteWithoutSync(offset + start, bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start))))
            return false;
        start = end;
    }
    return true;
}

} // namespace

RunSnapshot::SpillFile::SpillFile(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    m_descriptor = FileDescriptor(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (m_descriptor.IsValid() || (errno != EOPNOTSUPP && errno != EISDIR))
        return;
    // A file system without O_TMPFILE: the name goes at once.
    std::string pattern = (std::filesystem::path(folder) / "undo-XXXXXX").string();
    m_descriptor = FileDescriptor(::mkostemp(pattern.data(), O_CLOEXEC));
    if (m_descriptor.IsValid() && ::unlink(pattern.c_str()) != 0)
        m_descriptor.Reset();
}

std::optional<RunSnapshot> RunSnapshot::Take(ImageStream& image, std::int64_t offset, std::int64_t length,
                                             std::int64_t memoryRoom, const std::string& folder)
{
    const std::optional<std::int64_t> size = image.Size();
    if (!size || offset < 0 || length < 0)
        return std::nullopt;
    RunSnapshot snapshot;
    snapshot.m_offset = offset;
    snapshot.m_length = length;
    snapshot.m_imageSize = *size;
    snapshot.m_saved = std::clamp<std::int64_t>(*size - offset, 0, length);

    if (snapshot.m_saved <= memoryRoom) {
        snapshot.m_bytes.resize(static_cast<std::size_t>(snapshot.m_saved));
        if (!image.Read(offset, snapshot.m_bytes))
            return std::nullopt;
        return snapshot;
    }
    snapshot.m_file = std::make_unique<SpillFile>(folder);
    if (!snapshot.m_file->IsOpen())
        return std::nullopt;
    if (!image.CopyOut(offset, snapshot.m_saved, snapshot.m_file->Descriptor(), 0))
        return std::nullopt;
    return snapshot;
}

bool RunSnapshot::Restore(ImageStream& image) const
{
    std::vector<std::uint8_t> kept = ChunkBuffer(m_saved);
    std::vector<std::uint8_t> now = ChunkBuffer(m_saved);
    bool restored = true;
    for (std::int64_t done = 0; restored && done < m_saved;) {
        const auto part = Part(kept, m_saved - done);
        if (!m_file)
            std::copy_n(m_bytes.begin() + done, part.size(), part.begin());
        else if (ReadFully(m_file->Descriptor(), done, part) != static_cast<std::int64_t>(part.size()))
            restored = false;
        restored = restored && WriteDiffering(image, m_offset + done, part, Part(now, m_saved - done));
        done += static_cast<std::int64_t>(part.size());
    }
    // One wait for the disk, also for the blocks written before a failure.
    if (!image.Sync() || !restored)
        return false;
    const std::optional<std::int64_t> size = image.Size();
    return size && (*size == m_imageSize || image.Truncate(m_imageSize));
}

} // namespace kavrel
