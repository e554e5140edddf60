// The status line below the client area: where the user is against the
// image, the current glyph's place in the chosen font, and the last
// command's result.

#include "mainwindowfixture.h"
#include "windowfixture.h"

#include "ui/kavrelfont.h"
#include "ui/statusline.h"
#include "ui/tools/charmapchoice.h"
#include "ui/tools/fontfinderwindow.h"
#include "ui/tools/sheetcommands.h"
#include "views/imagecontrol.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::uitest;

// Lets an optional StatusPlace serve as a QTest data column.
Q_DECLARE_METATYPE(std::optional<kavrel::StatusPlace>)

namespace {

StatusPlace Place(std::int64_t size, std::int32_t page, std::int32_t symbol)
{
    // A place in fw.bin with geometry Ordinary(1, 20) and no font chosen. The rows below step
    // through its glyphs 20 bytes apart.
    return StatusPlace{QStringLiteral("fw.bin"), size, page, symbol, GlyphGeometry::Ordinary(1, 20), std::nullopt};
}

FoundFont FontAt(std::int64_t offset, GlyphGeometry geometry, std::int64_t glyphs)
{
    FoundFont font;
    font.Offset = offset;
    font.Geometry = geometry;
    font.Glyphs = glyphs;
    // Any score will do; none of the expected texts shows it.
    font.Score = 0.9;
    return font;
}

StatusPlace InFont(StatusPlace place, std::int64_t offset, std::int64_t glyphs, GlyphGeometry geometry)
{
    place.ChosenFont = FontAt(offset, geometry, glyphs);
    return place;
}

// The first and last columns, in pixels of the window (not device pixels),
// that hold a pixel clearly darker than the line's background.
std::pair<qreal, qreal> InkColumns(const QImage& shown)
{
    const QImage grey = shown.convertToFormat(QImage::Format_Grayscale8);
    // The background is the pixel at the line's left edge, halfway down.
    const int background = grey.pixelColor(0, grey.height() / 2).value();
    int first = -1;
    int last = -1;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            // Clearly darker means more than 96 grey levels below the background.
            if (row[x] + 96 < background) {
                first = first < 0 || x < first ? x : first;
                last = std::max(last, x);
            }
        }
    }
    const qreal ratio = shown.devicePixelRatio();
    // Columns are divided by the device pixel ratio, and last is the right edge of the last dark
    // column. With no dark pixel both values are negative, which fails the margin checks.
    return {first / ratio, last < 0 ? -1 : (last + 1) / ratio};
}

// Glyph i of a font draws the letter 'A' + i, as a map from code 65 on would.
std::optional<char32_t> Latin(const FoundFont&, std::int64_t index)
{
    // Only the 26 letters are mapped, so glyph 26 and every later glyph have no character.
    if (index >= 26)
        return std::nullopt;
    return static_cast<char32_t>(U'A' + index);
}

} // namespace

class StatusLineTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void placeTexts_data();
    void placeTexts();
    void sizeTexts_data();
    void sizeTexts();

    void sitsBelowTheClientAreaInAFixedWindow();
    void beforeAnImageIsOpenItSaysHowToOpenOne();
    void romOpenedAtTheDefaultAddressSaysThePageLiesBeyondItsEnd();
    void showsTheGlyphAfterAMemoryViewClick();
    void followsAPixelClickThatGrowsTheFile();
    void showsTheGlyphNumberInTheFontChosenInFindFonts();
    void saveBlockSaysWhatItSaved();
    void mergeBlockSaysWhatItMergedUntilThePlaceChanges();
    void failedSaveBlockShowsNoResult();
    void exportAndImportSayWhatTheyDid();
    void longFileNameKeepsTheWindowsWidth();
    void failedOpenGoesBackToHowToOpen();
    void textsKeepAMarginFromTheWindowsEdges_data();
    void textsKeepAMarginFromTheWindowsEdges();

private:
    StatusLine* Status() const { return m_fixture->Window->Status(); }
    TForm1* Form() const { return m_fixture->Form(); }
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void StatusLineTest::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(QTest::qWaitForWindowExposed(m_fixture->Window.get()));
}

void StatusLineTest::cleanup()
{
    m_fixture.reset();
}

void StatusLineTest::placeTexts_data()
{
    QTest::addColumn<std::optional<StatusPlace>>("place");
    QTest::addColumn<bool>("withMap");
    QTest::addColumn<QString>("text");
    const GlyphGeometry ord816 = GlyphGeometry::Ordinary(1, 16);
    const GlyphGeometry ord820 = GlyphGeometry::Ordinary(1, 20);

    QTest::newRow("no image") << std::optional<StatusPlace>() << false
                              << QStringLiteral("Open a firmware image, or drop one here");
    // The default page 00060F00 lies past a 39,936-byte image; the size is grouped with commas.
    QTest::newRow("page beyond the end") << std::optional(Place(39936, 0x60F00, 0x60F00)) << false
                                         << QStringLiteral("Page 00060F00 lies beyond the end of fw.bin (39,936 bytes)");
    // A page equal to the size, 39936 or 00009C00, is already past the end.
    QTest::newRow("page at the very end") << std::optional(Place(39936, 39936, 0)) << false
                                          << QStringLiteral("Page 00009C00 lies beyond the end of fw.bin (39,936 bytes)");
    // When the page is inside, it is the glyph's own address that lies past the end.
    QTest::newRow("glyph beyond, page inside") << std::optional(Place(39936, 0, 0x60F00)) << false
                                               << QStringLiteral("Glyph 00060F00 lies beyond the end of fw.bin (39,936 bytes)");
    // A page of -256 shows as its 32-bit two's complement.
    QTest::newRow("page before the start") << std::optional(Place(39936, -256, 0)) << false
                                           << QStringLiteral("Page FFFFFF00 lies before the start of fw.bin (39,936 bytes)");
    QTest::newRow("empty image") << std::optional(Place(0, 0, 0)) << false
                                 << QStringLiteral("Page 00000000 lies beyond the end of fw.bin (0 bytes)");
    // A size of one byte takes the singular.
    QTest::newRow("one-byte image") << std::optional(Place(1, 0x100, 0)) << false
                                    << QStringLiteral("Page 00000100 lies beyond the end of fw.bin (1 byte)");
    // The last byte, 39935 or 00009BFF, is inside, so only the glyph is named.
    QTest::newRow("last byte") << std::optional(Place(39936, 39935, 39935)) << false << QStringLiteral("Glyph 00009BFF");
    // A map on its own adds nothing when no font is chosen.
    QTest::newRow("no chosen font") << std::optional(Place(524288, 0, 0x1234)) << true << QStringLiteral("Glyph 00001234");
    QTest::newRow("first glyph of the font")
        << std::optional(InFont(Place(524288, 0, 0x1000), 0x1000, 256, ord820)) << false
        << QStringLiteral("Glyph 00001000, number 0 of 256 in the font at 00001000");
    // 0x1000 + 3 × 20 is 0x103C, glyph 3 of the font; Latin gives 'A' + 3, which is D at U+0044.
    QTest::newRow("glyph 3 with a character map")
        << std::optional(InFont(Place(524288, 0, 0x1000 + 3 * 20), 0x1000, 256, ord820)) << true
        << QStringLiteral("Glyph 0000103C, number 3 of 256 in the font at 00001000, \u201CD\u201D U+0044");
    // Glyph 30, at 0x1258, is in the font, but Latin maps only 26 letters, so no character is
    // shown.
    QTest::newRow("glyph the map leaves out")
        << std::optional(InFont(Place(524288, 0, 0x1000 + 30 * 20), 0x1000, 256, ord820)) << true
        << QStringLiteral("Glyph 00001258, number 30 of 256 in the font at 00001000");
    QTest::newRow("last glyph of the font")
        << std::optional(InFont(Place(524288, 0, 0x1000 + 255 * 20), 0x1000, 256, ord820)) << false
        << QStringLiteral("Glyph 000023EC, number 255 of 256 in the font at 00001000");
    // 256 × 20 bytes on is 0x2400, one past the last glyph, so the font is not mentioned.
    QTest::newRow("one past the font")
        << std::optional(InFont(Place(524288, 0, 0x1000 + 256 * 20), 0x1000, 256, ord820)) << false
        << QStringLiteral("Glyph 00002400");
    QTest::newRow("before the font") << std::optional(InFont(Place(524288, 0, 0x1000 - 20), 0x1000, 256, ord820))
                                     << false << QStringLiteral("Glyph 00000FEC");
    // An address one byte past a glyph's start is not a glyph of the font.
    QTest::newRow("between two glyphs") << std::optional(InFont(Place(524288, 0, 0x1001), 0x1000, 256, ord820))
                                        << false << QStringLiteral("Glyph 00001001");
    // The place's glyphs are 20 bytes apart and the font's 16, so the font is not named.
    QTest::newRow("other geometry than the font's")
        << std::optional(InFont(Place(524288, 0, 0x1000 + 16), 0x1000, 256, ord816)) << false
        << QStringLiteral("Glyph 00001010");
}

void StatusLineTest::placeTexts()
{
    QFETCH(std::optional<StatusPlace>, place);
    QFETCH(bool, withMap);
    QFETCH(QString, text);
    // Rows without a map pass a default CharacterLookup.
    QCOMPARE(PlaceText(place, withMap ? CharacterLookup(Latin) : CharacterLookup()), text);
}

void StatusLineTest::sizeTexts_data()
{
    QTest::addColumn<std::optional<StatusPlace>>("place");
    QTest::addColumn<QString>("text");
    QTest::newRow("no image") << std::optional<StatusPlace>() << QString();
    QTest::newRow("empty") << std::optional(Place(0, 0, 0)) << QStringLiteral("0 bytes");
    // Sizes take the singular for one byte and group thousands with commas, including the 4 GiB
    // size that needs more than 32 bits.
    QTest::newRow("one byte") << std::optional(Place(1, 0, 0)) << QStringLiteral("1 byte");
    QTest::newRow("two bytes") << std::optional(Place(2, 0, 0)) << QStringLiteral("2 bytes");
    QTest::newRow("three digits") << std::optional(Place(999, 0, 0)) << QStringLiteral("999 bytes");
    QTest::newRow("grouped") << std::optional(Place(397062, 0, 0)) << QStringLiteral("397,062 bytes");
    QTest::newRow("4 GiB") << std::optional(Place(4294967296, 0, 0)) << QStringLiteral("4,294,967,296 bytes");
}

void StatusLineTest::sizeTexts()
{
    QFETCH(std::optional<StatusPlace>, place);
    QFETCH(QString, text);
    QCOMPARE(SizeText(place), text);
}

void StatusLineTest::sitsBelowTheClientAreaInAFixedWindow()
{
    const MainWindow* window = m_fixture->Window.get();
    const int menuHeight = window->menuBar()->height();
    QVERIFY(Status()->height() > 0);
    QCOMPARE(window->statusBar(), Status());
    // The client area is 412 by 473, right under the menu, with the status line right under it;
    // the window's size is exactly their sum.
    QCOMPARE(Form()->geometry(), QRect(0, menuHeight, 412, 473));
    QCOMPARE(Status()->geometry(), QRect(0, menuHeight + 473, 412, Status()->height()));
    QCOMPARE(window->size(), QSize(412, menuHeight + 473 + Status()->height()));
    // Minimum and maximum both equal the size, so the window can not be resized; the size grip is
    // off to match.
    QCOMPARE(window->minimumSize(), window->size());
    QCOMPARE(window->maximumSize(), window->size());
    QVERIFY(!Status()->isSizeGripEnabled());
}

void StatusLineTest::beforeAnImageIsOpenItSaysHowToOpenOne()
{
    QCOMPARE(Status()->ShownText(), QStringLiteral("Open a firmware image, or drop one here"));
    QCOMPARE(Status()->ShownSize(), QString());
}

void StatusLineTest::romOpenedAtTheDefaultAddressSaysThePageLiesBeyondItsEnd()
{
    // PatternBytes fills a 39,936-byte file, far shorter than the default page 00060F00.
    const QString rom = m_fixture->MakeFile(QStringLiteral("fw.bin"), PatternBytes(39936));
    QVERIFY(m_fixture->Open(rom));
    QCOMPARE(Status()->ShownText(), QStringLiteral("Page 00060F00 lies beyond the end of fw.bin (39,936 bytes)"));
    QCOMPARE(Status()->ShownSize(), QStringLiteral("39,936 bytes"));
    // "Set" on a page inside: the glyph is still the one beyond the end.
    Type(Form()->Edit1, QStringLiteral("00000000"));
    Press(Form()->Button2);
    QCOMPARE(Status()->ShownText(), QStringLiteral("Glyph 00060F00 lies beyond the end of fw.bin (39,936 bytes)"));
}

void StatusLineTest::showsTheGlyphAfterAMemoryViewClick()
{
    QVERIFY(m_fixture->OpenImage());
    QCOMPARE(Status()->ShownText(), QStringLiteral("Glyph 00060F00"));
    QCOMPARE(Status()->ShownSize(), QStringLiteral("524,288 bytes"));
    // The second column of cells starts six glyphs on.
    ClickAt(Form()->Image1, QPoint(12, 2));
    QCOMPARE(Status()->ShownText(), QStringLiteral("Glyph 00060F78"));
    Press(Form()->Button8);
    QCOMPARE(Status()->ShownText(), QStringLiteral("Glyph 00060F8C"));
}

void StatusLineTest::followsAPixelClickThatGrowsTheFile()
{
    const QString rom = m_fixture->MakeFile(QStringLiteral("fw.bin"), PatternBytes(39936));
    QVERIFY(m_fixture->Open(rom));
    // The last row of the glyph at 00060F00: its byte is the file's last.
    ClickAt(Form()->Image3, QPoint(4, 19 * 8 + 4));
    QCOMPARE(Status()->ShownSize(), QStringLiteral("397,076 bytes"));
    QCOMPARE(Status()->ShownText(), QStringLiteral("Glyph 00060F00"));
}

void StatusLineTest::showsTheGlyphNumberInTheFontChosenInFindFonts()
{
    QVERIFY(m_fixture->OpenImage());
    Form()->FindFonts();
    QVERIFY(Form()->FontFinder());
    // Waits up to 20 seconds for the scan to end before a font is chosen.
    QTRY_VERIFY_WITH_TIMEOUT(!Form()->FontFinder()->IsScanning(), 20000);
    // A font at 0x1000 with 96 glyphs of 16 bytes; emitting FontChosen stands in for a pick in the
    // finder.
    emit Form()->FontFinder()->FontChosen(FontAt(0x1000, GlyphGeometry::Ordinary(1, 16), 96));
    // Unicode, the map an image has at first: a font of 96 glyphs starts at the space.
    QCOMPARE(Status()->ShownText(), QStringLiteral("Glyph 00001000, number 0 of 96 in the font at 00001000, \u201C \u201D U+0020"));
    Press(Form()->Button8);
    Press(Form()->Button8);
    // Two steps of 16 bytes give 00001020 and number 2; the space plus 2 is the quotation mark at
    // U+0022.
    QCOMPARE(Status()->ShownText(), QStringLiteral("Glyph 00001020, number 2 of 96 in the font at 00001000, \u201C\"\u201D U+0022"));
    // A code page's printable part from the space: under code page 866,
    // code 0x80 draws the Cyrillic capital A.
    emit Form()->FontFinder()->FontChosen(FontAt(0x1000, GlyphGeometry::Ordinary(1, 16), 224));
    Form()->CharacterMaps()->Choose(*CharacterMap::FromName(QStringLiteral("cp866")));
    m_fixture->Dialogs.AddressAnswers.enqueue(QStringLiteral("1600"));
    Form()->GoToGlyphClick();
    // 0x1600 is 0x600, or 1536 bytes, into the font, which is 96 glyphs of 16 bytes; code 0x20 +
    // 96 is 0x80.
    QCOMPARE(Status()->ShownText(), QStringLiteral("Glyph 00001600, number 96 of 224 in the font at 00001000, \u201C\u0410\u201D U+0410"));
    // Another image forgets the font.
    QVERIFY(m_fixture->Open(m_fixture->MakeFile(QStringLiteral("other.bin"), PatternBytes(8192))));
    Type(Form()->Edit1, QStringLiteral("00001000"));
    Press(Form()->Button2);
    // After the click only the glyph shows, because the new image has no chosen font.
    Form()->Image1Click();
    QCOMPARE(Status()->ShownText(), QStringLiteral("Glyph 00001000"));
}

void StatusLineTest::saveBlockSaysWhatItSaved()
{
    QVERIFY(m_fixture->OpenImage());
    m_fixture->Dialogs.SaveAnswers.enqueue(m_fixture->PathOf(QStringLiteral("block.bin")));
    Press(Form()->Button11);
    // The saved block is 9,540 bytes, and the line names that size and the file without its
    // folder.
    QCOMPARE(QFileInfo(m_fixture->PathOf(QStringLiteral("block.bin"))).size(), 9540);
    QCOMPARE(Status()->ShownText(), QStringLiteral("Saved 9,540 bytes to block.bin"));
    QCOMPARE(Status()->ShownSize(), QStringLiteral("524,288 bytes"));
}

void StatusLineTest::mergeBlockSaysWhatItMergedUntilThePlaceChanges()
{
    QVERIFY(m_fixture->OpenImage());
    const QString block = m_fixture->MakeFile(QStringLiteral("block.bin"), QByteArray(9540, '\x5A'));
    m_fixture->Dialogs.OpenAnswers.enqueue(block);
    Press(Form()->Button12);
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QCOMPARE(Status()->ShownText(), QStringLiteral("Merged 9,540 bytes from block.bin at 0005D3C8"));
    // A step redraws the same page: the result stays.
    Press(Form()->Button2);
    QCOMPARE(Status()->ShownText(), QStringLiteral("Merged 9,540 bytes from block.bin at 0005D3C8"));
    // A step to another glyph, 00060F14, replaces the result with the place.
    Press(Form()->Button8);
    QCOMPARE(Status()->ShownText(), QStringLiteral("Glyph 00060F14"));
}

void StatusLineTest::failedSaveBlockShowsNoResult()
{
    QVERIFY(m_fixture->OpenImage());
    m_fixture->Dialogs.SaveAnswers.enqueue(m_fixture->PathOf(QStringLiteral("missing/block.bin")));
    // The folder missing does not exist, so the save fails with a warning and the line keeps
    // showing the place.
    Press(Form()->Button11);
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{QStringLiteral("Can not save.")});
    QCOMPARE(Status()->ShownText(), QStringLiteral("Glyph 00060F00"));
    // A cancelled dialog neither.
    Press(Form()->Button11);
    QCOMPARE(Status()->ShownText(), QStringLiteral("Glyph 00060F00"));
}

void StatusLineTest::exportAndImportSayWhatTheyDid()
{
    QVERIFY(m_fixture->OpenImage());
    const QString sheet = m_fixture->PathOf(QStringLiteral("font.png"));
    m_fixture->Dialogs.SheetAnswers.enqueue(SheetChoice{16, 16, 16, 1});
    m_fixture->Dialogs.SaveAnswers.enqueue(sheet);
    Form()->Sheets()->ExportGlyphs();
    // Sixteen glyphs are exported, then the same sheet is imported back with no warning.
    QCOMPARE(Status()->ShownText(), QStringLiteral("Exported 16 glyphs to font.png"));
    m_fixture->Dialogs.OpenAnswers.enqueue(sheet);
    Form()->Sheets()->ImportGlyphs();
    QVERIFY2(m_fixture->Dialogs.Warnings.isEmpty(), qPrintable(m_fixture->Dialogs.Warnings.join(QLatin1Char('\n'))));
    QCOMPARE(Status()->ShownText(), QStringLiteral("Imported 16 glyphs from font.png"));
    m_fixture->Dialogs.SheetAnswers.enqueue(SheetChoice{1, 16, 16, 1});
    m_fixture->Dialogs.SaveAnswers.enqueue(sheet);
    Form()->Sheets()->ExportGlyphs();
    // A choice that exports one glyph gives the singular.
    QCOMPARE(Status()->ShownText(), QStringLiteral("Exported 1 glyph to font.png"));
}

void StatusLineTest::longFileNameKeepsTheWindowsWidth()
{
    // A 204-character name, longer than the line can show.
    const QString name = QString(200, QLatin1Char('f')) + QStringLiteral(".bin");
    QVERIFY(m_fixture->Open(m_fixture->MakeFile(name, PatternBytes(4096))));
    QVERIFY(Status()->ShownText().contains(name));
    // Lets pending layout run, so any growth caused by the long text would show in the widths.
    QTest::qWait(0);
    QCOMPARE(m_fixture->Window->width(), 412);
    QCOMPARE(Status()->width(), 412);
}

void StatusLineTest::failedOpenGoesBackToHowToOpen()
{
    QVERIFY(m_fixture->OpenImage());
    // Opening a file that does not exist fails. The line then goes back to the no-image text with
    // no size, even though an image was open before.
    QVERIFY(!m_fixture->Open(m_fixture->PathOf(QStringLiteral("missing.bin"))));
    QCOMPARE(Status()->ShownText(), QStringLiteral("Open a firmware image, or drop one here"));
    QCOMPARE(Status()->ShownSize(), QString());
}

void StatusLineTest::textsKeepAMarginFromTheWindowsEdges_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("short name") << QStringLiteral("fw.bin");
    QTest::newRow("name the line cuts") << QString(200, QLatin1Char('f')) + QStringLiteral(".bin");
}

// As a dialog's contents keep the desktop's distance from its edges: text
// against the window's frame is hard to read. Run at scale 1 and 2.
void StatusLineTest::textsKeepAMarginFromTheWindowsEdges()
{
    QFETCH(QString, fileName);
    QVERIFY(m_fixture->Open(m_fixture->MakeFile(fileName, PatternBytes(39936))));
    // Lets the line lay out before it is grabbed.
    QTest::qWait(0);
    QCOMPARE(Status()->ShownSize(), QStringLiteral("39,936 bytes"));
    // The status line's rectangle in window coordinates; it is grabbed from the window so the
    // window's edges are measured against.
    const QRect line(Status()->mapTo(m_fixture->Window.get(), QPoint(0, 0)), Status()->size());
    QCOMPARE(line.width(), m_fixture->Window->width());
    const auto [first, last] = InkColumns(m_fixture->Window->grab(line).toImage());
    // Six window pixels at any device pixel ratio, since InkColumns divides by the ratio.
    constexpr qreal Margin = 6;
    QVERIFY2(first >= Margin, qPrintable(QStringLiteral("the text starts %1 px from the left edge").arg(first)));
    // The size text on the right side must keep the same margin, measured from the window's right
    // edge.
    QVERIFY2(last <= line.width() - Margin,
             qPrintable(QStringLiteral("the size ends %1 px from the right edge").arg(line.width() - last)));
}

QTEST_MAIN(StatusLineTest)
#include "tst_statusline.moc"
