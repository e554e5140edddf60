#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace kavrel {

class ImageStream;
struct SheetContents;

// Where a sheet came from: a CRC-32 of the glyph bytes it was exported
// from and the file name of their image. An import checks it so that a
// sheet cannot land, unnoticed, in another image or over bytes that have
// changed since.
struct SheetOrigin {
    std::uint32_t Crc = 0;
    // Empty when a sheet's text has the CRC without the name.
    QString ImageName;

    bool operator==(const SheetOrigin&) const = default;
};

// Writes the origin into the picture's text; nothing without an image name
// (a glyph copied to the clipboard, which goes wherever it is pasted).
void WriteSheetOrigin(QImage& picture, std::span<const std::uint8_t> exported, const QString& imageName);
// Reads it back: false, with a message, when the text is there but is not
// a CRC; `origin` stays empty for a sheet without it (older, or drawn by
// hand).
bool ReadSheetOrigin(const QImage& picture, std::optional<SheetOrigin>* origin, QString* error);

// Empty when the sheet may go where its text says: it carries no origin,
// or `image` (whose file name is `imageName`) is the file it was exported
// from and still holds the exported bytes there. Otherwise the message
// that stops the import.
QString CheckSheetOrigin(const SheetContents& contents, const ImageStream& image, const QString& imageName);

} // namespace kavrel
