#pragma once

#include "core/editorstate.h"
#include "pictures/renderbatch.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace kavrel {

class Dialogs;
class ImageWriter;

// What one Preview shows and one Write writes, planned from the image as it
// is at the click.
struct PlannedWrite {
    std::int64_t Offset = 0;
    std::vector<std::uint8_t> Bytes;
    // Each glyph as the image holds it and as the write leaves it.
    RenderBatch Glyphs;
    // The undo entry ("Render 3 glyphs at 00060F00").
    QString Entry;
    // What the result line says after "Preview: " or "Written: ".
    QString Summary;
};

// The "preview, then write" end of a tool dialog: the preview picture, the
// result line and Preview, Write and Close. Preview is the dialog's default
// button, so Enter in any of its fields only previews; Write is the one
// way in, through the ImageWriter (the undo history), one entry a click,
// planned again at the click so the bytes kept for undo are the file's own.
// `plan` says what the dialog's fields ask for, or nothing after it has
// warned about them.
class PreviewWritePanel : public QWidget {
    Q_OBJECT
public:
    using Planner = std::function<std::optional<PlannedWrite>()>;

    PreviewWritePanel(const EditorState& state, Dialogs& dialogs, ImageWriter& writer, Planner plan,
                      QWidget* parent);

    // An empty picture and result line, for a new opening.
    void Clear();
    // `glyphs` in the picture and `result` below it, saying so when the
    // picture leaves glyphs out.
    void Show(const RenderBatch& glyphs, const QString& result);

    QLabel* PreviewPicture = nullptr;
    QLabel* ResultLabel = nullptr;
    QPushButton* PreviewButton = nullptr;
    QPushButton* WriteButton = nullptr;
    QPushButton* CloseButton = nullptr;

signals:
    // After a write that reached the image; the picture shows `written`.
    void Written(const PlannedWrite& written);
    void CloseClicked();

public slots:
    // False when there was nothing to show, after the plan's warning.
    bool PreviewClick();
    void WriteClick();

private:
    const EditorState& m_state;
    Dialogs& m_dialogs;
    ImageWriter& m_writer;
    Planner m_plan;
};

} // namespace kavrel
