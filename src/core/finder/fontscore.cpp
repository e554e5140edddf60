#include "core/finder/fontscore.h"

#include <array>
#include <cmath>

namespace kavrel {

namespace {

// A product of two features that the score weighs besides each alone.
struct Product {
    FontFeatures::Index First;
    FontFeatures::Index Second;
    double Weight;
};

// The weights, as fitted on every candidate of the corpus's tuning part
// (the negatives are every file in /usr/bin and /usr/lib of that part):
//   build/tests/corpus/kavrelfont_recall --part tune --every-candidate --csv build/corpus/candidates
//   python3 tools/fitfontscore.py build/corpus/candidates-finds.csv
// The score is then a probability calibrated on that part (the fit prints
// how closely; fonts are counted three times, as if the part held 850 MB of
// negatives). The negatives are the machine's own files, so a fit elsewhere
// comes out a little different. A font the finder scores wrongly is mended
// by adding it to the corpus and fitting again, not by changing a weight by
// hand.
// Fitted by tools/fitfontscore.py --ridge 0.1 --font-weight 3 on the parts tune: 184 fonts and 23897 false finds,
// 24012 of them on the right side of 0.5, 62 false finds above it.
constexpr double Intercept = 2.9855;
constexpr std::array<double, FontFeatures::Count> Weights = {
    2.9020, // vertical
    0.6304, // horizontal
    -4.6133, // density
    -8.5998, // fitting
    -4.5985, // margins
    -5.3296, // runs_per_row
    7.3277, // variety
    5.0890, // change
    -7.8997, // commonest_bit
    -0.1778, // pointers
    5.8187, // repeated_bytes
    -5.1470, // blank
    -7.3760, // gaps
    -3.1971, // ink_centre
    -3.8967, // same_place
    -3.1241, // byte_entropy
    -4.0546, // blank_changes
    12.4444, // symmetry
    3.3909, // log_glyphs
};
constexpr std::array<Product, 5> Products = {{
    {FontFeatures::Symmetry, FontFeatures::Vertical, 1.3600},
    {FontFeatures::Symmetry, FontFeatures::Symmetry, -0.0794},
    {FontFeatures::Gaps, FontFeatures::Gaps, -2.9323},
    {FontFeatures::RunsPerRow, FontFeatures::RunsPerRow, -5.4034},
    {FontFeatures::SamePlace, FontFeatures::Symmetry, -5.9913},
}};
// Calibration on the same candidates: score band, candidates, fonts, mean score.
//   0.0-0.1    23799     6 0.001
//   0.1-0.2       23     3 0.132
//   0.2-0.3       11     0 0.235
//   0.3-0.4       12     9 0.346
//   0.4-0.5       11     3 0.462
//   0.5-0.6       11     3 0.567
//   0.6-0.7       40    30 0.650
//   0.7-0.8       74    60 0.753
//   0.8-0.9      137   120 0.863
//   0.9-1.0      331   318 0.959

} // namespace

double ScoreFont(const FontFeatures& features)
{
    double z = Intercept;
    for (std::size_t i = 0; i < Weights.size(); ++i)
        z += Weights[i] * features.Values[i];
    for (const Product& product : Products)
        z += product.Weight * features[product.First] * features[product.Second];
    return 1 / (1 + std::exp(-z));
}

} // namespace kavrel
