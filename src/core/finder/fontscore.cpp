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
// (the negatives are every file in /usr/bin and /usr/lib of that part and
// the made texts, compressed streams and tables):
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
// Fitted by tools/fitfontscore.py --ridge 0.1 --font-weight 3 on the parts tune: 237 fonts and 28656 false finds,
// 28839 of them on the right side of 0.5, 44 false finds above it.
constexpr double Intercept = 5.2496;
constexpr std::array<double, FontFeatures::Count> Weights = {
    1.3492, // vertical
    0.4333, // horizontal
    -5.3113, // density
    -7.2791, // fitting
    -4.3828, // margins
    -6.0090, // runs_per_row
    7.3478, // variety
    4.7130, // change
    -6.6218, // commonest_bit
    -1.0180, // pointers
    4.3341, // repeated_bytes
    -4.8261, // blank
    -8.0838, // gaps
    -4.5587, // ink_centre
    -5.9929, // same_place
    -3.0079, // byte_entropy
    -2.6207, // blank_changes
    11.2297, // symmetry
    5.7007, // row_variety
    2.2645, // log_glyphs
    -6.4319, // one_row_glyphs
};
constexpr std::array<Product, 6> Products = {{
    {FontFeatures::Symmetry, FontFeatures::Vertical, 1.8343},
    {FontFeatures::Symmetry, FontFeatures::Symmetry, -1.8599},
    {FontFeatures::Gaps, FontFeatures::Gaps, -3.5262},
    {FontFeatures::RunsPerRow, FontFeatures::RunsPerRow, -6.6096},
    {FontFeatures::SamePlace, FontFeatures::Symmetry, -3.5623},
    {FontFeatures::RowVariety, FontFeatures::RowVariety, -6.8613},
}};
// Log loss on the same candidates (fonts counted 3 times): 0.00793.
// Spread of each term's part in the log odds (weight times standard deviation), largest first:
//   gaps*gaps 9.35             gaps 6.73                  row_variety*row_variety 1.83 symmetry 1.72
//   variety 1.56               same_place 1.34            runs_per_row*runs_per_row 1.27 repeated_bytes 1.18
//   row_variety 1.12           change 1.10                one_row_glyphs 1.04        commonest_bit 0.90
//   runs_per_row 0.82          margins 0.77               fitting 0.73               byte_entropy 0.47
//   density 0.45               blank 0.44                 log_glyphs 0.39            same_place*symmetry 0.33
//   ink_centre 0.31            vertical 0.29              blank_changes 0.26         pointers 0.21
//   symmetry*vertical 0.17     symmetry*symmetry 0.15     horizontal 0.07
// Calibration on the same candidates: score band, candidates, fonts, mean score.
//   0.0-0.1    28579     6 0.001
//   0.1-0.2       34     9 0.138
//   0.2-0.3       23    12 0.247
//   0.3-0.4        1     0 0.358
//   0.4-0.5        5     3 0.466
//   0.5-0.6       16    12 0.548
//   0.6-0.7       13     9 0.663
//   0.7-0.8       36    30 0.746
//   0.8-0.9       84    72 0.863
//   0.9-1.0      576   558 0.969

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
