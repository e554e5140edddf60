/*
 * Drives the window's sheet commands end to end on a test image: export to a PNG sheet or font
 * file, import back, and copy and paste through the offscreen clipboard. The file, sheet and
 * question dialogs are answered from queues in m_fixture->Dialogs, which each test fills before it
 * calls the command. The same object records what each dialog was offered and which warnings
 * appeared. Tests then compare those logs, the image bytes against Original, the undo history and
 * the views. Glyphs use the window's starting 8 x 20 geometry of one byte per row, so glyph n
 * after an address lies 20 × n bytes on.
 */
#include "windowfixture.h"

#include "core/glyphs/hexaddress.h"
#include "support/injectedfailure.h"
#include "support/sheetfixtures.h"
#include "ui/mainmenu.h"
#include "ui/tools/charmapchoice.h"
#include "ui/tools/pastepicturedialog.h"
#include "ui/tools/previewwrite.h"
#include "ui/tools/fontimportdialog.h"
#include "ui/tools/previewwrite.h"
#include "ui/tools/sheetcommands.h"
#include "views/renderpreview.h"
#include "ui/sheetdialog.h"
#include "ui/undoactions.h"
#include "ui/undohistory.h"
#include "pictures/fontsheet.h"
#include "pictures/formats/fontfile.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace kavrel;
using namespace kavrel::uitest;

// The window's sheet commands on a real image: export and import through
// scripted dialogs, copy and paste through the offscreen clipboard.
class SheetCommandsTest : public QObject, public WindowTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exportThenImportRestoresTheImage();
    void exportOffersTheGlyphsUpToTheEnd();
    void labelledSheetInTheSharedCodePageImportsBack();
    void exportsAFontInTheSharedCodePage();
    void fontImportPreviewsBeforeItWrites();
    void fontImportTakesCodeBaselineAndPlacement();
    void exportRefusesAGlyphPastTheEnd();
    void exportRefusesTheOpenImage_data();
    void exportRefusesTheOpenImage();
    void cancelledDialogsDoNothing();
    void importRefusesBadSheets_data();
    void importRefusesBadSheets();
    void importsAPlainPngWithTheCurrentGeometry();
    void importRefusesASheetPastTheEnd();
    void copiesTheGlyphAsPictureAndSheet();
    void pastesACopiedGlyphElsewhere();
    void pastesASmallerPictureAtTheTopLeft();
    void pastesAPictureThroughItsPreview_data();
    void pastesAPictureThroughItsPreview();
    void enterInThePastePreviewWritesNothing();
    void pastePreviewRefusesARunPastTheEnd();
    void refusesPastes_data();
    void refusesPastes();
    void refusesHostilePastesBeforeDecoding_data();
    void refusesHostilePastesBeforeDecoding();
    void dialogAsksForCountColumnsAndScale();
    void dialogOffersFontFormatsOnExport();
    void dialogOffersLabelsForASheetOnly();
    void menuItemsRunTheCommands();
    void importIsOneUndoEntry_data();
    void importIsOneUndoEntry();
    void pasteIsOneUndoEntry();
    void failedImportFlushWarnsAndKeepsNoEntry();
    void unreadableGlyphIsNotCopied();

private:
    // Dereferences the window's sheet commands without a check, so it can only be used while
    // m_window points at a live window.
    SheetCommands& Sheets() { return *m_window->Sheets(); }
    // Offset `symbol` as the current glyph, through the page field and Open.
    void OpenAt(std::int32_t symbol);
};

namespace {

// At one bit a pixel, a row of 8 pixels is one byte, so a glyph is 20 bytes. The glyph n places
// after an address starts 20 × n bytes on, and every offset below is built that way.
constexpr std::int32_t GlyphBytes = 20; // 8 x 20, the window's start geometry

// Copies a byte vector into a QByteArray so it can be compared with the image bytes or spliced
// into them.
QByteArray Bytes(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

} // namespace

void SheetCommandsTest::init()
{
    SetUp();
}

void SheetCommandsTest::cleanup()
{
    // The clipboard belongs to the whole process, so a glyph or picture left by one test would
    // otherwise be what the next test's paste finds.
    QGuiApplication::clipboard()->clear();
    TearDown();
}

// Typing the hex address into Edit1 and opening makes that offset the current glyph; the last
// check confirms the window's state now holds exactly that address.
void SheetCommandsTest::OpenAt(std::int32_t symbol)
{
    Type(m_window->Edit1, QString::fromStdString(FormatHexAddress(symbol)));
    QVERIFY(m_fixture->OpenImage());
    QCOMPARE(m_window->State().SymbolAddress, symbol);
}

void SheetCommandsTest::exportThenImportRestoresTheImage()
{
    auto& dialogs = m_fixture->Dialogs;
    const QString sheet = m_fixture->PathOf(QStringLiteral("font.png"));
    // The answer asks for 100 glyphs in 7 columns at scale 3; the sheet read back from disk must
    // record exactly these, with the current address.
    dialogs.SheetAnswers.enqueue(SheetChoice{100, 256, 7, 3});
    dialogs.SaveAnswers.enqueue(sheet);
    Sheets().ExportGlyphs();
    QCOMPARE(dialogs.SheetTitles, QStringList{QStringLiteral("Export Glyphs as PNG")});
    // Up to 256, and at most the 6361 whole glyphs left in the image.
    SheetChoice offered{256, 6361, 16, 1};
    // Any format, the first glyph a space in Unicode.
    offered.OffersFormats = true;
    offered.FirstCode = U' ';
    QCOMPARE(dialogs.SheetInitials.constFirst(), offered);
    QCOMPARE(dialogs.Warnings, QStringList());

    // The written sheet is read back from the file on its own, so the check covers what reached
    // disk and not the window's memory of it.
    const SheetContents written = LoadSheetFile(sheet, std::nullopt);
    QVERIFY2(written.IsValid(), qPrintable(written.Error));
    QCOMPARE(written.Sheet, (FontSheet{GlyphGeometry::Ordinary(1, 20), DefaultPage, 100, 7, 3}));

    // Changed behind the editor's back, then brought back by the import,
    // which the user lets go on although the bytes are no longer the
    // exported ones.
    m_fixture->Scramble(DefaultPage, 100 * GlyphBytes);
    dialogs.OpenAnswers.enqueue(sheet);
    // Answer 0 picks the first button of the question, "Import Anyway", as the AskButtons check
    // below confirms.
    dialogs.AskAnswers.enqueue(0);
    Sheets().ImportGlyphs();
    QCOMPARE(dialogs.AskButtons, (QList<QStringList>{{QStringLiteral("Import Anyway"), QStringLiteral("Import at the Current Glyph"),
                                                      QStringLiteral("Cancel")}}));
    QCOMPARE(dialogs.Warnings, QStringList());
    // Only the 100 scrambled glyphs differed from Original, so equality shows every one of them
    // came back from the sheet.
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    // Each sheet dialog starts from the sheet chosen last.
    QCOMPARE(dialogs.SheetSaveStartNames, QStringList{QString()});
    QCOMPARE(dialogs.SheetOpenStartNames, QStringList{sheet});
    // A sheet with its text asks nothing more.
    QCOMPARE(dialogs.SheetTitles.size(), 1);
    // CheckViews returns text only when something is wrong; an empty string passes, and any text
    // is printed as the failure.
    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
}

void SheetCommandsTest::exportsAFontInTheSharedCodePage()
{
    auto& dialogs = m_fixture->Dialogs;
    // IBM866 becomes the window's character map, which decides the characters the exported font
    // gives its glyphs.
    m_window->CharacterMaps()->Choose(*CharacterMap::FromName(QStringLiteral("IBM866")));
    const QString bdf = m_fixture->PathOf(QStringLiteral("cyr.bdf"));
    SheetChoice answer{256, 256, 16, 1};
    answer.OffersFormats = true;
    answer.Font = FontFormat::Bdf;
    // A first code of 0 makes glyph n carry code n, which is why glyph 0x8F below holds CP866's П.
    answer.FirstCode = 0;
    dialogs.SheetAnswers.enqueue(answer);
    dialogs.SaveAnswers.enqueue(bdf);
    Sheets().ExportGlyphs();
    QCOMPARE(dialogs.Warnings, QStringList());
    QVERIFY(dialogs.SheetInitials.constFirst().OffersFormats);
    // In a code page the first glyph is code 0 unless the user says otherwise.
    QCOMPARE(dialogs.SheetInitials.constFirst().FirstCode, 0);
    // The save dialog is told the chosen format, BDF, and the sheet's own save dialog is never
    // reached for a font.
    QCOMPARE(dialogs.FontSaveFormats, QList<FontFormat>{FontFormat::Bdf});
    QVERIFY(dialogs.SheetSaveStartNames.isEmpty());

    QString error;
    const auto font = LoadFontFile(bdf, CharacterMap(), &error);
    QVERIFY2(font, qPrintable(error));
    // 256 glyphs were asked for and far more whole glyphs remain in the image, so all 256 are
    // written.
    QCOMPARE(font->Glyphs.size(), std::size_t{256});
    // "П" is CP866's 8F: the glyph 8F glyphs on from the current one.
    const qsizetype at = DefaultPage + 0x8F * GlyphBytes;
    // The expected bitmap is decoded straight from the original bytes; nothing is scrambled in
    // this test, so the image still equals Original.
    const GlyphBitmap expected = DecodeGlyph(
        GlyphGeometry::Ordinary(1, 20),
        std::span(reinterpret_cast<const std::uint8_t*>(m_fixture->Original.constData()) + at, GlyphBytes));
    QCOMPARE(font->Glyphs[0x8F].Characters, std::vector<char32_t>{U'П'});
    QCOMPARE(font->Glyphs[0x8F].Bitmap, expected);
}

void SheetCommandsTest::fontImportPreviewsBeforeItWrites()
{
    auto& dialogs = m_fixture->Dialogs;
    // KOI8-R is the shared code page for both the export and the later import, so each glyph's
    // character leads back to the same slot.
    m_window->CharacterMaps()->Choose(*CharacterMap::FromName(QStringLiteral("KOI8-R")));
    const QString psf = m_fixture->PathOf(QStringLiteral("koi.psf"));
    SheetChoice answer{256, 256, 16, 1};
    answer.OffersFormats = true;
    answer.Font = FontFormat::Psf2;
    dialogs.SheetAnswers.enqueue(answer);
    dialogs.SaveAnswers.enqueue(psf);
    Sheets().ExportGlyphs();
    QCOMPARE(dialogs.Warnings, QStringList());

    // Scrambling the same 256 glyphs makes the image differ from the font, so a write that takes
    // effect shows up against the scrambled copy.
    m_fixture->Scramble(DefaultPage, 256 * GlyphBytes);
    const QByteArray scrambled = m_fixture->ImageBytes();
    // Each call queues the font file as the open answer and runs the import. The dialog is still
    // alive after ImportGlyphs returns, so it is found as a child of the window and driven
    // directly.
    const auto openDialog = [&] {
        dialogs.OpenAnswers.enqueue(psf);
        Sheets().ImportGlyphs();
        return m_window->findChild<FontImportDialog*>();
    };
    FontImportDialog* dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // All 256 characters have glyphs in the font and none is cut, hence 0 clipped and 0 missing.
    QVERIFY2(dialog->Panel->ResultLabel->text().contains(QStringLiteral("characters: 256, clipped: 0, missing from the font: 0")),
             qPrintable(dialog->Panel->ResultLabel->text()));

    // The preview draws every planned glyph: to the right of what the image
    // holds now, the glyph the font gives its character, which is the one
    // the export took.
    const QImage preview = dialog->Panel->PreviewPicture->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    const GlyphGeometry geometry = GlyphGeometry::Ordinary(1, 20);
    RenderBatch shape;
    // shape is a single blank 8 x 20 item; PreviewEntryOf uses it with scale 2 to give, for a
    // glyph index, the rectangles of its current and rendered pictures.
    shape.Items.push_back(RenderItem{0, 0, GlyphBitmap(8, 20), {}});
    // Glyphs 0x00, 0x41, 0x8F, 0xF0 and 0xFF sample both ends of the run and a few points between
    // them.
    for (const int index : {0x00, 0x41, 0x8F, 0xF0, 0xFF}) {
        const auto glyphAt = [&](const QByteArray& image) {
            const QByteArray bytes = image.mid(DefaultPage + index * GlyphBytes, GlyphBytes);
            return DecodeGlyph(geometry, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), GlyphBytes));
        };
        const RenderPreviewEntry entry = PreviewEntryOf(shape, index, 2);
        // At scale 2 each glyph pixel is a 2 x 2 block, so the top-left screen pixel of block (x,
        // y) is read, and only pure black counts as ink.
        const auto shown = [&](const QRect& slot) {
            GlyphBitmap glyph(8, 20);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 8; ++x)
                    glyph.SetPixel(x, y, preview.pixel(slot.left() + 2 * x, slot.top() + 2 * y) == qRgb(0, 0, 0));
            return glyph;
        };
        QCOMPARE(shown(entry.Current), glyphAt(scrambled));
        QCOMPARE(shown(entry.Rendered), glyphAt(m_fixture->Original));
    }

    // Enter in a field previews again and writes nothing; Close neither.
    dialog->SymbolCodeEdit->setFocus();
    QTest::keyClick(dialog->SymbolCodeEdit, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QVERIFY(m_fixture->ImageBytes() == scrambled);
    dialog->Panel->CloseButton->click();
    // A null findChild result shows the dialog object is gone, not just hidden; QTRY_VERIFY polls
    // while events are processed.
    QTRY_VERIFY(!m_window->findChild<FontImportDialog*>());
    QVERIFY(m_fixture->ImageBytes() == scrambled);
    // An empty history shows that neither Enter nor Close wrote anything.
    QCOMPARE(m_window->History().Stack().count(), 0);

    // Write puts the whole run in at once; one undo takes it back.
    QSignalSpy done(&Sheets(), &SheetCommands::CommandDone);
    dialog = openDialog();
    QVERIFY(dialog);
    dialog->Panel->WriteButton->click();
    QCOMPARE(dialogs.Warnings, QStringList());
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    // The undo text names the count and the start address 00060F00, the current glyph the run
    // begins at.
    QCOMPARE(m_window->EditActions().Undo->text(), QStringLiteral("Undo Import 256 glyphs at 00060F00"));
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).toString(), QStringLiteral("Imported 256 glyphs from koi.psf"));
    QTRY_VERIFY(!m_window->findChild<FontImportDialog*>());
    // Undo brings back the scrambled bytes, not Original, because it restores what the image held
    // just before the write.
    m_window->History().Undo();
    QVERIFY(m_fixture->ImageBytes() == scrambled);

    // A run of one is named as one.
    dialog = openDialog();
    QVERIFY(dialog);
    // A count of 1 limits the write to the first glyph: the checks below see glyph 0 from the font
    // and every later byte still scrambled.
    dialog->CountBox->setValue(1);
    dialog->Panel->WriteButton->click();
    QCOMPARE(dialogs.Warnings, QStringList());
    QCOMPARE(m_window->EditActions().Undo->text(), QStringLiteral("Undo Import 1 glyph at 00060F00"));
    QCOMPARE(done.at(1).at(0).toString(), QStringLiteral("Imported 1 glyph from koi.psf"));
    QVERIFY(m_fixture->ImageBytes().mid(DefaultPage, GlyphBytes) == m_fixture->Original.mid(DefaultPage, GlyphBytes));
    QVERIFY(m_fixture->ImageBytes().mid(DefaultPage + GlyphBytes) == scrambled.mid(DefaultPage + GlyphBytes));
}

void SheetCommandsTest::fontImportTakesCodeBaselineAndPlacement()
{
    // A 4 x 3 BDF font of one glyph, "A", with its baseline under its ink.
    const QByteArray bdf = "STARTFONT 2.1\nFONT tiny\nSIZE 3 75 75\nFONTBOUNDINGBOX 4 3 0 0\n"
                           "STARTPROPERTIES 2\nFONT_ASCENT 3\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\n"
                           "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 4 0\nBBX 4 3 0 0\nBITMAP\n"
                           "F0\n90\nF0\nENDCHAR\nENDFONT\n";
    // The glyph's rows F0, 90, F0 form a 4-pixel frame whose middle row has ink only at both ends.
    const QString font = m_fixture->MakeFile(QStringLiteral("tiny.bdf"), bdf);
    // Four glyphs from the current one are scrambled, so the slots the font leaves alone can be
    // told apart from written ones.
    m_fixture->Scramble(DefaultPage, 4 * GlyphBytes);
    const QByteArray scrambled = m_fixture->ImageBytes();
    m_fixture->Dialogs.OpenAnswers.enqueue(font);
    Sheets().ImportGlyphs();
    auto* dialog = m_window->findChild<FontImportDialog*>();
    QVERIFY(dialog);
    // The glyph at the current one is "@": "A" lands one glyph on, its
    // baseline on row 10, its ink centred (columns 2 to 5).
    Type(dialog->SymbolCodeEdit, QStringLiteral("U+0040"));
    // A run of 4 from U+0040 covers codes 0x40 to 0x43; the font has only 0x41, so 3 are missing,
    // as the summary reports.
    dialog->CountBox->setValue(4);
    dialog->BaselineBox->setValue(10);
    // The expected bitmap below takes placement index 1 as centring: (8 - 4) / 2 = 2, so the
    // 4-pixel ink starts at column 2.
    dialog->PlacementBox->setCurrentIndex(1);
    dialog->Panel->PreviewButton->click();
    QVERIFY2(dialog->Panel->ResultLabel->text().contains(QStringLiteral("characters: 4, clipped: 0, missing from the font: 3")),
             qPrintable(dialog->Panel->ResultLabel->text()));
    dialog->Panel->WriteButton->click();
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    const QByteArray image = m_fixture->ImageBytes();
    // With ascent 3 and baseline 10, the three rows land on rows 8, 9 and 10. F0 fills columns 2
    // to 5 on rows 8 and 10; 90 sets only the outer columns 2 and 5 on row 9.
    GlyphBitmap expected(8, 20);
    for (int x = 2; x < 6; ++x) {
        expected.SetPixel(x, 8, true);
        expected.SetPixel(x, 10, true);
    }
    expected.SetPixel(2, 9, true);
    expected.SetPixel(5, 9, true);
    const QByteArray written = image.mid(DefaultPage + GlyphBytes, GlyphBytes);
    QCOMPARE(DecodeGlyph(GlyphGeometry::Ordinary(1, 20),
                         std::span(reinterpret_cast<const std::uint8_t*>(written.constData()), GlyphBytes)),
             expected);
    // The characters the font lacks keep their glyphs.
    QVERIFY(image.left(DefaultPage + GlyphBytes) == scrambled.left(DefaultPage + GlyphBytes));
    QVERIFY(image.mid(DefaultPage + 2 * GlyphBytes) == scrambled.mid(DefaultPage + 2 * GlyphBytes));
}

void SheetCommandsTest::exportOffersTheGlyphsUpToTheEnd()
{
    // 100 bytes before the end: five glyphs of 8 x 20.
    OpenAt(static_cast<std::int32_t>(TestImageSize - 100));
    Sheets().ExportGlyphs();
    // 100 / 20 gives 5, so both the default count and the limit are 5.
    SheetChoice offered{5, 5, 16, 1};
    offered.OffersFormats = true;
    offered.FirstCode = U' ';
    QCOMPARE(m_fixture->Dialogs.SheetInitials, QList<SheetChoice>{offered});
}

void SheetCommandsTest::labelledSheetInTheSharedCodePageImportsBack()
{
    auto& dialogs = m_fixture->Dialogs;
    m_window->CharacterMaps()->Choose(*CharacterMap::FromName(QStringLiteral("IBM437")));
    const QString sheet = m_fixture->PathOf(QStringLiteral("labelled.png"));
    // 64 glyphs in 8 columns at scale 2, labelled with IBM437 codes starting at 0x40.
    SheetChoice answer{64, 256, 8, 2};
    answer.OffersFormats = true;
    answer.FirstCode = 0x40;
    answer.Labels = true;
    dialogs.SheetAnswers.enqueue(answer);
    dialogs.SaveAnswers.enqueue(sheet);
    Sheets().ExportGlyphs();
    QCOMPARE(dialogs.Warnings, QStringList());
    const QImage picture(sheet);
    const FontSheet plain{GlyphGeometry::Ordinary(1, 20), DefaultPage, 64, 8, 2};
    // The expected size comes from the same layout with labels for 64 codes from 0x40. The next
    // check requires it to be taller than the plain layout, so the labels take rows of their own.
    QCOMPARE(picture.size(), WithLabels(plain, SheetLabels(*CharacterMap::FromName(QStringLiteral("IBM437")), 0x40, 64)).PictureSize());
    QVERIFY(picture.height() > plain.PictureSize().height());

    m_fixture->Scramble(DefaultPage, 64 * GlyphBytes);
    dialogs.OpenAnswers.enqueue(sheet);
    // 0 again answers "Import Anyway" to the question the scrambled bytes raise; the labels must
    // not spoil reading the glyphs back.
    dialogs.AskAnswers.enqueue(0);
    Sheets().ImportGlyphs();
    QCOMPARE(dialogs.Warnings, QStringList());
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
}

void SheetCommandsTest::dialogOffersLabelsForASheetOnly()
{
    SheetChoice initial{5, 5, 16, 1};
    initial.OffersFormats = true;
    SheetDialog dialog(m_window, QStringLiteral("Export Glyphs as PNG"), initial);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.LabelsBox->isEnabled());
    QVERIFY(!dialog.FirstCodeBox->isEnabled());
    dialog.LabelsBox->setChecked(true);
    // Labels name codes from the first glyph's.
    QVERIFY(dialog.FirstCodeBox->isEnabled());
    QVERIFY(dialog.Choice().Labels);
    // Switching to a BDF font disables the labels box and also drops labels from the choice, so a
    // checked box does not carry over to a font.
    dialog.FormatBox->setCurrentIndex(dialog.FormatBox->findText(QStringLiteral("BDF font")));
    QVERIFY(!dialog.LabelsBox->isEnabled());
    QVERIFY(!dialog.Choice().Labels);
}

void SheetCommandsTest::exportRefusesAGlyphPastTheEnd()
{
    // 19 bytes before the end is one short of a 20-byte glyph; the message shows 0x80000 - 19 =
    // 0007FFED.
    OpenAt(static_cast<std::int32_t>(TestImageSize - 19));
    Sheets().ExportGlyphs();
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{QStringLiteral("No whole glyph lies between 0007FFED and the end of the image.")});
    // The refusal comes before the sheet dialog, so no title was recorded.
    QVERIFY(m_fixture->Dialogs.SheetTitles.isEmpty());
}

void SheetCommandsTest::exportRefusesTheOpenImage_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("its own path") << false;
    QTest::newRow("a symbolic link to it") << true;
}

// A sheet saved over the image would replace the firmware with a PNG.
void SheetCommandsTest::exportRefusesTheOpenImage()
{
    QFETCH(bool, throughLink);
    QString target = m_fixture->ImagePath;
    if (throughLink) {
        // In the link row the chosen path names another file, font.png, that resolves to the
        // image, so the refusal has to follow the link.
        target = m_fixture->PathOf(QStringLiteral("font.png"));
        QVERIFY(QFile::link(m_fixture->ImagePath, target));
    }
    auto& dialogs = m_fixture->Dialogs;
    dialogs.SheetAnswers.enqueue(SheetChoice{4, 256, 16, 1});
    dialogs.SaveAnswers.enqueue(target);
    Sheets().ExportGlyphs();
    QCOMPARE(dialogs.Warnings,
             QStringList{QStringLiteral("Cannot write %1: it is the open image itself, which the file would replace.").arg(target)});
    // The message must give this reason, not the wording used for a file held by another program.
    QVERIFY(!dialogs.Warnings.constFirst().contains(QStringLiteral("another program")));
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    // The image keeps its bytes and is still a regular file, so neither the PNG nor the link took
    // its place.
    QVERIFY(QFileInfo(m_fixture->ImagePath).isFile());
}

void SheetCommandsTest::cancelledDialogsDoNothing()
{
    auto& dialogs = m_fixture->Dialogs;
    // No sheet answer is queued for this first call.
    Sheets().ExportGlyphs();
    dialogs.SheetAnswers.enqueue(SheetChoice{});
    Sheets().ExportGlyphs();
    // Both export calls showed the sheet dialog, but only one went on to a save dialog, and that
    // was the sheet's own.
    QCOMPARE(dialogs.SheetTitles.size(), 2);
    // The sheet's own file dialogs, not those of the blocks.
    QCOMPARE(dialogs.SheetSaveStartNames.size(), 1);
    QVERIFY(dialogs.SaveStartNames.isEmpty());
    Sheets().ImportGlyphs();
    QCOMPARE(dialogs.SheetOpenStartNames.size(), 1);
    QCOMPARE(dialogs.OpenStartNames.size(), 1); // Open
    QCOMPARE(dialogs.Warnings, QStringList());
    // None of the three calls wrote anything.
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
}

void SheetCommandsTest::importRefusesBadSheets_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<QString>("message");
    // Every bad and hostile sheet becomes a row under its own name, with its PNG bytes and the
    // exact warning expected.
    for (const test::BadSheet& bad : test::BadSheets() + test::HostileSheets())
        QTest::newRow(bad.Name) << bad.Png << bad.Message;
}

void SheetCommandsTest::importRefusesBadSheets()
{
    QFETCH(QByteArray, png);
    QFETCH(QString, message);
    m_fixture->Dialogs.OpenAnswers.enqueue(m_fixture->MakeFile(QStringLiteral("bad.png"), png));
    Sheets().ImportGlyphs();
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{message});
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    // A disabled Undo shows the refusal left no history entry.
    QVERIFY(!m_window->EditActions().Undo->isEnabled());
}

void SheetCommandsTest::importsAPlainPngWithTheCurrentGeometry()
{
    // A PNG from elsewhere: two glyphs of 8 x 20 side by side, no text.
    const FontSheet layout{GlyphGeometry::Ordinary(1, 20), 0, 2, 2, 1};
    // 40 bytes of pattern, exactly two 20-byte glyphs.
    const std::vector<std::uint8_t> glyphs = test::SheetPatternBytes(40, 5);
    auto& dialogs = m_fixture->Dialogs;
    dialogs.OpenAnswers.enqueue(
        m_fixture->MakeFile(QStringLiteral("plain.png"), PngBytes(test::WithoutText(BuildSheet(layout, glyphs)))));
    // With no text to read, the import asks for the layout: 2 glyphs in 2 columns at scale 1,
    // matching the picture.
    dialogs.SheetAnswers.enqueue(SheetChoice{2, 256, 2, 1});
    Sheets().ImportGlyphs();
    QCOMPARE(dialogs.Warnings, QStringList());
    // The title shows the sheet dialog was asked once, as an import.
    QCOMPARE(dialogs.SheetTitles, QStringList{QStringLiteral("Import Glyphs from PNG")});
    QByteArray expected = m_fixture->Original;
    expected.replace(DefaultPage, 40, Bytes(glyphs));
    QVERIFY(m_fixture->ImageBytes() == expected);
    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
}

void SheetCommandsTest::importRefusesASheetPastTheEnd()
{
    // The sheet claims 2 glyphs, 40 bytes, 30 bytes before the end. Its last byte would be 0x7FFE2
    // + 39 = 0x80009, past the end at 0x80000.
    const FontSheet sheet{GlyphGeometry::Ordinary(1, 20), static_cast<std::int32_t>(TestImageSize - 30), 2, 16, 1};
    m_fixture->Dialogs.OpenAnswers.enqueue(m_fixture->MakeFile(QStringLiteral("late.png"), PngBytes(BuildSheet(sheet, {}))));
    Sheets().ImportGlyphs();
    QCOMPARE(m_fixture->Dialogs.Warnings,
             QStringList{QStringLiteral("The glyphs' bytes from 0007FFE2 to 00080009 run past the end of the image at 00080000.")});
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    QVERIFY(!m_window->EditActions().Undo->isEnabled());
}

void SheetCommandsTest::copiesTheGlyphAsPictureAndSheet()
{
    Sheets().CopyGlyph();
    // The clipboard carries the glyph both as an 8 x 20 image and as PNG bytes that read back as a
    // one-glyph sheet at the current address.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime);
    QVERIFY(mime->hasImage());
    const QImage picture = qvariant_cast<QImage>(mime->imageData());
    QCOMPARE(picture.size(), QSize(8, 20));
    const SheetContents contents = ReadSheetPng(mime->data(QStringLiteral("image/png")), std::nullopt);
    QVERIFY2(contents.IsValid(), qPrintable(contents.Error));
    QCOMPARE(contents.Sheet, (FontSheet{GlyphGeometry::Ordinary(1, 20), DefaultPage, 1, 1, 1}));
    QCOMPARE(Bytes(contents.Bytes), m_fixture->Original.mid(DefaultPage, GlyphBytes));
    // Copying leaves the image untouched.
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
}

void SheetCommandsTest::pastesACopiedGlyphElsewhere()
{
    Sheets().CopyGlyph();
    Press(m_window->Button8); // ">>": the next glyph
    const std::int32_t next = DefaultPage + GlyphBytes;
    QCOMPARE(m_window->State().SymbolAddress, next);
    Sheets().PasteGlyph();
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    // A glyph of one bit a pixel goes straight in, as it always did.
    QVERIFY(!Sheets().PasteWindow());
    QByteArray expected = m_fixture->Original;
    // Only the next glyph's 20 bytes change, to a copy of the first glyph's.
    expected.replace(next, GlyphBytes, m_fixture->Original.mid(DefaultPage, GlyphBytes));
    QVERIFY(m_fixture->ImageBytes() == expected);
    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
}

void SheetCommandsTest::pastesASmallerPictureAtTheTopLeft()
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(2, 1, qRgb(0, 0, 0));
    // #101010 is dark enough to count as ink, so the top-left pixel is set as well.
    picture.setPixel(0, 0, qRgb(0x10, 0x10, 0x10));
    QGuiApplication::clipboard()->setImage(picture);
    Sheets().PasteGlyph();
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    QVERIFY(!Sheets().PasteWindow());
    // Row 0 gets 0x80 for x = 0 and row 1 gets 0x20 for x = 2. The rest of the 8 x 20 glyph is
    // blank, so the picture goes in at the top left and the uncovered area is cleared.
    QByteArray glyph(GlyphBytes, '\0');
    glyph[0] = static_cast<char>(0x80);
    glyph[1] = 0x20;
    QByteArray expected = m_fixture->Original;
    expected.replace(DefaultPage, GlyphBytes, glyph);
    QVERIFY(m_fixture->ImageBytes() == expected);
}

namespace {

// A white picture with black and grey pixels at the places given.
QImage WhitePicture(int width, int height, const QList<std::pair<QPoint, int>>& greys)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (const auto& [at, grey] : greys)
        picture.setPixel(at, qRgb(grey, grey, grey));
    return picture;
}

// Glyph bytes of 8 x 20 with the bytes given from row 0 on.
QByteArray Glyph(std::initializer_list<int> rows)
{
    // Rows not listed stay zero.
    QByteArray glyph(GlyphBytes, '\0');
    int row = 0;
    for (const int byte : rows)
        glyph[row++] = static_cast<char>(byte);
    return glyph;
}

} // namespace

void SheetCommandsTest::pastesAPictureThroughItsPreview_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("thresholdApplies");
    QTest::addColumn<QByteArray>("glyphs"); // what the run from the current glyph holds afterwards
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("summary");
    // one is the undo entry for every single-glyph row.
    const QString one = QStringLiteral("Paste Glyph at 00060F00");
    // #707070 is darkness 143, #909090 darkness 111.
    const QImage antialiased = WhitePicture(4, 4, {{QPoint(0, 0), 0}, {QPoint(1, 0), 0x70}, {QPoint(2, 0), 0x90},
                                                   {QPoint(3, 3), 0}});
    QTest::newRow("antialiased at the default 128") << antialiased << 128 << true << Glyph({0xC0, 0, 0, 0x10}) << one
                                                    << QStringLiteral("glyphs: 1, clipped: 0");
    QTest::newRow("antialiased at 100") << antialiased << 100 << true << Glyph({0xE0, 0, 0, 0x10}) << one
                                        << QStringLiteral("glyphs: 1, clipped: 0");
    QTest::newRow("antialiased at 200") << antialiased << 200 << true << Glyph({0x80, 0, 0, 0x10}) << one
                                        << QStringLiteral("glyphs: 1, clipped: 0");
    // 24 pixels make three 8-pixel cells. (0, 0) is 0x80 in glyph 0 row 0, (9, 1) is column 1 of
    // glyph 1 row 1, 0x40, and (23, 19) is column 7 of glyph 2 row 19, 0x01. These pictures are
    // pure black and white, so the threshold box is disabled.
    QTest::newRow("three cells wide")
        << WhitePicture(24, 20, {{QPoint(0, 0), 0}, {QPoint(9, 1), 0}, {QPoint(23, 19), 0}}) << 128 << false
        << Glyph({0x80}) + Glyph({0, 0x40}) + Glyph({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01})
        << QStringLiteral("Paste 3 glyphs at 00060F00") << QStringLiteral("glyphs: 3, clipped: 0");
    // 10 columns leave 2 past the first glyph. With ink at (9, 2) they become a second glyph whose
    // column 1 on row 2 is 0x40.
    QTest::newRow("a remainder with ink")
        << WhitePicture(10, 20, {{QPoint(0, 0), 0}, {QPoint(9, 2), 0}}) << 128 << false
        << Glyph({0x80}) + Glyph({0, 0, 0x40}) << QStringLiteral("Paste 2 glyphs at 00060F00")
        << QStringLiteral("glyphs: 2, clipped: 0; the last glyph holds the 2 columns past the last whole glyph, "
                          "blank on its right");
    // The ninth column is blank, so it is dropped and the run stays one glyph; (7, 0) gives 0x01.
    QTest::newRow("a blank column past the glyph")
        << WhitePicture(9, 20, {{QPoint(7, 0), 0}}) << 128 << false << Glyph({0x01}) << one
        << QStringLiteral("glyphs: 1, clipped: 0; the 1 column past the last whole glyph, all blank, is left out");
    // #505050 counts as ink. (0, 19) is the glyph's last row, 0x80, and (1, 21) lies below it, so
    // it is cut off and the summary reports clipped: 1.
    QTest::newRow("taller than the glyph, grey")
        << WhitePicture(8, 22, {{QPoint(0, 19), 0x50}, {QPoint(1, 21), 0x50}}) << 128 << true
        << Glyph({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}) << one
        << QStringLiteral("glyphs: 1, clipped: 1");
}

// A picture that is not one 1-bit glyph is shown before it is written:
// nothing changes until Write, which is one undo entry that Undo takes back.
void SheetCommandsTest::pastesAPictureThroughItsPreview()
{
    QFETCH(QImage, picture);
    QFETCH(int, threshold);
    QFETCH(bool, thresholdApplies);
    QFETCH(QByteArray, glyphs);
    QFETCH(QString, entry);
    QFETCH(QString, summary);
    QGuiApplication::clipboard()->setImage(picture);
    Sheets().PasteGlyph();
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    PastePictureDialog* dialog = Sheets().PasteWindow();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->ThresholdBox->isEnabled(), thresholdApplies);
    // The box opens at 128 whatever the row's threshold; setting the row's value then refreshes
    // the preview summary.
    QCOMPARE(dialog->ThresholdBox->value(), 128);
    dialog->ThresholdBox->setValue(threshold);
    QCOMPARE(dialog->Panel->ResultLabel->text(), QStringLiteral("Preview: ") + summary);
    QVERIFY(!dialog->Panel->PreviewPicture->pixmap().isNull());
    // A preview writes nothing and adds no undo entry.
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    QVERIFY(!m_window->EditActions().Undo->isEnabled());

    QTest::mouseClick(dialog->Panel->WriteButton, Qt::LeftButton);
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    QByteArray expected = m_fixture->Original;
    expected.replace(DefaultPage, glyphs.size(), glyphs);
    // Comparing hex first gives a readable difference on failure, before the whole-image check.
    QCOMPARE(m_fixture->ImageBytes().mid(DefaultPage, glyphs.size()).toHex(), glyphs.toHex());
    QVERIFY(m_fixture->ImageBytes() == expected);
    QCOMPARE(dialog->Panel->ResultLabel->text(), QStringLiteral("Written: ") + summary);
    // Write adds exactly one history entry, named for the run.
    QCOMPARE(m_window->History().Stack().count(), 1);
    QCOMPARE(m_window->EditActions().Undo->text(), QStringLiteral("Undo ") + entry);
    QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));

    // Undo through the action restores Original, and the views must follow it.
    m_window->EditActions().Undo->trigger();
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
}

void SheetCommandsTest::enterInThePastePreviewWritesNothing()
{
    // Two cells of #303030 make a two-glyph picture with grey, so the paste goes through the
    // preview dialog.
    QGuiApplication::clipboard()->setImage(WhitePicture(16, 20, {{QPoint(0, 0), 0x30}, {QPoint(8, 0), 0x30}}));
    Sheets().PasteGlyph();
    PastePictureDialog* dialog = Sheets().PasteWindow();
    QVERIFY(dialog && dialog->isVisible());
    // Preview, not Write, is the default button, so Enter in a field must preview.
    QVERIFY(dialog->Panel->PreviewButton->isDefault());
    dialog->activateWindow();
    dialog->ThresholdBox->setFocus();
    // Return and Enter are both tried; each must leave the dialog open with a preview and the
    // image unchanged.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(dialog->ThresholdBox, key);
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->Panel->ResultLabel->text(), QStringLiteral("Preview: glyphs: 2, clipped: 0"));
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    QVERIFY(!m_window->EditActions().Undo->isEnabled());
    QTest::mouseClick(dialog->Panel->CloseButton, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
}

void SheetCommandsTest::pastePreviewRefusesARunPastTheEnd()
{
    // Two glyphs' room: the last whole glyph of the image is current.
    OpenAt(static_cast<std::int32_t>(TestImageSize - GlyphBytes));
    // A 16-pixel-wide picture needs two glyphs, 40 bytes, but only 20 remain from the current
    // glyph, so the paste is refused before any preview.
    QGuiApplication::clipboard()->setImage(WhitePicture(16, 20, {{QPoint(0, 0), 0}, {QPoint(8, 0), 0}}));
    Sheets().PasteGlyph();
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{QStringLiteral("The glyphs would reach past the end of the image.")});
    // The paste window exists but is not shown.
    QVERIFY(!Sheets().PasteWindow()->isVisible());
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    QVERIFY(!m_window->EditActions().Undo->isEnabled());
}

void SheetCommandsTest::refusesPastes_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QString>("message");
    QTest::newRow("no picture") << QImage() << QStringLiteral("The clipboard holds no picture.");
}

void SheetCommandsTest::refusesPastes()
{
    QFETCH(QImage, picture);
    QFETCH(QString, message);
    // A null picture row puts text on the clipboard instead, so the paste finds no image at all.
    if (picture.isNull())
        QGuiApplication::clipboard()->setText(QStringLiteral("not a picture"));
    else
        QGuiApplication::clipboard()->setImage(picture);
    Sheets().PasteGlyph();
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{message});
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    QVERIFY(!m_window->EditActions().Undo->isEnabled());
}

void SheetCommandsTest::refusesHostilePastesBeforeDecoding_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<QString>("message");
    // An all-zero 1-bit picture compresses well, yet its header still claims 8000 x 4000 pixels,
    // over the paste limit named in the message.
    QImage large(8000, 4000, QImage::Format_Mono);
    large.fill(0);
    QTest::newRow("an 8000 x 4000 picture")
        << PngBytes(large) << QStringLiteral("The picture is 8000 × 4000 pixels, too large to paste: Paste Glyph takes at most 32767 × 336.");
    // Only the first hostile sheet is reused, with its own name and message.
    const test::BadSheet hostile = test::HostileSheets().constFirst();
    QTest::newRow(hostile.Name) << hostile.Png << hostile.Message;
}

// Refused from the picture's header and chunks: such a paste once froze the
// window for seconds while it decoded or allocated what the file claimed.
void SheetCommandsTest::refusesHostilePastesBeforeDecoding()
{
    QFETCH(QByteArray, png);
    QFETCH(QString, message);
    // QClipboard takes ownership of the mime data, so it is not deleted here; only PNG bytes are
    // offered, with no decoded image.
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(mime);
    QElapsedTimer timer;
    timer.start();
    Sheets().PasteGlyph();
    // Two seconds bounds the whole command; a failure prints the elapsed milliseconds.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{message});
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
}

void SheetCommandsTest::dialogAsksForCountColumnsAndScale()
{
    SheetDialog dialog(m_window, QStringLiteral("Export Glyphs as PNG"), SheetChoice{5, 5, 16, 1});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export Glyphs as PNG"));
    QCOMPARE(dialog.Choice(), (SheetChoice{5, 5, 16, 1}));
    QCOMPARE(dialog.ScaleBox->maximum(), 8);
    const auto* form = qobject_cast<QFormLayout*>(dialog.layout());
    QVERIFY(form);
    // The count's label states the limit and is the spin box's buddy, so its mnemonic moves focus
    // to the box.
    const auto* countLabel = qobject_cast<QLabel*>(form->labelForField(dialog.CountBox));
    QVERIFY(countLabel);
    QCOMPARE(countLabel->text(), QStringLiteral("&Glyphs (at most 5):"));
    QCOMPARE(countLabel->buddy(), dialog.CountBox);

    // Selecting all first makes the typed text replace the value instead of adding digits to it.
    const auto typeInto = [](QSpinBox* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    };
    typeInto(dialog.CountBox, QStringLiteral("9")); // past the image's 5 glyphs
    typeInto(dialog.ColumnsBox, QStringLiteral("4"));
    typeInto(dialog.ScaleBox, QStringLiteral("3"));
    // Return accepts the dialog from a spin box, and the count typed as 9 is held to the limit of
    // 5.
    QTest::keyClick(dialog.ScaleBox, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Choice(), (SheetChoice{5, 5, 4, 3}));
}

void SheetCommandsTest::dialogOffersFontFormatsOnExport()
{
    SheetChoice initial{5, 5, 16, 1};
    initial.OffersFormats = true;
    initial.FirstCode = 0x20;
    SheetDialog dialog(m_window, QStringLiteral("Export Glyphs as PNG"), initial);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.FormatBox->isVisible());
    // The dialog opens on a PNG sheet with labels off, so the first-code box is disabled.
    QCOMPARE(dialog.FormatBox->currentText(), QStringLiteral("PNG sheet"));
    QVERIFY(!dialog.FirstCodeBox->isEnabled());
    QCOMPARE(dialog.Choice(), initial);
    dialog.FormatBox->setCurrentIndex(dialog.FormatBox->findText(QStringLiteral("PSF 2 console font")));
    // A font has no columns or scale, but a first code.
    QVERIFY(!dialog.ColumnsBox->isEnabled());
    QVERIFY(!dialog.ScaleBox->isEnabled());
    QVERIFY(dialog.FirstCodeBox->isEnabled());
    // The first code is shown in hex with a 0x prefix.
    QCOMPARE(dialog.FirstCodeBox->text(), QStringLiteral("0x20"));
    // 0x410 is accepted, so the first code is not held to one byte.
    dialog.FirstCodeBox->setValue(0x410);
    QCOMPARE(dialog.Choice().Font, std::optional(FontFormat::Psf2));
    QCOMPARE(dialog.Choice().FirstCode, 0x410);

}

void SheetCommandsTest::menuItemsRunTheCommands()
{
    // A MainMenu is built over the test window, and its actions are looked up by object name.
    MainMenu menu(*m_window);
    const auto action = [&menu](const char* name) { return menu.findChild<QAction*>(QString::fromLatin1(name)); };
    QAction* copy = action("actionCopyGlyph");
    QAction* paste = action("actionPasteGlyph");
    QVERIFY(copy && paste && action("actionExportGlyphs") && action("actionImportGlyphs"));
    QCOMPARE(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    QCOMPARE(paste->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    QVERIFY(menu.FileMenu()->actions().contains(action("actionExportGlyphs")));
    QVERIFY(menu.EditMenu()->actions().contains(paste));
    QVERIFY(copy->isEnabled());

    // Copy, >> and paste through the actions copy glyph 0 into glyph 1, as the direct calls do.
    copy->trigger();
    Press(m_window->Button8);
    paste->trigger();
    QByteArray expected = m_fixture->Original;
    expected.replace(DefaultPage + GlyphBytes, GlyphBytes, m_fixture->Original.mid(DefaultPage, GlyphBytes));
    QVERIFY(m_fixture->ImageBytes() == expected);

    // A default SheetChoice is queued so the export's dialog gets an answer; the only check is
    // that the sheet dialog was shown.
    m_fixture->Dialogs.SheetAnswers.enqueue(SheetChoice{});
    action("actionExportGlyphs")->trigger();
    QCOMPARE(m_fixture->Dialogs.SheetTitles, QStringList{QStringLiteral("Export Glyphs as PNG")});
}

void SheetCommandsTest::importIsOneUndoEntry_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("entry");
    QTest::newRow("one glyph") << 1 << QStringLiteral("Import 1 glyph at 00060F00");
    // The entry uses the singular for 1 and the plural otherwise.
    QTest::newRow("256 glyphs") << 256 << QStringLiteral("Import 256 glyphs at 00060F00");
}

// Ctrl+Z takes the whole import back, Ctrl+Y writes it again; the views
// follow the file each time.
void SheetCommandsTest::importIsOneUndoEntry()
{
    QFETCH(int, count);
    QFETCH(QString, entry);
    const FontSheet sheet{GlyphGeometry::Ordinary(1, 20), DefaultPage, count, 16, 1};
    // count × 20 bytes of pattern, exactly the sheet's glyphs.
    const std::vector<std::uint8_t> glyphs = test::SheetPatternBytes(static_cast<std::size_t>(count * GlyphBytes), 9);
    m_fixture->Dialogs.OpenAnswers.enqueue(m_fixture->MakeFile(QStringLiteral("font.png"), PngBytes(BuildSheet(sheet, glyphs))));
    Sheets().ImportGlyphs();
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    QByteArray imported = m_fixture->Original;
    imported.replace(DefaultPage, count * GlyphBytes, Bytes(glyphs));
    // The pattern must differ from the image, or the undo checks below would prove nothing.
    QVERIFY(imported != m_fixture->Original);
    QVERIFY(m_fixture->ImageBytes() == imported);
    const UndoActions& actions = m_window->EditActions();
    QCOMPARE(actions.Undo->text(), QStringLiteral("Undo ") + entry);
    // The editor's own write is no change by another program, which would
    // end the history.
    QTest::qWait(200);
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QCOMPARE(m_window->History().Stack().count(), 1);

    // The shortcut needs focus inside the window, which Button8 gives it.
    m_window->Button8->setFocus();
    QTest::keyClick(m_window->Button8, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    // After one undo there is nothing left to undo, and the redo text names the same entry.
    QVERIFY(!actions.Undo->isEnabled());
    QCOMPARE(actions.Redo->text(), QStringLiteral("Redo ") + entry);
    QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));

    // Ctrl+Y redoes, writing the imported bytes again.
    QTest::keyClick(m_window->Button8, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(m_fixture->ImageBytes() == imported);
    views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
}

void SheetCommandsTest::pasteIsOneUndoEntry()
{
    Sheets().CopyGlyph();
    Press(m_window->Button8); // ">>": the next glyph
    const std::int32_t next = DefaultPage + GlyphBytes;
    Sheets().PasteGlyph();
    QByteArray pasted = m_fixture->Original;
    pasted.replace(next, GlyphBytes, m_fixture->Original.mid(DefaultPage, GlyphBytes));
    QVERIFY(pasted != m_fixture->Original);
    QVERIFY(m_fixture->ImageBytes() == pasted);
    const UndoActions& actions = m_window->EditActions();
    // 0x60F00 + 20 = 0x60F14, the next glyph, where the paste went.
    QCOMPARE(actions.Undo->text(), QStringLiteral("Undo Paste Glyph at 00060F14"));

    m_window->Button8->setFocus();
    QTest::keyClick(m_window->Button8, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
    QVERIFY(!actions.Undo->isEnabled());
    QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));

    // Ctrl+Shift+Z redoes the paste.
    QTest::keyClick(m_window->Button8, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(m_fixture->ImageBytes() == pasted);
    views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
}

// The history writes back what a failed write changed, so the image holds
// what it held and there is nothing to undo.
void SheetCommandsTest::failedImportFlushWarnsAndKeepsNoEntry()
{
    // Four glyphs, 80 bytes, at the current glyph.
    const FontSheet sheet{GlyphGeometry::Ordinary(1, 20), DefaultPage, 4, 16, 1};
    const std::vector<std::uint8_t> glyphs = test::SheetPatternBytes(4 * GlyphBytes, 9);
    m_fixture->Dialogs.OpenAnswers.enqueue(m_fixture->MakeFile(QStringLiteral("font.png"), PngBytes(BuildSheet(sheet, glyphs))));
    {
        // The failure is armed for sync calls on the image path and lives only inside this block,
        // so the checks below run with normal file access.
        const test::InjectedFailure failure(test::SystemCall::Sync, m_fixture->ImagePath);
        QVERIFY(failure.IsArmed());
        Sheets().ImportGlyphs();
    }
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{QStringLiteral("Cannot write the glyphs into the image.")});
    QVERIFY(!m_window->EditActions().Undo->isEnabled());
    const QString views = m_fixture->CheckViews();
    // The views must match the file after the history wrote back what the failed write changed.
    QVERIFY2(views.isEmpty(), qPrintable(views));
}

void SheetCommandsTest::unreadableGlyphIsNotCopied()
{
    // Text placed first shows whether the failed copy touched the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    {
        // Reads of the image fail only while the copy runs inside this block.
        const test::InjectedFailure failure(test::SystemCall::Read, m_fixture->ImagePath);
        QVERIFY(failure.IsArmed());
        Sheets().CopyGlyph();
    }
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{QStringLiteral("The glyph at 00060F00 cannot be read from the image.")});
    // The clipboard still holds the earlier text, so the failed copy put nothing there.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

// QTEST_MAIN makes a main that creates the application and runs each private slot, with init
// before and cleanup after every test function.
QTEST_MAIN(SheetCommandsTest)
#include "tst_sheetcommands.moc"
