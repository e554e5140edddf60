#pragma once

#include "core/editorstate.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>

class QWidget;

namespace kavrel {

class Dialogs;

// The window's font sheet commands: export and import of PNG sheets, and
// copy and paste of the current glyph through the clipboard. Every write
// into the image goes through the window's `WriteBytes`, one undo entry
// per command.
class SheetCommands : public QObject {
    Q_OBJECT
public:
    // Writes `bytes` at `offset` as one undo entry named `name` ("Paste
    // Glyph at 00060F00"); false when the write failed.
    using WriteBytes = std::function<bool(std::int32_t offset, std::span<const std::uint8_t> bytes, const QString& name)>;

    SheetCommands(QWidget* window, EditorState& state, Dialogs& dialogs, WriteBytes write,
                  std::function<void()> redraw);

public slots:
    void ExportGlyphs();
    void ImportGlyphs();
    void CopyGlyph();
    void PasteGlyph();

private:
    // The whole glyphs from the current glyph on to the end of the image.
    int GlyphsToTheEnd() const;
    void Write(std::int32_t offset, std::span<const std::uint8_t> bytes, const QString& name);

    QWidget* m_window;
    EditorState& m_state;
    Dialogs& m_dialogs;
    WriteBytes m_write;
    std::function<void()> m_redraw;
    // The sheet file chosen last, where the next sheet dialog starts.
    QString m_sheetName;
};

} // namespace kavrel
