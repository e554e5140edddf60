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
    const QByteArray goodPng = SheetPng(good);
    QList<BadSheet> sheets;

    sheets.append({"one column short", SheetPng(good.copy(0, 0, good.width() - 1, good.height())),
                   QStringLiteral("The picture is 398 × 121 pixels, but 20 glyphs of 8 × 20 pixels in 16 columns at "
                                  "scale 3 make a sheet of 399 × 121 pixels.")});
    sheets.append({"cut short", goodPng.left(goodPng.size() / 2), QStringLiteral("The PNG picture is damaged or cut short.")});
    sheets.append({"not a PNG", QByteArray("GIF89a this is no sheet at all"), QStringLiteral("The file is not a PNG picture.")});

    QImage grey = good.convertToFormat(QImage::Format_RGB32);
    grey.setPixel(SheetPixel(sheet, 17, 5, 9), qRgb(0x80, 0x80, 0x80));
    sheets.append({"grey pixel inside a glyph", SheetPng(grey),
                   QStringLiteral("Glyph 17 at 00000194, pixel (5, 9), picture pixel (40, 88) is #808080, neither "
                                  "clearly dark (ink) nor clearly light (blank).")});

    QImage odd = good;
    const QPoint corner = SheetPixel(sheet, 2, 4, 6);
    const bool ink = odd.pixelIndex(corner) == odd.colorTable().indexOf(SheetInk);
    odd.setPixel(corner + QPoint(2, 1), static_cast<uint>(odd.colorTable().indexOf(ink ? SheetBlank : SheetInk)));
    sheets.append({"scaled block with one odd pixel", SheetPng(odd),
                   QStringLiteral("Glyph 2 at 00000068, pixel (4, 6), picture pixel (64, 19) differs from the rest of "
                                  "its 3 × 3 block.")});

    QImage moreGlyphs = good;
    moreGlyphs.setText(QStringLiteral("Count"), QStringLiteral("40"));
    sheets.append({"text says more glyphs than drawn", SheetPng(moreGlyphs),
                   QStringLiteral("The picture is 399 × 121 pixels, but 40 glyphs of 8 × 20 pixels in 16 columns at "
                                  "scale 3 make a sheet of 399 × 182 pixels.")});
    QImage otherScale = good;
    otherScale.setText(QStringLiteral("Scale"), QStringLiteral("1"));
    sheets.append({"text says another scale", SheetPng(otherScale),
                   QStringLiteral("The picture is 399 × 121 pixels, but 20 glyphs of 8 × 20 pixels in 16 columns at "
                                  "scale 1 make a sheet of 143 × 41 pixels.")});
    QImage badWidth = good;
    badWidth.setText(QStringLiteral("Glyph Width"), QStringLiteral("12"));
    sheets.append({"text gives a width the editor has not", SheetPng(badWidth),
                   QStringLiteral("The glyph width 12 is not 8, 16, 24 or 32 pixels.")});
    QImage badLayout = good;
    badLayout.setText(QStringLiteral("Layout"), QStringLiteral("ROW"));
    sheets.append({"text gives an unknown layout", SheetPng(badLayout),
                   QStringLiteral("The sheet's text gives \"Layout\" as \"ROW\", which is not \"ORD\" or \"SUB\".")});
    QImage badOffset = good;
    badOffset.setText(QStringLiteral("Offset"), QStringLiteral("0x40"));
    sheets.append({"text gives an offset that is no address", SheetPng(badOffset),
                   QStringLiteral("The sheet's text gives \"Offset\" as \"0x40\", which is not a hexadecimal address.")});
    QImage badScale = good;
    badScale.setText(QStringLiteral("Scale"), QStringLiteral("three"));
    sheets.append({"text gives a scale that is no number", SheetPng(badScale),
                   QStringLiteral("The sheet's text gives \"Scale\" as \"three\", which is not a number.")});
    QImage partText = WithoutText(good);
    for (const QString& key : {QStringLiteral("Offset"), QStringLiteral("Layout"), QStringLiteral("Glyph Width")})
        partText.setText(key, good.text(key));
    sheets.append({"text without the height", SheetPng(partText),
                   QStringLiteral("The sheet's text has no \"Glyph Height\".")});
    return sheets;
}

} // namespace kavrel::test
