/*
 * Reads sheet and font files through one non-blocking descriptor, refusing anything but a regular
 * file and files over a size limit. RefuseNotRegularFile and NotRegularFileText build the refusal
 * message for a path or a mode. ReadSourceFile and ReadSourceStart share ReadSource, which checks
 * and reads the same open descriptor. Results come back in a SourceFile holding an outcome, the
 * mode, the size, the bytes and errno.
 */
#include "pictures/sourcefile.h"

#include "core/image/filedescriptor.h"
#include "core/image/imagestream.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <span>
#include <sys/stat.h>

namespace kavrel {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("SourceFile", text);
}

QString KindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return Tr("a FIFO (named pipe)");
    if (S_ISCHR(mode))
        return Tr("a character device");
    if (S_ISBLK(mode))
        return Tr("a block device");
    if (S_ISSOCK(mode))
        return Tr("a socket");
    if (S_ISDIR(mode))
        return Tr("a folder");
    return Tr("no regular file");
}

} // namespace

QString NotRegularFileText(const QString& path, mode_t mode)
{
    return Tr("%1 is %2, not a regular file. Sheets and fonts are read only from regular files, whose size is "
              "known before they are read; this one could feed bytes without end or wait for a writer.")
        .arg(path, KindOf(mode));
}

QString RefuseNotRegularFile(const QString& path)
{
    struct stat info {};
    // stat follows links, so a link to a FIFO is refused too; a failed stat returns empty and
    // leaves the reader to report the path.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return QString();
    return NotRegularFileText(path, info.st_mode);
}

namespace {

SourceFile ReadSource(const QString& path, std::int64_t largest, std::int64_t count)
{
    SourceFile source;
    // O_NONBLOCK keeps open from waiting for a writer when the path is a FIFO; O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    // errno is read right after the failed open or fstat; only ENOENT counts as Missing, every
    // other failure as Unreadable.
    if (!file.IsValid() || ::fstat(file.Get(), &info) != 0) {
        source.Error = errno;
        source.Result = source.Error == ENOENT ? SourceFile::Outcome::Missing : SourceFile::Outcome::Unreadable;
        return source;
    }
    source.Mode = info.st_mode;
    // Mode and size are kept even for a refusal, so the caller can word it.
    source.Size = info.st_size;
    if (!S_ISREG(info.st_mode)) {
        source.Result = SourceFile::Outcome::NotRegular;
        return source;
    }
    // ReadSourceStart passes the largest int64 as the limit, so this test never refuses there.
    if (info.st_size > largest) {
        source.Result = SourceFile::Outcome::TooLarge;
        return source;
    }
    // A file that grows meanwhile is read only as far as it was long;
    // one cut meanwhile as far as it goes.
    source.Bytes.resize(static_cast<qsizetype>(std::min<std::int64_t>(info.st_size, count)));
    const auto bytes = std::span(reinterpret_cast<std::uint8_t*>(source.Bytes.data()),
                                 static_cast<std::size_t>(source.Bytes.size()));
    const std::int64_t read = ReadFully(file.Get(), 0, bytes);
    // On a failed read Result keeps its default of Unreadable and the buffer is emptied.
    if (read < 0) {
        source.Error = errno;
        source.Bytes.clear();
        return source;
    }
    // A count below the buffer size, from a file cut short meanwhile, shrinks Bytes to what
    // arrived.
    source.Bytes.truncate(static_cast<qsizetype>(read));
    source.Result = SourceFile::Outcome::Read;
    return source;
}

} // namespace

SourceFile ReadSourceFile(const QString& path, std::int64_t largest)
{
    // The limit is also the count read, so a 100-byte file under a limit of 4096 is read whole.
    return ReadSource(path, largest, largest);
}

SourceFile ReadSourceStart(const QString& path, std::int64_t count)
{
    return ReadSource(path, std::numeric_limits<std::int64_t>::max(), count);
}

} // namespace kavrel
