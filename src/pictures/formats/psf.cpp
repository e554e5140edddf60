/*
 * Reads PC Screen Fonts of both versions into a FontFile, and writes a FontRun back as either
 * version. ReadPsf either checks the version 2 header or takes the fixed four-byte version 1
 * header. It then unpacks the glyph rows with RowsGlyph, and gives each glyph its characters from
 * the Unicode table or, when there is none, from the caller's CharacterMap. The writers pack each
 * glyph with GlyphRows and append a table with one entry per glyph. The format has no baseline, so
 * the reader derives one from the glyphs' ink and sets every glyph's Bottom from it.
 */
#include "pictures/formats/psf.h"

#include "pictures/counttext.h"

#include <QCoreApplication>
#include <QString>

#include <cstring>

namespace kavrel {

namespace {

constexpr std::uint8_t Psf1Magic[] = {0x36, 0x04};
constexpr std::uint8_t Psf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint8_t Psf1Has512 = 0x01;
// Version 1 mode bits: the first doubles the glyph count to 512, the second announces a Unicode
// table after the glyphs.
constexpr std::uint8_t Psf1HasTable = 0x02;
// In the 16-bit table the separator ends a glyph's entry, and the sequence marker starts combined
// sequences that run up to that separator.
constexpr std::uint16_t Psf1Separator = 0xFFFF;
constexpr std::uint16_t Psf1Sequence = 0xFFFE;
constexpr std::uint32_t Psf2HasTable = 0x01;
// These two byte values never occur in UTF-8 text, so a plain byte search finds them in the
// version 2 table.
constexpr std::uint8_t Psf2Separator = 0xFF;
constexpr std::uint8_t Psf2Sequence = 0xFE;
// The four magic bytes plus seven 32-bit little-endian fields, in the same layout WritePsf2 emits.
constexpr int Psf2HeaderSize = 32;

QString Tr(const char* text)
{
    return QCoreApplication::translate("Psf", text);
}

// Lowest byte first, so 32 is written as 20 00 00 00.
void AppendLittle32(QByteArray& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

// Builds the value from the highest byte down, so the byte at `at` ends up lowest. There is no
// bounds check: ReadPsf calls it only at offsets up to 28, after confirming the file holds 32
// bytes.
std::uint32_t Little32(const QByteArray& bytes, qsizetype at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Rows top to bottom, each padded to whole bytes, leftmost pixel in bit 7.
QByteArray GlyphRows(const GlyphBitmap& glyph)
{
    // For example, a width of 10 gives 2 bytes per row, and pixel x = 9 sets bit 0x80 >> 1 = 0x40
    // in the row's second byte.
    const int rowBytes = (glyph.Width() + 7) / 8;
    QByteArray rows(rowBytes * glyph.Height(), '\0');
    for (int y = 0; y < glyph.Height(); ++y) {
        for (int x = 0; x < glyph.Width(); ++x) {
            if (glyph.Pixel(x, y))
                rows[y * rowBytes + x / 8] = static_cast<char>(rows[y * rowBytes + x / 8] | (0x80 >> (x % 8)));
        }
    }
    return rows;
}

// The inverse of GlyphRows. It reads rowBytes * height bytes from `at` unchecked; ReadPsf's length
// test before its glyph loop covers every such read.
GlyphBitmap RowsGlyph(const QByteArray& bytes, qsizetype at, int width, int height)
{
    const int rowBytes = (width + 7) / 8;
    GlyphBitmap glyph(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            glyph.SetPixel(x, y, (static_cast<std::uint8_t>(bytes[at + y * rowBytes + x / 8]) & (0x80 >> (x % 8))) != 0);
    }
    return glyph;
}

// The characters of a glyph as the table lists them: each single one; the
// sequences (a letter with combining marks) have no single glyph code here.
std::vector<char32_t> DecodeUtf8Entries(const QByteArray& entry)
{
    std::vector<char32_t> characters;
    // Only what precedes the first sequence marker counts; with no marker, the whole entry does.
    const qsizetype sequence = entry.indexOf(static_cast<char>(Psf2Sequence));
    for (const uint code : QString::fromUtf8(entry.left(sequence < 0 ? entry.size() : sequence)).toUcs4()) {
        // Qt decodes malformed UTF-8 to U+FFFD, and those are skipped, so a broken entry yields
        // fewer characters rather than a refusal.
        if (code != 0xFFFD)
            characters.push_back(code);
    }
    return characters;
}

} // namespace

// Takes any width. Glyphs follow the 32-byte header directly, charSize bytes each, in run order.
QByteArray WritePsf2(const FontRun& run)
{
    const int width = run.Geometry.WidthPixels();
    const int height = run.Geometry.Height;
    // For example, 12 x 24 pixels gives 2 bytes per row, so 48 bytes per glyph.
    const int charSize = (width + 7) / 8 * height;
    QByteArray out;
    out.append(reinterpret_cast<const char*>(Psf2Magic), sizeof Psf2Magic);
    AppendLittle32(out, 0);
    AppendLittle32(out, Psf2HeaderSize);
    AppendLittle32(out, Psf2HasTable);
    AppendLittle32(out, static_cast<std::uint32_t>(run.Count()));
    AppendLittle32(out, static_cast<std::uint32_t>(charSize));
    AppendLittle32(out, static_cast<std::uint32_t>(height));
    AppendLittle32(out, static_cast<std::uint32_t>(width));
    for (int index = 0; index < run.Count(); ++index)
        out += GlyphRows(run.Glyph(index));
    // Each entry is the glyph's one character in UTF-8, or nothing when the run gives none,
    // followed by the separator. This keeps the number of entries equal to the number of glyphs.
    for (int index = 0; index < run.Count(); ++index) {
        if (const auto character = run.Character(index)) {
            const char32_t one[] = {*character};
            out += QString::fromUcs4(one, 1).toUtf8();
        }
        out.append(static_cast<char>(Psf2Separator));
    }
    return out;
}

std::optional<QByteArray> WritePsf1(const FontRun& run, QString* error)
{
    // Version 1 has no width or count field, only the 512 bit, so any other run is refused and the
    // message points to version 2.
    if (run.Geometry.WidthPixels() != 8 || (run.Count() != 256 && run.Count() != 512)) {
        *error = Tr("PSF 1 holds 256 or 512 glyphs 8 pixels wide; this run is %1 %2 pixels wide. "
                    "Choose PSF 2.")
                     .arg(GlyphCountText(run.Count()))
                     .arg(run.Geometry.WidthPixels());
        return std::nullopt;
    }
    QByteArray out;
    out.append(reinterpret_cast<const char*>(Psf1Magic), sizeof Psf1Magic);
    // The table flag is always set because a table always follows; the 512 flag is set only for a
    // 512-glyph run.
    out.append(static_cast<char>(Psf1HasTable | (run.Count() == 512 ? Psf1Has512 : 0)));
    // With 8-pixel rows each row is one byte, so this height byte is also the glyph size.
    out.append(static_cast<char>(run.Geometry.Height));
    for (int index = 0; index < run.Count(); ++index)
        out += GlyphRows(run.Glyph(index));
    // Little-endian, matching how ReadPsf assembles the 16-bit table codes.
    auto append16 = [&out](std::uint16_t value) {
        out.append(static_cast<char>(value & 0xFF));
        out.append(static_cast<char>(value >> 8));
    };
    for (int index = 0; index < run.Count(); ++index) {
        // The table holds 16-bit codes: characters past the BMP are left out.
        if (const auto character = run.Character(index); character && *character < Psf1Sequence)
            append16(static_cast<std::uint16_t>(*character));
        append16(Psf1Separator);
    }
    return out;
}

bool IsPsf(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray(reinterpret_cast<const char*>(Psf1Magic), sizeof Psf1Magic)) ||
           bytes.startsWith(QByteArray(reinterpret_cast<const char*>(Psf2Magic), sizeof Psf2Magic));
}

std::optional<FontFile> ReadPsf(const QByteArray& bytes, const CharacterMap& tableless, QString* error)
{
    FontFile font;
    qsizetype glyphsAt = 0;
    qsizetype count = 0;
    qsizetype charSize = 0;
    bool hasTable = false;
    bool wide = false; // version 2: UTF-8 table
    // Only the version 2 magic is tested; anything else is read as version 1, so the bytes are
    // expected to have passed IsPsf.
    if (bytes.startsWith(QByteArray(reinterpret_cast<const char*>(Psf2Magic), sizeof Psf2Magic))) {
        font.Format = QStringLiteral("PSF 2");
        // All seven header fields are read unconditionally, so a file shorter than 32 bytes must
        // be refused before any Little32 call.
        if (bytes.size() < Psf2HeaderSize) {
            *error = Tr("The PSF 2 header is cut short.");
            return std::nullopt;
        }
        const std::uint32_t headerSize = Little32(bytes, 8);
        const std::uint32_t flags = Little32(bytes, 12);
        const std::uint32_t length = Little32(bytes, 16);
        const std::uint32_t size = Little32(bytes, 20);
        const std::uint32_t height = Little32(bytes, 24);
        const std::uint32_t width = Little32(bytes, 28);
        if (width < 1 || height < 1 || width > LargestFontGlyphSide || height > LargestFontGlyphSide) {
            *error = Tr("The glyphs are %1 x %2 pixels; this program reads up to 256 x 256.").arg(width).arg(height);
            return std::nullopt;
        }
        // The stored glyph size must equal the padded rows: 10 x 20 pixels needs (10 + 7) / 8 * 20
        // = 40 bytes.
        if (size != (width + 7) / 8 * height) {
            *error = Tr("The glyph size %1 does not fit %2 x %3 pixels.").arg(size).arg(width).arg(height);
            return std::nullopt;
        }
        if (length < 1 || length > static_cast<std::uint32_t>(MostFontGlyphs)) {
            *error = Tr("The font claims %1 glyphs.").arg(length);
            return std::nullopt;
        }
        // Glyphs start at headerSize, so any header bytes past 32 are skipped, but that offset
        // must still lie within the file.
        if (headerSize < Psf2HeaderSize || headerSize > bytes.size()) {
            *error = Tr("The header size %1 does not fit the file.").arg(headerSize);
            return std::nullopt;
        }
        font.Width = static_cast<int>(width);
        font.Height = static_cast<int>(height);
        glyphsAt = headerSize;
        count = length;
        charSize = size;
        hasTable = (flags & Psf2HasTable) != 0;
        wide = true;
    } else {
        font.Format = QStringLiteral("PSF 1");
        // bytes[3] is the height; a zero height is refused with the short header.
        if (bytes.size() < 4 || bytes[3] == 0) {
            *error = Tr("The PSF 1 header is cut short or has no height.");
            return std::nullopt;
        }
        const auto mode = static_cast<std::uint8_t>(bytes[2]);
        font.Width = 8;
        font.Height = static_cast<std::uint8_t>(bytes[3]);
        glyphsAt = 4;
        // The glyph count comes only from the 512 bit.
        count = (mode & Psf1Has512) ? 512 : 256;
        charSize = font.Height;
        // Either of two mode bits marks a table.
        hasTable = (mode & (Psf1HasTable | 0x04)) != 0;
    }
    // This one test, shared by both versions, covers every RowsGlyph read below. The table is
    // checked piece by piece as it is parsed.
    if (glyphsAt + count * charSize > bytes.size()) {
        *error = Tr("The file ends before its %1.").arg(GlyphCountText(static_cast<std::int64_t>(count)));
        return std::nullopt;
    }
    font.Glyphs.resize(static_cast<std::size_t>(count));
    for (qsizetype index = 0; index < count; ++index) {
        FontGlyph& glyph = font.Glyphs[static_cast<std::size_t>(index)];
        glyph.Bitmap = RowsGlyph(bytes, glyphsAt + index * charSize, font.Width, font.Height);
        // Without a table, glyph index i gets the map's code i, if the map has a character for it.
        if (!hasTable) {
            if (const auto character = tableless.CharacterOf(index))
                glyph.Characters.push_back(*character);
        }
    }
    // The table begins right after the last glyph.
    qsizetype at = glyphsAt + count * charSize;
    if (hasTable) {
        for (qsizetype index = 0; index < count; ++index) {
            FontGlyph& glyph = font.Glyphs[static_cast<std::size_t>(index)];
            if (wide) {
                // A missing separator for any glyph refuses the whole font. Once `at` has reached
                // the end of the file, the search also finds none.
                const qsizetype end = bytes.indexOf(static_cast<char>(Psf2Separator), at);
                if (end < 0) {
                    *error = Tr("The Unicode table ends before glyph %1.").arg(index);
                    return std::nullopt;
                }
                glyph.Characters = DecodeUtf8Entries(bytes.mid(at, end - at));
                at = end + 1;
            } else {
                // Codes after a sequence marker belong to a combined sequence and are skipped
                // until the separator.
                bool inSequence = false;
                for (;;) {
                    // Each code needs two whole bytes; a table cut mid-entry is refused.
                    if (at + 2 > bytes.size()) {
                        *error = Tr("The Unicode table ends before glyph %1.").arg(index);
                        return std::nullopt;
                    }
                    const auto code = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                                                 static_cast<std::uint8_t>(bytes[at + 1]) << 8);
                    at += 2;
                    if (code == Psf1Separator)
                        break;
                    // Surrogate halves are not characters on their own and are dropped as well.
                    if (code == Psf1Sequence)
                        inSequence = true;
                    else if (!inSequence && (code < 0xD800 || code > 0xDFFF))
                        glyph.Characters.push_back(code);
                }
            }
        }
    }
    // The rows below the letters' feet: a PSF has no baseline of its own.
    std::vector<GlyphBitmap> bitmaps;
    // One representative character per glyph, or none, which is what BaselineOfInk is given.
    std::vector<std::optional<char32_t>> characters;
    for (const FontGlyph& glyph : font.Glyphs) {
        bitmaps.push_back(glyph.Bitmap);
        characters.push_back(glyph.Characters.empty() ? std::nullopt : std::optional(glyph.Characters.front()));
    }
    // BaselineOfInk looks at each glyph's first character; a glyph that also
    // draws "H" among others is found through the lookup below.
    for (std::size_t index = 0; index < font.Glyphs.size(); ++index) {
        // A glyph listing Greek capital Eta and then "H" is passed on as "H". When several of
        // "HXEx0" appear, the last one listed wins.
        for (const char32_t character : font.Glyphs[index].Characters) {
            if (std::u32string_view(U"HXEx0").find(character) != std::u32string_view::npos)
                characters[index] = character;
        }
    }
    // For example, a result of 11 for 16-row glyphs gives Ascent 12 and a Bottom of -4 for every
    // glyph.
    font.Ascent = BaselineOfInk(bitmaps, characters) + 1;
    const int bottom = font.Ascent - font.Height;
    for (FontGlyph& glyph : font.Glyphs)
        glyph.Bottom = bottom;
    return font;
}

} // namespace kavrel
