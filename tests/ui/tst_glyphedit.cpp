// Pointing at and clicking pixels of the editor grid: the read-out, and the
// byte written into the file at once.

#include "windowfixture.h"

#include "ui/radiogroup.h"
#include "views/drawingsurface.h"
#include "views/imagecontrol.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::uitest;

// Drives the main window's glyph editor grid, Image3, through the WindowTestBed fixture: pointing
// at a cell updates the read-out label and editor state, and clicking a cell flips one bit of the
// image file on disk. Each test gets a fresh window and file from init and cleanup, may pick a
// glyph geometry with UseGeometry, and then compares the file with the fixture's Original copy,
// with the expected byte XORed by a mask. The data rows pin down the cell-to-byte mapping: each
// cell is 8 screen pixels, bit n maps to mask 0x80 >> n, and the byte offset depends on width and
// layout. Other cases cover clicks on outlines and grid lines, writes past the end or before the
// start of the file, and clicks after a keyboard-driven redraw.
class GlyphEditTest : public QObject, private WindowTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pointerReadOut_data();
    void pointerReadOut();
    void clickFlipsOneBitInTheFile_data();
    void clickFlipsOneBitInTheFile();
    void secondClickRestoresTheByte();
    void clickShowsItsSquareBeforeTheByteIsWritten();
    void clickOnTheNewOutlineDoesNothing();
    void clickOnGridLineWritesNothingButRedrawsPreview();
    void settingPixelPastTheEndGrowsTheFile();
    void editShowsInTheMemoryViewAfterSet();
    void toggleBeforeTheImageStartWarnsAndRedraws();
    void clickAfterAKeyboardRedrawWritesTheShownGlyph_data();
    void clickAfterAKeyboardRedrawWritesTheShownGlyph();

private:
    // Chooses the geometry of a data row: 0 = 8 x 20, 1 = 16 x 20,
    // 2 = 32 x 42, 3 = subtitle.
    void UseGeometry(int geometry);
};

// Qt Test runs init before every test function, so each case starts from the window and image file
// that SetUp provides.
void GlyphEditTest::init()
{
    SetUp();
}

void GlyphEditTest::cleanup()
{
    // Runs after each test function and pairs with the SetUp done in init.
    TearDown();
}

// Geometry 0 keeps the starting layout, so only the other three touch controls; geometry 3 toggles
// CheckBox1 from its current state, so applying it twice would undo it.
void GlyphEditTest::UseGeometry(int geometry)
{
    switch (geometry) {
    case 1:
        Choose(m_window->RadioGroup1, 1);
        break;
    case 2:
        Choose(m_window->RadioGroup1, 3);
        m_window->Edit2->setText(QStringLiteral("42"));
        Choose(m_window->RadioGroup2, 4);
        break;
    case 3:
        Toggle(m_window->CheckBox1);
        break;
    default:
        break;
    }
}

void GlyphEditTest::pointerReadOut_data()
{
    // Each row gives a geometry, a point inside Image3, and the expected label text, byte address
    // and bit number.
    QTest::addColumn<int>("geometry");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("readOut");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("bit");

    // Trace: with 8-pixel cells, x 27 / 8 = 3 gives bit 3 and y 43 / 8 = 5 gives row 5; at one
    // byte per row the address is 0x60F00 + 5 = 397061.
    QTest::newRow("row 5, pixel 3") << 0 << QPoint(27, 43) << QStringLiteral("Address 0x00060F05 Bit - 3") << 397061 << 3;
    QTest::newRow("top left") << 0 << QPoint(0, 0) << QStringLiteral("Address 0x00060F00 Bit - 0") << 397056 << 0;
    QTest::newRow("bottom right") << 0 << QPoint(63, 159) << QStringLiteral("Address 0x00060F13 Bit - 7") << 397075 << 7;
    // Width 16 keeps each half in its own block of 20 bytes: x 70 / 8 = 8 is bit 0 of the right
    // half, and row 5 lands at 0x60F00 + 20 + 5 = 0x60F19.
    QTest::newRow("width 16, right half") << 1 << QPoint(70, 41) << QStringLiteral("Address 0x00060F19 Bit - 0") << 397081 << 0;
    // Width 32, height 42: x 255 is byte column 3, bit 7, and y 335 is row 41, so the address is
    // 0x60F00 + 3 * 42 + 41 = 0x60FA7.
    QTest::newRow("width 32, last column") << 2 << QPoint(255, 335) << QStringLiteral("Address 0x00060FA7 Bit - 7") << 397223 << 7;
    // The subtitle layout interleaves the halves by row, so row 5 of the right half is 0x60F00 + 5
    // * 2 + 1 = 0x60F0B, and row 17 of the left half below is 0x60F00 + 34 = 0x60F22.
    QTest::newRow("subtitle, right half") << 3 << QPoint(70, 41) << QStringLiteral("Address 0x00060F0B Bit - 0") << 397067 << 0;
    QTest::newRow("subtitle, left half") << 3 << QPoint(20, 137) << QStringLiteral("Address 0x00060F22 Bit - 2") << 397090 << 2;
}

void GlyphEditTest::pointerReadOut()
{
    QFETCH(int, geometry);
    QFETCH(QPoint, point);
    QFETCH(QString, readOut);
    QFETCH(int, address);
    QFETCH(int, bit);

    UseGeometry(geometry);
    // Pointing alone only moves the read-out; the final check proves that no byte was written.
    PointAt(m_window->Image3, point);

    QCOMPARE(m_window->Label2->text(), readOut);
    QCOMPARE(m_window->State().EditorByteAddress, address);
    QCOMPARE(m_window->State().EditorBit, bit);
    QCOMPARE(m_window->State().EditorPointerX, point.x());
    QCOMPARE(m_window->State().EditorPointerY, point.y());
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
}

void GlyphEditTest::clickFlipsOneBitInTheFile_data()
{
    QTest::addColumn<int>("geometry");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("mask");

    // Masks count bits from the left: x 28 is bit 3, so the mask is 0x80 >> 3 = 0x10 on byte
    // 397061.
    QTest::newRow("8 x 20") << 0 << QPoint(28, 44) << 397061 << 0x10;
    QTest::newRow("8 x 20, rightmost pixel") << 0 << QPoint(60, 4) << 397056 << 0x01;
    QTest::newRow("width 16, right half") << 1 << QPoint(70, 41) << 397081 << 0x80;
    QTest::newRow("32 x 42, last pixel") << 2 << QPoint(253, 333) << 397223 << 0x01;
    QTest::newRow("subtitle, right half") << 3 << QPoint(70, 41) << 397067 << 0x80;
    QTest::newRow("subtitle, left half") << 3 << QPoint(21, 139) << 397090 << 0x20;
}

void GlyphEditTest::clickFlipsOneBitInTheFile()
{
    QFETCH(int, geometry);
    QFETCH(QPoint, point);
    QFETCH(int, address);
    QFETCH(int, mask);

    UseGeometry(geometry);
    // The bit in the untouched file decides which colour the cell shows before the click and which
    // it shows after.
    const bool wasInk = (m_fixture->Original.at(address) & mask) != 0;
    // Alpha is masked off, so only the RGB value is compared with the colour constants.
    QCOMPARE(Shown(m_window->Image3).pixel(point) & 0xFFFFFFu, wasInk ? clBlack : clWhite);

    ClickAt(m_window->Image3, point);

    QByteArray expected = m_fixture->Original;
    expected[address] = static_cast<char>(expected.at(address) ^ mask);
    QVERIFY(m_fixture->ImageBytes() == expected);
    QCOMPARE(Shown(m_window->Image3).pixel(point) & 0xFFFFFFu, wasInk ? clWhite : clBlack);
    const EditorState& state = m_window->State();
    // The preview is checked against the geometry the window now reports in its state, not against
    // the data row's number.
    const Geometry shape{state.GlyphWidth, state.GlyphHeight, !state.IsOrdinaryLayout()};
    const QString problem = CheckPreview(Shown(m_window->Image2), expected, DefaultPage, shape);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
}

// What the grid paints during a click, and the file's byte at that moment.
class PaintWatcher : public QObject {
public:
    PaintWatcher(QWidget* control, QString path, qint64 offset)
        : m_path(std::move(path))
        , m_offset(offset)
    {
        // Only paints after construction are recorded; Qt drops the filter when the watcher is
        // destroyed.
        control->installEventFilter(this);
    }
    QList<char> BytesAtPaint;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // At each paint the byte is read through FileBytes, so the list shows what the file held
        // at that moment, not a copy taken earlier.
        if (event->type() == QEvent::Paint)
            BytesAtPaint.append(FileBytes(m_path).at(m_offset));
        // Returning false lets the paint reach the control, so watching does not change what is
        // drawn.
        return false;
    }

private:
    QString m_path;
    qint64 m_offset;
};

void GlyphEditTest::clickShowsItsSquareBeforeTheByteIsWritten()
{
    // Column 1, row 11 of the glyph at the default page.
    const QPoint point(13, 90);
    // x 13 / 8 = 1 and y 90 / 8 = 11, at one byte per row, give offset 11.
    const qint64 address = DefaultPage + 11;
    const char before = m_fixture->Original.at(address);
    // Pointing before the watcher exists keeps paints caused by the move out of BytesAtPaint, so
    // its first entry comes from the click.
    PointAt(m_window->Image3, point);
    PaintWatcher watcher(m_window->Image3, m_fixture->ImagePath, address);
    Click(m_window->Image3, point);
    QVERIFY(m_fixture->ImageBytes().at(address) != before);
    // Painted inside the click, while the file still held the old byte.
    QVERIFY(!watcher.BytesAtPaint.isEmpty());
    QCOMPARE(watcher.BytesAtPaint.constFirst(), before);
}

void GlyphEditTest::secondClickRestoresTheByte()
{
    ClickAt(m_window->Image3, QPoint(13, 90));
    QVERIFY(m_fixture->ImageBytes() != m_fixture->Original);

    // (10, 92) lies in the same cell as (13, 90), column 1 and row 11, so this click flips the
    // same bit back.
    ClickAt(m_window->Image3, QPoint(10, 92));

    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    // Redrawn, the grid shows the file again.
    Press(m_window->Button10);
    Press(m_window->Button9);
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// The toggled square keeps its new silver outline until the next redraw,
// and a click exactly on that outline changes nothing.
void GlyphEditTest::clickOnTheNewOutlineDoesNothing()
{
    // Cell (3, 5) spans x 24 to 31 and y 40 to 47; its outline runs along the last row and the
    // last column, as checked below.
    ClickAt(m_window->Image3, QPoint(28, 44));
    QByteArray expected = m_fixture->Original;
    expected[397061] = static_cast<char>(expected.at(397061) ^ 0x10);
    QVERIFY(m_fixture->ImageBytes() == expected);
    const QImage grid = Shown(m_window->Image3);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(grid.pixel(24 + i, 47) & 0xFFFFFFu, clSilver);
        QCOMPARE(grid.pixel(31, 40 + i) & 0xFFFFFFu, clSilver);
    }

    // Both points lie on that outline, x 31 and y 47, yet neither changes the file or the grid
    // image.
    ClickAt(m_window->Image3, QPoint(31, 44));
    ClickAt(m_window->Image3, QPoint(27, 47));

    QVERIFY(m_fixture->ImageBytes() == expected);
    QCOMPARE(Shown(m_window->Image3), grid);
}

void GlyphEditTest::clickOnGridLineWritesNothingButRedrawsPreview()
{
    const QImage grid = Shown(m_window->Image3);
    // Scramble changes 20 bytes at the default page without the window redrawing, so the preview
    // is stale, as the next check confirms.
    const QByteArray changed = m_fixture->Scramble(DefaultPage, 20);
    QVERIFY(!CheckPreview(Shown(m_window->Image2), changed, DefaultPage, Geometry{}).isEmpty());

    // Both points lie on grid lines between cells; neither writes, but the preview is redrawn from
    // the changed file while the grid image stays as it was.
    ClickAt(m_window->Image3, QPoint(16, 30));
    ClickAt(m_window->Image3, QPoint(30, 24));

    QVERIFY(m_fixture->ImageBytes() == changed);
    QCOMPARE(Shown(m_window->Image3), grid);
    const QString problem = CheckPreview(Shown(m_window->Image2), changed, DefaultPage, Geometry{});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Bytes past the end read as 0 and draw white; setting one of their pixels
// writes the byte there, and the file ends just after it.
void GlyphEditTest::settingPixelPastTheEndGrowsTheFile()
{
    Type(m_window->Edit1, QStringLiteral("0007FFFC"));
    Press(m_window->Button2);
    // Address 0x7FFFC selects symbol 524284, so most of its 20-byte glyph lies past the end of the
    // file.
    ClickAt(m_window->Image1, QPoint(3, 3));
    QCOMPARE(m_window->State().SymbolAddress, 524284);
    // x 4 is bit 0 and y 84 is row 10, so this pixel belongs to byte 524284 + 10 = 524294.
    QCOMPARE(Shown(m_window->Image3).pixel(4, 84) & 0xFFFFFFu, clWhite);

    ClickAt(m_window->Image3, QPoint(4, 84));

    const QByteArray onDisk = m_fixture->ImageBytes();
    // Writing byte 524294 leaves 524295 bytes: the original TestImageSize bytes, six zero bytes
    // filling the gap, then 0x80 for bit 0.
    QCOMPARE(onDisk.size(), qsizetype{524295});
    QVERIFY(onDisk.first(TestImageSize) == m_fixture->Original);
    QVERIFY(onDisk.sliced(TestImageSize, 6) == QByteArray(6, '\0'));
    QCOMPARE(static_cast<std::uint8_t>(onDisk.back()), std::uint8_t{0x80});
    // In the preview one pixel stands for one bit, so row 10, column 0 now shows ink.
    QCOMPARE(Shown(m_window->Image2).pixel(0, 10) & 0xFFFFFFu, clBlack);
}

void GlyphEditTest::editShowsInTheMemoryViewAfterSet()
{
    // x 36 is bit 4 and y 12 is row 1 of the glyph at the default page.
    ClickAt(m_window->Image3, QPoint(36, 12));
    QVERIFY(m_fixture->ImageBytes() != m_fixture->Original);

    // Button2 re-applies the address in Edit1 and redraws the memory view, which must now show the
    // edited bytes from disk.
    Press(m_window->Button2);

    const QString problem = CheckMemoryView(Shown(m_window->Image1), m_fixture->ImageBytes(), DefaultPage, 20);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// A glyph stepped below offset 0 shows white; a click there cannot write
// its byte: it warns, writes nothing, and the grid and preview show the file
// again.
void GlyphEditTest::toggleBeforeTheImageStartWarnsAndRedraws()
{
    Type(m_window->Edit1, QStringLiteral("00000000"));
    Press(m_window->Button2);
    ClickAt(m_window->Image1, QPoint(2, 2));
    Press(m_window->Button9);
    // Button9 stepped the glyph 20 bytes back from offset 0, and the label prints -20 as the
    // 32-bit value 0xFFFFFFEC.
    QCOMPARE(m_window->State().SymbolAddress, -20);
    QCOMPARE(m_window->Label4->text(), QStringLiteral("Symbol at : 0xFFFFFFEC"));
    QCOMPARE(Shown(m_window->Image3).pixel(12, 20) & 0xFFFFFFu, clWhite);

    // x 12 is bit 1 and y 20 is row 2, so the target byte is -20 + 2 = -18, before the start of
    // the file.
    ClickAt(m_window->Image3, QPoint(12, 20));

    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{QStringLiteral("Can not write.")});
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    const QString problem = m_fixture->CheckViews();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void GlyphEditTest::clickAfterAKeyboardRedrawWritesTheShownGlyph_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("readOut");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("mask");

    // The same screen point: row 5, pixel 3 of the next glyph.
    QTest::newRow("next glyph") << QStringLiteral("Button8") << QStringLiteral("Address 0x00060F19 Bit - 3") << 397081
                                << 0x10;
    // The grid moves under the pointer: row 4, pixel 7 of the subtitle glyph.
    QTest::newRow("subtitle layout") << QStringLiteral("CheckBox1") << QStringLiteral("Address 0x00060F08 Bit - 7")
                                     << 397064 << 0x01;
}

// The pointer rests on the grid while a key redraws it; a click without
// moving writes the byte shown under the pointer, as the read-out says.
void GlyphEditTest::clickAfterAKeyboardRedrawWritesTheShownGlyph()
{
    QFETCH(QString, control);
    QFETCH(QString, readOut);
    QFETCH(int, address);
    QFETCH(int, mask);

    PointAt(m_window->Image3, QPoint(28, 44));
    QCOMPARE(m_window->Label2->text(), QStringLiteral("Address 0x00060F05 Bit - 3"));
    // Saving the point in window coordinates lets the later click hit the same spot on screen even
    // if the redraw moves Image3.
    const QPoint onScreen = m_window->Image3->mapTo(m_window, QPoint(28, 44));
    QWidget* key = ControlNamed(*m_window, control);
    key->setFocus();
    // Space activates the focused button or check box, a redraw of the grid that involves no mouse
    // move.
    QTest::keyClick(key, Qt::Key_Space);
    QCOMPARE(m_window->Label2->text(), readOut);

    // No move precedes this click, so the write has to follow the glyph the redraw put under the
    // pointer, not the cell found by PointAt.
    Click(m_window->Image3, m_window->Image3->mapFrom(m_window, onScreen));

    QByteArray expected = m_fixture->Original;
    expected[address] = static_cast<char>(expected.at(address) ^ mask);
    QVERIFY(m_fixture->ImageBytes() == expected);
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
}

// QTEST_MAIN supplies main, and the moc include builds the Q_OBJECT metadata that lets Qt Test
// find the slots.
QTEST_MAIN(GlyphEditTest)
#include "tst_glyphedit.moc"
