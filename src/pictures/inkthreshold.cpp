/*
 * Measures a pixel's darkness after laying it over white, and treats it as ink when that darkness
 * reaches a threshold clamped to the allowed range.
 */
#include "pictures/inkthreshold.h"

#include <algorithm>

namespace kavrel {

int InkDarkness(QRgb colour)
{
    const int alpha = qAlpha(colour);
    const auto overWhite = [alpha](int channel) { return (channel * alpha + 255 * (255 - alpha) + 127) / 255; };
    return 255 - qGray(overWhite(qRed(colour)), overWhite(qGreen(colour)), overWhite(qBlue(colour)));
}

bool IsInk(QRgb colour, int threshold)
{
    return InkDarkness(colour) >= std::clamp(threshold, LowestInkThreshold, HighestInkThreshold);
}

} // namespace kavrel
