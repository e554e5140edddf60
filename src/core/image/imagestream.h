#pragma once

#include "core/image/filedescriptor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kavrel {

// The open firmware image. It keeps no copy of the file's bytes: every read
// goes to the file, and every write is on the disk before it returns, so
// the file always holds what the screen shows. While open, the file is
// locked so that no other open of it can take it. A stream exists only
// while its file is open.
class ImageStream {
public:
    // Opens an existing regular file or block device for reading and
    // writing; never creates it. Returns null when the file is missing, not
    // writable, held elsewhere or of another kind (FIFO, character device,
    // socket, folder).
    static std::unique_ptr<ImageStream> Open(const std::string& path);
    // Flushes and closes the image; false when the close reports that
    // written bytes may not have reached the disk.
    static bool Close(std::unique_ptr<ImageStream> image);
    // Opens an existing file for reading only and without the lock, for
    // tools that only look at an image; writes through it fail.
    static std::unique_ptr<ImageStream> OpenForReading(const std::string& path);
    // A second stream on this same open file, so that another thread can
    // read it with its own stream; null when none can be made.
    std::unique_ptr<ImageStream> ShareForReading() const;

    ~ImageStream() = default;
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;

    // Fills `bytes` from `offset` on with one positioned read. Bytes at or
    // beyond the end of the file, or at negative offsets, read as 0.
    // False only on an I/O error.
    bool Read(std::int64_t offset, std::span<std::uint8_t> bytes) const;
    // As Read, but false as well when any byte lies outside the file.
    bool ReadExactly(std::int64_t offset, std::span<std::uint8_t> bytes) const;
    std::optional<std::uint8_t> ReadImageByte(std::int64_t offset) const;
    // Copies `length` bytes from `offset`, all inside the file, into the
    // file `target` at `targetOffset`, in the kernel where it can (no
    // waiting for the disk). False on an error or a file that ends sooner.
    bool CopyOut(std::int64_t offset, std::int64_t length, int target, std::int64_t targetOffset) const;

    // Writes at `offset` and waits until the bytes are on the disk; a write
    // past the end grows the file. Writes nothing at a negative offset or
    // when the file is no longer the one at its path (IsOrphaned). False
    // when any byte may not be on the disk.
    bool Write(std::int64_t offset, std::span<const std::uint8_t> bytes);
    bool WriteImageByte(std::int64_t offset, std::uint8_t value);
    // As Write, but does not wait for the disk: for a run written in parts,
    // which then waits once with Sync(), also after a part that failed.
    bool WriteWithoutSync(std::int64_t offset, std::span<const std::uint8_t> bytes);
    // Waits for written bytes to reach the disk and records them as the
    // editor's own; false when any may not be on the disk.
    bool Sync();
    // Cuts the image to `size` bytes, on the disk before it returns; the
    // same refusals as Write.
    bool Truncate(std::int64_t size);

    // Bytes in the file; a block device's own size.
    std::optional<std::int64_t> Size() const;
    // The first offset at or after `offset` that may hold data: past the
    // holes of a sparse file, which read as zeros; `offset` itself where
    // the file system cannot tell.
    std::int64_t NextData(std::int64_t offset) const;
    // The path the image was opened from.
    const std::string& Path() const { return m_path; }
    // True when `path` names this very file (same device and inode), by
    // whatever link or spelling.
    bool IsSameFile(const std::string& path) const;
    // True when the path no longer leads to the open file: another program
    // removed or replaced it, and writes would only reach a file that goes
    // when the editor closes it. Also true when that cannot be checked.
    bool IsOrphaned() const;
    // True once for each change of the file's size or modification time
    // that the editor did not make itself since it was opened or last
    // asked; Linux locks do not keep other programs from writing.
    bool NoticeOutsideChange();

    // System calls made so far, for measuring the cost of commands.
    std::uint64_t ReadCalls() const { return m_readCalls; }
    std::uint64_t WriteCalls() const { return m_writeCalls; }

private:
    struct Mark {
        std::int64_t Size = -1;
        std::int64_t ModifiedSeconds = 0;
        std::int64_t ModifiedNanoseconds = 0;
        bool operator==(const Mark&) const = default;
    };

    ImageStream(FileDescriptor file, std::string path);
    std::optional<Mark> CurrentMark() const;
    // Takes the file as it is now as the editor's own doing.
    void TakeMark();
    // The one guard of every write: a non-negative offset into the file
    // that is still the one at its path.
    bool MayWriteAt(std::int64_t offset) const;

    FileDescriptor m_file;
    std::string m_path;
    std::optional<Mark> m_mark;
    mutable std::uint64_t m_readCalls = 0;
    std::uint64_t m_writeCalls = 0;
};

// Whether another open of a file, in this process or another, holds the
// editor's lock on it (another editor has it as its image). Unknown when
// the check cannot be made, for example for another user's private file;
// a missing file is free.
enum class FileHold { Free, Held, Unknown };
FileHold CheckFileHold(const std::string& path);

// Positioned I/O on any descriptor, looping on short counts and EINTR.
// ReadFully returns the number of bytes read before the end of the file,
// or -1 on an error; WriteFully returns whether every byte was written.
std::int64_t ReadFully(int descriptor, std::int64_t offset, std::span<std::uint8_t> bytes,
                       std::uint64_t* calls = nullptr);
bool WriteFully(int descriptor, std::int64_t offset, std::span<const std::uint8_t> bytes,
                std::uint64_t* calls = nullptr);
// Has the disk start taking `length` written bytes at `offset` while the
// writer goes on, so that its one wait at the end is short. Only a hint:
// the wait (fsync, fdatasync) is what tells whether they got there.
void StartWriteBack(int descriptor, std::int64_t offset, std::int64_t length);

} // namespace kavrel
