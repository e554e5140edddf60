#include "core/image/blocktarget.h"

#include "core/image/imagestream.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace kavrel {

namespace {

// As the kernel's own limit on links followed in one path.
constexpr int MaximumLinks = 40;

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

bool MayWrite(const std::string& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool HasExtendedAttributes(const std::string& path)
{
    const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    return size > 0 || (size < 0 && errno != ENOTSUP);
}

// A rename keeps everything of such a file: it is the user's own, has no
// other name, and carries nothing a new file would lose. A sticky folder
// may refuse the rename, so its files are written in place as well.
bool IsReplaceable(const std::string& path, const struct stat& info)
{
    struct stat folder {};
    const std::string parent = FolderOf(path);
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid() && !HasExtendedAttributes(path)
        && ::stat(parent.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) == 0
        && ::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A file without a name, so nothing is left behind whatever happens; where
// the file system cannot make one, a named file removed at once.
FileDescriptor NamelessFile()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        return FileDescriptor();
    FileDescriptor file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file.IsValid())
        return file;
    std::string name = (folder / "kavrelfont-block.XXXXXX").string();
    file = FileDescriptor(::mkostemp(name.data(), O_CLOEXEC));
    if (file.IsValid())
        ::unlink(name.c_str());
    return file;
}

bool SyncFolder(const std::string& path)
{
    const FileDescriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.IsValid() && ::fsync(folder.Get()) == 0;
}

} // namespace

PeerConflict CheckPeer(const ImageStream& image, const std::string& path)
{
    if (image.IsSameFile(path))
        return PeerConflict::SameImage;
    switch (CheckFileHold(path)) {
    case FileHold::Free:
        return PeerConflict::None;
    case FileHold::Held:
        return PeerConflict::Held;
    case FileHold::Unknown:
        break;
    }
    return PeerConflict::Unknown;
}

std::string BlockTarget::Resolve(const std::string& chosen)
{
    std::filesystem::path path(chosen);
    for (int links = 0; links < MaximumLinks; ++links) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error))
            return path.string();
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error)
            return path.string();
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path.string();
}

std::unique_ptr<BlockTarget> BlockTarget::Create(const std::string& chosen)
{
    const std::string path = Resolve(chosen);
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return nullptr;
    if (exists && (S_ISDIR(info.st_mode) || !MayWrite(path)))
        return nullptr;

    if (!exists || IsReplaceable(path, info)) {
        std::filesystem::path leaf(".");
        leaf += std::filesystem::path(path).filename();
        leaf += ".XXXXXX";
        std::string temporary = (std::filesystem::path(FolderOf(path)) / leaf).string();
        FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
        // The temporary file takes the old file's group, as a rename must
        // change nothing but the bytes.
        if (file.IsValid() && (!exists || ::fchown(file.Get(), static_cast<uid_t>(-1), info.st_gid) == 0)) {
            auto target = std::unique_ptr<BlockTarget>(new BlockTarget(std::move(file), path, S_IFREG));
            target->m_temporary = temporary;
            target->m_mode = exists ? info.st_mode & 07777 : NewFileMode();
            return target;
        }
        if (file.IsValid()) {
            file.Reset();
            ::unlink(temporary.c_str());
        }
    }

    // Non-blocking, so a FIFO without a reader cannot hang the editor; the
    // writes themselves block as usual.
    const int create = exists ? 0 : O_CREAT | O_EXCL;
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | create, 0666));
    if (!file.IsValid() || ::fcntl(file.Get(), F_SETFL, 0) != 0) {
        if (file.IsValid() && !exists)
            ::unlink(path.c_str());
        return nullptr;
    }
    auto target = std::unique_ptr<BlockTarget>(new BlockTarget(std::move(file), path, exists ? info.st_mode & S_IFMT : S_IFREG));
    target->m_created = !exists;
    if (exists && (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))) {
        target->m_staged = NamelessFile();
        if (!target->m_staged.IsValid())
            return nullptr;
    }
    return target;
}

BlockTarget::BlockTarget(FileDescriptor file, std::string path, mode_t kind)
    : m_file(std::move(file))
    , m_path(std::move(path))
    , m_kind(kind)
{
}

BlockTarget::~BlockTarget()
{
    if (m_committed)
        return;
    m_file.Reset();
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    else if (m_created)
        ::unlink(m_path.c_str());
}

bool BlockTarget::Write(std::span<const std::uint8_t> bytes)
{
    // Sequential writes, as FIFOs and character devices have no positions.
    const int descriptor = m_staged.IsValid() ? m_staged.Get() : m_file.Get();
    while (!bytes.empty()) {
        const ssize_t put = ::write(descriptor, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(put));
        m_written += put;
    }
    return true;
}

bool BlockTarget::Commit()
{
    m_committed = m_temporary.empty() ? CommitInPlace() : CommitReplacement();
    return m_committed;
}

bool BlockTarget::CommitReplacement()
{
    if (::fchmod(m_file.Get(), m_mode) != 0 || ::fsync(m_file.Get()) != 0 || !m_file.Reset()
        || ::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        return false;
    m_temporary.clear();
    // The new name is only durable once its folder is.
    return SyncFolder(m_path);
}

bool BlockTarget::CopyStaged()
{
    constexpr std::int64_t ChunkSize = 1 << 20;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::clamp<std::int64_t>(m_written, 1, ChunkSize)));
    for (std::int64_t done = 0; done < m_written;) {
        const auto part = std::span(buffer).first(static_cast<std::size_t>(std::min(m_written - done, ChunkSize)));
        if (ReadFully(m_staged.Get(), done, part) != static_cast<std::int64_t>(part.size())
            || !WriteFully(m_file.Get(), done, part))
            return false;
        done += static_cast<std::int64_t>(part.size());
    }
    return true;
}

bool BlockTarget::CommitInPlace()
{
    if (m_staged.IsValid() && !CopyStaged())
        return false;
    // A longer old content must not survive behind the block.
    if (S_ISREG(m_kind) && ::ftruncate(m_file.Get(), static_cast<off_t>(m_written)) != 0)
        return false;
    // FIFOs and character devices keep nothing to flush and say so.
    const bool synced = ::fsync(m_file.Get()) == 0 || (errno == EINVAL && !S_ISREG(m_kind) && !S_ISBLK(m_kind));
    const bool closed = m_file.Reset();
    if (synced && closed && m_created)
        return SyncFolder(m_path);
    return synced && closed;
}

} // namespace kavrel
