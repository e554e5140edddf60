/*
 * Records in a picture's text where an exported glyph sheet came from, and checks an import
 * against that record. WriteSheetOrigin stores a CRC-32 of the exported bytes and the image name
 * under two keys. ReadSheetOrigin parses them back into an optional origin. CheckSheetOrigin
 * recomputes the CRC over the sheet's range of the open image and compares it and the name. The
 * keys written and read are the same two strings, so changing either stops sheets already exported
 * from being recognised.
 */
#include "pictures/sheetorigin.h"

#include "core/glyphs/hexaddress.h"
#include "pictures/counttext.h"
#include "core/image/checksumalgorithms.h"
#include "pictures/fontsheet.h"

#include <QCoreApplication>

namespace kavrel {

namespace {

const QString CrcKey = QStringLiteral("Source CRC-32");
const QString ImageKey = QStringLiteral("Source Image");

QString Tr(const char* text)
{
    return QCoreApplication::translate("SheetOrigin", text);
}

} // namespace

void WriteSheetOrigin(QImage& picture, std::span<const std::uint8_t> exported, const QString& imageName)
{
    if (imageName.isEmpty())
        return;
    // The CRC is written as exactly 8 uppercase hex digits, padded with zeros: a CRC of 0x1A2B
    // becomes 00001A2B, the only form ReadSheetOrigin accepts.
    picture.setText(CrcKey, QString::number(ComputeChecksum(ChecksumAlgorithm::Crc32, exported), 16)
                                .toUpper()
                                .rightJustified(8, QLatin1Char('0')));
    picture.setText(ImageKey, imageName);
}

bool ReadSheetOrigin(const QImage& picture, std::optional<SheetOrigin>* origin, QString* error)
{
    origin->reset();
    const QString crcText = picture.text(CrcKey);
    // A missing key gives a null string: no origin and no error.
    if (crcText.isNull())
        return true;
    bool ok = false;
    const uint crc = crcText.toUInt(&ok, 16);
    // The length test rejects short forms that toUInt accepts, such as 1A2B, and longer ones with
    // leading zeros, such as 000001A2B.
    if (!ok || crcText.size() != 8) {
        *error = Tr("The sheet's text gives \"%1\" as \"%2\", which is not 8 hexadecimal digits.").arg(CrcKey, crcText);
        return false;
    }
    *origin = SheetOrigin{static_cast<std::uint32_t>(crc), picture.text(ImageKey)};
    return true;
}

QString CheckSheetOrigin(const SheetContents& contents, const ImageStream& image, const QString& imageName)
{
    if (!contents.Origin)
        return QString();
    const SheetOrigin& origin = *contents.Origin;
    const FontSheet& sheet = contents.Sheet;
    // A sheet that carries no image name counts as coming from this file, so the CRC alone
    // decides.
    const bool sameFile = origin.ImageName.isEmpty() || origin.ImageName == imageName;
    // The CRC is taken over the bytes the image holds now, at the sheet's offset and over its byte
    // count.
    const auto crc = ComputeOverImage(image, ChecksumAlgorithm::Crc32, {sheet.Offset, sheet.ByteCount()});
    if (sameFile && crc == origin.Crc)
        return QString();
    const QString geometry = QStringLiteral("%1 %2 × %3")
                                 .arg(QLatin1String(LayoutName(sheet.Geometry.Layout)))
                                 .arg(sheet.Geometry.WidthPixels())
                                 .arg(sheet.Geometry.Height);
    const QString glyphs = GlyphCountText(sheet.Count) + QLatin1Char(' ') + geometry;
    const QString from = origin.ImageName.isEmpty() ? glyphs : origin.ImageName + QStringLiteral(", ") + glyphs;
    QString message = Tr("The image does not hold, at %1, the glyphs this sheet was exported from (%2).")
                          .arg(QString::fromStdString(FormatHexAddress(sheet.Offset)), from);
    // The open image's name is added only when the names differ, so both sides are shown.
    if (!sameFile)
        message += QLatin1Char(' ') + Tr("This image is %1.").arg(imageName);
    return message;
}

} // namespace kavrel
