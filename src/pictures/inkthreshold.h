#pragma once

#include <QRgb>

namespace kavrel {

// The one rule by which a grey pixel becomes ink or blank, for glyphs
// rendered from a font and for pictures pasted or imported with a
// threshold: a pixel is ink when its darkness reaches the threshold.
inline constexpr int LowestInkThreshold = 1;
inline constexpr int HighestInkThreshold = 255;
inline constexpr int DefaultInkThreshold = 128;

// 0 for white, 255 for black: the pixel's grey laid over white paper, so
// a transparent pixel is blank and a half-transparent black one half dark.
int InkDarkness(QRgb colour);
// `threshold` is clamped to LowestInkThreshold..HighestInkThreshold, so
// white is never ink and black always is.
bool IsInk(QRgb colour, int threshold);

} // namespace kavrel
