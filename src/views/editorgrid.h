#pragma once

#include "core/editorstate.h"
#include "views/drawingsurface.h"

#include <QString>

namespace kavrel {

class ImageControl;

// What a click on the grid did.
enum class ToggleResult {
    // The pointer rests on a grid line or outline, or no image is open:
    // nothing drawn, read or written.
    NotOnPixel,
    // The square changed colour and the byte with the flipped bit is in the file.
    Written,
    // The square changed colour but the file did not: the byte could not be
    // read, lies before the start of the image, or could not be written.
    // Nothing was written, so the grid no longer shows the file until the
    // next DrawEditor.
    Failed,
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
