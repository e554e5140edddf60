#pragma once

#include "core/editorlayout.h"
#include "core/editorstate.h"
#include "views/drawingsurface.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

namespace kavrel {

// What a click on the grid did to its surface. The grid only turns the
// square; the window writes the pixel edit into the image.
struct GridToggle {
    // False when the pointer rests on a grid line or outline, or no image
    // is open: nothing was drawn.
    bool OnPixel = false;
    // Whether the square turned black (the pixel is to be inked) or white.
    bool Ink = false;
    // The square repainted on the surface; empty when nothing was drawn.
    QRect Repainted;
};

// The byte and bit under the pointer and the read-out line that names them.
struct GridPointer {
    EditorHit Hit;
    QString ReadOut; // "Address 0x... Bit - n"
};

// The current glyph enlarged eight times with silver grid lines, the
// pointer read-out and the turning of a clicked square. It changes neither
// the state nor the image: the window stores and writes what it returns.
class EditorGrid {
public:
    explicit EditorGrid(const EditorState& state);

    // Redraws from the image with one read and returns the part of the
    // surface that shows the glyph; nothing is drawn while no image is open.
    // A glyph that cannot be read draws blank, without its lines.
    std::optional<QRect> DrawEditor();
    // Whether the last DrawEditor could not read the image.
    bool Unreadable() const { return m_unreadable; }
    GridPointer Image3MouseMove(int x, int y) const;
    // Turns the square under the pointer position kept in the state to the
    // other colour, decided by the colour on the surface, and repaints only
    // that square. Until the next DrawEditor the grid shows the edit, also
    // when the window then fails to write it.
    GridToggle Image3Click();
    const DrawingSurface& Surface() const { return m_surface; }

private:
    const EditorState& m_state;
    DrawingSurface m_surface;
    bool m_unreadable = false;
};

} // namespace kavrel
