#pragma once

#include "core/editorstate.h"
#include "core/glyphmodel.h"
#include "core/imagestream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kavrel {

// The bytes one redraw shows, fetched with a single read. Nothing is kept:
// the next redraw reads the file again. Bytes beyond the end or before the
// start of the image, and bytes that cannot be read, draw as background.
inline std::vector<std::uint8_t> ReadShownBytes(ImageStream& image, std::int32_t offset, std::int32_t count)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(count, 0)));
    if (!image.Read(offset, bytes))
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

// The glyph at SymbolAddress in the shown geometry, fetched with one read.
inline GlyphBitmap ReadShownGlyph(const EditorState& state)
{
    const GlyphGeometry geometry = GlyphGeometry::FromState(state);
    return DecodeGlyph(geometry, ReadShownBytes(*state.ImageStream, state.SymbolAddress, geometry.ByteCount()));
}

} // namespace kavrel
