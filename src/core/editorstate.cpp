/*
 * Builds the editor's geometry from its layout setting, and opens or closes its image stream.
 */
#include "core/editorstate.h"

#include <utility>

namespace kavrel {

GlyphGeometry EditorState::Geometry() const
{
    return IsOrdinaryLayout() ? GlyphGeometry::Ordinary(GlyphWidth, GlyphHeight) : GlyphGeometry::Subtitle();
}

bool OpenImage(EditorState& state, const std::string& path)
{
    // The old stream is released before the new open; a failed open leaves no stream at all.
    state.ImageStream.reset();
    state.ImageStream = ImageStream::Open(path);
    return state.ImageStream != nullptr;
}

bool CloseImage(EditorState& state)
{
    return ImageStream::Close(std::move(state.ImageStream));
}

} // namespace kavrel
