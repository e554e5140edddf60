/*
 * Moves fonts between byte streams and the glyph model. Reading spots gzip, PSF, BDF or PCF by
 * their first bytes and hands the bytes to the matching reader. Writing checks that the run has
 * glyphs, then hands it to the writer of the chosen format. Loading goes through LoadFontBytes,
 * which bounds the file's size and unpacks gzip once, and then through ReadFontFile. Errors travel
 * in the caller's `error` string, with the path put in front at each loading step. FontRun decodes
 * glyphs from its packed bytes on demand and derives a baseline from their ink when none is set.
 */
#include "pictures/formats/fontfile.h"

#include "pictures/formats/bdf.h"
#include "pictures/formats/csource.h"
#include "pictures/formats/pcf.h"
#include "pictures/formats/psf.h"
#include "pictures/sourcefile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <zlib.h>

#include <span>

namespace kavrel {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("FontFile", text);
}

bool IsGzip(const QByteArray& bytes)
{
    return bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0x1F && static_cast<std::uint8_t>(bytes[1]) == 0x8B;
}

// Unpacks a gzip stream, refusing one that unpacks past LargestFontFile.
std::optional<QByteArray> Gunzip(const QByteArray& packed)
{
    // Zero-initialized so zalloc, zfree and opaque are null and zlib uses its own allocator.
    z_stream stream{};
    // 16 + MAX_WBITS: a gzip header, not a bare zlib one.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray unpacked;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = static_cast<uInt>(packed.size());
    int status = Z_OK;
    char buffer[65536];
    // Each pass inflates into the 64 KiB buffer and appends whatever was written. The loop ends on
    // any status but Z_OK, and only Z_STREAM_END counts as success, so the size limit and a
    // cut-short stream are reported by forcing another status.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        unpacked.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        // Checked after each append, so the stream is refused as soon as the total passes
        // LargestFontFile, with at most one buffer held beyond it.
        if (unpacked.size() > LargestFontFile)
            status = Z_MEM_ERROR;
        else if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            status = Z_DATA_ERROR; // the stream ends before its end mark
    }
    // Runs on every path after a successful init, freeing zlib's state before the status is
    // judged.
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return unpacked;
}

// The bytes, unpacked once when they are gzip-packed.
std::optional<QByteArray> Unpacked(const QByteArray& bytes, QString* error)
{
    // Plain bytes pass through unchanged, so callers can call this whether or not the bytes are
    // packed.
    if (!IsGzip(bytes))
        return bytes;
    std::optional<QByteArray> unpacked = Gunzip(bytes);
    if (!unpacked) {
        *error = Tr("The file is gzip-packed, but does not unpack (or unpacks to more than 64 MiB).");
        return std::nullopt;
    }
    // Refusing a second layer keeps ReadFontFile's recursion to one level, since the bytes it
    // recurses on can no longer start as gzip.
    if (IsGzip(*unpacked)) {
        *error = Tr("The file is packed twice.");
        return std::nullopt;
    }
    return unpacked;
}

} // namespace

int FontRun::Count() const
{
    // Trailing bytes short of a whole glyph are not counted: 1000 bytes of 16-byte glyphs give 62.
    return static_cast<int>(Bytes.size() / static_cast<std::size_t>(Geometry.ByteCount()));
}

GlyphBitmap FontRun::Glyph(int index) const
{
    const auto glyphBytes = static_cast<std::size_t>(Geometry.ByteCount());
    // Glyph `index` takes ByteCount bytes starting at index × ByteCount; with 16-byte glyphs,
    // glyph 3 reads bytes 48 to 63.
    return DecodeGlyph(Geometry, std::span(Bytes).subspan(static_cast<std::size_t>(index) * glyphBytes, glyphBytes));
}

std::optional<char32_t> FontRun::Character(int index) const
{
    return Map.CharacterAt(index, FirstCode);
}

std::optional<std::int64_t> FontRun::Code(int index) const
{
    // Glyphs are numbered from FirstCode: with FirstCode 32, index 3 is code 35. The result is
    // empty below 0 or past the map's last code.
    const std::int64_t code = FirstCode + index;
    if (code < 0 || code > Map.LastCode())
        return std::nullopt;
    return code;
}

int FontRun::BaselineRow() const
{
    if (Baseline)
        return *Baseline;
    // Decodes every glyph of the run on each call, to look at its ink.
    std::vector<GlyphBitmap> glyphs;
    std::vector<std::optional<char32_t>> characters;
    for (int index = 0; index < Count(); ++index) {
        glyphs.push_back(Glyph(index));
        characters.push_back(Character(index));
    }
    return BaselineOfInk(glyphs, characters);
}

int BaselineOfInk(const std::vector<GlyphBitmap>& glyphs, const std::vector<std::optional<char32_t>>& characters)
{
    auto bottomInk = [](const GlyphBitmap& glyph) {
        // Scans rows from the bottom up and returns the first row with any set pixel, or -1 for a
        // blank glyph.
        for (int y = glyph.Height() - 1; y >= 0; --y) {
            for (int x = 0; x < glyph.Width(); ++x) {
                if (glyph.Pixel(x, y))
                    return y;
            }
        }
        return -1;
    };
    int standing = -1;
    int lowest = -1;
    for (std::size_t index = 0; index < glyphs.size(); ++index) {
        const int bottom = bottomInk(glyphs[index]);
        lowest = std::max(lowest, bottom);
        // A glyph with no entry in `characters`, or with an empty one, counts only toward the
        // lowest ink.
        const std::optional<char32_t> character = index < characters.size() ? characters[index] : std::nullopt;
        if (character && std::u32string_view(U"HXEx0").find(*character) != std::u32string_view::npos)
            standing = std::max(standing, bottom);
    }
    // Standing letters win over descenders: with "H" inked down to row 12 and "g" to row 15, the
    // result is 12. Without any listed letter it is the lowest ink over all glyphs, and with every
    // glyph blank it is the first glyph's last row.
    if (standing >= 0)
        return standing;
    if (lowest >= 0)
        return lowest;
    return glyphs.empty() ? 0 : glyphs.front().Height() - 1;
}

std::optional<FontFormat> FontFormatFromName(const QString& name)
{
    // Matching ignores case, so "BDF" and "Bdf" both give Bdf.
    const QString lower = name.toLower();
    if (lower == QLatin1String("bdf"))
        return FontFormat::Bdf;
    if (lower == QLatin1String("psf") || lower == QLatin1String("psf2") || lower == QLatin1String("psfu"))
        return FontFormat::Psf2;
    if (lower == QLatin1String("psf1"))
        return FontFormat::Psf1;
    if (lower == QLatin1String("c") || lower == QLatin1String("h"))
        return FontFormat::CSource;
    return std::nullopt;
}

std::optional<FontFormat> FontFormatFromPath(const QString& path)
{
    // Only the part after the last dot counts: "font.psf.gz" has the suffix "gz" and gives no
    // format, and a name without a dot gives none.
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? std::nullopt : FontFormatFromName(suffix);
}

std::optional<QByteArray> WriteFontFile(FontFormat format, const FontRun& run, QString* error)
{
    // Checked here so that no writer is handed an empty run.
    if (run.Count() == 0) {
        *error = Tr("There are no glyphs to write.");
        return std::nullopt;
    }
    switch (format) {
    case FontFormat::Bdf:
        return WriteBdf(run);
    case FontFormat::Psf2:
        return WritePsf2(run);
    case FontFormat::Psf1:
        return WritePsf1(run, error);
    case FontFormat::CSource:
        return WriteCSource(run);
    }
    // Reached only for a value outside the four enumerators.
    return std::nullopt;
}

std::optional<FontFile> ReadFontFile(const QByteArray& bytes, const CharacterMap& tableless, QString* error)
{
    // Gzip is unpacked and the result read again; Unpacked refuses a second layer, so this goes
    // one level deep.
    if (IsGzip(bytes)) {
        const std::optional<QByteArray> unpacked = Unpacked(bytes, error);
        return unpacked ? ReadFontFile(*unpacked, tableless, error) : std::nullopt;
    }
    // Signatures are tried in this order; bytes that match none get the error below.
    if (IsPsf(bytes))
        return ReadPsf(bytes, tableless, error);
    if (bytes.startsWith("STARTFONT "))
        return ReadBdf(bytes, error);
    if (IsPcf(bytes))
        return ReadPcf(bytes, error);
    *error = Tr("The file is not a BDF, PCF or PSF font.");
    return std::nullopt;
}

bool LooksLikeFontFile(const QString& path)
{
    // Read without blocking: a FIFO would wait for a writer. Both readers refuse it.
    const SourceFile source = ReadSourceStart(path, 16);
    // Only the first 16 bytes are read, which is enough for each signature checked. Any outcome
    // but Read, such as a missing or non-regular file, gives false.
    const QByteArray& start = source.Bytes;
    return source.Result == SourceFile::Outcome::Read
        && (IsGzip(start) || IsPsf(start) || IsPcf(start) || start.startsWith("STARTFONT "));
}

std::optional<QByteArray> LoadFontBytes(const QString& path, QString* error)
{
    const SourceFile source = ReadSourceFile(path, LargestFontFile);
    // Each outcome other than Read leaves its own message, already naming the path, and returns
    // empty.
    switch (source.Result) {
    case SourceFile::Outcome::Read: break;
    case SourceFile::Outcome::Missing: *error = Tr("The font %1 does not exist.").arg(path); return std::nullopt;
    case SourceFile::Outcome::NotRegular: *error = NotRegularFileText(path, source.Mode); return std::nullopt;
    case SourceFile::Outcome::TooLarge: *error = Tr("The font %1 is larger than 64 MiB.").arg(path); return std::nullopt;
    case SourceFile::Outcome::Unreadable: *error = Tr("The font %1 cannot be read.").arg(path); return std::nullopt;
    }
    // Unpacked's messages do not name the file, so the path is put in front of them here.
    std::optional<QByteArray> unpacked = Unpacked(source.Bytes, error);
    if (!unpacked)
        *error = Tr("%1: %2").arg(path, *error);
    return unpacked;
}

std::optional<FontFile> LoadFontFile(const QString& path, const CharacterMap& tableless, QString* error)
{
    const std::optional<QByteArray> bytes = LoadFontBytes(path, error);
    if (!bytes)
        return std::nullopt;
    // Reader errors get the path in front. Errors from LoadFontBytes already carry it and return
    // before this point.
    std::optional<FontFile> font = ReadFontFile(*bytes, tableless, error);
    if (!font)
        *error = Tr("%1: %2").arg(path, *error);
    return font;
}

} // namespace kavrel
