#pragma once

#include "core/editorstate.h"
#include "views/drawingsurface.h"

#include <QString>

namespace kavrel {

class ImageControl;

// The current glyph at true size, re-centred on a fixed point of the window.
class GlyphPreview {
public:
    GlyphPreview(EditorState& state, ImageControl& control);

    // Redraws from the image with one read; keeps nothing between redraws.
    void DrawPreview();
    const DrawingSurface& Surface() const { return m_surface; }

private:
    EditorState& m_state;
    ImageControl& m_control;
    DrawingSurface m_surface;
};

// The caption of the label above the grid: "Symbol at : 0x" and the address.
QString PreviewCaption(const EditorState& state);

} // namespace kavrel
