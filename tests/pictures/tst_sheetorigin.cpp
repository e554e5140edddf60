/*
 * Checks the origin a font sheet records when BuildSheet is given an image name: ReadSheetPng
 * reads back that name and a CRC-32 of the exported glyph bytes from the PNG's text, and
 * CheckSheetOrigin compares the record with an image opened for reading, returning an empty string
 * when it accepts and a message when it refuses. The CRC is checked against gzip's trailer, and
 * the record's survival through another program against the convert tool. Each test gets its own
 * temporary folder for the files it writes.
 */
#include "core/image/imagestream.h"
#include "pictures/fontsheet.h"
#include "pictures/sheetorigin.h"
#include "support/testfiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::test;

// A sheet's record of where it was exported from, and the check an import
// makes with it.
class SheetOriginTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void exportedSheetsNameTheirOrigin();
    void importGuard_data();
    void importGuard();
    void aSheetWithoutAnImageNameCarriesNoOrigin();
    void aDamagedCrcTextIsRefused();
    void imageMagickKeepsTheOrigin();

private:
    // Joins a name onto this test's temporary folder.
    QString Path(const QString& name) const { return m_folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

// The sheet covers 16 glyphs of Ordinary(1, 16) at 0x100, 256 bytes, so the tests export bytes
// 0x100 to 0x1FF; the messages below show it as "at 00000100" and "16 glyphs".
const FontSheet Font{GlyphGeometry::Ordinary(1, 16), 0x100, 16, 16, 1};

// A view over the array's bytes, not a copy; a temporary from mid passed here lives until the end
// of the full expression, which covers the call it feeds.
std::span<const std::uint8_t> Bytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

} // namespace

void SheetOriginTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void SheetOriginTest::exportedSheetsNameTheirOrigin()
{
    const QByteArray image = PatternBytes(0x400);
    // Only 0x100 to 0x1FF of the 1 KiB pattern is exported, under the name rom.bin.
    const QImage sheet = BuildSheet(Font, Bytes(image.mid(0x100, 256)), QStringLiteral("rom.bin"));
    const SheetContents contents = ReadSheetPng(PngBytes(sheet), std::nullopt);
    QVERIFY2(contents.IsValid(), qPrintable(contents.Error));
    QVERIFY(contents.Origin);
    QCOMPARE(contents.Origin->ImageName, QStringLiteral("rom.bin"));
    // The CRC-32 of the exported bytes, as gzip computes it: the last 8
    // bytes of a gzip file are that CRC and the length, little-endian.
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
    QVERIFY(gzip.waitForStarted());
    gzip.write(image.mid(0x100, 256));
    gzip.closeWriteChannel();
    QVERIFY(gzip.waitForFinished(30000));
    const QByteArray tail = gzip.readAllStandardOutput().right(8);
    QCOMPARE(tail.size(), 8);
    // Assembles the first four trailer bytes low byte first, so bytes 78 56 34 12 would give
    // 0x12345678.
    const quint32 crc = quint32(quint8(tail[0])) | quint32(quint8(tail[1])) << 8 | quint32(quint8(tail[2])) << 16
        | quint32(quint8(tail[3])) << 24;
    QCOMPARE(contents.Origin->Crc, crc);
    // The PNG text holds the CRC as 8 upper-case hexadecimal digits, zero-padded on the left.
    QCOMPARE(sheet.text(QStringLiteral("Source CRC-32")), QString::number(crc, 16).toUpper().rightJustified(8, QLatin1Char('0')));
}

void SheetOriginTest::importGuard_data()
{
    QTest::addColumn<QString>("imageName");
    QTest::addColumn<qint64>("changedAt");
    QTest::addColumn<QString>("message");
    // changedAt −1 leaves the bytes alone; otherwise the byte there is inverted before the image
    // file is written.
    QTest::newRow("same image, unchanged") << "rom.bin" << qint64{-1} << QString();
    // 0x200 is the first byte after the exported 0x100 to 0x1FF, so changing it is accepted; 0x1FF
    // is the last byte inside, so changing it is refused.
    QTest::newRow("bytes outside the sheet changed") << "rom.bin" << qint64{0x200} << QString();
    QTest::newRow("a glyph changed")
        << "rom.bin" << qint64{0x1FF}
        << "The image does not hold, at 00000100, the glyphs this sheet was exported from (rom.bin, 16 glyphs ORD 8 × 16).";
    // Identical bytes under another file name are still refused, and the message then adds the
    // image's own name.
    QTest::newRow("another file")
        << "other.bin" << qint64{-1}
        << "The image does not hold, at 00000100, the glyphs this sheet was exported from (rom.bin, 16 glyphs ORD 8 × 16). "
           "This image is other.bin.";
}

void SheetOriginTest::importGuard()
{
    QFETCH(QString, imageName);
    QFETCH(qint64, changedAt);
    QFETCH(QString, message);
    QByteArray bytes = PatternBytes(0x400);
    const SheetContents contents =
        ReadSheetPng(PngBytes(BuildSheet(Font, Bytes(bytes.mid(0x100, 256)), QStringLiteral("rom.bin"))), std::nullopt);
    QVERIFY(contents.IsValid());
    if (changedAt >= 0)
        bytes[changedAt] = static_cast<char>(~bytes[changedAt]);
    QVERIFY(WriteFileBytes(Path(imageName), bytes));
    const auto image = ImageStream::OpenForReading(Native(Path(imageName)));
    QVERIFY(image);
    QCOMPARE(CheckSheetOrigin(contents, *image, imageName), message);
}

void SheetOriginTest::aSheetWithoutAnImageNameCarriesNoOrigin()
{
    // A copied glyph, or a sheet from before origins were recorded.
    const QByteArray bytes = PatternBytes(0x400);
    // Without an image name the sheet records no origin, and the check accepts the image.
    const SheetContents contents = ReadSheetPng(PngBytes(BuildSheet(Font, Bytes(bytes.mid(0, 256)))), std::nullopt);
    QVERIFY(contents.IsValid());
    QVERIFY(!contents.Origin);
    QVERIFY(WriteFileBytes(Path(QStringLiteral("rom.bin")), bytes));
    const auto image = ImageStream::OpenForReading(Native(Path(QStringLiteral("rom.bin"))));
    QVERIFY(image);
    QCOMPARE(CheckSheetOrigin(contents, *image, QStringLiteral("rom.bin")), QString());
}

void SheetOriginTest::aDamagedCrcTextIsRefused()
{
    QImage sheet = BuildSheet(Font, Bytes(PatternBytes(256)), QStringLiteral("rom.bin"));
    // G is not a hexadecimal digit and four characters are too few; reading fails with this exact
    // error.
    sheet.setText(QStringLiteral("Source CRC-32"), QStringLiteral("12G4"));
    const SheetContents contents = ReadSheetPng(PngBytes(sheet), std::nullopt);
    QCOMPARE(contents.Error,
             QStringLiteral("The sheet's text gives \"Source CRC-32\" as \"12G4\", which is not 8 hexadecimal digits."));
}

void SheetOriginTest::imageMagickKeepsTheOrigin()
{
    // A sheet redrawn in another program must still know where it belongs.
    const QByteArray bytes = PatternBytes(256);
    QVERIFY(WriteFileBytes(Path(QStringLiteral("sheet.png")), PngBytes(BuildSheet(Font, Bytes(bytes), QStringLiteral("rom.bin")))));
    QProcess convert;
    // Draws one black point at (1, 1) with the external convert tool and writes the result as a
    // new PNG.
    convert.start(QStringLiteral("convert"), {Path(QStringLiteral("sheet.png")), QStringLiteral("-fill"), QStringLiteral("black"),
                                              QStringLiteral("-draw"), QStringLiteral("point 1,1"), Path(QStringLiteral("redrawn.png"))});
    // Up to 60 seconds; the test fails if convert does not finish or exits non-zero.
    QVERIFY(convert.waitForFinished(60000));
    QCOMPARE(convert.exitCode(), 0);
    const SheetContents contents = LoadSheetFile(Path(QStringLiteral("redrawn.png")), std::nullopt);
    QVERIFY2(contents.IsValid(), qPrintable(contents.Error));
    QVERIFY(contents.Origin);
    QCOMPARE(contents.Origin->ImageName, QStringLiteral("rom.bin"));
    // The origin read from the redrawn file keeps the original sheet's image name and CRC.
    QCOMPARE(contents.Origin->Crc, ReadSheetPng(FileBytes(Path(QStringLiteral("sheet.png"))), std::nullopt).Origin->Crc);
}

QTEST_GUILESS_MAIN(SheetOriginTest)
#include "tst_sheetorigin.moc"
