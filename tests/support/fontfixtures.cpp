/*
 * Builds test data at run time from what the machine has installed: glyph sets drawn from system
 * fonts or read from gzipped console fonts, encoded with EncodeGlyph, plus filler bytes of several
 * kinds to surround them. Library and licence bytes are read once per process into function-local
 * statics. Slice then cuts them into pieces whose start depends on a variant number, so tests get
 * different but repeatable data. Anything missing gives empty fonts or falls back to constant
 * bytes rather than failing.
 */
#include "support/fontfixtures.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QRawFont>
#include <QImage>
#include <QLibraryInfo>
#include <QPainter>
#include <QStringEncoder>
#include <QtEndian>

#include <zlib.h>

#include <cmath>
#include <random>

namespace kavrel::test {

namespace {

// Reads the whole decompressed file in 64 KiB pieces; a file that cannot be opened gives an empty
// array, and a read error ends the loop with what was read so far.
QByteArray ReadGzip(const QString& path)
{
    QByteArray bytes;
    gzFile file = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return bytes;
    char buffer[65536];
    int got = 0;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    gzclose(file);
    return bytes;
}

// Glyphs of a PC screen font (version 1 or 2), each row `rowBytes` bytes.
struct ScreenFont {
    int Width = 0;
    int Height = 0;
    int Glyphs = 0;
    QByteArray Bitmaps;
};

// Recognises two header forms; anything else, or bitmaps shorter than the header promises, gives a
// font with zero glyphs.
ScreenFont ParseScreenFont(const QByteArray& file)
{
    ScreenFont font;
    const auto* data = reinterpret_cast<const uchar*>(file.constData());
    if (file.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
        font.Width = 8;
        font.Height = data[3];
        // The low bit of the third byte chooses 512 glyphs over 256; width is fixed at 8, so each
        // row is one byte.
        font.Glyphs = (data[2] & 1) ? 512 : 256;
        font.Bitmaps = file.mid(4, qsizetype{font.Glyphs} * font.Height);
    } else if (file.size() >= 32 && qFromLittleEndian<quint32>(data) == 0x864ab572u) {
        // Little-endian header fields: bitmap start at 8, glyph count at 16, bytes per glyph at
        // 20, height at 24 and width at 28.
        const auto header = qFromLittleEndian<quint32>(data + 8);
        font.Glyphs = static_cast<int>(qFromLittleEndian<quint32>(data + 16));
        const auto glyphBytes = qFromLittleEndian<quint32>(data + 20);
        font.Height = static_cast<int>(qFromLittleEndian<quint32>(data + 24));
        font.Width = static_cast<int>(qFromLittleEndian<quint32>(data + 28));
        font.Bitmaps = file.mid(header, qsizetype{font.Glyphs} * glyphBytes);
    }
    // Rows take whole bytes: a width of 12 needs 2, so 256 glyphs 16 high need 8192 bytes, and a
    // file cut short is refused.
    const qsizetype rowBytes = (font.Width + 7) / 8;
    if (font.Bitmaps.size() < qsizetype{font.Glyphs} * font.Height * rowBytes)
        return ScreenFont{};
    return font;
}

const QByteArray& LibraryBytes()
{
    // Built on first use and kept for the process; libraries that are not found are skipped, so
    // the bytes may be empty.
    static const QByteArray bytes = [] {
        QByteArray all;
        const QDir libraries(QLibraryInfo::path(QLibraryInfo::LibrariesPath));
        for (const char* name : {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6"}) {
            QFile file(libraries.filePath(QString::fromLatin1(name)));
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }();
    return bytes;
}

const QByteArray& LicenceText()
{
    static const QByteArray bytes = [] {
        QByteArray all;
        const QDir licences(QStringLiteral("/usr/share/common-licenses"));
        // Sorted by name so the concatenation, and with it every slice, is the same from run to
        // run.
        for (const QString& name : licences.entryList(QDir::Files, QDir::Name)) {
            QFile file(licences.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }();
    return bytes;
}

// `size` bytes of `source` from a place that depends on `variant`, repeated
// when the source is shorter.
QByteArray Slice(const QByteArray& source, qsizetype size, int variant)
{
    QByteArray bytes;
    // An empty source gives constant bytes, so callers still get `size` of them.
    if (source.isEmpty())
        return QByteArray(size, '\x5a');
    // After the first piece the copy wraps to the source's start: from a 10-byte source at place
    // 7, 25 bytes are taken as 3 + 10 + 10 + 2.
    qsizetype at = (qsizetype{variant} * 1000003) % source.size();
    while (bytes.size() < size) {
        const qsizetype take = std::min(size - bytes.size(), source.size() - at);
        bytes += source.mid(at, take);
        at = 0;
    }
    return bytes;
}

QByteArray NumberTable(qsizetype size, int variant)
{
    QByteArray bytes;
    int i = variant;
    while (bytes.size() < size) {
        // Every 512 entries the kind changes, cycling through four; entries are 2, 4, 4 and 1
        // bytes, stored in the machine's byte order.
        switch ((i / 512) % 4) {
        case 0: { // 16-bit sine table
            const auto value = static_cast<qint16>(std::lround(32767 * std::sin(i * 0.01227)));
            bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
            break;
        }
        case 1: { // 32-bit ascending offsets
            const auto value = static_cast<quint32>(0x00060F00 + 24 * i);
            bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
            break;
        }
        case 2: { // floats
            const auto value = static_cast<float>(1.0 / (1 + i % 97));
            bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
            break;
        }
        default: // 8-bit gamma ramp
            bytes.append(static_cast<char>(std::lround(255 * std::pow((i % 256) / 255.0, 2.2))));
            break;
        }
        ++i;
    }
    // The last entry can overrun `size`, so the bytes are cut back to it.
    bytes.truncate(size);
    return bytes;
}

} // namespace

FixtureFont RenderedFont(const QString& family, int pixelSize, bool bold, const GlyphGeometry& geometry,
                         char32_t first, char32_t last)
{
    FixtureFont fixture;
    fixture.Name = QStringLiteral("%1 %2%3px").arg(family).arg(pixelSize).arg(bold ? QStringLiteral(" bold ") : QStringLiteral(" "));
    fixture.Geometry = geometry;
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias | QFont::PreferMatch));
    // Without an exact match the fixture keeps its name and geometry but gets no glyphs, rather
    // than glyphs of a substitute family.
    if (!font.exactMatch())
        return fixture;
    const QFontMetrics metrics(font);
    const QRawFont ownGlyphs = QRawFont::fromFont(font);
    // Centres the line height in the glyph, clamped at 0: a height of 20 with 16-pixel lines gives
    // a top of 2.
    const int top = std::max(0, (geometry.Height - metrics.height()) / 2);
    for (char32_t code = first; code <= last; ++code) {
        const QString text = QString::fromUcs4(&code, 1);
        QImage image(geometry.WidthPixels(), geometry.Height, QImage::Format_RGB32);
        image.fill(Qt::white);
        // A character the family lacks stays blank: drawn, it would come
        // from whatever fallback font the machine has installed.
        if (ownGlyphs.supportsCharacter(code)) {
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            // Centres the character by its advance; one wider than the glyph gets a negative left
            // and is clipped at the image's edges.
            const int left = (geometry.WidthPixels() - metrics.horizontalAdvance(text)) / 2;
            painter.drawText(left, top + metrics.ascent(), text);
        }
        GlyphBitmap bitmap(geometry.WidthPixels(), geometry.Height);
        for (int y = 0; y < geometry.Height; ++y) {
            for (int x = 0; x < geometry.WidthPixels(); ++x)
                bitmap.SetPixel(x, y, qGray(image.pixel(x, y)) < 128);
        }
        const std::vector<std::uint8_t> bytes = EncodeGlyph(geometry, bitmap);
        fixture.Bytes.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        ++fixture.Glyphs;
    }
    return fixture;
}

FixtureFont ConsoleFont(const QString& name, GlyphLayout layout, int first, int count)
{
    FixtureFont fixture;
    fixture.Name = name + (layout == GlyphLayout::Subtitle ? QStringLiteral(" as SUB") : QString());
    const ScreenFont font = ParseScreenFont(ReadGzip(QStringLiteral("/usr/share/consolefonts/%1.psf.gz").arg(name)));
    // A missing or unreadable font yields zero glyphs and the name alone.
    if (font.Glyphs == 0)
        return fixture;
    fixture.Geometry = layout == GlyphLayout::Subtitle ? GlyphGeometry::Subtitle()
                                                       : GlyphGeometry::Ordinary((font.Width + 7) / 8, font.Height);
    const int rowBytes = (font.Width + 7) / 8;
    // Stops at the font's last glyph, so a `first` past it gives no glyphs.
    for (int glyph = first; glyph < std::min(font.Glyphs, first + count); ++glyph) {
        GlyphBitmap bitmap(fixture.Geometry.WidthPixels(), fixture.Geometry.Height);
        for (int y = 0; y < font.Height; ++y) {
            for (int x = 0; x < font.Width; ++x) {
                // Row y of a glyph starts at (glyph × height + y) × rowBytes; the top bit is the
                // leftmost pixel, so x 10 reads byte 1 with mask 0x20.
                const auto value = static_cast<uchar>(font.Bitmaps[(qsizetype{glyph} * font.Height + y) * rowBytes + x / 8]);
                bitmap.SetPixel(x, y, (value & (0x80 >> (x % 8))) != 0);
            }
        }
        const std::vector<std::uint8_t> bytes = EncodeGlyph(fixture.Geometry, bitmap);
        fixture.Bytes.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        ++fixture.Glyphs;
    }
    return fixture;
}

QByteArray FillerBytes(Filler kind, qsizetype size, int variant)
{
    switch (kind) {
    case Filler::MachineCode:
        return Slice(LibraryBytes(), size, variant);
    case Filler::Compressed: {
        QByteArray compressed;
        // Each part compresses a slice twice the wanted size plus 4096 bytes, with the variant
        // shifted per part, until enough bytes are gathered; dropping six bytes removes
        // qCompress's four-byte length prefix and the two-byte zlib header, leaving the deflate
        // stream.
        for (int part = 0; compressed.size() < size; ++part)
            compressed += qCompress(Slice(LibraryBytes(), 2 * size + 4096, variant + part), 6).mid(6);
        return compressed.left(size);
    }
    case Filler::Utf8Text:
        return Slice(LicenceText(), size, variant);
    case Filler::Utf16Text: {
        QStringEncoder encoder(QStringEncoder::Utf16LE);
        // ASCII text doubles in UTF-16, so for size 9 the 5 bytes taken give 10, cut back to 9.
        const QByteArray text = encoder(QString::fromUtf8(Slice(LicenceText(), size / 2 + 1, variant)));
        return text.left(size);
    }
    case Filler::NumberTable:
        return NumberTable(size, variant);
    case Filler::ZeroFill:
        return QByteArray(size, '\0');
    case Filler::OnesFill:
        return QByteArray(size, '\xff');
    }
    return {};
}

QString FillerName(Filler kind)
{
    switch (kind) {
    case Filler::MachineCode: return QStringLiteral("code");
    case Filler::Compressed: return QStringLiteral("compressed");
    case Filler::Utf8Text: return QStringLiteral("UTF-8 text");
    case Filler::Utf16Text: return QStringLiteral("UTF-16 text");
    case Filler::NumberTable: return QStringLiteral("number tables");
    case Filler::ZeroFill: return QStringLiteral("00 fill");
    case Filler::OnesFill: return QStringLiteral("FF fill");
    }
    return {};
}

// A view into the array's own storage, usable only while that array lives and is left unchanged.
std::span<const std::uint8_t> Bytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

QByteArray RandomBytes(qsizetype size, unsigned seed, std::uint8_t mask)
{
    // A fixed seed gives the same bytes each run; the mask keeps only its bits, so 0x7f clears
    // each byte's top bit.
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random() & mask);
    return bytes;
}

} // namespace kavrel::test
