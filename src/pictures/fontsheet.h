#pragma once

#include "core/glyphs/glyphmodel.h"
#include "pictures/charmap.h"
#include "pictures/savepng.h"
#include "pictures/sheetorigin.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kavrel {

class ImageStream;

// A run of consecutive glyphs of one geometry and how a sheet picture lays
// them out: rows of `Columns` cells, each glyph pixel `Scale` x `Scale`
// picture pixels, a one-pixel grid line between cells. A labelled sheet
// has a box of Label pixels above each cell, a grid line between them,
// that says the glyph's code and character for the eye; import skips it.
struct FontSheet {
    GlyphGeometry Geometry;
    std::int32_t Offset = 0;
    int Count = 256;
    int Columns = 16;
    int Scale = 1;
    // Empty for a sheet without labels.
    QSize Label{0, 0};

    static constexpr int MaxScale = 8;
    static constexpr int MaxLabelSide = 256;
    // Most image editors and PNG tools stop at this side length.
    static constexpr int MaxSide = 32767;
    // What Qt's image reader decodes within its default allocation limit,
    // so that every sheet an export writes can be imported again.
    static constexpr std::int64_t MaxPixels = 32 * 1024 * 1024;
    static constexpr int DefaultCount = 256;
    static constexpr int DefaultColumns = 16;

    int Rows() const;
    QSize CellSize() const;
    QSize PictureSize() const;
    std::int64_t ByteCount() const;
    // Top-left picture pixel of the cell of glyph `index`, and of its label.
    QPoint CellOrigin(int index) const;
    QPoint LabelOrigin(int index) const;

    bool operator==(const FontSheet&) const = default;
};

// The sheet's three colours; the grid colour is neither clearly dark nor
// clearly light, so a grid pixel dragged into a glyph is refused on import.
inline constexpr QRgb SheetInk = 0xFF000000;
inline constexpr QRgb SheetBlank = 0xFFFFFFFF;
inline constexpr QRgb SheetGrid = 0xFF4080C0;

// An indexed picture in the three colours, carrying the layout in its text
// (offset, layout, width, height, count, columns, scale, program) and its
// origin (the bytes' CRC-32 and `imageName`) when `imageName` is given.
// `bytes` holds sheet.ByteCount() bytes; missing ones are blank.
// A labelled sheet draws `labels` (one a glyph) in its label boxes.
QImage BuildSheet(const FontSheet& sheet, std::span<const std::uint8_t> bytes, const QString& imageName = QString(),
                  const std::vector<QString>& labels = {});

// The labels of `count` glyphs whose first has code `firstCode` of `map`:
// the code in hexadecimal and, where the map gives one, the printable
// character ("41 A", "0416 Ж", "B0 ░").
std::vector<QString> SheetLabels(const CharacterMap& map, std::int64_t firstCode, int count);
// The sheet with label boxes that hold the widest of `labels`.
FontSheet WithLabels(FontSheet sheet, const std::vector<QString>& labels);

// What a sheet gives back: its layout and the glyph bytes, or one message
// saying what is wrong with it.
struct SheetContents {
    FontSheet Sheet;
    std::vector<std::uint8_t> Bytes;
    QString Error;
    // Refused only for want of a geometry: no sheet text and no fallback.
    bool LacksGeometry = false;
    // Empty for a sheet that does not say where it came from.
    std::optional<SheetOrigin> Origin;

    bool IsValid() const { return Error.isEmpty(); }
};

// The layout comes from the picture's text; `fallback` stands in for a
// picture without it, and without either the picture is refused. Without a
// `threshold` every pixel must be clearly ink or clearly blank; with one, a
// pixel is ink when it is as dark as the threshold (IsInk), and each block
// of a scaled sheet must still be all ink or all blank.
SheetContents ReadSheetPicture(const QImage& picture, const std::optional<FontSheet>& fallback,
                               std::optional<int> threshold = std::nullopt);
// The same for the bytes of a PNG file, which may be anything.
SheetContents ReadSheetPng(const QByteArray& png, const std::optional<FontSheet>& fallback,
                           std::optional<int> threshold = std::nullopt);
// True when the PNG carries a sheet's text.
bool HasSheetText(const QImage& picture);

// A plain picture, one picture pixel per glyph pixel, as one bitmap of its
// size; every pixel must be clearly ink or clearly blank, or be taken by
// `threshold` as ReadSheetPicture does.
std::optional<GlyphBitmap> ReadGlyphPicture(const QImage& picture, QString* error,
                                            std::optional<int> threshold = std::nullopt);

// Glyphs from `offset` on up to the end of the image, at most the default
// count; 0 when not even one fits.
int DefaultSheetCount(std::int64_t imageSize, std::int32_t offset, const GlyphGeometry& geometry);
// Empty when the sheet's picture can be drawn and read back (a geometry the
// editor knows, a size image editors take), otherwise why not.
QString CheckSheetLayout(const FontSheet& sheet);
// Empty when the sheet's bytes lie inside an image of `imageSize` bytes,
// otherwise the message that refuses it.
QString CheckSheetFits(const FontSheet& sheet, std::int64_t imageSize);

// The sheet's bytes from the image in one read, checked to lie inside it.
std::optional<std::vector<std::uint8_t>> ReadSheetBytes(ImageStream& image, const FontSheet& sheet,
                                                        QString* error);
// Reads and checks a sheet file.
SheetContents LoadSheetFile(const QString& path, const std::optional<FontSheet>& fallback,
                            std::optional<int> threshold = std::nullopt);

} // namespace kavrel
