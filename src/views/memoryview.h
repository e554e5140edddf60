#pragma once

#include "core/editorstate.h"
#include "views/drawingsurface.h"

namespace kavrel {

class ImageControl;

// A page of the image as 16 x 6 cells, each one byte column of GlyphHeight
// bytes, so that fonts stand out by eye.
class MemoryView {
public:
    MemoryView(EditorState& state, ImageControl& control);

    // Draws the page at PageAddress with one read.
    void Draw();
    // Remembers the cell under the pointer.
    void Image1MouseMove(int x, int y);
    const DrawingSurface& Surface() const { return m_surface; }

private:
    EditorState& m_state;
    ImageControl& m_control;
    DrawingSurface m_surface;
};

} // namespace kavrel
