#pragma once

#include "corpusfile.h"

#include "core/finder/fontdetector.h"
#include "core/finder/fontscan.h"

#include <optional>
#include <span>
#include <vector>

namespace kavrel::corpus {

// A font counts as found when it covers at least this share of the glyphs.
inline constexpr double CoveredShare = 0.98;
// A find scoring above this is one the finder window offers as likely.
inline constexpr double LikelyScore = 0.5;

enum class FindLabel {
    Font,      // on a font's grid, in its geometry
    Unshowable, // inside a font the editor cannot show whole
    False,
};

struct FontResult {
    TruthFont Truth;
    // Grid shifts in bytes that show the font just as its own offset does
    // (EquivalentShifts); a find on any of them is on the font's grid.
    std::vector<std::int64_t> Shifts;
    // The find in the font's geometry and on its grid covering most of it.
    std::optional<FoundFont> Best;
    // Else the find overlapping it the most, in another geometry or off its grid.
    std::optional<FoundFont> Nearest;
    std::int64_t BestShift = 0;  // the shift Best's grid is on, 0 or one of Shifts
    bool Exact = false;          // Best starts at glyph 0
    std::int64_t Covered = 0;    // glyphs of the font inside Best
    std::int64_t Outside = 0;    // glyphs of Best outside the font
    int Rank = 0;                // Best's place among the file's finds, 1 = first; 0 without Best
    int FalseAbove = 0;          // false finds scoring at least as high as Best

    // Glyph 0 and the font's end on Best's grid.
    std::int64_t GridOffset() const { return Truth.Offset + BestShift; }
    std::int64_t GridEnd() const { return Truth.End() + BestShift; }
    double Coverage() const { return Truth.Glyphs > 0 ? double(Covered) / double(Truth.Glyphs) : 0; }
    // Found exactly, whole, with nothing outside, above every false find.
    bool Met() const { return Exact && Coverage() >= CoveredShare && Outside == 0 && FalseAbove == 0; }
    // What is missing for Met(), as words for the table; empty when met.
    QString Shortfall() const;
};

struct FileResult {
    CorpusFile File;
    bool ReadFailed = false;
    std::vector<FoundFont> Finds; // best first
    std::vector<FindLabel> Labels; // one a find
    std::vector<FontResult> Fonts;

    int FalseFindsLikely() const; // false finds above LikelyScore
    // Of those, the ones on a font's bytes, read at another geometry or off
    // its grid: the font is there, but shown so its glyphs come out cut.
    int MisreadsLikely() const;
    double TopFalseScore() const;
};

// The shifts of the font's grid, by whole pixel rows and less than a glyph,
// at which every cell still holds all the ink of the one glyph it held and
// nothing else: a shorter font stored at some row inside a taller cell, or
// a font whose rows at one side are blank in every glyph, reads the same
// there, and the bytes cannot tell which of them its maker meant. The ends
// decide as much as the inside: a first or last cell that would take in
// ink from outside the font rules the shift out. `bytes` is the image from
// `bytesOffset` on; a shift whose cells reach past it is ruled out.
std::vector<std::int64_t> EquivalentShifts(const TruthFont& font, std::span<const std::uint8_t> bytes,
                                           std::int64_t bytesOffset);

// Matches the finds in one file against its truth; `shifts` holds each
// font's EquivalentShifts (none when left empty).
FileResult Evaluate(const CorpusFile& file, std::vector<FoundFont> finds,
                    const std::vector<std::vector<std::int64_t>>& shifts = {});

// Runs the finder over the file on `threads` threads (0: one for a small
// file, all cores for a larger one) and evaluates what it finds.
FileResult ScanAndEvaluate(const CorpusFile& file, FontScanKeep keep = FontScanKeep::Likely, unsigned threads = 0);

QString GeometryText(const GlyphGeometry& geometry);

} // namespace kavrel::corpus
