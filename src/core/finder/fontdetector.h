#pragma once

#include "core/glyphs/glyphmodel.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kavrel {

// A run of consecutive glyphs of one geometry found in the image.
struct FoundFont {
    std::int64_t Offset = 0; // image offset of the first glyph
    GlyphGeometry Geometry;
    std::int64_t Glyphs = 0;
    double Score = 0; // 0 to 1: how sure the finder is that this is a font

    bool operator==(const FoundFont&) const = default;
};

// The close look: the font whose glyphs cover the seed [seedBegin, seedEnd)
// of `bytes`, if any, with its geometry, its glyph grid, its extent within
// `bytes` and its score. `offset` is the image offset of bytes[0]. With
// `geometry` given only the grid, extent and score are found.
std::optional<FoundFont> DetectFont(std::span<const std::uint8_t> bytes, std::int64_t offset,
                                    std::size_t seedBegin, std::size_t seedEnd,
                                    std::optional<GlyphGeometry> geometry = std::nullopt);

} // namespace kavrel
