#include "pictures/boundedpng.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <algorithm>
#include <zlib.h>

namespace kavrel {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("BoundedPng", text);
}

constexpr std::int64_t ChunkFraming = 12; // length, type and CRC
constexpr std::int64_t HeaderLength = 13; // IHDR's data
// The PNG format's own limit on a length, a width and a height.
constexpr std::uint32_t LargestPngNumber = 0x7FFFFFFF;
// IHDR's colour type of a picture of palette indices.
constexpr char PaletteColourType = 3;

std::uint32_t BigEndian(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

QByteArray BigEndianBytes(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
}

QByteArray Chunk(const QByteArray& type, const QByteArray& data)
{
    const QByteArray typed = type + data;
    const auto crc = static_cast<std::uint32_t>(
        ::crc32(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size())));
    return BigEndianBytes(static_cast<std::uint32_t>(data.size())) + typed + BigEndianBytes(crc);
}

DecodedPng Refused(const QString& error)
{
    DecodedPng decoded;
    decoded.Error = error;
    return decoded;
}

} // namespace

DecodedPng DecodePng(const QByteArray& png, QSize largest, std::int64_t largestPixels)
{
    static const QByteArray Signature = QByteArray::fromHex("89504e470d0a1a0a");
    if (!png.startsWith(Signature))
        return Refused(Tr("The file is not a PNG picture."));
    const QString damaged = Tr("The PNG picture is damaged or cut short.");

    DecodedPng decoded;
    // Qt turns an index past a short palette into index 0, ink, so the
    // palette is padded to its full length for the decoder and an index
    // past the file's own colours stays one to refuse.
    QByteArray padded = png;
    bool ended = false;
    const auto size = static_cast<std::int64_t>(png.size());
    for (std::int64_t at = Signature.size(); at < size && !ended;) {
        if (size - at < ChunkFraming)
            return Refused(damaged);
        const std::uint32_t length = BigEndian(png, at);
        const QByteArray type = png.mid(at + 4, 4);
        // Checked before anything reads or allocates what the chunk claims.
        if (length > LargestPngNumber || std::int64_t{length} > size - at - ChunkFraming) {
            return Refused(Tr("The PNG picture is damaged or cut short: its chunk \"%1\" at byte %2 claims %3 bytes, "
                              "more than the %4 left in the file.")
                               .arg(QString::fromLatin1(type.toPercentEncoding()))
                               .arg(at)
                               .arg(length)
                               .arg(std::max<std::int64_t>(0, size - at - ChunkFraming)));
        }
        const bool first = at == Signature.size();
        if (first != (type == "IHDR") || (first && length != HeaderLength))
            return Refused(damaged);
        if (first)
            decoded.Size = QSize(static_cast<int>(BigEndian(png, at + 8) & LargestPngNumber),
                                 static_cast<int>(BigEndian(png, at + 12) & LargestPngNumber));
        if (type == "PLTE") {
            decoded.PaletteColours = static_cast<int>(length / 3);
            const int depth = static_cast<unsigned char>(png[Signature.size() + 16]);
            const bool indexed = png[Signature.size() + 17] == PaletteColourType;
            const qsizetype full = qsizetype{3} << std::clamp(depth, 1, 8);
            if (indexed && length % 3 == 0 && length < full) {
                const QByteArray data = png.mid(at + 8, length) + QByteArray(full - length, '\0');
                const qsizetype shift = padded.size() - png.size();
                padded.replace(at + shift, ChunkFraming + length, Chunk("PLTE", data));
            }
        }
        // Bytes after IEND mean a file put together wrongly or cut short
        // in a way the decoder would not notice.
        ended = type == "IEND";
        at += ChunkFraming + length;
        if (ended && at != size)
            return Refused(damaged);
    }
    if (!ended)
        return Refused(damaged);

    const std::int64_t width = decoded.Size.width();
    const std::int64_t height = decoded.Size.height();
    if (width > largest.width() || height > largest.height() || width * height > largestPixels) {
        decoded.TooLarge = true;
        decoded.Error = Tr("The picture is %1 × %2 pixels, too large.").arg(width).arg(height);
        return decoded;
    }

    QBuffer buffer;
    buffer.setData(padded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The picture's memory is asked for before decoding, into the picture
    // the decoder then fills: a decoder that cannot get it fails as if the
    // file were damaged.
    const QImage::Format format = reader.imageFormat();
    if (format != QImage::Format_Invalid) {
        decoded.Picture = QImage(decoded.Size, format);
        if (decoded.Picture.isNull()) {
            const std::int64_t bytesPerLine = (width * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
            return Refused(Tr("Out of memory decoding the %1 × %2 pixel picture: it needs %3 MiB.")
                               .arg(width)
                               .arg(height)
                               .arg((bytesPerLine * height + (1 << 20) - 1) >> 20));
        }
    }
    if (!reader.read(&decoded.Picture) || decoded.Picture.size() != decoded.Size)
        return Refused(damaged);
    // Only a palette's indices can point past its colours: the table Qt
    // makes for a grey picture of 1 to 8 bits (as ImageMagick writes a
    // black and white one) holds only real greys.
    if (png[Signature.size() + 17] != PaletteColourType)
        decoded.PaletteColours = static_cast<int>(decoded.Picture.colorCount());
    return decoded;
}

} // namespace kavrel
