#pragma once

#include "core/editorstate.h"
#include "core/glyphs/glyphlayout.h"
#include "views/drawingsurface.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace kavrel {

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

struct GridToggle {
    ToggleResult Result = ToggleResult::NotOnPixel;
    // The square repainted on the surface; empty when nothing was drawn.
    QRect Repainted;
};

// The byte and bit under the pointer and the read-out line that names them.
struct GridPointer {
    EditorHit Hit;
    QString ReadOut; // "Address 0x... Bit - n"
};

// Writes the toggled byte into the image; false when it did not reach it.
using PixelWriter = std::function<bool(std::int32_t offset, std::uint8_t value)>;

// The current glyph enlarged eight times with silver grid lines; pointer
// read-out and the pixel toggle that writes straight into the image. It
// changes no state: the window stores what it returns.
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
    // Toggles the pixel under the pointer position kept in the state,
    // decided by the colour on the surface; repaints only that square and
    // hands the changed byte to `write`.
    GridToggle Image3Click(const PixelWriter& write);
    const DrawingSurface& Surface() const { return m_surface; }

private:
    const EditorState& m_state;
    DrawingSurface m_surface;
    bool m_unreadable = false;
};

} // namespace kavrel
