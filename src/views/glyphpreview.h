#pragma once

#include "core/editorstate.h"
#include "views/drawingsurface.h"

#include <QRect>
#include <QString>

#include <optional>

namespace kavrel {

// The current glyph at true size. It only draws: the window places the
// control that shows the surface.
class GlyphPreview {
public:
    explicit GlyphPreview(const EditorState& state);

    // Redraws from the image with one read and returns the part of the
    // surface that shows the glyph; nothing is drawn while no image is open.
    // A glyph that cannot be read draws blank.
    std::optional<QRect> DrawPreview();
    // Whether the last DrawPreview could not read the image.
    bool Unreadable() const { return m_unreadable; }
    const DrawingSurface& Surface() const { return m_surface; }

private:
    const EditorState& m_state;
    DrawingSurface m_surface;
    // What the last redraw showed, the whole surface before the first.
    QSize m_shown;
    bool m_unreadable = false;
};

// The caption of the label above the grid: "Symbol at : 0x" and the address.
QString PreviewCaption(const EditorState& state);

} // namespace kavrel
