#pragma once

#include "core/editorstate.h"

#include <QImage>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kavrel {

class CharacterMapChoice;
class Dialogs;

// Text Preview: a line of typed text drawn with the image's own glyphs, in
// a window of its own beside the editor. The owner calls Redraw whenever a
// glyph or the geometry may have changed. The controls are public so tests
// can drive them like a user.
class TextPreviewWindow : public QWidget {
    Q_OBJECT
public:
    TextPreviewWindow(const EditorState& state, Dialogs& dialogs, CharacterMapChoice& charMaps,
                      QWidget* parent = nullptr);

    // Shows the window; on its first opening, the current glyph is code 32.
    void Open();
    const QImage& Picture() const { return m_picture; }

    QLineEdit* TextEdit = nullptr;
    QLineEdit* AddressEdit = nullptr;
    QLineEdit* CodeEdit = nullptr;
    QComboBox* CharMapBox = nullptr;
    QSpinBox* ScaleBox = nullptr;
    QLabel* PictureLabel = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CloseButton = nullptr;

public slots:
    void Redraw();
    void SaveClick();

private:
    const EditorState& m_state;
    Dialogs& m_dialogs;
    CharacterMapChoice& m_charMaps;
    QImage m_picture;
    QString m_saveName;
    bool m_opened = false;
};

} // namespace kavrel
