/*
 * Runs the command-line tool as a child process against scratch images, then checks its exit
 * status, its standard output and error, and the image's bytes afterwards. init gives every test
 * function a new temporary folder, a patterned 64 KiB image and a cache folder of its own for the
 * tool's journals. Helpers build an image with two console fonts at fixed offsets, leave a journal
 * the way a crash in mid-write would, and gather find's lines. Tests that need ImageMagick,
 * prlimit, root or a mountable small file system skip where these are absent.
 */
#include "core/coretestsupport.h"
#include "core/image/journal.h"
#include "support/fontfixtures.h"
#include "support/scratchdevices.h"
#include "support/sheetfixtures.h"
#include "support/toolrun.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace kavrel;
using namespace kavrel::test;

// The command-line tool as a script runs it: its exit statuses, its
// messages on standard error, and the image bytes it leaves.
class CliTest : public QObject {
    Q_OBJECT

private slots:
    // Each slot ending in _data feeds rows to the slot of the same name without the suffix, and
    // QTest runs that slot once per row.
    void init();
    void exitsWithItsStatus_data();
    void exitsWithItsStatus();
    void printsHelpAndVersion();
    void takesAddressesAsTheEditorDoes_data();
    void takesAddressesAsTheEditorDoes();
    void roundTripsAnImage_data();
    void roundTripsAnImage();
    void labelledSheetIsMeasuredByImageMagick();
    void importsAtAnotherAddress();
    void importsAPngWithoutTextByTheGivenGeometry();
    void importTakesGreyAtTheThresholdImageMagickWould_data();
    void importTakesGreyAtTheThresholdImageMagickWould();
    void exportsUpToTheEndOfTheImageByDefault();
    void refusesBadSheets_data();
    void refusesBadSheets();
    void refusesAHeldImage();
    void importReadsOnlyRegularFiles_data();
    void importReadsOnlyRegularFiles();
    void importUnderAMemoryLimitWritesTheSheetOrNothing();
    void previewRefusesAVeryLongLine();
    void neverWritesOverTheImage_data();
    void neverWritesOverTheImage();
    void writesADeviceInPlace_data();
    void writesADeviceInPlace();
    void exportAndPreviewOnlyRead_data();
    void exportAndPreviewOnlyRead();
    void failsWhenItsOutputCannotBeWritten_data();
    void failsWhenItsOutputCannotBeWritten();
    void failedImportLeavesTheImageAsItWas();
    void aCutOffWriteBlocksWritesUntilRecovered();
    void discardJournalKeepsTheImageAsItIs_data();
    void discardJournalKeepsTheImageAsItIs();
    void findListsTheFontsBestFirst();
    void findOptionsSelectFromTheList_data();
    void findOptionsSelectFromTheList();
    void findReadsAnImageTheEditorHolds();
    void findSaysWhenItFoundNothing_data();
    void findSaysWhenItFoundNothing();
    void findSkipsTheHolesOfASparseImage_data();
    void findSkipsTheHolesOfASparseImage();
    void findEndsAtCtrlC();
    void findListsASubtitleFontWithItsSettings();

private:
    // Runs the tool built as KAVREL_CLI with the test's runtime folder in its environment.
    Run Cli(const QStringList& arguments);
    // Inside the current test's temporary folder, so this is only valid after init has run.
    QString FilePath(const char* name) const { return m_folder->filePath(QString::fromLatin1(name)); }
    // Two console fonts among code and compressed data, at known places.
    QString WriteFontImage();
    // Leaves a journal for a write of `length` bytes at `offset` as a crash
    // in the middle of it would, with new bytes in the image, and returns
    // the image's bytes then.
    QByteArray CutOffWrite(qint64 offset, qsizetype length);
    // Returns the text lines of find run over WriteFontImage's image. On any failure it returns a
    // single line that says what went wrong, so that a comparison prints the cause.
    QStringList FindLines(const QStringList& options);

    // Replaced by init before every test function, which drops the previous folder together with
    // everything written into it.
    std::unique_ptr<QTemporaryDir> m_folder;
    // One folder for the whole test object, handed to every run as XDG_RUNTIME_DIR.
    QTemporaryDir m_runtime;
    QString m_image;
    // What init wrote to m_image; most tests end by comparing the file with it.
    QByteArray m_original;
};

namespace {

// The image ends at 00010000, which is why addresses such as FFF0 and FF9C lie just before its
// end.
constexpr qsizetype ImageSize = 64 * 1024;

// Where WriteFontImage places a font, and the geometry and glyph count that find should report for
// it.
struct PlacedFont {
    const char* Layout;
    int Width;
    int Height;
    qsizetype Offset;
    int Glyphs;
};

// Where WriteFontImage puts its fonts.
constexpr PlacedFont NarrowFont{"ORD", 8, 16, 70001, 256};
// The narrow font takes 256 glyphs of 16 bytes (4096 bytes), so the wide font begins 50000 filler
// bytes after it, at 124097. Its glyphs are 2 bytes x 32 rows = 64 bytes each.
constexpr PlacedFont WideFont{"ORD", 16, 32, 70001 + 256 * 16 + 50000, 256};

// Captures the offset (eight or more upper-case hex digits), layout, width, height, glyph count,
// and a score of one digit, 0 or 1, with two decimals.
const QRegularExpression FindLine(QStringLiteral("^([0-9A-F]{8}) (ORD|SUB) (\\d+) (\\d+) (\\d+) ([01]\\.\\d\\d)$"));

// The line of `font`, wherever on its glyph grid the finder starts it.
bool ListsFont(const QStringList& lines, const PlacedFont& font)
{
    // True when any line names the font's layout and geometry, has at least 64 glyphs and a score
    // above 0.5, and starts inside the font on its glyph grid.
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        const QRegularExpressionMatch match = FindLine.match(line);
        // Worked out before the match is checked; a line that does not match gives 0 here and is
        // rejected by hasMatch anyway.
        const qsizetype offset = match.captured(1).toLongLong(nullptr, 16);
        // 16 bytes for the narrow font, so it accepts 70001, 70017 and so on, up to the font's
        // last glyph at 70001 + 255 * 16.
        const qsizetype glyphBytes = qsizetype{font.Width / 8} * font.Height;
        return match.hasMatch() && match.captured(2) == QLatin1String(font.Layout) && match.captured(3).toInt() == font.Width
            && match.captured(4).toInt() == font.Height && offset >= font.Offset
            && offset < font.Offset + font.Glyphs * glyphBytes && (offset - font.Offset) % glyphBytes == 0
            && match.captured(5).toInt() >= 64 && match.captured(6).toDouble() > 0.5;
    });
}

} // namespace

namespace {

// Declared here because previewRefusesAVeryLongLine uses it before its definition further down.
QStringList PictureArguments(const QString& command, const QString& image, const QString& target);

} // namespace

// QTest calls this before each test function, so no test sees another's files or image changes.
void CliTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // The tool's journals go to a cache folder of the test's own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(FilePath("cache")));
    // The image every test works on unless it builds its own.
    m_image = FilePath("image.bin");
    m_original = PatternBytes(ImageSize);
    QVERIFY(WriteFileBytes(m_image, m_original));
}

// The tool's own messages are compared exactly, so a warning from the platform layer would break
// many rows.
Run CliTest::Cli(const QStringList& arguments)
{
    // Where Qt's GUI platform keeps its runtime files, or it warns.
    return RunTool(QStringLiteral(KAVREL_CLI), arguments, {}, {{QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path()}});
}

// Each row has the arguments with placeholders, the expected status (0 done, 1 failed, 2 bad
// usage) and a piece of standard error that must appear. An empty piece on status 0 means standard
// error must be empty.
void CliTest::exitsWithItsStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // Placeholders, because the paths exist only once init has made the test's folder;
    // exitsWithItsStatus puts them in.
    const QString image = QStringLiteral("@IMAGE");
    const QString sheet = QStringLiteral("@SHEET");
    // An export at 100 with no geometry, which each row completes or leaves as it is.
    const QStringList exportAt{QStringLiteral("export"), image, sheet, QStringLiteral("--at"), QStringLiteral("100")};
    const QStringList geometry{QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("20")};

    QTest::newRow("nothing") << QStringList() << 2 << QStringLiteral("Usage: kavrelfont-cli COMMAND");
    QTest::newRow("unknown command") << QStringList{QStringLiteral("draw")} << 2
                                     << QStringLiteral("kavrelfont-cli: unknown command \"draw\"");
    // Option errors also point to the command's own help.
    QTest::newRow("unknown option") << exportAt + geometry + QStringList{QStringLiteral("--colour")} << 2
                                    << QStringLiteral("kavrelfont-cli: Unknown option 'colour'.\n"
                                                      "Try 'kavrelfont-cli export --help'.\n");
    QTest::newRow("missing value") << QStringList{QStringLiteral("export"), image, sheet, QStringLiteral("--at")} << 2
                                   << QStringLiteral("kavrelfont-cli: Missing value after '--at'.\n");
    QTest::newRow("missing sheet") << QStringList{QStringLiteral("import"), image} << 2
                                   << QStringLiteral("kavrelfont-cli: import needs FILE.\n");
    QTest::newRow("extra argument") << exportAt + geometry + QStringList{QStringLiteral("more")} << 2
                                    << QStringLiteral("kavrelfont-cli: Unexpected argument \"more\".\n");
    QTest::newRow("address not hexadecimal")
        << QStringList{QStringLiteral("export"), image, sheet, QStringLiteral("--at"), QStringLiteral("0x10G")} + geometry
        << 2 << QStringLiteral("kavrelfont-cli: --at \"0x10G\" is not a hexadecimal address.\n");
    QTest::newRow("address a lone 0x")
        << QStringList{QStringLiteral("export"), image, sheet, QStringLiteral("--at"), QStringLiteral("0x")} + geometry << 2
        << QStringLiteral("kavrelfont-cli: --at \"0x\" is not a hexadecimal address.\n");
    // Nine hex digits, 2^32, which is beyond the eight digits the tool uses for an address.
    QTest::newRow("address too long")
        << QStringList{QStringLiteral("export"), image, sheet, QStringLiteral("--at"), QStringLiteral("100000000")} + geometry
        << 2 << QStringLiteral("kavrelfont-cli: --at \"100000000\" is not a hexadecimal address.\n");
    // With --subtitle only the settings find lists for it may be given.
    QTest::newRow("subtitle with its settings")
        << exportAt + QStringList{QStringLiteral("--subtitle"), QStringLiteral("--width"), QStringLiteral("8"),
                                  QStringLiteral("--height"), QStringLiteral("36"), QStringLiteral("--count"), QStringLiteral("2")}
        << 0 << QString();
    QTest::newRow("subtitle with its own height")
        << exportAt + QStringList{QStringLiteral("--subtitle"), QStringLiteral("--height"), QStringLiteral("18")} << 2
        << QStringLiteral("kavrelfont-cli: --subtitle shows its 16 x 18 glyphs with --width 8 and --height 36, and takes no other.\n");
    QTest::newRow("width not a glyph width")
        << exportAt + QStringList{QStringLiteral("--width"), QStringLiteral("12"), QStringLiteral("--height"), QStringLiteral("20")}
        << 2 << QStringLiteral("kavrelfont-cli: --width \"12\" is not 8, 16, 24 or 32.\n");
    QTest::newRow("height too small")
        << exportAt + QStringList{QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("5")}
        << 2 << QStringLiteral("kavrelfont-cli: --height \"5\" is not a number from 6 to 42.\n");
    QTest::newRow("height without width")
        << exportAt + QStringList{QStringLiteral("--height"), QStringLiteral("20")} << 2
        << QStringLiteral("kavrelfont-cli: The glyph geometry needs both --width and --height, or --subtitle.\n");
    QTest::newRow("scale too large") << exportAt + geometry + QStringList{QStringLiteral("--scale"), QStringLiteral("9")}
                                     << 2 << QStringLiteral("kavrelfont-cli: --scale \"9\" is not a number from 1 to 8.\n");
    // Only the start of the message is pinned, so the row does not depend on the upper limit.
    QTest::newRow("count not a number") << exportAt + geometry + QStringList{QStringLiteral("--count"), QStringLiteral("1e3")}
                                        << 2 << QStringLiteral("--count \"1e3\" is not a number from 1 to");
    QTest::newRow("columns zero") << exportAt + geometry + QStringList{QStringLiteral("--columns"), QStringLiteral("0")}
                                  << 2 << QStringLiteral("--columns \"0\" is not a number from 1 to");
    QTest::newRow("export without address")
        << QStringList{QStringLiteral("export"), image, sheet} + geometry << 2
        << QStringLiteral("kavrelfont-cli: export needs --at, the address of the first glyph.\n");
    QTest::newRow("import address not hexadecimal")
        << QStringList{QStringLiteral("import"), image, sheet, QStringLiteral("--at"), QStringLiteral("12G4")} << 2
        << QStringLiteral("kavrelfont-cli: --at \"12G4\" is not a hexadecimal address.\n"
                          "Try 'kavrelfont-cli import --help'.\n");
    QTest::newRow("import threshold 0")
        << QStringList{QStringLiteral("import"), image, sheet, QStringLiteral("--threshold"), QStringLiteral("0")} << 2
        << QStringLiteral("kavrelfont-cli: --threshold \"0\" is not a number from 1 to 255.\n");
    QTest::newRow("import threshold 256")
        << QStringList{QStringLiteral("import"), image, sheet, QStringLiteral("--threshold"), QStringLiteral("256")} << 2
        << QStringLiteral("kavrelfont-cli: --threshold \"256\" is not a number from 1 to 255.\n");
    QTest::newRow("import geometry incomplete")
        << QStringList{QStringLiteral("import"), image, sheet, QStringLiteral("--width"), QStringLiteral("16")} << 2
        << QStringLiteral("kavrelfont-cli: The glyph geometry needs both --width and --height, or --subtitle.\n");
    // exportAt alone has neither geometry nor subtitle.
    QTest::newRow("export without geometry") << exportAt << 2
                                             << QStringLiteral("kavrelfont-cli: export needs --width and --height, or --subtitle.\n");

    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QString();
    QTest::newRow("command help") << QStringList{QStringLiteral("import"), QStringLiteral("--help")} << 0 << QString();
    // The only export rows that succeed write a sheet; the check on a leftover sheet therefore
    // applies only to failing rows.
    QTest::newRow("done") << exportAt + geometry << 0 << QString();

    QTest::newRow("missing image")
        << QStringList{QStringLiteral("export"), QStringLiteral("@FOLDER/none.bin"), sheet, QStringLiteral("--at"), QStringLiteral("0")}
               + geometry
        << 1 << QStringLiteral("kavrelfont-cli: The image @FOLDER/none.bin does not exist.\n");
    // Two 8 x 20 glyphs are 40 bytes, so they run from FFF0 to 10017 inclusive, past the end at
    // 10000.
    QTest::newRow("past the end")
        << QStringList{QStringLiteral("export"), image, sheet, QStringLiteral("--at"), QStringLiteral("FFF0"),
                       QStringLiteral("--count"), QStringLiteral("2")}
               + geometry
        << 1 << QStringLiteral("kavrelfont-cli: The glyphs' bytes from 0000FFF0 to 00010017 run past the end of the image at "
                          "00010000.\n");
    // Only 16 bytes are left after FFF0, less than one 20-byte glyph.
    QTest::newRow("nothing to export")
        << QStringList{QStringLiteral("export"), image, sheet, QStringLiteral("--at"), QStringLiteral("FFF0")} + geometry << 1
        << QStringLiteral("kavrelfont-cli: No whole glyph lies between 0000FFF0 and the end of the image.\n");
    // The system's reason follows the colon and is not pinned.
    QTest::newRow("sheet folder missing")
        << QStringList{QStringLiteral("export"), image, QStringLiteral("@FOLDER/no/sheet.png"), QStringLiteral("--at"),
                       QStringLiteral("0")}
               + geometry
        << 1 << QStringLiteral("kavrelfont-cli: Cannot write @FOLDER/no/sheet.png: ");
    QTest::newRow("import a missing sheet") << QStringList{QStringLiteral("import"), image, QStringLiteral("@FOLDER/none.png")}
                                            << 1 << QStringLiteral("kavrelfont-cli: Cannot read @FOLDER/none.png: ");
    QTest::newRow("find without image") << QStringList{QStringLiteral("find")} << 2
                                        << QStringLiteral("kavrelfont-cli: find needs IMAGE.\n");
    QTest::newRow("find score above 1") << QStringList{QStringLiteral("find"), image, QStringLiteral("--min-score"), QStringLiteral("1.5")}
                                        << 2 << QStringLiteral("kavrelfont-cli: --min-score \"1.5\" is not a number from 0 to 1.\n");
    QTest::newRow("find score negative") << QStringList{QStringLiteral("find"), image, QStringLiteral("--min-score=-0.1")} << 2
                                         << QStringLiteral("kavrelfont-cli: --min-score \"-0.1\" is not a number from 0 to 1.\n");
    QTest::newRow("find score with exponent")
        << QStringList{QStringLiteral("find"), image, QStringLiteral("--min-score"), QStringLiteral("5e-1")} << 2
        << QStringLiteral("kavrelfont-cli: --min-score \"5e-1\" is not a number from 0 to 1.\n");
    QTest::newRow("find limit not a number") << QStringList{QStringLiteral("find"), image, QStringLiteral("--limit"), QStringLiteral("x")}
                                             << 2 << QStringLiteral("kavrelfont-cli: --limit \"x\" is not a number from 1 to");
    QTest::newRow("find limit zero") << QStringList{QStringLiteral("find"), image, QStringLiteral("--limit"), QStringLiteral("0")} << 2
                                     << QStringLiteral("kavrelfont-cli: --limit \"0\" is not a number from 1 to");
    QTest::newRow("find done") << QStringList{QStringLiteral("find"), image, QStringLiteral("--min-score"), QStringLiteral(".25"),
                                              QStringLiteral("--limit"), QStringLiteral("3"), QStringLiteral("--json")}
                               // This image holds no font: said on standard error, and still done.
                               << 0 << QStringLiteral("No font found in @FOLDER/image.bin");
    QTest::newRow("find a missing image") << QStringList{QStringLiteral("find"), QStringLiteral("@FOLDER/none.bin")} << 1
                                          << QStringLiteral("kavrelfont-cli: The image @FOLDER/none.bin does not exist.\n");
    // A folder exists but cannot be read as an image, so this fails with status 1, not 2.
    QTest::newRow("find in a folder") << QStringList{QStringLiteral("find"), QStringLiteral("@FOLDER")} << 1
                                      << QStringLiteral("kavrelfont-cli: The image @FOLDER cannot be opened for reading.\n");
    // The patterned image bytes are not a PNG picture.
    QTest::newRow("import the image as a sheet") << QStringList{QStringLiteral("import"), image, image} << 1
                                                 << QStringLiteral("kavrelfont-cli: The file is not a PNG picture.\n");
}

void CliTest::exitsWithItsStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Paths are substituted in every argument, including inside option values.
    for (QString& argument : arguments) {
        argument.replace(QStringLiteral("@IMAGE"), m_image);
        argument.replace(QStringLiteral("@SHEET"), FilePath("sheet.png"));
        argument.replace(QStringLiteral("@FOLDER"), m_folder->path());
    }
    // Messages can name paths in the folder, so they need the same substitution.
    message.replace(QStringLiteral("@FOLDER"), m_folder->path());

    const Run run = Cli(arguments);
    QCOMPARE(run.Status, status);
    // A successful run with nothing expected must be silent on standard error. Any failure must
    // also print nothing on standard output.
    if (status == 0 && message.isEmpty()) {
        QCOMPARE(run.Error, QString());
    } else {
        QVERIFY2(run.Error.contains(message), qPrintable(run.Error));
        if (status != 0)
            QCOMPARE(run.Out, QString());
    }
    // Every row leaves the image as it was: the export rows only read it, and the failing rows
    // write nothing.
    QCOMPARE(FileBytes(m_image), m_original);
    // A failed run leaves no partial sheet behind.
    if (status != 0)
        QVERIFY(!QFile::exists(FilePath("sheet.png")));
}

void CliTest::printsHelpAndVersion()
{
    const Run version = Cli({QStringLiteral("--version")});
    QCOMPARE(version.Status, 0);
    // The version printed is the one the build was given as KAVREL_VERSION.
    QCOMPARE(version.Out, QStringLiteral("kavrelfont-cli %1\n").arg(QStringLiteral(KAVREL_VERSION)));
    QCOMPARE(version.Error, QString());

    const Run help = Cli({QStringLiteral("--help")});
    QCOMPARE(help.Status, 0);
    // Commands are listed on their own lines, indented by two spaces.
    QVERIFY2(help.Out.contains(QStringLiteral("\n  export ")) && help.Out.contains(QStringLiteral("\n  import ")),
             qPrintable(help.Out));
    // The exit statuses are documented in the help text itself.
    QVERIFY2(help.Out.contains(QStringLiteral("0 done, 1 failed with nothing written, 2 bad usage")), qPrintable(help.Out));

    const Run exportHelp = Cli({QStringLiteral("export"), QStringLiteral("--help")});
    QCOMPARE(exportHelp.Status, 0);
    // Every export option is named in the export help.
    for (const char* option : {"--at", "--width", "--height", "--subtitle", "--count", "--columns", "--scale"})
        QVERIFY2(exportHelp.Out.contains(QString::fromLatin1(option)), option);
}

void CliTest::takesAddressesAsTheEditorDoes_data()
{
    QTest::addColumn<QString>("at");
    // A bare 1234 is read as hex. Prefixes 0x, 0X and $ and leading zeros all give 0x1234.
    for (const char* at : {"1234", "0x1234", "0X1234", "$1234", "00000000001234", "0x00001234"})
        QTest::newRow(at) << QString::fromLatin1(at);
}

// kavrelfont --at takes the same texts; the sheet's text says where it was cut.
void CliTest::takesAddressesAsTheEditorDoes()
{
    QFETCH(QString, at);
    const QString sheet = FilePath("sheet.png");
    const Run run = Cli({QStringLiteral("export"), m_image, sheet, QStringLiteral("--at"), at, QStringLiteral("--width"),
                         QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("20"), QStringLiteral("--count"),
                         QStringLiteral("4")});
    QCOMPARE(run.Error, QString());
    QCOMPARE(run.Status, 0);
    // The PNG text key Offset holds the address as eight upper-case hex digits, the same for every
    // way of writing it.
    QCOMPARE(QImage(sheet).text(QStringLiteral("Offset")), QStringLiteral("00001234"));
}

void CliTest::roundTripsAnImage_data()
{
    // Each row is the geometry, plus any options, that is given to the export.
    QTest::addColumn<QStringList>("geometry");
    QTest::newRow("ORD 8 x 20") << QStringList{QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"),
                                               QStringLiteral("20")};
    QTest::newRow("ORD 32 x 42, scale 3")
        << QStringList{QStringLiteral("--width"), QStringLiteral("32"), QStringLiteral("--height"), QStringLiteral("42"),
                       QStringLiteral("--scale"), QStringLiteral("3"), QStringLiteral("--columns"), QStringLiteral("5")};
    // The subtitle settings take the place of --width and --height.
    QTest::newRow("SUB, scale 3") << QStringList{QStringLiteral("--subtitle"), QStringLiteral("--scale"), QStringLiteral("3")};
    // Labels only change how the sheet looks; the bytes must still come back exactly.
    QTest::newRow("ORD 8 x 20, labelled in IBM437")
        << QStringList{QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("20"),
                       QStringLiteral("--labels"), QStringLiteral("--charmap"), QStringLiteral("IBM437"), QStringLiteral("--first"),
                       QStringLiteral("0")};
    QTest::newRow("ORD 16 x 20, scale 2, labelled in Unicode")
        << QStringList{QStringLiteral("--width"), QStringLiteral("16"), QStringLiteral("--height"), QStringLiteral("20"),
                       QStringLiteral("--scale"), QStringLiteral("2"), QStringLiteral("--labels"), QStringLiteral("--first"),
                       QStringLiteral("U+0400")};
}

void CliTest::roundTripsAnImage()
{
    QFETCH(QStringList, geometry);
    const QString sheet = FilePath("sheet.png");
    // No --count, so the export runs from 0x1234 up to the end of the image.
    QCOMPARE(Cli(QStringList{QStringLiteral("export"), m_image, sheet, QStringLiteral("--at"), QStringLiteral("$1234")} + geometry)
                 .Status,
             0);
    // Blank the image, then bring the run back from the sheet alone: the
    // bytes are no longer those it was exported from, so it takes --force.
    QByteArray blanked = m_original;
    // Zeroes 5120 bytes from 0x1234, which is enough for the image to differ from what the sheet
    // was cut from. The import then has to rewrite every byte the sheet covers, or the comparison
    // below fails.
    blanked.replace(0x1234, 256 * 20, QByteArray(256 * 20, '\0'));
    QVERIFY(WriteFileBytes(m_image, blanked));
    // No address or geometry: the import takes both from the sheet's own text.
    const Run run = Cli({QStringLiteral("import"), m_image, sheet, QStringLiteral("--force")});
    QCOMPARE(run.Error, QString());
    QCOMPARE(run.Status, 0);
    const QByteArray restored = FileBytes(m_image);
    // The length is checked first, so a file that grew or shrank is reported as such.
    QCOMPARE(restored.size(), m_original.size());
    QVERIFY(restored == m_original);
}

// ImageMagick reads a labelled sheet's size and label text: a box of the
// label's size above each cell, a grid line under it, and ink in it.
void CliTest::labelledSheetIsMeasuredByImageMagick()
{
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    // Without ImageMagick there is no outside measure, so the test skips.
    if (identify.isEmpty() || convert.isEmpty())
        QSKIP("ImageMagick is not installed");
    const QString sheet = FilePath("labelled.png");
    // 20 glyphs of 8 x 16 at eight to a row, which makes three rows of cells, the last one partly
    // filled.
    const QStringList run{QStringLiteral("--at"), QStringLiteral("0"), QStringLiteral("--width"), QStringLiteral("8"),
                          QStringLiteral("--height"), QStringLiteral("16"), QStringLiteral("--count"), QStringLiteral("20"),
                          QStringLiteral("--columns"), QStringLiteral("8")};
    const Run exported = Cli(QStringList{QStringLiteral("export"), m_image, sheet, QStringLiteral("--labels"), QStringLiteral("--charmap"),
                                         QStringLiteral("IBM437"), QStringLiteral("--first"), QStringLiteral("0x40")} + run);
    QVERIFY2(exported.Status == 0, qPrintable(exported.Error));
    // Reads the sheet's size and its two PNG text entries for the label box.
    const Run measured = RunTool(identify, {QStringLiteral("-format"), QStringLiteral("%w %h %[Label Width] %[Label Height]"), sheet});
    QCOMPARE(measured.Status, 0);
    const QStringList numbers = measured.Out.split(QLatin1Char(' '));
    QCOMPARE(numbers.size(), 4);
    const int labelWidth = numbers[2].toInt();
    const int labelHeight = numbers[3].toInt();
    QVERIFY2(labelWidth >= 8 && labelHeight >= 8, qPrintable(measured.Out));
    // A column is the wider of glyph and label, plus one grid line. For example, a label 16 wide
    // gives a pitch of 17 and a sheet 8 * 17 - 1 = 135 wide, since no line follows the last
    // column.
    const int pitch = std::max(8, labelWidth) + 1;
    QCOMPARE(numbers[0].toInt(), 8 * pitch - 1);
    // A row is label, line, 16 glyph rows and line; with a label 10 high that is 3 * 28 - 1 = 83.
    QCOMPARE(numbers[1].toInt(), 3 * (labelHeight + 1 + 16 + 1) - 1);
    // The label of glyph 1 ("41 A") has ink; its cell's top row is 1 + labelHeight down.
    const Run darkest = RunTool(convert, {sheet, QStringLiteral("-crop"),
                                          QStringLiteral("%1x%2+%3+0").arg(labelWidth).arg(labelHeight).arg(pitch),
                                          QStringLiteral("-format"), QStringLiteral("%[fx:minima]"), QStringLiteral("info:")});
    QCOMPARE(darkest.Out, QStringLiteral("0"));
    // A font file has no labels.
    const Run font = Cli(QStringList{QStringLiteral("export"), m_image, FilePath("font.bdf"), QStringLiteral("--labels")} + run);
    QCOMPARE(font.Status, 2);
    QVERIFY2(font.Error.contains(QStringLiteral("--labels is for a PNG sheet")), qPrintable(font.Error));
}

void CliTest::importsAtAnotherAddress()
{
    const QString sheet = FilePath("sheet.png");
    // Three 16 x 6 glyphs take 2 bytes a row, 12 bytes each, so 36 bytes from 0x100.
    QCOMPARE(Cli({QStringLiteral("export"), m_image, sheet, QStringLiteral("--at"), QStringLiteral("100"), QStringLiteral("--width"),
                  QStringLiteral("16"), QStringLiteral("--height"), QStringLiteral("6"), QStringLiteral("--count"), QStringLiteral("3")})
                 .Status,
             0);
    // --at overrides the address recorded in the sheet.
    QCOMPARE(Cli({QStringLiteral("import"), m_image, sheet, QStringLiteral("--at"), QStringLiteral("8000")}).Status, 0);
    QByteArray expected = m_original;
    // Only the 36 bytes at 0x8000 change; the bytes at 0x100 the sheet came from stay as they are.
    expected.replace(0x8000, 36, m_original.mid(0x100, 36));
    QCOMPARE(FileBytes(m_image), expected);
}

void CliTest::importTakesGreyAtTheThresholdImageMagickWould_data()
{
    QTest::addColumn<int>("threshold");
    // ImageMagick's own threshold, on grey level: darkness T or more is a
    // grey level of 255 - T or less, which stays black below this share.
    QTest::addColumn<QString>("magickThreshold");
    // The share is (255 - T + 0.5) / 255, half a level above the lightest grey that counts as ink,
    // so no 8-bit level falls on the boundary. For 200 this is 55.5 / 255 = 21.7647 %.
    QTest::newRow("128") << 128 << QStringLiteral("50%");
    QTest::newRow("200") << 200 << QStringLiteral("21.7647%");
    QTest::newRow("40") << 40 << QStringLiteral("84.5098%");
}

// A sheet blurred by ImageMagick is antialiased grey: refused as it is, and
// with --threshold read exactly as ImageMagick's own threshold of the same
// picture is read without one.
void CliTest::importTakesGreyAtTheThresholdImageMagickWould()
{
    QFETCH(int, threshold);
    QFETCH(QString, magickThreshold);
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        QSKIP("ImageMagick's convert is not installed");
    const QString sheet = FilePath("sheet.png");
    const QString grey = FilePath("grey.png");
    const QString blackAndWhite = FilePath("bw.png");
    // 32 glyphs of 8 x 16 from 0x100, 512 bytes.
    QCOMPARE(Cli({QStringLiteral("export"), m_image, sheet, QStringLiteral("--at"), QStringLiteral("100"), QStringLiteral("--width"),
                  QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("16"), QStringLiteral("--count"), QStringLiteral("32")})
                 .Status,
             0);
    // Grey with a sub-pixel blur, so the edges of the ink turn to antialiased greys.
    QCOMPARE(RunTool(convert, {sheet, QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-blur"),
                               QStringLiteral("0x0.7"), grey})
                 .Status,
             0);
    // The same grey picture thresholded by ImageMagick, used as the reference.
    QCOMPARE(RunTool(convert, {grey, QStringLiteral("-threshold"), magickThreshold, blackAndWhite}).Status, 0);

    // Each into the glyphs at 8000, a copy of the same image.
    const QStringList into{QStringLiteral("--at"), QStringLiteral("8000")};
    // Without --threshold the grey pixels cannot be read, and the image must stay untouched.
    const Run refused = Cli(QStringList{QStringLiteral("import"), m_image, grey} + into);
    QCOMPARE(refused.Status, 1);
    QVERIFY2(refused.Error.contains(QStringLiteral("neither clearly dark (ink) nor clearly light (blank)")), qPrintable(refused.Error));
    QCOMPARE(FileBytes(m_image), m_original);

    const Run taken = Cli(QStringList{QStringLiteral("import"), m_image, grey, QStringLiteral("--threshold"),
                                      QString::number(threshold)} + into);
    QCOMPARE(taken.Error, QString());
    QCOMPARE(taken.Status, 0);
    const QByteArray thresholded = FileBytes(m_image);
    // The threshold has to change the glyphs at 0x8000, and nothing before or after their 512
    // bytes.
    QVERIFY(thresholded != m_original);
    QCOMPARE(thresholded.left(0x8000), m_original.left(0x8000));
    QCOMPARE(thresholded.mid(0x8000 + 32 * 16), m_original.mid(0x8000 + 32 * 16));

    // The reference import starts from the same bytes as the thresholded one.
    QVERIFY(WriteFileBytes(m_image, m_original));
    const Run oracle = Cli(QStringList{QStringLiteral("import"), m_image, blackAndWhite} + into);
    QCOMPARE(oracle.Error, QString());
    QCOMPARE(oracle.Status, 0);
    // Compared as hex, so a mismatch prints as readable text.
    QCOMPARE(FileBytes(m_image).toHex(), thresholded.toHex());
}

void CliTest::importsAPngWithoutTextByTheGivenGeometry()
{
    const FontSheet sheet{GlyphGeometry::Ordinary(1, 20), 0x500, 4, 2, 1};
    // 80 bytes: four 8 x 20 glyphs.
    const std::vector<std::uint8_t> bytes = SheetPatternBytes(80, 3);
    // With its text removed, the sheet no longer carries an address or geometry.
    QVERIFY(WriteFileBytes(FilePath("plain.png"), PngBytes(WithoutText(BuildSheet(sheet, bytes)))));

    // Without options the import cannot place the sheet. That counts as a failure (1), not a usage
    // error, and nothing is written.
    const Run bare = Cli({QStringLiteral("import"), m_image, FilePath("plain.png")});
    QCOMPARE(bare.Status, 1);
    QVERIFY2(bare.Error.contains(QStringLiteral("Give --at and --width with --height, or --subtitle.")), qPrintable(bare.Error));
    QCOMPARE(FileBytes(m_image), m_original);

    // The options match how the sheet was built: 8 x 20 at 0x500, four glyphs in two columns.
    const Run run = Cli({QStringLiteral("import"), m_image, FilePath("plain.png"), QStringLiteral("--at"), QStringLiteral("500"),
                         QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("20"),
                         QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--columns"), QStringLiteral("2")});
    QCOMPARE(run.Error, QString());
    QCOMPARE(run.Status, 0);
    QByteArray expected = m_original;
    expected.replace(0x500, 80, QByteArray(reinterpret_cast<const char*>(bytes.data()), 80));
    QCOMPARE(FileBytes(m_image), expected);
}

void CliTest::exportsUpToTheEndOfTheImageByDefault()
{
    const QString sheet = FilePath("sheet.png");
    // 100 bytes before the end hold 5 glyphs of 20 bytes.
    QCOMPARE(Cli({QStringLiteral("export"), m_image, sheet, QStringLiteral("--at"), QStringLiteral("FF9C"), QStringLiteral("--width"),
                  QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("20")})
                 .Status,
             0);
    // The count is read back from the sheet file the export wrote.
    const SheetContents contents = LoadSheetFile(sheet, std::nullopt);
    QVERIFY2(contents.IsValid(), qPrintable(contents.Error));
    QCOMPARE(contents.Sheet.Count, 5);
}

void CliTest::refusesBadSheets_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<QString>("message");
    // Both lists are run, and each row gives the exact message.
    for (const BadSheet& bad : BadSheets() + HostileSheets())
        QTest::newRow(bad.Name) << bad.Png << bad.Message;
}

void CliTest::refusesBadSheets()
{
    QFETCH(QByteArray, png);
    QFETCH(QString, message);
    QVERIFY(WriteFileBytes(FilePath("bad.png"), png));
    const Run run = Cli({QStringLiteral("import"), m_image, FilePath("bad.png")});
    QCOMPARE(run.Status, 1);
    // The whole of standard error is pinned: program prefix, message and newline.
    QCOMPARE(run.Error, QStringLiteral("kavrelfont-cli: %1\n").arg(message));
    QCOMPARE(FileBytes(m_image), m_original);
}

void CliTest::importReadsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("kind");
    // Nothing ever opens the FIFO for writing, so a plain open for reading would block.
    QTest::newRow("a FIFO without a writer") << QStringLiteral("fifo") << QStringLiteral("a FIFO (named pipe)");
    QTest::newRow("a character device without end") << QStringLiteral("/dev/zero") << QStringLiteral("a character device");
}

// A FIFO once hung the tool for ever, and /dev/zero was read until memory
// ran out.
void CliTest::importReadsOnlyRegularFiles()
{
    QFETCH(QString, sheet);
    QFETCH(QString, kind);
    // The FIFO is made inside the test's folder; the other row names /dev/zero directly.
    if (sheet == QLatin1String("fifo")) {
        sheet = FilePath("sheet.png");
        QCOMPARE(::mkfifo(Native(sheet).c_str(), 0600), 0);
    }
    // With a geometry, as a plain sheet or a font without one needs it.
    const Run run = Cli({QStringLiteral("import"), m_image, sheet, QStringLiteral("--at"), QStringLiteral("0"),
                         QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("16")});
    QCOMPARE(run.Status, 1);
    // The message names the path as given and the kind of file it is.
    QVERIFY2(run.Error.contains(QStringLiteral("%1 is %2, not a regular file").arg(sheet, kind)), qPrintable(run.Error));
    QCOMPARE(FileBytes(m_image), m_original);
}

// A blank 1-bit sheet of 25 million pixels under a memory limit: once the
// conversion of the whole picture failed, the tool said nothing and wrote
// FF for every blank glyph. Now it either reads the sheet (blank glyphs
// are zeros) or says it ran out of memory and writes nothing.
void CliTest::importUnderAMemoryLimitWritesTheSheetOrNothing()
{
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    // prlimit sets the memory limit of the child, so the test skips without it.
    if (prlimit.isEmpty())
        QSKIP("prlimit (util-linux) is not installed");
    const FontSheet sheet{GlyphGeometry::Ordinary(1, 16), 0, 78 * 39, 78, 8};
    // Built with no bytes, so every glyph is blank.
    const QImage indexed = BuildSheet(sheet, {});
    QImage mono = indexed.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // The sheet's geometry travels in its PNG text, so each key is set on the 1-bit copy.
    for (const QString& key : indexed.textKeys())
        mono.setText(key, indexed.text(key));
    const QString sheetPath = FilePath("mono.png");
    QVERIFY(WriteFileBytes(sheetPath, PngBytes(mono)));

    // What the tool needs for a tiny sheet, found by trying, and then room
    // for the decoded picture (3 MB) and its tones (25 MB) but not for a
    // 100 MB conversion of it.
    const FontSheet tiny{GlyphGeometry::Ordinary(1, 16), 0, 1, 1, 1};
    const QString tinyPath = FilePath("tiny.png");
    QVERIFY(WriteFileBytes(tinyPath, PngBytes(BuildSheet(tiny, std::vector<std::uint8_t>(16, 0)))));
    // Runs an import under prlimit's address-space limit of `bytes`. It waits up to 60 s and
    // returns the exit code and standard error.
    const auto limited = [&](qint64 bytes, const QString& png) {
        QProcess process;
        process.start(prlimit, {QStringLiteral("--as=%1").arg(bytes), QStringLiteral(KAVREL_CLI), QStringLiteral("import"), m_image, png});
        process.waitForFinished(60000);
        return std::pair(process.exitCode(), QString::fromUtf8(process.readAllStandardError()));
    };
    // Bisection between 16 MiB and 4 GiB. high starts as a limit at which the tiny sheet imports,
    // and stays one throughout. The loop ends within 1 MiB of the least such limit, after about
    // twelve runs.
    qint64 low = 16 << 20;
    qint64 high = qint64{4} << 30;
    QCOMPARE(limited(high, tinyPath).first, 0);
    while (high - low > (1 << 20)) {
        const qint64 middle = (low + high) / 2;
        (limited(middle, tinyPath).first == 0 ? high : low) = middle;
    }
    // The tiny imports wrote their glyph into the image, so the original goes back before the real
    // run.
    QVERIFY(WriteFileBytes(m_image, m_original));

    // 60 MiB above the tiny sheet's need, which is room for the decoded picture and its tones.
    const auto [status, error] = limited(high + (60 << 20), sheetPath);
    const QByteArray after = FileBytes(m_image);
    // Either outcome passes, but a run that succeeds must have written zeros for the whole sheet
    // and nothing beyond it.
    if (status == 0) {
        QCOMPARE(error, QString());
        QCOMPARE(after.left(static_cast<qsizetype>(sheet.ByteCount())), QByteArray(static_cast<qsizetype>(sheet.ByteCount()), '\0'));
        QCOMPARE(after.mid(static_cast<qsizetype>(sheet.ByteCount())), m_original.mid(static_cast<qsizetype>(sheet.ByteCount())));
    } else {
        // A run that fails must say so and leave every byte as it was.
        QCOMPARE(status, 1);
        QVERIFY2(error.contains(QStringLiteral("Out of memory")), qPrintable(error));
        QCOMPARE(after, m_original);
    }
}

// 100,000 characters once took 8.4 GB and 82 s before failing.
void CliTest::previewRefusesAVeryLongLine()
{
    // The last argument of a preview is its --text value, here replaced by 100000 characters.
    QStringList arguments = PictureArguments(QStringLiteral("preview"), m_image, FilePath("line.png"));
    arguments.last() = QString(100000, QLatin1Char('A'));
    QElapsedTimer timer;
    timer.start();
    const Run run = Cli(arguments);
    // The run must be refused quickly, within 10 s, as bad usage, with no picture written.
    QVERIFY(timer.elapsed() < 10000);
    QCOMPARE(run.Status, 2);
    QVERIFY2(run.Error.startsWith(QStringLiteral("kavrelfont-cli: --text has 100000 characters; a preview draws at most 1024.\n")),
             qPrintable(run.Error));
    QVERIFY(!QFile::exists(FilePath("line.png")));
}

void CliTest::refusesAHeldImage()
{
    const QString sheet = FilePath("sheet.png");
    const QStringList exportArguments{QStringLiteral("export"), m_image, sheet, QStringLiteral("--at"), QStringLiteral("0"),
                                      QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("20")};
    // An export at 0 to the end of the image, used later as the sheet to import.
    QCOMPARE(Cli(exportArguments).Status, 0);
    QByteArray changed = m_original;
    // Flipping the first byte means the later import needs --force.
    changed[0] = static_cast<char>(~changed[0]);
    QVERIFY(WriteFileBytes(m_image, changed));

    OtherEditor other;
    QVERIFY(other.Hold(m_image));
    const QString held = QStringLiteral("kavrelfont-cli: The image %1 is held by another program; close it there first.\n").arg(m_image);
    // The hold is reported, in this exact message, and not the changed byte.
    const Run importRun = Cli({QStringLiteral("import"), m_image, sheet});
    QCOMPARE(importRun.Status, 1);
    QCOMPARE(importRun.Error, held);
    QCOMPARE(FileBytes(m_image), changed);
    // Export only reads, so the editor's hold does not stop it.
    QStringList exportWhileHeld = exportArguments;
    // A second target, so the first sheet stays for the imports.
    exportWhileHeld[2] = FilePath("while-held.png");
    const Run exportRun = Cli(exportWhileHeld);
    QCOMPARE(exportRun.Error, QString());
    QCOMPARE(exportRun.Status, 0);
    QCOMPARE(FileBytes(m_image), changed);

    // Once the other editor lets go, the same import goes through, over
    // the changed byte.
    QVERIFY(other.Release());
    // --force because byte 0 differs from the sheet, which then restores the original.
    QCOMPARE(Cli({QStringLiteral("import"), m_image, sheet, QStringLiteral("--force")}).Status, 0);
    QCOMPARE(FileBytes(m_image), m_original);
}

namespace {

// Arguments for a command that writes a picture to `target`: 8 x 16 glyphs from 0. "export-bdf" is
// export with --format bdf. A preview ends with --text ABBA from U+0041, and callers rely on the
// text being the last argument.
QStringList PictureArguments(const QString& command, const QString& image, const QString& target)
{
    const QStringList geometry{QStringLiteral("--at"), QStringLiteral("0"), QStringLiteral("--width"), QStringLiteral("8"),
                               QStringLiteral("--height"), QStringLiteral("16")};
    // Targets without a .png suffix (the image, a device) name their format.
    if (command == QLatin1String("export") || command == QLatin1String("export-bdf"))
        return QStringList{QStringLiteral("export"), image, target} + geometry
            + QStringList{QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--format"),
                          command == QLatin1String("export") ? QStringLiteral("png") : QStringLiteral("bdf")};
    return QStringList{command, image, target} + geometry
        + QStringList{QStringLiteral("--first"), QStringLiteral("U+0041"), QStringLiteral("--text"), QStringLiteral("ABBA")};
}

} // namespace

// Each command is run straight onto the image, and again through a symbolic link whose .png name
// leads to it.
void CliTest::neverWritesOverTheImage_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("throughLink");
    for (const char* command : {"export", "export-bdf", "preview"}) {
        QTest::addRow("%s onto the image", command) << QString::fromLatin1(command) << false;
        QTest::addRow("%s through a symbolic link", command) << QString::fromLatin1(command) << true;
    }
}

// The picture would replace the firmware (once a 463-byte PNG).
void CliTest::neverWritesOverTheImage()
{
    QFETCH(QString, command);
    QFETCH(bool, throughLink);
    QString target = m_image;
    if (throughLink) {
        target = FilePath("out.png");
        // The link's name does not show that it is the image; only what it resolves to does.
        QVERIFY(QFile::link(m_image, target));
    }
    const Run run = Cli(PictureArguments(command, m_image, target));
    QCOMPARE(run.Status, 1);
    QCOMPARE(run.Error,
             QStringLiteral("kavrelfont-cli: Cannot write %1: it is the open image itself, which the file would replace.\n")
                 .arg(target));
    QCOMPARE(FileBytes(m_image), m_original);
    // The image must still be a regular file, not replaced and not turned into a link.
    QVERIFY(QFileInfo(m_image).isFile() && !QFileInfo(m_image).isSymLink());
}

void CliTest::writesADeviceInPlace_data()
{
    QTest::addColumn<QString>("command");
    // The minor number of a character device of major 1; the row names give the ones meant, null
    // (3) and full (7).
    QTest::addColumn<unsigned>("minor");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    for (const char* command : {"export", "preview"}) {
        QTest::addRow("%s into null (1, 3)", command) << QString::fromLatin1(command) << 3U << 0 << QString();
        // Writing to full fails with the system's no-space message.
        QTest::addRow("%s into full (1, 7)", command) << QString::fromLatin1(command) << 7U << 1
                                                      << QStringLiteral("No space left on device.");
    }
}

// A device node stays one: as root, /dev/null and /dev/full were once
// replaced by regular files holding the PNG.
void CliTest::writesADeviceInPlace()
{
    QFETCH(QString, command);
    QFETCH(unsigned, minor);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Device nodes can only be made as root.
    if (::geteuid() != 0)
        QSKIP("device nodes need root");
    const QString node = FilePath("device");
    if (::mknod(Native(node).c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0)
        QSKIP("mknod fails here");
    // A file system mounted nodev lets the node be made but not opened.
    if (!QFile(node).open(QIODevice::WriteOnly))
        QSKIP("device nodes cannot be opened here (nodev)");

    const Run run = Cli(PictureArguments(command, m_image, node));
    QCOMPARE(run.Status, status);
    QCOMPARE(run.Error, message.isEmpty() ? QString() : QStringLiteral("kavrelfont-cli: Cannot write %1: %2\n").arg(node, message));
    // The node must still be a character device with the same device number, not replaced by a
    // regular file.
    struct stat after {};
    QCOMPARE(::stat(Native(node).c_str(), &after), 0);
    QVERIFY(S_ISCHR(after.st_mode));
    QCOMPARE(after.st_rdev, makedev(1, minor));
    QCOMPARE(FileBytes(m_image), m_original);
}

void CliTest::exportAndPreviewOnlyRead_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("export") << QStringLiteral("export");
    QTest::newRow("preview") << QStringLiteral("preview");
}

// Both only read the image, so an image the editor holds is no obstacle.
void CliTest::exportAndPreviewOnlyRead()
{
    QFETCH(QString, command);
    OtherEditor other;
    // The image is held before the run and released only after its output is checked.
    QVERIFY(other.Hold(m_image));
    const QString target = FilePath("out.png");
    const Run run = Cli(PictureArguments(command, m_image, target));
    QCOMPARE(run.Error, QString());
    QCOMPARE(run.Status, 0);
    // The output must be a PNG that Qt can load.
    QVERIFY(!QImage(target, "PNG").isNull());
    QVERIFY(other.Release());
    QCOMPARE(FileBytes(m_image), m_original);
}

void CliTest::failsWhenItsOutputCannotBeWritten_data()
{
    // Commands whose only work is writing to standard output.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")};
    QTest::newRow("version") << QStringList{QStringLiteral("--version")};
    QTest::newRow("command help") << QStringList{QStringLiteral("export"), QStringLiteral("--help")};
}

// Output lost on a full disk is a failure, not a success.
void CliTest::failsWhenItsOutputCannotBeWritten()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    // Every write to /dev/full fails with no space left.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(KAVREL_CLI), arguments);
    QVERIFY(process.waitForFinished(60000));
    // A normal exit with status 1 and the write error on standard error, not a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QStringLiteral("kavrelfont-cli: Cannot write the output: No space left on device.\n"));
}

// The sheet runs from written bytes into a hole of the image on a full file
// system: the write stops part way, and what it wrote is put back.
void CliTest::failedImportLeavesTheImageAsItWas()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const SmallFileSystem small(folder.path(), 128);
    // The test skips where no small file system can be set up.
    if (!small.IsReady())
        QSKIP("no small file system can be mounted here (needs root)");
    const QString image = folder.filePath(QStringLiteral("sparse.bin"));
    // 0x8000 written bytes, then the file is extended to 0x10000; the extension is a hole that
    // reads as zeros.
    const QByteArray written = PatternBytes(0x8000, 5);
    QVERIFY(WriteFileBytes(image, written));
    QVERIFY(QFile::resize(image, 0x10000));
    const QByteArray original = FileBytes(image);

    // 500 bytes from 0x7F00 run to 0x80F4: 256 of them over written data and the rest into the
    // hole.
    const FontSheet sheet{GlyphGeometry::Ordinary(1, 20), 0x7F00, 25, 16, 1};
    QVERIFY(WriteFileBytes(FilePath("sheet.png"), PngBytes(BuildSheet(sheet, SheetPatternBytes(500, 6)))));
    QFile filler(folder.filePath(QStringLiteral("filler.bin")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    // Writes until a write or a flush fails, which leaves the file system full.
    while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {
    }
    filler.close();

    const Run run = Cli({QStringLiteral("import"), image, FilePath("sheet.png")});
    QCOMPARE(run.Status, 1);
    QCOMPARE(run.Error, QStringLiteral("kavrelfont-cli: Writing the image failed; it holds what it held before.\n"));
    // Byte for byte as before, the hole's zeros included.
    QVERIFY(FileBytes(image) == original);

    // With room again the same import goes through.
    QVERIFY(QFile::remove(filler.fileName()));
    QCOMPARE(Cli({QStringLiteral("import"), image, FilePath("sheet.png")}).Status, 0);
    QVERIFY(FileBytes(image) != original);
}

QString CliTest::WriteFontImage()
{
    // Fixture fonts may be unavailable; an empty path then tells the caller.
    const FixtureFont narrow = ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, NarrowFont.Glyphs);
    const FixtureFont wide = ConsoleFont(QStringLiteral("Lat15-Terminus32x16"), GlyphLayout::Ordinary, 0, WideFont.Glyphs);
    if (narrow.Bytes.isEmpty() || wide.Bytes.isEmpty())
        return QString();
    // 70001 bytes of code-like filler, the narrow font, compressed-like filler up to
    // WideFont.Offset, the wide font, and 40000 bytes of filler after it.
    const QByteArray bytes = FillerBytes(Filler::MachineCode, NarrowFont.Offset, 1) + narrow.Bytes
        + FillerBytes(Filler::Compressed, WideFont.Offset - NarrowFont.Offset - narrow.Bytes.size(), 2) + wide.Bytes
        + FillerBytes(Filler::MachineCode, 40000, 3);
    const QString path = FilePath("fonts.bin");
    return WriteFileBytes(path, bytes) ? path : QString();
}

QStringList CliTest::FindLines(const QStringList& options)
{
    const QString image = WriteFontImage();
    // A single line, so that the comparisons in the callers print the cause.
    if (image.isEmpty())
        return {QStringLiteral("no fixture fonts")};
    const Run run = Cli(QStringList{QStringLiteral("find"), image} + options);
    // An empty list is said on standard error; nothing else may be.
    const bool saysEmpty = run.Out.isEmpty() && run.Error.startsWith(QStringLiteral("No font found in "));
    // A failure, or anything else on standard error, comes back as one line with the status and
    // the message.
    if (run.Status != 0 || (!run.Error.isEmpty() && !saysEmpty))
        return {QStringLiteral("status %1: %2").arg(run.Status).arg(run.Error)};
    // Empty parts are dropped, so a trailing newline adds no line.
    return run.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray CliTest::CutOffWrite(qint64 offset, qsizetype length)
{
    // The image is opened in the test's own process, not through the tool.
    auto image = ImageStream::Open(Native(m_image));
    if (!image)
        return {};
    // The journal goes where the tool looks for it, under the cache folder init set.
    const std::string folder = Native(FilePath("cache/Kavrel/kavrelfont"));
    // A journal is begun for the range, then the bytes are written, and no further journal call
    // follows. An empty result tells the caller that a step failed.
    if (!Journal::Begin(*image, folder, {{offset, length}}))
        return {};
    // Bytes from a different pattern seed, so they differ from the image's own.
    const QByteArray bytes = PatternBytes(length, 77);
    image->Write(offset, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(length)));
    return FileBytes(m_image);
}

void CliTest::aCutOffWriteBlocksWritesUntilRecovered()
{
    const QString sheet = FilePath("sheet.png");
    const QStringList geometry{QStringLiteral("--at"), QStringLiteral("100"), QStringLiteral("--width"),
                               QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("16")};
    // The sheet is exported before the cut-off write, so it holds the original bytes at 0x100.
    QCOMPARE(Cli(QStringList{QStringLiteral("export"), m_image, sheet} + geometry).Status, 0);
    // 3000 bytes at 0x200.
    const QByteArray cutOff = CutOffWrite(0x200, 3000);
    QVERIFY(!cutOff.isEmpty() && cutOff != m_original);

    // While the journal stands, the import is refused and the message names both ways out: recover
    // and --discard-journal.
    const Run refused = Cli({QStringLiteral("import"), m_image, sheet});
    QCOMPARE(refused.Status, 1);
    QVERIFY2(refused.Error.contains(QStringLiteral("was cut off")) &&
                 refused.Error.contains(QStringLiteral("kavrelfont-cli recover %1").arg(m_image)) &&
                 refused.Error.contains(QStringLiteral("--discard-journal")),
             qPrintable(refused.Error));
    // Refused means untouched: the image still holds the cut-off bytes.
    QVERIFY(FileBytes(m_image) == cutOff);

    const Run recovered = Cli({QStringLiteral("recover"), m_image});
    QCOMPARE(recovered.Error, QString());
    QCOMPARE(recovered.Status, 0);
    // Reports the range put back and the length, which is 65536 again.
    QCOMPARE(recovered.Out, QStringLiteral("Put back 3000 bytes from 00000200 on into %1; it is %2 bytes long again.\n")
                                .arg(m_image)
                                .arg(ImageSize));
    QVERIFY(FileBytes(m_image) == m_original);

    // Once put back, writes go through again and there is nothing more to do.
    QCOMPARE(Cli({QStringLiteral("import"), m_image, sheet}).Status, 0);
    // Once the journal is used up, a second recover has nothing left to do.
    const Run again = Cli({QStringLiteral("recover"), m_image});
    QCOMPARE(again.Status, 0);
    QVERIFY2(again.Out.contains(QStringLiteral("nothing to put back")), qPrintable(again.Out));
}

void CliTest::discardJournalKeepsTheImageAsItIs_data()
{
    QTest::addColumn<bool>("discard");
    QTest::newRow("refused without it") << false;
    QTest::newRow("written with it") << true;
}

void CliTest::discardJournalKeepsTheImageAsItIs()
{
    QFETCH(bool, discard);
    const QString sheet = FilePath("sheet.png");
    // Four 8 x 16 glyphs from 0, which is 64 bytes.
    QCOMPARE(Cli({QStringLiteral("export"), m_image, sheet, QStringLiteral("--at"), QStringLiteral("0"),
                  QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("16"),
                  QStringLiteral("--count"), QStringLiteral("4")})
                 .Status,
             0);
    // 500 bytes at 0x1000, away from both the sheet's source and its target.
    const QByteArray cutOff = CutOffWrite(0x1000, 500);
    QVERIFY(!cutOff.isEmpty());
    // The import goes to 0x4000, away from the cut-off range.
    QStringList import{QStringLiteral("import"), m_image, sheet, QStringLiteral("--at"), QStringLiteral("4000")};
    if (discard)
        import << QStringLiteral("--discard-journal");
    const Run run = Cli(import);
    QCOMPARE(run.Status, discard ? 0 : 1);
    // The cut-off write's bytes stay; the sheet's 64 bytes go in at 4000.
    QByteArray expected = cutOff;
    // Discarding the journal keeps the cut-off bytes as they are; only the sheet's 64 bytes from
    // offset 0 land at 0x4000.
    if (discard)
        expected.replace(0x4000, 64, m_original.mid(0, 64));
    QVERIFY(FileBytes(m_image) == expected);
    // After a discard there is no journal left. Without a discard the journal is still there, and
    // recover puts its bytes back.
    const Run recover = Cli({QStringLiteral("recover"), m_image});
    QCOMPARE(recover.Status, 0);
    QCOMPARE(recover.Out.contains(QStringLiteral("nothing to put back")), discard);
}

void CliTest::findListsTheFontsBestFirst()
{
    const QStringList lines = FindLines({});
    // Every line of output must have the find format.
    for (const QString& line : lines)
        QVERIFY2(FindLine.match(line).hasMatch(), qPrintable(line));
    QVERIFY2(ListsFont(lines, NarrowFont), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(ListsFont(lines, WideFont), qPrintable(lines.join(QLatin1Char('\n'))));
    // Scores are compared as text. Each has the form d.dd, so text order is number order.
    QStringList scores;
    for (const QString& line : lines)
        scores << FindLine.match(line).captured(6);
    // Sorted when read backwards, so the scores fall from the first line to the last.
    QVERIFY(std::is_sorted(scores.rbegin(), scores.rend()));
    // Best first: the two fonts lead whatever else looks a little like one.
    QVERIFY(ListsFont(lines.mid(0, 2), NarrowFont) && ListsFont(lines.mid(0, 2), WideFont));
}

void CliTest::findOptionsSelectFromTheList_data()
{
    QTest::addColumn<QStringList>("options");
    // minScore -1 means use the second line's printed score; limit -1 means no limit.
    QTest::addColumn<double>("minScore");
    QTest::addColumn<int>("limit");
    QTest::newRow("JSON") << QStringList{QStringLiteral("--json")} << 0.0 << -1;
    QTest::newRow("limit 1") << QStringList{QStringLiteral("--limit"), QStringLiteral("1")} << 0.0 << 1;
    QTest::newRow("limit 1 in JSON") << QStringList{QStringLiteral("--json"), QStringLiteral("--limit=1")} << 0.0 << 1;
    // A limit above the number found lists them all.
    QTest::newRow("limit above the count") << QStringList{QStringLiteral("--limit"), QStringLiteral("500")} << 0.0 << 500;
    QTest::newRow("no score above 1") << QStringList{QStringLiteral("--min-score"), QStringLiteral("1")} << 1.0 << -1;
    QTest::newRow("scores from 0.5") << QStringList{QStringLiteral("--min-score"), QStringLiteral("0.5")} << 0.5 << -1;
    QTest::newRow("scores from the second's") << QStringList{QStringLiteral("--min-score"), QStringLiteral("@SECOND")} << -1.0 << -1;
    QTest::newRow("every score, limit 2, JSON")
        << QStringList{QStringLiteral("--min-score"), QStringLiteral("0"), QStringLiteral("--limit"), QStringLiteral("2"),
                       QStringLiteral("--json")}
        << 0.0 << 2;
}

// Each option picks from the plain list: the same fonts in the same order.
void CliTest::findOptionsSelectFromTheList()
{
    QFETCH(QStringList, options);
    QFETCH(double, minScore);
    QFETCH(int, limit);
    const QStringList all = FindLines({});
    // The "@SECOND" row needs a second line that matches the format.
    QVERIFY2(all.size() >= 2 && FindLine.match(all.at(1)).hasMatch(), qPrintable(all.join(QLatin1Char('\n'))));
    if (minScore < 0) {
        // The second font's own score, as printed, keeps it in the list.
        const QString second = FindLine.match(all.at(1)).captured(6);
        options.replaceInStrings(QStringLiteral("@SECOND"), second);
        minScore = second.toDouble();
    }
    QStringList expected;
    // The lines that score at least minScore, at most `limit` of them in list order. The list is
    // best first, so these are always its leading lines.
    for (const QString& line : all) {
        if (FindLine.match(line).captured(6).toDouble() >= minScore && (limit < 0 || expected.size() < limit))
            expected << line;
    }

    QStringList lines = FindLines(options);
    // JSON output is not in the text line format, so the run is repeated and each object is turned
    // back into a text line.
    if (options.contains(QStringLiteral("--json"))) {
        const QString image = FilePath("fonts.bin");
        const Run run = Cli(QStringList{QStringLiteral("find"), image} + options);
        QCOMPARE(run.Status, 0);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(run.Out.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(document.isArray());
        lines.clear();
        for (const QJsonValue value : document.array()) {
            const QJsonObject font = value.toObject();
            // QJsonObject returns its keys sorted, so these are exactly the six fields and no
            // others.
            QCOMPARE(font.keys(), (QStringList{QStringLiteral("glyphs"), QStringLiteral("height"), QStringLiteral("layout"),
                                               QStringLiteral("offset"), QStringLiteral("score"), QStringLiteral("width")}));
            // The offset must be a JSON number, not a hex string.
            QVERIFY(font.value(QStringLiteral("offset")).isDouble());
            // Rebuilt as find's text line: offset as at least eight upper-case hex digits and
            // score with two decimals, so it compares with the plain list.
            lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                         .arg(QStringLiteral("%1").arg(font.value(QStringLiteral("offset")).toInteger(), 8, 16, QLatin1Char('0')).toUpper(),
                              font.value(QStringLiteral("layout")).toString())
                         .arg(font.value(QStringLiteral("width")).toInt())
                         .arg(font.value(QStringLiteral("height")).toInt())
                         .arg(font.value(QStringLiteral("glyphs")).toInt())
                         .arg(font.value(QStringLiteral("score")).toDouble(), 0, 'f', 2);
        }
    }
    QCOMPARE(lines, expected);
}

// Finding only reads, so it works on an image the editor has open.
void CliTest::findReadsAnImageTheEditorHolds()
{
    const QString image = WriteFontImage();
    QVERIFY(!image.isEmpty());
    const QByteArray before = FileBytes(image);
    OtherEditor other;
    QVERIFY(other.Hold(image));
    const Run run = Cli({QStringLiteral("find"), image, QStringLiteral("--limit"), QStringLiteral("2")});
    QCOMPARE(run.Error, QString());
    QCOMPARE(run.Status, 0);
    // The narrow font, one of the best two, must be listed even though the image is held.
    QVERIFY2(ListsFont(run.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), NarrowFont), qPrintable(run.Out));
    QVERIFY(other.Release());
    QCOMPARE(FileBytes(image), before);
}

void CliTest::findSaysWhenItFoundNothing_data()
{
    QTest::addColumn<bool>("withFonts");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    // Compressed-like filler with no font in it.
    QTest::newRow("no font in the image") << false << QStringList{}
                                          << QStringLiteral("No font found in @IMAGE: nothing in it looks like 1-bit glyphs");
    QTest::newRow("none in JSON") << false << QStringList{QStringLiteral("--json")}
                                  << QStringLiteral("No font found in @IMAGE: nothing in it looks like 1-bit glyphs");
    // The fonts are present, but none scores 1, so the message points to the limits.
    QTest::newRow("none above the least score") << true << QStringList{QStringLiteral("--min-score"), QStringLiteral("1")}
                                                << QStringLiteral("No font found in @IMAGE with these limits; without them the scan lists");
}

// An empty list is not silent: standard error says why, and the exit is 0.
void CliTest::findSaysWhenItFoundNothing()
{
    QFETCH(bool, withFonts);
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    const QString image = withFonts ? WriteFontImage() : FilePath("plain.bin");
    // The plain image is written only for the rows without fonts.
    QVERIFY(withFonts || WriteFileBytes(image, FillerBytes(Filler::Compressed, 200000, 1)));
    const Run run = Cli(QStringList{QStringLiteral("find"), image} + options);
    QCOMPARE(run.Status, 0);
    // Only the start of the message is pinned; the rest may vary.
    QVERIFY2(run.Error.startsWith(message.replace(QStringLiteral("@IMAGE"), image)), qPrintable(run.Error));
    // An empty result in JSON is still an array, printed as "[" and "]" on two lines; plain text
    // prints nothing.
    QCOMPARE(run.Out.trimmed(), options.contains(QStringLiteral("--json")) ? QStringLiteral("[\n]") : QString());
}

void CliTest::findSkipsTheHolesOfASparseImage_data()
{
    QTest::addColumn<bool>("progress");
    QTest::newRow("progress asked for") << true;
    // Standard error is a pipe here, not a terminal.
    QTest::newRow("progress not asked for") << false;
}

// A 32 GiB image that is holes but for a font in its middle is scanned
// through its data alone (reading the holes would take minutes), and the
// font is found; the progress line goes to standard error when asked for.
void CliTest::findSkipsTheHolesOfASparseImage()
{
    QFETCH(bool, progress);
    const FixtureFont font = ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, 256);
    QVERIFY(!font.Bytes.isEmpty());
    // 32 GiB, nearly all of it holes.
    constexpr qint64 size = qint64{32} << 30;
    // 16 GiB plus 4096, which prints as 400001000: nine digits, since eight is only the minimum
    // width.
    constexpr qint64 offset = (qint64{16} << 30) + 4096;
    const QString image = FilePath("sparse.bin");
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Extends the file without writing, leaving holes around the font written next.
    QVERIFY(file.resize(size));
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(font.Bytes), font.Bytes.size());
    file.close();
    const QStringList options = progress ? QStringList{QStringLiteral("--progress")} : QStringList{};
    const Run run = Cli(QStringList{QStringLiteral("find"), image, QStringLiteral("--limit"), QStringLiteral("1")} + options);
    QCOMPARE(run.Status, 0);
    // The first field of the one line listed is the font's offset.
    QCOMPARE(run.Out.section(QLatin1Char(' '), 0, 0), QStringLiteral("%1").arg(offset, 8, 16, QLatin1Char('0')).toUpper());
    if (progress) {
        // 32 GiB is 32768 MiB. The progress line must reach 100 % and end with a newline.
        QVERIFY2(run.Error.contains(QStringLiteral("Scanning: 100 % of 32768 MiB")), qPrintable(run.Error));
        QVERIFY(run.Error.endsWith(QLatin1Char('\n')));
    } else {
        QCOMPARE(run.Error, QString());
    }
}

// Ctrl+C ends a scan at once: find only reads, so SIGINT ends it as it
// would any program. The image is fonts back to back, seconds to scan.
void CliTest::findEndsAtCtrlC()
{
    QByteArray fonts;
    // Three fonts back to back.
    for (const QString& name : {QStringLiteral("Lat15-VGA8"), QStringLiteral("Lat15-VGA14"), QStringLiteral("Lat15-VGA16")})
        fonts += ConsoleFont(name, GlyphLayout::Ordinary, 0, 256).Bytes;
    QVERIFY(!fonts.isEmpty());
    const QString image = FilePath("fonts.bin");
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Repeated as many whole times as fit in 32 MiB.
    const QByteArray bytes = fonts.repeated((32 << 20) / fonts.size());
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QProcess find;
    find.start(QStringLiteral(KAVREL_CLI), {QStringLiteral("find"), image, QStringLiteral("--progress")});
    QVERIFY(find.waitForStarted());
    // The first progress line: the scan is running.
    find.setReadChannel(QProcess::StandardError);
    QVERIFY(find.waitForReadyRead(30000));
    QCOMPARE(find.state(), QProcess::Running);
    QElapsedTimer clock;
    clock.start();
    // SIGINT goes to the running scan, and the clock measures how long it takes to stop.
    QCOMPARE(::kill(static_cast<pid_t>(find.processId()), SIGINT), 0);
    QVERIFY(find.waitForFinished(10000));
    const qint64 stoppedMs = clock.elapsed();
    // QProcess reports death by a signal as a crash, with the signal's number as the exit code.
    QCOMPARE(find.exitStatus(), QProcess::CrashExit);
    QCOMPARE(find.exitCode(), SIGINT);
    // No list: the scan did not run on to its end.
    QCOMPARE(find.readAllStandardOutput(), QByteArray());
    // It must stop within 2 s of the signal.
    QVERIFY2(stoppedMs < 2000, qPrintable(QStringLiteral("%1 ms").arg(stoppedMs)));
}

// A subtitle font is listed with the width and height the editor shows it
// with, so that the line's numbers can be given to kavrelfont as they are.
void CliTest::findListsASubtitleFontWithItsSettings()
{
    // A subtitle-layout fixture font of 160 glyphs, starting from character 32.
    const FixtureFont font = ConsoleFont(QStringLiteral("Uni2-Terminus18x10"), GlyphLayout::Subtitle, 32, 160);
    QVERIFY(!font.Bytes.isEmpty());
    // An odd offset, after code-like filler.
    constexpr qsizetype offset = 50001;
    const QString image = FilePath("subtitle.bin");
    QVERIFY(WriteFileBytes(image, FillerBytes(Filler::MachineCode, offset, 1) + font.Bytes + FillerBytes(Filler::Compressed, 30000, 2)));
    const Run run = Cli({QStringLiteral("find"), image, QStringLiteral("--limit"), QStringLiteral("1")});
    QCOMPARE(run.Status, 0);
    const QRegularExpressionMatch match = FindLine.match(run.Out.trimmed());
    QVERIFY2(match.hasMatch(), qPrintable(run.Out));
    // The same width and height that --subtitle stands for, as exitsWithItsStatus accepts.
    QCOMPARE(match.captured(2) + QLatin1Char(' ') + match.captured(3) + QLatin1Char(' ') + match.captured(4), QStringLiteral("SUB 8 36"));
    // 8 x 36 glyphs are 36 bytes each, so the listed offset must lie on that grid from where the
    // font starts.
    QCOMPARE((match.captured(1).toLongLong(nullptr, 16) - offset) % 36, 0);

    const Run json = Cli({QStringLiteral("find"), image, QStringLiteral("--limit"), QStringLiteral("1"), QStringLiteral("--json")});
    QCOMPARE(json.Status, 0);
    // The JSON output must report the same layout and the same settings.
    const QJsonObject first = QJsonDocument::fromJson(json.Out.toUtf8()).array().at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("layout")).toString(), QStringLiteral("SUB"));
    QCOMPARE(first.value(QStringLiteral("width")).toInt(), 8);
    QCOMPARE(first.value(QStringLiteral("height")).toInt(), 36);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
