/*
 * Tests the font finder tool window that the main window opens on the current image. Each test
 * builds an image from filler bytes and console fonts, opens it through the window fixture, and
 * starts a scan with FindFonts or the Tools menu. It then reads the finder's results table, status
 * label and progress bar. The scan runs while the test keeps handling events, so tests poll
 * IsScanning and the row count with QTest::qWaitFor or QTRY instead of blocking. FindIn is the
 * shared path: it returns the finder once a row is listed, or null if any step fails.
 */
#include "core/finder/fontscan.h"
#include "support/fontfixtures.h"
#include "ui/tools/fontfinderwindow.h"
#include "ui/mainmenu.h"
#include "ui/radiogroup.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace kavrel;
using namespace kavrel::test;
using namespace kavrel::uitest;

// Lets GlyphGeometry be held in a QVariant, which QTest needs of any type it stores or compares
// through its data machinery.
Q_DECLARE_METATYPE(kavrel::GlyphGeometry)

class TestFontFinder : public QObject, private WindowTestBed {
    Q_OBJECT
private slots:
    // QTest calls init before every test function, once per data row, so no row sees another row's
    // window or image.
    void init() { SetUp(false); }
    // Runs after every test function and data row, including ones that failed a QVERIFY part way
    // through.
    void cleanup() { TearDown(); }
    void choosingARowShowsTheFont_data();
    void choosingARowShowsTheFont();
    void pictureShowsTheFirstGlyphs();
    void cancelStopsTheScan();
    void noImageNoScan();
    void imageWithoutFontsSaysWhatThatMeans();
    void toolsMenuOpensTheFinder();
    void anotherOpenScansTheNewImage();
    void anotherOpenClearsAClosedFinder();

private:
    // Opens an image of library bytes with `font` at `offset`, runs Find
    // Fonts and waits for its results.
    FontFinderWindow* FindIn(const FixtureFont& font, qsizetype offset);
};

FontFinderWindow* TestFontFinder::FindIn(const FixtureFont& font, qsizetype offset)
{
    // The machine-code filler is exactly `offset` bytes long, so the font's first byte sits at
    // `offset`, and the compressed filler after it means the font does not end the file.
    const QByteArray image = FillerBytes(Filler::MachineCode, offset, 2) + font.Bytes + FillerBytes(Filler::Compressed, 200000, 2);
    // Every failure returns null, so each caller's single QVERIFY(finder) covers the open, the
    // window and the wait together.
    if (!m_fixture->Open(m_fixture->MakeFile(QStringLiteral("fonts.img"), image)))
        return nullptr;
    m_window->FindFonts();
    FontFinderWindow* finder = m_window->FontFinder();
    // Waits up to 20000 ms for both a stopped scan and at least one row, so a scan that ends with
    // nothing found also returns null.
    if (!finder || !QTest::qWaitFor([&] { return !finder->IsScanning() && finder->Results->rowCount() > 0; }, 20000))
        return nullptr;
    return finder;
}

// Layout is stored as an int and cast back in the test, so GlyphLayout needs no metatype. The
// width and height items are the radio indexes the main window should select for the chosen font.
// customHeight is the text Edit2 should hold afterwards.
void TestFontFinder::choosingARowShowsTheFont_data()
{
    QTest::addColumn<QString>("console");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("widthItem");
    QTest::addColumn<int>("heightItem");
    QTest::addColumn<QString>("customHeight");
    QTest::newRow("ORD 16x20, a preset height") << QStringLiteral("Lat15-TerminusBold20x10") << static_cast<int>(GlyphLayout::Ordinary) << 1 << 1 << QStringLiteral("36");
    QTest::newRow("ORD 8x16, Custom 16") << QStringLiteral("Lat15-VGA16") << static_cast<int>(GlyphLayout::Ordinary) << 0 << 4 << QStringLiteral("16");
    QTest::newRow("SUB") << QStringLiteral("Uni2-Terminus18x10") << static_cast<int>(GlyphLayout::Subtitle) << 0 << 4 << QStringLiteral("36");
}

// The row's settings land in the controls, their handlers run, and every
// view shows the font's first glyph and page.
void TestFontFinder::choosingARowShowsTheFont()
{
    QFETCH(QString, console);
    QFETCH(int, layout);
    QFETCH(int, widthItem);
    QFETCH(int, heightItem);
    QFETCH(QString, customHeight);
    const FixtureFont font = ConsoleFont(console, static_cast<GlyphLayout>(layout), 32, 96);
    QVERIFY(!font.Bytes.isEmpty());
    // The odd offset 40003 does not fall on a 2-, 4- or 8-byte boundary, so the scan must find
    // fonts at any byte position.
    const qsizetype offset = 40000 + 3;
    FontFinderWindow* finder = FindIn(font, offset);
    QVERIFY(finder);
    QCOMPARE(finder->Fonts().front().Geometry, font.Geometry);
    const qint64 found = finder->Fonts().front().Offset;
    // The finder may report a start some whole number of glyphs away from where the font was
    // placed, so only alignment is checked. For example, with 16-byte glyphs a found offset of
    // 40035 passes, since 32 bytes is two glyphs.
    QCOMPARE((found - offset) % font.Geometry.ByteCount(), 0);
    // Column 0 shows the offset as 8 upper-case hex digits with leading zeros, e.g. 40003 is
    // "00009C43".
    QCOMPARE(finder->Results->item(0, 0)->text(), QString::number(found, 16).toUpper().rightJustified(8, QLatin1Char('0')));
    // The width and height the editor takes for it: 8 and 36 for a subtitle font.
    QCOMPARE(finder->Results->item(0, 2)->text(), QString::number(SettingsFor(font.Geometry).WidthPixels));
    QCOMPARE(finder->Results->item(0, 3)->text(), QString::number(SettingsFor(font.Geometry).Height));

    // Clicks the centre of the first row's column-1 cell, the way a user picks a result; the click
    // alone has to drive everything checked below.
    const QRect row = finder->Results->visualItemRect(finder->Results->item(0, 1));
    QTest::mouseClick(finder->Results->viewport(), Qt::LeftButton, {}, row.center());

    const EditorState& state = m_window->State();
    // Both the glyph address and the page address jump to the found offset.
    QCOMPARE(qint64{state.SymbolAddress}, found);
    QCOMPARE(qint64{state.PageAddress}, found);
    QCOMPARE(m_window->Edit1->text(), QString::number(found, 16).toUpper().rightJustified(8, QLatin1Char('0')));
    // The subtitle check box, the layout mode text and the radio groups are compared separately,
    // so a control set without its handler running would fail here.
    QCOMPARE(m_window->CheckBox1->isChecked(), font.Geometry.Layout == GlyphLayout::Subtitle);
    QCOMPARE(QString::fromStdString(state.LayoutMode), font.Geometry.Layout == GlyphLayout::Subtitle ? QStringLiteral("SUB") : QStringLiteral("ORD"));
    QCOMPARE(m_window->RadioGroup1->ItemIndex(), widthItem);
    QCOMPARE(m_window->RadioGroup2->ItemIndex(), heightItem);
    QCOMPARE(m_window->Edit2->text(), customHeight);
    // GlyphWidth is one more than the width radio index: item 0 gives 1, item 1 gives 2.
    QCOMPARE(state.GlyphWidth, widthItem + 1);
    // CheckViews returns an empty string when every view agrees with the state, and otherwise a
    // message that QVERIFY2 prints.
    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
}

// The picture column draws the first glyphs from the image, one pixel a bit.
void TestFontFinder::pictureShowsTheFirstGlyphs()
{
    const FixtureFont font = ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 65, 120);
    FontFinderWindow* finder = FindIn(font, 70001);
    QVERIFY(finder);
    const FoundFont& found = finder->Fonts().front();
    // Column 6 carries the picture as the item's decoration pixmap.
    const QImage picture = finder->Results->item(0, 6)->data(Qt::DecorationRole).value<QPixmap>().toImage();
    // The glyphs are drawn side by side in a single row, so the picture is exactly one glyph tall.
    QCOMPARE(picture.height(), found.Geometry.Height);
    const QByteArray bytes = FileBytes(m_fixture->PathOf(QStringLiteral("fonts.img")));
    // Guards the raw reads below so that they stay inside the file's bytes.
    QVERIFY(bytes.size() >= found.Offset + FontFinderWindow::PictureGlyphs * found.Geometry.ByteCount());
    for (int glyph = 0; glyph < FontFinderWindow::PictureGlyphs; ++glyph) {
        const auto* start = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + found.Offset + glyph * found.Geometry.ByteCount();
        const GlyphBitmap bitmap = DecodeGlyph(found.Geometry, std::span(start, static_cast<std::size_t>(found.Geometry.ByteCount())));
        for (int y = 0; y < bitmap.Height(); ++y) {
            for (int x = 0; x < bitmap.Width(); ++x) {
                // Each glyph is followed by a one-pixel gap column, so glyph g starts at x = g *
                // (width + 1). For 8-wide glyphs, glyph 2 starts at x 18.
                const bool black = picture.pixel(glyph * (bitmap.Width() + 1) + x, y) == qRgb(0, 0, 0);
                QCOMPARE(black, bitmap.Pixel(x, y));
            }
        }
    }
}

// Cancel ends the scan, which runs off the window's thread: the window
// handles events all the while. The image is fonts back to back, the
// slowest bytes to scan (seconds for these), so that the scan is still
// running when Cancel is clicked; a hole of any size is skipped in
// milliseconds.
void TestFontFinder::cancelStopsTheScan()
{
    QByteArray fonts;
    for (const QString& name : {QStringLiteral("Lat15-VGA8"), QStringLiteral("Lat15-VGA14"), QStringLiteral("Lat15-VGA16")})
        fonts += ConsoleFont(name, GlyphLayout::Ordinary, 0, 256).Bytes;
    QVERIFY(!fonts.isEmpty());
    // Repeats the three fonts as many whole times as fit in 32 MiB, so the image is just under
    // that size.
    const QString path = m_fixture->MakeFile(QStringLiteral("large.img"), fonts.repeated((32 << 20) / fonts.size()));
    QVERIFY(m_fixture->Open(path));
    m_window->FindFonts();
    FontFinderWindow* finder = m_window->FontFinder();
    // Checked right after FindFonts returns, which shows the call started the scan without waiting
    // for it.
    QVERIFY(finder->IsScanning());
    QVERIFY(finder->CancelButton->isEnabled());
    QTest::mouseClick(finder->CancelButton, Qt::LeftButton);
    // QTRY keeps the event loop running for up to 5000 ms, so the cancel can be delivered from the
    // scan back to the window.
    QTRY_COMPARE_WITH_TIMEOUT(finder->Status->text(), QStringLiteral("Cancelled."), 5000);
    QVERIFY(!finder->IsScanning());
    // A cancelled scan lists no rows, even though many fonts lie in the part already scanned.
    QCOMPARE(finder->Results->rowCount(), 0);
    // The progress bar stopped below 1000, so the scan did not run to its end.
    QVERIFY(finder->Progress->value() < 1000);
}

void TestFontFinder::noImageNoScan()
{
    // No image was opened, so the finder still appears but shows a status message instead of
    // scanning.
    m_window->FindFonts();
    FontFinderWindow* finder = m_window->FontFinder();
    QVERIFY(finder->isVisible());
    QVERIFY(!finder->IsScanning());
    QCOMPARE(finder->Status->text(), QStringLiteral("The image cannot be read."));
}

// A scan that finds nothing says so and what it means, and lists nothing.
void TestFontFinder::imageWithoutFontsSaysWhatThatMeans()
{
    // Opens 300000 bytes of compressed filler and no font.
    QVERIFY(m_fixture->Open(m_fixture->MakeFile(QStringLiteral("plain.img"), FillerBytes(Filler::Compressed, 300000, 1))));
    m_window->FindFonts();
    FontFinderWindow* finder = m_window->FontFinder();
    QVERIFY(finder);
    // Waits only for the scan to stop, because no row is expected to appear.
    QVERIFY(QTest::qWaitFor([&] { return !finder->IsScanning(); }, 20000));
    QCOMPARE(finder->Results->rowCount(), 0);
    QVERIFY2(finder->Status->text().startsWith(QStringLiteral("No fonts found: nothing in this image looks like 1-bit glyphs")),
             qPrintable(finder->Status->text()));
    // The message also points the user to the Memory View.
    QVERIFY(finder->Status->text().contains(QStringLiteral("Memory View")));
}

// An open finder lists the fonts of the image opened after the first one,
// none of the first's, and lets go of the first file.
void TestFontFinder::anotherOpenScansTheNewImage()
{
    const FixtureFont first = ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, 256);
    FontFinderWindow* finder = FindIn(first, 70001);
    QVERIFY(finder);
    QCOMPARE(finder->Fonts().front().Geometry, first.Geometry);
    // Records the first image's path now, before the second open changes which file the fixture
    // holds.
    const QString firstPath = m_fixture->PathOf(QStringLiteral("fonts.img"));

    const FixtureFont second = ConsoleFont(QStringLiteral("Lat15-TerminusBold20x10"), GlyphLayout::Ordinary, 32, 96);
    const qsizetype offset = 30011;
    const QByteArray image = FillerBytes(Filler::Compressed, offset, 4) + second.Bytes + FillerBytes(Filler::MachineCode, 100000, 4);
    // The finder is still open, so opening the new image alone starts the rescan; FindFonts is not
    // called again.
    QVERIFY(m_fixture->Open(m_fixture->MakeFile(QStringLiteral("other.img"), image)));
    QVERIFY(finder->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return !finder->IsScanning() && finder->Results->rowCount() > 0; }, 20000));
    QCOMPARE(finder->Fonts().front().Geometry, second.Geometry);
    QCOMPARE((finder->Fonts().front().Offset - offset) % second.Geometry.ByteCount(), 0);
    // No result matches the first font's geometry, so the table holds nothing left over from the
    // first image.
    QVERIFY(std::none_of(finder->Fonts().begin(), finder->Fonts().end(), [&](const FoundFont& font) { return font.Geometry == first.Geometry; }));
    QCOMPARE(finder->Results->rowCount(), static_cast<int>(finder->Fonts().size()));
    const qsizetype found = finder->Results->rowCount();
    // One font gives "1 font found.", and any other count gives "N fonts found.".
    QCOMPARE(finder->Status->text(), found == 1 ? QStringLiteral("1 font found.") : QStringLiteral("%1 fonts found.").arg(found));
    // CheckFileHold reports Free once nothing still holds the first image's file.
    QCOMPARE(CheckFileHold(QFile::encodeName(firstPath).toStdString()), FileHold::Free);
}

// A finder closed by the user keeps no results of an image opened since.
void TestFontFinder::anotherOpenClearsAClosedFinder()
{
    const FixtureFont font = ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, 256);
    FontFinderWindow* finder = FindIn(font, 70001);
    QVERIFY(finder);
    const QString firstPath = m_fixture->PathOf(QStringLiteral("fonts.img"));
    // The test keeps using the pointer after close, so closing here only hides the finder window.
    finder->close();
    QVERIFY(!finder->isVisible());

    QVERIFY(m_fixture->Open(m_fixture->MakeFile(QStringLiteral("plain.img"), FillerBytes(Filler::Utf8Text, 50000, 1))));
    // Opening another image neither shows the closed finder nor starts a scan in it, yet clears
    // its fonts and rows.
    QVERIFY(!finder->isVisible());
    QVERIFY(!finder->IsScanning());
    QVERIFY(finder->Fonts().empty());
    QCOMPARE(finder->Results->rowCount(), 0);
    QCOMPARE(CheckFileHold(QFile::encodeName(firstPath).toStdString()), FileHold::Free);
}

// Tools > Find Fonts... is there while an image is open, and scans it.
void TestFontFinder::toolsMenuOpensTheFinder()
{
    MainMenu menu(*m_window);
    // Looks up the menu action by its object name rather than by its text.
    auto* item = menu.findChild<QAction*>(QStringLiteral("findFontsAction"));
    QVERIFY(item);
    // The action's label ends in a Unicode ellipsis, U+2026, rather than three dots.
    QCOMPARE(item->text(), QStringLiteral("&Find Fonts\u2026"));
    // The action stays disabled until an image is open.
    QVERIFY(!item->isEnabled());
    QVERIFY(m_fixture->OpenImage());
    QVERIFY(item->isEnabled());
    item->trigger();
    QVERIFY(m_window->FontFinder());
    QVERIFY(m_window->FontFinder()->isVisible());
    // Waits for the scan to end so that cleanup does not tear down the window while the scan is
    // still running.
    QVERIFY(QTest::qWaitFor([&] { return !m_window->FontFinder()->IsScanning(); }, 20000));
}

// QTEST_MAIN creates the application and runs every private slot in order. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFontFinder)
#include "tst_fontfinder.moc"
