#include "core/coretestsupport.h"
#include "support/scratchdevices.h"
#include "support/sheetfixtures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kavrel;
using namespace kavrel::test;

// The command-line tool as a script runs it: its exit statuses, its
// messages on standard error, and the image bytes it leaves.
class CliTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void exitsWithItsStatus_data();
    void exitsWithItsStatus();
    void printsHelpAndVersion();
    void roundTripsAnImage_data();
    void roundTripsAnImage();
    void importsAtAnotherAddress();
    void importsAPngWithoutTextByTheGivenGeometry();
    void exportsUpToTheEndOfTheImageByDefault();
    void refusesBadSheets_data();
    void refusesBadSheets();
    void refusesAHeldImage();
    void failedImportLeavesTheImageAsItWas();

private:
    struct Run {
        int Status = -1;
        QString Out;
        QString Error;
    };
    Run Cli(const QStringList& arguments);
    QString FilePath(const char* name) const { return m_folder->filePath(QString::fromLatin1(name)); }

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_image;
    QByteArray m_original;
};

namespace {

constexpr qsizetype ImageSize = 64 * 1024;

} // namespace

void CliTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_image = FilePath("image.bin");
    m_original = PatternBytes(ImageSize);
    QVERIFY(WriteFileBytes(m_image, m_original));
}

CliTest::Run CliTest::Cli(const QStringList& arguments)
{
    QProcess process;
    // The tool needs no display, whatever the environment says.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KAVREL_CLI), arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.Status = process.exitCode();
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Error = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void CliTest::exitsWithItsStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QString image = QStringLiteral("@IMAGE");
    const QString sheet = QStringLiteral("@SHEET");
    const QStringList exportAt{QStringLiteral("export"), image, sheet, QStringLiteral("--at"), QStringLiteral("100")};
    const QStringList geometry{QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("20")};

    QTest::newRow("nothing") << QStringList() << 2 << QStringLiteral("Usage: kavrelfont-cli COMMAND");
    QTest::newRow("unknown command") << QStringList{QStringLiteral("draw")} << 2
                                     << QStringLiteral("kavrelfont-cli: unknown command \"draw\"");
    QTest::newRow("unknown option") << exportAt + geometry + QStringList{QStringLiteral("--colour")} << 2
                                    << QStringLiteral("kavrelfont-cli: Unknown option 'colour'.\n"
                                                      "Try 'kavrelfont-cli export --help'.\n");
    QTest::newRow("missing value") << QStringList{QStringLiteral("export"), image, sheet, QStringLiteral("--at")} << 2
                                   << QStringLiteral("kavrelfont-cli: Missing value after '--at'.\n");
    QTest::newRow("missing sheet") << QStringList{QStringLiteral("import"), image} << 2
                                   << QStringLiteral("kavrelfont-cli: import needs SHEET.png.\n");
    QTest::newRow("extra argument") << exportAt + geometry + QStringList{QStringLiteral("more")} << 2
                                    << QStringLiteral("kavrelfont-cli: Unexpected argument \"more\".\n");
    QTest::newRow("address not hexadecimal")
        << QStringList{QStringLiteral("export"), image, sheet, QStringLiteral("--at"), QStringLiteral("0x100")} + geometry
        << 2 << QStringLiteral("kavrelfont-cli: --at \"0x100\" is not a hexadecimal address.\n");
    QTest::newRow("address too long")
        << QStringList{QStringLiteral("export"), image, sheet, QStringLiteral("--at"), QStringLiteral("100000000")} + geometry
        << 2 << QStringLiteral("kavrelfont-cli: --at \"100000000\" is not a hexadecimal address.\n");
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
    QTest::newRow("import geometry incomplete")
        << QStringList{QStringLiteral("import"), image, sheet, QStringLiteral("--width"), QStringLiteral("16")} << 2
        << QStringLiteral("kavrelfont-cli: The glyph geometry needs both --width and --height, or --subtitle.\n");
    QTest::newRow("export without geometry") << exportAt << 2
                                             << QStringLiteral("kavrelfont-cli: export needs --width and --height, or --subtitle.\n");

    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QString();
    QTest::newRow("command help") << QStringList{QStringLiteral("import"), QStringLiteral("--help")} << 0 << QString();
    QTest::newRow("done") << exportAt + geometry << 0 << QString();

    QTest::newRow("missing image")
        << QStringList{QStringLiteral("export"), QStringLiteral("@FOLDER/none.bin"), sheet, QStringLiteral("--at"), QStringLiteral("0")}
               + geometry
        << 1 << QStringLiteral("kavrelfont-cli: The image @FOLDER/none.bin does not exist.\n");
    QTest::newRow("past the end")
        << QStringList{QStringLiteral("export"), image, sheet, QStringLiteral("--at"), QStringLiteral("FFF0"),
                       QStringLiteral("--count"), QStringLiteral("2")}
               + geometry
        << 1 << QStringLiteral("kavrelfont-cli: The glyphs' bytes from 0000FFF0 to 00010017 run past the end of the image at "
                          "00010000.\n");
    QTest::newRow("nothing to export")
        << QStringList{QStringLiteral("export"), image, sheet, QStringLiteral("--at"), QStringLiteral("FFF0")} + geometry << 1
        << QStringLiteral("kavrelfont-cli: No whole glyph lies between 0000FFF0 and the end of the image.\n");
    QTest::newRow("sheet folder missing")
        << QStringList{QStringLiteral("export"), image, QStringLiteral("@FOLDER/no/sheet.png"), QStringLiteral("--at"),
                       QStringLiteral("0")}
               + geometry
        << 1 << QStringLiteral("kavrelfont-cli: Cannot write @FOLDER/no/sheet.png: ");
    QTest::newRow("import a missing sheet") << QStringList{QStringLiteral("import"), image, QStringLiteral("@FOLDER/none.png")}
                                            << 1 << QStringLiteral("kavrelfont-cli: Cannot read @FOLDER/none.png: ");
    QTest::newRow("import the image as a sheet") << QStringList{QStringLiteral("import"), image, image} << 1
                                                 << QStringLiteral("kavrelfont-cli: The file is not a PNG picture.\n");
}

void CliTest::exitsWithItsStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    for (QString& argument : arguments) {
        argument.replace(QStringLiteral("@IMAGE"), m_image);
        argument.replace(QStringLiteral("@SHEET"), FilePath("sheet.png"));
        argument.replace(QStringLiteral("@FOLDER"), m_folder->path());
    }
    message.replace(QStringLiteral("@FOLDER"), m_folder->path());

    const Run run = Cli(arguments);
    QCOMPARE(run.Status, status);
    if (status == 0) {
        QCOMPARE(run.Error, QString());
    } else {
        QVERIFY2(run.Error.contains(message), qPrintable(run.Error));
        QCOMPARE(run.Out, QString());
    }
    QCOMPARE(FileBytes(m_image), m_original);
    if (status != 0)
        QVERIFY(!QFile::exists(FilePath("sheet.png")));
}

void CliTest::printsHelpAndVersion()
{
    const Run version = Cli({QStringLiteral("--version")});
    QCOMPARE(version.Status, 0);
    QCOMPARE(version.Out, QStringLiteral("kavrelfont-cli %1\n").arg(QStringLiteral(KAVREL_VERSION)));
    QCOMPARE(version.Error, QString());

    const Run help = Cli({QStringLiteral("--help")});
    QCOMPARE(help.Status, 0);
    QVERIFY2(help.Out.contains(QStringLiteral("\n  export ")) && help.Out.contains(QStringLiteral("\n  import ")),
             qPrintable(help.Out));
    QVERIFY2(help.Out.contains(QStringLiteral("0 done, 1 failed with nothing written, 2 bad usage")), qPrintable(help.Out));

    const Run exportHelp = Cli({QStringLiteral("export"), QStringLiteral("--help")});
    QCOMPARE(exportHelp.Status, 0);
    for (const char* option : {"--at", "--width", "--height", "--subtitle", "--count", "--columns", "--scale"})
        QVERIFY2(exportHelp.Out.contains(QString::fromLatin1(option)), option);
}

void CliTest::roundTripsAnImage_data()
{
    QTest::addColumn<QStringList>("geometry");
    QTest::newRow("ORD 8 x 20") << QStringList{QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"),
                                               QStringLiteral("20")};
    QTest::newRow("ORD 32 x 42, scale 3")
        << QStringList{QStringLiteral("--width"), QStringLiteral("32"), QStringLiteral("--height"), QStringLiteral("42"),
                       QStringLiteral("--scale"), QStringLiteral("3"), QStringLiteral("--columns"), QStringLiteral("5")};
    QTest::newRow("SUB, scale 3") << QStringList{QStringLiteral("--subtitle"), QStringLiteral("--scale"), QStringLiteral("3")};
}

void CliTest::roundTripsAnImage()
{
    QFETCH(QStringList, geometry);
    const QString sheet = FilePath("sheet.png");
    QCOMPARE(Cli(QStringList{QStringLiteral("export"), m_image, sheet, QStringLiteral("--at"), QStringLiteral("$1234")} + geometry)
                 .Status,
             0);
    // Blank the image, then bring the run back from the sheet alone.
    QByteArray blanked = m_original;
    blanked.replace(0x1234, 256 * 20, QByteArray(256 * 20, '\0'));
    QVERIFY(WriteFileBytes(m_image, blanked));
    const Run run = Cli({QStringLiteral("import"), m_image, sheet});
    QCOMPARE(run.Error, QString());
    QCOMPARE(run.Status, 0);
    const QByteArray restored = FileBytes(m_image);
    QCOMPARE(restored.size(), m_original.size());
    QVERIFY(restored == m_original);
}

void CliTest::importsAtAnotherAddress()
{
    const QString sheet = FilePath("sheet.png");
    QCOMPARE(Cli({QStringLiteral("export"), m_image, sheet, QStringLiteral("--at"), QStringLiteral("100"), QStringLiteral("--width"),
                  QStringLiteral("16"), QStringLiteral("--height"), QStringLiteral("6"), QStringLiteral("--count"), QStringLiteral("3")})
                 .Status,
             0);
    QCOMPARE(Cli({QStringLiteral("import"), m_image, sheet, QStringLiteral("--at"), QStringLiteral("8000")}).Status, 0);
    QByteArray expected = m_original;
    expected.replace(0x8000, 36, m_original.mid(0x100, 36));
    QCOMPARE(FileBytes(m_image), expected);
}

void CliTest::importsAPngWithoutTextByTheGivenGeometry()
{
    const FontSheet sheet{GlyphGeometry::Ordinary(1, 20), 0x500, 4, 2, 1};
    const std::vector<std::uint8_t> bytes = SheetPatternBytes(80, 3);
    QVERIFY(WriteFileBytes(FilePath("plain.png"), SheetPng(WithoutText(BuildSheet(sheet, bytes)))));

    const Run bare = Cli({QStringLiteral("import"), m_image, FilePath("plain.png")});
    QCOMPARE(bare.Status, 1);
    QVERIFY2(bare.Error.contains(QStringLiteral("Give --at and --width with --height, or --subtitle.")), qPrintable(bare.Error));
    QCOMPARE(FileBytes(m_image), m_original);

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
    const SheetContents contents = LoadSheetFile(sheet, std::nullopt);
    QVERIFY2(contents.IsValid(), qPrintable(contents.Error));
    QCOMPARE(contents.Sheet.Count, 5);
}

void CliTest::refusesBadSheets_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<QString>("message");
    for (const BadSheet& bad : BadSheets())
        QTest::newRow(bad.Name) << bad.Png << bad.Message;
}

void CliTest::refusesBadSheets()
{
    QFETCH(QByteArray, png);
    QFETCH(QString, message);
    QVERIFY(WriteFileBytes(FilePath("bad.png"), png));
    const Run run = Cli({QStringLiteral("import"), m_image, FilePath("bad.png")});
    QCOMPARE(run.Status, 1);
    QCOMPARE(run.Error, QStringLiteral("kavrelfont-cli: %1\n").arg(message));
    QCOMPARE(FileBytes(m_image), m_original);
}

void CliTest::refusesAHeldImage()
{
    const QString sheet = FilePath("sheet.png");
    const QStringList exportArguments{QStringLiteral("export"), m_image, sheet, QStringLiteral("--at"), QStringLiteral("0"),
                                      QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("20")};
    QCOMPARE(Cli(exportArguments).Status, 0);
    QByteArray changed = m_original;
    changed[0] = static_cast<char>(~changed[0]);
    QVERIFY(WriteFileBytes(m_image, changed));

    OtherEditor other;
    QVERIFY(other.Hold(m_image));
    const QString held = QStringLiteral("kavrelfont-cli: The image %1 is held by another program; close it there first.\n").arg(m_image);
    const Run importRun = Cli({QStringLiteral("import"), m_image, sheet});
    QCOMPARE(importRun.Status, 1);
    QCOMPARE(importRun.Error, held);
    QCOMPARE(FileBytes(m_image), changed);
    const Run exportRun = Cli(exportArguments);
    QCOMPARE(exportRun.Status, 1);
    QCOMPARE(exportRun.Error, held);

    // Once the other editor lets go, the same import goes through.
    QVERIFY(other.Release());
    QCOMPARE(Cli({QStringLiteral("import"), m_image, sheet}).Status, 0);
    QCOMPARE(FileBytes(m_image), m_original);
}

// The sheet runs from written bytes into a hole of the image on a full file
// system: the write stops part way, and what it wrote is put back.
void CliTest::failedImportLeavesTheImageAsItWas()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const SmallFileSystem small(folder.path(), 128);
    if (!small.IsReady())
        QSKIP("no small file system can be mounted here (needs root)");
    const QString image = folder.filePath(QStringLiteral("sparse.bin"));
    const QByteArray written = PatternBytes(0x8000, 5);
    QVERIFY(WriteFileBytes(image, written));
    QVERIFY(QFile::resize(image, 0x10000));
    const QByteArray original = FileBytes(image);

    const FontSheet sheet{GlyphGeometry::Ordinary(1, 20), 0x7F00, 25, 16, 1};
    QVERIFY(WriteFileBytes(FilePath("sheet.png"), SheetPng(BuildSheet(sheet, SheetPatternBytes(500, 6)))));
    QFile filler(folder.filePath(QStringLiteral("filler.bin")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {
    }
    filler.close();

    const Run run = Cli({QStringLiteral("import"), image, FilePath("sheet.png")});
    QCOMPARE(run.Status, 1);
    QCOMPARE(run.Error, QStringLiteral("kavrelfont-cli: Writing the image failed; it holds what it held before.\n"));
    QVERIFY(FileBytes(image) == original);

    // With room again the same import goes through.
    QVERIFY(QFile::remove(filler.fileName()));
    QCOMPARE(Cli({QStringLiteral("import"), image, FilePath("sheet.png")}).Status, 0);
    QVERIFY(FileBytes(image) != original);
}

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
