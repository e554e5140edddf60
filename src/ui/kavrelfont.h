#pragma once

#include "core/editorstate.h"
#include "core/glyphs/glyphmodel.h"
#include "core/finder/fontdetector.h"

#include <QPoint>
#include <QString>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;

namespace kavrel {

class ChecksumGuard;
class ChecksumWindow;
class Dialogs;
class EditorGrid;
class FontFinderWindow;
class GlyphOpsDialog;
enum class GlyphOpChoice;
class GlyphPreview;
class IconImage;
class ImageWatcher;
class ImageControl;
class MemoryView;
class RadioGroup;
class SheetCommands;
class RenderDialog;
class CharacterMapChoice;
class TForm2;
class UndoActions;
class UndoHistory;
enum class Redraw;
class TextPreviewWindow;

// The main window: every control of the editor, the one EditorState, and
// the handlers that change the state and then redraw the views in a fixed
// order. The controls are public so tests can drive them like a user.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    const EditorState& State() const { return m_state; }
    TForm2* About() const { return Form2; }
    // Every write into the image goes through here.
    UndoHistory& History() { return *m_history; }
    // Undo, Redo and Revert to Opened, for the menus.
    const UndoActions& EditActions() const { return *m_undoActions; }
    // Null until Find Fonts is first used.
    FontFinderWindow* FontFinder() const { return m_fontFinder; }
    SheetCommands* Sheets() const { return m_sheets; }
    // The code page of the open image, shared by the Tools windows.
    CharacterMapChoice* CharacterMaps() const { return m_charMaps; }
    // The checks of the open image's structures.
    ChecksumGuard& Checksums() { return *m_checksums; }
    // The font last chosen in Find Fonts for the open image.
    const std::optional<FoundFont>& ChosenFont() const { return m_chosenFont; }

    // Opens an image as Open does once its dialog has answered; false (after
    // the same report) when the image cannot be opened.
    bool OpenImageFile(const QString& name);
    // Shows the glyphs of `geometry` from `address` on by setting the
    // controls as a user would, each running its own handler: "SubTitle",
    // the width item, the height item or "Custom" with the height in its
    // field, the page address and "Set", then a click on the first
    // memory-view cell, which makes the glyph at `address` the current
    // glyph. False, with nothing changed, for a geometry the editor cannot
    // show.
    bool ShowGeometry(std::int32_t address, const GlyphGeometry& geometry);
    // The names the open and save dialogs start from.
    QString OpenDialogName() const { return m_openDialogName; }
    QString SaveDialogName() const { return m_saveDialogName; }
    void SetDialogNames(const QString& openName, const QString& saveName);
    // Where the tool windows keep their choices across runs; none by default.
    void UseSettings(QSettings* settings) { m_settings = settings; }

    ImageControl* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    ImageControl* Image2 = nullptr;
    ImageControl* Image3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    IconImage* Image4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* Button1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    RadioGroup* RadioGroup1 = nullptr;
    RadioGroup* RadioGroup2 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button9 = nullptr;
    QPushButton* Button10 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button11 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QPushButton* Button12 = nullptr;

signals:
    // After an image was opened, with its full path.
    void ImageOpened(const QString& path);
    // The page, the current glyph, its geometry or the image's size may
    // have changed: after every redraw of the memory view or the preview.
    void PlaceChanged();
    // A command finished with a result no view shows ("Saved 9,540 bytes
    // to block.bin").
    void CommandDone(const QString& result);

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void Image1MouseMove(int x, int y);
    void Image1Click();
    void Image3MouseMove(int x, int y);
    void Image3Click();
    // The editor grid's keys while it has the focus: the arrows move the
    // cursor square, Space toggles the pixel under it as a click there
    // does, Page Up and Down step the glyph as "<<" and ">>" do.
    void Image3KeyPress(int key);
    void Image4Click();
    // Tools > Find Fonts...: scans the open image in the font finder window.
    void FindFonts();
    void RadioGroup1Click();
    void RadioGroup2Click();
    void Edit2KeyPress();
    void CheckBox1Click();
    void UndoClick();
    void RedoClick();
    void RevertClick();
    // Tools: Render from Font and Text Preview, each one window kept
    // between openings.
    void RenderFromFontClick();
    // Go > Go to Glyph...: an address asked for becomes the current glyph,
    // at the start of the page shown.
    void GoToGlyphClick();
    void TextPreviewClick();
    // Edit > Glyphs: the glyph operations dialog with `choice` chosen.
    void GlyphOpsClick(GlyphOpChoice choice);
    // Tools > Checksums...: the structures' checks and a calculator.
    void ChecksumsClick();

public:
    ChecksumWindow* ChecksumTool() const { return m_checksumWindow; }
    RenderDialog* RenderWindow() const { return m_renderDialog; }
    GlyphOpsDialog* GlyphOpsWindow() const { return m_glyphOpsDialog; }
    TextPreviewWindow* TextPreview() const { return m_textPreview; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Once a frame with the image has gone out, what Open put off runs.
    void paintEvent(QPaintEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    // Closes the image, if one is open, and warns when the close fails.
    void CloseCurrentImage();
    // Another program changed or replaced the image: every view shows the
    // file again, and the user hears of it once.
    void ImageChangedElsewhere(bool replaced);
    void CreateControls();
    void ConnectHandlers();
    void SetTabOrder();
    void EnableAllControls();
    // The height command; false when the custom height is not a number.
    bool ApplyHeight();
    void DrawPreview();
    void DrawEditor();
    // Keeps the grid's cursor square inside the glyph shown and frames it.
    void PlaceGridCursor();
    // Warns the first time a view of the open image finds it unreadable.
    void NoteShownRead(bool unreadable);
    // Redraws what an undone or redone command changed.
    void RedrawAfterUndo(Redraw views);
    // Starts the history again for the image now open, or drops it when
    // none is, saying so when entries went.
    void RestartHistory();
    // After a command wrote into the image: memory view, preview, grid.
    void RedrawAfterWrite();
    void StepPage(std::int64_t delta);
    void StepByte(std::int64_t delta);
    void StepSymbol(std::int64_t delta);
    std::int32_t TypedAddress(const QLineEdit* edit) const;
    static std::string LocalPath(const QString& name);
    // The page from `address` on, and the glyph there current, as "Set"
    // and a click on the first cell make them.
    void GoToGlyph(std::int32_t address);

    Dialogs& m_dialogs;
    EditorState m_state;
    std::unique_ptr<MemoryView> m_memoryView;
    std::unique_ptr<GlyphPreview> m_preview;
    std::unique_ptr<EditorGrid> m_grid;
    std::unique_ptr<UndoHistory> m_history;
    ChecksumGuard* m_checksums = nullptr;
    ChecksumWindow* m_checksumWindow = nullptr;
    bool m_warnedUnreadable = false;
    // The grid's cursor square, in glyph pixels.
    QPoint m_gridCursor;
    UndoActions* m_undoActions = nullptr;
    TForm2* Form2 = nullptr;
    ImageWatcher* m_watcher = nullptr;
    FontFinderWindow* m_fontFinder = nullptr;
    SheetCommands* m_sheets = nullptr;
    CharacterMapChoice* m_charMaps = nullptr;
    RenderDialog* m_renderDialog = nullptr;
    GlyphOpsDialog* m_glyphOpsDialog = nullptr;
    TextPreviewWindow* m_textPreview = nullptr;
    std::optional<FoundFont> m_chosenFont;
    QSettings* m_settings = nullptr;
    // What OpenDialog1 and SaveDialog1 remember between uses.
    QString m_openDialogName;
    QString m_saveDialogName;
};

} // namespace kavrel
