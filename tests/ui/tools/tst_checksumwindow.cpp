/*
 * Drives a shown main window through WindowTestBed. Each test opens either a copy of the SeaBIOS
 * VGA ROM or a uImage made by mkimage, then checks the checksum guard's questions, the Tools >
 * Checksums window's structure list, its fix and its calculator, and the sheet import's check of
 * where a sheet came from. OpenRom opens the ROM a second time so that the typed glyph address
 * takes effect. ClickPixel then edits a glyph byte, which breaks the ROM's sum. The scripted
 * dialogs answer from queues filled before each action and record every question, so the tests
 * compare counts and texts. RomSum and BitwiseCrc32 compute the expected values independently of
 * the program.
 */
#include "windowfixture.h"

#include "core/glyphs/hexaddress.h"
#include "views/imagecontrol.h"
#include "core/image/checksums.h"
#include "pictures/fontsheet.h"
#include "ui/checksumguard.h"
#include "ui/tools/checksumwindow.h"
#include "ui/tools/sheetcommands.h"
#include "ui/sheetdialog.h"
#include "ui/undoactions.h"
#include "ui/undohistory.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>

using namespace kavrel;
using namespace kavrel::uitest;

// The window keeping an option ROM's and a uImage's checks: the warning
// after a write that breaks one, its fix through the undo history, the
// question on closing, Tools > Checksums, and the sheet import that stops
// when the sheet belongs elsewhere.
class ChecksumWindowTest : public QObject, public WindowTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void anEditThatBreaksTheRomIsReportedOnceAndFixed();
    void undoTakesTheFixBackWithoutAskingAgain();
    void closingWhileBrokenAsksFirst_data();
    void closingWhileBrokenAsksFirst();
    void openingAnotherImageWhileBrokenAsksFirst();
    void aRomBrokenWhenOpenedIsOnlyShown();
    void theSearchWaitsForTheFrameWithTheImage();
    void aWriteBeforeTheSearchStillSeesTheRomAsOpened();
    void aUImageFixPassesMkimage();
    void toolListsTheStructuresAndFixesOne();
    void calculatorComputesAndStoresThroughTheHistory();
    void aLongCalculationLeavesTheEditorUsableAndStops();
    void importOfASheetThatBelongsElsewhereAsks_data();
    void importOfASheetThatBelongsElsewhereAsks();

private:
    // Opens a copy of the VGA ROM with the glyph "A" of its 8 x 16 font as
    // the current glyph.
    QString OpenRom(const QByteArray& bytes);
    // Clicks the top left pixel of the current glyph.
    void ClickPixel();
    // This presses Tools > Checksums the way the menu item does and returns the window it shows.
    ChecksumWindow* OpenTool();
};

namespace {

// This is the offset of the ROM's 8 × 16 font. GlyphA is glyph 0x41 at 16 bytes a glyph: 0x73C0 +
// 0x410 = 0x77D0.
constexpr std::int32_t RomFont = 0x73C0;
constexpr std::int32_t GlyphA = RomFont + 0x41 * 16;

QByteArray SeaBiosRom()
{
    // FileBytes gives an empty array when the file cannot be read, so the tests check for an empty
    // ROM with QVERIFY2 before relying on it.
    return FileBytes(QStringLiteral("/usr/share/seabios/vgabios-stdvga.bin"));
}

// The sum a BIOS checks, over the length the ROM gives.
unsigned RomSum(const QByteArray& rom)
{
    // Byte 2 gives the ROM's length in 512-byte blocks, read as unsigned so that values above 127
    // stay positive. A length byte of 78 covers 78 × 512 = 39936 bytes, the size the messages
    // below give. The sum is taken modulo 256, and only 0 passes.
    unsigned sum = 0;
    for (const char byte : rom.left(static_cast<std::uint8_t>(rom[2]) * 512))
        sum += static_cast<std::uint8_t>(byte);
    return sum % 256;
}

bool PassesRomSum(const QByteArray& rom)
{
    return RomSum(rom) == 0;
}

// CRC-32 bit by bit, apart from the program's own table and zlib.
quint32 BitwiseCrc32(const QByteArray& bytes)
{
    // This is the reflected CRC-32 with polynomial 0xEDB88320, starting from all ones and inverted
    // at the end, computed one bit at a time with no table.
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

} // namespace

// Every test starts from a fresh fixture and ends by tearing it down, so the dialog queues and
// records start empty each time.
void ChecksumWindowTest::init()
{
    SetUp(false);
}

void ChecksumWindowTest::cleanup()
{
    TearDown();
}

QString ChecksumWindowTest::OpenRom(const QByteArray& bytes)
{
    const QString path = m_fixture->MakeFile(QStringLiteral("vgabios-stdvga.bin"), bytes);
    // Open takes the glyph address from the page field, which opens with it.
    m_fixture->Open(path);
    // Typing the address only fills the field; the second Open reads it and shows glyph A as the
    // current glyph.
    Type(m_window->Edit1, QString::fromStdString(FormatHexAddress(GlyphA)));
    m_fixture->Open(path);
    return path;
}

void ChecksumWindowTest::ClickPixel()
{
    ClickAt(m_window->Image3, QPoint(4, 4));
}

ChecksumWindow* ChecksumWindowTest::OpenTool()
{
    // ChecksumTool returns the window that the click showed.
    m_window->ChecksumsClick();
    return m_window->ChecksumTool();
}

void ChecksumWindowTest::anEditThatBreaksTheRomIsReportedOnceAndFixed()
{
    const QByteArray rom = SeaBiosRom();
    QVERIFY2(!rom.isEmpty(), "Debian's seabios package is installed by scripts/build.sh");
    const QString path = OpenRom(rom);
    QVERIFY(m_window->State().ImageStream);
    auto& dialogs = m_fixture->Dialogs;

    // No Confirm answer is queued, so the question that follows is answered No and the ROM stays
    // broken.
    ClickPixel();
    QVERIFY(FileBytes(path) != rom);
    // The question comes after the write rather than inside it, hence the QTRY wait.
    QTRY_COMPARE(dialogs.Questions.size(), 1);
    QCOMPARE(dialogs.Questions.constFirst(),
             QStringLiteral("The last write broke the PC option ROM at 00000000 (39936 bytes): its bytes sum to %1, not 00. "
                            "Fix it now? The fix writes its last byte, at 00009BFF; Undo takes it back.")
                 .arg(QString::number(RomSum(FileBytes(path)), 16).toUpper().rightJustified(2, QLatin1Char('0'))));
    QVERIFY(!PassesRomSum(FileBytes(path)));

    // The next edit of the broken ROM asks nothing more; the answer then is Yes.
    ClickAt(m_window->Image3, QPoint(12, 4));
    // The short wait gives any late question time to show up in the count.
    QTest::qWait(50);
    QCOMPARE(dialogs.Questions.size(), 1);

    // Back to valid, then broken again: asked again, and fixed.
    ClickAt(m_window->Image3, QPoint(12, 4));
    ClickPixel();
    QTest::qWait(50);
    // Clicking both pixels a second time toggles them back, so the file matches the ROM byte for
    // byte and is valid again.
    QCOMPARE(FileBytes(path), rom);
    // The answer is queued before the click, so the question the click raises is answered Yes.
    dialogs.ConfirmAnswers.enqueue(true);
    ClickPixel();
    QTRY_COMPARE(dialogs.Questions.size(), 2);
    const QByteArray fixed = FileBytes(path);
    QVERIFY(PassesRomSum(fixed));
    QCOMPARE(fixed.size(), rom.size());
    // The fix writes only the ROM's last byte, so the glyph edit stays in the file.
    QVERIFY(fixed[GlyphA] != rom[GlyphA]);
    // The fix is its own undo step, on top of the pixel edit.
    QCOMPARE(m_window->EditActions().Undo->text(), QStringLiteral("Undo Fix PC option ROM at 00000000"));
    QCOMPARE(dialogs.Warnings, QStringList());
    // CheckViews returns text only on a mismatch, and that text is printed as the failure.
    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
}

void ChecksumWindowTest::undoTakesTheFixBackWithoutAskingAgain()
{
    const QByteArray rom = SeaBiosRom();
    const QString path = OpenRom(rom);
    auto& dialogs = m_fixture->Dialogs;
    dialogs.ConfirmAnswers.enqueue(true);
    ClickPixel();
    QTRY_COMPARE(dialogs.Questions.size(), 1);
    const QByteArray fixed = FileBytes(path);
    QVERIFY(PassesRomSum(fixed));

    // Undoing the fix puts the ROM's last byte back, which breaks the sum again without raising a
    // second question.
    m_window->UndoClick();
    QTest::qWait(50);
    QVERIFY(!PassesRomSum(FileBytes(path)));
    QCOMPARE(FileBytes(path).right(1), rom.right(1));
    QCOMPARE(dialogs.Questions.size(), 1);
    m_window->RedoClick();
    QTest::qWait(50);
    QCOMPARE(FileBytes(path), fixed);
    // Two undos take back the fix, redone just above, and then the pixel edit, which leaves the
    // original ROM.
    m_window->UndoClick();
    m_window->UndoClick();
    QTest::qWait(50);
    QCOMPARE(FileBytes(path), rom);
    QCOMPARE(dialogs.Questions.size(), 1);
}

void ChecksumWindowTest::closingWhileBrokenAsksFirst_data()
{
    // answer is the index of the button pressed, in the order Fix, Leave it broken, Cancel. closed
    // is what close() must return, and valid is whether the ROM sums to 0 afterwards.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("valid");
    QTest::newRow("Fix") << 0 << true << true;
    QTest::newRow("Leave it broken") << 1 << true << false;
    QTest::newRow("Cancel") << 2 << false << false;
}

void ChecksumWindowTest::closingWhileBrokenAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, valid);
    const QString path = OpenRom(SeaBiosRom());
    auto& dialogs = m_fixture->Dialogs;
    ClickPixel();
    // No Confirm answer is queued, so the ROM is still broken when the close asks.
    QTRY_COMPARE(dialogs.Questions.size(), 1);

    dialogs.AskAnswers.enqueue(answer);
    QCOMPARE(m_window->close(), closed);
    QCOMPARE(dialogs.AskTexts, QStringList{QStringLiteral(
                                   "Edits broke the checksum of the PC option ROM at 00000000 (39936 bytes), valid when the "
                                   "image was opened. A device or loader may refuse the image as it is.")});
    QCOMPARE(dialogs.AskButtons, (QList<QStringList>{{QStringLiteral("Fix"), QStringLiteral("Leave it broken"), QStringLiteral("Cancel")}}));
    // The image stays open only when the close was cancelled.
    QCOMPARE(m_window->State().ImageStream != nullptr, !closed);
    QCOMPARE(PassesRomSum(FileBytes(path)), valid);
}

void ChecksumWindowTest::openingAnotherImageWhileBrokenAsksFirst()
{
    const QString path = OpenRom(SeaBiosRom());
    auto& dialogs = m_fixture->Dialogs;
    ClickPixel();
    QTRY_COMPARE(dialogs.Questions.size(), 1);

    // Cancel keeps the ROM open, as it was.
    const QString other = m_fixture->MakeFile(QStringLiteral("other.bin"), PatternBytes(4096));
    // No Ask answer is queued, so the question presses the last button, Cancel, and Open returns
    // false.
    QVERIFY(!m_fixture->Open(other));
    QCOMPARE(dialogs.AskTexts.size(), 1);
    QCOMPARE(m_window->windowTitle(), path);
    QVERIFY(m_window->EditActions().Undo->isEnabled());
    // Fix, then the other image opens.
    dialogs.AskAnswers.enqueue(0);
    QVERIFY(m_fixture->Open(other));
    QCOMPARE(dialogs.AskTexts.size(), 2);
    QVERIFY(PassesRomSum(FileBytes(path)));
    // Nothing to ask about the new image.
    QVERIFY(m_window->close());
    QCOMPARE(dialogs.AskTexts.size(), 2);
}

void ChecksumWindowTest::aRomBrokenWhenOpenedIsOnlyShown()
{
    QByteArray rom = SeaBiosRom();
    // Adding 3 to one byte changes the sum by 3 modulo 256, so the ROM is already broken when it
    // is opened.
    rom[100] = static_cast<char>(rom[100] + 3);
    const QString path = OpenRom(rom);
    ClickPixel();
    QTest::qWait(50);
    auto& dialogs = m_fixture->Dialogs;
    // A ROM that was broken at open raises no question on an edit, and none on close either, as
    // the AskTexts check below shows.
    QCOMPARE(dialogs.Questions, QStringList());
    ChecksumWindow* tool = OpenTool();
    QCOMPARE(tool->StructureList->topLevelItemCount(), 1);
    QVERIFY2(tool->StructureList->topLevelItem(0)->text(1).endsWith(QStringLiteral("(broken when opened)")),
             qPrintable(tool->StructureList->topLevelItem(0)->text(1)));
    QVERIFY(m_window->close());
    QCOMPARE(dialogs.AskTexts, QStringList());
    QVERIFY(!PassesRomSum(FileBytes(path)));
}

// Up to 64 MiB are read to find the structures: not before the window has
// shown the image.
void ChecksumWindowTest::theSearchWaitsForTheFrameWithTheImage()
{
    const QByteArray rom = SeaBiosRom();
    QVERIFY2(!rom.isEmpty(), "Debian's seabios package is installed by scripts/build.sh");
    ChecksumGuard& guard = m_window->Checksums();
    OpenRom(rom);
    // Just after Open the search is still pending; it runs later from the event loop, which
    // QTRY_VERIFY keeps turning.
    QVERIFY(guard.RecognitionDue());
    QTRY_VERIFY(!guard.RecognitionDue());
    QCOMPARE(guard.Watch().Entries().size(), std::size_t{1});
    QVERIFY(guard.Watch().Entries().front().ValidAtOpen());
}

void ChecksumWindowTest::aWriteBeforeTheSearchStillSeesTheRomAsOpened()
{
    const QByteArray rom = SeaBiosRom();
    QVERIFY2(!rom.isEmpty(), "Debian's seabios package is installed by scripts/build.sh");
    ChecksumGuard& guard = m_window->Checksums();
    const QString path = OpenRom(rom);
    QVERIFY(guard.RecognitionDue());
    // Straight through the history: no event runs between Open and the write.
    const auto byte = static_cast<std::uint8_t>(rom[GlyphA] ^ 0x10);
    QVERIFY(m_window->History().Write(QStringLiteral("Pixel"), GlyphA, std::span(&byte, 1), Redraw::Glyph));
    QVERIFY(FileBytes(path) != rom);
    // After the write nothing is pending and the entry still counts as valid at open, so the
    // search saw the bytes from before the write.
    QVERIFY(!guard.RecognitionDue());
    QCOMPARE(guard.Watch().Entries().size(), std::size_t{1});
    QVERIFY(guard.Watch().Entries().front().ValidAtOpen());
    QTRY_COMPARE(m_fixture->Dialogs.Questions.size(), 1);
    QVERIFY(m_fixture->Dialogs.Questions.constFirst().startsWith(QStringLiteral("The last write broke the PC option ROM")));
}

void ChecksumWindowTest::aUImageFixPassesMkimage()
{
    const QString data = m_fixture->MakeFile(QStringLiteral("kernel.bin"), PatternBytes(0x2000));
    const QString path = m_fixture->PathOf(QStringLiteral("uImage"));
    QProcess mkimage;
    // This builds a legacy U-Boot image: a 64-byte header over 0x2000 bytes of data, 64 + 8192 =
    // 8256 bytes, the size the question gives.
    mkimage.start(QStringLiteral("mkimage"), {QStringLiteral("-A"), QStringLiteral("arm"), QStringLiteral("-O"), QStringLiteral("linux"),
                                             QStringLiteral("-T"), QStringLiteral("kernel"), QStringLiteral("-C"), QStringLiteral("none"),
                                             QStringLiteral("-a"), QStringLiteral("0"), QStringLiteral("-e"), QStringLiteral("0"),
                                             QStringLiteral("-n"), QStringLiteral("edited"), QStringLiteral("-d"), data, path});
    QVERIFY2(mkimage.waitForFinished(30000) && mkimage.exitCode() == 0, "mkimage is installed by scripts/build.sh");
    QVERIFY(m_fixture->Open(path));
    // Address 0x100 lies past the 64-byte header, so the click changes bytes that the data CRC
    // covers.
    Type(m_window->Edit1, QStringLiteral("00000100"));
    QVERIFY(m_fixture->Open(path));
    auto& dialogs = m_fixture->Dialogs;
    dialogs.ConfirmAnswers.enqueue(true);
    ClickPixel();
    QTRY_COMPARE(dialogs.Questions.size(), 1);
    QVERIFY2(dialogs.Questions.constFirst().startsWith(QStringLiteral(
                 "The last write broke the U-Boot image at 00000000 (8256 bytes): its data CRC-32 is ")),
             qPrintable(dialogs.Questions.constFirst()));
    // Listing the fixed file with mkimage must still show the image's name.
    QProcess list;
    list.start(QStringLiteral("mkimage"), {QStringLiteral("-l"), path});
    QVERIFY(list.waitForFinished(30000));
    QVERIFY(list.readAllStandardOutput().contains("Image Name:   edited"));
}

void ChecksumWindowTest::toolListsTheStructuresAndFixesOne()
{
    const QString path = OpenRom(SeaBiosRom());
    ChecksumWindow* tool = OpenTool();
    QVERIFY(tool->isVisible());
    QCOMPARE(tool->StructureList->topLevelItemCount(), 1);
    QCOMPARE(tool->StructureList->topLevelItem(0)->text(0), QStringLiteral("PC option ROM at 00000000 (39936 bytes)"));
    QCOMPARE(tool->StructureList->topLevelItem(0)->text(1), QStringLiteral("valid"));
    // The Fix button stays disabled while every structure is valid.
    QVERIFY(!tool->FixButton->isEnabled());

    ClickPixel();
    QTRY_COMPARE(m_fixture->Dialogs.Questions.size(), 1);
    QVERIFY(tool->StructureList->topLevelItem(0)->text(1).startsWith(QStringLiteral("broken: its bytes sum to ")));
    QVERIFY(tool->FixButton->isEnabled());
    // After the fix, the row reads "valid" again and the button turns off.
    Press(tool->FixButton);
    QVERIFY(PassesRomSum(FileBytes(path)));
    QCOMPARE(tool->StructureList->topLevelItem(0)->text(1), QStringLiteral("valid"));
    QVERIFY(!tool->FixButton->isEnabled());

    // Another image without structures says so.
    QVERIFY(m_fixture->OpenImage());
    QCOMPARE(tool->StructureList->topLevelItemCount(), 1);
    QCOMPARE(tool->StructureList->topLevelItem(0)->text(0), QStringLiteral("No option ROM or U-Boot image recognised."));
    QVERIFY(!tool->FixButton->isEnabled());
}

void ChecksumWindowTest::calculatorComputesAndStoresThroughTheHistory()
{
    QVERIFY(m_fixture->OpenImage());
    ChecksumWindow* tool = OpenTool();
    // The range starts as the block fields give it.
    QCOMPARE(tool->FromEdit->text(), QStringLiteral("0005D3C8"));
    QCOMPARE(tool->ToEdit->text(), QStringLiteral("0005F90C"));
    const QByteArray original = m_fixture->Original;

    tool->AlgorithmBox->setCurrentIndex(tool->AlgorithmBox->findData(QStringLiteral("crc32")));
    // From 100 and To 200 in hex cover original.mid(0x100, 0x100), that is 256 bytes with To
    // itself left out.
    Type(tool->FromEdit, QStringLiteral("100"));
    Type(tool->ToEdit, QStringLiteral("200"));
    Press(tool->ComputeButton);
    // Computed on a thread of its own.
    QTRY_COMPARE(tool->ResultEdit->text(),
                 QString::number(BitwiseCrc32(original.mid(0x100, 0x100)), 16).toUpper().rightJustified(8, QLatin1Char('0')));
    QVERIFY(!tool->IsCalculating());

    // 0x200 is the first byte after the range, and CRC-32 defaults to a width of 4 bytes.
    Type(tool->StoreAtEdit, QStringLiteral("200"));
    QCOMPARE(tool->WidthBox->currentData().toInt(), 4);
    // Index 1 is the order the check below expects: the result's hex digits in the file as
    // written, most significant byte first.
    tool->ByteOrderBox->setCurrentIndex(1);
    // The field is cleared so that the QTRY below sees the value that Store puts there afresh.
    tool->ResultEdit->clear();
    Press(tool->StoreButton);
    // Stored big-endian just after its range.
    QTRY_COMPARE(tool->ResultEdit->text(),
                 QString::number(BitwiseCrc32(original.mid(0x100, 0x100)), 16).toUpper().rightJustified(8, QLatin1Char('0')));
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    QByteArray expected = original;
    // fromHex of the shown text gives the four bytes most significant first, the order in which
    // they must lie at 0x200.
    expected.replace(0x200, 4, QByteArray::fromHex(tool->ResultEdit->text().toLatin1()));
    QVERIFY(m_fixture->ImageBytes() == expected);
    QCOMPARE(m_window->EditActions().Undo->text(), QStringLiteral("Undo Store CRC-32 (IEEE) at 00000200"));
    m_window->UndoClick();
    QVERIFY(m_fixture->ImageBytes() == original);

    // A digest is stored whole, in its own order.
    tool->AlgorithmBox->setCurrentIndex(tool->AlgorithmBox->findData(QStringLiteral("md5")));
    // MD5 offers only the whole 16-byte digest, and byte order does not apply to it.
    QCOMPARE(tool->WidthBox->count(), 1);
    QCOMPARE(tool->WidthBox->currentData().toInt(), 16);
    QVERIFY(!tool->ByteOrderBox->isEnabled());

    // To before From is refused with a warning.
    Type(tool->ToEdit, QStringLiteral("80"));
    Press(tool->ComputeButton);
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{QStringLiteral("To (00000080) lies before From (00000100).")});
    QVERIFY(tool->ResultEdit->text().isEmpty());
}

// SHA-256 over a sparse image of 8 GiB takes many seconds: the editor's
// thread goes on handling events meanwhile, the progress shows, Cancel
// stops the calculation at once, and a write drops a calculation it
// overtook.
void ChecksumWindowTest::aLongCalculationLeavesTheEditorUsableAndStops()
{
    // Only the first 0x70000 bytes hold the pattern; the resize to 8 GiB extends the file with
    // bytes that read as zeros.
    const QString path = m_fixture->MakeFile(QStringLiteral("large.bin"), PatternBytes(0x70000));
    QVERIFY(QFile::resize(path, qint64{8} << 30));
    QVERIFY(m_fixture->Open(path));
    ChecksumWindow* tool = OpenTool();
    tool->AlgorithmBox->setCurrentIndex(tool->AlgorithmBox->findData(QStringLiteral("sha256")));
    // From equal to To: the whole image.
    Type(tool->FromEdit, QStringLiteral("0"));
    Type(tool->ToEdit, QStringLiteral("0"));

    // The ticker fires every 10 ms while the event loop runs, which here is inside the QTRY waits.
    // Each tick records the longest gap since the tick before.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, this, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
        ++ticks;
    });
    Press(tool->ComputeButton);
    // The ticker starts after Compute, so the gaps it measures are those taken during the
    // calculation.
    ticker.start();
    lastTick = clock.elapsed();
    QVERIFY(tool->IsCalculating());
    QVERIFY(!tool->ComputeButton->isEnabled());
    QVERIFY(!tool->StoreButton->isEnabled());
    // This waits up to 20 s for Cancel to show and for the progress bar to move past 0.
    QTRY_VERIFY_WITH_TIMEOUT(tool->CancelButton->isVisible() && tool->Progress->value() > 0, 20000);
    QVERIFY(tool->IsCalculating());
    // At least five ticks means the event loop kept running while the calculation went on.
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    // Computed on the window's thread, no tick would come until the end.
    QVERIFY2(longestGap < 2000, qPrintable(QString::number(longestGap)));

    Press(tool->CancelButton);
    // This is checked with no wait after the press: Cancel must end the calculation at once.
    QVERIFY(!tool->IsCalculating());
    QCOMPARE(tool->Status->text(), QStringLiteral("Cancelled."));
    QVERIFY(tool->ResultEdit->text().isEmpty());
    QVERIFY(tool->ComputeButton->isEnabled());
    QVERIFY(!tool->CancelButton->isVisible());
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());

    // A pixel edit while it runs changes bytes it has read or will read.
    Press(tool->ComputeButton);
    QVERIFY(tool->IsCalculating());
    ClickPixel();
    // The calculation ends by itself after the write, and reports the change instead of giving a
    // result.
    QTRY_VERIFY(!tool->IsCalculating());
    QCOMPARE(tool->Status->text(), QStringLiteral("The image changed during the calculation; compute again."));
    QVERIFY(tool->ResultEdit->text().isEmpty());
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
}

void ChecksumWindowTest::importOfASheetThatBelongsElsewhereAsks_data()
{
    // answer is the button pressed, in the order Import Anyway, Import at the Current Glyph,
    // Cancel. landsAt is where the exported bytes end up, or -1 when nothing is written.
    QTest::addColumn<int>("answer");
    QTest::addColumn<qint64>("landsAt");
    QTest::newRow("Import Anyway") << 0 << qint64{DefaultPage};
    // Two glyphs on from the page, at 20 bytes a glyph of 8 × 20, gives DefaultPage + 40.
    QTest::newRow("Import at the Current Glyph") << 1 << qint64{DefaultPage + 40};
    QTest::newRow("Cancel") << 2 << qint64{-1};
}

void ChecksumWindowTest::importOfASheetThatBelongsElsewhereAsks()
{
    QFETCH(int, answer);
    QFETCH(qint64, landsAt);
    QVERIFY(m_fixture->OpenImage());
    auto& dialogs = m_fixture->Dialogs;
    const QString sheet = m_fixture->PathOf(QStringLiteral("font.png"));
    // This exports four glyphs from the page, 4 × 20 = 80 bytes, the same run that exported holds.
    dialogs.SheetAnswers.enqueue(SheetChoice{4, 256, 4, 1});
    dialogs.SaveAnswers.enqueue(sheet);
    m_window->Sheets()->ExportGlyphs();
    const QByteArray exported = m_fixture->Original.mid(DefaultPage, 4 * 20);

    // Unchanged, the sheet goes back without a question.
    dialogs.OpenAnswers.enqueue(sheet);
    // Importing the unchanged sheet onto unchanged bytes asks nothing and leaves the image as it
    // was.
    m_window->Sheets()->ImportGlyphs();
    QCOMPARE(dialogs.AskTexts, QStringList());
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);

    // One byte of the run changed: the import stops and asks.
    const QByteArray changed = m_fixture->Scramble(DefaultPage + 5, 1);
    Press(m_window->Button8);
    Press(m_window->Button8); // the current glyph: two glyphs on
    dialogs.OpenAnswers.enqueue(sheet);
    dialogs.AskAnswers.enqueue(answer);
    m_window->Sheets()->ImportGlyphs();
    QCOMPARE(dialogs.AskTexts,
             QStringList{QStringLiteral("The image does not hold, at 00060F00, the glyphs this sheet was exported from "
                                        "(%1, 4 glyphs ORD 8 × 20).")
                             .arg(QFileInfo(m_fixture->ImagePath).fileName())});
    QByteArray expected = changed;
    // With Cancel, nothing is imported and the image keeps only the scrambled byte.
    if (landsAt >= 0)
        expected.replace(landsAt, exported.size(), exported);
    QVERIFY(m_fixture->ImageBytes() == expected);
    QCOMPARE(dialogs.Warnings, QStringList());
}

// Each private slot runs as a test, with init before it and cleanup after it.
QTEST_MAIN(ChecksumWindowTest)
#include "tst_checksumwindow.moc"
