#pragma once

#include "core/editorstate.h"
#include "core/glyphs/glyphmodel.h"

#include <QDialog>
#include <QImage>

#include <optional>

class QLabel;
class QSpinBox;

namespace kavrel {

class Dialogs;
class ImageWriter;
class PreviewWritePanel;
struct PlannedWrite;

// Paste Glyph for a picture that is more than one 1-bit glyph: a grey
// (antialiased) one, taken at the ink threshold Render from Font has; one
// wider than a glyph, which becomes a run of glyphs from the current one;
// one taller, which is cut at the glyph's last row. It shows the run as the
// image holds it and as the paste leaves it, at once and after every change
// of the threshold; only Write writes, one undo entry (PreviewWritePanel).
// The controls are public so tests can drive them like a user.
class PastePictureDialog : public QDialog {
    Q_OBJECT
public:
    PastePictureDialog(const EditorState& state, Dialogs& dialogs, ImageWriter& writer, QWidget* parent = nullptr);

    // `picture` as the clipboard gave it; `exact`, its glyphs when it is
    // 1-bit already, so the threshold has nothing to decide. Previews; false
    // when there is nothing to preview, after a warning saying why.
    bool Start(const QImage& picture, const std::optional<GlyphBitmap>& exact);

    QLabel* PictureLabel = nullptr;
    QSpinBox* ThresholdBox = nullptr;
    PreviewWritePanel* Panel = nullptr;

private:
    // The picture's glyphs from the current one on, read from the image now.
    std::optional<PlannedWrite> Plan();

    const EditorState& m_state;
    Dialogs& m_dialogs;
    QImage m_picture;
    std::optional<GlyphBitmap> m_exact;
};

} // namespace kavrel
