/*
 * Tests the checksum code in three stages: the named sums and CRCs against their check values for
 * "123456789", table-driven CRCs with free parameters, piecewise accumulation, name lookup, byte
 * serialisation, and checksums over ranges of an image file. The second stage finds option ROMs
 * and uImages in real files, checks them, breaks them with single-byte edits and applies the
 * planned fix. Each repair is confirmed both by CheckStructure and by an independent check: a
 * written-out ROM sum or mkimage -l. The last stage drives ChecksumWatch through Recognise,
 * Recheck and RecheckAll and reads which entries edits broke. Every test writes its images into a
 * fresh temporary folder that init creates.
 */
#include "core/image/checksums.h"
#include "support/testfiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <numeric>

using namespace kavrel;
using namespace kavrel::test;

// Registering these types lets the data tables below carry them as columns and lets QFETCH read
// them back.
Q_DECLARE_METATYPE(kavrel::ChecksumAlgorithm)
Q_DECLARE_METATYPE(kavrel::CrcParameters)

namespace {

// ROM tests expect the system ROM images at this fixed path; seaBiosRomsAreFoundValid fails with a
// message when one is missing.
const QString SeaBiosFolder = QStringLiteral("/usr/share/seabios/");

// Views the array's bytes as unsigned without copying, so the span is usable only while the
// QByteArray lives; callers pass temporaries that last to the end of the full expression. A
// QByteArray made from a string literal stops at its terminating zero, so Bytes("123456789")
// covers nine bytes.
std::span<const std::uint8_t> Bytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// The check an option ROM loader applies, written out on its own: the
// bytes of the length the ROM gives sum to 0 modulo 256.
bool PassesRomSum(const QByteArray& image, qsizetype offset)
{
    // The third header byte counts 512-byte blocks: 0x04 gives 2048 bytes, and 0 gives an empty
    // range whose sum is 0, leaving only the signature test to decide.
    const qsizetype length = static_cast<std::uint8_t>(image[offset + 2]) * 512;
    unsigned sum = 0;
    for (qsizetype index = offset; index < offset + length; ++index)
        sum += static_cast<std::uint8_t>(image[index]);
    // Both the 0x55 0xAA signature and the zero sum must hold; the sum grows in a wide unsigned
    // and is reduced only at the end, which leaves the same residue as adding modulo 256
    // throughout.
    return image.mid(offset, 2) == QByteArray("\x55\xAA", 2) && sum % 256 == 0;
}

} // namespace

// The checksum algorithms and the structures found in firmware images.
class ChecksumsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function, so each test starts with an empty folder, and
    // the previous folder is deleted when the pointer is reassigned.
    void init();

    // This group works only on bytes the tests make themselves and needs no outside files.
    void algorithmsGiveTheirCheckValues_data();
    void algorithmsGiveTheirCheckValues();
    void tableCrcGivesTheCatalogueValues_data();
    void tableCrcGivesTheCatalogueValues();
    void valuesDoNotDependOnHowTheBytesArrive_data();
    void valuesDoNotDependOnHowTheBytesArrive();
    void everyAlgorithmHasAUniqueName();
    void valueBytesTakeTheLowBytesInTheOrderAsked_data();
    void valueBytesTakeTheLowBytesInTheOrderAsked();
    void aStoredFieldReadsAsZeroInsideItsRange();
    void rangesOutsideTheImageAreRefused();
    void progressFollowsTheRangeAndStopsIt_data();
    void progressFollowsTheRangeAndStopsIt();

    // These tests need the system ROM files and the mkimage tool; structures found by
    // FindStructures are checked, edited and fixed through one ImageStream.
    void seaBiosRomsAreFoundValid_data();
    void seaBiosRomsAreFoundValid();
    void anEditBreaksTheRomSumAndTheFixRestoresIt();
    void romsInsideALargerImageAreFound();
    void strayRomSignaturesAreNotTakenForRoms_data();
    void strayRomSignaturesAreNotTakenForRoms();
    void aRomBrokenInTheFileIsStillListedAtOffsetZero();
    void mkimageUImagesAreFoundValid();
    void anEditBreaksTheUImageDataCrcAndTheFixRestoresIt_data();
    void anEditBreaksTheUImageDataCrcAndTheFixRestoresIt();
    void aUImageRunningPastTheEndIsNotTaken();

    // The watch tests edit a ROM and follow which entries Recheck reports as broken.
    void watchAnnouncesABreakOnceUntilItIsValidAgain();
    void watchLeavesChecksBrokenAtOpenAlone();
    void watchRechecksOnlyTheStructuresAWriteTouches();

private:
    QString MakeImage(const QString& name, const QByteArray& bytes);
    QString MakeUImage(const QByteArray& data);
    void Apply(ImageStream& image, const ChecksumFix& fix);

    // Owns the current test's folder; everything MakeImage and MakeUImage write lives in it and
    // goes with it.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void ChecksumsTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

QString ChecksumsTest::MakeImage(const QString& name, const QByteArray& bytes)
{
    const QString path = m_folder->filePath(name);
    // An empty path tells the caller the write failed.
    if (!WriteFileBytes(path, bytes))
        return QString();
    return path;
}

QString ChecksumsTest::MakeUImage(const QByteArray& data)
{
    const QString dataPath = MakeImage(QStringLiteral("data.bin"), data);
    const QString path = m_folder->filePath(QStringLiteral("uImage"));
    QProcess mkimage;
    // Builds an uncompressed ARM Linux kernel image with load and entry address 0x8000 and the
    // name "test kernel", which MkimageVerifies looks for. The uImage tests assume the result is a
    // 64-byte header followed by the data.
    mkimage.start(QStringLiteral("mkimage"), {QStringLiteral("-A"), QStringLiteral("arm"), QStringLiteral("-O"),
                                             QStringLiteral("linux"), QStringLiteral("-T"), QStringLiteral("kernel"),
                                             QStringLiteral("-C"), QStringLiteral("none"), QStringLiteral("-a"),
                                             QStringLiteral("0x8000"), QStringLiteral("-e"), QStringLiteral("0x8000"),
                                             QStringLiteral("-n"), QStringLiteral("test kernel"), QStringLiteral("-d"),
                                             dataPath, path});
    // A failed start, a run over 30 seconds or a nonzero exit all give an empty path, which
    // mkimageUImagesAreFoundValid reports with its message.
    if (!mkimage.waitForFinished(30000) || mkimage.exitCode() != 0)
        return QString();
    return path;
}

void ChecksumsTest::Apply(ImageStream& image, const ChecksumFix& fix)
{
    // A failing QVERIFY here returns only from this helper; callers go on, and the check after the
    // call catches the bad write.
    QVERIFY(image.Write(fix.Offset, fix.Bytes));
}

// mkimage -l names the image only when both its CRCs verify.
static bool MkimageVerifies(const QString& path)
{
    QProcess mkimage;
    mkimage.start(QStringLiteral("mkimage"), {QStringLiteral("-l"), path});
    // A timeout or a failed start counts as not verified.
    return mkimage.waitForFinished(30000) && mkimage.readAllStandardOutput().contains("Image Name:   test kernel");
}

void ChecksumsTest::algorithmsGiveTheirCheckValues_data()
{
    QTest::addColumn<ChecksumAlgorithm>("algorithm");
    QTest::addColumn<quint32>("check");
    // The catalogue's check values for "123456789"; the sums worked out by
    // hand (0x31 + ... + 0x39 = 0x1DD, words padded with zero bytes).
    QTest::newRow("sum8") << ChecksumAlgorithm::Sum8 << quint32{0xDD};
    // Sum8Zero is the byte that brings the total to zero: 0x100 - 0xDD = 0x23.
    QTest::newRow("sum8-zero") << ChecksumAlgorithm::Sum8Zero << quint32{0x23};
    // Little-endian words: 0x3231 + 0x3433 + 0x3635 + 0x3837 + 0x0039 = 0xD509.
    QTest::newRow("sum16le") << ChecksumAlgorithm::Sum16Le << quint32{0xD509};
    // Big-endian words: 0x3132 + 0x3334 + 0x3536 + 0x3738 + 0x3900 = 0x109D4, kept to 16 bits as
    // 0x09D4, so overflow wraps.
    QTest::newRow("sum16be") << ChecksumAlgorithm::Sum16Be << quint32{0x09D4};
    // 0x34333231 + 0x38373635 + 0x00000039 = 0x6C6A689F.
    QTest::newRow("sum32le") << ChecksumAlgorithm::Sum32Le << quint32{0x6C6A689F};
    QTest::newRow("sum32be") << ChecksumAlgorithm::Sum32Be << quint32{0x9F686A6C};
    QTest::newRow("crc16-ccitt-false") << ChecksumAlgorithm::Crc16CcittFalse << quint32{0x29B1};
    QTest::newRow("crc16-arc") << ChecksumAlgorithm::Crc16Arc << quint32{0xBB3D};
    QTest::newRow("crc16-xmodem") << ChecksumAlgorithm::Crc16Xmodem << quint32{0x31C3};
    QTest::newRow("crc32") << ChecksumAlgorithm::Crc32 << quint32{0xCBF43926};
    QTest::newRow("crc32c") << ChecksumAlgorithm::Crc32c << quint32{0xE3069283};
    QTest::newRow("adler32") << ChecksumAlgorithm::Adler32 << quint32{0x091E01DE};
}

void ChecksumsTest::algorithmsGiveTheirCheckValues()
{
    QFETCH(ChecksumAlgorithm, algorithm);
    QFETCH(quint32, check);
    // Each result is compared as a 32-bit number whatever the algorithm's width, so narrow results
    // must come back with the high bits clear.
    QCOMPARE(ComputeChecksum(algorithm, Bytes("123456789")), check);
}

void ChecksumsTest::tableCrcGivesTheCatalogueValues_data()
{
    QTest::addColumn<CrcParameters>("parameters");
    QTest::addColumn<quint32>("check");
    // Widths and reflections the named algorithms do not use.
    QTest::newRow("CRC-8/SMBUS") << CrcParameters{8, 0x07, 0x00, false, false, 0x00} << quint32{0xF4};
    QTest::newRow("CRC-8/MAXIM-DOW") << CrcParameters{8, 0x31, 0x00, true, true, 0x00} << quint32{0xA1};
    QTest::newRow("CRC-16/KERMIT") << CrcParameters{16, 0x1021, 0x0000, true, true, 0x0000} << quint32{0x2189};
    QTest::newRow("CRC-16/MODBUS") << CrcParameters{16, 0x8005, 0xFFFF, true, true, 0x0000} << quint32{0x4B37};
    QTest::newRow("CRC-24/OPENPGP") << CrcParameters{24, 0x864CFB, 0xB704CE, false, false, 0} << quint32{0x21CF02};
    // These are the parameters of the named Crc32, so the table version must give the same
    // 0xCBF43926.
    QTest::newRow("CRC-32/ISO-HDLC as zlib")
        << CrcParameters{32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF} << quint32{0xCBF43926};
    QTest::newRow("CRC-32/BZIP2") << CrcParameters{32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0xFFFFFFFF}
                                  << quint32{0xFC891918};
    // MPEG-2 is BZIP2 without the final XOR: 0xFC891918 ^ 0xFFFFFFFF = 0x0376E6E7. JAMCRC relates
    // to 0xCBF43926 in the same way.
    QTest::newRow("CRC-32/MPEG-2") << CrcParameters{32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0} << quint32{0x0376E6E7};
    QTest::newRow("CRC-32/JAMCRC") << CrcParameters{32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0} << quint32{0x340BC6D9};
}

void ChecksumsTest::tableCrcGivesTheCatalogueValues()
{
    QFETCH(CrcParameters, parameters);
    QFETCH(quint32, check);
    // Value is read straight after one Update, so it must already include output reflection and
    // the final XOR.
    TableCrc crc(parameters);
    crc.Update(Bytes("123456789"));
    QCOMPARE(crc.Value(), check);
}

void ChecksumsTest::valuesDoNotDependOnHowTheBytesArrive_data()
{
    QTest::addColumn<ChecksumAlgorithm>("algorithm");
    // Rows come from ChecksumAlgorithms(), so an algorithm added to that list is tested here
    // without touching this table.
    for (const ChecksumAlgorithmInfo& info : ChecksumAlgorithms())
        QTest::newRow(std::string(info.Name).c_str()) << info.Algorithm;
}

void ChecksumsTest::valuesDoNotDependOnHowTheBytesArrive()
{
    QFETCH(ChecksumAlgorithm, algorithm);
    // 1001 bytes make the pieces end unevenly: 3-byte pieces leave a last piece of 2 and 500-byte
    // pieces a last piece of 1, while 7 divides it exactly into 143 pieces.
    const QByteArray bytes = PatternBytes(1001);
    const std::uint32_t whole = ComputeChecksum(algorithm, Bytes(bytes));
    // Pieces of odd lengths cut words of the sums across their ends.
    for (const int piece : {1, 3, 7, 500}) {
        ChecksumAccumulator accumulator(algorithm);
        for (qsizetype done = 0; done < bytes.size(); done += piece)
            accumulator.Update(Bytes(bytes.mid(done, piece)));
        QCOMPARE(accumulator.Value(), whole);
    }
}

void ChecksumsTest::everyAlgorithmHasAUniqueName()
{
    for (const ChecksumAlgorithmInfo& info : ChecksumAlgorithms()) {
        // Each name must give back its own algorithm; two algorithms sharing a name would make one
        // of these round trips fail.
        QCOMPARE(AlgorithmNamed(info.Name), std::optional(info.Algorithm));
        QCOMPARE(InfoOf(info.Algorithm).Name, info.Name);
    }
    // A name missing from the list yields no algorithm rather than a default.
    QCOMPARE(AlgorithmNamed("crc33"), std::nullopt);
}

void ChecksumsTest::valueBytesTakeTheLowBytesInTheOrderAsked_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<QByteArray>("expected");
    // 0xCBF43926 is the CRC-32 check value; little-endian order starts from its lowest byte.
    QTest::newRow("4 le") << 4 << false << QByteArray("\x26\x39\xF4\xCB", 4);
    QTest::newRow("4 be") << 4 << true << QByteArray("\xCB\xF4\x39\x26", 4);
    // Width 2 keeps only the low half, 0x3926, and its two bytes then follow the order asked.
    QTest::newRow("2 le") << 2 << false << QByteArray("\x26\x39", 2);
    QTest::newRow("2 be") << 2 << true << QByteArray("\x39\x26", 2);
    // A single byte has no order, so 0x26 is expected whatever the flag says.
    QTest::newRow("1") << 1 << true << QByteArray("\x26", 1);
}

void ChecksumsTest::valueBytesTakeTheLowBytesInTheOrderAsked()
{
    QFETCH(int, width);
    QFETCH(bool, bigEndian);
    QFETCH(QByteArray, expected);
    const std::vector<std::uint8_t> bytes = ValueBytes(0xCBF43926, width, bigEndian);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), expected);
}

void ChecksumsTest::aStoredFieldReadsAsZeroInsideItsRange()
{
    const QString path = MakeImage(QStringLiteral("fw.bin"), QByteArray("123456789XXXX", 13));
    const auto image = ImageStream::OpenForReading(Native(path));
    QVERIFY(image);
    // The four X stand where the CRC is stored; zeroed, the range reads as
    // the digits and four zero bytes.
    const auto withField = ComputeOverImage(*image, ChecksumAlgorithm::Crc32, {0, 13}, ByteSpan{9, 4});
    QCOMPARE(withField, std::optional(ComputeChecksum(ChecksumAlgorithm::Crc32, Bytes(QByteArray("123456789\0\0\0\0", 13)))));
    // Sum8Zero over the zeroed range equals its value for the digits alone, 0x23, because zero
    // bytes add nothing.
    QCOMPARE(ComputeOverImage(*image, ChecksumAlgorithm::Sum8Zero, {0, 13}, ByteSpan{9, 4}), std::optional(0x23u));
}

void ChecksumsTest::progressFollowsTheRangeAndStopsIt_data()
{
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<QList<qint64>>("reports");

    constexpr qint64 MiB = 1 << 20;
    // 2.5 MiB from offset 7: reported before the first piece and after each.
    QTest::newRow("to the end") << -1 << QList<qint64>{0, MiB, 2 * MiB, 5 * MiB / 2};
    // The callback stops the run when the index of the report just made equals stopAfter; 0 stops
    // at the report made before the first piece.
    QTest::newRow("stopped before the first piece") << 0 << QList<qint64>{0};
    QTest::newRow("stopped after the second piece") << 2 << QList<qint64>{0, MiB, 2 * MiB};
    // Stopping at the final report still discards the value: every row with stopAfter of 0 or more
    // expects no result.
    QTest::newRow("stopped after the last piece") << 3 << QList<qint64>{0, MiB, 2 * MiB, 5 * MiB / 2};
}

void ChecksumsTest::progressFollowsTheRangeAndStopsIt()
{
    QFETCH(int, stopAfter);
    QFETCH(QList<qint64>, reports);
    const QByteArray bytes = PatternBytes(3 << 20);
    const QString path = MakeImage(QStringLiteral("fw.bin"), bytes);
    const auto image = ImageStream::OpenForReading(Native(path));
    QVERIFY(image);
    // 2.5 MiB from offset 7 fits in the 3 MiB image; done counts from the range start, not from
    // the start of the file.
    const ByteSpan range{7, 5 << 19};
    QList<qint64> seen;
    const auto value = ComputeOverImage(*image, ChecksumAlgorithm::Crc32, range, std::nullopt,
                                        [&](std::int64_t done, std::int64_t total) {
                                            seen.append(done);
                                            // Returning false for any total other than the range
                                            // length cuts the report list short, so a wrong total
                                            // shows up as a list mismatch.
                                            return total == range.Length && seen.size() - 1 != stopAfter;
                                        });
    QCOMPARE(seen, reports);
    // -1 never matches a report index, so only that row runs to the end, and its value must equal
    // the checksum of the same bytes taken directly.
    if (stopAfter < 0)
        QCOMPARE(value, std::optional(ComputeChecksum(ChecksumAlgorithm::Crc32, Bytes(bytes.mid(7, 5 << 19)))));
    else
        QCOMPARE(value, std::nullopt);
}

void ChecksumsTest::rangesOutsideTheImageAreRefused()
{
    const QString path = MakeImage(QStringLiteral("fw.bin"), PatternBytes(100));
    const auto image = ImageStream::OpenForReading(Native(path));
    QVERIFY(image);
    // The image holds 100 bytes; 90 + 11 ends one byte past it and is refused.
    QCOMPARE(ComputeOverImage(*image, ChecksumAlgorithm::Sum8, {90, 11}), std::nullopt);
    // A negative offset is refused even though the range would end inside the image.
    QCOMPARE(ComputeOverImage(*image, ChecksumAlgorithm::Sum8, {-1, 10}), std::nullopt);
    // A range ending exactly at the image end is accepted.
    QVERIFY(ComputeOverImage(*image, ChecksumAlgorithm::Sum8, {90, 10}));
    // An empty range at the end is accepted; CRC-32 of no bytes is 0, because the final XOR
    // cancels the initial 0xFFFFFFFF.
    QCOMPARE(ComputeOverImage(*image, ChecksumAlgorithm::Crc32, {100, 0}), std::optional(0u));
}

void ChecksumsTest::seaBiosRomsAreFoundValid_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"vgabios-stdvga.bin", "vgabios-cirrus.bin", "vgabios-bochs-display.bin", "bios-256k.bin"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void ChecksumsTest::seaBiosRomsAreFoundValid()
{
    QFETCH(QString, name);
    const QString path = SeaBiosFolder + name;
    // A missing ROM file makes the test fail with a message rather than skip.
    QVERIFY2(QFile::exists(path), "Debian's seabios package is installed by scripts/build.sh");
    const auto image = ImageStream::OpenForReading(Native(path));
    QVERIFY(image);
    const std::vector<ChecksumStructure> found = FindStructures(*image);
    if (name.startsWith(QLatin1String("bios"))) {
        // The system BIOS is no option ROM and carries none at a block start.
        QVERIFY(found.empty());
        return;
    }
    // Each VGA ROM must give exactly one option ROM that starts at byte 0 and covers the whole
    // file.
    QCOMPARE(found.size(), std::size_t{1});
    QCOMPARE(found[0].Kind, StructureKind::OptionRom);
    QCOMPARE(found[0].Extent.Offset, 0);
    QCOMPARE(found[0].Extent.Length, QFile(path).size());
    // The state must be present and the shipped ROM must pass.
    const auto state = CheckStructure(*image, found[0]);
    QVERIFY(state && state->IsValid());
}

void ChecksumsTest::anEditBreaksTheRomSumAndTheFixRestoresIt()
{
    const QByteArray rom = FileBytes(SeaBiosFolder + QStringLiteral("vgabios-stdvga.bin"));
    QVERIFY(!rom.isEmpty());
    // The test works on a copy opened with Open rather than OpenForReading, so it can write to it.
    const QString path = MakeImage(QStringLiteral("vgabios-stdvga.bin"), rom);
    auto image = ImageStream::Open(Native(path));
    QVERIFY(image);
    const ChecksumStructure structure = FindStructures(*image).at(0);
    // A pixel of the 8 x 16 font: one bit of one byte.
    const std::uint8_t edited = static_cast<std::uint8_t>(rom[0x73C0 + 0x41 * 16 + 3] ^ 0x10);
    QVERIFY(image->WriteImageByte(0x73C0 + 0x41 * 16 + 3, edited));
    const auto broken = CheckStructure(*image, structure);
    QVERIFY(broken && !broken->IsValid());
    // The file is read back from disk and checked against the written-out loader rule, so the edit
    // must have reached the file.
    QVERIFY(!PassesRomSum(FileBytes(path), 0));

    const auto fix = PlanFix(*image, structure);
    QVERIFY(fix);
    // The planned fix is a single byte, the ROM's last, and the loader rule below confirms that it
    // brings the sum back to zero.
    QCOMPARE(fix->Offset, rom.size() - 1);
    QCOMPARE(fix->Bytes.size(), std::size_t{1});
    Apply(*image, *fix);
    QVERIFY(CheckStructure(*image, structure)->IsValid());
    const QByteArray fixed = FileBytes(path);
    QVERIFY(PassesRomSum(fixed, 0));
    // Only the edited byte and the last one differ from the ROM.
    int changed = 0;
    for (qsizetype index = 0; index < rom.size(); ++index)
        changed += rom[index] != fixed[index];
    // Exactly two bytes may differ, the edited one and the compensating last one; a fix that
    // rewrote any other byte would fail here.
    QCOMPARE(changed, 2);
}

void ChecksumsTest::romsInsideALargerImageAreFound()
{
    // A flash dump: data, the VGA ROM at a block boundary, data, the
    // cirrus ROM right after it.
    const QByteArray first = FileBytes(SeaBiosFolder + QStringLiteral("vgabios-stdvga.bin"));
    const QByteArray second = FileBytes(SeaBiosFolder + QStringLiteral("vgabios-cirrus.bin"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    // 0x1000 bytes of 0xFF put the first ROM on a block start. The second ROM follows with no gap,
    // and the pattern bytes after it must yield nothing.
    const QByteArray dump = QByteArray(0x1000, '\xFF') + first + second + PatternBytes(0x3000);
    const QString path = MakeImage(QStringLiteral("flash.bin"), dump);
    const auto image = ImageStream::OpenForReading(Native(path));
    QVERIFY(image);
    const std::vector<ChecksumStructure> found = FindStructures(*image);
    // Exactly two structures, in file order, each with its own length rather than one running to
    // the image end.
    QCOMPARE(found.size(), std::size_t{2});
    QCOMPARE(found[0].Extent.Offset, 0x1000);
    QCOMPARE(found[0].Extent.Length, first.size());
    QCOMPARE(found[1].Extent.Offset, 0x1000 + first.size());
    QCOMPARE(found[1].Extent.Length, second.size());
}

void ChecksumsTest::strayRomSignaturesAreNotTakenForRoms_data()
{
    QTest::addColumn<QByteArray>("image");
    QByteArray noPci = PatternBytes(0x4000);
    // The header claims four blocks, 2048 bytes, at 0x800, a block start inside the image.
    noPci.replace(0x800, 3, QByteArray("\x55\xAA\x04", 3));
    // A valid sum without PCI data would be taken; this one is off by one.
    unsigned sum = 0;
    for (int index = 0x800; index < 0x800 + 4 * 512; ++index)
        sum += static_cast<std::uint8_t>(noPci[index]);
    // Subtracting the sum and adding one makes the range sum 1 modulo 256: the new total is sum -
    // old + (old - sum + 1).
    noPci[0x800 + 4 * 512 - 1] = static_cast<char>(noPci[0x800 + 4 * 512 - 1] - sum % 256 + 1);
    QTest::newRow("inner, no PCI data, sum wrong") << noPci;
    QByteArray offBoundary = PatternBytes(0x4000);
    // 0x801 is one byte off the 512-byte grid.
    offBoundary.replace(0x801, 3, QByteArray("\x55\xAA\x04", 3));
    QTest::newRow("off a block boundary") << offBoundary;
    QByteArray pastEnd = PatternBytes(0x4000);
    // 0x40 blocks make 32 KiB, twice the 16 KiB image.
    pastEnd.replace(0, 3, QByteArray("\x55\xAA\x40", 3));
    QTest::newRow("longer than the image") << pastEnd;
    QByteArray empty = PatternBytes(0x4000);
    // A block count of zero claims an empty ROM.
    empty.replace(0, 3, QByteArray("\x55\xAA\x00", 3));
    QTest::newRow("no blocks") << empty;
}

void ChecksumsTest::strayRomSignaturesAreNotTakenForRoms()
{
    QFETCH(QByteArray, image);
    const QString path = MakeImage(QStringLiteral("data.bin"), image);
    const auto stream = ImageStream::OpenForReading(Native(path));
    QVERIFY(stream);
    QVERIFY(FindStructures(*stream).empty());
}

void ChecksumsTest::aRomBrokenInTheFileIsStillListedAtOffsetZero()
{
    QByteArray rom = FileBytes(SeaBiosFolder + QStringLiteral("vgabios-stdvga.bin"));
    // Adding 5 to one byte moves the sum from 0 to 5 modulo 256, the Actual value expected below.
    rom[100] = static_cast<char>(rom[100] + 5);
    const QString path = MakeImage(QStringLiteral("rom.bin"), rom);
    const auto image = ImageStream::OpenForReading(Native(path));
    QVERIFY(image);
    const std::vector<ChecksumStructure> found = FindStructures(*image);
    // Unlike the inner signature with a wrong sum, a ROM at offset 0 is listed despite its bad
    // sum.
    QCOMPARE(found.size(), std::size_t{1});
    const auto state = CheckStructure(*image, found[0]);
    QVERIFY(state);
    // An option ROM carries one check, its byte sum, which is expected to be 0.
    QCOMPARE(state->Checks.size(), std::size_t{1});
    QCOMPARE(state->Checks[0].Actual, 5u);
    QCOMPARE(state->Checks[0].Expected, 0u);
}

void ChecksumsTest::mkimageUImagesAreFoundValid()
{
    const QString path = MakeUImage(PatternBytes(5000));
    QVERIFY2(!path.isEmpty(), "mkimage (Debian's u-boot-tools) is installed by scripts/build.sh");
    const auto image = ImageStream::OpenForReading(Native(path));
    QVERIFY(image);
    const std::vector<ChecksumStructure> found = FindStructures(*image);
    QCOMPARE(found.size(), std::size_t{1});
    QCOMPARE(found[0].Kind, StructureKind::UImage);
    // The extent spans the 64-byte header and the 5000 data bytes.
    QCOMPARE(found[0].Extent.Length, 64 + 5000);
    const auto state = CheckStructure(*image, found[0]);
    QVERIFY(state);
    // An untouched mkimage output has two checks, and both must pass.
    QCOMPARE(state->Checks.size(), std::size_t{2});
    QVERIFY(state->IsValid());
}

void ChecksumsTest::anEditBreaksTheUImageDataCrcAndTheFixRestoresIt_data()
{
    QTest::addColumn<qint64>("offset");
    // Offsets count from the file start, so 64 + n is data byte n and 64 + 4999 is the last one.
    QTest::newRow("data") << qint64{64 + 1234};
    QTest::newRow("last data byte") << qint64{64 + 4999};
    // The name (past its text) is in the header: only the header CRC breaks.
    QTest::newRow("header name") << qint64{60};
}

void ChecksumsTest::anEditBreaksTheUImageDataCrcAndTheFixRestoresIt()
{
    QFETCH(qint64, offset);
    const QString path = MakeUImage(PatternBytes(5000));
    QVERIFY(!path.isEmpty());
    // mkimage must accept the untouched image, so any later rejection comes from the edit.
    QVERIFY(MkimageVerifies(path));
    auto image = ImageStream::Open(Native(path));
    QVERIFY(image);
    const ChecksumStructure structure = FindStructures(*image).at(0);
    // XOR with 0x20 changes whatever byte is there, so the edit is a real change at every offset.
    QVERIFY(image->WriteImageByte(offset, static_cast<std::uint8_t>(*image->ReadImageByte(offset) ^ 0x20)));
    const auto broken = CheckStructure(*image, structure);
    QVERIFY(broken && !broken->IsValid());
    // Checks[1] is the data CRC: it stays valid only when the edit is inside the 64-byte header.
    QCOMPARE(broken->Checks[1].IsValid(), offset < 64);
    QVERIFY(!MkimageVerifies(path));

    const auto fix = PlanFix(*image, structure);
    QVERIFY(fix);
    // One 24-byte write from header byte 4 to byte 27 covers both CRC fields of the uImage header,
    // at 4 and 24, so every row gets the same fix. The header CRC covers the data CRC field, so it
    // has to be worked out after the new data CRC.
    QCOMPARE(fix->Offset, 4);
    QCOMPARE(fix->Bytes.size(), std::size_t{24});
    Apply(*image, *fix);
    QVERIFY(CheckStructure(*image, structure)->IsValid());
    // mkimage accepting the file again shows that the fix matches the format and not only this
    // library's own check.
    QVERIFY(MkimageVerifies(path));
}

void ChecksumsTest::aUImageRunningPastTheEndIsNotTaken()
{
    const QString path = MakeUImage(PatternBytes(5000));
    QVERIFY(!path.isEmpty());
    // Cut one byte short, the header still claims 5000 data bytes, so the image is dropped rather
    // than listed as broken.
    QVERIFY(QFile::resize(path, 64 + 4999));
    const auto image = ImageStream::OpenForReading(Native(path));
    QVERIFY(image);
    QVERIFY(FindStructures(*image).empty());
}

void ChecksumsTest::watchAnnouncesABreakOnceUntilItIsValidAgain()
{
    const QString path = MakeImage(QStringLiteral("rom.bin"), FileBytes(SeaBiosFolder + QStringLiteral("vgabios-stdvga.bin")));
    auto image = ImageStream::Open(Native(path));
    QVERIFY(image);
    ChecksumWatch watch;
    // Recognise lists the structures once; later calls refer to them by their index in Entries.
    watch.Recognise(*image);
    QCOMPARE(watch.Entries().size(), std::size_t{1});
    QVERIFY(watch.Entries()[0].ValidAtOpen());
    QVERIFY(watch.TakeNewlyBroken().empty());

    const std::uint8_t old = *image->ReadImageByte(0x7500);
    QVERIFY(image->WriteImageByte(0x7500, old ^ 1));
    // Recheck is told which spans were written, as {offset, length} pairs.
    watch.Recheck(*image, {{0x7500, 1}});
    // TakeNewlyBroken gives index 0 once, and BrokenByEdits keeps listing it while it stays
    // broken.
    QCOMPARE(watch.TakeNewlyBroken(), std::vector<std::size_t>{0});
    QCOMPARE(watch.BrokenByEdits(), std::vector<std::size_t>{0});
    // A second edit of the broken ROM is not announced again.
    QVERIFY(image->WriteImageByte(0x7501, 0));
    watch.Recheck(*image, {{0x7501, 1}});
    QVERIFY(watch.TakeNewlyBroken().empty());
    QCOMPARE(watch.BrokenByEdits(), std::vector<std::size_t>{0});

    const auto fix = PlanFix(*image, watch.Entries()[0].Structure);
    QVERIFY(fix);
    Apply(*image, *fix);
    // The ROM fix is a single byte, so one byte from its offset covers the write.
    watch.Recheck(*image, {{fix->Offset, 1}});
    QVERIFY(watch.BrokenByEdits().empty());
    // Broken again after the fix: heard of again.
    QVERIFY(image->WriteImageByte(0x7500, old));
    watch.Recheck(*image, {{0x7500, 1}});
    // After the fix, writing the old byte back leaves the sum off by the fix's change, so the ROM
    // breaks anew and is announced again.
    QCOMPARE(watch.TakeNewlyBroken(), std::vector<std::size_t>{0});
}

void ChecksumsTest::watchLeavesChecksBrokenAtOpenAlone()
{
    QByteArray rom = FileBytes(SeaBiosFolder + QStringLiteral("vgabios-stdvga.bin"));
    rom[100] = static_cast<char>(rom[100] + 1);
    const QString path = MakeImage(QStringLiteral("rom.bin"), rom);
    auto image = ImageStream::Open(Native(path));
    QVERIFY(image);
    ChecksumWatch watch;
    watch.Recognise(*image);
    QCOMPARE(watch.Entries().size(), std::size_t{1});
    // Adding 1 to byte 100 leaves the sum at 1, so the ROM is broken at open.
    QVERIFY(!watch.Entries()[0].ValidAtOpen());
    QVERIFY(image->WriteImageByte(0x7500, 0x42));
    watch.Recheck(*image, {{0x7500, 1}});
    // A ROM already broken at open appears in neither list after a further edit.
    QVERIFY(watch.TakeNewlyBroken().empty());
    QVERIFY(watch.BrokenByEdits().empty());
}

void ChecksumsTest::watchRechecksOnlyTheStructuresAWriteTouches()
{
    const QByteArray rom = FileBytes(SeaBiosFolder + QStringLiteral("vgabios-stdvga.bin"));
    // The ROM starts at 0x1000, with 0x1000 zero bytes on each side.
    const QString path = MakeImage(QStringLiteral("flash.bin"), QByteArray(0x1000, '\0') + rom + QByteArray(0x1000, '\0'));
    auto image = ImageStream::Open(Native(path));
    QVERIFY(image);
    ChecksumWatch watch;
    watch.Recognise(*image);
    QCOMPARE(watch.Entries().size(), std::size_t{1});
    // Bytes before and after the ROM are no part of its sum.
    QVERIFY(image->WriteImageByte(0xFFF, 1));
    QVERIFY(image->WriteImageByte(0x1000 + rom.size(), 1));
    // 0xFFF is the last byte before the ROM and 0x1000 + rom.size() the first after it.
    watch.Recheck(*image, {{0xFFF, 1}, {0x1000 + rom.size(), 1}});
    QVERIFY(watch.Entries()[0].ValidNow());
    // A write the watch is not told of stays unseen until a full check.
    QVERIFY(image->WriteImageByte(0x1000 + 600, 1));
    // The span {0, 0x1000} ends just before the ROM, so the ROM is not rechecked and keeps its
    // earlier result.
    watch.Recheck(*image, {{0, 0x1000}});
    QVERIFY(watch.Entries()[0].ValidNow());
    // RecheckAll checks the ROM regardless of spans and catches the write it was not told of.
    watch.RecheckAll(*image);
    QCOMPARE(watch.BrokenByEdits(), std::vector<std::size_t>{0});
}

// Runs the slots without a GUI application; the moc output included below is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(ChecksumsTest)
#include "tst_checksums.moc"
