#pragma once

#include "core/glyphs/glyphmodel.h"
#include "core/image/imagestream.h"
#include "pictures/charmap.h"

#include <QImage>
#include <QString>

#include <cstdint>

namespace kavrel {

inline constexpr int MinimumPreviewScale = 1;
inline constexpr int MaximumPreviewScale = 4;
// The longest line a preview draws, so its picture stays a bounded size
// (at most 1024 cells of 32 × 42 at scale 4: 131072 × 168 pixels).
inline constexpr int LongestPreviewText = 1024;

// Which glyphs of the image a line of text is drawn with: the glyph at
// SymbolAddress has code SymbolCode of Map, the next glyph the next code.
struct TextPreviewFont {
    GlyphGeometry Geometry;
    std::int64_t SymbolAddress = 0;
    char32_t SymbolCode = 32;
    CharacterMap Map{};
};

// A line of text drawn with the image's own glyphs, black on white, one
// cell per character side by side, each pixel `scale` x `scale`. A
// character the map has no code for, or whose glyph does not lie wholly
// inside the image, shows as a box outline. Reads each glyph it needs once;
// keeps nothing. An empty text, one of more than LongestPreviewText
// characters, or a picture memory cannot hold gives a null image.
QImage DrawTextPreview(ImageStream& image, const TextPreviewFont& font, const QString& text, int scale);

} // namespace kavrel
