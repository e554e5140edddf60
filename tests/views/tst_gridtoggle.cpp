/*
 * Exercises pixel editing on the glyph grid end to end, wiring an ImageControl and an EditorGrid
 * together the way the window does. A pointer move goes through Image3MouseMove and stores the hit
 * byte address and bit in the shared state. A click goes through Image3Click, repaints the
 * returned rectangle, builds the new byte with PixelEditByte and writes it straight into the
 * image. Each click leaves a ToggleResult in m_results, so the tests can check both what reached
 * the file and what happened on the grid's surface. Special cases include offsets before the image
 * start, past its end, an unwritable device, a file size limit and an unreadable pipe.
 */
#include "viewtestbed.h"

#include "core/image/imageedit.h"
#include "views/editorgrid.h"
#include "views/imagecontrol.h"
#include "support/filesizelimit.h"

#include <QTest>
#include <QWidget>

#include <memory>
#include <sys/stat.h>

using namespace kavrel;

namespace {

// What a click did, as the window sees it: nothing under the pointer, the
// edited byte in the file, or a turned square whose byte did not get there.
enum class ToggleResult { NotOnPixel, Written, Failed };

} // namespace

// Pixel edits made with the pointer on the grid control, as the window wires it.
class GridToggleTest : public QObject, private ViewTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pointerShowsByteAndBit();
    void clickSetsTheBitInTheFile_data();
    void clickSetsTheBitInTheFile();
    void clickClearsTheBitInTheFile();
    void clickOnAGridLineWritesNothing_data();
    void clickOnAGridLineWritesNothing();
    void twoClicksRestoreTheByte();
    void clickOnTheNewOutlineDoesNothing();
    void subtitleRightHalfChangesTheSecondByte();
    void screenColourDecidesNotTheFile();
    void toggleRepaintsOnlyItsSquare();
    void toggleReadsAndWritesOneByte();
    void settingPastTheEndGrowsTheFile();
    void toggleBeforeTheStartWritesNothing();
    void toggleOnAFullDeviceFails();
    void toggleBeyondTheFileSizeLimitFails();
    void toggleOfAnUnreadableByteWritesNothing();

private:
    void Draw();
    void Show();
    void Click(QPoint position);

    std::unique_ptr<QWidget> m_window;
    // Created with m_window as its Qt parent, so deleting the window deletes it; it is never
    // deleted on its own.
    ImageControl* m_control = nullptr;
    std::unique_ptr<EditorGrid> m_grid;
    QString m_readOut;
    // One entry per click, in order; an empty list shows that no click reached the Clicked
    // handler.
    QList<ToggleResult> m_results;
};

namespace {

// The square of glyph pixel (k, r) in byte column c, away from its outline.
QPoint Inside(int c, int k, int r)
{
    // Byte columns are 64 px wide and each glyph pixel is an 8 px square whose first and last rows
    // and columns can carry the silver outline, so the +3/+4 offset lands inside. For example,
    // Inside(1, 2, 5) is (83, 44).
    return QPoint(64 * c + 8 * k + 3, 8 * r + 4);
}

std::uint8_t ByteAt(const QByteArray& bytes, qsizetype index)
{
    return static_cast<std::uint8_t>(bytes.at(index));
}

} // namespace

void GridToggleTest::init()
{
    SetUp();
    m_window = std::make_unique<QWidget>();
    m_window->resize(412, 473);
    m_control = new ImageControl(m_window.get());
    m_control->setGeometry(8, 112, 256, 336);
    // The grid draws into its own surface, and the control only displays that surface, so both
    // must come from the same grid.
    m_grid = std::make_unique<EditorGrid>(m_state);
    m_control->SetSurface(&m_grid->Surface());
    m_readOut.clear();
    m_results.clear();
    // What the window keeps of each pointer move and click.
    connect(m_control, &ImageControl::PointerMoved, this, [this](int x, int y) {
        // The stored address and bit are what the Clicked handler below edits; the grid itself
        // gives Image3Click no position.
        const GridPointer pointer = m_grid->Image3MouseMove(x, y);
        m_state.EditorByteAddress = pointer.Hit.ByteAddress;
        m_state.EditorBit = pointer.Hit.Bit;
        m_state.EditorPointerX = x;
        m_state.EditorPointerY = y;
        m_readOut = pointer.ReadOut;
    });
    // The pixel edit goes straight into the image, as the window writes it
    // without its history.
    connect(m_control, &ImageControl::Clicked, this, [this] {
        // A press at a new point makes the control emit PointerMoved before Clicked, so
        // EditorByteAddress and EditorBit already describe the clicked square by the time this
        // runs.
        const GridToggle toggle = m_grid->Image3Click();
        // The control is updated even on a miss; only the rectangle the grid says it changed is
        // invalidated.
        m_control->update(toggle.Repainted);
        if (!toggle.OnPixel) {
            m_results << ToggleResult::NotOnPixel;
            return;
        }
        // Ink comes from the toggle, that is from the grid's view of the square, not from the
        // file. When no byte can be produced (before the start, unreadable), the value is empty.
        const std::optional<std::uint8_t> value =
            PixelEditByte(*m_state.ImageStream, m_state.EditorByteAddress, m_state.EditorBit, toggle.Ink);
        // Short-circuits, so an empty value records Failed without any call to WriteImageByte; the
        // tests use this to expect WriteCalls() of 0.
        const bool written = value && m_state.ImageStream->WriteImageByte(m_state.EditorByteAddress, *value);
        m_results << (written ? ToggleResult::Written : ToggleResult::Failed);
    });
}

void GridToggleTest::cleanup()
{
    // The grid and the window are released before TearDown, so the test bed's state is only torn
    // down once nothing made from it is left.
    m_grid.reset();
    m_window.reset();
    TearDown();
}

// The control shows just the glyph, as the window places it.
void GridToggleTest::Draw()
{
    const std::optional<QRect> shown = m_grid->DrawEditor();
    QVERIFY(shown);
    // The control is sized to exactly the drawn glyph, so points outside the glyph never reach it.
    m_control->resize(shown->size());
}

void GridToggleTest::Show()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void GridToggleTest::Click(QPoint position)
{
    QTest::mouseClick(m_control, Qt::LeftButton, {}, position);
}

void GridToggleTest::pointerShowsByteAndBit()
{
    Open(QByteArray(2000, '\0'));
    m_state.GlyphWidth = 2;
    m_state.SymbolAddress = 1000;
    Draw();
    Show();
    QTest::mouseMove(m_control, QPoint(70, 41));
    // (70, 41) is byte column 70/64 = 1, pixel 0, row 41/8 = 5. With the default height of 20
    // bytes per column, that gives 1000 + 20 + 5 = 1025 = 0x401, and Bit is the pixel's position
    // from the left, 0.
    QTRY_COMPARE(m_readOut, QStringLiteral("Address 0x00000401 Bit - 0"));
    QTest::mouseMove(m_control, QPoint(29, 45));
    // (29, 45) is column 0, pixel 29/8 = 3, row 5: 1000 + 5 = 1005 = 0x3ED, Bit 3. The pointer
    // coordinates are stored as given, and moves alone never record a click.
    QTRY_COMPARE(m_readOut, QStringLiteral("Address 0x000003ED Bit - 3"));
    QCOMPARE(m_state.EditorPointerX, 29);
    QCOMPARE(m_state.EditorPointerY, 45);
    QCOMPARE(m_results, QList<ToggleResult>());
}

void GridToggleTest::clickSetsTheBitInTheFile_data()
{
    QTest::addColumn<int>("pixelColumn");
    QTest::addColumn<int>("value");
    // Pixel k of a row is mask 0x80 >> k, so the leftmost pixel is the byte's high bit.
    QTest::newRow("leftmost") << 0 << 0x80;
    QTest::newRow("column 1") << 1 << 0x40;
    QTest::newRow("column 2") << 2 << 0x20;
    QTest::newRow("column 3") << 3 << 0x10;
    QTest::newRow("column 4") << 4 << 0x08;
    QTest::newRow("column 5") << 5 << 0x04;
    QTest::newRow("column 6") << 6 << 0x02;
    QTest::newRow("rightmost") << 7 << 0x01;
}

void GridToggleTest::clickSetsTheBitInTheFile()
{
    QFETCH(int, pixelColumn);
    QFETCH(int, value);
    Open(QByteArray(40, '\0'));
    m_state.GlyphWidth = 2;
    Draw();
    // Right byte column, row 2: offset 20 + 2.
    Click(Inside(1, pixelColumn, 2));
    QCOMPARE(m_results, QList<ToggleResult>{ToggleResult::Written});
    QByteArray expected(40, '\0');
    expected[22] = static_cast<char>(value);
    QCOMPARE(m_image->Contents(), expected);
    // A black square outlined with the silver pen.
    const DrawingSurface& surface = m_grid->Surface();
    // Square k of byte column 1 starts at x = 64 + 8k, and row 2 covers y 16..23. Its 6×6 interior
    // turns black, while its border ring, including the right edge at left + 7, is drawn silver.
    const int left = 64 + 8 * pixelColumn;
    QCOMPARE(surface.GetPixel(left + 1, 17), clBlack);
    QCOMPARE(surface.GetPixel(left + 6, 22), clBlack);
    QCOMPARE(surface.GetPixel(left, 16), clSilver);
    QCOMPARE(surface.GetPixel(left + 7, 23), clSilver);
    QCOMPARE(surface.GetPixel(left + 7, 20), clSilver);
}

void GridToggleTest::clickClearsTheBitInTheFile()
{
    Open(QByteArray(20, '\xFF'));
    Draw();
    // Byte 7, pixel 5: 0xFF with mask 0x04 cleared gives 0xFB.
    Click(Inside(0, 5, 7));
    QCOMPARE(m_results, QList<ToggleResult>{ToggleResult::Written});
    QByteArray expected(20, '\xFF');
    expected[7] = '\xFB';
    QCOMPARE(m_image->Contents(), expected);
    const DrawingSurface& surface = m_grid->Surface();
    // The square spans 40..47 × 56..63. (43, 59) is inside and turns white, while x = 47 and y =
    // 63 are its silver right and bottom edges.
    QCOMPARE(surface.GetPixel(43, 59), clWhite);
    QCOMPARE(surface.GetPixel(47, 59), clSilver);
    QCOMPARE(surface.GetPixel(43, 63), clSilver);
}

void GridToggleTest::clickOnAGridLineWritesNothing_data()
{
    QTest::addColumn<QPoint>("position");
    // x = 8 is the left edge of pixel 1, y = 8 is the top of row 1, and (56, 152) is the top left
    // corner of pixel 7 in row 19.
    QTest::newRow("vertical line") << QPoint(8, 13);
    QTest::newRow("horizontal line") << QPoint(13, 8);
    QTest::newRow("crossing") << QPoint(56, 152);
}

void GridToggleTest::clickOnAGridLineWritesNothing()
{
    QFETCH(QPoint, position);
    const QByteArray bytes = test::PatternBytes(30);
    Open(bytes);
    Draw();
    const QImage before = m_grid->Surface().Image();
    Click(position);
    QCOMPARE(m_results, QList<ToggleResult>{ToggleResult::NotOnPixel});
    QCOMPARE(m_image->Contents(), bytes);
    // A line hit has to stop before any write is attempted, not just leave the bytes unchanged.
    QCOMPARE(m_state.ImageStream->WriteCalls(), 0u);
    QCOMPARE(m_grid->Surface().Image(), before);
}

void GridToggleTest::twoClicksRestoreTheByte()
{
    const QByteArray bytes = test::PatternBytes(30);
    Open(bytes);
    Draw();
    // Pixel 6 is mask 0x02, and its square at row 4 contains (51, 36).
    const bool wasInk = ByteAt(bytes, 4) & 0x02;
    Click(Inside(0, 6, 4));
    Click(Inside(0, 6, 4));
    QCOMPARE(m_results, (QList<ToggleResult>{ToggleResult::Written, ToggleResult::Written}));
    QCOMPARE(m_image->Contents(), bytes);
    // After two toggles, the screen shows the file's original bit again.
    QCOMPARE(m_grid->Surface().GetPixel(51, 36), wasInk ? clBlack : clWhite);
}

void GridToggleTest::clickOnTheNewOutlineDoesNothing()
{
    Open(QByteArray(20, '\0'));
    Draw();
    Click(Inside(0, 2, 3)); // square 16..23 x 24..31
    // Its right edge was white before the toggle and is silver now.
    Click(QPoint(23, 28));
    Click(QPoint(19, 31));
    // A point on the outline that the toggle has just drawn counts as a grid line, so hit testing
    // depends on what the square looks like now. The byte keeps only the first edit, 0x20 for
    // pixel 2.
    QCOMPARE(m_results,
             (QList<ToggleResult>{ToggleResult::Written, ToggleResult::NotOnPixel, ToggleResult::NotOnPixel}));
    QByteArray expected(20, '\0');
    expected[3] = '\x20';
    QCOMPARE(m_image->Contents(), expected);
}

void GridToggleTest::subtitleRightHalfChangesTheSecondByte()
{
    Open(QByteArray(100, '\0'));
    m_state.LayoutMode = SubtitleLayout;
    m_state.GlyphHeight = 36;
    m_state.SymbolAddress = 10;
    Draw();
    // In subtitle layout a glyph row takes two bytes, at SymbolAddress + 2r and + 2r + 1. Row 5 is
    // bytes 20 and 21, the right byte column is the second byte, and so pixel 0 there gives 0x80
    // in byte 21 and pixel 7 on the left gives 0x01 in byte 20.
    Click(Inside(1, 0, 5));
    Click(Inside(0, 7, 5));
    QCOMPARE(m_results, (QList<ToggleResult>{ToggleResult::Written, ToggleResult::Written}));
    QByteArray expected(100, '\0');
    expected[10 + 2 * 5] = '\x01';
    expected[10 + 2 * 5 + 1] = '\x80';
    QCOMPARE(m_image->Contents(), expected);
}

void GridToggleTest::screenColourDecidesNotTheFile()
{
    Open(QByteArray(20, '\0'));
    Draw();
    // Changed behind the grid's back: the square is still white on screen.
    QVERIFY(m_state.ImageStream->WriteImageByte(6, 0xFF));
    Click(Inside(0, 0, 6));
    QCOMPARE(m_results, QList<ToggleResult>{ToggleResult::Written});
    // The square looked white, so the toggle sets the bit; OR-ing 0x80 into 0xFF leaves 0xFF, and
    // the file is not flipped back to 0x7F.
    QCOMPARE(ByteAt(m_image->Contents(), 6), 0xFF);
    QCOMPARE(m_grid->Surface().GetPixel(3, 52), clBlack);
}

void GridToggleTest::toggleRepaintsOnlyItsSquare()
{
    Open(test::PatternBytes(200));
    m_state.GlyphWidth = 3;
    m_state.GlyphHeight = 24;
    Draw();
    const QImage before = m_grid->Surface().Image();
    Click(Inside(2, 4, 10));
    const QImage after = m_grid->Surface().Image();
    // Byte column 2, pixel 4, row 10 is the 8×8 square at (160, 80), which holds both its interior
    // and its outline.
    const QRect square(64 * 2 + 8 * 4, 8 * 10, 8, 8);
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (!square.contains(x, y))
                QVERIFY2(before.pixel(x, y) == after.pixel(x, y), qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        }
    }
    QVERIFY(before.pixel(square.center()) != after.pixel(square.center()));
}

void GridToggleTest::toggleReadsAndWritesOneByte()
{
    Open(QByteArray(20, '\0'));
    Draw();
    const ImageStream& image = *m_state.ImageStream;
    const std::uint64_t reads = image.ReadCalls();
    Click(Inside(0, 1, 1));
    // Drawing happens before the baseline is taken, so this counts only the click's read of the
    // one byte it edits.
    QCOMPARE(image.ReadCalls() - reads, 1u);
    QCOMPARE(image.WriteCalls(), 1u);
}

void GridToggleTest::settingPastTheEndGrowsTheFile()
{
    Open(QByteArray(10, '\x11'));
    m_state.SymbolAddress = 8;
    Draw();
    Click(Inside(0, 7, 5)); // offset 13
    QCOMPARE(m_results, QList<ToggleResult>{ToggleResult::Written});
    const QByteArray contents = m_image->Contents();
    // The byte past the end is edited as if it were zero, and the write fills the gap at offsets
    // 10..12 with zeros.
    QCOMPARE(contents.size(), 14);
    QCOMPARE(contents.left(10), QByteArray(10, '\x11'));
    QCOMPARE(contents.mid(10), QByteArray("\0\0\0\x01", 4));
}

void GridToggleTest::toggleBeforeTheStartWritesNothing()
{
    Open(QByteArray(20, '\xFF'));
    m_state.SymbolAddress = -20;
    Draw();
    Click(Inside(0, 2, 3)); // offset -17, drawn as background
    Click(Inside(0, 2, 19)); // offset -1
    // No byte exists before offset 0, so PixelEditByte returns nothing and both clicks record
    // Failed without a write.
    QCOMPARE(m_results, (QList<ToggleResult>{ToggleResult::Failed, ToggleResult::Failed}));
    QCOMPARE(m_image->Contents(), QByteArray(20, '\xFF'));
    QCOMPARE(m_state.ImageStream->WriteCalls(), 0u);
    // The square did turn; the window redraws the grid to undo that.
    QCOMPARE(m_grid->Surface().GetPixel(19, 28), clBlack);
}

void GridToggleTest::toggleOnAFullDeviceFails()
{
    // The full device reads as zeros and refuses every write.
    if (!OpenImage(m_state, "/dev/full"))
        QSKIP("/dev/full cannot be opened for reading and writing here");
    Draw();
    // Reads succeed here, so this Failed comes from WriteImageByte returning false, unlike the
    // pipe case below.
    Click(Inside(0, 3, 2));
    QCOMPARE(m_results, QList<ToggleResult>{ToggleResult::Failed});
}

void GridToggleTest::toggleBeyondTheFileSizeLimitFails()
{
    Open(QByteArray(10, '\0'));
    Draw();
    {
        // The limit holds only inside this block; it is restored before the file is read back
        // below.
        const test::FileSizeLimit limit(10);
        if (!limit.IsActive())
            QSKIP("the file size limit cannot be lowered here");
        // Row 15 is offset 15, which would grow the 10-byte file past the limit; row 4 is inside
        // the file and is written normally.
        Click(Inside(0, 0, 15)); // offset 15, past the limit
        Click(Inside(0, 0, 4)); // offset 4, within it
    }
    QCOMPARE(m_results, (QList<ToggleResult>{ToggleResult::Failed, ToggleResult::Written}));
    QByteArray expected(10, '\0');
    expected[4] = '\x80';
    QCOMPARE(m_image->Contents(), expected);
}

void GridToggleTest::toggleOfAnUnreadableByteWritesNothing()
{
    // A named pipe opens for reading and writing, but positioned reads of it fail.
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::string pipe = folder.filePath(QStringLiteral("pipe")).toStdString();
    // The pipe lives inside the temporary folder, so it is removed together with the folder.
    QVERIFY(::mkfifo(pipe.c_str(), 0600) == 0);
    if (!OpenImage(m_state, pipe))
        QSKIP("a named pipe cannot be opened as an image here");
    // This checks the precondition that the remaining steps rely on: byte 0 cannot be read.
    QVERIFY(!m_state.ImageStream->ReadImageByte(0));
    Draw();
    // An unreadable byte is drawn as white background, like bytes outside the image.
    QCOMPARE(m_grid->Surface().GetPixel(3, 4), clWhite);
    Click(Inside(0, 0, 0));
    QCOMPARE(m_results, QList<ToggleResult>{ToggleResult::Failed});
    // With no byte to start from, nothing is written, even though the click was on a pixel.
    QCOMPARE(m_state.ImageStream->WriteCalls(), 0u);
}

QTEST_MAIN(GridToggleTest)
#include "tst_gridtoggle.moc"
