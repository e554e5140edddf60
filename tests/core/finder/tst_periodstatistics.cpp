#include "core/finder/periodstatistics.h"
#include "support/fontfixtures.h"

#include <QTest>

#include <array>
#include <bit>
#include <vector>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// The share a period explains, the plain way: one byte after the other,
// each added to its place's sum.
double PlainStructure(std::span<const std::uint8_t> bytes, int period)
{
    const auto p = static_cast<std::size_t>(period);
    std::uint64_t total = 0;
    std::uint64_t squares = 0;
    std::array<std::uint32_t, MaxGlyphHeight> sums{};
    std::array<std::uint32_t, MaxGlyphHeight> counts{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto bits = static_cast<unsigned>(std::popcount(bytes[i]));
        total += bits;
        squares += bits * bits;
        sums[i % p] += bits;
        ++counts[i % p];
    }
    const double n = static_cast<double>(bytes.size());
    const double sum = static_cast<double>(total);
    const double spread = static_cast<double>(squares) - sum * sum / n;
    if (bytes.size() < 4 * p || spread <= 0)
        return 0;
    double between = -sum * sum / n;
    for (std::size_t r = 0; r < p; ++r)
        between += static_cast<double>(sums[r]) * sums[r] / counts[r];
    return between / spread - (period - 1) / (n - 1);
}

int PlainRowPeriod(std::span<const std::uint8_t> bytes)
{
    std::array<double, MaxGlyphHeight + 1> structure{};
    double best = 0;
    for (int period = MinGlyphHeight; period <= MaxGlyphHeight; ++period) {
        structure[static_cast<std::size_t>(period)] = PlainStructure(bytes, period);
        best = std::max(best, structure[static_cast<std::size_t>(period)]);
    }
    if (best < PeriodStatistics::MinStructure)
        return 0;
    int period = MinGlyphHeight;
    while (structure[static_cast<std::size_t>(period)] < PeriodStatistics::MultipleShare * best)
        ++period;
    return period;
}

} // namespace

// The sums are taken in vectors and the short periods folded from their
// multiples; the finder must see exactly what the plain sums give, to the
// last bit of every share.
class TestPeriodStatistics : public QObject {
    Q_OBJECT
private slots:
    void sameAsThePlainSums_data();
    void sameAsThePlainSums();
};

void TestPeriodStatistics::sameAsThePlainSums_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("period");
    QTest::newRow("8 x 16 font") << ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 32, 64).Bytes << 16;
    QTest::newRow("8 x 8 font") << ConsoleFont(QStringLiteral("Lat15-VGA8"), GlyphLayout::Ordinary, 0, 128).Bytes << 8;
    QTest::newRow("8 x 14 font, cut") << ConsoleFont(QStringLiteral("Lat15-VGA14"), GlyphLayout::Ordinary, 32, 96).Bytes.left(1021) << 14;
    QTest::newRow("subtitle") << ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Subtitle, 32, 64).Bytes << 36;
    QTest::newRow("16 x 32 font") << ConsoleFont(QStringLiteral("Lat15-Terminus32x16"), GlyphLayout::Ordinary, 32, 16).Bytes << 32;
    QTest::newRow("code") << FillerBytes(Filler::MachineCode, 1024, 1) << 0;
    QTest::newRow("compressed, odd size") << FillerBytes(Filler::Compressed, 1027, 1) << 0;
    QTest::newRow("text") << FillerBytes(Filler::Utf8Text, 1024, 1) << 0;
    QTest::newRow("random") << RandomBytes(1024, 3, 0xFF) << 0;
    // Too short for the longest periods; which short one chance favours is
    // left to the plain sums (-1).
    QTest::newRow("shorter than four rows of the longest period") << RandomBytes(100, 4, 0x3C) << -1;
    QTest::newRow("shorter than four rows of any") << RandomBytes(23, 5, 0xFF) << 0;
    QTest::newRow("blank") << QByteArray(1024, '\0') << 0;
    // Each place of the period 7 sums to far more than 16 bits hold.
    QByteArray long7 = RandomBytes(7 * 40000, 6, 0x18);
    for (qsizetype i = 0; i < long7.size(); i += 7)
        long7[i] = static_cast<char>(0xFF);
    QTest::newRow("long, sums past 16 bits") << long7 << 7;
}

void TestPeriodStatistics::sameAsThePlainSums()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, period);
    QVERIFY(!bytes.isEmpty());
    const PeriodStatistics statistics(Bytes(bytes));
    for (int p = 1; p <= MaxGlyphHeight; ++p) {
        const double fast = statistics.Structure(p);
        const double plain = PlainStructure(Bytes(bytes), p);
        QVERIFY2(fast == plain, qPrintable(QStringLiteral("period %1: %2, plainly %3").arg(p).arg(fast, 0, 'g', 17).arg(plain, 0, 'g', 17)));
    }
    QCOMPARE(statistics.Structure(0), 0.0);
    QCOMPARE(statistics.Structure(MaxGlyphHeight + 1), 0.0);
    QCOMPARE(statistics.RowPeriod(), PlainRowPeriod(Bytes(bytes)));
    // The rows the fixture was made of stand out.
    if (period >= 0)
        QCOMPARE(statistics.RowPeriod(), period);
}

QTEST_GUILESS_MAIN(TestPeriodStatistics)
#include "tst_periodstatistics.moc"
