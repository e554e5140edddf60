#pragma once

#include "core/glyphs/glyphmodel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

namespace kavrel::test {

// Fonts and the data around them, made at test time from what the machine
// has installed: fonts rendered without antialiasing, Debian's console fonts,
// its libraries, compressed files and texts.

struct FixtureFont {
    QString Name;
    GlyphGeometry Geometry;
    QByteArray Bytes; // the glyphs in the editor's layout, back to back
    int Glyphs = 0;
};

// Characters `first` to `last` of `family` at `pixelSize`, one glyph each,
// centred in glyphs of `geometry`. Empty Bytes when the font is missing.
FixtureFont RenderedFont(const QString& family, int pixelSize, bool bold, const GlyphGeometry& geometry,
                         char32_t first, char32_t last);

// `count` glyphs from glyph `first` on of a console font
// (/usr/share/consolefonts/NAME.psf.gz), in the ordinary layout as wide as
// the font needs, or in the subtitle layout. Empty Bytes when it is missing.
FixtureFont ConsoleFont(const QString& name, GlyphLayout layout, int first, int count);

enum class Filler {
    MachineCode,
    Compressed,
    Utf8Text,
    Utf16Text,
    NumberTable,
    ZeroFill,
    OnesFill,
};

// `size` bytes of the kind, taken from `variant`'s place in their source.
QByteArray FillerBytes(Filler kind, qsizetype size, int variant = 0);
QString FillerName(Filler kind);

// The bytes of `bytes`, as the finder's stages take them.
std::span<const std::uint8_t> Bytes(const QByteArray& bytes);
// `size` bytes of std::mt19937(seed)'s raw output, each masked with `mask`.
QByteArray RandomBytes(qsizetype size, unsigned seed, std::uint8_t mask = 0xff);

} // namespace kavrel::test
