#pragma once

#include "core/image/bytespan.h"
#include "core/image/imagestream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavrel {

// What a found journal says about the write it was made for.
struct InterruptedWrite {
    std::string Path;      // the journal file
    std::int64_t Bytes = 0;  // the image bytes it holds
    std::int64_t First = 0;  // the first of them
    std::int64_t OldSize = 0; // the image's size before the write
};

// The crash journal of a write into the image, as SQLite's rollback
// journal: before the first byte of the write changes, the bytes it will
// replace and the image's size go durably into a file beside the undo
// cache; once the write is on the disk, the file goes. A journal found when
// the image is opened again therefore means the write was cut off, and it
// can put the image back exactly as it was before. One journal per image,
// named for its path, device and inode; readable by its owner only. A
// journal cut off while it was being written fails its checksum: the image
// was not touched yet, and it is dropped.
class Journal {
public:
    // Saves the bytes of `spans` (as far as they lie inside the image) and
    // the image's size into the journal in `folder`, made when missing;
    // empty when that could not be done durably, and then nothing is left.
    static std::optional<Journal> Begin(const ImageStream& image, const std::string& folder,
                                        const std::vector<ByteSpan>& spans);

    Journal(Journal&& other) noexcept;
    Journal& operator=(Journal&& other) noexcept;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    // Leaves the file, as a crash would: a write that failed and could not
    // be put back is then offered for recovery on the next open.
    ~Journal() = default;

    // The write is durable: removes the journal. False when it stays.
    bool End();

    // The journal of an interrupted write into `image`; empty when there is
    // none, or only one torn while it was being written (then dropped).
    static std::optional<InterruptedWrite> Find(const ImageStream& image, const std::string& folder);
    // Writes the journal's bytes back into the image, gives it its old size,
    // durably, then removes the journal. False when that failed; the journal
    // then stays for another try.
    static bool Recover(ImageStream& image, const std::string& folder);
    // Removes the journal of `image` and keeps the image as it is.
    static bool Discard(const ImageStream& image, const std::string& folder);

    // The journal file `image` would have in `folder`; empty when the
    // image's path no longer leads to it.
    static std::string PathFor(const ImageStream& image, const std::string& folder);

private:
    explicit Journal(std::string path) : m_path(std::move(path)) {}

    std::string m_path;
};

} // namespace kavrel
