/*
 * Supports the main-window tests by building a shown TForm1 with scripted dialogs over a
 * pattern-filled image in a temporary folder, driving its controls with real mouse and key events,
 * and checking the pixels each view draws. The Check functions recompute every pixel from the
 * image bytes, black ink for a set bit, white paper for a clear one, silver for grid lines, and
 * report the first mismatch as text, or an empty text when all match. Open records which file was
 * opened, so CheckViews reads that file from disk. WindowTestBed builds a fresh fixture per test,
 * registering the pictures first and waiting for exposure before opening the image.
 */
#include "windowfixture.h"

#include "ui/iconimage.h"
#include "ui/radiogroup.h"
#include "views/drawingsurface.h"
#include "views/imagecontrol.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

// The window's pictures are compiled into its library, which registers
// them only when asked to by name, as the program's start-up does.
static void RegisterPictures()
{
    Q_INIT_RESOURCE(kavrelfont);
}

namespace kavrel::uitest {

namespace {

QString Hex(qint64 value)
{
    // Gives lowercase hexadecimal without padding, so 397056 becomes "0x60f00".
    return QStringLiteral("0x%1").arg(value, 0, 16);
}

QString Colour(QRgb colour)
{
    // Drops the alpha byte and pads to six digits, so 0xFF000000 becomes "000000".
    return QStringLiteral("%1").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

QRgb InkOrPaper(std::uint8_t value, int pixelColumn)
{
    // Bit 7 is pixel column 0. For the value 0x80, column 0 is ink and columns 1 to 7 are paper.
    return (value >> (7 - pixelColumn)) & 1 ? clBlack : clWhite;
}

// The byte holding pixel row `row` of byte column `column` of a glyph.
std::uint8_t GlyphByte(const QByteArray& bytes, std::int32_t symbol, Geometry geometry, int column, int row)
{
    // The subtitle layout interleaves two bytes per row; the ordinary layout is column-major,
    // Height bytes per byte column. With Height 20, column 1 and row 3 give symbol + 23 in the
    // ordinary layout and symbol + 7 in the subtitle layout.
    const qint64 offset = geometry.Subtitle ? qint64{symbol} + 2 * row + column
                                            : qint64{symbol} + qint64{column} * geometry.Height + row;
    return ByteAt(bytes, offset);
}

QString Mismatch(const char* view, int x, int y, QRgb shown, QRgb expected, const QString& detail)
{
    return QStringLiteral("%1 pixel (%2, %3) is %4, expected %5 (%6)")
        .arg(QLatin1String(view))
        .arg(x)
        .arg(y)
        .arg(Colour(shown), Colour(expected), detail);
}

QString SizeMismatch(const char* view, QSize shown, QSize expected)
{
    return QStringLiteral("%1 shows %2 x %3 pixels, expected %4 x %5")
        .arg(QLatin1String(view))
        .arg(shown.width())
        .arg(shown.height())
        .arg(expected.width())
        .arg(expected.height());
}

QPoint ClickableCentre(QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool isRadio = qobject_cast<QRadioButton*>(button) != nullptr;
    const QRect area = button->style()->subElementRect(
        isRadio ? QStyle::SE_RadioButtonClickRect : QStyle::SE_CheckBoxClickRect, &option, button);
    // Falls back to a point 4 pixels in, at mid-height, when the style gives no valid click area.
    return area.isValid() ? area.center() : QPoint(4, button->height() / 2);
}

} // namespace

std::uint8_t ByteAt(const QByteArray& bytes, qint64 offset)
{
    if (offset < 0 || offset >= bytes.size())
        return 0;
    return static_cast<std::uint8_t>(bytes.at(offset));
}

QImage Shown(QWidget* control)
{
    // The widget is rendered offscreen, and RGB32 lets the checks compare colours after masking
    // off alpha.
    return control->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QString CheckMemoryView(const QImage& shown, const QByteArray& bytes, std::int32_t page, int height)
{
    // The view holds 16 byte columns of 8 pixels each, which is 128 wide, and 6 glyph cells of
    // `height` rows each.
    const QSize expected(128, 6 * height);
    if (shown.size() != expected)
        return SizeMismatch("memory view", shown.size(), expected);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const int column = x / 8;
            const int cellRow = y / height;
            const int byteRow = y % height;
            // With height 20, pixel (9, 25) falls in column 1, cell row 1 and byte row 5, so it
            // reads page + (6 + 1) * 20 + 5, which is page + 145.
            const qint64 offset = qint64{page} + qint64{6 * column + cellRow} * height + byteRow;
            // Silver lines take the first pixel column of every byte column but the first and the
            // first row of every cell but the first; the bits under them are not drawn.
            const bool onLine = (x % 8 == 0 && x > 0) || (byteRow == 0 && cellRow > 0);
            const QRgb want = onLine ? clSilver : InkOrPaper(ByteAt(bytes, offset), x % 8);
            const QRgb got = shown.pixel(x, y) & 0xFFFFFFu;
            if (got != want)
                return Mismatch("memory view", x, y, got, want, QStringLiteral("byte at %1").arg(Hex(offset)));
        }
    }
    return {};
}

QString CheckPreview(const QImage& shown, const QByteArray& bytes, std::int32_t symbol, Geometry geometry)
{
    // The subtitle preview is always 16 by 18 pixels; otherwise it is one pixel per bit, 8 per
    // width byte by Height rows.
    const QSize expected = geometry.Subtitle ? QSize(16, 18) : QSize(8 * geometry.WidthBytes, geometry.Height);
    if (shown.size() != expected)
        return SizeMismatch("preview", shown.size(), expected);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb want = InkOrPaper(GlyphByte(bytes, symbol, geometry, x / 8, y), x % 8);
            const QRgb got = shown.pixel(x, y) & 0xFFFFFFu;
            if (got != want)
                return Mismatch("preview", x, y, got, want, QStringLiteral("glyph at %1").arg(Hex(symbol)));
        }
    }
    return {};
}

QString CheckEditorGrid(const QImage& shown, const QByteArray& bytes, std::int32_t symbol, Geometry geometry)
{
    // Every bit becomes an 8 by 8 cell, so each byte column is 64 pixels wide; 16 by 18 bits give
    // 128 by 144.
    const QSize expected = geometry.Subtitle ? QSize(128, 144) : QSize(64 * geometry.WidthBytes, 8 * geometry.Height);
    if (shown.size() != expected)
        return SizeMismatch("editor grid", shown.size(), expected);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const bool onLine = (x % 8 == 0 && x > 0) || (y % 8 == 0 && y > 0);
            const std::uint8_t value = GlyphByte(bytes, symbol, geometry, x / 64, y / 8);
            // (x % 64) / 8 picks which bit of the byte this cell shows.
            const QRgb want = onLine ? clSilver : InkOrPaper(value, (x % 64) / 8);
            const QRgb got = shown.pixel(x, y) & 0xFFFFFFu;
            if (got != want)
                return Mismatch("editor grid", x, y, got, want, QStringLiteral("glyph at %1").arg(Hex(symbol)));
        }
    }
    return {};
}

void Type(QLineEdit* edit, const QString& text)
{
    // A failed QVERIFY returns from this helper only; the calling test carries on.
    QVERIFY2(edit->isEnabled(), "typing into a disabled field");
    edit->setFocus();
    edit->selectAll();
    // Select-all then Delete clears the old text through key events, so the field sees the same
    // edits a user makes.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    // A field that rejects or reworks any typed character fails here.
    QCOMPARE(edit->text(), text);
}

// Mouse events go to the window, as the platform delivers them, and reach
// the control under the pointer; this also reaches a control's pixel (0, 0),
// which QTest's widget functions take for "the centre".
void PointAt(QWidget* control, QPoint position)
{
    QWidget* window = control->window();
    // The neighbouring pixel is the one to the left, or the one to the right at x = 0.
    const QPoint beside = position.x() > 0 ? position - QPoint(1, 0) : position + QPoint(1, 0);
    QTest::mouseMove(window->windowHandle(), control->mapTo(window, beside));
    QTest::mouseMove(window->windowHandle(), control->mapTo(window, position));
}

void Click(QWidget* control, QPoint position)
{
    QWidget* window = control->window();
    // Positions are mapped into window coordinates, because the event goes to the window's handle.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, control->mapTo(window, position));
}

void ClickAt(QWidget* control, QPoint position)
{
    PointAt(control, position);
    Click(control, position);
}

void Press(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

void Choose(RadioGroup* group, int index)
{
    // Items are matched by caption, so with duplicate captions the first match from findChildren
    // is clicked.
    const QString text = group->ItemText(index);
    for (QRadioButton* item : group->findChildren<QRadioButton*>()) {
        if (item->text() == text) {
            QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, ClickableCentre(item));
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no item %1 in the group").arg(index)));
}

void Toggle(QAbstractButton* checkBox)
{
    QTest::mouseClick(checkBox, Qt::LeftButton, Qt::NoModifier, ClickableCentre(checkBox));
}

QWidget* ControlNamed(const TForm1& window, const QString& name)
{
    // Only direct children are searched, so a control nested inside another gives null.
    return window.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

QStringList ControlNames()
{
    return {QStringLiteral("Image1"),   QStringLiteral("Label1"),      QStringLiteral("Label2"),
            QStringLiteral("Image2"),   QStringLiteral("Image3"),      QStringLiteral("Label4"),
            QStringLiteral("Label3"),   QStringLiteral("Image4"),      QStringLiteral("Label5"),
            QStringLiteral("Label6"),   QStringLiteral("Button1"),     QStringLiteral("Edit1"),
            QStringLiteral("Button2"),  QStringLiteral("Button3"),     QStringLiteral("Button4"),
            QStringLiteral("Button5"),  QStringLiteral("Button6"),     QStringLiteral("RadioGroup1"),
            QStringLiteral("RadioGroup2"), QStringLiteral("Button7"),  QStringLiteral("Button8"),
            QStringLiteral("Button9"),  QStringLiteral("Button10"),    QStringLiteral("Edit2"),
            QStringLiteral("CheckBox1"), QStringLiteral("Button11"),   QStringLiteral("Edit3"),
            QStringLiteral("Edit4"),    QStringLiteral("Button12")};
}

WindowFixture::WindowFixture()
    : Window(std::make_unique<TForm1>(Dialogs))
{
    ImagePath = PathOf(QStringLiteral("firmware.bin"));
    // A seed no other file of the tests uses.
    Original = PatternBytes(TestImageSize, 0);
    WriteFileBytes(ImagePath, Original);
    // The window is shown here, but SetUp still waits for it to be exposed.
    Window->show();
}

// Members are destroyed in reverse order and m_folder comes after Window. Without the reset, the
// temporary folder would be removed while the window still exists.
WindowFixture::~WindowFixture()
{
    // The image goes before its folder.
    Window.reset();
}

QString WindowFixture::PathOf(const QString& name) const
{
    return m_folder.filePath(name);
}

QString WindowFixture::MakeFile(const QString& name, const QByteArray& bytes) const
{
    const QString path = PathOf(name);
    WriteFileBytes(path, bytes);
    return path;
}

bool WindowFixture::Open(const QString& path)
{
    // The answer is queued before the press, so the scripted open dialog returns it.
    Dialogs.OpenAnswers.enqueue(path);
    Press(Window->Button1);
    // Success needs both an image stream and a caption equal to the absolute path. On failure
    // m_openPath is cleared.
    const bool opened = Window->State().ImageStream && Window->windowTitle() == QFileInfo(path).absoluteFilePath();
    m_openPath = opened ? path : QString();
    return opened;
}

QByteArray WindowFixture::Scramble(qint64 offset, qint64 count) const
{
    QByteArray bytes = ImageBytes();
    // mid stops at the end of the array, so a range running past the end inverts fewer bytes.
    QByteArray inverted = bytes.mid(offset, count);
    for (char& value : inverted)
        value = static_cast<char>(~value);
    // The time of the last change stays, so the editor's watch for other
    // programs does not see the change and redraw on its own.
    struct stat before {};
    const QByteArray native = QFile::encodeName(ImagePath);
    ::stat(native.constData(), &before);
    PokeFileBytes(ImagePath, offset, inverted);
    // UTIME_OMIT leaves the access time alone, while the modification time is put back to the
    // value read before the write.
    const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ::utimensat(AT_FDCWD, native.constData(), times, 0);
    // The expected bytes are patched in memory rather than read back from the file.
    bytes.replace(offset, inverted.size(), inverted);
    return bytes;
}

QString WindowFixture::CheckViews() const
{
    const EditorState& state = Window->State();
    // The file is read at call time, so scrambled bytes are what the views are held to.
    const QByteArray bytes = FileBytes(m_openPath);
    const Geometry geometry{state.GlyphWidth, state.GlyphHeight, !state.IsOrdinaryLayout()};
    // The checks stop at the first problem, in the order memory view, preview, editor grid.
    QString problem = CheckMemoryView(Shown(Window->Image1), bytes, state.PageAddress, state.GlyphHeight);
    if (problem.isEmpty())
        problem = CheckPreview(Shown(Window->Image2), bytes, state.SymbolAddress, geometry);
    if (problem.isEmpty())
        problem = CheckEditorGrid(Shown(Window->Image3), bytes, state.SymbolAddress, geometry);
    return problem;
}

void WindowTestBed::SetUp(bool openImage)
{
    // The pictures are registered before the window is built, as the program's start-up does.
    RegisterPictures();
    m_fixture = std::make_unique<WindowFixture>();
    m_window = m_fixture->Window.get();
    // A failed QVERIFY leaves SetUp early with the fixture still set, so TearDown still releases
    // it.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    if (openImage)
        QVERIFY(m_fixture->OpenImage());
}

void WindowTestBed::TearDown()
{
    // The raw pointer is cleared before the fixture it points into is destroyed.
    m_window = nullptr;
    m_fixture.reset();
}

} // namespace kavrel::uitest
