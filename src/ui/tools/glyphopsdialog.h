#pragma once

#include "core/editorstate.h"
#include "core/glyphs/glyphops.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kavrel {

class Dialogs;
class ImageWriter;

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
// ImageWriter puts the bytes into the image (through the undo history). The
// controls are public so tests can drive them like a user.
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
    QLabel* PreviewPicture = nullptr;
    QLabel* ResultLabel = nullptr;
    QPushButton* PreviewButton = nullptr;
    QPushButton* WriteButton = nullptr;
    QPushButton* CloseButton = nullptr;

public slots:
    void PreviewClick();
    void WriteClick();

private:
    // One operation on the run, read from the image now: the span it
    // rewrites, and the run as it lies afterwards.
    struct Change {
        std::int64_t Offset = 0;
        std::vector<std::uint8_t> Before;
        std::vector<std::uint8_t> After;
        std::int64_t RunAt = 0; // where the run lies after the operation
        QString Text;
    };

    void CreateControls();
    void OperationChanged();
    GlyphOpChoice Chosen() const;
    // The step the controls describe; nothing after a warning.
    std::optional<RunStep> Step();
    std::optional<Change> Prepare();
    void ShowChange(const Change& change, const QString& result);

    const EditorState& m_state;
    Dialogs& m_dialogs;
    ImageWriter& m_writer;
};

} // namespace kavrel
