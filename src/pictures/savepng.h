#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kavrel {

class ImageStream;

// The picture as PNG bytes, its text included; empty when it cannot be
// encoded.
QByteArray PngBytes(const QImage& picture);

// Saves what was made from the open `image` (a picture, a font file) at
// `path` the way Save Block saves a block: never over the image itself (by
// whatever link) or a file another editor holds; a regular file is replaced
// as a whole or not at all, and a device or FIFO is written in place with
// every write checked, never replaced by a new file. False, with the reason
// in `error`, when the bytes are not all written.
bool SaveExportFile(const QByteArray& bytes, const QString& path, const ImageStream& image, QString* error);
// The same for `picture` as a PNG.
bool SavePng(const QImage& picture, const QString& path, const ImageStream& image, QString* error);

} // namespace kavrel
