#pragma once

#include "core/image/filedescriptor.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>

namespace kavrel {

class ImageStream;

// Why a file may not be written while `image` is open: it is the image
// itself (by any link or spelling), another editor holds it as its image,
// or whether one does cannot be checked. A guess could overwrite an image.
enum class PeerConflict { None, SameImage, Held, Unknown };
PeerConflict CheckPeer(const ImageStream& image, const std::string& path);

// The file a block is saved into. A file the user owns outright (one link,
// no extended attributes, in a folder where a temporary file can be made)
// is replaced atomically, keeping its mode and group. Any other existing
// target (hard-linked, another owner's, a device) is written in place so
// that it stays what it is, and a symbolic link, dangling or not, leads to
// its target; the bytes of such a file or block device are first gathered
// in a nameless file in the temporary folder and copied over it only by
// Commit. Until Commit nothing of an existing target changes and nothing
// of a new file remains; a FIFO or character device has no content to keep
// and is written at once.
class BlockTarget {
public:
    // Null when the target may not be written: the user lacks the right,
    // it is a folder, or a new file cannot be made.
    static std::unique_ptr<BlockTarget> Create(const std::string& chosen);
    // The file the chosen name leads to, through every symbolic link.
    static std::string Resolve(const std::string& chosen);

    ~BlockTarget();
    BlockTarget(const BlockTarget&) = delete;
    BlockTarget& operator=(const BlockTarget&) = delete;

    // Appends `bytes`; false on any error.
    bool Write(std::span<const std::uint8_t> bytes);
    // Ends the target at what was written and waits until it is on the disk.
    bool Commit();

private:
    BlockTarget(FileDescriptor file, std::string path, mode_t kind);
    bool CommitReplacement();
    bool CommitInPlace();
    bool CopyStaged();

    FileDescriptor m_file;
    FileDescriptor m_staged; // the bytes for an existing target kept in place
    std::string m_path;      // the target itself
    std::string m_temporary; // the replacement being written; empty in place
    mode_t m_kind = 0;       // file type bits of the target
    mode_t m_mode = 0;       // permission bits a replacement takes
    bool m_created = false;  // a new file made in place, removed on failure
    bool m_committed = false;
    std::int64_t m_written = 0;
};

} // namespace kavrel
