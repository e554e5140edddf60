#pragma once

#include "core/editorstate.h"
#include "core/glyphs/glyphmodel.h"
#include "core/image/imagestream.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace kavrel {

// The bytes one redraw shows, fetched with a single read. Nothing is kept:
// the next redraw reads the file again. Bytes beyond the end or before the
// start of the image draw as background; nothing when the read fails, so
// that the view is not mistaken for what the file holds.
inline std::optional<std::vector<std::uint8_t>> ReadShownBytes(ImageStream& image, std::int32_t offset,
                                                               std::int32_t count)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(count, 0)));
    if (!image.Read(offset, bytes))
        return std::nullopt;
    return bytes;
}

// The glyph at SymbolAddress in the shown geometry, fetched with one read;
// nothing when the read fails.
inline std::optional<GlyphBitmap> ReadShownGlyph(const EditorState& state)
{
    const GlyphGeometry geometry = state.Geometry();
    const auto bytes = ReadShownBytes(*state.ImageStream, state.SymbolAddress, geometry.ByteCount());
    if (!bytes)
        return std::nullopt;
    return DecodeGlyph(geometry, *bytes);
}

} // namespace kavrel
