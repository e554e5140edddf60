// The Render from Font dialog on a real image: the controls it reads, the
// preview it shows, and the one write it hands to its owner.

#include "support/rendertestfont.h"
#include "support/testimage.h"

#include "support/scripteddialogs.h"
#include "ui/tools/charmapchoice.h"
#include "ui/imagewriter.h"
#include "ui/tools/renderdialog.h"
#include "ui/tools/previewwrite.h"
#include "views/renderpreview.h"
#include "pictures/fontimport.h"
#include "pictures/renderbatch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace kavrel;

namespace {

// Drives the render dialog through its own widgets against a 64 KiB pattern image that is opened
// into a fresh EditorState before each test. A RecordingWriter takes the window writer's place, so
// every write can be counted, refused and inspected. init builds the state, image, character maps
// and dialog in that order and calls Start before show, and cleanup releases them in the opposite
// order. Expected glyph bytes are recomputed independently, with GlyphRenderer or a loaded font
// file plus EncodeGlyph, and then compared with the image. A glyph of code c lands at Symbol + (c
// - code at Symbol) * 16, because each glyph is 16 one-byte rows in the 8 x 16 geometry.
constexpr int ImageSize = 64 * 1024;
// This is the address of the glyph whose code the dialog is told to put there. FillIn calls it
// code 32, so 'A' (65) lands at 0x400 + 33 * 16 = 0x610.
constexpr std::int32_t Symbol = 0x400;

// One call of the dialog's writer.
struct WriteCall {
    QString Text;
    qint64 Offset = 0;
    // The span is copied when the call arrives, because a std::span owns nothing and need not
    // outlive the call.
    std::vector<std::uint8_t> Bytes;
};

// The window's writer without its history: straight into the image, or
// failing when told to.
class RecordingWriter : public ImageWriter {
public:
    explicit RecordingWriter(EditorState& state) : m_state(state) {}

    // The call is logged before the result is decided, so a refused write still counts as one
    // call. When Succeeds is false the && stops before the stream, which leaves the image
    // untouched.
    bool WriteImage(const QString& text, std::int64_t offset, std::span<const std::uint8_t> bytes) override
    {
        Calls.append({text, offset, {bytes.begin(), bytes.end()}});
        return Succeeds && m_state.ImageStream->Write(offset, bytes);
    }

    QList<WriteCall> Calls;
    // init sets this back to true, so only a test that clears it sees writes fail.
    bool Succeeds = true;

private:
    EditorState& m_state;
};

} // namespace

class RenderDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writesTheRangeAsOneWrite();
    void writesListedCharacters();
    void codePageRangeIsOfThePagesCodes();
    void previewWritesNothing();
    void reportsClippedAndMissing();
    void previewOfALongRangeShowsItsStart();
    void refusesBadInput_data();
    void refusesBadInput();
    void failedWriteWarns();
    void startTakesTheCurrentGlyph();
    void enterPreviewsAndWritesNothing_data();
    void enterPreviewsAndWritesNothing();
    void previewIsTheDefaultButton();
    void afterWriteThePreviewShowsTheImageAsItIsNow();
    void remembersFontSizeAndOptionsInTheSettings();
    void choicesNotUsedAreNotRemembered();
    void rendersAnInstalledBitmapFontUnscaled();

private:
    // Types into the dialog as a user would: the test font at 13 pixels and
    // codes A to C, glyph U+0020 at Symbol, in an 8 x 16 geometry.
    void FillIn();
    void Type(QLineEdit* edit, const QString& text);

    ScriptedDialogs m_dialogs;
    EditorState m_state;
    std::unique_ptr<TestImage> m_file;
    std::unique_ptr<CharacterMapChoice> m_charMaps;
    std::unique_ptr<RenderDialog> m_dialog;
    // It binds to m_state, so it must stay declared after that member. The state itself is
    // reassigned in place in init.
    RecordingWriter m_writer{m_state};
    // This is an alias of the writer's log. init clears it so each test starts with no calls.
    QList<WriteCall>& m_writes = m_writer.Calls;
};

void RenderDialogTest::init()
{
    // Every expectation draws with this family, so without it each test fails here rather than at
    // a byte comparison further down.
    QVERIFY(QFontDatabase::hasFamily(TestFamily()));
    m_dialogs = ScriptedDialogs();
    m_state = EditorState();
    m_writes.clear();
    m_writer.Succeeds = true;
    // The image is filled with test::PatternBytes. Tests regenerate the same bytes to prove which
    // regions a write left alone.
    m_file = std::make_unique<TestImage>(test::PatternBytes(ImageSize));
    QVERIFY(m_file->OpenInto(m_state));
    // A 16-row glyph height makes each glyph 16 bytes, matching the Ordinary(1, 16) geometry the
    // expectations encode with.
    m_state.GlyphHeight = 16;
    m_state.SymbolAddress = Symbol;
    m_charMaps = std::make_unique<CharacterMapChoice>();
    // The dialog is built after the image is opened and the glyph height and address are set, so
    // Start reads them.
    m_dialog = std::make_unique<RenderDialog>(m_state, m_dialogs, *m_charMaps, m_writer);
    m_dialog->Start();
    m_dialog->show();
}

void RenderDialogTest::cleanup()
{
    // The dialog goes first, then the stream OpenInto put into the state, then the image file
    // behind it.
    m_dialog.reset();
    m_state.ImageStream.reset();
    m_file.reset();
}

void RenderDialogTest::Type(QLineEdit* edit, const QString& text)
{
    // Selecting everything first makes the typed text replace the field's content instead of
    // adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

void RenderDialogTest::FillIn()
{
    m_dialog->FontBox->setCurrentFont(QFont(TestFamily()));
    m_dialog->SizeBox->setValue(13);
    // The three fields take three number forms, U+, 0x and plain decimal, so every test that calls
    // FillIn passes through each of them.
    Type(m_dialog->FirstEdit, QStringLiteral("U+0041"));
    Type(m_dialog->LastEdit, QStringLiteral("0x43"));
    Type(m_dialog->SymbolCodeEdit, QStringLiteral("32"));
}

void RenderDialogTest::writesTheRangeAsOneWrite()
{
    FillIn();
    // The baseline is fixed at 12 so the independent renderer below can use the same
    // TestOptions(13, 12).
    m_dialog->BaselineBox->setValue(12);
    QTest::mouseClick(m_dialog->Panel->WriteButton, Qt::LeftButton);
    QCOMPARE(m_dialogs.Warnings, QStringList());
    QCOMPARE(m_writes.size(), 1);
    // Code 65 is 33 glyphs past code 32, so the offset is 0x400 + 528 = 0x610, and the undo text
    // reads "Render 3 glyphs at 00000610".
    const qint64 first = Symbol + (U'A' - 32) * 16;
    QCOMPARE(m_writes.front().Offset, first);
    QCOMPARE(m_writes.front().Bytes.size(), std::size_t{3 * 16});
    // One undo entry for the whole run.
    QCOMPARE(m_writes.front().Text, QStringLiteral("Render 3 glyphs at ") + QString::number(first, 16).rightJustified(8, u'0').toUpper());

    // This is an independent render with the dialog's font, size and baseline, in the same 8 x 16
    // layout as the image.
    GlyphRenderer renderer(TestOptions(13, 12), GlyphGeometry::Ordinary(1, 16));
    const QByteArray bytes = m_file->Contents();
    const QByteArray original = test::PatternBytes(ImageSize);
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::uint8_t> glyph = EncodeGlyph(GlyphGeometry::Ordinary(1, 16),
                                                            renderer.Render(char32_t(U'A' + i)).Bitmap);
        QCOMPARE(bytes.mid(first + 16 * i, 16), QByteArray(reinterpret_cast<const char*>(glyph.data()), 16));
    }
    // Everything before 0x610 and after its 48 bytes must still equal the pattern, so the write
    // touched only the three glyphs.
    QCOMPARE(bytes.left(first), original.left(first));
    QCOMPARE(bytes.mid(first + 48), original.mid(first + 48));
    QVERIFY(m_dialog->Panel->ResultLabel->text().contains(QStringLiteral("characters: 3,")));
    QVERIFY(!m_dialog->Panel->PreviewPicture->pixmap().isNull());
}

void RenderDialogTest::codePageRangeIsOfThePagesCodes()
{
    FillIn();
    // Choosing the page by its combo text must also switch the shared CharacterMapChoice, which
    // the next line checks.
    m_dialog->CharMapBox->setCurrentText(QStringLiteral("IBM866"));
    QCOMPARE(m_charMaps->Current().Name(), QStringLiteral("IBM866"));
    // The glyph at Symbol is code 0 of the page; codes 8F and 90 are "П" and "Р".
    Type(m_dialog->SymbolCodeEdit, QStringLiteral("0"));
    Type(m_dialog->FirstEdit, QStringLiteral("0x8F"));
    Type(m_dialog->LastEdit, QStringLiteral("0x90"));
    QTest::mouseClick(m_dialog->Panel->WriteButton, Qt::LeftButton);
    QCOMPARE(m_dialogs.Warnings, QStringList());
    QCOMPARE(m_writes.size(), 1);
    const WriteCall& write = m_writes.front();
    // Page code 0x8F is 0x8F glyphs past code 0, so the offset is 0x400 + 0x8F0 = 0xCF0.
    QCOMPARE(write.Offset, qint64{Symbol + 0x8F * 16});
    QVERIFY2(write.Text.startsWith(QStringLiteral("Render 2 glyphs at ")), qPrintable(write.Text));
    // The two glyphs hold "П" and "Р" as the dialog's options draw them.
    GlyphRenderer renderer(TestOptions(13, m_dialog->BaselineBox->value()), GlyphGeometry::Ordinary(1, 16));
    std::vector<std::uint8_t> expected = EncodeGlyph(GlyphGeometry::Ordinary(1, 16), renderer.Render(U'П').Bitmap);
    const std::vector<std::uint8_t> second = EncodeGlyph(GlyphGeometry::Ordinary(1, 16), renderer.Render(U'Р').Bitmap);
    expected.insert(expected.end(), second.begin(), second.end());
    // The bytes are compared whole: two glyphs, 32 bytes, in code order.
    QVERIFY(write.Bytes == expected);
}

void RenderDialogTest::writesListedCharacters()
{
    FillIn();
    // The text choice turns the dialog from a code range to a typed list, and the range fields go
    // disabled.
    QTest::mouseClick(m_dialog->TextChoice, Qt::LeftButton);
    QVERIFY(!m_dialog->FirstEdit->isEnabled());
    // The characters are listed out of order and are not adjacent: A is at 0x610 and D is at
    // 0x640, yet only one write follows.
    Type(m_dialog->CharactersEdit, QStringLiteral("DA"));
    QTest::mouseClick(m_dialog->Panel->WriteButton, Qt::LeftButton);
    QCOMPARE(m_writes.size(), 1);
    // The count is of characters rendered, two, not of the glyph slots lying between them.
    QVERIFY2(m_writes.front().Text.startsWith(QStringLiteral("Render 2 glyphs at ")), qPrintable(m_writes.front().Text));
    const QByteArray bytes = m_file->Contents();
    const QByteArray original = test::PatternBytes(ImageSize);
    const qint64 glyphD = Symbol + (U'D' - 32) * 16;
    QVERIFY(bytes.mid(glyphD, 16) != original.mid(glyphD, 16));
    const qint64 glyphB = Symbol + (U'B' - 32) * 16;
    // B and C, the 32 bytes between A and D, keep the pattern bytes.
    QCOMPARE(bytes.mid(glyphB, 32), original.mid(glyphB, 32));
    // glyphB - 16 is A's slot, which must have changed.
    QVERIFY(bytes.mid(glyphB - 16, 16) != original.mid(glyphB - 16, 16));
}

void RenderDialogTest::previewWritesNothing()
{
    FillIn();
    QTest::mouseClick(m_dialog->Panel->PreviewButton, Qt::LeftButton);
    // Preview fills the picture and the result line but hands nothing to the writer.
    QVERIFY(m_writes.isEmpty());
    QCOMPARE(m_file->Contents(), test::PatternBytes(ImageSize));
    QVERIFY(!m_dialog->Panel->PreviewPicture->pixmap().isNull());
    QVERIFY(m_dialog->Panel->ResultLabel->text().contains(QStringLiteral("characters: 3,")));
}

void RenderDialogTest::reportsClippedAndMissing()
{
    // This is a code after A that the test uses as the character missing from the font. The bound
    // of 0xF00 checked below keeps its glyph at or below 0x400 + 0xEE0 * 16 = 0xF200, inside the
    // 0x10000 bytes.
    const std::optional<char32_t> gap = FirstGapAfter(U'A');
    QVERIFY(gap);
    FillIn();
    // At 24 pixels on 16 rows a glyph can overflow. Of the two characters, the test expects one
    // clipped and the other missing.
    m_dialog->SizeBox->setValue(24);
    // Its glyph lies inside the image.
    QVERIFY(*gap < 0xF00);
    QTest::mouseClick(m_dialog->TextChoice, Qt::LeftButton);
    // Typed keys stop at ASCII; the text arrives as from an input method.
    m_dialog->CharactersEdit->setText(QStringLiteral("W") + QString::fromUcs4(&*gap, 1));
    // A preview alone is enough to produce the clipped and missing counts.
    QTest::mouseClick(m_dialog->Panel->PreviewButton, Qt::LeftButton);
    QCOMPARE(m_dialogs.Warnings, QStringList());
    QVERIFY2(m_dialog->Panel->ResultLabel->text().contains(QStringLiteral("clipped: 1,")), qPrintable(m_dialog->Panel->ResultLabel->text()));
    QVERIFY(m_dialog->Panel->ResultLabel->text().contains(QStringLiteral("missing from the font: 1")));
}

// U+0000 to U+FFFF at 32 x 42 once asked for a picture of 3.4 GB.
void RenderDialogTest::previewOfALongRangeShowsItsStart()
{
    // U+0041 to U+080F.
    FillIn();
    // The last code becomes 0x80F, so 0x80F - 0x41 + 1 = 1999 characters, far more than the
    // preview draws.
    Type(m_dialog->LastEdit, QStringLiteral("U+080F"));
    QTest::mouseClick(m_dialog->Panel->PreviewButton, Qt::LeftButton);
    QCOMPARE(m_dialogs.Warnings, QStringList());
    const QString result = m_dialog->Panel->ResultLabel->text();
    QVERIFY2(result.contains(QStringLiteral("characters: 1999,")) && result.endsWith(QStringLiteral("; the preview shows the first 512")),
             qPrintable(result));
    // 512 characters in rows of 8, each row 16 pixels at scale 2 with a
    // gap of 2 above and below.
    const QPixmap preview = m_dialog->Panel->PreviewPicture->pixmap();
    // That is 64 rows of 8, each 16 * 2 + 8 = 40 pixels, so 2560 pixels tall. The picture stops at
    // the first 512 characters instead of growing with the range.
    QCOMPARE(preview.height(), 512 / RenderPreviewColumns * (16 * 2 + 2 * 2 * 2));
    QVERIFY(m_writes.isEmpty());
}

void RenderDialogTest::refusesBadInput_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("symbolCode");
    // A bare letter is not read as a code in any of the accepted forms.
    QTest::newRow("not a code") << QStringLiteral("A") << QStringLiteral("U+0043") << QStringLiteral("32");
    QTest::newRow("bad symbol code") << QStringLiteral("65") << QStringLiteral("67") << QStringLiteral("space");
    // Symbol code 0x7F puts code 0 at 0x7F glyphs before 0x400, and 0x400 - 0x7F0 is negative.
    QTest::newRow("before the image") << QStringLiteral("0") << QStringLiteral("0x41") << QStringLiteral("0x7F");
    // Code 0x1000 would sit at 0x400 + 0xFE0 * 16 = 0x10200, past the end of the 0x10000-byte
    // image.
    QTest::newRow("past the end") << QStringLiteral("0x41") << QStringLiteral("0x1000") << QStringLiteral("32");
    // A first code after the last code leaves an empty range.
    QTest::newRow("nothing") << QStringLiteral("0x43") << QStringLiteral("0x41") << QStringLiteral("32");
}

void RenderDialogTest::refusesBadInput()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, symbolCode);
    FillIn();
    // These overwrite what FillIn typed, leaving its font and size in place.
    Type(m_dialog->FirstEdit, first);
    Type(m_dialog->LastEdit, last);
    Type(m_dialog->SymbolCodeEdit, symbolCode);
    QTest::mouseClick(m_dialog->Panel->WriteButton, Qt::LeftButton);
    // Each bad row must give exactly one warning, and it must come before the writer is ever
    // called.
    QCOMPARE(m_dialogs.Warnings.size(), 1);
    QVERIFY(m_writes.isEmpty());
    QCOMPARE(m_file->Contents(), test::PatternBytes(ImageSize));
}

void RenderDialogTest::failedWriteWarns()
{
    FillIn();
    m_writer.Succeeds = false;
    QTest::mouseClick(m_dialog->Panel->WriteButton, Qt::LeftButton);
    // The dialog did call the writer once, and the failure came back as that call's false result.
    QCOMPARE(m_writes.size(), 1);
    QCOMPARE(m_dialogs.Warnings, QStringList{QStringLiteral("Can not write.")});
    // The image still holds the pattern, because RecordingWriter skipped the stream.
    QCOMPARE(m_file->Contents(), test::PatternBytes(ImageSize));
}

void RenderDialogTest::startTakesTheCurrentGlyph()
{
    m_state.LayoutMode = SubtitleLayout;
    m_state.SymbolAddress = 0x1234;
    // Start is called a second time here, after the layout mode and address were changed, so it
    // must read them again.
    m_dialog->Start();
    QVERIFY(m_dialog->SymbolLabel->text().contains(QStringLiteral("00001234")));
    // The baseline's upper bound follows the layout mode set above.
    QCOMPARE(m_dialog->BaselineBox->maximum(), 17);
    QVERIFY(m_dialog->BaselineBox->value() > 0);
    // Start leaves the result line empty.
    QVERIFY(m_dialog->Panel->ResultLabel->text().isEmpty());
}

void RenderDialogTest::enterPreviewsAndWritesNothing_data()
{
    QTest::addColumn<QString>("field");
    // When this is true the test switches to the text choice first, because the characters field
    // is used only under that choice.
    QTest::addColumn<bool>("characters");
    QTest::newRow("first code") << QStringLiteral("first") << false;
    QTest::newRow("last code") << QStringLiteral("last") << false;
    QTest::newRow("glyph's code") << QStringLiteral("symbol") << false;
    QTest::newRow("characters") << QStringLiteral("characters") << true;
    QTest::newRow("size") << QStringLiteral("size") << false;
    QTest::newRow("threshold") << QStringLiteral("threshold") << false;
}

void RenderDialogTest::enterPreviewsAndWritesNothing()
{
    QFETCH(QString, field);
    QFETCH(bool, characters);
    FillIn();
    if (characters) {
        QTest::mouseClick(m_dialog->TextChoice, Qt::LeftButton);
        Type(m_dialog->CharactersEdit, QStringLiteral("ABC"));
    }
    const QMap<QString, QWidget*> fields{{QStringLiteral("first"), m_dialog->FirstEdit},
                                         {QStringLiteral("last"), m_dialog->LastEdit},
                                         {QStringLiteral("symbol"), m_dialog->SymbolCodeEdit},
                                         {QStringLiteral("characters"), m_dialog->CharactersEdit},
                                         {QStringLiteral("size"), m_dialog->SizeBox},
                                         {QStringLiteral("threshold"), m_dialog->ThresholdBox}};
    QWidget* target = fields.value(field);
    // Making the dialog active and focusing the field lets the keys arrive as a user's would, so
    // the default-button handling takes part.
    m_dialog->activateWindow();
    target->setFocus();
    // Both keys are tried: Return and the keypad's Enter.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(target, key);
    QVERIFY(m_writes.isEmpty());
    QCOMPARE(m_file->Contents(), test::PatternBytes(ImageSize));
    // Neither key accepts or closes the dialog.
    QVERIFY(m_dialog->isVisible());
    // The result line starting with "Preview: " shows that the preview ran.
    QVERIFY2(m_dialog->Panel->ResultLabel->text().startsWith(QStringLiteral("Preview: ")), qPrintable(m_dialog->Panel->ResultLabel->text()));
    QVERIFY(!m_dialog->Panel->PreviewPicture->pixmap().isNull());
}

void RenderDialogTest::previewIsTheDefaultButton()
{
    QVERIFY(m_dialog->Panel->PreviewButton->isDefault());
    QVERIFY(!m_dialog->Panel->WriteButton->isDefault());
    // Since Write is neither default nor auto-default, giving it focus never makes it the button
    // that Enter presses.
    QVERIFY(!m_dialog->Panel->WriteButton->autoDefault());
    // The & marks P and W as the keyboard mnemonics.
    QCOMPARE(m_dialog->Panel->PreviewButton->text(), QStringLiteral("&Preview"));
    QCOMPARE(m_dialog->Panel->WriteButton->text(), QStringLiteral("&Write"));
}

void RenderDialogTest::afterWriteThePreviewShowsTheImageAsItIsNow()
{
    FillIn();
    QTest::mouseClick(m_dialog->Panel->PreviewButton, Qt::LeftButton);
    // This picture is taken while the image still holds the pattern bytes.
    const QImage beforeWrite = m_dialog->Panel->PreviewPicture->pixmap().toImage();
    QTest::mouseClick(m_dialog->Panel->WriteButton, Qt::LeftButton);
    QCOMPARE(m_writes.size(), 1);
    // The write redraws the preview by itself, without another Preview click.
    const QImage afterWrite = m_dialog->Panel->PreviewPicture->pixmap().toImage();
    QVERIFY(m_dialog->Panel->ResultLabel->text().startsWith(QStringLiteral("Written: ")));
    // The image's side now holds the rendered glyphs: what a new preview shows.
    QVERIFY(afterWrite != beforeWrite);
    QTest::mouseClick(m_dialog->Panel->PreviewButton, Qt::LeftButton);
    // A fresh preview of the written image gives the same picture, so the one shown after Write
    // already matches the image.
    QCOMPARE(afterWrite, m_dialog->Panel->PreviewPicture->pixmap().toImage());
}

void RenderDialogTest::remembersFontSizeAndOptionsInTheSettings()
{
    QTemporaryDir folder;
    // An INI file in a temporary folder keeps the test away from any settings outside it.
    QSettings settings(folder.filePath(QStringLiteral("kavrelfont.conf")), QSettings::IniFormat);
    {
        // The scope destroys this dialog before the second one reads the same settings.
        RenderDialog first(m_state, m_dialogs, *m_charMaps, m_writer, nullptr, &settings);
        first.Start();
        first.FontBox->setCurrentFont(QFont(TestFamily()));
        first.SizeBox->setValue(11);
        first.BoldBox->setChecked(true);
        first.PlacementBox->setCurrentIndex(1);
        first.ThresholdBox->setValue(77);
        Type(first.FirstEdit, QStringLiteral("U+0041"));
        Type(first.LastEdit, QStringLiteral("U+005A"));
        // The Preview click is what gets these choices stored. The next test shows that changing
        // them alone stores nothing.
        QTest::mouseClick(first.Panel->PreviewButton, Qt::LeftButton);
    }
    // Flushes what the first dialog stored to the file before the second dialog reads it.
    settings.sync();
    RenderDialog next(m_state, m_dialogs, *m_charMaps, m_writer, nullptr, &settings);
    next.Start();
    QCOMPARE(next.FontBox->currentFont().family(), TestFamily());
    QCOMPARE(next.SizeBox->value(), 11);
    QVERIFY(next.BoldBox->isChecked());
    QCOMPARE(next.PlacementBox->currentIndex(), 1);
    QCOMPARE(next.ThresholdBox->value(), 77);
    QCOMPARE(next.FirstEdit->text(), QStringLiteral("U+0041"));
    QCOMPARE(next.LastEdit->text(), QStringLiteral("U+005A"));
    // The range choice comes back as well, not the typed-list choice.
    QVERIFY(next.RangeChoice->isChecked());
}

void RenderDialogTest::choicesNotUsedAreNotRemembered()
{
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("kavrelfont.conf")), QSettings::IniFormat);
    int fittingSize = 0;
    {
        RenderDialog first(m_state, m_dialogs, *m_charMaps, m_writer, nullptr, &settings);
        first.Start();
        // Start picked this size itself, and the test moves off it so that a remembered value
        // would show.
        fittingSize = first.SizeBox->value();
        first.SizeBox->setValue(fittingSize + 3);
        first.BoldBox->setChecked(true);
    }
    RenderDialog next(m_state, m_dialogs, *m_charMaps, m_writer, nullptr, &settings);
    next.Start();
    QCOMPARE(next.SizeBox->value(), fittingSize);
    QVERIFY(!next.BoldBox->isChecked());
    // With no preview and no write, the settings gain no keys at all.
    QVERIFY(settings.allKeys().isEmpty());
}

// Terminus 8x16 from its OTB strike, which Qt draws only at 12 pixels:
// the glyphs land as the font's PCF build of the same size draws them.
void RenderDialogTest::rendersAnInstalledBitmapFontUnscaled()
{
    // Installed bitmap strikes are found by their list text. The test needs the 16-pixel Terminus
    // OTB one.
    const int index = m_dialog->BitmapFontBox->findText(QStringLiteral(" 16 px (terminus-normal.otb)"), Qt::MatchContains);
    QVERIFY2(index >= 0, "install fonts-terminus-otb");
    // The strike list stays disabled until the bitmap check box is ticked.
    QVERIFY(!m_dialog->BitmapFontBox->isEnabled());
    m_dialog->BitmapBox->setChecked(true);
    m_dialog->BitmapFontBox->setCurrentIndex(index);
    // The typeface's size, bold and threshold do not apply.
    for (QWidget* typeface : std::initializer_list<QWidget*>{m_dialog->FontBox, m_dialog->SizeBox, m_dialog->BoldBox,
                                                             m_dialog->ThresholdBox})
        QVERIFY(!typeface->isEnabled());
    QVERIFY(m_dialog->BitmapFontBox->isEnabled());
    // Its 12 rows above the baseline and 4 below fill the 16 rows.
    QCOMPARE(m_dialog->BaselineBox->value(), 11);
    Type(m_dialog->FirstEdit, QStringLiteral("U+0410"));
    Type(m_dialog->LastEdit, QStringLiteral("U+0412"));
    // The glyph's code equals the first code, so U+0410 lands at Symbol itself and the three
    // glyphs fill Symbol to Symbol + 48.
    Type(m_dialog->SymbolCodeEdit, QStringLiteral("U+0410"));
    // Return in a field only previews, so nothing is written yet.
    QTest::keyClick(m_dialog->LastEdit, Qt::Key_Return);
    QVERIFY(m_writes.isEmpty());
    QVERIFY2(m_dialog->Panel->ResultLabel->text().contains(QStringLiteral("characters: 3, clipped: 0, missing from the font: 0")),
             qPrintable(m_dialog->Panel->ResultLabel->text()));
    QTest::mouseClick(m_dialog->Panel->WriteButton, Qt::LeftButton);
    QCOMPARE(m_dialogs.Warnings, QStringList());
    QCOMPARE(m_writes.size(), 1);
    QCOMPARE(m_writes.front().Offset, qint64{Symbol});

    QString error;
    // The PCF build of the same typeface supplies the reference bitmaps, placed at the same
    // baseline, 11, and with left placement.
    const std::optional<FontFile> twin =
        LoadFontFile(QStringLiteral("/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz"), CharacterMap(), &error);
    QVERIFY2(twin, qPrintable(error + QStringLiteral(" (install xfonts-terminus)")));
    const GlyphGeometry geometry = GlyphGeometry::Ordinary(1, 16);
    const QByteArray bytes = m_file->Contents();
    for (int i = 0; i < 3; ++i) {
        // This finds the font glyph that lists U+0410 + i, that is А, Б and В in turn.
        const auto glyph = std::ranges::find_if(twin->Glyphs, [i](const FontGlyph& candidate) {
            return std::ranges::find(candidate.Characters, char32_t(U'А' + i)) != candidate.Characters.end();
        });
        QVERIFY(glyph != twin->Glyphs.end());
        const std::vector<std::uint8_t> expected = EncodeGlyph(geometry, PlaceFontGlyph(*glyph, geometry, 11, Placement::Left).Bitmap);
        QCOMPARE(bytes.mid(Symbol + 16 * i, 16), QByteArray(reinterpret_cast<const char*>(expected.data()), 16));
    }
    // This guards against a match that proves nothing: if both sides were blank glyphs, the loop
    // above would still pass.
    QVERIFY(bytes.mid(Symbol, 48) != QByteArray(48, '\0'));
}

QTEST_MAIN(RenderDialogTest)
#include "tst_renderdialog.moc"
