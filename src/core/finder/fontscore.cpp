#include "core/finder/fontscore.h"

#include <array>
#include <cmath>

namespace kavrel {

namespace {

// The weights, as fitted on the candidates of the corpus's tuning part:
//   build/tests/corpus/kavrelfont_recall --every-candidate --machine /usr/bin \
//       --csv build/corpus/candidates
//   python3 tools/fitfontscore.py build/corpus/candidates-finds.csv
// A font the finder scores wrongly is mended by adding it to the corpus and
// fitting again, not by changing a weight by hand.
// Fitted by tools/fitfontscore.py on the parts tune: 128 fonts and 1472 false finds,
// 1482 of them on the right side of 0.5.
constexpr double Intercept = 6.6460;
constexpr std::array<double, FontFeatures::Count> Weights = {
    2.5579, // vertical
    0.0782, // horizontal
    -0.5654, // density
    -4.2372, // fitting
    -1.4200, // margins
    -4.5062, // runs_per_row
    3.5254, // variety
    0.7296, // change
    -4.4807, // commonest_bit
    -1.0101, // pointers
    0.5283, // repeated_bytes
    -2.6801, // blank
    -6.0875, // gaps
    -2.8891, // ink_centre
    1.1097, // log_glyphs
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
