/*
 * Reads OpenType bitmap fonts through FreeType. OpenFace checks the sfnt signature, starts a
 * library and opens the bytes as a face. It refuses faces with outlines, without strikes, with too
 * many glyphs or without a Unicode map. ReadOtbFace lists the face's names and its distinct strike
 * sizes. ReadOtbStrike picks one strike by pixel size and renders each glyph reachable from the
 * Unicode map as a monochrome bitmap into a FontFile. Both open a fresh face over the caller's
 * bytes, which must stay alive while that face is used.
 */
#include "pictures/formats/otb.h"

#include <QCoreApplication>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace kavrel {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("Otb", text);
}

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// The face of an OTB's bytes, which must outlive it; empty after a refusal.
struct OpenedFace {
    // Declared before Font, so it is destroyed after it: the face is freed before the library that
    // made it.
    Library Owner;
    Face Font;
};

// Adds half a pixel before dropping the six fraction bits: 832 (13 px) gives 13, and 864 (13.5 px)
// gives 14.
int PixelsOf(FT_Pos value)
{
    // 26.6 fixed point, rounded.
    return static_cast<int>((value + 32) >> 6);
}

std::optional<OpenedFace> OpenFace(const QByteArray& bytes, QString* error)
{
    if (!IsSfnt(bytes)) {
        *error = Tr("The file is not an OpenType font.");
        return std::nullopt;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        *error = Tr("FreeType cannot be started.");
        return std::nullopt;
    }
    // The library is owned from here, so every early return below releases it; the face joins it
    // only once opened.
    OpenedFace opened{Library(library), nullptr};
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.constData()), static_cast<FT_Long>(bytes.size()), 0,
                           &face) != 0) {
        *error = Tr("The OpenType font is damaged: FreeType cannot open it.");
        return std::nullopt;
    }
    opened.Font.reset(face);
    // Checked after the face is owned, so each refusal from here on releases both face and
    // library.
    if (FT_IS_SCALABLE(face)) {
        *error = Tr("The font has outlines: it is a typeface, drawn by choosing it among the typefaces.");
        return std::nullopt;
    }
    if (face->num_fixed_sizes <= 0) {
        *error = Tr("The OpenType font has no bitmap strikes.");
        return std::nullopt;
    }
    // Uses the same bound that later caps how many glyphs ReadOtbStrike keeps.
    if (face->num_glyphs > MostFontGlyphs) {
        *error = Tr("The OpenType font claims %1 glyphs.").arg(face->num_glyphs);
        return std::nullopt;
    }
    // With the Unicode map selected, FT_Get_First_Char and FT_Get_Next_Char in ReadOtbStrike walk
    // Unicode code points.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        *error = Tr("The OpenType font has no Unicode character map.");
        return std::nullopt;
    }
    return opened;
}

} // namespace

bool IsSfnt(const QByteArray& bytes)
{
    // Compares the leading four bytes with the three tags accepted as starting an sfnt.
    return bytes.startsWith(QByteArray("\x00\x01\x00\x00", 4)) || bytes.startsWith("true") || bytes.startsWith("OTTO");
}

std::optional<OtbFace> ReadOtbFace(const QByteArray& bytes, QString* error)
{
    const std::optional<OpenedFace> opened = OpenFace(bytes, error);
    if (!opened)
        return std::nullopt;
    const FT_Face face = opened->Font.get();
    OtbFace result;
    // FreeType may leave these names null; they become empty strings.
    result.Names.Family = QString::fromUtf8(face->family_name ? face->family_name : "");
    result.Names.Style = QString::fromUtf8(face->style_name ? face->style_name : "");
    result.Names.Charset = QStringLiteral("ISO10646-1");
    // y_ppem is a strike's height in 26.6 fixed point. Sorting and dropping duplicates lists each
    // pixel size once, smallest first.
    for (int index = 0; index < face->num_fixed_sizes; ++index)
        result.PixelSizes.push_back(PixelsOf(face->available_sizes[index].y_ppem));
    std::ranges::sort(result.PixelSizes);
    result.PixelSizes.erase(std::unique(result.PixelSizes.begin(), result.PixelSizes.end()), result.PixelSizes.end());
    return result;
}

std::optional<FontFile> ReadOtbStrike(const QByteArray& bytes, int pixelSize, QString* error)
{
    const std::optional<OpenedFace> opened = OpenFace(bytes, error);
    if (!opened)
        return std::nullopt;
    const FT_Face face = opened->Font.get();
    int strike = -1;
    // The loop does not stop at a match, so when two strikes round to the same size the last one
    // is used.
    for (int index = 0; index < face->num_fixed_sizes; ++index) {
        if (PixelsOf(face->available_sizes[index].y_ppem) == pixelSize)
            strike = index;
    }
    if (strike < 0 || FT_Select_Size(face, strike) != 0) {
        *error = Tr("The font has no %1-pixel strike.").arg(pixelSize);
        return std::nullopt;
    }
    FontFile font;
    font.Format = QStringLiteral("OTB");
    // Metrics of the selected size. The descender is negative, so negating it adds the rows below
    // the baseline: ascender 11 and descender -3 give height 14.
    font.Ascent = std::clamp(PixelsOf(face->size->metrics.ascender), 0, LargestFontGlyphSide);
    font.Height = std::clamp(font.Ascent + PixelsOf(-face->size->metrics.descender), 1, LargestFontGlyphSide);
    // Glyph index to its place in font.Glyphs, as characters share glyphs.
    std::map<FT_UInt, std::size_t> placed;
    FT_UInt index = 0;
    // Walks the Unicode map in rising code order. A glyph index of 0 ends the walk, both for an
    // empty map and after the last character.
    for (FT_ULong character = FT_Get_First_Char(face, &index); index != 0; character = FT_Get_Next_Char(face, character, &index)) {
        // Codes past the last code point CharacterMap knows are dropped, and the walk goes on.
        if (character > CharacterMap::LastCodePoint)
            continue;
        // A glyph reached again through another character is not rendered twice; the character
        // joins the glyph already placed.
        if (const auto known = placed.find(index); known != placed.end()) {
            font.Glyphs[known->second].Characters.push_back(static_cast<char32_t>(character));
            continue;
        }
        // Stops at MostFontGlyphs distinct glyphs; later characters, even those of glyphs already
        // placed, are dropped.
        if (std::ssize(font.Glyphs) >= MostFontGlyphs)
            break;
        // A glyph the strike lacks is a character the font lacks.
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Glyphs rendered in another pixel mode, or larger than LargestFontGlyphSide on a side,
        // are skipped like missing ones.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || static_cast<int>(bitmap.width) > LargestFontGlyphSide ||
            static_cast<int>(bitmap.rows) > LargestFontGlyphSide)
            continue;
        FontGlyph glyph;
        const int width = static_cast<int>(bitmap.width);
        const int height = static_cast<int>(bitmap.rows);
        glyph.Bitmap = GlyphBitmap(width, height);
        for (int y = 0; y < height; ++y) {
            // A negative pitch stores the rows bottom up.
            const std::ptrdiff_t stored = bitmap.pitch >= 0 ? y : height - 1 - y;
            // Rows are abs(pitch) bytes apart, which may be more than the width needs. Each pixel
            // is one bit, most significant first, so x = 9 reads bit 6 of byte 1.
            const unsigned char* row = bitmap.buffer + stored * std::abs(bitmap.pitch);
            for (int x = 0; x < width; ++x)
                glyph.Bitmap.SetPixel(x, y, (row[x / 8] >> (7 - x % 8)) & 1);
        }
        glyph.Left = slot->bitmap_left;
        // bitmap_top counts rows from the baseline up to the top edge: with top 10 and height 13,
        // Bottom is -3, three rows below the baseline.
        glyph.Bottom = slot->bitmap_top - height;
        glyph.Characters.push_back(static_cast<char32_t>(character));
        // The font's width is the widest advance, rounded to whole pixels.
        font.Width = std::max(font.Width, PixelsOf(slot->advance.x));
        placed.emplace(index, font.Glyphs.size());
        font.Glyphs.push_back(std::move(glyph));
    }
    if (font.Glyphs.empty()) {
        *error = Tr("The font's %1-pixel strike holds no glyph.").arg(pixelSize);
        return std::nullopt;
    }
    // Clamped to at least 1, even when no glyph advances.
    font.Width = std::clamp(font.Width, 1, LargestFontGlyphSide);
    return font;
}

} // namespace kavrel
