#include "core/image/runsnapshot.h"

#include <algorithm>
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

} // namespace

RunSnapshot::SpillFile::SpillFile(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::string pattern = (std::filesystem::path(folder) / "undo-XXXXXX").string();
    m_descriptor = FileDescriptor(::mkostemp(pattern.data(), O_CLOEXEC));
    if (m_descriptor.IsValid())
        m_path = pattern;
}

RunSnapshot::SpillFile::~SpillFile()
{
    if (!m_path.empty())
        ::unlink(m_path.c_str());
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
    std::vector<std::uint8_t> buffer = ChunkBuffer(snapshot.m_saved);
    for (std::int64_t done = 0; done < snapshot.m_saved;) {
        const auto part = Part(buffer, snapshot.m_saved - done);
        if (!image.Read(offset + done, part) || !WriteFully(snapshot.m_file->Descriptor(), done, part))
            return std::nullopt;
        done += static_cast<std::int64_t>(part.size());
    }
    return snapshot;
}

bool RunSnapshot::Restore(ImageStream& image) const
{
    if (!m_file) {
        if (!m_bytes.empty() && !image.Write(m_offset, m_bytes))
            return false;
    } else {
        std::vector<std::uint8_t> buffer = ChunkBuffer(m_saved);
        for (std::int64_t done = 0; done < m_saved;) {
            const auto part = Part(buffer, m_saved - done);
            if (ReadFully(m_file->Descriptor(), done, part) != static_cast<std::int64_t>(part.size())
                || !image.Write(m_offset + done, part))
                return false;
            done += static_cast<std::int64_t>(part.size());
        }
    }
    const std::optional<std::int64_t> size = image.Size();
    return size && (*size == m_imageSize || image.Truncate(m_imageSize));
}

} // namespace kavrel
