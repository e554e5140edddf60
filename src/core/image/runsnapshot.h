#pragma once

#include "core/image/filedescriptor.h"
#include "core/image/imagestream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavrel {

// A copy of one run of image bytes and of the image's size, taken before a
// write changes them, so that they can be put back. Small runs are kept in
// memory; larger ones are streamed into a temporary file, so memory stays
// flat however long the run is. The file has no name from the start: the
// replaced firmware bytes go with the snapshot, or with the process when
// it crashes or is killed. A snapshot never changes once taken.
class RunSnapshot {
public:
    // Copies the run [offset, offset + length) as far as it lies inside the
    // image. Runs longer than `memoryRoom` bytes go to a new file in
    // `folder`, which is made when missing. Null when the image cannot be
    // read or the file cannot be written.
    static std::optional<RunSnapshot> Take(ImageStream& image, std::int64_t offset, std::int64_t length,
                                           std::int64_t memoryRoom, const std::string& folder);

    // Writes the copied bytes back at their offset and gives the image its
    // old size again, durably.
    // Only the blocks that differ from what the image holds are written:
    // after a write that failed on a full disk, the untouched blocks of a
    // sparse image need no new room to be put back.
    bool Restore(ImageStream& image) const;

    std::int64_t Offset() const { return m_offset; }
    std::int64_t Length() const { return m_length; }
    std::int64_t ImageSize() const { return m_imageSize; }
    // The bytes held in memory (0 when they are in a file).
    std::int64_t MemoryBytes() const { return static_cast<std::int64_t>(m_bytes.size()); }
    // Whether the bytes are in a file (in the folder given to Take).
    bool IsInFile() const { return m_file != nullptr; }

private:
    // A nameless file in `folder`, owner-only, gone when it is closed.
    class SpillFile {
    public:
        explicit SpillFile(const std::string& folder);
        bool IsOpen() const { return m_descriptor.IsValid(); }
        int Descriptor() const { return m_descriptor.Get(); }

    private:
        FileDescriptor m_descriptor;
    };

    std::int64_t m_offset = 0;
    std::int64_t m_length = 0;
    std::int64_t m_imageSize = 0;
    // The bytes of the run that lay inside the image, in memory or in m_file.
    std::int64_t m_saved = 0;
    std::vector<std::uint8_t> m_bytes;
    std::unique_ptr<SpillFile> m_file;
};

} // namespace kavrel
