#include "core/finder/inkblock.h"
#include "support/fontfixtures.h"

#include <QTest>

#include <random>
#include <vector>

using namespace kavrel;
using namespace kavrel::test;

Q_DECLARE_METATYPE(std::vector<std::uint8_t>)
Q_DECLARE_METATYPE(kavrel::InkCounts)

namespace {

std::vector<std::uint8_t> Block(const QByteArray& bytes, qsizetype at = 0)
{
    const QByteArray part = bytes.mid(at, static_cast<qsizetype>(InkBlockBytes));
    return {part.begin(), part.end()};
}

} // namespace

// The first look counts the same on every processor: the scan must not
// find other fonts on a machine with other instructions.
class TestInkBlock : public QObject {
    Q_OBJECT
private slots:
    void countsOfKnownBlocks_data();
    void countsOfKnownBlocks();
    void everyPathCountsTheSame_data();
    void everyPathCountsTheSame();
    void searchStopsAtEachPassingBlock_data();
    void searchStopsAtEachPassingBlock();
    void passesFontsAndTurnsAwayTheRest_data();
    void passesFontsAndTurnsAwayTheRest();
};

void TestInkBlock::countsOfKnownBlocks_data()
{
    QTest::addColumn<std::vector<std::uint8_t>>("block");
    QTest::addColumn<InkCounts>("expected");
    const int n = static_cast<int>(InkBlockBytes) - 8;
    // The last eight bytes are only the rows below: ink there is seen by
    // AnyInk and the neighbour counts, never on its own.
    std::vector<std::uint8_t> tail(InkBlockBytes, 0);
    tail[InkBlockBytes - 1] = 0xFF;
    QTest::newRow("ink only in the last byte") << tail << InkCounts{true, n, n, n / 2, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> edge(InkBlockBytes, 0);
    edge[n - 1] = 0x81;
    edge[n] = 0x01;
    edge[n + 1] = 0x80;
    QTest::newRow("neighbours past the counted bytes") << edge << InkCounts{true, n, n - 1, n / 2, 2, 1, 1, 2, 1, 1, 1, 1};
    QTest::newRow("ones") << std::vector<std::uint8_t>(InkBlockBytes, 0x01) << InkCounts{true, n, 0, 0, n, n, n, n, n, 0, n, 0};
    std::vector<std::uint8_t> stripes(InkBlockBytes);
    for (std::size_t i = 0; i < stripes.size(); ++i)
        stripes[i] = i % 2 ? 0x00 : 0x3C;
    QTest::newRow("every other row blank") << stripes << InkCounts{true, n, n / 2, 0, 4 * n / 2, 0, 4 * n / 2, n / 2, 0, 0, n / 2, 0};
    // A stroke that widens and narrows: 0x18 over 0x3C over 0x18.
    std::vector<std::uint8_t> stroke(InkBlockBytes);
    for (std::size_t i = 0; i < stroke.size(); ++i)
        stroke[i] = i % 2 ? 0x3C : 0x18;
    QTest::newRow("rows two pixels apart") << stroke << InkCounts{true, n, 0, 0, 3 * n, 2 * n, 3 * n, n, n, 2 * n, n, 0};
}

void TestInkBlock::countsOfKnownBlocks()
{
    QFETCH(std::vector<std::uint8_t>, block);
    QFETCH(InkCounts, expected);
    QCOMPARE(CountInkPortable(block), expected);
    QCOMPARE(CountInk(block), expected);
}

void TestInkBlock::everyPathCountsTheSame_data()
{
    QTest::addColumn<std::vector<std::uint8_t>>("block");
    std::mt19937 random(7);
    for (int k = 0; k < 4; ++k) {
        std::vector<std::uint8_t> block(InkBlockBytes);
        for (std::uint8_t& byte : block)
            byte = static_cast<std::uint8_t>(random() & (k % 2 ? 0x18 : 0xFF));
        QTest::newRow(qPrintable(QStringLiteral("random %1").arg(k))) << block;
    }
    const FixtureFont font = ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, 256);
    for (const qsizetype at : {0, 1000, 2049})
        QTest::newRow(qPrintable(QStringLiteral("font at %1").arg(at))) << Block(font.Bytes, at);
    const QByteArray code = FillerBytes(Filler::MachineCode, 1 << 16, 1);
    for (const qsizetype at : {0, 4096, 30000, 65000})
        QTest::newRow(qPrintable(QStringLiteral("code at %1").arg(at))) << Block(code, at);
    QTest::newRow("UTF-16 text") << Block(FillerBytes(Filler::Utf16Text, 4096, 0), 512);
}

void TestInkBlock::everyPathCountsTheSame()
{
    QFETCH(std::vector<std::uint8_t>, block);
    QCOMPARE(block.size(), InkBlockBytes);
    const InkCounts all = CountInkPortable(block);
    QCOMPARE(CountInk(block), all);
    // The first stage counts only blank rows and ink, the same on every path.
    const InkCounts first{all.AnyInk, all.Bytes, all.Zeros, all.EvenZeros, all.Ink};
    QCOMPARE(CountInk(block, InkDetail::BlankAndInk), first);
    QCOMPARE(CountInkPortable(block, InkDetail::BlankAndInk), first);
}

void TestInkBlock::searchStopsAtEachPassingBlock_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("reachesTheFont");
    const FixtureFont font = ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, 256);
    // Code with a font inside, and a last block cut short.
    const QByteArray image = FillerBytes(Filler::MachineCode, 40000, 2) + font.Bytes + FillerBytes(Filler::MachineCode, 30101, 3);
    QTest::newRow("from the start") << image << 0 << true;
    QTest::newRow("from an odd offset") << image << 77 << true;
    QTest::newRow("only the cut block") << image << static_cast<int>(image.size() - 100) << false;
    QTest::newRow("font alone, cut") << font.Bytes.left(font.Bytes.size() - 40) << 0 << true;
}

// The search finds exactly the blocks that the block-by-block look passes,
// whichever instructions it counts with.
void TestInkBlock::searchStopsAtEachPassingBlock()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, from);
    QFETCH(bool, reachesTheFont);
    const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    std::vector<std::size_t> expected;
    for (std::size_t at = static_cast<std::size_t>(from); at < all.size(); at += InkBlockBytes) {
        if (MayHoldGlyphs(all.subspan(at, std::min(InkBlockBytes, all.size() - at))))
            expected.push_back(at);
    }
    std::vector<std::size_t> found;
    for (std::size_t at = NextInkBlock(all, static_cast<std::size_t>(from), all.size()); at < all.size();
         at = NextInkBlock(all, at + InkBlockBytes, all.size()))
        found.push_back(at);
    QCOMPARE(found, expected);
    QCOMPARE(!expected.empty(), reachesTheFont);
    // A search that must stop early stops at its end.
    const std::size_t end = expected.empty() ? all.size() : expected.front();
    QCOMPARE(NextInkBlock(all, static_cast<std::size_t>(from), end), end);
}

void TestInkBlock::passesFontsAndTurnsAwayTheRest_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("leastPassing");
    QTest::addColumn<double>("mostPassing");
    // A bold 8 x 8 font inks two fifths of its pixels; a large one has
    // line drawing and shades among its glyphs.
    QTest::newRow("bold 8 x 8 font") << ConsoleFont(QStringLiteral("Lat15-VGA8"), GlyphLayout::Ordinary, 32, 96).Bytes << 0.85 << 1.0;
    QTest::newRow("8 x 16 font") << ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, 256).Bytes << 0.85 << 1.0;
    QTest::newRow("16 x 32 font") << ConsoleFont(QStringLiteral("Lat15-Terminus32x16"), GlyphLayout::Ordinary, 0, 256).Bytes << 0.85 << 1.0;
    for (const Filler filler : {Filler::MachineCode, Filler::Compressed, Filler::Utf8Text, Filler::Utf16Text, Filler::NumberTable})
        QTest::newRow(qPrintable(FillerName(filler))) << FillerBytes(filler, 1 << 20, 5) << 0.0 << 0.01;
}

// Share of the blocks at every 16th offset that the first look passes.
void TestInkBlock::passesFontsAndTurnsAwayTheRest()
{
    QFETCH(QByteArray, bytes);
    QFETCH(double, leastPassing);
    QFETCH(double, mostPassing);
    const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    int blocks = 0;
    int passing = 0;
    for (std::size_t at = 0; at + InkBlockBytes <= all.size(); at += 16, ++blocks)
        passing += MayHoldGlyphs(all.subspan(at, InkBlockBytes)) ? 1 : 0;
    QVERIFY(blocks > 0);
    const double share = static_cast<double>(passing) / blocks;
    QVERIFY2(share >= leastPassing && share <= mostPassing, qPrintable(QStringLiteral("%1 of %2 blocks pass").arg(passing).arg(blocks)));
}

QTEST_MAIN(TestInkBlock)
#include "tst_inkblock.moc"
