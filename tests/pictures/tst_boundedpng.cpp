#include "pictures/boundedpng.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace kavrel;

// PNGs from outside: decoded only within their bounds, and every refusal
// says its own cause: not a PNG, damaged, too large for the caller, or no
// memory for the picture.
class BoundedPngTest : public QObject {
    Q_OBJECT

private slots:
    void decodesWhatItMayAndSaysWhyNot_data();
    void decodesWhatItMayAndSaysWhyNot();
    void saysOutOfMemoryWhenThePictureFindsNoRoom();
};

namespace {

QByteArray Png(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

QImage Mono(int width, int height)
{
    QImage picture(width, height, QImage::Format_Mono);
    picture.fill(0);
    return picture;
}

// The address space this process takes now.
rlim_t AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Lowers the address space limit while it lives, and raises it again.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t bytes)
    {
        m_set = ::getrlimit(RLIMIT_AS, &m_old) == 0;
        const rlimit lowered{bytes, m_old.rlim_max};
        m_set = m_set && ::setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_AS, &m_old);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool IsSet() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
};

} // namespace

void BoundedPngTest::decodesWhatItMayAndSaysWhyNot_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<bool>("tooLarge");
    QTest::addColumn<QString>("error");

    const QByteArray small = Png(Mono(40, 30));
    QTest::newRow("within the bounds") << small << true << false << QString();
    QTest::newRow("not a PNG") << QByteArray("GIF89a") << false << false << QStringLiteral("The file is not a PNG picture.");
    QTest::newRow("cut short") << small.left(small.size() - 12) << false << false
                               << QStringLiteral("The PNG picture is damaged or cut short.");
    QTest::newRow("wider than the bound") << Png(Mono(65, 2)) << false << true
                                          << QStringLiteral("The picture is 65 × 2 pixels, too large.");
    QTest::newRow("more pixels than the bound") << Png(Mono(64, 63)) << false << true
                                                << QStringLiteral("The picture is 64 × 63 pixels, too large.");
}

void BoundedPngTest::decodesWhatItMayAndSaysWhyNot()
{
    QFETCH(QByteArray, png);
    QFETCH(bool, decoded);
    QFETCH(bool, tooLarge);
    QFETCH(QString, error);
    const DecodedPng result = DecodePng(png, QSize(64, 64), 64 * 62);
    QCOMPARE(!result.Picture.isNull(), decoded);
    QCOMPARE(result.TooLarge, tooLarge);
    QCOMPARE(result.Error, error);
    if (decoded)
        QCOMPARE(result.Picture.size(), QSize(40, 30));
}

// A whole picture of 20000 × 20000 pixels is 48 MiB at one bit a pixel;
// with less room than that left, the decoder's failure is no damage.
void BoundedPngTest::saysOutOfMemoryWhenThePictureFindsNoRoom()
{
    const QByteArray png = Png(Mono(20000, 20000));
    QVERIFY(!png.isEmpty());
    DecodedPng result;
    {
        const AddressSpaceLimit limit(AddressSpaceInUse() + (16 << 20));
        QVERIFY(limit.IsSet());
        result = DecodePng(png, QSize(20000, 20000), std::int64_t{20000} * 20000);
    }
    QVERIFY(result.Picture.isNull());
    QVERIFY(!result.TooLarge);
    QCOMPARE(result.Error, QStringLiteral("Out of memory decoding the 20000 × 20000 pixel picture: it needs 48 MiB."));

    // With the room back, the same file decodes.
    const DecodedPng again = DecodePng(png, QSize(20000, 20000), std::int64_t{20000} * 20000);
    QVERIFY2(again.Error.isEmpty(), qPrintable(again.Error));
    QCOMPARE(again.Picture.size(), QSize(20000, 20000));
}

QTEST_GUILESS_MAIN(BoundedPngTest)
#include "tst_boundedpng.moc"
