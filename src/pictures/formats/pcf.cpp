/*
 * Reads PCF bitmap fonts from their bytes. PcfParser first reads the table directory after the
 * magic into a map keyed by table type. It then reads the properties, which give the charset and
 * names, followed by the metrics, bitmaps and encodings in that order. The bitmaps are counted and
 * sized by the metrics, and the encodings index the glyphs the bitmaps made. Each table is read
 * through a TableReader confined to the table's bounds, which turns any overrun into a failed flag
 * and zeros. PcfParser turns failures into a message in the caller's `error` and a false return.
 * ReadPcfNames stops after the properties.
 */
#include "pictures/formats/pcf.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>

namespace kavrel {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("Pcf", text);
}

constexpr char PcfMagic[] = "\x01" "fcp";
// Table types as the directory names them; each table is found by its type alone.
constexpr std::uint32_t Properties = 1 << 0;
constexpr std::uint32_t Metrics = 1 << 2;
constexpr std::uint32_t Bitmaps = 1 << 3;
constexpr std::uint32_t Encodings = 1 << 5;
// The table formats' low bits: row padding, byte and bit order, scan unit.
constexpr std::uint32_t FormatMask = 0xFFFFFF00;
// Compared with the format's bits above the low byte, which choose a table's layout.
constexpr std::uint32_t DefaultFormat = 0x000;
constexpr std::uint32_t CompressedMetrics = 0x100;
// Format-word bits: bit 2 selects big-endian integers, bit 3 selects most significant bit first
// within bitmap bytes.
constexpr std::uint32_t MostSignificantByteFirst = 1 << 2;
constexpr std::uint32_t MostSignificantBitFirst = 1 << 3;
// A table directory longer than this is no font's.
constexpr std::uint32_t MostTables = 64;
// An encodings entry holding this value maps no glyph.
constexpr std::uint16_t NoGlyph = 0xFFFF;

// A directory entry. Offset and Size count from the start of the file, and Size is clamped to the
// file's end when read.
struct Table {
    std::uint32_t Format = 0;
    qsizetype Offset = 0;
    qsizetype Size = 0;
};

// Reads integers from one table, in its byte order, never past its end:
// a read past it marks the reader as failed and gives 0.
class TableReader {
public:
    // A table starts with its format word, always little-endian, which
    // gives the order of the rest; the directory has none and is
    // little-endian throughout.
    TableReader(const QByteArray& bytes, const Table& table, bool hasFormat = true)
        : m_bytes(bytes), m_start(table.Offset), m_end(table.Offset + table.Size), m_at(table.Offset)
    {
        // The directory reader starts at its first byte; every other table's reader consumes the
        // format word first.
        if (!hasFormat)
            return;
        // Read little-endian whatever it says, since only its bit gives the order of what follows.
        m_format = static_cast<std::uint32_t>(Unsigned(4, false));
        m_bigEndian = (m_format & MostSignificantByteFirst) != 0;
    }

    std::uint32_t Format() const { return m_format; }
    bool Failed() const { return m_failed; }
    qsizetype At() const { return m_at; }
    // Gives 0 after a failure, so bounds computed from it reject any nonzero count.
    qsizetype Left() const { return m_failed ? 0 : m_end - m_at; }
    // A seek outside the table fails the reader. The position still moves, but every later read
    // returns 0.
    void Seek(qsizetype at)
    {
        if (at < m_start || at > m_end)
            m_failed = true;
        m_at = at;
    }
    // Used to pass padding; going past the table's end fails the reader.
    void Skip(qsizetype count) { Seek(m_at + count); }

    // U32 and U16 follow the table's byte order; U8 has none to follow.
    std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4, m_bigEndian)); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2, m_bigEndian)); }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1, false)); }

private:
    std::uint64_t Unsigned(int size, bool bigEndian)
    {
        // Refuses to read any byte past the table's end; once failed, the reader stays failed.
        if (m_failed || m_at < 0 || m_at + size > m_end) {
            m_failed = true;
            return 0;
        }
        std::uint64_t value = 0;
        // Builds the value most significant byte first, walking the bytes backwards for
        // little-endian: bytes 01 02 give 0x0201 little-endian and 0x0102 big-endian.
        for (int i = 0; i < size; ++i) {
            const auto byte = static_cast<std::uint8_t>(m_bytes[m_at + (bigEndian ? i : size - 1 - i)]);
            value = value << 8 | byte;
        }
        m_at += size;
        return value;
    }

    const QByteArray& m_bytes;
    qsizetype m_start;
    qsizetype m_end;
    qsizetype m_at;
    std::uint32_t m_format = 0;
    bool m_bigEndian = false;
    bool m_failed = false;
};

struct GlyphMetrics {
    int LeftBearing = 0;
    int RightBearing = 0;
    int Ascent = 0;
    int Descent = 0;
};

// Keeps what earlier steps found (tables, properties, glyph metrics) for the later steps. Each
// Read step returns false after recording its reason through Fail.
class PcfParser {
public:
    PcfParser(const QByteArray& bytes, QString* error) : m_bytes(bytes), m_error(error) {}

    bool ReadDirectory()
    {
        if (!IsPcf(m_bytes))
            return Fail(Tr("The file is not a PCF font."));
        // The directory follows the 4-byte magic and has no format word: a table count, then 16
        // bytes per table giving type, format, size and offset.
        TableReader reader(m_bytes, Table{0, 4, m_bytes.size() - 4}, false);
        const std::uint32_t count = reader.U32();
        if (reader.Failed())
            return Fail(Tr("The PCF font's table directory is cut short."));
        // A count of 0, or more than MostTables, is refused before any entry is read.
        if (count == 0 || count > MostTables)
            return Fail(Tr("The PCF font claims %1 tables.").arg(count));
        for (std::uint32_t index = 0; index < count; ++index) {
            const std::uint32_t type = static_cast<std::uint32_t>(reader.I32());
            Table table;
            table.Format = reader.U32();
            table.Size = reader.U32();
            table.Offset = reader.U32();
            if (reader.Failed())
                return Fail(Tr("The PCF font's table directory is cut short."));
            // Each table must hold at least its 4-byte format word inside the file.
            if (table.Offset < 0 || table.Offset + 4 > m_bytes.size())
                return Fail(Tr("A table of the PCF font lies outside the file."));
            // bdftopcf gives the last table a size rounded up past the
            // file's end; reads stop at the end all the same.
            table.Size = std::min(table.Size, m_bytes.size() - table.Offset);
            // emplace keeps the first table of a type when a type repeats.
            m_tables.emplace(type, table);
        }
        return true;
    }

    std::optional<Table> Find(std::uint32_t type, const QString& name)
    {
        const auto found = m_tables.find(type);
        if (found == m_tables.end()) {
            Fail(Tr("The PCF font has no %1 table.").arg(name));
            return std::nullopt;
        }
        return found->second;
    }

    bool ReadProperties()
    {
        const auto table = Find(Properties, Tr("properties"));
        if (!table)
            return false;
        TableReader reader(m_bytes, *table);
        // One entry is 9 bytes: a 4-byte name offset, a 1-byte string flag and a 4-byte value.
        // Bounding the count by the remaining bytes over 9 stops a damaged count from growing
        // `raws` past what the table holds.
        const std::int32_t count = reader.I32();
        if (count < 0 || count > reader.Left() / 9)
            return Fail(Tr("The PCF font's properties table is damaged."));
        struct Raw {
            std::int32_t Name;
            bool IsString;
            std::int32_t Value;
        };
        std::vector<Raw> raws;
        for (std::int32_t index = 0; index < count; ++index)
            raws.push_back({reader.I32(), reader.U8() != 0, reader.I32()});
        // Entries are padded to a 4-byte boundary: 5 entries take 45 bytes, and 3 more are
        // skipped.
        if (count % 4 != 0)
            reader.Skip(4 - count % 4);
        const std::int32_t stringsSize = reader.I32();
        // Also catches a failure in any entry read above, since a failed reader gives 0 and stays
        // failed.
        if (reader.Failed() || stringsSize < 0 || stringsSize > reader.Left())
            return Fail(Tr("The PCF font's properties table is damaged."));
        const QByteArray strings = m_bytes.mid(reader.At(), stringsSize);
        // Names and string values are offsets into the string pool, each ending at the next NUL.
        // An offset outside the pool, or a string with no NUL after it, gives empty.
        const auto text = [&strings](std::int32_t at) -> std::optional<QByteArray> {
            if (at < 0 || at >= strings.size())
                return std::nullopt;
            const qsizetype end = strings.indexOf('\0', at);
            if (end < 0)
                return std::nullopt;
            return strings.mid(at, end - at);
        };
        for (const Raw& raw : raws) {
            const auto name = text(raw.Name);
            // Numbers are kept as decimal text, so NumberProperty can read them back.
            const auto value = raw.IsString ? text(raw.Value) : std::optional(QByteArray::number(raw.Value));
            if (!name || !value)
                return Fail(Tr("A property of the PCF font points outside its strings."));
            // A name that appears twice keeps its last value.
            m_properties[*name] = *value;
        }
        return true;
    }

    QByteArray Property(const QByteArray& name) const
    {
        const auto found = m_properties.find(name);
        // A missing property gives an empty array, which NumberProperty's toInt then rejects.
        return found == m_properties.end() ? QByteArray() : found->second;
    }

    std::optional<int> NumberProperty(const QByteArray& name) const
    {
        bool ok = false;
        const int value = Property(name).toInt(&ok);
        return ok ? std::optional(value) : std::nullopt;
    }

    bool ReadMetrics()
    {
        const auto table = Find(Metrics, Tr("metrics"));
        if (!table)
            return false;
        TableReader reader(m_bytes, *table);
        // Only the format's high bits choose the layout; the low byte holds the order bits the
        // reader already used.
        const std::uint32_t kind = reader.Format() & FormatMask;
        const bool compressed = kind == CompressedMetrics;
        if (!compressed && kind != DefaultFormat)
            return Fail(Tr("The PCF font's metrics table is of an unknown kind."));
        // Compressed entries are 5 bytes with a 16-bit count; full entries are six 16-bit fields,
        // 12 bytes, with a 32-bit count.
        const int count = compressed ? reader.U16() : reader.I32();
        const int size = compressed ? 5 : 12;
        // The count is checked against the remaining bytes before any glyph is stored.
        if (count < 0 || count > MostFontGlyphs || count > reader.Left() / size)
            return Fail(Tr("The PCF font's metrics table is cut short."));
        for (int index = 0; index < count; ++index) {
            GlyphMetrics metrics;
            if (compressed) {
                // Each compressed byte is offset by 0x80: 0x83 gives 3 and 0x7E gives -2.
                metrics.LeftBearing = reader.U8() - 0x80;
                metrics.RightBearing = reader.U8() - 0x80;
                reader.U8(); // the advance
                metrics.Ascent = reader.U8() - 0x80;
                metrics.Descent = reader.U8() - 0x80;
            } else {
                metrics.LeftBearing = reader.I16();
                metrics.RightBearing = reader.I16();
                reader.I16();
                metrics.Ascent = reader.I16();
                metrics.Descent = reader.I16();
                reader.U16(); // attributes
            }
            // Size from the bearings: left 0, right 8, ascent 12 and descent 4 make an 8 × 16
            // glyph.
            const int width = metrics.RightBearing - metrics.LeftBearing;
            const int height = metrics.Ascent + metrics.Descent;
            if (width < 0 || height < 0 || width > LargestFontGlyphSide || height > LargestFontGlyphSide)
                return Fail(Tr("Glyph %1 of the PCF font is %2 × %3 pixels.").arg(index).arg(width).arg(height));
            m_metrics.push_back(metrics);
        }
        // Catches reads that failed partway through the loop; Fail returns false, so the
        // expression is false then.
        return !reader.Failed() || Fail(Tr("The PCF font's metrics table is cut short."));
    }

    // Needs ReadMetrics first: the bitmap count must equal the metrics count, and every glyph's
    // size comes from its metrics.
    bool ReadBitmaps(FontFile& font)
    {
        const auto table = Find(Bitmaps, Tr("bitmaps"));
        if (!table)
            return false;
        TableReader reader(m_bytes, *table);
        const std::uint32_t format = reader.Format();
        if ((format & FormatMask) != DefaultFormat)
            return Fail(Tr("The PCF font's bitmaps table is of an unknown kind."));
        const std::int32_t count = reader.I32();
        if (count != std::ssize(m_metrics))
            return Fail(Tr("The PCF font has %1 bitmaps for %2 glyphs.").arg(count).arg(m_metrics.size()));
        std::vector<std::uint32_t> offsets;
        for (std::int32_t index = 0; index < count; ++index)
            offsets.push_back(reader.U32());
        // One total data size for each of the four row paddings; the size for the table's own
        // padding is used.
        std::uint32_t sizes[4];
        for (std::uint32_t& size : sizes)
            size = reader.U32();
        if (reader.Failed())
            return Fail(Tr("The PCF font's bitmaps table is cut short."));
        // The low two bits choose row padding of 1, 2, 4 or 8 bytes; bits 4 and 5 choose the scan
        // unit.
        const int pad = 1 << (format & 3);
        const int unit = 1 << ((format >> 4) & 3);
        const std::uint32_t dataSize = sizes[format & 3];
        // Glyph offsets count from here, the first byte after the four sizes.
        const qsizetype data = reader.At();
        // Keeps the chosen data size inside the table, so glyph bounds checked against dataSize
        // stay inside the file.
        if (dataSize > static_cast<std::uint64_t>(reader.Left()) || unit > 4 || pad > 8)
            return Fail(Tr("The PCF font's bitmaps table is cut short."));
        const bool msbFirst = (format & MostSignificantBitFirst) != 0;
        // Bytes would swap within scan units of more than a byte when the
        // byte order is not the bit order; no installed font is stored so,
        // and bdftopcf's own files of that kind do not read back.
        if (unit > 1 && ((format & MostSignificantByteFirst) != 0) != msbFirst)
            return Fail(Tr("The PCF font's bitmaps are stored in %1-byte units in another byte order than bit order, "
                           "which is not read here.").arg(unit));
        for (std::int32_t index = 0; index < count; ++index) {
            const GlyphMetrics& metrics = m_metrics[static_cast<std::size_t>(index)];
            const int width = metrics.RightBearing - metrics.LeftBearing;
            const int height = metrics.Ascent + metrics.Descent;
            // Rows round up to whole padding units: width 10 with 4-byte padding gives (10 + 31) /
            // 32 × 4 = 4 bytes.
            const int rowBytes = (width + 8 * pad - 1) / (8 * pad) * pad;
            const std::uint64_t start = offsets[static_cast<std::size_t>(index)];
            // The whole glyph is checked against the data size before any pixel is read, in 64
            // bits so offset plus size cannot wrap.
            if (start + static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(height) > dataSize)
                return Fail(Tr("The bitmap of glyph %1 of the PCF font lies outside its table.").arg(index));
            FontGlyph glyph;
            glyph.Bitmap = GlyphBitmap(width, height);
            glyph.Left = metrics.LeftBearing;
            // The bitmap's bottom sits Descent rows below the baseline: descent 4 gives Bottom -4.
            glyph.Bottom = -metrics.Descent;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const auto byte = static_cast<std::uint8_t>(
                        m_bytes[data + static_cast<qsizetype>(start) + y * rowBytes + x / 8]);
                    // With least significant bit first, pixel 0 is bit 0 of its byte.
                    const int bit = msbFirst ? 7 - x % 8 : x % 8;
                    glyph.Bitmap.SetPixel(x, y, (byte >> bit) & 1);
                }
            }
            font.Glyphs.push_back(std::move(glyph));
        }
        return true;
    }

    // Needs ReadBitmaps first: glyph indices are checked against font.Glyphs.
    bool ReadEncodings(FontFile& font, const CharacterMap& map)
    {
        const auto table = Find(Encodings, Tr("encodings"));
        if (!table)
            return false;
        TableReader reader(m_bytes, *table);
        // Encodings form a grid of two-byte codes, columns giving the low byte and rows the high
        // byte, each kept within 0 to 255.
        const int firstColumn = reader.I16();
        const int lastColumn = reader.I16();
        const int firstRow = reader.I16();
        const int lastRow = reader.I16();
        reader.I16(); // the default character
        if (reader.Failed() || firstColumn < 0 || lastColumn > 255 || firstColumn > lastColumn || firstRow < 0 ||
            lastRow > 255 || firstRow > lastRow)
            return Fail(Tr("The PCF font's encodings table is damaged."));
        // Entries are stored row by row: row 0x01, column 0x41 gives code 0x141, which the map
        // turns into a character.
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const std::uint16_t glyph = reader.U16();
                if (reader.Failed())
                    return Fail(Tr("The PCF font's encodings table is cut short."));
                if (glyph == NoGlyph)
                    continue;
                if (glyph >= font.Glyphs.size())
                    return Fail(Tr("The PCF font's encodings point to glyph %1 of %2.").arg(glyph).arg(font.Glyphs.size()));
                // A code the map has no character for leaves the glyph unassigned; a glyph reached
                // from several codes collects each character.
                if (const auto character = map.CharacterOf(row << 8 | column))
                    font.Glyphs[glyph].Characters.push_back(*character);
            }
        }
        return true;
    }

    FontNames Names() const
    {
        FontNames names;
        names.Family = QString::fromLatin1(Property("FAMILY_NAME"));
        QString weight = QString::fromLatin1(Property("WEIGHT_NAME"));
        // SLANT "I" or "O" adds Italic or Oblique; trimming drops the leading space when there is
        // no weight.
        const QByteArray slant = Property("SLANT").toUpper();
        if (slant == "I")
            weight += QStringLiteral(" Italic");
        else if (slant == "O")
            weight += QStringLiteral(" Oblique");
        names.Style = weight.trimmed();
        names.PixelSize = NumberProperty("PIXEL_SIZE").value_or(0);
        // In tenths of a pixel.
        names.Width = (NumberProperty("AVERAGE_WIDTH").value_or(0) + 5) / 10;
        // When both properties are missing, this gives "-".
        names.Charset = QString::fromLatin1(Property("CHARSET_REGISTRY") + '-' + Property("CHARSET_ENCODING"));
        return names;
    }

    // Always returns false, so steps can end with `return Fail(...)`.
    bool Fail(const QString& text)
    {
        *m_error = text;
        return false;
    }

private:
    const QByteArray& m_bytes;
    QString* m_error;
    std::map<std::uint32_t, Table> m_tables;
    std::map<QByteArray, QByteArray> m_properties;
    std::vector<GlyphMetrics> m_metrics;
};

} // namespace

bool IsPcf(const QByteArray& bytes)
{
    // Compares the first four bytes with PcfMagic; fromRawData wraps the array without copying it.
    return bytes.startsWith(QByteArray::fromRawData(PcfMagic, 4));
}

std::optional<FontNames> ReadPcfNames(const QByteArray& bytes, QString* error)
{
    PcfParser parser(bytes, error);
    // Names need only the directory and the properties.
    if (!parser.ReadDirectory() || !parser.ReadProperties())
        return std::nullopt;
    return parser.Names();
}

std::optional<FontFile> ReadPcf(const QByteArray& bytes, QString* error)
{
    PcfParser parser(bytes, error);
    if (!parser.ReadDirectory() || !parser.ReadProperties())
        return std::nullopt;
    const FontNames names = parser.Names();
    // Split at the last dash: "ISO10646-1" gives "ISO10646" and "1".
    const qsizetype dash = names.Charset.lastIndexOf(QLatin1Char('-'));
    const std::optional<CharacterMap> map = CharacterMap::FromXCharset(names.Charset.left(dash), names.Charset.mid(dash + 1));
    if (!map) {
        *error = Tr("The font's charset %1 is not Unicode or a code page known here.").arg(names.Charset);
        return std::nullopt;
    }
    FontFile font;
    font.Format = QStringLiteral("PCF");
    // These steps run in this order because each uses what the one before it found.
    if (!parser.ReadMetrics() || !parser.ReadBitmaps(font) || !parser.ReadEncodings(font, *map))
        return std::nullopt;
    int ascent = 0;
    int descent = 0;
    // Fallback metrics from the glyphs: width is the farthest right edge, ascent the highest top
    // above the baseline, and descent the deepest bottom.
    for (const FontGlyph& glyph : font.Glyphs) {
        font.Width = std::max(font.Width, glyph.Left + glyph.Bitmap.Width());
        ascent = std::max(ascent, glyph.Bottom + glyph.Bitmap.Height());
        descent = std::max(descent, -glyph.Bottom);
    }
    // FONT_ASCENT and FONT_DESCENT override the derived values, clamped to 0 through
    // LargestFontGlyphSide; the height is kept at least 1.
    font.Ascent = std::clamp(parser.NumberProperty("FONT_ASCENT").value_or(ascent), 0, LargestFontGlyphSide);
    descent = std::clamp(parser.NumberProperty("FONT_DESCENT").value_or(descent), 0, LargestFontGlyphSide);
    font.Height = std::clamp(font.Ascent + descent, 1, LargestFontGlyphSide);
    font.Width = std::clamp(font.Width, 1, LargestFontGlyphSide);
    return font;
}

} // namespace kavrel
