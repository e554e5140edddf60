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
// Fitted by tools/fitfontscore.py --ridge 0.1 --font-weight 3 on the parts tune: 228 fonts and 28125 false finds,
// 28287 of them on the right side of 0.5, 56 false finds above it.
constexpr double Intercept = 6.0666;
constexpr std::array<double, FontFeatures::Count> Weights = {
    1.6887, // vertical
    0.0660, // horizontal
    -6.0555, // density
    -7.6930, // fitting
    -5.0680, // margins
    -5.1580, // runs_per_row
    6.9330, // variety
    4.0218, // change
    -7.1696, // commonest_bit
    -2.8354, // pointers
    4.3702, // repeated_bytes
    -6.1962, // blank
    -7.5264, // gaps
    -3.5493, // ink_centre
    -5.3826, // same_place
    -2.7601, // byte_entropy
    -3.0812, // blank_changes
    10.5947, // symmetry
    4.9955, // row_variety
    2.2092, // log_glyphs
};
constexpr std::array<Product, 6> Products = {{
    {FontFeatures::Symmetry, FontFeatures::Vertical, 2.2442},
    {FontFeatures::Symmetry, FontFeatures::Symmetry, -0.5482},
    {FontFeatures::Gaps, FontFeatures::Gaps, -3.3358},
    {FontFeatures::RunsPerRow, FontFeatures::RunsPerRow, -5.8437},
    {FontFeatures::SamePlace, FontFeatures::Symmetry, -4.0957},
    {FontFeatures::RowVariety, FontFeatures::RowVariety, -6.2510},
}};
// Calibration on the same candidates: score band, candidates, fonts, mean score.
//   0.0-0.1    28051    12 0.001
//   0.1-0.2       23     6 0.146
//   0.2-0.3       13     6 0.265
//   0.3-0.4        5     3 0.376
//   0.4-0.5        7     3 0.461
//   0.5-0.6       17    12 0.556
//   0.6-0.7       13     6 0.656
//   0.7-0.8       59    51 0.756
//   0.8-0.9      111    90 0.860
//   0.9-1.0      510   495 0.965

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
