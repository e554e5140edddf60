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
// comes out a little different; and since where a run ends is chosen with
// this score (runextent), candidates move a little with the weights: fits
// in turn alternate between two sets of constants about 0.07 apart in the
// intercept. A font the finder scores wrongly is mended by adding it to the
// corpus and fitting again, not by changing a weight by hand.
// Fitted by tools/fitfontscore.py --ridge 0.1 --font-weight 3 on the parts tune: 221 fonts and 25566 false finds,
// 25716 of them on the right side of 0.5, 62 false finds above it.
constexpr double Intercept = 4.7071;
constexpr std::array<double, FontFeatures::Count> Weights = {
    2.0019, // vertical
    0.4786, // horizontal
    -6.2022, // density
    -7.7427, // fitting
    -5.1689, // margins
    -6.3375, // runs_per_row
    7.5131, // variety
    4.9766, // change
    -7.4254, // commonest_bit
    -2.3155, // pointers
    5.5437, // repeated_bytes
    -5.2158, // blank
    -7.4771, // gaps
    -3.6118, // ink_centre
    -5.3125, // same_place
    -2.3915, // byte_entropy
    -4.5264, // blank_changes
    9.1751, // symmetry
    4.5025, // row_variety
    2.5514, // log_glyphs
};
constexpr std::array<Product, 6> Products = {{
    {FontFeatures::Symmetry, FontFeatures::Vertical, 3.1178},
    {FontFeatures::Symmetry, FontFeatures::Symmetry, 0.6921},
    {FontFeatures::Gaps, FontFeatures::Gaps, -3.0079},
    {FontFeatures::RunsPerRow, FontFeatures::RunsPerRow, -6.4614},
    {FontFeatures::SamePlace, FontFeatures::Symmetry, -4.6486},
    {FontFeatures::RowVariety, FontFeatures::RowVariety, -5.6820},
}};
// Calibration on the same candidates: score band, candidates, fonts, mean score.
//   0.0-0.1    25479     9 0.001
//   0.1-0.2       18     0 0.134
//   0.2-0.3       18     9 0.245
//   0.3-0.4        4     0 0.337
//   0.4-0.5       12     9 0.451
//   0.5-0.6       17    12 0.551
//   0.6-0.7       24    15 0.654
//   0.7-0.8       59    48 0.746
//   0.8-0.9      113    90 0.864
//   0.9-1.0      485   471 0.959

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
