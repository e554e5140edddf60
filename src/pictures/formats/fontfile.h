#pragma once

#include "core/glyphs/glyphmodel.h"
#include "pictures/charmap.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kavrel {

// A run of glyphs of the image on its way into a font file of another
// program: the glyphs as the image holds them, the code of the first one in
// Map, and the row letters stand on.
struct FontRun {
    GlyphGeometry Geometry;
    // Geometry.ByteCount() bytes a glyph, as the image stores them.
    std::vector<std::uint8_t> Bytes;
    std::int64_t FirstCode = 0;
    CharacterMap Map;
    // The cell row letters stand on; empty for the one the glyphs show.
    std::optional<int> Baseline;
    QString Name;

    int Count() const;
    GlyphBitmap Glyph(int index) const;
    // The character of a glyph; empty where the map has none.
    std::optional<char32_t> Character(int index) const;
    // The code of a glyph in the map; empty past the map's last code.
    std::optional<std::int64_t> Code(int index) const;
    // Baseline, or the one the glyphs show.
    int BaselineRow() const;
};

// One glyph of a font file: its pixels and where they sit against the
// baseline, as BDF's BBX puts it.
struct FontGlyph {
    GlyphBitmap Bitmap;
    // Columns from the pen's start to the bitmap's left edge.
    int Left = 0;
    // Rows from the baseline up to the bitmap's bottom edge (negative when
    // it reaches below the baseline).
    int Bottom = 0;
    std::vector<char32_t> Characters;
};

// A font file read: its glyphs, each with the characters it draws.
struct FontFile {
    int Width = 0;
    int Height = 0;
    // Rows above the baseline, the baseline's own row included.
    int Ascent = 0;
    std::vector<FontGlyph> Glyphs;
    QString Format;
};

// What names an installed bitmap font's face in a list of fonts.
struct FontNames {
    QString Family;
    // "Bold", "Medium", ...; "Oblique" or "Italic" added for a slanted one.
    QString Style;
    // 0 where the file does not say.
    int PixelSize = 0;
    // Average glyph width in pixels; 0 where the file does not say.
    int Width = 0;
    // CHARSET_REGISTRY-CHARSET_ENCODING, "ISO10646-1" for Unicode.
    QString Charset;
};

// The bottom ink row of the letters that stand on the baseline ("H", "X",
// "E", "x", "0"), or of all the glyphs when none of them is there; the
// last row for blank glyphs. `characterOf` names each glyph's character.
int BaselineOfInk(const std::vector<GlyphBitmap>& glyphs, const std::vector<std::optional<char32_t>>& characters);

// Bounds that keep a hostile file from taking memory without bound.
inline constexpr qint64 LargestFontFile = 64 * 1024 * 1024;
inline constexpr int LargestFontGlyphSide = 256;
inline constexpr int MostFontGlyphs = 1 << 20;

// The formats a run is written in.
enum class FontFormat { Bdf, Psf2, Psf1, CSource };
// By name ("bdf", "psf", "psf2", "psf1", "c") or by a file's suffix
// (".bdf", ".psf", ".psfu", ".c", ".h"); empty for anything else.
std::optional<FontFormat> FontFormatFromName(const QString& name);
std::optional<FontFormat> FontFormatFromPath(const QString& path);

// The file's bytes in `format`; empty, with the reason in `error`, when the
// run cannot be written so (a PSF 1 of other than 8-pixel-wide 256 or 512
// glyphs).
std::optional<QByteArray> WriteFontFile(FontFormat format, const FontRun& run, QString* error);

// Reads a BDF, PCF or PSF (1 or 2) font, plain or gzipped, from its bytes,
// whatever they are. `tableless` gives the characters of a PSF without a
// Unicode table: glyph i draws that map's code i.
std::optional<FontFile> ReadFontFile(const QByteArray& bytes, const CharacterMap& tableless, QString* error);
// True when the file's first bytes are a BDF's, a PCF's, a PSF's or gzip's; false
// without opening it for anything that is not a regular file.
bool LooksLikeFontFile(const QString& path);
// A font file's bytes, unpacked when gzipped; the file must be a regular
// file no larger than LargestFontFile, and so must what it unpacks to.
std::optional<QByteArray> LoadFontBytes(const QString& path, QString* error);
// ReadFontFile of a file, which must be a regular file no larger than
// LargestFontFile.
std::optional<FontFile> LoadFontFile(const QString& path, const CharacterMap& tableless, QString* error);

} // namespace kavrel
