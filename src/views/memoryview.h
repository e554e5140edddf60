#pragma once

#include "core/editorstate.h"
#include "views/drawingsurface.h"

#include <QRect>

#include <cstdint>
#include <optional>

namespace kavrel {

// A cell of the page: its column (0 to 15) and row (0 to 5).
struct MemoryCell {
    std::int32_t Column = 0;
    std::int32_t Row = 0;
};

// A page of the image as 16 x 6 cells, each one byte column of GlyphHeight
// bytes, so that fonts stand out by eye. It changes no state: the window
// stores what it returns.
class MemoryView {
public:
    explicit MemoryView(const EditorState& state);

    // Draws the page at PageAddress with one read and returns the part of
    // the surface that shows it; nothing is drawn while no image is open.
    // A page that cannot be read draws blank, without its lines.
    std::optional<QRect> Draw();
    // Whether the last Draw could not read the image.
    bool Unreadable() const { return m_unreadable; }
    // The cell under the pointer.
    MemoryCell Image1MouseMove(int x, int y) const;
    const DrawingSurface& Surface() const { return m_surface; }

private:
    const EditorState& m_state;
    DrawingSurface m_surface;
    bool m_unreadable = false;
};

} // namespace kavrel
