#pragma once

#include "core/filedescriptor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kavrel {

// The open firmware image. It keeps no copy of the file's bytes: every read
// goes to the file, so the file always holds what the screen shows. While
// open, the file is locked so that no other open of it can take it.
class ImageStream {
public:
    // Opens an existing file for reading and writing; never creates it.
    // Returns null when the file is missing, not writable or held elsewhere.
    static std::unique_ptr<ImageStream> Open(const std::string& path);

    ~ImageStream() = default;
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;

    // Fills `bytes` from `offset` on with one positioned read. Bytes at or
    // beyond the end of the file, or at negative offsets, read as 0.
    // False only on an I/O error.
    bool Read(std::int64_t offset, std::span<std::uint8_t> bytes);
    std::optional<std::uint8_t> ReadImageByte(std::int64_t offset);

    // Writes at `offset`; a write past the end grows the file. A negative
    // offset is refused and writes nothing.
    bool Write(std::int64_t offset, std::span<const std::uint8_t> bytes);
    bool WriteImageByte(std::int64_t offset, std::uint8_t value);

    std::optional<std::int64_t> Size() const;
    bool Flush();
    // True when `path` names this very file (same device and inode), by
    // whatever link or spelling.
    bool IsSameFile(const std::string& path) const;
    void Close();

    // System calls made so far, for measuring the cost of commands.
    std::uint64_t ReadCalls() const { return m_readCalls; }
    std::uint64_t WriteCalls() const { return m_writeCalls; }

private:
    explicit ImageStream(FileDescriptor file);

    FileDescriptor m_file;
    std::uint64_t m_readCalls = 0;
    std::uint64_t m_writeCalls = 0;
};

// True when some other open of `path`, in this process or another, holds
// the editor's lock on it (another editor has it as its image).
bool IsFileHeld(const std::string& path);

// Positioned I/O on any descriptor, looping on short counts and EINTR.
// ReadFully returns the number of bytes read before the end of the file,
// or -1 on an error; WriteFully returns whether every byte was written.
std::int64_t ReadFully(int descriptor, std::int64_t offset, std::span<std::uint8_t> bytes,
                       std::uint64_t* calls = nullptr);
bool WriteFully(int descriptor, std::int64_t offset, std::span<const std::uint8_t> bytes,
                std::uint64_t* calls = nullptr);

} // namespace kavrel
