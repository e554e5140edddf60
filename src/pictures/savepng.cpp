/*
 * Turns a picture into PNG bytes in memory and saves bytes made from the open image to a chosen
 * path. SavePng encodes first and refuses an empty result, then hands the bytes to SaveExportFile.
 * SaveExportFile refuses the path when CheckPeer reports it is the image itself, is held by
 * another editor, or cannot be checked, and otherwise writes through a BlockTarget. Every failure
 * comes back as one translated sentence built from the path and a reason.
 */
#include "pictures/savepng.h"

#include "core/image/blocktarget.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <cerrno>
#include <cstring>
#include <span>

namespace kavrel {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("SavePng", text);
}

// The reason the system gave, or a plain one where it gave none.
QString WriteFailure(int error, const QString& path)
{
    // ENXIO is worded as a FIFO without a reader, the case in which POSIX gives it for a
    // non-blocking open for writing.
    if (error == ENXIO)
        return Tr("no program is reading from it.");
    // errno still at zero means the failure set no error code, so the path itself is looked at and
    // a folder is named as such.
    if (error == 0)
        return QFileInfo(path).isDir() ? Tr("it is a folder.") : Tr("it cannot be written.");
    return QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.');
}

} // namespace

QByteArray PngBytes(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // A failed encode gives an empty array, which SavePng turns into its refusal.
    return writer.write(picture) ? png : QByteArray();
}

bool SaveExportFile(const QByteArray& bytes, const QString& path, const ImageStream& image, QString* error)
{
    const auto refuse = [&](const QString& reason) {
        *error = Tr("Cannot write %1: %2").arg(path, reason);
        return false;
    };
    const std::string native = QFile::encodeName(path).toStdString();
    switch (CheckPeer(image, native)) {
    case PeerConflict::None:
        break;
    case PeerConflict::SameImage:
        return refuse(Tr("it is the open image itself, which the file would replace."));
    case PeerConflict::Held:
        return refuse(Tr("another editor holds it as its image."));
    case PeerConflict::Unknown:
        return refuse(Tr("whether another editor holds it as its image cannot be checked."));
    }
    // errno is cleared so that a failure in Create, Write or Commit that sets no code reaches
    // WriteFailure as zero rather than as a stale one.
    errno = 0;
    std::unique_ptr<BlockTarget> target = BlockTarget::Create(native);
    const auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    // Write is skipped when Create failed and Commit when Write failed, so errno holds the code of
    // the first step that failed.
    if (!target || !target->Write(span) || !target->Commit())
        return refuse(WriteFailure(errno, path));
    return true;
}

bool SavePng(const QImage& picture, const QString& path, const ImageStream& image, QString* error)
{
    // A null picture is refused without an encode attempt; it and a failed encode end in the same
    // message.
    const QByteArray png = picture.isNull() ? QByteArray() : PngBytes(picture);
    if (png.isEmpty()) {
        *error = Tr("Cannot write %1: %2").arg(path, Tr("the picture cannot be made a PNG."));
        return false;
    }
    return SaveExportFile(png, path, image, error);
}

} // namespace kavrel
