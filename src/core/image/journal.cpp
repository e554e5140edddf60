/*
 * Keeps a checksummed undo file for a write into an image, so that a write cut off by a crash can
 * be rolled back on the next open. IdentityOf pins the image to its canonical path, device and
 * inode, and JournalPath hashes those into one file name inside the folder. Begin writes the
 * header, path, span table, saved bytes and a trailing CRC-32 through JournalWriter, then syncs
 * the file and its folder; End removes the file once the write is durable. Load reads a journal
 * back in that same order and checks every size and the checksum before Find, Recover or Discard
 * act on it.
 */
#include "core/image/journal.h"

#include "core/image/filedescriptor.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace kavrel {

namespace {

constexpr std::array<char, 8> Magic{'K', 'A', 'V', 'J', 'R', 'N', 'L', '1'};
// 8 << 20 is 8,388,608 bytes: copies move at most this much per read or write, so memory stays
// bounded however long a span is.
constexpr std::int64_t ChunkSize = std::int64_t{8} << 20;
// A journal's path field is a file path; anything longer is not one.
constexpr std::uint32_t MaxPathLength = 1 << 16;

// The fixed start of a journal; then the path, the spans (offset and
// length of the bytes saved from each), the saved bytes, and the CRC-32 of
// everything before it.
struct Header {
    std::array<char, 8> Magic{};
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    // Recover truncates the image back to this size, which undoes any growth the interrupted write
    // caused.
    std::int64_t OldSize = 0;
    std::uint32_t PathLength = 0;
    std::uint32_t SpanCount = 0;
};

struct SavedSpan {
    // Header and span fields go to disk as raw in-memory bytes, so a change to their types or
    // order makes existing journals fail Load.
    std::int64_t Offset = 0;
    std::int64_t Length = 0;
};

// Path comes from realpath, and Device and Inode from stat of that path.
struct Identity {
    std::string Path;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
};

// The image's canonical path and file, as the journal is named for them:
// the editor and the command-line tool find the same journal whatever
// spelling of the path each was given.
std::optional<Identity> IdentityOf(const ImageStream& image)
{
    // realpath with a null buffer allocates the result, which is why it is released with free
    // below; a missing file yields no identity.
    char* resolved = ::realpath(image.Path().c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    Identity identity{resolved};
    std::free(resolved);
    struct stat info {};
    // The resolved path must still lead to the open file; otherwise no journal is named after a
    // file that has since replaced it.
    if (::stat(identity.Path.c_str(), &info) != 0 || !image.IsSameFile(identity.Path))
        return std::nullopt;
    identity.Device = info.st_dev;
    identity.Inode = info.st_ino;
    return identity;
}

std::uint64_t NameHash(const Identity& identity)
{
    // FNV-1a over the path, device and inode.
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](const void* data, std::size_t size) {
        for (std::size_t index = 0; index < size; ++index) {
            hash ^= static_cast<const unsigned char*>(data)[index];
            hash *= 1099511628211ull;
        }
    };
    // The terminating NUL is hashed too, so the path's bytes stay separate from the device bytes
    // that follow. The integers are hashed as raw bytes, so the name depends on the host's byte
    // order.
    add(identity.Path.data(), identity.Path.size() + 1);
    add(&identity.Device, sizeof identity.Device);
    add(&identity.Inode, sizeof identity.Inode);
    return hash;
}

std::string JournalPath(const Identity& identity, const std::string& folder)
{
    // "journal-" plus 16 hex digits plus the NUL is 25 characters, which fits in 32.
    char name[32];
    std::snprintf(name, sizeof name, "journal-%016llx", static_cast<unsigned long long>(NameHash(identity)));
    return (std::filesystem::path(folder) / name).string();
}

// Syncing the parent folder makes the creation or removal of the name itself durable, not just the
// file's contents.
bool SyncFolder(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return descriptor.IsValid() && ::fsync(descriptor.Get()) == 0;
}

bool RemoveDurably(const std::string& path)
{
    // A journal that is already gone counts as removed, but the folder is still synced.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return false;
    return SyncFolder(path);
}

std::span<const std::uint8_t> BytesOf(const void* data, std::size_t size)
{
    return {static_cast<const std::uint8_t*>(data), size};
}

// Appends to the journal file and keeps its running checksum.
class JournalWriter {
public:
    // The descriptor is borrowed, not owned; writing starts at offset 0 and proceeds strictly in
    // sequence.
    explicit JournalWriter(int descriptor) : m_descriptor(descriptor) {}

    bool Append(std::span<const std::uint8_t> bytes)
    {
        // The checksum takes in the bytes even when the write fails; Begin then removes the file
        // anyway.
        m_crc = ::crc32_z(m_crc, bytes.data(), bytes.size());
        const bool written = WriteFully(m_descriptor, m_offset, bytes);
        StartWriteBack(m_descriptor, m_offset, static_cast<std::int64_t>(bytes.size()));
        m_offset += static_cast<std::int64_t>(bytes.size());
        return written;
    }

    // The 4-byte CRC is appended in host byte order and is not part of its own checksum; Load
    // compares it with the CRC of every byte before it.
    bool Finish()
    {
        const auto crc = static_cast<std::uint32_t>(m_crc);
        return WriteFully(m_descriptor, m_offset, BytesOf(&crc, sizeof crc)) && ::fsync(m_descriptor) == 0;
    }

private:
    int m_descriptor;
    std::int64_t m_offset = 0;
    uLong m_crc = ::crc32_z(0, nullptr, 0);
};

// A journal read back and checked whole: its header, path and spans, and
// where the saved bytes start.
struct ReadJournal {
    FileDescriptor File;
    Header Head;
    std::string ImagePath;
    std::vector<SavedSpan> Spans;
    // This equals the header size plus the path length plus 16 bytes per span entry; the saved
    // bytes follow in span order.
    std::int64_t DataOffset = 0;
};

// Reads `length` bytes at `offset` into the running checksum.
bool AddToCrc(int descriptor, std::int64_t offset, std::int64_t length, uLong& crc)
{
    // The buffer is at least 1 byte, so a zero length is valid. A 20 MiB range is read as 8, 8 and
    // 4 MiB.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::clamp<std::int64_t>(length, 1, ChunkSize)));
    for (std::int64_t done = 0; done < length;) {
        const auto part = std::span(buffer).first(static_cast<std::size_t>(std::min(length - done, ChunkSize)));
        // A short read means the file ended early, and that fails the check.
        if (ReadFully(descriptor, offset + done, part) != static_cast<std::int64_t>(part.size()))
            return false;
        crc = ::crc32_z(crc, part.data(), part.size());
        done += static_cast<std::int64_t>(part.size());
    }
    return true;
}

template <typename Value>
bool ReadValue(int descriptor, std::int64_t offset, Value& value)
{
    return ReadFully(descriptor, offset, std::span(reinterpret_cast<std::uint8_t*>(&value), sizeof value))
           == static_cast<std::int64_t>(sizeof value);
}

enum class LoadError { Missing, Torn, OtherImage };

// The journal at `path` when it is whole and of the image `identity`;
// otherwise why not: missing, torn (short, or its checksum does not match)
// or another image's.
std::optional<ReadJournal> Load(const std::string& path, const Identity& identity, LoadError* error = nullptr)
{
    // Without a caller's slot, `why` writes into a local, so the code can always set it.
    LoadError ignored;
    LoadError& why = error ? *error : ignored;
    why = LoadError::Missing;
    ReadJournal journal;
    // O_NOFOLLOW refuses a symlink at the journal's name, and O_NONBLOCK keeps a FIFO there from
    // blocking the open; S_ISREG then rejects anything that is not a regular file.
    journal.File = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (!journal.File.IsValid() || ::fstat(journal.File.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // From here on, every failure, including a wrong magic, reports Torn, which Find deletes.
    why = LoadError::Torn;
    const int descriptor = journal.File.Get();
    const std::int64_t size = info.st_size;
    Header& head = journal.Head;
    if (!ReadValue(descriptor, 0, head) || head.Magic != Magic || head.PathLength > MaxPathLength)
        return std::nullopt;
    std::int64_t offset = sizeof head;
    // Every count is held against the file's own size before it is used.
    if (offset + head.PathLength + std::int64_t{head.SpanCount} * std::int64_t{sizeof(SavedSpan)} > size)
        return std::nullopt;
    journal.ImagePath.resize(head.PathLength);
    if (ReadFully(descriptor, offset, std::span(reinterpret_cast<std::uint8_t*>(journal.ImagePath.data()), head.PathLength))
        != head.PathLength)
        return std::nullopt;
    offset += head.PathLength;
    std::int64_t saved = 0;
    journal.Spans.resize(head.SpanCount);
    for (SavedSpan& span : journal.Spans) {
        // Each length is at most the file size and `saved` is checked after every add, so the
        // running sum never exceeds twice the size and cannot overflow.
        if (!ReadValue(descriptor, offset, span) || span.Offset < 0 || span.Length < 0 || span.Length > size)
            return std::nullopt;
        offset += sizeof span;
        saved += span.Length;
        if (saved > size)
            return std::nullopt;
    }
    journal.DataOffset = offset;
    std::uint32_t stored = 0;
    // The size must match exactly. For example, a 40-byte header, a 20-byte path, one span and 100
    // saved bytes need 40 + 20 + 16 + 100 + 4 = 180 bytes.
    if (offset + saved + std::int64_t{sizeof stored} != size || !ReadValue(descriptor, size - sizeof stored, stored))
        return std::nullopt;
    uLong crc = ::crc32_z(0, nullptr, 0);
    if (!AddToCrc(descriptor, 0, size - sizeof stored, crc) || static_cast<std::uint32_t>(crc) != stored)
        return std::nullopt;
    // Identity is checked only after the file proves whole, so another image's journal is reported
    // as OtherImage and left in place rather than dropped as torn.
    if (journal.ImagePath != identity.Path || head.Device != identity.Device || head.Inode != identity.Inode) {
        why = LoadError::OtherImage;
        return std::nullopt;
    }
    return journal;
}

} // namespace

std::string Journal::PathFor(const ImageStream& image, const std::string& folder)
{
    const std::optional<Identity> identity = IdentityOf(image);
    return identity ? JournalPath(*identity, folder) : std::string();
}

std::optional<Journal> Journal::Begin(const ImageStream& image, const std::string& folder,
                                      const std::vector<ByteSpan>& spans)
{
    const std::optional<Identity> identity = IdentityOf(image);
    const std::optional<std::int64_t> size = image.Size();
    // A longer path is refused here because Load would reject the journal as torn.
    if (!identity || !size || identity->Path.size() > MaxPathLength)
        return std::nullopt;
    std::error_code error;
    // The error is ignored; a missing folder makes the open below fail instead.
    std::filesystem::create_directories(folder, error);
    const std::string path = JournalPath(*identity, folder);
    // O_TRUNC replaces any earlier journal of this image.
    const FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.IsValid())
        return std::nullopt;
    // An older file of the same name may have had wider rights.
    ::fchmod(file.Get(), 0600);

    std::vector<SavedSpan> saved;
    for (const ByteSpan& span : spans) {
        // Spans are clipped to the image. With a size of 1000, a span at 900 of length 300 saves
        // 900..1000, which is 100 bytes, and a span starting past the end saves nothing.
        // Truncating to OldSize undoes any bytes written beyond the end.
        const std::int64_t begin = std::clamp<std::int64_t>(span.Offset, 0, *size);
        const std::int64_t end = std::clamp<std::int64_t>(span.End(), begin, *size);
        if (end > begin)
            saved.push_back({begin, end - begin});
    }
    Header head;
    head.Magic = Magic;
    head.Device = identity->Device;
    head.Inode = identity->Inode;
    head.OldSize = *size;
    // The cast cannot cut the length, because it is at most MaxPathLength.
    head.PathLength = static_cast<std::uint32_t>(identity->Path.size());
    head.SpanCount = static_cast<std::uint32_t>(saved.size());

    JournalWriter writer(file.Get());
    // This write order is the one Load expects.
    bool written = writer.Append(BytesOf(&head, sizeof head)) &&
                   writer.Append(BytesOf(identity->Path.data(), identity->Path.size())) &&
                   writer.Append(BytesOf(saved.data(), saved.size() * sizeof(SavedSpan)));
    std::vector<std::uint8_t> buffer;
    for (const SavedSpan& span : saved) {
        buffer.resize(static_cast<std::size_t>(std::min(span.Length, ChunkSize)));
        for (std::int64_t done = 0; written && done < span.Length;) {
            const auto part = std::span(buffer).first(static_cast<std::size_t>(std::min(span.Length - done, ChunkSize)));
            // After one failed read or append, the remaining chunks and spans are skipped.
            written = image.ReadExactly(span.Offset + done, part) && writer.Append(part);
            done += static_cast<std::int64_t>(part.size());
        }
    }
    // On any failure the file is removed, so no partial journal is left to be taken for a real
    // one.
    if (!written || !writer.Finish() || !SyncFolder(path)) {
        RemoveDurably(path);
        return std::nullopt;
    }
    return Journal(path);
}

Journal::Journal(Journal&& other) noexcept : m_path(std::move(other.m_path))
{
    // The moved-from journal's End then returns true without touching the file.
    other.m_path.clear();
}

Journal& Journal::operator=(Journal&& other) noexcept
{
    m_path = std::move(other.m_path);
    other.m_path.clear();
    return *this;
}

bool Journal::End()
{
    // A moved-from or already ended journal has nothing to remove.
    if (m_path.empty())
        return true;
    const bool removed = RemoveDurably(m_path);
    // The path is kept on failure, so End can be called again.
    if (removed)
        m_path.clear();
    return removed;
}

std::optional<InterruptedWrite> Journal::Find(const ImageStream& image, const std::string& folder)
{
    const std::optional<Identity> identity = IdentityOf(image);
    if (!identity)
        return std::nullopt;
    const std::string path = JournalPath(*identity, folder);
    LoadError error = LoadError::Missing;
    const std::optional<ReadJournal> journal = Load(path, *identity, &error);
    if (!journal) {
        // Torn while it was written, before the image was touched.
        if (error == LoadError::Torn)
            RemoveDurably(path);
        return std::nullopt;
    }
    // A journal with no spans is still reported, with Bytes and First both 0; it then only
    // restores the size.
    InterruptedWrite found{path, 0, journal->Spans.empty() ? 0 : journal->Spans.front().Offset, journal->Head.OldSize};
    for (const SavedSpan& span : journal->Spans) {
        found.Bytes += span.Length;
        found.First = std::min(found.First, span.Offset);
    }
    return found;
}

bool Journal::Recover(ImageStream& image, const std::string& folder)
{
    const std::optional<Identity> identity = IdentityOf(image);
    if (!identity)
        return false;
    const std::string path = JournalPath(*identity, folder);
    const std::optional<ReadJournal> journal = Load(path, *identity);
    if (!journal)
        return false;
    // Saved bytes are read back in the same span order in which Begin wrote them.
    std::int64_t offset = journal->DataOffset;
    std::vector<std::uint8_t> buffer;
    bool written = true;
    for (const SavedSpan& span : journal->Spans) {
        buffer.resize(static_cast<std::size_t>(std::min(span.Length, ChunkSize)));
        for (std::int64_t done = 0; written && done < span.Length;) {
            const auto part = std::span(buffer).first(static_cast<std::size_t>(std::min(span.Length - done, ChunkSize)));
            written = ReadFully(journal->File.Get(), offset, part) == static_cast<std::int64_t>(part.size())
                      && image.WriteWithoutSync(span.Offset + done, part);
            offset += static_cast<std::int64_t>(part.size());
            done += static_cast<std::int64_t>(part.size());
        }
    }
    // The journal stays until every byte is on the disk.
    if (!image.Sync() || !written)
        return false;
    const std::optional<std::int64_t> size = image.Size();
    // The image is truncated only when its size differs. For example, a write that grew it from
    // 1000 to 1200 bytes is cut back to 1000.
    if (!size || (*size != journal->Head.OldSize && !image.Truncate(journal->Head.OldSize)))
        return false;
    return RemoveDurably(path);
}

bool Journal::Discard(const ImageStream& image, const std::string& folder)
{
    const std::string path = PathFor(image, folder);
    // When the image's path no longer leads to it, there is no name to remove and the result is
    // false.
    return !path.empty() && RemoveDurably(path);
}

} // namespace kavrel
