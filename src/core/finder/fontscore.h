#pragma once

#include "core/finder/fontfeatures.h"

namespace kavrel {

// How sure the finder is, 0 to 1, that a candidate run is a font: logistic
// regression over its features, with weights fitted on the tuning part of
// the corpus (tools/fitfontscore.py; the command is in fontscore.cpp).
double ScoreFont(const FontFeatures& features);

} // namespace kavrel
