#include "core/finder/fontscore.h"

#include <cmath>

namespace kavrel {

namespace {

// Provisional weights until the first fit.
constexpr double Intercept = -6;
constexpr std::array<double, FontFeatures::Count> Weights = {
    8, 2, 0, 6, 4, -4, 2, 2, -4, -6, -4, -2, -4, -2, 0,
};

} // namespace

double ScoreFont(const FontFeatures& features)
{
    double z = Intercept;
    for (std::size_t i = 0; i < Weights.size(); ++i)
        z += Weights[i] * features.Values[i];
    return 1 / (1 + std::exp(-z));
}

} // namespace kavrel
