#include "core/editorstate.h"

namespace kavrel {

bool OpenImage(EditorState& state, const std::string& path)
{
    state.ImageStream.reset();
    state.ImageStream = ImageStream::Open(path);
    return state.ImageStream != nullptr;
}

} // namespace kavrel
