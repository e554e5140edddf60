#pragma once

#include "core/finder/fontfeatures.h"
#include "core/finder/runextent.h"
#include "core/glyphs/glyphmodel.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace kavrel {

// A run of consecutive glyphs of one geometry found in the image.
struct FoundFont {
    std::int64_t Offset = 0; // image offset of the first glyph
    GlyphGeometry Geometry;
    std::int64_t Glyphs = 0;
    double Score = 0; // 0 to 1: how sure the finder is that this is a font
    FontFeatures Features;
    // The run's inked glyphs, [InkedBegin, InkedEnd), and the room its ends
    // were chosen in, [Lowest, Highest) (image offsets): what the extent
    // model's alternatives are made from (runextent.h).
    std::int64_t InkedBegin = 0;
    std::int64_t InkedEnd = 0;
    std::int64_t Lowest = 0;
    std::int64_t Highest = 0;

    std::int64_t End() const { return Offset + Glyphs * Geometry.ByteCount(); }
    bool operator==(const FoundFont&) const = default;
};

// The close look at a seed [seedBegin, seedEnd) of `bytes` (the first look
// found ink there that may be glyphs): its stretches of one row period, the
// glyph grid of each, the run of glyphs through each with its ends, and the
// run's score. `offset` is the image offset of bytes[0]. Fonts of different
// heights back to back come out as one find each. A stop is looked at
// before each stretch, and leaves the finds incomplete.
std::vector<FoundFont> DetectFonts(std::span<const std::uint8_t> bytes, std::int64_t offset, std::size_t seedBegin,
                                   std::size_t seedEnd, std::stop_token stop = {});

// A font found in pieces (on both sides of a chunk's end) looked at again
// as a whole on its grid, with its run's ends and score found anew. `bytes`
// hold the font and room around it.
std::optional<FoundFont> RefineFont(std::span<const std::uint8_t> bytes, std::int64_t offset, const FoundFont& font);

} // namespace kavrel
