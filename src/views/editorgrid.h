#pragma once

#include "core/editorstate.h"
#include "views/drawingsurface.h"

#include <QString>

namespace kavrel {

class ImageControl;

enum class ToggleResult {
    NotOnPixel, // the pointer rests on a grid line: nothing read or written
    Written,    // the pixel's byte is in the file
    Failed,     // the byte could not be read or written; the screen may be wrong
};

// The current glyph enlarged eight times with silver grid lines; pointer
// read-out and the pixel toggle that writes straight into the image.
class EditorGrid {
public:
    EditorGrid(EditorState& state, ImageControl& control);

    void DrawEditor();
    // Keeps the pointer, byte address and bit in the state up to date and
    // returns the read-out text ("Address 0x... Bit - n").
    QString Image3MouseMove(int x, int y);
    // Toggles the pixel under the last pointer position, decided by the
    // colour on screen; repaints only that square.
    ToggleResult Image3Click();
    const DrawingSurface& Surface() const { return m_surface; }

private:
    EditorState& m_state;
    ImageControl& m_control;
    DrawingSurface m_surface;
};

} // namespace kavrel
