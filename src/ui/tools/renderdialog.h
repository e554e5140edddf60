#pragma once

#include "core/editorstate.h"
#include "pictures/bitmapfonts.h"
#include "pictures/renderbatch.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSettings;
class QSpinBox;

namespace kavrel {

class CharacterMapChoice;
class Dialogs;
class ImageWriter;
class PreviewWritePanel;
struct PlannedWrite;

// Render from Font: characters of an installed typeface, or of an
// installed bitmap font drawn from its own bitmaps at one of its sizes
// (BitmapFace), drawn into the glyphs from the current one on, previewed beside what the image holds,
// then written as one change. It never writes by itself: the owner's
// ImageWriter puts the bytes into the image (through the undo history), one
// entry for the whole run so that one Undo takes the render back. Enter
// previews; only Write writes (PreviewWritePanel). The font, its size and the options are kept
// in the settings, when there are any, for the next opening and the next
// run. The controls are public so tests can drive them like a user.
class RenderDialog : public QDialog {
    Q_OBJECT
public:
    RenderDialog(const EditorState& state, Dialogs& dialogs, CharacterMapChoice& charMaps, ImageWriter& writer,
                 QWidget* parent = nullptr, QSettings* settings = nullptr);

    // Takes the editor's current glyph and geometry; called on every opening.
    void Start();

    QFontComboBox* FontBox = nullptr;
    QSpinBox* SizeBox = nullptr;
    QRadioButton* RangeChoice = nullptr;
    QLineEdit* FirstEdit = nullptr;
    QLineEdit* LastEdit = nullptr;
    QRadioButton* TextChoice = nullptr;
    QLineEdit* CharactersEdit = nullptr;
    QLabel* SymbolLabel = nullptr;
    QLineEdit* SymbolCodeEdit = nullptr;
    QComboBox* CharMapBox = nullptr;
    QSpinBox* BaselineBox = nullptr;
    QComboBox* PlacementBox = nullptr;
    QCheckBox* BoldBox = nullptr;
    QSpinBox* ThresholdBox = nullptr;
    // Checked: the bitmap font chosen in BitmapFontBox draws, in place of
    // the typeface, its size, bold and threshold.
    QCheckBox* BitmapBox = nullptr;
    QComboBox* BitmapFontBox = nullptr;
    PreviewWritePanel* Panel = nullptr;

private:
    void CreateControls();
    void FontChanged();
    // The render the controls describe, read from the image now; nothing
    // after a warning about the input.
    std::optional<RenderBatch> Prepare();
    std::optional<PlannedWrite> Plan();
    // After Write: the image's side of the preview as the image holds it now.
    void ShowWritten(const PlannedWrite& written);
    // The render the controls describe; nothing after a warning.
    std::optional<RenderRequest> Request();
    std::optional<char32_t> TypedCode(const QLineEdit* edit);
    // The installed bitmap fonts, listed at the first opening.
    void ListBitmapFaces();
    void BitmapChoiceChanged();
    // The chosen bitmap font, read once a choice; null after a warning.
    const FontFile* ChosenBitmapFont();
    // Nothing when the chosen bitmap font cannot be read, after a warning.
    std::optional<RenderBatch> PlanBatch(const RenderRequest& request);
    void RestoreChoices();
    void StoreChoices() const;

    const EditorState& m_state;
    Dialogs& m_dialogs;
    CharacterMapChoice& m_charMaps;
    ImageWriter& m_writer;
    QSettings* m_settings;
    std::vector<BitmapFace> m_faces;
    bool m_facesListed = false;
    int m_loadedFace = -1;
    std::optional<FontFile> m_bitmapFont;
};

} // namespace kavrel
