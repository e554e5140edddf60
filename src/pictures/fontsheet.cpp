/*
 * Converts between a run of glyph bytes in an image and a PNG "sheet" picture of those glyphs, in
 * both directions. BuildSheet decodes each glyph, draws it scaled in a grid cell with an optional
 * label above, and writes the geometry into the PNG's text. Reading (LoadSheetFile, then
 * ReadSheetPng, then ReadSheetImage, or ReadSheetPicture for a picture already in memory) takes
 * the geometry from that text or from a fallback, checks the layout and picture size, and sorts
 * every pixel once into ink, blank or unclear. It then reads each cell, requiring each scaled
 * block to be of one tone, and encodes the glyphs back into bytes. FontSheet's layout methods
 * serve both directions, so a written sheet reads back cell for cell.
 */
#include "pictures/fontsheet.h"

#include "core/glyphs/glyphlayout.h"
#include "core/glyphs/hexaddress.h"
#include "core/image/imagestream.h"
#include "pictures/boundedpng.h"
#include "pictures/counttext.h"
#include "pictures/inkthreshold.h"
#include "pictures/sourcefile.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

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
// Only a labelled sheet has these, so every other sheet stays as it was.
const QString LabelWidthKey = QStringLiteral("Label Width");
const QString LabelHeightKey = QStringLiteral("Label Height");
constexpr int LabelPixelSize = 10;

// Colour-table indices of the built picture.
constexpr int InkIndex = 0;
// These are the slots of the three-entry colour table BuildSheet sets up, so each index names its
// colour there.
constexpr int BlankIndex = 1;
constexpr int GridIndex = 2;

constexpr std::int64_t MaxPictureSide = FontSheet::MaxSide;
constexpr std::int64_t MaxSheetPixels = FontSheet::MaxPixels;
// A sheet file larger than this is not a sheet this program wrote.
constexpr std::int64_t MaxSheetFileBytes = 256 * 1024 * 1024;

QString Tr(const char* text)
{
    return QCoreApplication::translate("FontSheet", text);
}

QString ColumnCountText(int columns)
{
    return CountText(columns, Tr("%1 column"), Tr("%1 columns"));
}

QString Address(std::int64_t offset)
{
    return QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(offset)));
}

enum class Tone : std::uint8_t { Ink, Blank, Unclear };

// Blends the colour over a grey background level, then asks for all channels at most 0x40 for ink
// and all at least 0xC0 for blank. Grey 100 at alpha 128 over white gives (100 × 128 + 255 × 127)
// / 255 = 177, which is neither, so it is unclear.
Tone ToneOver(QRgb colour, int background)
{
    const int alpha = qAlpha(colour);
    const auto over = [alpha, background](int channel) { return (channel * alpha + background * (255 - alpha)) / 255; };
    const int red = over(qRed(colour));
    const int green = over(qGreen(colour));
    const int blue = over(qBlue(colour));
    if (std::max({red, green, blue}) <= 0x40)
        return Tone::Ink;
    if (std::min({red, green, blue}) >= 0xC0)
        return Tone::Blank;
    return Tone::Unclear;
}

// Without a threshold, ink and blank must each be clearly so, so a smoothed
// or tinted pixel is never guessed at; nor is one so transparent that it
// would be ink over a dark background and blank over a light one. With one,
// the user has said where grey turns to ink.
Tone ToneOf(QRgb colour, std::optional<int> threshold)
{
    if (threshold)
        return IsInk(colour, *threshold) ? Tone::Ink : Tone::Blank;
    const Tone overWhite = ToneOver(colour, 255);
    // A fully transparent pixel is blank over white and ink over black, so the two disagree and it
    // counts as unclear.
    return overWhite == ToneOver(colour, 0) ? overWhite : Tone::Unclear;
}

bool IsIndexed(const QImage& picture)
{
    const QImage::Format format = picture.format();
    return format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

QString ColourName(QRgb colour)
{
    return QColor::fromRgba(colour).name(qAlpha(colour) == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// Why the picture pixel at `at` is neither ink nor blank. `paletteColours`
// counts the colours an indexed picture's file really gives.
QString UnclearPixelMessage(const QImage& picture, QPoint at, int paletteColours)
{
    // The limit is the smaller of the file's palette and Qt's table, because Qt pads a short
    // palette; an index past it is reported as such before its colour is looked at.
    if (IsIndexed(picture) && picture.pixelIndex(at) >= std::min(paletteColours, static_cast<int>(picture.colorCount())))
        return Tr("has the colour index %1, past the %2 colours of the picture's palette")
            .arg(picture.pixelIndex(at))
            .arg(std::min(paletteColours, static_cast<int>(picture.colorCount())));
    const QRgb colour = picture.pixel(at);
    // Both backgrounds gave a clear tone, so these must be different tones and transparency is the
    // cause; otherwise the colour itself is grey or tinted.
    if (ToneOver(colour, 255) != Tone::Unclear && ToneOver(colour, 0) != Tone::Unclear)
        return Tr("is %1, too transparent to be clearly dark (ink) or clearly light (blank)").arg(ColourName(colour));
    return Tr("is %1, neither clearly dark (ink) nor clearly light (blank)").arg(ColourName(colour));
}

QString OutOfMemoryMessage(const QImage& picture)
{
    return Tr("Out of memory reading the %1 × %2 pixel picture.").arg(picture.width()).arg(picture.height());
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
    // An invalid geometry is reported by the first reason that applies: the subtitle size, then
    // the width, then the height.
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
    if (!sheet.Label.isEmpty() &&
        (sheet.Label.width() > FontSheet::MaxLabelSide || sheet.Label.height() > FontSheet::MaxLabelSide))
        return Tr("A label of %1 × %2 pixels is larger than %3 on a side.")
            .arg(sheet.Label.width())
            .arg(sheet.Label.height())
            .arg(FontSheet::MaxLabelSide);
    // A QSize is null only at 0 × 0 but empty when either side is below 1, so this refuses labels
    // such as 0 × 5: a label is either absent (0 × 0) or at least 1 × 1.
    if (sheet.Label.width() < 0 || sheet.Label.height() < 0 || sheet.Label.isEmpty() != sheet.Label.isNull())
        return Tr("A label of %1 × %2 pixels has no room.").arg(sheet.Label.width()).arg(sheet.Label.height());
    // The same sizes as CellPitch and PictureSize work out, but in 64 bits, so a large count or
    // scale cannot overflow before the limits are checked. 256 glyphs of 8 × 16 in 16 columns at
    // scale 2 without labels: 16 × 17 - 1 = 271 wide, 16 × 33 - 1 = 527 high.
    const int columns = std::min(sheet.Columns, sheet.Count);
    const std::int64_t rows = (static_cast<std::int64_t>(sheet.Count) + columns - 1) / columns;
    const std::int64_t labelRows = sheet.Label.isEmpty() ? 0 : sheet.Label.height() + 1;
    const std::int64_t cellWidth = std::max<std::int64_t>(std::int64_t{geometry.WidthPixels()} * sheet.Scale, sheet.Label.width());
    const std::int64_t width = columns * (cellWidth + 1) - 1;
    const std::int64_t height = rows * (labelRows + std::int64_t{geometry.Height} * sheet.Scale + 1) - 1;
    if (width > MaxPictureSide || height > MaxPictureSide)
        return Tr("A sheet of %1 in %2 at scale %3 is %4 × %5 pixels, too large: more than %6 on a side.")
            .arg(GlyphCountText(sheet.Count), ColumnCountText(columns))
            .arg(sheet.Scale)
            .arg(width)
            .arg(height)
            .arg(MaxPictureSide);
    // Checked apart from the sides, since two sides within the limit can still multiply past the
    // pixel limit.
    if (width * height > MaxSheetPixels)
        return Tr("A sheet of %1 in %2 at scale %3 is %4 × %5 pixels, too large: more than %6 pixels in all, the most "
                  "a sheet can be read back with.")
            .arg(GlyphCountText(sheet.Count), ColumnCountText(columns))
            .arg(sheet.Scale)
            .arg(width)
            .arg(height)
            .arg(MaxSheetPixels);
    return QString();
}

std::optional<int> TextNumber(const QImage& picture, const QString& key, QString* error)
{
    // QImage::text gives a null string for a missing key, so a key present with empty text is told
    // apart and fails below as not a number.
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
    // A missing key and a value that does not parse as an address get different messages.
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
    // Each number is read only when the one before was, so `error` holds the first failure and
    // `scale` has a value only when all five were read.
    const auto height = width ? TextNumber(picture, HeightKey, error) : std::nullopt;
    const auto count = height ? TextNumber(picture, CountKey, error) : std::nullopt;
    const auto columns = count ? TextNumber(picture, ColumnsKey, error) : std::nullopt;
    const auto scale = columns ? TextNumber(picture, ScaleKey, error) : std::nullopt;
    if (!scale)
        return std::nullopt;
    // Only whole bytes are checked here; widths such as 40 pass and are refused later by
    // CheckLayout.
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
    // A sheet without label text has no labels.
    if (!picture.text(LabelWidthKey).isNull() || !picture.text(LabelHeightKey).isNull()) {
        const auto labelWidth = TextNumber(picture, LabelWidthKey, error);
        const auto labelHeight = labelWidth ? TextNumber(picture, LabelHeightKey, error) : std::nullopt;
        if (!labelHeight)
            return std::nullopt;
        sheet.Label = QSize(*labelWidth, *labelHeight);
    }
    return sheet;
}

// The tone of every picture pixel, row by row. An indexed picture, as
// sheets mostly are, is looked up through the `paletteColours` colours of
// its table (an index past them is unclear under any threshold); any other
// is converted a band of rows at a time, so reading never needs a second
// copy of the whole picture. Empty, with the reason in `error`, when memory
// runs out.
std::optional<std::vector<Tone>> TonesOf(const QImage& picture, int paletteColours, std::optional<int> threshold,
                                         QString* error)
{
    const auto toneOf = [threshold](QRgb colour) { return ToneOf(colour, threshold); };
    const auto width = static_cast<std::size_t>(picture.width());
    std::vector<Tone> tones;
    try {
        // One tone per pixel is allocated in one go; running out of memory on a huge picture
        // becomes an error message instead of ending the program.
        tones.resize(width * static_cast<std::size_t>(picture.height()), Tone::Unclear);
    } catch (const std::bad_alloc&) {
        *error = OutOfMemoryMessage(picture);
        return std::nullopt;
    }
    const auto row = [&](int y) { return tones.begin() + static_cast<std::ptrdiff_t>(width * static_cast<std::size_t>(y)); };
    if (IsIndexed(picture)) {
        // 256 entries cover every 8-bit index; entries past the colours the file really gives stay
        // unclear.
        std::array<Tone, 256> table;
        table.fill(Tone::Unclear);
        const QList<QRgb> colours = picture.colorTable();
        for (qsizetype index = 0; index < std::min<qsizetype>({colours.size(), paletteColours, 256}); ++index)
            table[static_cast<std::size_t>(index)] = toneOf(colours.at(index));
        if (picture.format() == QImage::Format_Indexed8) {
            for (int y = 0; y < picture.height(); ++y) {
                const uchar* line = picture.constScanLine(y);
                // An Indexed8 scan line holds one byte per pixel and is read directly; the one-bit
                // formats go through pixelIndex.
                std::transform(line, line + width, row(y), [&table](uchar index) { return table[index]; });
            }
        } else {
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    row(y)[x] = table[static_cast<std::size_t>(picture.pixelIndex(x, y))];
        }
        return tones;
    }
    constexpr int BandRows = 64;
    for (int top = 0; top < picture.height(); top += BandRows) {
        // Only a band of at most 64 rows is converted at a time, so the extra memory is one band
        // in ARGB32 (64 × width × 4 bytes). A null band means the copy or conversion ran out of
        // memory.
        const QImage band = picture.copy(0, top, picture.width(), std::min(BandRows, picture.height() - top))
                                .convertToFormat(QImage::Format_ARGB32);
        if (band.isNull()) {
            *error = OutOfMemoryMessage(picture);
            return std::nullopt;
        }
        for (int y = 0; y < band.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(band.constScanLine(y));
            std::transform(line, line + width, row(top + y), toneOf);
        }
    }
    return tones;
}

// Reads glyph `index` out of its cell, checking every picture pixel.
std::optional<GlyphBitmap> ReadCell(const QImage& picture, int paletteColours, const std::vector<Tone>& tones,
                                    const FontSheet& sheet, int index, QString* error)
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
            // Each glyph pixel is a Scale × Scale block, and every picture pixel of it must match
            // the block's top-left corner. An unclear pixel is reported first, at its own picture
            // position.
            const Tone tone = toneAt(corner);
            for (int dy = 0; dy < k; ++dy) {
                for (int dx = 0; dx < k; ++dx) {
                    const QPoint at = corner + QPoint(dx, dy);
                    const Tone here = toneAt(at);
                    if (here == Tone::Unclear) {
                        *error = GlyphPosition(sheet, index, x, y, at) + QLatin1Char(' ')
                            + UnclearPixelMessage(picture, at, paletteColours) + QLatin1Char('.');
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

// `paletteColours`: how many colours of an indexed picture's table its
// file really gives; Qt pads a short palette.
SheetContents ReadSheetImage(const QImage& source, const std::optional<FontSheet>& fallback, int paletteColours,
                             std::optional<int> threshold)
{
    if (source.isNull())
        return Refused(Tr("The picture is empty."));
    SheetContents contents;
    // Sheet text wins over the fallback, which is used only when the picture has none of the keys;
    // partial text fails in SheetFromText instead.
    if (HasSheetText(source)) {
        const auto sheet = SheetFromText(source, &contents.Error);
        // A failure of either leaves Error set and Bytes empty.
        if (!sheet || !ReadSheetOrigin(source, &contents.Origin, &contents.Error))
            return contents;
        contents.Sheet = *sheet;
    } else if (fallback) {
        contents.Sheet = *fallback;
    } else {
        contents = Refused(Tr("The picture carries no sheet text (offset, layout, width, height, count, columns, "
                              "scale), so its glyph geometry has to be given."));
        // Marks the one refusal that giving a geometry can cure.
        contents.LacksGeometry = true;
        return contents;
    }
    const FontSheet& sheet = contents.Sheet;
    if (QString error = CheckLayout(sheet); !error.isEmpty())
        return Refused(error);
    // The picture must be exactly the sheet's size; one that lost a single row is refused.
    if (source.size() != sheet.PictureSize()) {
        return Refused(Tr("The picture is %1 × %2 pixels, but a sheet of %3 of %4 × %5 pixels in %6 at scale %7 "
                          "is %8 × %9 pixels.")
                           .arg(source.width())
                           .arg(source.height())
                           .arg(GlyphCountText(sheet.Count))
                           .arg(sheet.Geometry.WidthPixels())
                           .arg(sheet.Geometry.Height)
                           .arg(ColumnCountText(std::min(sheet.Columns, sheet.Count)))
                           .arg(sheet.Scale)
                           .arg(sheet.PictureSize().width())
                           .arg(sheet.PictureSize().height()));
    }

    const std::optional<std::vector<Tone>> tones = TonesOf(source, paletteColours, threshold, &contents.Error);
    if (!tones)
        return contents;
    contents.Bytes.reserve(static_cast<std::size_t>(sheet.ByteCount()));
    for (int index = 0; index < sheet.Count; ++index) {
        const auto bitmap = ReadCell(source, paletteColours, *tones, sheet, index, &contents.Error);
        if (!bitmap) {
            // Cleared so that a failure never returns a partial run of bytes next to the error.
            contents.Bytes.clear();
            return contents;
        }
        const std::vector<std::uint8_t> glyph = EncodeGlyph(sheet.Geometry, *bitmap);
        contents.Bytes.insert(contents.Bytes.end(), glyph.begin(), glyph.end());
    }
    return contents;
}

} // namespace

int FontSheet::Rows() const
{
    // max(1, ...) keeps a Columns or Count below 1 from dividing by zero, and fewer glyphs than
    // columns fill just one short row. 300 glyphs in 16 columns take 19 rows.
    const int columns = std::max(1, std::min(Columns, Count));
    return (Count + columns - 1) / columns;
}

QSize FontSheet::CellSize() const
{
    return QSize(Geometry.WidthPixels() * Scale, Geometry.Height * Scale);
}

namespace {

// From one cell's left edge to the next's, and one row's top to the next's.
QSize CellPitch(const FontSheet& sheet)
{
    const QSize cell = sheet.CellSize();
    const int labelRows = sheet.Label.isEmpty() ? 0 : sheet.Label.height() + 1;
    // Each cell is as wide as the wider of the scaled glyph and the label, plus one pixel for the
    // grid line after it; a label sits above its cell with its own one-row line.
    return QSize(std::max(cell.width(), sheet.Label.width()) + 1, labelRows + cell.height() + 1);
}

} // namespace

QSize FontSheet::PictureSize() const
{
    const int columns = std::max(1, std::min(Columns, Count));
    const QSize pitch = CellPitch(*this);
    // The last column and row have no grid line after them, hence the -1: 16 columns at a pitch of
    // 17 give 271.
    return QSize(columns * pitch.width() - 1, Rows() * pitch.height() - 1);
}

std::int64_t FontSheet::ByteCount() const
{
    return static_cast<std::int64_t>(Count) * Geometry.ByteCount();
}

QPoint FontSheet::LabelOrigin(int index) const
{
    const int columns = std::max(1, std::min(Columns, Count));
    const QSize pitch = CellPitch(*this);
    // Glyphs run row by row, left to right.
    return QPoint((index % columns) * pitch.width(), (index / columns) * pitch.height());
}

QPoint FontSheet::CellOrigin(int index) const
{
    return LabelOrigin(index) + QPoint(0, Label.isEmpty() ? 0 : Label.height() + 1);
}

namespace {

QFont LabelFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(LabelPixelSize);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The label's text in ink on blank, cut to its box.
void DrawLabel(QImage& picture, QPoint at, QSize box, const QString& text)
{
    // Drawn on its own picture the size of the box, so text past the box is cut off, then split at
    // grey 128 into the ink and blank indices so the sheet keeps its three colours and the label
    // reads back as clear pixels.
    QImage drawn(box, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        painter.setFont(LabelFont());
        painter.setPen(Qt::black);
        // The text starts one pixel in, with its baseline at the font's ascent so its tops reach
        // the top of the box.
        painter.drawText(QPoint(1, QFontMetrics(painter.font()).ascent()), text);
    }
    for (int y = 0; y < box.height(); ++y) {
        uchar* line = picture.scanLine(at.y() + y) + at.x();
        for (int x = 0; x < box.width(); ++x)
            line[x] = qGray(drawn.pixel(x, y)) < 128 ? InkIndex : BlankIndex;
    }
}

} // namespace

std::vector<QString> SheetLabels(const CharacterMap& map, std::int64_t firstCode, int count)
{
    // Code 0x41 gives "41" under a non-Unicode map and "0041" under a Unicode one, each then
    // followed by the character when it can be shown.
    const int digits = map.IsUnicode() ? 4 : 2;
    std::vector<QString> labels;
    for (int index = 0; index < count; ++index) {
        const std::int64_t code = firstCode + index;
        QString label = QStringLiteral("%1").arg(code, digits, 16, QLatin1Char('0')).toUpper();
        const std::optional<char32_t> character = map.CharacterAt(index, firstCode);
        const QString text = character ? QString::fromUcs4(&*character, 1) : QString();
        // Only a printable, non-space character is added; unmapped codes, control codes and spaces
        // give the hex code alone.
        if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace())
            label += QLatin1Char(' ') + text;
        labels.push_back(label);
    }
    return labels;
}

FontSheet WithLabels(FontSheet sheet, const std::vector<QString>& labels)
{
    const QFontMetrics metrics(LabelFont());
    // Starts at 1 so an empty label list still gives a non-empty box; the +2 leaves a pixel on
    // each side of the text drawn from x = 1. Both sides are capped at MaxLabelSide so CheckLayout
    // accepts the result.
    int width = 1;
    for (const QString& label : labels)
        width = std::max(width, metrics.horizontalAdvance(label) + 2);
    sheet.Label = QSize(std::min(width, FontSheet::MaxLabelSide), std::min(metrics.height() + 1, FontSheet::MaxLabelSide));
    return sheet;
}

QImage BuildSheet(const FontSheet& sheet, std::span<const std::uint8_t> bytes, const QString& imageName,
                  const std::vector<QString>& labels)
{
    QImage picture(sheet.PictureSize(), QImage::Format_Indexed8);
    // A picture too large to allocate comes back null, without colours or text.
    if (picture.isNull())
        return picture;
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
        // Clamps each glyph's span to `bytes`, so glyphs past a short run decode from a shorter or
        // empty span instead of reading beyond it.
        const std::size_t start = std::min(bytes.size(), static_cast<std::size_t>(index) * glyphBytes);
        const GlyphBitmap bitmap = DecodeGlyph(geometry, bytes.subspan(start, std::min(glyphBytes, bytes.size() - start)));
        const QPoint origin = sheet.CellOrigin(index);
        for (int y = 0; y < geometry.Height * k; ++y) {
            uchar* line = picture.scanLine(origin.y() + y) + origin.x();
            for (int x = 0; x < geometry.WidthPixels() * k; ++x)
                line[x] = bitmap.Pixel(x / k, y / k) ? InkIndex : BlankIndex;
        }
        if (!sheet.Label.isEmpty())
            DrawLabel(picture, sheet.LabelOrigin(index), sheet.Label,
                      static_cast<std::size_t>(index) < labels.size() ? labels[static_cast<std::size_t>(index)] : QString());
    }

    // These are the keys SheetFromText reads, so a saved sheet reads back without a fallback
    // geometry; the label keys appear only on a labelled sheet.
    picture.setText(OffsetKey, Address(sheet.Offset));
    picture.setText(LayoutKey, QLatin1String(LayoutName(geometry.Layout)));
    picture.setText(WidthKey, QString::number(geometry.WidthPixels()));
    picture.setText(HeightKey, QString::number(geometry.Height));
    picture.setText(CountKey, QString::number(sheet.Count));
    // Columns is stored as given, not cut to Count; reading cuts it again in the same way.
    picture.setText(ColumnsKey, QString::number(sheet.Columns));
    picture.setText(ScaleKey, QString::number(sheet.Scale));
    picture.setText(SoftwareKey, QStringLiteral("Kavrel Font Editor " KAVREL_VERSION));
    if (!sheet.Label.isEmpty()) {
        picture.setText(LabelWidthKey, QString::number(sheet.Label.width()));
        picture.setText(LabelHeightKey, QString::number(sheet.Label.height()));
    }
    WriteSheetOrigin(picture, bytes, imageName);
    return picture;
}

bool HasSheetText(const QImage& picture)
{
    const QStringList keys = picture.textKeys();
    // Any one key is enough to treat the picture as a sheet; SheetFromText then asks for all of
    // them.
    return std::ranges::any_of(std::initializer_list<QString>{OffsetKey, LayoutKey, WidthKey, HeightKey, CountKey,
                                                              ColumnsKey, ScaleKey},
                               [&keys](const QString& key) { return keys.contains(key); });
}

SheetContents ReadSheetPicture(const QImage& source, const std::optional<FontSheet>& fallback,
                               std::optional<int> threshold)
{
    // There is no file here to count palette entries from, so the whole table Qt holds is taken as
    // the palette.
    return ReadSheetImage(source, fallback, static_cast<int>(source.colorCount()), threshold);
}

SheetContents ReadSheetPng(const QByteArray& png, const std::optional<FontSheet>& fallback, std::optional<int> threshold)
{
    // The decoder gets the sheet limits; a picture beyond them comes back marked TooLarge and is
    // refused with its size.
    const DecodedPng decoded = DecodePng(png, QSize(MaxPictureSide, MaxPictureSide), MaxSheetPixels);
    if (decoded.TooLarge) {
        return Refused(Tr("The picture is %1 × %2 pixels, too large for a sheet: a sheet is at most %3 pixels on a side "
                          "and %4 pixels in all.")
                           .arg(decoded.Size.width())
                           .arg(decoded.Size.height())
                           .arg(MaxPictureSide)
                           .arg(MaxSheetPixels));
    }
    if (!decoded.Error.isEmpty())
        return Refused(decoded.Error);
    return ReadSheetImage(decoded.Picture, fallback, decoded.PaletteColours, threshold);
}

std::optional<GlyphBitmap> ReadGlyphPicture(const QImage& source, QString* error, std::optional<int> threshold)
{
    if (source.isNull()) {
        *error = Tr("The picture is empty.");
        return std::nullopt;
    }
    // A picture of any size is one glyph at scale 1, one pixel per glyph pixel.
    const int paletteColours = static_cast<int>(source.colorCount());
    const std::optional<std::vector<Tone>> tones = TonesOf(source, paletteColours, threshold, error);
    if (!tones)
        return std::nullopt;
    GlyphBitmap bitmap(source.width(), source.height());
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const Tone tone = (*tones)[static_cast<std::size_t>(y) * static_cast<std::size_t>(source.width())
                                       + static_cast<std::size_t>(x)];
            if (tone == Tone::Unclear) {
                *error = Tr("Pixel (%1, %2) of the picture %3.")
                             .arg(x)
                             .arg(y)
                             .arg(UnclearPixelMessage(source, QPoint(x, y), paletteColours));
                return std::nullopt;
            }
            bitmap.SetPixel(x, y, tone == Tone::Ink);
        }
    }
    return bitmap;
}

int DefaultSheetCount(std::int64_t imageSize, std::int32_t offset, const GlyphGeometry& geometry)
{
    // At most DefaultCount, and fewer when the image ends before that many whole glyphs.
    return static_cast<int>(std::min<std::int64_t>(FontSheet::DefaultCount, WholeGlyphsToTheEnd(imageSize, offset, geometry)));
}

QString CheckSheetLayout(const FontSheet& sheet)
{
    return CheckLayout(sheet);
}

QString CheckSheetFits(const FontSheet& sheet, std::int64_t imageSize)
{
    if (sheet.Offset < 0)
        return Tr("The glyphs would start at %1, before the start of the image.").arg(Address(sheet.Offset));
    // 256 glyphs of 16 bytes at 0x1000 take bytes 0x1000 to 0x1FFF, so the image must be at least
    // 0x2000 bytes long.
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
    // The layout is checked before the fit, so an invalid geometry never sizes the buffer through
    // ByteCount.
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

SheetContents LoadSheetFile(const QString& path, const std::optional<FontSheet>& fallback, std::optional<int> threshold)
{
    // Read as Merge Block reads its source: a FIFO without a writer cannot
    // hang the reading, and nothing but a regular file, of a known size, is
    // read at all (a character device could feed bytes without end).
    const SourceFile source = ReadSourceFile(path, MaxSheetFileBytes);
    switch (source.Result) {
    case SourceFile::Outcome::Read: break;
    case SourceFile::Outcome::NotRegular: return Refused(NotRegularFileText(path, source.Mode));
    case SourceFile::Outcome::TooLarge:
        return Refused(Tr("%1 is %2 bytes, too large for a sheet (at most %3).").arg(path).arg(source.Size).arg(MaxSheetFileBytes));
    case SourceFile::Outcome::Missing:
    case SourceFile::Outcome::Unreadable:
        // A missing file and an unreadable one both report the system's text for the saved error
        // number.
        return Refused(Tr("Cannot read %1: %2.").arg(path, QString::fromLocal8Bit(std::strerror(source.Error))));
    }
    // A file cut meanwhile is read as far as it goes, and then refused as cut short.
    return ReadSheetPng(source.Bytes, fallback, threshold);
}

} // namespace kavrel
