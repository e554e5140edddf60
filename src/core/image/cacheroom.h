#pragma once

#include "core/image/filedescriptor.h"

#include <cstdint>
#include <string>

namespace kavrel {

// Disk space set aside in the undo cache folder for the copies a later
// undo or redo makes (the bytes it replaces, and its journal), so that an
// entry that was made can always be undone, also once the disk has filled
// up meanwhile. A nameless file whose blocks are allocated; an undo hands
// its space back just before it needs it and takes it again after.
class CacheRoom {
public:
    explicit CacheRoom(std::string folder) : m_folder(std::move(folder)) {}

    // Makes the room at least `bytes` large; false when the disk has not
    // that much free, and then it stays as it was.
    bool Grow(std::int64_t bytes);
    // Hands back all of the room's space for a write that needs it now.
    void Lend();
    // Takes the space back after that write; false when it could not be
    // had again, and then the room is smaller than it was.
    bool Return();
    // Gives the whole room back to the disk, for good.
    void Clear();

    std::int64_t Bytes() const { return m_bytes; }

private:
    bool Allocate(std::int64_t bytes);

    std::string m_folder;
    FileDescriptor m_file;
    // The room wanted, and the space it holds now (less while lent).
    std::int64_t m_bytes = 0;
    std::int64_t m_held = 0;
};

} // namespace kavrel
