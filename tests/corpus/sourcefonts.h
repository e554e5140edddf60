#pragma once

#include "core/glyphs/glyphmodel.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace kavrel::corpus {

// A bitmap font Debian ships, as pictures: glyph i is character code
// FirstCode + i (the rendered fonts start at the space).
struct SourceFont {
    QString Name;
    QString Design; // what the corpus is split by: one design never sits in both parts
    int Width = 0;  // the glyph cell in pixels
    int Height = 0;
    std::vector<GlyphBitmap> Glyphs;
    int FirstCode = 0;
};

// The first 256 glyphs of a BDF font, each in the font's bounding box with
// the baseline where the font puts it; codes without a glyph are blank.
std::optional<SourceFont> ParseBdf(const QByteArray& text, const QString& name);
// Characters `first` to `first + 255` of a Unifont .hex file (8x16 glyphs;
// wider ones and codes without a glyph are blank).
std::optional<SourceFont> ParseUnifontHex(const QByteArray& text, const QString& name, char32_t first);

// What the machine has: the console fonts (console-setup-linux), the X
// misc fonts (xfonts-base, read through pcf2bdf), Unifont (unifont) and
// DejaVu rendered without antialiasing at sizes from 6 to 42 pixels high.
// Missing packages give fewer fonts, never an error.
std::vector<SourceFont> ConsoleSourceFonts();
std::vector<SourceFont> BdfSourceFonts();
std::vector<SourceFont> UnifontSourceFonts();
std::vector<SourceFont> RenderedSourceFonts();
std::vector<SourceFont> AllSourceFonts();

} // namespace kavrel::corpus
