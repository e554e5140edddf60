#pragma once

#include "pictures/formats/fontfile.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace kavrel {

// OpenType bitmap fonts (OTB: an sfnt of bitmap strikes and no outlines),
// as fonts-terminus-otb installs them, read through FreeType one strike at
// a time, each glyph monochrome and unscaled, as the strike stores it.
bool IsSfnt(const QByteArray& bytes);

// The face's names and the pixel sizes of its strikes, smallest first.
struct OtbFace {
    FontNames Names;
    std::vector<int> PixelSizes;
};

// Refuses a font with outlines (a typeface, which Qt draws) and one
// without strikes or without a Unicode character map.
std::optional<OtbFace> ReadOtbFace(const QByteArray& bytes, QString* error);
// The strike of `pixelSize` pixels.
std::optional<FontFile> ReadOtbStrike(const QByteArray& bytes, int pixelSize, QString* error);

} // namespace kavrel
