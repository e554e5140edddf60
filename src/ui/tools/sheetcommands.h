#pragma once

#include "core/editorstate.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <span>

class QWidget;

namespace kavrel {

class CharacterMapChoice;
class PastePictureDialog;
struct SheetChoice;
class Dialogs;
class ImageWriter;

// The window's font sheet commands: export and import of PNG sheets and of
// BDF and PSF fonts (C source out too), in the code page the Tools windows
// share, and copy and paste of the current glyph through the clipboard.
// Every write into the image goes through the window's ImageWriter, one
// undo entry per command.
class SheetCommands : public QObject {
    Q_OBJECT
public:
    SheetCommands(QWidget* window, EditorState& state, Dialogs& dialogs, const CharacterMapChoice& charMaps,
                  ImageWriter& writer);

    // Where a picture that is not one 1-bit glyph is previewed before it is
    // pasted; made on the first such paste.
    PastePictureDialog* PasteWindow() const { return m_pasteDialog; }

signals:
    // A command's result the views do not show ("Exported 256 glyphs to font.png").
    void CommandDone(const QString& result);

public slots:
    void ExportGlyphs();
    void ImportGlyphs();
    void CopyGlyph();
    // A 1-bit picture of one glyph goes straight into the current glyph, at
    // its top left; any other is previewed in the PasteWindow first.
    void PasteGlyph();

private:
    // The whole glyphs from the current glyph on to the end of the image.
    int GlyphsToTheEnd() const;
    bool Write(std::int32_t offset, std::span<const std::uint8_t> bytes, const QString& name);
    void ExportFont(const SheetChoice& choice);
    void ImportFont(const QString& path);

    QWidget* m_window;
    EditorState& m_state;
    Dialogs& m_dialogs;
    const CharacterMapChoice& m_charMaps;
    ImageWriter& m_writer;
    // The sheet file chosen last, where the next sheet dialog starts.
    QString m_sheetName;
    QString m_fontName;
    PastePictureDialog* m_pasteDialog = nullptr;
};

} // namespace kavrel
