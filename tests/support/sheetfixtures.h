#pragma once

#include "support/testfiles.h"
#include "pictures/fontsheet.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace kavrel::test {

// The tests' byte pattern as glyph bytes, so every glyph differs from the next.
inline std::vector<std::uint8_t> SheetPatternBytes(std::size_t count, unsigned seed = 7)
{
    const QByteArray bytes = PatternBytes(static_cast<qsizetype>(count), seed);
    return {bytes.begin(), bytes.end()};
}

// The picture pixel at the top left of glyph pixel (x, y) of glyph `index`.
inline QPoint SheetPixel(const FontSheet& sheet, int index, int x, int y)
{
    return sheet.CellOrigin(index) + QPoint(x * sheet.Scale, y * sheet.Scale);
}

// A sheet picture rebuilt without its text, so tests can give it only the
// text they mean to.
inline QImage WithoutText(const QImage& picture)
{
    QImage bare(picture.size(), picture.format());
    bare.setColorTable(picture.colorTable());
    for (int y = 0; y < picture.height(); ++y)
        std::copy_n(picture.constScanLine(y), picture.bytesPerLine(), bare.scanLine(y));
    return bare;
}

// A sheet file that must be refused, with the message that refuses it.
struct BadSheet {
    const char* Name;
    QByteArray Png;
    QString Message;
};

// The sheet every bad one is made from: 20 glyphs of 8 x 20 from 0x40, in
// rows of 16, at scale 3.
inline FontSheet BadSheetBase()
{
    return FontSheet{GlyphGeometry::Ordinary(1, 20), 0x40, 20, 16, 3};
}

inline QList<BadSheet> BadSheets()
{
    const FontSheet sheet = BadSheetBase();
    const std::vector<std::uint8_t> bytes = SheetPatternBytes(static_cast<std::size_t>(sheet.ByteCount()));
    const QImage good = BuildSheet(sheet, bytes);
    const QByteArray goodPng = PngBytes(good);
    QList<BadSheet> sheets;

    sheets.append({"one column short", PngBytes(good.copy(0, 0, good.width() - 1, good.height())),
                   QStringLiteral("The picture is 398 × 121 pixels, but a sheet of 20 glyphs of 8 × 20 pixels in 16 columns at "
                                  "scale 3 is 399 × 121 pixels.")});
    // Cut after a whole chunk: the decoder alone would still return the rows it got.
    sheets.append({"cut short", goodPng.left(goodPng.size() - 12), QStringLiteral("The PNG picture is damaged or cut short.")});
    sheets.append({"not a PNG", QByteArray("GIF89a this is no sheet at all"), QStringLiteral("The file is not a PNG picture.")});

    QImage grey = good.convertToFormat(QImage::Format_RGB32);
    grey.setPixel(SheetPixel(sheet, 17, 5, 9), qRgb(0x80, 0x80, 0x80));
    sheets.append({"grey pixel inside a glyph", PngBytes(grey),
                   QStringLiteral("Glyph 17 at 00000194, pixel (5, 9), picture pixel (40, 88) is #808080, neither "
                                  "clearly dark (ink) nor clearly light (blank).")});

    QImage odd = good;
    const QPoint corner = SheetPixel(sheet, 2, 4, 6);
    const bool ink = odd.pixelIndex(corner) == odd.colorTable().indexOf(SheetInk);
    odd.setPixel(corner + QPoint(2, 1), static_cast<uint>(odd.colorTable().indexOf(ink ? SheetBlank : SheetInk)));
    sheets.append({"scaled block with one odd pixel", PngBytes(odd),
                   QStringLiteral("Glyph 2 at 00000068, pixel (4, 6), picture pixel (64, 19) differs from the rest of "
                                  "its 3 × 3 block.")});

    QImage moreGlyphs = good;
    moreGlyphs.setText(QStringLiteral("Count"), QStringLiteral("40"));
    sheets.append({"text says more glyphs than drawn", PngBytes(moreGlyphs),
                   QStringLiteral("The picture is 399 × 121 pixels, but a sheet of 40 glyphs of 8 × 20 pixels in 16 columns at "
                                  "scale 3 is 399 × 182 pixels.")});
    QImage otherScale = good;
    otherScale.setText(QStringLiteral("Scale"), QStringLiteral("1"));
    sheets.append({"text says another scale", PngBytes(otherScale),
                   QStringLiteral("The picture is 399 × 121 pixels, but a sheet of 20 glyphs of 8 × 20 pixels in 16 columns at "
                                  "scale 1 is 143 × 41 pixels.")});
    QImage badWidth = good;
    badWidth.setText(QStringLiteral("Glyph Width"), QStringLiteral("12"));
    sheets.append({"text gives a width the editor has not", PngBytes(badWidth),
                   QStringLiteral("The glyph width 12 is not 8, 16, 24 or 32 pixels.")});
    QImage badLayout = good;
    badLayout.setText(QStringLiteral("Layout"), QStringLiteral("ROW"));
    sheets.append({"text gives an unknown layout", PngBytes(badLayout),
                   QStringLiteral("The sheet's text gives \"Layout\" as \"ROW\", which is not \"ORD\" or \"SUB\".")});
    QImage badOffset = good;
    badOffset.setText(QStringLiteral("Offset"), QStringLiteral("0x40"));
    sheets.append({"text gives an offset that is no address", PngBytes(badOffset),
                   QStringLiteral("The sheet's text gives \"Offset\" as \"0x40\", which is not a hexadecimal address.")});
    QImage badScale = good;
    badScale.setText(QStringLiteral("Scale"), QStringLiteral("three"));
    sheets.append({"text gives a scale that is no number", PngBytes(badScale),
                   QStringLiteral("The sheet's text gives \"Scale\" as \"three\", which is not a number.")});
    QImage partText = WithoutText(good);
    for (const QString& key : {QStringLiteral("Offset"), QStringLiteral("Layout"), QStringLiteral("Glyph Width")})
        partText.setText(key, good.text(key));
    sheets.append({"text without the height", PngBytes(partText),
                   QStringLiteral("The sheet's text has no \"Glyph Height\".")});
    return sheets;
}

// One PNG chunk: length, type, data and CRC, as the format frames it.
inline QByteArray PngChunk(const QByteArray& type, const QByteArray& data, std::uint32_t claimedLength)
{
    std::uint32_t table[256];
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char byte : type + data)
        crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    crc ^= 0xFFFFFFFFU;
    const auto number = [](std::uint32_t value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>(value >> (24 - 8 * i));
        return bytes;
    };
    return number(claimedLength) + type + data + number(crc);
}

inline QByteArray PngChunk(const QByteArray& type, const QByteArray& data)
{
    return PngChunk(type, data, static_cast<std::uint32_t>(data.size()));
}

// Sheets made to attack the reader, each with the message that refuses it
// before it costs more than its own size.
inline QList<BadSheet> HostileSheets()
{
    const FontSheet sheet = BadSheetBase();
    const std::vector<std::uint8_t> bytes = SheetPatternBytes(static_cast<std::size_t>(sheet.ByteCount()));
    const QImage good = BuildSheet(sheet, bytes);
    QList<BadSheet> sheets;

    // 68 bytes whose text chunk claims 2 GiB, which the decoder once
    // allocated before it found the file short.
    const QByteArray header = PngChunk("IHDR", QByteArray::fromHex("00000001000000010800000000"));
    const QByteArray huge = QByteArray::fromHex("89504e470d0a1a0a") + header
        + PngChunk("tEXt", QByteArray("Comment") + '\0' + QByteArray(19, 'x'), 0x7FFFFFFF).left(8 + 27);
    sheets.append({"a text chunk claiming 2 GiB", huge,
                   QStringLiteral("The PNG picture is damaged or cut short: its chunk \"tEXt\" at byte 33 claims "
                                  "2147483647 bytes, more than the 23 left in the file.")});

    // Indexed pixels past the three colours of the palette, which Qt pads.
    QImage pastPalette = good;
    const QPoint inGlyph = SheetPixel(sheet, 3, 1, 2);
    pastPalette.scanLine(inGlyph.y())[inGlyph.x()] = 7;
    sheets.append({"a pixel past the palette", PngBytes(pastPalette),
                   QStringLiteral("Glyph 3 at 0000007C, pixel (1, 2), picture pixel (78, 6) has the colour index 7, past the 3 "
                                  "colours of the picture's palette.")});

    // Fully transparent: white over white, black over black.
    QImage transparent(good.size(), QImage::Format_ARGB32);
    transparent.fill(qRgba(0xFF, 0xFF, 0xFF, 0));
    for (const QString& key : good.textKeys())
        transparent.setText(key, good.text(key));
    sheets.append({"a fully transparent sheet", PngBytes(transparent),
                   QStringLiteral("Glyph 0 at 00000040, pixel (0, 0), picture pixel (0, 0) is #00ffffff, too transparent "
                                  "to be clearly dark (ink) or clearly light (blank).")});

    // 36 million pixels in a few KiB: refused from its header alone.
    QImage large(6000, 6000, QImage::Format_Mono);
    large.fill(0);
    sheets.append({"a picture too large for a sheet", PngBytes(large),
                   QStringLiteral("The picture is 6000 × 6000 pixels, too large for a sheet: a sheet is at most 32767 pixels "
                                  "on a side and 33554432 pixels in all.")});
    return sheets;
}

} // namespace kavrel::test
