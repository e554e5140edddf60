#include "pictures/sourcefile.h"

#include <QCoreApplication>
#include <QFile>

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
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return QString();
    return NotRegularFileText(path, info.st_mode);
}

} // namespace kavrel
