#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <sys/types.h>

namespace kavrel {

// Why a file that is read whole (a sheet, a font file) is refused when it
// is not a regular file: what it is, and that only a regular file, of a
// size known before reading, is read. A FIFO or a character device could
// feed bytes without end, or hang the reading until a writer comes.
QString NotRegularFileText(const QString& path, mode_t mode);

// The same for a path, looked at without opening it; empty for a regular
// file and for a path that does not exist (whose reader says so).
QString RefuseNotRegularFile(const QString& path);

// A file read whole, or its first bytes, through one descriptor opened
// without blocking: what is checked (a regular file, its size) is what is
// read, even if the path is swapped for a FIFO in between.
struct SourceFile {
    enum class Outcome { Read, Missing, NotRegular, TooLarge, Unreadable };
    Outcome Result = Outcome::Unreadable;
    QByteArray Bytes;
    mode_t Mode = 0;
    std::int64_t Size = 0;
    int Error = 0;
};

// Reads the whole file when it holds at most `largest` bytes.
SourceFile ReadSourceFile(const QString& path, std::int64_t largest);
// Reads at most `count` bytes from its start, whatever its size.
SourceFile ReadSourceStart(const QString& path, std::int64_t count);

} // namespace kavrel
