#pragma once

#include <QString>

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

} // namespace kavrel
