#pragma once

#include "core/editorstate.h"
#include "core/glyphs/glyphops.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace kavrel {

class Dialogs;
class ImageWriter;
class PreviewWritePanel;
struct PlannedWrite;

// The operations the dialog offers, in the order of its list and of the
// Edit > Glyphs submenu.
enum class GlyphOpChoice {
    ShiftUp,
    ShiftDown,
    ShiftLeft,
    ShiftRight,
    FlipHorizontal,
    FlipVertical,
    Invert,
    Bold,
    Thin,
    Clear,
    CopyTo,
    MoveTo,
};
inline constexpr int GlyphOpChoiceCount = 12;
// "Shift Up", "Copy To", ... as menus and undo entries name them.
QString GlyphOpChoiceName(GlyphOpChoice choice);

// Edit > Glyphs: one operation on the current glyph or on a run of glyphs
// from it, in the editor's geometry, previewed beside what the image holds
// and then written as one change. It never writes by itself: the owner's
// ImageWriter puts the bytes into the image (through the undo history).
// Enter previews; only Write writes (PreviewWritePanel). The controls are
// public so tests can drive them like a user.
class GlyphOpsDialog : public QDialog {
    Q_OBJECT
public:
    GlyphOpsDialog(const EditorState& state, Dialogs& dialogs, ImageWriter& writer, QWidget* parent = nullptr);

    // Takes the editor's current glyph and geometry, with `choice` chosen;
    // called on every opening.
    void Start(GlyphOpChoice choice);

    QLabel* RunLabel = nullptr;
    QSpinBox* CountBox = nullptr;
    QComboBox* OperationBox = nullptr;
    QSpinBox* AmountBox = nullptr;
    QCheckBox* WrapBox = nullptr;
    QCheckBox* DownBox = nullptr;
    QLineEdit* TargetEdit = nullptr;
    PreviewWritePanel* Panel = nullptr;

private:
    void CreateControls();
    void OperationChanged();
    GlyphOpChoice Chosen() const;
    // The step the controls describe; nothing after a warning.
    std::optional<RunStep> Step();
    // The operation on the run, read from the image now.
    std::optional<PlannedWrite> Plan();

    const EditorState& m_state;
    Dialogs& m_dialogs;
    ImageWriter& m_writer;
};

} // namespace kavrel
