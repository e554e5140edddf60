/*
 * Builds the translated texts about the open image, naming the file by the path ImagePath decodes
 * from the stream.
 */
#include "ui/imagewarnings.h"

#include "core/image/imagestream.h"

#include <QCoreApplication>
#include <QFile>

namespace kavrel {

QString ImagePath(const ImageStream& image)
{
    // decodeName turns the stream's byte path into a QString through the local file-name encoding.
    return QFile::decodeName(QByteArray::fromStdString(image.Path()));
}

QString WriteFailureWarning(const ImageStream& image, const QString& failure)
{
    // When the image is orphaned, that explains the failure, so its warning replaces the given
    // text.
    return image.IsOrphaned() ? OrphanedImageWarning(ImagePath(image)) : failure;
}

QString OrphanedImageWarning(const QString& path)
{
    return QCoreApplication::translate("ImageWarnings", "%1 was removed or replaced by another program, so nothing more is written into it. "
                      "Save Block with From equal to To keeps a copy of what the editor still has open.")
        .arg(path);
}

QString ChangedImageWarning(const QString& path)
{
    return QCoreApplication::translate("ImageWarnings", "%1 was changed by another program. The views now show what the file holds.").arg(path);
}

QString HistoryClearedNote()
{
    return QCoreApplication::translate("ImageWarnings", "The undo history was cleared: it no longer matches the file.");
}

QString UnreadableImageWarning(const QString& path)
{
    // The path is inserted after translation, so translators keep the %1 placeholder.
    return QCoreApplication::translate("ImageWarnings", "Can not read %1. The views stay blank where the file can not be read.")
        .arg(path);
}

QString CloseFailedWarning(const QString& path)
{
    return QCoreApplication::translate("ImageWarnings", "Can not close %1. The last edits may not have reached the disk.").arg(path);
}

} // namespace kavrel
