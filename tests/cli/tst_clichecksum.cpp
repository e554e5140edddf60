/*
 * Runs kavrelfont-cli as a child process on files in a fresh temporary folder, then checks its
 * stdout, stderr, exit status and the bytes it leaves in the file. Most cases start from the
 * installed SeaBIOS stdvga option ROM and change one glyph byte. They then check either the report
 * of a broken byte sum or that --fix and --fix-checksums bring the sum back to zero, using
 * PassesRomSum as a check of their own. init gives each test function and each data row its own
 * folder, so files written by one case never reach the next.
 */
#include "core/image/checksums.h"
#include "support/testfiles.h"
#include "support/toolrun.h"

#include "core/coretestsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::test;

// kavrelfont-cli checksum, the checks a writing subcommand reports or
// fixes, and the import that stops when a sheet belongs elsewhere, run as
// scripts run the tool.
class CliChecksumTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and before each data row, so every case starts in an empty
    // folder.
    void init();
    void listsTheStructuresWithTheirState_data();
    void listsTheStructuresWithTheirState();
    void fixRestoresEveryCheck();
    void looksAtReadOnlyAndHeldImagesButFixesNeither();
    void computesOneValue_data();
    void computesOneValue();
    void storesAValue();
    void refusesBadCommandLines_data();
    void refusesBadCommandLines();
    void importReportsOrFixesTheCheckItBreaks();
    void transformReportsOrFixesTheCheckItBreaks_data();
    void transformReportsOrFixesTheCheckItBreaks();
    void importOfASheetThatBelongsElsewhereStops_data();
    void importOfASheetThatBelongsElsewhereStops();

private:
    // Runs the tool whose path the build defines as KAVREL_CLI and returns its stdout, stderr and
    // exit status as a Run.
    Run Cli(const QStringList& arguments);
    // Every file a case writes lives under m_folder, which init replaces.
    QString Path(const QString& name) const { return m_folder->filePath(name); }
    // Copies the installed ROM into the folder under the given name and returns its path, or an
    // empty string when the write fails; the callers test for empty.
    QString CopyRom(const QString& name);

    // Replaced in init; the old QTemporaryDir is destroyed then, and its folder goes with it.
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

// The two-ROM row below places a second copy at 0x200 + rom.size() = 0x9E00, so this file is
// 0x9C00 = 39936 bytes, the length the tool reports.
const QString SeaBiosRom = QStringLiteral("/usr/share/seabios/vgabios-stdvga.bin");
// The glyph "A" of the ROM's 8 x 16 font.
constexpr qint64 GlyphA = 0x73C0 + 0x41 * 16;

// True when the option ROM at the start of rom adds up to 0 modulo 256. Its length comes from byte
// 2, the size in 512-byte blocks, so a 39936-byte ROM has 78 there and 78 * 512 bytes are summed.
// Anything after that length, such as a second ROM, is ignored.
bool PassesRomSum(const QByteArray& rom)
{
    // unsigned cannot overflow here: even 255 blocks of 0xFF bytes sum to 255 * 512 * 255 =
    // 33292800.
    unsigned sum = 0;
    for (const char byte : rom.left(static_cast<std::uint8_t>(rom[2]) * 512))
        sum += static_cast<std::uint8_t>(byte);
    return sum % 256 == 0;
}

} // namespace

void CliChecksumTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // A folder that could not be made fails the case before its body runs.
    QVERIFY(m_folder->isValid());
}

Run CliChecksumTest::Cli(const QStringList& arguments)
{
    return RunTool(QStringLiteral(KAVREL_CLI), arguments);
}

QString CliChecksumTest::CopyRom(const QString& name)
{
    const QString path = Path(name);
    return WriteFileBytes(path, FileBytes(SeaBiosRom)) ? path : QString();
}

void CliChecksumTest::listsTheStructuresWithTheirState_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    const QByteArray rom = FileBytes(SeaBiosRom);
    // One line per recognised structure: hex offset, kind, length in bytes and state. A valid ROM
    // exits 0.
    QTest::newRow("valid ROM") << rom << 0 << "00000000 option-rom 39936 valid\n";
    QByteArray broken = rom;
    broken[GlyphA] = static_cast<char>(broken[GlyphA] + 5);
    // Adding 5 to one font byte of a ROM that summed to 00 makes it sum to 05, which the line
    // names, and the status becomes 1. In the next row the broken copy follows a 0x200-byte 0xFF
    // filler and a valid 0x9C00-byte ROM, so it is reported at 0x9E00.
    QTest::newRow("broken ROM") << broken << 1 << "00000000 option-rom 39936 broken: its bytes sum to 05, not 00\n";
    // Two ROMs in a flash dump, the second one broken.
    QTest::newRow("two ROMs") << QByteArray(0x200, '\xFF') + rom + broken << 1
                              << "00000200 option-rom 39936 valid\n00009E00 option-rom 39936 broken: its bytes sum to 05, not 00\n";
    // An image with nothing recognised prints nothing on stdout and still exits 0; the explanation
    // goes to stderr, as checked in the test.
    QTest::newRow("none") << PatternBytes(4096) << 0 << "";
}

void CliChecksumTest::listsTheStructuresWithTheirState()
{
    QFETCH(QByteArray, image);
    QFETCH(int, status);
    QFETCH(QString, out);
    // An empty image means the ROM file could not be read; the message says which script installs
    // it.
    QVERIFY2(!image.isEmpty(), "Debian's seabios package is installed by scripts/build.sh");
    QVERIFY(WriteFileBytes(Path(QStringLiteral("fw.bin")), image));
    const Run run = Cli({QStringLiteral("checksum"), Path(QStringLiteral("fw.bin"))});
    // Output is compared before status, so a mismatch shows the tool's text first.
    QCOMPARE(run.Out, out);
    QCOMPARE(run.Status, status);
    // stderr stays empty whenever something was recognised; only the case with no structure writes
    // there.
    QCOMPARE(run.Error, out.isEmpty() ? QStringLiteral("kavrelfont-cli: no option ROM or U-Boot image recognised in the first 64 MiB.\n")
                                      : QString());
    // A checksum run without --fix must leave the file byte for byte as it was written.
    QCOMPARE(FileBytes(Path(QStringLiteral("fw.bin"))), image);
}

void CliChecksumTest::fixRestoresEveryCheck()
{
    QByteArray rom = FileBytes(SeaBiosRom);
    // XOR with 0x18 flips two bits of one glyph byte, so the ROM no longer sums to 0.
    rom[GlyphA] = static_cast<char>(rom[GlyphA] ^ 0x18);
    const QString path = Path(QStringLiteral("fw.bin"));
    // The same broken ROM twice after a 0x200-byte 0xFF filler, so --fix must find and mend both
    // copies and not stop at the first.
    QVERIFY(WriteFileBytes(path, QByteArray(0x200, '\xFF') + rom + rom));
    const Run run = Cli({QStringLiteral("checksum"), path, QStringLiteral("--fix")});
    QCOMPARE(run.Status, 0);
    // Only the start of the line is checked, because the sum it reports depends on the byte that
    // was changed.
    QVERIFY2(run.Out.startsWith(QStringLiteral("00000200 option-rom 39936 fixed: its bytes sum to ")), qPrintable(run.Out));
    const QByteArray fixed = FileBytes(path);
    // PassesRomSum takes its length from each copy's own header, so mid() at each copy's offset
    // checks that copy alone.
    QVERIFY(PassesRomSum(fixed.mid(0x200)));
    QVERIFY(PassesRomSum(fixed.mid(0x200 + rom.size())));
    // A second plain run finds every structure valid and exits 0.
    QCOMPARE(Cli({QStringLiteral("checksum"), path}).Status, 0);
}

void CliChecksumTest::looksAtReadOnlyAndHeldImagesButFixesNeither()
{
    QByteArray rom = FileBytes(SeaBiosRom);
    // +1 on one byte makes the ROM sum to 01.
    rom[GlyphA] = static_cast<char>(rom[GlyphA] + 1);
    const QString path = Path(QStringLiteral("fw.bin"));
    QVERIFY(WriteFileBytes(path, rom));
    OtherEditor other;
    QVERIFY(other.Hold(path));
    // Looking still works on a held file and reports the broken ROM with status 1.
    QCOMPARE(Cli({QStringLiteral("checksum"), path}).Status, 1);
    const Run fix = Cli({QStringLiteral("checksum"), path, QStringLiteral("--fix")});
    QCOMPARE(fix.Status, 1);
    // --fix on a held file is refused with a message that names the path. The bytes are checked
    // after the hold is released, to show that nothing was written.
    QCOMPARE(fix.Error, QStringLiteral("kavrelfont-cli: The image %1 is held by another program; close it there first.\n").arg(path));
    QVERIFY(other.Release());
    QCOMPARE(FileBytes(path), rom);

    // Read permission for the owner only; a plain look must still read the file.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    // Root reads and writes past permission bits; the look works either way.
    QCOMPARE(Cli({QStringLiteral("checksum"), path}).Out, QStringLiteral("00000000 option-rom 39936 broken: its bytes sum to 01, not 00\n"));
}

void CliChecksumTest::computesOneValue_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("out");
    // In "xx123456789yy" the digits sit at offsets 2 to 10. --to B (11) is the end of the range,
    // not its last byte, so exactly 11 - 2 = 9 digits go in. The CRC-32 of "123456789" is the
    // standard check value CBF43926.
    QTest::newRow("crc32 of the digits") << QStringList{QStringLiteral("--algorithm"), QStringLiteral("crc32"), QStringLiteral("--from"),
                                                        QStringLiteral("2"), QStringLiteral("--to"), QStringLiteral("B")}
                                         << "CBF43926\n";
    // The SHA-256 of the same nine digits, printed in upper-case hex.
    QTest::newRow("sha256 of the digits")
        << QStringList{QStringLiteral("--algorithm"), QStringLiteral("sha256"), QStringLiteral("--from"), QStringLiteral("2"),
                       QStringLiteral("--to"), QStringLiteral("B")}
        << "15E2B0D3C33891EBB0F1EF609EC419420C20E320CE94C65FBC8C3312448EB225\n";
    // Without --from and --to all 13 bytes are summed, and sum8 prints only the low byte of the
    // total.
    QTest::newRow("sum8 of the whole image") << QStringList{QStringLiteral("--algorithm"), QStringLiteral("sum8")} << "BF\n";
}

void CliChecksumTest::computesOneValue()
{
    QFETCH(QStringList, options);
    QFETCH(QString, out);
    // 'x' + 'x' + 0x1DD + 'y' + 'y' = 0x3BF.
    QVERIFY(WriteFileBytes(Path(QStringLiteral("fw.bin")), QByteArray("xx123456789yy")));
    // The row's options follow the file path.
    const Run run = Cli(QStringList{QStringLiteral("checksum"), Path(QStringLiteral("fw.bin"))} + options);
    QCOMPARE(run.Error, QString());
    QCOMPARE(run.Out, out);
    QCOMPARE(run.Status, 0);
}

void CliChecksumTest::storesAValue()
{
    const QString path = Path(QStringLiteral("fw.bin"));
    // 16 bytes: the nine digits, then seven zero bytes that receive the stored values.
    QVERIFY(WriteFileBytes(path, QByteArray("123456789") + QByteArray(7, '\0')));
    // The CRC-32 of offsets 0 to 8, written big-endian at 0xA.
    const Run run = Cli({QStringLiteral("checksum"), path, QStringLiteral("--algorithm"), QStringLiteral("crc32"),
                         QStringLiteral("--from"), QStringLiteral("0"), QStringLiteral("--to"), QStringLiteral("9"),
                         QStringLiteral("--store"), QStringLiteral("A"), QStringLiteral("--endian"), QStringLiteral("be")});
    QCOMPARE(run.Error, QString());
    QCOMPARE(run.Status, 0);
    QCOMPARE(run.Out, QStringLiteral("Stored CBF43926 at 0000000A.\n"));
    // Offset 9 stays 0, 0xA to 0xD hold CB F4 39 26 with the most significant byte first, and 0xE
    // and 0xF stay 0. The explicit length 16 keeps the embedded zeros in the literal.
    QCOMPARE(FileBytes(path), QByteArray("123456789\0\xCB\xF4\x39\x26\0\0", 16));
    // The byte that makes the whole file sum to zero, stored as its last.
    QVERIFY(Cli({QStringLiteral("checksum"), path, QStringLiteral("--algorithm"), QStringLiteral("sum8-zero"),
                 QStringLiteral("--store"), QStringLiteral("F")})
                .Status
            == 0);
    // The whole file is summed again here instead of trusting the tool's exit status.
    unsigned sum = 0;
    for (const char byte : FileBytes(path))
        sum += static_cast<std::uint8_t>(byte);
    QCOMPARE(sum % 256, 0u);
}

void CliChecksumTest::refusesBadCommandLines_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    // Usage errors exit 2; this message lists every algorithm name the tool accepts.
    QTest::newRow("unknown algorithm") << QStringList{QStringLiteral("--algorithm"), QStringLiteral("crc33")} << 2
                                       << "kavrelfont-cli: unknown algorithm \"crc33\"; known: sum8, sum16le, sum16be, sum32le, "
                                          "sum32be, sum8-zero, crc16-ccitt-false, crc16-arc, crc16-xmodem, crc32, crc32c, "
                                          "adler32, md5, sha1, sha256\n";
    // --fix works only on recognised structures, so pairing it with an explicit algorithm is
    // refused.
    QTest::newRow("fix with algorithm") << QStringList{QStringLiteral("--fix"), QStringLiteral("--algorithm"), QStringLiteral("crc32")} << 2
                                        << "kavrelfont-cli: --fix works on the recognised structures; it does not go with --algorithm.\n";
    // A range with only one end is refused rather than run on to the end of the image.
    QTest::newRow("from alone") << QStringList{QStringLiteral("--algorithm"), QStringLiteral("crc32"), QStringLiteral("--from"),
                                               QStringLiteral("2")}
                                << 2 << "kavrelfont-cli: give both --from and --to, or neither for the whole image.\n";
    QTest::newRow("store without algorithm") << QStringList{QStringLiteral("--store"), QStringLiteral("2")} << 2
                                             << "kavrelfont-cli: --from, --to and --store need --algorithm.\n";
    // Only le and be are accepted; the message quotes the rejected word.
    QTest::newRow("bad endian") << QStringList{QStringLiteral("--algorithm"), QStringLiteral("crc32"), QStringLiteral("--store"),
                                               QStringLiteral("0"), QStringLiteral("--endian"), QStringLiteral("middle")}
                                << 2 << "kavrelfont-cli: --endian takes le or be, not \"middle\".\n";
    // Unlike the usage errors this exits 1: --to 100 is hex, 0x100 = 256, past the end of the
    // 16-byte image.
    QTest::newRow("range past the end") << QStringList{QStringLiteral("--algorithm"), QStringLiteral("crc32"), QStringLiteral("--from"),
                                                       QStringLiteral("0"), QStringLiteral("--to"), QStringLiteral("100")}
                                        << 1 << "kavrelfont-cli: The range from 00000000 to 00000100 runs outside the image of 16 bytes.\n";
}

void CliChecksumTest::refusesBadCommandLines()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, error);
    // The 16 bytes that every refused row must leave untouched.
    const QByteArray bytes = PatternBytes(16);
    QVERIFY(WriteFileBytes(Path(QStringLiteral("fw.bin")), bytes));
    const Run run = Cli(QStringList{QStringLiteral("checksum"), Path(QStringLiteral("fw.bin"))} + options);
    QCOMPARE(run.Status, status);
    // Only the start is compared, so the message may go on after the checked text.
    QVERIFY2(run.Error.startsWith(error), qPrintable(run.Error));
    // No refusal writes to the file.
    QCOMPARE(FileBytes(Path(QStringLiteral("fw.bin"))), bytes);
}

void CliChecksumTest::importReportsOrFixesTheCheckItBreaks()
{
    const QString path = CopyRom(QStringLiteral("vgabios-stdvga.bin"));
    QVERIFY(!path.isEmpty());
    const QString sheet = Path(QStringLiteral("font.png"));
    // Exports the 8 x 16 font at 0x73C0 to a PNG sheet that a later import will read back.
    QCOMPARE(Cli({QStringLiteral("export"), path, sheet, QStringLiteral("--at"), QStringLiteral("73C0"), QStringLiteral("--width"),
                  QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("16")})
                 .Status,
             0);
    // Redrawn by another program: the blank top left pixel of "A" (glyph
    // 0x41: row 4, column 1 of cells 9 x 17 with their grid line) inked.
    QProcess convert;
    // ImageMagick's convert edits the sheet in place; the test waits for it for up to 60 seconds.
    convert.start(QStringLiteral("convert"), {sheet, QStringLiteral("-fill"), QStringLiteral("black"), QStringLiteral("-draw"),
                                              QStringLiteral("point 9,68"), sheet});
    QVERIFY(convert.waitForFinished(60000) && convert.exitCode() == 0);

    // An import without --fix-checksums exits 0 but reports the broken ROM on stderr.
    const Run reported = Cli({QStringLiteral("import"), path, sheet});
    QCOMPARE(reported.Status, 0);
    QVERIFY2(reported.Error.startsWith(QStringLiteral("kavrelfont-cli: the write broke the PC option ROM at 00000000 (39936 bytes): "
                                                      "its bytes sum to ")),
             qPrintable(reported.Error));
    QVERIFY(reported.Error.endsWith(QStringLiteral(". --fix-checksums fixes it.\n")));
    // The report changes nothing: the ROM's sum stays broken on disk.
    QVERIFY(!PassesRomSum(FileBytes(path)));

    // From the same ROM once more, now with the fix.
    QVERIFY(WriteFileBytes(path, FileBytes(SeaBiosRom)));
    // The same sheet goes into a fresh copy of the ROM, this time with --fix-checksums.
    const Run fixed = Cli({QStringLiteral("import"), path, sheet, QStringLiteral("--fix-checksums")});
    QCOMPARE(fixed.Status, 0);
    // The last byte of the 39936-byte ROM is at 39935 = 0x9BFF.
    QVERIFY2(fixed.Error.endsWith(QStringLiteral("; fixed its last byte, at 00009BFF.\n")), qPrintable(fixed.Error));
    const QByteArray image = FileBytes(path);
    QVERIFY(PassesRomSum(image));
    // Both the glyph and the checksum byte changed, so the result differs from the installed ROM.
    QVERIFY(image != FileBytes(SeaBiosRom));
    // The plain checksum command agrees that the fixed image is valid.
    QCOMPARE(Cli({QStringLiteral("checksum"), path}).Status, 0);
}

void CliChecksumTest::transformReportsOrFixesTheCheckItBreaks_data()
{
    QTest::addColumn<bool>("fix");
    QTest::newRow("reported") << false;
    // The same transform runs twice, once only reported and once with --fix-checksums.
    QTest::newRow("fixed") << true;
}

void CliChecksumTest::transformReportsOrFixesTheCheckItBreaks()
{
    QFETCH(bool, fix);
    const QString path = CopyRom(QStringLiteral("vgabios-stdvga.bin"));
    QVERIFY(!path.isEmpty());
    // 0x77D0 - 0x73C0 = 0x410 = 0x41 * 16, so the inversion starts at glyph 0x41, "A", of the 8 x
    // 16 font.
    QStringList arguments{QStringLiteral("transform"), path, QStringLiteral("invert"), QStringLiteral("--at"), QStringLiteral("77D0"),
                          QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("16")};
    if (fix)
        arguments.append(QStringLiteral("--fix-checksums"));
    const Run run = Cli(arguments);
    // Both rows exit 0 and both name the broken ROM on stderr; only the fixed row also mends the
    // sum.
    QCOMPARE(run.Status, 0);
    QVERIFY2(run.Error.startsWith(QStringLiteral("kavrelfont-cli: the write broke the PC option ROM at 00000000 (39936 bytes)")),
             qPrintable(run.Error));
    const QByteArray image = FileBytes(path);
    // The glyph's 16 bytes changed in both rows.
    QVERIFY(image.mid(0x77D0, 16) != FileBytes(SeaBiosRom).mid(0x77D0, 16));
    // The sum passes exactly when --fix-checksums was given.
    QCOMPARE(PassesRomSum(image), fix);
    // The plain checksum command exits 0 for the fixed ROM and 1 for the one left broken.
    QCOMPARE(Cli({QStringLiteral("checksum"), path}).Status, fix ? 0 : 1);
}

void CliChecksumTest::importOfASheetThatBelongsElsewhereStops_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("changeByte");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    // Each row gives the target file name, whether to change a byte after the export, any extra
    // import options and the expected status.
    QTest::newRow("same image, unchanged") << "vgabios-stdvga.bin" << false << QStringList() << 0;
    // Changing one byte inside the exported font after the export makes the import stop with
    // status 1.
    QTest::newRow("bytes changed") << "vgabios-stdvga.bin" << true << QStringList() << 1;
    // The cirrus ROM does not hold the sheet's glyphs at 0x73C0, so the import stops unless
    // --force or an --at of its own is given.
    QTest::newRow("another file") << "vgabios-cirrus.bin" << false << QStringList() << 1;
    QTest::newRow("another file, --force") << "vgabios-cirrus.bin" << false << QStringList{QStringLiteral("--force")} << 0;
    // --at 7280 puts the sheet at another offset of the cirrus ROM, where the import goes ahead.
    QTest::newRow("another file, --at its own font")
        << "vgabios-cirrus.bin" << false << QStringList{QStringLiteral("--at"), QStringLiteral("7280")} << 0;
}

void CliChecksumTest::importOfASheetThatBelongsElsewhereStops()
{
    QFETCH(QString, target);
    QFETCH(bool, changeByte);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    const QString source = CopyRom(QStringLiteral("vgabios-stdvga.bin"));
    const QString sheet = Path(QStringLiteral("font.png"));
    QCOMPARE(Cli({QStringLiteral("export"), source, sheet, QStringLiteral("--at"), QStringLiteral("73C0"), QStringLiteral("--width"),
                  QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("16")})
                 .Status,
             0);
    // The stdvga target reuses the exported source file itself; any other name is copied from the
    // system folder into the temporary one.
    const QString path = target == QFileInfo(source).fileName()
                             ? source
                             : Path(target);
    if (path != source)
        QVERIFY(WriteFileBytes(path, FileBytes(QStringLiteral("/usr/share/seabios/") + target)));
    // 0x7E at 0x73C0 + 100 lands in glyph 6, row 4, since 100 = 6 * 16 + 4.
    if (changeByte)
        QVERIFY(PokeFileBytes(path, 0x73C0 + 100, QByteArray(1, '\x7E')));
    // Kept to show that a refused import writes nothing.
    const QByteArray before = FileBytes(path);

    const Run run = Cli(QStringList{QStringLiteral("import"), path, sheet} + options);
    QCOMPARE(run.Status, status);
    if (status == 1) {
        // The refusal names the offset, where the sheet came from and its geometry, and ends with
        // the two ways to go ahead.
        QVERIFY2(run.Error.startsWith(QStringLiteral("kavrelfont-cli: The image does not hold, at 000073C0, the glyphs this sheet "
                                                     "was exported from (vgabios-stdvga.bin, 256 glyphs ORD 8 × 16).")),
                 qPrintable(run.Error));
        QVERIFY(run.Error.endsWith(QStringLiteral("Give --at HEX to import elsewhere, or --force.\n")));
        QCOMPARE(FileBytes(path), before);
        return;
    }
    // Imported where it was told: the stdvga font's bytes there now.
    const qint64 at = options.contains(QStringLiteral("--at")) ? 0x7280 : 0x73C0;
    QCOMPARE(FileBytes(path).mid(at, 4096), FileBytes(SeaBiosRom).mid(0x73C0, 4096));
}

// Runs the tests under a QCoreApplication; no window system is needed.
QTEST_GUILESS_MAIN(CliChecksumTest)
#include "tst_clichecksum.moc"
