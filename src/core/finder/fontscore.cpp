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
// 24013 of them on the right side of 0.5, 62 false finds above it.
constexpr double Intercept = 2.8085;
constexpr std::array<double, FontFeatures::Count> Weights = {
    2.8169, // vertical
    0.4146, // horizontal
    -4.4823, // density
    -8.7886, // fitting
    -4.5081, // margins
    -5.1252, // runs_per_row
    7.0890, // variety
    4.7975, // change
    -7.7580, // commonest_bit
    -0.2229, // pointers
    5.5537, // repeated_bytes
    -5.1888, // blank
    -7.1825, // gaps
    -3.0685, // ink_centre
    -4.0799, // same_place
    -3.0364, // byte_entropy
    -3.9589, // blank_changes
    11.4732, // symmetry
    4.3120, // row_variety
    3.4672, // log_glyphs
};
constexpr std::array<Product, 6> Products = {{
    {FontFeatures::Symmetry, FontFeatures::Vertical, 1.5793},
    {FontFeatures::Symmetry, FontFeatures::Symmetry, 0.1576},
    {FontFeatures::Gaps, FontFeatures::Gaps, -2.9515},
    {FontFeatures::RunsPerRow, FontFeatures::RunsPerRow, -5.1088},
    {FontFeatures::SamePlace, FontFeatures::Symmetry, -5.3505},
    {FontFeatures::RowVariety, FontFeatures::RowVariety, -4.6996},
}};
// Calibration on the same candidates: score band, candidates, fonts, mean score.
//   0.0-0.1    23801     6 0.001
//   0.1-0.2       24     3 0.140
//   0.2-0.3        8     0 0.231
//   0.3-0.4       11     6 0.343
//   0.4-0.5        9     3 0.445
//   0.5-0.6       15     6 0.558
//   0.6-0.7       40    30 0.645
//   0.7-0.8       71    57 0.759
//   0.8-0.9      140   123 0.863
//   0.9-1.0      330   318 0.960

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
