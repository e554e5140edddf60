/*
 * Tests the checksum calculator: it looks algorithms up by name, computes a value over a byte span
 * of an image, turns the From and To field values into such a span, and plans the bytes a stored
 * value takes. Every image is a file named fw.bin, written into a temporary folder that init
 * replaces before each test function, so no file carries over between tests. PlanStore only hands
 * back bytes, and the store test writes them itself with Write before computing again, with the
 * stored field read as 0, to see that the value checks out.
 */
#include "core/image/imagestream.h"
#include "pictures/checksumcalculator.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::test;

// The checksum tool's calculator: every algorithm by name, the range the
// From and To fields give, and the bytes a stored value takes.
class ChecksumCalculatorTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void everyAlgorithmGivesItsCheckValue_data();
    void everyAlgorithmGivesItsCheckValue();
    void rangesAreThoseOfTheBlockFields_data();
    void rangesAreThoseOfTheBlockFields();
    void storedValuesCheckOutAfterwards_data();
    void storedValuesCheckOutAfterwards();
    void refusedStoresSayWhy_data();
    void refusedStoresSayWhy();

private:
    std::unique_ptr<ImageStream> OpenBytes(const QByteArray& bytes);

    // Holds the folder for fw.bin; init replaces it before every test function, and destroying the
    // old QTemporaryDir removes its folder and file.
    std::unique_ptr<QTemporaryDir> m_folder;
};

// QtTest runs this before each test function and each of its data rows, so every OpenBytes call
// writes into a fresh folder.
void ChecksumCalculatorTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

// Writes the given bytes to fw.bin and opens the file as an image; if the write fails it returns
// null, which every caller checks with QVERIFY before using the image.
std::unique_ptr<ImageStream> ChecksumCalculatorTest::OpenBytes(const QByteArray& bytes)
{
    const QString path = m_folder->filePath(QStringLiteral("fw.bin"));
    if (!WriteFileBytes(path, bytes))
        return nullptr;
    return ImageStream::Open(Native(path));
}

void ChecksumCalculatorTest::everyAlgorithmGivesItsCheckValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // Published check values for "123456789"; the sums by hand.
    QTest::newRow("sum8") << "sum8" << "DD";
    // The two 16-bit sums pair the digits in opposite orders, and the odd ninth byte is padded
    // with zero: little-endian 0x3231 + 0x3433 + 0x3635 + 0x3837 + 0x0039 = 0xD509, while
    // big-endian 0x3132 + 0x3334 + 0x3536 + 0x3738 + 0x3900 = 0x109D4, of which 16 bits leave
    // 09D4.
    QTest::newRow("sum16le") << "sum16le" << "D509";
    QTest::newRow("sum16be") << "sum16be" << "09D4";
    // The same holds for 32-bit words, with overflow dropped: 0x34333231 + 0x38373635 + 0x39 =
    // 0x6C6A689F, and 0x31323334 + 0x35363738 + 0x39000000 = 0x9F686A6C.
    QTest::newRow("sum32le") << "sum32le" << "6C6A689F";
    QTest::newRow("sum32be") << "sum32be" << "9F686A6C";
    // This is the byte that brings the sum to zero modulo 256: sum8 of the digits is 0xDD, and
    // 0xDD + 0x23 = 0x100.
    QTest::newRow("sum8-zero") << "sum8-zero" << "23";
    QTest::newRow("crc16-ccitt-false") << "crc16-ccitt-false" << "29B1";
    QTest::newRow("crc16-arc") << "crc16-arc" << "BB3D";
    QTest::newRow("crc16-xmodem") << "crc16-xmodem" << "31C3";
    QTest::newRow("crc32") << "crc32" << "CBF43926";
    QTest::newRow("crc32c") << "crc32c" << "E3069283";
    QTest::newRow("adler32") << "adler32" << "091E01DE";
    QTest::newRow("md5") << "md5" << "25F9E794323B453885F5181F1B624D0B";
    QTest::newRow("sha1") << "sha1" << "F7C3BC1D808E04732ADF679965CCC34CA7AE3441";
    QTest::newRow("sha256") << "sha256" << "15E2B0D3C33891EBB0F1EF609EC419420C20E320CE94C65FBC8C3312448EB225";
}

void ChecksumCalculatorTest::everyAlgorithmGivesItsCheckValue()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    const CalculatorAlgorithm* algorithm = CalculatorAlgorithmNamed(name);
    QVERIFY(algorithm);
    // Width counts bytes and the expected text has two hex digits a byte, so for example crc32's
    // eight digits mean a Width of 4 and sha256's 64 digits mean 32.
    QCOMPARE(algorithm->Width * 2, value.size());
    // The digits among other bytes, as a range inside an image.
    const auto image = OpenBytes(QByteArray("xx123456789yy"));
    QVERIFY(image);
    // ByteSpan takes an offset and a length: 2 skips "xx" and 9 stops before "yy", so the check
    // values hold only if both bounds are kept.
    const auto result = Calculate(*image, *algorithm, ByteSpan{2, 9});
    QVERIFY(result);
    // ValueText writes the value in upper-case hex, most significant byte first, which is the form
    // the table above uses.
    QCOMPARE(ValueText(*result), value);
}

void ChecksumCalculatorTest::rangesAreThoseOfTheBlockFields_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("error");
    // To is exclusive: From 0x10 and To 0x20 give 0x20 − 0x10 = 0x10 bytes.
    QTest::newRow("to excluded") << 0x10 << 0x20 << qint64{0x10} << qint64{0x10} << QString();
    // To may equal the image size of 0x100, which leaves 0x100 − 0x10 = 0xF0 bytes.
    QTest::newRow("up to the end") << 0x10 << 0x100 << qint64{0x10} << qint64{0xF0} << QString();
    // Equal From and To are not read as an empty range: they select the whole 0x100-byte image.
    QTest::newRow("equal: whole image") << 0x50 << 0x50 << qint64{0} << qint64{0x100} << QString();
    QTest::newRow("to before from") << 0x20 << 0x10 << qint64{0} << qint64{0}
                                    << QStringLiteral("To (00000010) lies before From (00000020).");
    QTest::newRow("past the end") << 0x10 << 0x101 << qint64{0} << qint64{0}
                                  << QStringLiteral("The range from 00000010 to 00000101 runs outside the image of 256 bytes.");
    // A From of −1 is written as FFFFFFFF, and the order check lets it pass, since −1 lies before
    // 0x10, so the outside-the-image message is the one that reports it.
    QTest::newRow("negative from") << -1 << 0x10 << qint64{0} << qint64{0}
                                   << QStringLiteral("The range from FFFFFFFF to 00000010 runs outside the image of 256 bytes.");
}

void ChecksumCalculatorTest::rangesAreThoseOfTheBlockFields()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(qint64, offset);
    QFETCH(qint64, length);
    QFETCH(QString, error);
    QString message;
    // The image size of 0x100 is passed in directly, with no image opened.
    const auto range = CalculatorRange(from, to, 0x100, &message);
    QCOMPARE(message, error);
    // A range comes back exactly when no message is set, so the message stays empty on success.
    QCOMPARE(range.has_value(), error.isEmpty());
    if (range) {
        QCOMPARE(range->Offset, offset);
        QCOMPARE(range->Length, length);
    }
}

void ChecksumCalculatorTest::storedValuesCheckOutAfterwards_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("afterwards");
    // The sum byte inside its own range makes the whole range sum to 0.
    QTest::newRow("sum byte inside") << "sum8-zero" << qint64{0xFF} << 1 << false << "sum8" << "00";
    // A CRC after its range, in either byte order.
    QTest::newRow("crc32 le after") << "crc32" << qint64{0x100} << 4 << false << "crc32" << "";
    QTest::newRow("crc32 be after") << "crc32" << qint64{0x100} << 4 << true << "crc32" << "";
    // A 16-bit sum inside its range, its field read as 0: the range then
    // sums to twice the stored value.
    QTest::newRow("sum16 inside") << "sum16le" << qint64{0x10} << 2 << false << "" << "";
    QTest::newRow("sha256 whole") << "sha256" << qint64{0x100} << 32 << false << "sha256" << "";
}

void ChecksumCalculatorTest::storedValuesCheckOutAfterwards()
{
    QFETCH(QString, name);
    QFETCH(qint64, at);
    QFETCH(int, width);
    QFETCH(bool, bigEndian);
    QFETCH(QString, check);
    QFETCH(QString, afterwards);
    // The image has 0x200 bytes, twice the range, so stores at 0x100 still fall inside the image.
    const QByteArray original = PatternBytes(0x200, 3);
    auto image = OpenBytes(original);
    QVERIFY(image);
    const CalculatorAlgorithm& algorithm = *CalculatorAlgorithmNamed(name);
    const ByteSpan range{0, 0x100};
    QString error;
    const auto bytes = PlanStore(*image, algorithm, range, StoreRequest{at, width, bigEndian}, &error);
    QVERIFY2(bytes, qPrintable(error));
    QCOMPARE(bytes->size(), width);
    const auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes->constData()), static_cast<std::size_t>(width));
    QVERIFY(image->Write(at, data));

    // What the field holds, read back in its order, is the value computed
    // with the field read as 0.
    QByteArray stored = *bytes;
    // Only little-endian values of non-digest algorithms are reversed. For example, crc32 CBF43926
    // stored little-endian as 26 39 F4 CB reverses to CB F4 39 26. Digests keep the order they
    // were stored in whatever the flag says.
    if (!bigEndian && !algorithm.IsDigest())
        std::reverse(stored.begin(), stored.end());
    // The fourth argument is the span read as 0: the stored field itself, so a field inside its
    // own range does not count its own bytes.
    const auto computed = Calculate(*image, algorithm, range, ByteSpan{at, width});
    QVERIFY(computed);
    QCOMPARE(stored, computed->right(width));
    if (!check.isEmpty()) {
        const auto now = Calculate(*image, *CalculatorAlgorithmNamed(check), range);
        QVERIFY(now);
        // The check is skipped where it is left empty, as in the sum16 row, whose range takes in a
        // nonzero field.
        QCOMPARE(ValueText(*now), afterwards.isEmpty() ? ValueText(stored) : afterwards);
    }
}

void ChecksumCalculatorTest::refusedStoresSayWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("error");
    // Values that are not digests may be stored in 1, 2 or 4 bytes only.
    QTest::newRow("width 3") << "crc32" << qint64{0x10} << 3 << "A value is stored in 1, 2 or 4 bytes, not 3.";
    // A digest cannot be cut down to fewer bytes; MD5 needs all 16.
    QTest::newRow("digest cut") << "md5" << qint64{0x10} << 4 << "MD5 is stored whole, in 16 bytes.";
    // 0x1FD + 4 = 0x201, one byte past the 0x200-byte image.
    QTest::newRow("past the end") << "crc32" << qint64{0x1FD} << 4 << "The 4 bytes at 000001FD lie outside the image.";
    // A negative address is refused too, and is written as FFFFFFFF like a negative From.
    QTest::newRow("before the start") << "crc32" << qint64{-1} << 4 << "The 4 bytes at FFFFFFFF lie outside the image.";
}

void ChecksumCalculatorTest::refusedStoresSayWhy()
{
    QFETCH(QString, name);
    QFETCH(qint64, at);
    QFETCH(int, width);
    QFETCH(QString, error);
    const auto image = OpenBytes(PatternBytes(0x200, 3));
    QVERIFY(image);
    QString message;
    QVERIFY(!PlanStore(*image, *CalculatorAlgorithmNamed(name), ByteSpan{0, 0x100}, StoreRequest{at, width, false}, &message));
    QCOMPARE(message, error);
}

QTEST_GUILESS_MAIN(ChecksumCalculatorTest)
#include "tst_checksumcalculator.moc"
