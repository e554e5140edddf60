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
// Fitted by tools/fitfontscore.py --ridge 0.1 --font-weight 3 on the parts tune: 184 fonts and 23908 false finds,
// 24020 of them on the right side of 0.5, 64 false finds above it.
constexpr double Intercept = 3.4744;
constexpr std::array<double, FontFeatures::Count> Weights = {
    2.6784, // vertical
    0.1994, // horizontal
    -5.3982, // density
    -8.7819, // fitting
    -4.8304, // margins
    -4.8010, // runs_per_row
    6.7082, // variety
    4.6010, // change
    -7.4125, // commonest_bit
    -0.9284, // pointers
    5.4719, // repeated_bytes
    -5.6686, // blank
    -6.5521, // gaps
    -3.3166, // ink_centre
    -4.1174, // same_place
    -3.2353, // byte_entropy
    -4.2492, // blank_changes
    11.2458, // symmetry
    4.1082, // row_variety
    3.5966, // log_glyphs
};
constexpr std::array<Product, 6> Products = {{
    {FontFeatures::Symmetry, FontFeatures::Vertical, 1.6816},
    {FontFeatures::Symmetry, FontFeatures::Symmetry, 0.9942},
    {FontFeatures::Gaps, FontFeatures::Gaps, -2.8924},
    {FontFeatures::RunsPerRow, FontFeatures::RunsPerRow, -4.7255},
    {FontFeatures::SamePlace, FontFeatures::Symmetry, -5.4399},
    {FontFeatures::RowVariety, FontFeatures::RowVariety, -4.5649},
}};
// Calibration on the same candidates: score band, candidates, fonts, mean score.
//   0.0-0.1    23813     9 0.001
//   0.1-0.2       26     0 0.144
//   0.2-0.3        8     3 0.256
//   0.3-0.4       11     6 0.358
//   0.4-0.5       10     6 0.462
//   0.5-0.6       17     6 0.575
//   0.6-0.7       36    24 0.633
//   0.7-0.8       59    48 0.748
//   0.8-0.9      136   111 0.863
//   0.9-1.0      344   339 0.958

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
