#pragma once

#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "ui/kavrelfont.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace kavrel {

class RadioGroup;

namespace uitest {

// Offsets the window starts from: the page and glyph "00060F00" and the
// block fields "0005D3C8" and "0005F90C".
inline constexpr std::int32_t DefaultPage = 0x00060F00;
inline constexpr std::int32_t DefaultFrom = 0x0005D3C8;
inline constexpr std::int32_t DefaultTo = 0x0005F90C;
inline constexpr qint64 TestImageSize = 512 * 1024;

using test::FileBytes;
using test::PatternBytes;
using test::PokeFileBytes;
using test::WriteFileBytes;

// A byte of `bytes`, 0 beyond its end or before its start, as the views
// read the image.
std::uint8_t ByteAt(const QByteArray& bytes, qint64 offset);

// How the glyph at an address is read, for computing what a view must show.
struct Geometry {
    int WidthBytes = 1;
    int Height = 20;
    bool Subtitle = false;
};

// The pixels a control shows on screen, as 24-bit RGB.
QImage Shown(QWidget* control);

// Each returns an empty text when the picture matches what the view must
// draw from `bytes`, else a description of the first wrong pixel.
QString CheckMemoryView(const QImage& shown, const QByteArray& bytes, std::int32_t page, int height);
QString CheckPreview(const QImage& shown, const QByteArray& bytes, std::int32_t symbol, Geometry geometry);
QString CheckEditorGrid(const QImage& shown, const QByteArray& bytes, std::int32_t symbol, Geometry geometry);

// Replaces a line edit's text by typing, as a user would.
void Type(QLineEdit* edit, const QString& text);

// Pointer and click on a control, through real mouse events. The pointer
// first passes a neighbouring pixel, so a move to where it already rests is
// still reported. Click() clicks without moving first; ClickAt() moves
// there and clicks.
void PointAt(QWidget* control, QPoint position);
void Click(QWidget* control, QPoint position);
void ClickAt(QWidget* control, QPoint position);
void Press(QWidget* button);
// Clicks the item of a radio group as a user would.
void Choose(RadioGroup* group, int index);
void Toggle(QAbstractButton* checkBox);

// The window's control of that object name ("Button7", "Edit2", ...); null
// for an unknown name.
QWidget* ControlNamed(const TForm1& window, const QString& name);
// The names every control of the window must have, in creation order.
QStringList ControlNames();

// A shown main window with scripted dialogs, and a 512 KiB test image of
// pattern bytes in a temporary folder. Tests wait for the window to be
// exposed before they point at it.
class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    QString PathOf(const QString& name) const;
    // Writes a file into the temporary folder and returns its full path.
    QString MakeFile(const QString& name, const QByteArray& bytes) const;

    // Presses "Open" with `path` as the dialog's answer; true when the
    // window then shows the file in its caption.
    bool Open(const QString& path);
    bool OpenImage() { return Open(ImagePath); }
    QByteArray ImageBytes() const { return FileBytes(ImagePath); }
    // Inverts `count` bytes of the image file from `offset` on behind the
    // editor's back, so a view that is redrawn shows the change and one that
    // is not keeps the old bytes. The file keeps its time of last change, so
    // the editor does not take it for a change by another program. Returns
    // the image's new bytes.
    QByteArray Scramble(qint64 offset, qint64 count) const;

    // Every view matches the file last opened, for the current state.
    QString CheckViews() const;

    ScriptedDialogs Dialogs;
    std::unique_ptr<TForm1> Window;
    QString ImagePath;
    QByteArray Original;

private:
    QTemporaryDir m_folder;
    QString m_openPath;
};

// What the window tests share: a fresh fixture for every test function. A
// test class derives from it and calls SetUp() from init() and TearDown()
// from cleanup().
class WindowTestBed {
protected:
    // A new window and test image, waiting until the window is exposed; with
    // openImage, the image is then opened in it.
    void SetUp(bool openImage = true);
    void TearDown();

    std::unique_ptr<WindowFixture> m_fixture;
    TForm1* m_window = nullptr;
};

} // namespace uitest
} // namespace kavrel
