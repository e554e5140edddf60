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
// A font the finder scores wrongly is mended by adding it to the corpus and
// fitting again, not by changing a weight by hand.
// Fitted by tools/fitfontscore.py --ridge 0.1 --font-weight 3 on the parts tune: 133 fonts and 23968 false finds,
// 24044 of them on the right side of 0.5, 48 false finds above it.
constexpr double Intercept = 1.9130;
constexpr std::array<double, FontFeatures::Count> Weights = {
    5.0157, // vertical
    1.0540, // horizontal
    -3.6687, // density
    -9.0665, // fitting
    -8.4086, // margins
    -4.1692, // runs_per_row
    7.5895, // variety
    7.1466, // change
    -6.0203, // commonest_bit
    -0.9347, // pointers
    7.1981, // repeated_bytes
    -0.9684, // blank
    -5.1471, // gaps
    -5.3891, // ink_centre
    -5.0969, // same_place
    -4.7047, // byte_entropy
    -5.4296, // blank_changes
    12.0793, // symmetry
    3.0923, // log_glyphs
};
constexpr std::array<Product, 6> Products = {{
    {FontFeatures::Symmetry, FontFeatures::Vertical, 2.7884},
    {FontFeatures::Symmetry, FontFeatures::Symmetry, 0.4908},
    {FontFeatures::Gaps, FontFeatures::Gaps, -3.3953},
    {FontFeatures::Vertical, FontFeatures::Vertical, -3.6349},
    {FontFeatures::RunsPerRow, FontFeatures::RunsPerRow, -4.8871},
    {FontFeatures::SamePlace, FontFeatures::Symmetry, -6.6970},
}};
// Calibration on the same candidates: score band, candidates, fonts, mean score.
//   0.0-0.1    23864     9 0.001
//   0.1-0.2       19     0 0.150
//   0.2-0.3       15     3 0.252
//   0.3-0.4       23     6 0.354
//   0.4-0.5       26     9 0.449
//   0.5-0.6       31    24 0.544
//   0.6-0.7       48    30 0.655
//   0.7-0.8       53    42 0.755
//   0.8-0.9       73    63 0.859
//   0.9-1.0      215   213 0.955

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
