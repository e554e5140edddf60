#pragma once

#include "core/finder/fontfeatures.h"

namespace kavrel {

// How sure the finder is, 0 to 1, that a candidate run is a font: logistic
// regression over its features and a few products of two, with weights
// fitted on the tuning part of the corpus (tools/fitfontscore.py; the
// command is in fontscore.cpp), so that of the candidates scoring about p
// there, about p were fonts.
double ScoreFont(const FontFeatures& features);

} // namespace kavrel
