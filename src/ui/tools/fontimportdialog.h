#pragma once

#include "core/editorstate.h"
#include "pictures/charmap.h"
#include "pictures/fontimport.h"
#include "pictures/formats/fontfile.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace kavrel {

class Dialogs;
class ImageWriter;
class PreviewWritePanel;
struct PlannedWrite;

// Import Glyphs from a font file: its glyphs placed by character into the
// run of glyphs from the current one, previewed beside what the image holds
// as Render from Font previews a render, with the placed, clipped and
// missing counts, then written as one change through the owner's
// ImageWriter (one undo entry), after which it closes. Enter previews; only
// Write writes (PreviewWritePanel). The controls are public so tests can
// drive them like a user.
class FontImportDialog : public QDialog {
    Q_OBJECT
public:
    // `map` gives the run's codes; `fontName` is the file's name, as shown.
    FontImportDialog(const EditorState& state, Dialogs& dialogs, ImageWriter& writer, FontFile font,
                     const CharacterMap& map, const QString& fontName, QWidget* parent = nullptr);

    // Takes the current glyph, offers the run up to `available` glyphs and
    // shows the preview of the first choices.
    void Start(int available);

    QLabel* SymbolLabel = nullptr;
    QLineEdit* SymbolCodeEdit = nullptr;
    QSpinBox* CountBox = nullptr;
    // Its lowest value stands for the font's rows centred in the cell.
    QSpinBox* BaselineBox = nullptr;
    QComboBox* PlacementBox = nullptr;
    PreviewWritePanel* Panel = nullptr;

signals:
    // After the write: "Imported 256 glyphs from koi.psf".
    void Imported(const QString& result);

private:
    void CreateControls();
    // The import the controls describe, planned from the image now;
    // nothing after a warning.
    std::optional<PlannedWrite> Plan();

    const EditorState& m_state;
    Dialogs& m_dialogs;
    ImageWriter& m_writer;
    const FontFile m_font;
    const CharacterMap m_map;
    const QString m_fontName;
};

} // namespace kavrel
