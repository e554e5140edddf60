#include "pictures/fontsheet.h"

#include "core/glyphs/glyphlayout.h"
#include "core/glyphs/hexaddress.h"
#include "core/image/imagestream.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>

namespace kavrel {

namespace {

// PNG text keywords of a sheet. Not plain "Width" and "Height": ImageMagick
// takes those for its own properties and renames them when it saves.
const QString OffsetKey = QStringLiteral("Offset");
const QString LayoutKey = QStringLiteral("Layout");
const QString WidthKey = QStringLiteral("Glyph Width");
const QString HeightKey = QStringLiteral("Glyph Height");
const QString CountKey = QStringLiteral("Count");
const QString ColumnsKey = QStringLiteral("Columns");
const QString ScaleKey = QStringLiteral("Scale");
const QString SoftwareKey = QStringLiteral("Software");

// Colour-table indices of the built picture.
constexpr int InkIndex = 0;
constexpr int BlankIndex = 1;
constexpr int GridIndex = 2;

// Most image editors and PNG tools stop at this side length.
constexpr std::int64_t MaxPictureSide = 32767;
// A sheet file larger than this is not a sheet this program wrote.
constexpr qint64 MaxSheetFileBytes = 256 * 1024 * 1024;

QString Tr(const char* text)
{
    return QCoreApplication::translate("FontSheet", text);
}

QString Address(std::int64_t offset)
{
    return QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(offset)));
}

enum class Tone { Ink, Blank, Unclear };

// Composed over white, as the sheet's background is; ink and blank must
// each be clearly so, so a smoothed or tinted pixel is never guessed at.
Tone ToneOf(QRgb colour)
{
    const int alpha = qAlpha(colour);
    const auto over = [alpha](int channel) { return (channel * alpha + 255 * (255 - alpha)) / 255; };
    const int red = over(qRed(colour));
    const int green = over(qGreen(colour));
    const int blue = over(qBlue(colour));
    if (std::max({red, green, blue}) <= 0x40)
        return Tone::Ink;
    if (std::min({red, green, blue}) >= 0xC0)
        return Tone::Blank;
    return Tone::Unclear;
}

QString ColourName(QRgb colour)
{
    return QColor::fromRgba(colour).name(qAlpha(colour) == 255 ? QColor::HexRgb : QColor::HexArgb);
}

QString UnclearColourMessage(QRgb colour)
{
    return Tr("is %1, neither clearly dark (ink) nor clearly light (blank)").arg(ColourName(colour));
}

// Where one glyph pixel of a sheet lies, for messages.
QString GlyphPosition(const FontSheet& sheet, int index, int x, int y, QPoint picturePixel)
{
    return Tr("Glyph %1 at %2, pixel (%3, %4), picture pixel (%5, %6)")
        .arg(index)
        .arg(Address(sheet.Offset + static_cast<std::int64_t>(index) * sheet.Geometry.ByteCount()))
        .arg(x)
        .arg(y)
        .arg(picturePixel.x())
        .arg(picturePixel.y());
}

// Empty when the layout can be drawn: a glyph geometry the editor knows,
// and a picture of a size image editors take.
QString CheckLayout(const FontSheet& sheet)
{
    const GlyphGeometry& geometry = sheet.Geometry;
    if (!geometry.IsValid()) {
        if (geometry.Layout == GlyphLayout::Subtitle)
            return Tr("A subtitle glyph is 16 × 18 pixels, not %1 × %2.").arg(geometry.WidthPixels()).arg(geometry.Height);
        if (!IsGlyphWidth(geometry.WidthBytes))
            return Tr("The glyph width %1 is not 8, 16, 24 or 32 pixels.").arg(geometry.WidthPixels());
        return Tr("The glyph height %1 is not from %2 to %3 rows.").arg(geometry.Height).arg(MinimumHeight).arg(MaximumHeight);
    }
    if (sheet.Count < 1)
        return Tr("A sheet holds at least one glyph, not %1.").arg(sheet.Count);
    if (sheet.Columns < 1)
        return Tr("A sheet has at least one column, not %1.").arg(sheet.Columns);
    if (sheet.Scale < 1 || sheet.Scale > FontSheet::MaxScale)
        return Tr("The scale %1 is not from 1 to %2.").arg(sheet.Scale).arg(FontSheet::MaxScale);
    const int columns = std::min(sheet.Columns, sheet.Count);
    const std::int64_t rows = (static_cast<std::int64_t>(sheet.Count) + columns - 1) / columns;
    const std::int64_t width = columns * (std::int64_t{geometry.WidthPixels()} * sheet.Scale + 1) - 1;
    const std::int64_t height = rows * (std::int64_t{geometry.Height} * sheet.Scale + 1) - 1;
    if (width > MaxPictureSide || height > MaxPictureSide)
        return Tr("%1 glyphs in %2 columns at scale %3 make a picture of %4 × %5 pixels, more than %6 on a side.")
            .arg(sheet.Count)
            .arg(columns)
            .arg(sheet.Scale)
            .arg(width)
            .arg(height)
            .arg(MaxPictureSide);
    return QString();
}

std::optional<int> TextNumber(const QImage& picture, const QString& key, QString* error)
{
    const QString text = picture.text(key);
    if (text.isNull()) {
        *error = Tr("The sheet's text has no \"%1\".").arg(key);
        return std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) {
        *error = Tr("The sheet's text gives \"%1\" as \"%2\", which is not a number.").arg(key, text);
        return std::nullopt;
    }
    return value;
}

std::optional<FontSheet> SheetFromText(const QImage& picture, QString* error)
{
    const QString offsetText = picture.text(OffsetKey);
    const auto offset = ParseExactHexAddress(offsetText.toStdString());
    if (offsetText.isNull() || !offset) {
        *error = offsetText.isNull()
            ? Tr("The sheet's text has no \"%1\".").arg(OffsetKey)
            : Tr("The sheet's text gives \"%1\" as \"%2\", which is not a hexadecimal address.").arg(OffsetKey, offsetText);
        return std::nullopt;
    }
    const QString layoutName = picture.text(LayoutKey);
    const std::optional<GlyphLayout> layout = LayoutNamed(layoutName.toStdString());
    if (!layout) {
        *error = Tr("The sheet's text gives \"%1\" as \"%2\", which is not \"%3\" or \"%4\".")
                     .arg(LayoutKey, layoutName, QLatin1String(LayoutName(GlyphLayout::Ordinary)),
                          QLatin1String(LayoutName(GlyphLayout::Subtitle)));
        return std::nullopt;
    }
    const auto width = TextNumber(picture, WidthKey, error);
    const auto height = width ? TextNumber(picture, HeightKey, error) : std::nullopt;
    const auto count = height ? TextNumber(picture, CountKey, error) : std::nullopt;
    const auto columns = count ? TextNumber(picture, ColumnsKey, error) : std::nullopt;
    const auto scale = columns ? TextNumber(picture, ScaleKey, error) : std::nullopt;
    if (!scale)
        return std::nullopt;
    if (*width % 8 != 0) {
        *error = Tr("The glyph width %1 is not 8, 16, 24 or 32 pixels.").arg(*width);
        return std::nullopt;
    }
    FontSheet sheet;
    sheet.Geometry = GlyphGeometry{*layout, *width / 8, *height};
    sheet.Offset = *offset;
    sheet.Count = *count;
    sheet.Columns = *columns;
    sheet.Scale = *scale;
    return sheet;
}

// The tone of every picture pixel, row by row. An indexed picture, as
// sheets mostly are, is looked up through its colour table.
std::vector<Tone> TonesOf(const QImage& picture)
{
    const auto width = static_cast<std::size_t>(picture.width());
    std::vector<Tone> tones(width * static_cast<std::size_t>(picture.height()));
    if (picture.format() == QImage::Format_Indexed8) {
        std::vector<Tone> table;
        for (const QRgb colour : picture.colorTable())
            table.push_back(ToneOf(colour));
        table.resize(256, Tone::Unclear);
        for (int y = 0; y < picture.height(); ++y) {
            const uchar* line = picture.constScanLine(y);
            std::transform(line, line + width, tones.begin() + static_cast<std::ptrdiff_t>(width * y),
                           [&table](uchar index) { return table[index]; });
        }
        return tones;
    }
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        std::transform(line, line + width, tones.begin() + static_cast<std::ptrdiff_t>(width * y), ToneOf);
    }
    return tones;
}

// Reads glyph `index` out of its cell, checking every picture pixel.
std::optional<GlyphBitmap> ReadCell(const QImage& picture, const std::vector<Tone>& tones, const FontSheet& sheet,
                                    int index, QString* error)
{
    const GlyphGeometry& geometry = sheet.Geometry;
    const QPoint origin = sheet.CellOrigin(index);
    const int k = sheet.Scale;
    const auto toneAt = [&](QPoint at) {
        return tones[static_cast<std::size_t>(at.y()) * static_cast<std::size_t>(picture.width())
                     + static_cast<std::size_t>(at.x())];
    };
    GlyphBitmap bitmap(geometry.WidthPixels(), geometry.Height);
    for (int y = 0; y < geometry.Height; ++y) {
        for (int x = 0; x < geometry.WidthPixels(); ++x) {
            const QPoint corner = origin + QPoint(x * k, y * k);
            const Tone tone = toneAt(corner);
            for (int dy = 0; dy < k; ++dy) {
                for (int dx = 0; dx < k; ++dx) {
                    const QPoint at = corner + QPoint(dx, dy);
                    const Tone here = toneAt(at);
                    if (here == Tone::Unclear) {
                        *error = GlyphPosition(sheet, index, x, y, at) + QLatin1Char(' ')
                            + UnclearColourMessage(picture.pixel(at)) + QLatin1Char('.');
                        return std::nullopt;
                    }
                    if (here != tone) {
                        *error = GlyphPosition(sheet, index, x, y, at)
                            + Tr(" differs from the rest of its %1 × %1 block.").arg(k);
                        return std::nullopt;
                    }
                }
            }
            bitmap.SetPixel(x, y, tone == Tone::Ink);
        }
    }
    return bitmap;
}

SheetContents Refused(const QString& error)
{
    SheetContents contents;
    contents.Error = error;
    return contents;
}

} // namespace

int FontSheet::Rows() const
{
    const int columns = std::max(1, std::min(Columns, Count));
    return (Count + columns - 1) / columns;
}

QSize FontSheet::CellSize() const
{
    return QSize(Geometry.WidthPixels() * Scale, Geometry.Height * Scale);
}

QSize FontSheet::PictureSize() const
{
    const int columns = std::max(1, std::min(Columns, Count));
    const QSize cell = CellSize();
    return QSize(columns * (cell.width() + 1) - 1, Rows() * (cell.height() + 1) - 1);
}

std::int64_t FontSheet::ByteCount() const
{
    return static_cast<std::int64_t>(Count) * Geometry.ByteCount();
}

QPoint FontSheet::CellOrigin(int index) const
{
    const int columns = std::max(1, std::min(Columns, Count));
    const QSize cell = CellSize();
    return QPoint((index % columns) * (cell.width() + 1), (index / columns) * (cell.height() + 1));
}

QImage BuildSheet(const FontSheet& sheet, std::span<const std::uint8_t> bytes)
{
    QImage picture(sheet.PictureSize(), QImage::Format_Indexed8);
    QList<QRgb> colours(3);
    colours[InkIndex] = SheetInk;
    colours[BlankIndex] = SheetBlank;
    colours[GridIndex] = SheetGrid;
    picture.setColorTable(colours);
    // Grid lines, and the unused cells of a last row that is not full.
    picture.fill(GridIndex);

    const GlyphGeometry& geometry = sheet.Geometry;
    const auto glyphBytes = static_cast<std::size_t>(geometry.ByteCount());
    const int k = sheet.Scale;
    for (int index = 0; index < sheet.Count; ++index) {
        const std::size_t start = std::min(bytes.size(), static_cast<std::size_t>(index) * glyphBytes);
        const GlyphBitmap bitmap = DecodeGlyph(geometry, bytes.subspan(start, std::min(glyphBytes, bytes.size() - start)));
        const QPoint origin = sheet.CellOrigin(index);
        for (int y = 0; y < geometry.Height * k; ++y) {
            uchar* line = picture.scanLine(origin.y() + y) + origin.x();
            for (int x = 0; x < geometry.WidthPixels() * k; ++x)
                line[x] = bitmap.Pixel(x / k, y / k) ? InkIndex : BlankIndex;
        }
    }

    picture.setText(OffsetKey, Address(sheet.Offset));
    picture.setText(LayoutKey, QLatin1String(LayoutName(geometry.Layout)));
    picture.setText(WidthKey, QString::number(geometry.WidthPixels()));
    picture.setText(HeightKey, QString::number(geometry.Height));
    picture.setText(CountKey, QString::number(sheet.Count));
    picture.setText(ColumnsKey, QString::number(sheet.Columns));
    picture.setText(ScaleKey, QString::number(sheet.Scale));
    picture.setText(SoftwareKey, QStringLiteral("Kavrel Font Editor " KAVREL_VERSION));
    return picture;
}

QByteArray SheetPng(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(picture) ? png : QByteArray();
}

bool HasSheetText(const QImage& picture)
{
    const QStringList keys = picture.textKeys();
    return std::ranges::any_of(std::initializer_list<QString>{OffsetKey, LayoutKey, WidthKey, HeightKey, CountKey,
                                                              ColumnsKey, ScaleKey},
                               [&keys](const QString& key) { return keys.contains(key); });
}

SheetContents ReadSheetPicture(const QImage& source, const std::optional<FontSheet>& fallback)
{
    if (source.isNull())
        return Refused(Tr("The picture is empty."));
    SheetContents contents;
    if (HasSheetText(source)) {
        const auto sheet = SheetFromText(source, &contents.Error);
        if (!sheet)
            return contents;
        contents.Sheet = *sheet;
    } else if (fallback) {
        contents.Sheet = *fallback;
    } else {
        contents = Refused(Tr("The picture carries no sheet text (offset, layout, width, height, count, columns, "
                              "scale), so its glyph geometry has to be given."));
        contents.LacksGeometry = true;
        return contents;
    }
    const FontSheet& sheet = contents.Sheet;
    if (QString error = CheckLayout(sheet); !error.isEmpty())
        return Refused(error);
    if (source.size() != sheet.PictureSize()) {
        return Refused(Tr("The picture is %1 × %2 pixels, but %3 glyphs of %4 × %5 pixels in %6 columns at scale %7 "
                          "make a sheet of %8 × %9 pixels.")
                           .arg(source.width())
                           .arg(source.height())
                           .arg(sheet.Count)
                           .arg(sheet.Geometry.WidthPixels())
                           .arg(sheet.Geometry.Height)
                           .arg(std::min(sheet.Columns, sheet.Count))
                           .arg(sheet.Scale)
                           .arg(sheet.PictureSize().width())
                           .arg(sheet.PictureSize().height()));
    }

    const std::vector<Tone> tones = TonesOf(source);
    contents.Bytes.reserve(static_cast<std::size_t>(sheet.ByteCount()));
    for (int index = 0; index < sheet.Count; ++index) {
        const auto bitmap = ReadCell(source, tones, sheet, index, &contents.Error);
        if (!bitmap) {
            contents.Bytes.clear();
            return contents;
        }
        const std::vector<std::uint8_t> glyph = EncodeGlyph(sheet.Geometry, *bitmap);
        contents.Bytes.insert(contents.Bytes.end(), glyph.begin(), glyph.end());
    }
    return contents;
}

SheetContents ReadSheetPng(const QByteArray& png, const std::optional<FontSheet>& fallback)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (reader.format() != "png")
        return Refused(Tr("The file is not a PNG picture."));
    QImage picture;
    // A PNG ends with its IEND chunk: without it the file was cut short,
    // even where the decoder still returns the rows it got.
    static const QByteArray End = QByteArray::fromHex("0000000049454e44ae426082");
    if (!png.endsWith(End) || !reader.read(&picture))
        return Refused(Tr("The PNG picture is damaged or cut short."));
    return ReadSheetPicture(picture, fallback);
}

std::optional<GlyphBitmap> ReadGlyphPicture(const QImage& source, QString* error)
{
    if (source.isNull()) {
        *error = Tr("The picture is empty.");
        return std::nullopt;
    }
    const std::vector<Tone> tones = TonesOf(source);
    GlyphBitmap bitmap(source.width(), source.height());
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const Tone tone = tones[static_cast<std::size_t>(y) * static_cast<std::size_t>(source.width())
                                    + static_cast<std::size_t>(x)];
            if (tone == Tone::Unclear) {
                *error = Tr("Pixel (%1, %2) of the picture %3.").arg(x).arg(y).arg(UnclearColourMessage(source.pixel(x, y)));
                return std::nullopt;
            }
            bitmap.SetPixel(x, y, tone == Tone::Ink);
        }
    }
    return bitmap;
}

int DefaultSheetCount(std::int64_t imageSize, std::int32_t offset, const GlyphGeometry& geometry)
{
    return static_cast<int>(std::min<std::int64_t>(FontSheet::DefaultCount, WholeGlyphsToTheEnd(imageSize, offset, geometry)));
}

QString CheckSheetFits(const FontSheet& sheet, std::int64_t imageSize)
{
    if (sheet.Offset < 0)
        return Tr("The glyphs would start at %1, before the start of the image.").arg(Address(sheet.Offset));
    if (sheet.Offset + sheet.ByteCount() > imageSize) {
        return Tr("The glyphs' bytes from %1 to %2 run past the end of the image at %3.")
            .arg(Address(sheet.Offset))
            .arg(Address(sheet.Offset + sheet.ByteCount() - 1))
            .arg(Address(imageSize));
    }
    return QString();
}

std::optional<std::vector<std::uint8_t>> ReadSheetBytes(ImageStream& image, const FontSheet& sheet, QString* error)
{
    const auto size = image.Size();
    if (!size) {
        *error = Tr("The size of the image cannot be read.");
        return std::nullopt;
    }
    if (*error = CheckLayout(sheet); !error->isEmpty())
        return std::nullopt;
    if (*error = CheckSheetFits(sheet, *size); !error->isEmpty())
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(sheet.ByteCount()));
    if (!image.Read(sheet.Offset, bytes)) {
        *error = Tr("The image cannot be read.");
        return std::nullopt;
    }
    return bytes;
}

bool SaveSheetFile(const QString& path, const QImage& picture, QString* error)
{
    const QByteArray png = SheetPng(picture);
    QSaveFile file(path);
    if (png.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        *error = Tr("Cannot write %1: %2").arg(path, png.isEmpty() ? Tr("the picture cannot be made a PNG") : file.errorString());
        return false;
    }
    return true;
}

SheetContents LoadSheetFile(const QString& path, const std::optional<FontSheet>& fallback)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Refused(Tr("Cannot read %1: %2").arg(path, file.errorString()));
    if (file.size() > MaxSheetFileBytes)
        return Refused(Tr("%1 is too large for a sheet.").arg(path));
    const QByteArray png = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Refused(Tr("Cannot read %1: %2").arg(path, file.errorString()));
    return ReadSheetPng(png, fallback);
}

} // namespace kavrel
