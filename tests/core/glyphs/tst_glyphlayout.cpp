/*
 * Checks the arithmetic of glyph placement: 32-bit wrapping sums, the byte offset of a glyph index
 * within a run, and how many whole glyphs fit between an offset and the end of the image. Offsets
 * are 64-bit, so runs past 4 GiB and offsets before the image can be expressed. The wrapped sums,
 * by contrast, stay within 32 bits. Each test reads its cases from a data table of worked numbers.
 */
#include "core/glyphs/glyphlayout.h"
#include "core/glyphs/glyphmodel.h"
#include "core/glyphs/wrappedaddress.h"

#include <QTest>

#include <cstdint>
#include <limits>

using namespace kavrel;

// Where the glyphs of a run lie, and 32-bit wrapping sums.
class GlyphLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void addWrappedWrapsAt32Bits_data();
    void addWrappedWrapsAt32Bits();
    void glyphsOfARunFollowEachOther_data();
    void glyphsOfARunFollowEachOther();
    void wholeGlyphsToTheEnd_data();
    void wholeGlyphsToTheEnd();
};

namespace {

// These are the ends of the 32-bit range, used by the wrapping cases.
constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

} // namespace

void GlyphLayoutTest::addWrappedWrapsAt32Bits_data()
{
    QTest::addColumn<std::int32_t>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<std::int32_t>("sum");

    // AddWrapped takes a 32-bit value and a 64-bit amount, and the result is their sum modulo
    // 2^32.
    QTest::newRow("plain") << 1000 << qint64{40} << 1040;
    QTest::newRow("below zero") << 10 << qint64{-20} << -10;
    // Max32 + 1 is 2^31, which wraps to Min32.
    QTest::newRow("past the highest") << Max32 << qint64{1} << Min32;
    QTest::newRow("below the lowest") << Min32 << qint64{-1} << Max32;
    QTest::newRow("glyph back from the lowest") << Min32 << qint64{-40} << Max32 - 39;
    // (2^31 - 101) + 1920 = 2^31 + 1819, which wraps to Min32 + 1819.
    QTest::newRow("page on from near the highest") << Max32 - 100 << qint64{1920} << Min32 + 1819;
    // 2 * (2^31 - 1) = 2^32 - 2, which is -2 in 32 bits.
    QTest::newRow("highest twice") << Max32 << qint64{Max32} << -2;
    // -2^31 twice is -2^32, which wraps to 0.
    QTest::newRow("lowest twice") << Min32 << qint64{Min32} << 0;
    // Adding exactly 2^32 leaves the value unchanged.
    QTest::newRow("a full turn") << 397056 << (qint64{1} << 32) << 397056;
}

void GlyphLayoutTest::addWrappedWrapsAt32Bits()
{
    QFETCH(std::int32_t, a);
    QFETCH(qint64, b);
    QFETCH(std::int32_t, sum);
    QCOMPARE(AddWrapped(a, b), sum);
}

void GlyphLayoutTest::glyphsOfARunFollowEachOther_data()
{
    QTest::addColumn<qint64>("runStart");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<bool>("subtitle");
    QTest::addColumn<qint64>("offset");

    // An 8 x 20 ordinary glyph is 20 bytes, so glyph i of a run starts at runStart + 20 * i.
    QTest::newRow("first glyph") << qint64{397056} << qint64{0} << false << qint64{397056};
    QTest::newRow("next glyph, 8 x 20") << qint64{397056} << qint64{1} << false << qint64{397076};
    // Negative indices reach back before the run: 397056 - 65 * 20 = 395756.
    QTest::newRow("before the run") << qint64{397056} << qint64{-65} << false << qint64{397056 - 65 * 20};
    // 40 - 3 * 20 = -20, and the offset is not clamped to the image.
    QTest::newRow("before the image") << qint64{40} << qint64{-3} << false << qint64{-20};
    // A subtitle glyph takes 36 bytes, so 1000 + 10 * 36 = 1360.
    QTest::newRow("subtitle") << qint64{1000} << qint64{10} << true << qint64{1360};
    // 0x7FFFFFFF * 20 is past 32 bits, so the offset must be kept in 64 bits.
    QTest::newRow("past 4 GiB") << qint64{0} << qint64{0x7FFFFFFF} << false << qint64{0x7FFFFFFF} * 20;
}

// Render from Font and Text Preview find a character's glyph this way.
void GlyphLayoutTest::glyphsOfARunFollowEachOther()
{
    QFETCH(qint64, runStart);
    QFETCH(qint64, index);
    QFETCH(bool, subtitle);
    QFETCH(qint64, offset);
    const GlyphGeometry geometry = subtitle ? GlyphGeometry::Subtitle() : GlyphGeometry::Ordinary(1, 20);
    QCOMPARE(GlyphOffsetInRun(runStart, index, geometry), offset);
}

void GlyphLayoutTest::wholeGlyphsToTheEnd_data()
{
    QTest::addColumn<qint64>("imageSize");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("widthBytes");
    QTest::addColumn<int>("height");
    QTest::addColumn<qint64>("glyphs");

    // The count is (imageSize - offset) / ByteCount, rounded down: 40 / 20 = 2.
    QTest::newRow("exactly two") << qint64{40} << qint64{0} << 1 << 20 << qint64{2};
    // 59 / 20 = 2, and the 19 bytes left over do not count.
    QTest::newRow("a part glyph at the end") << qint64{59} << qint64{0} << 1 << 20 << qint64{2};
    // (100 - 21) / 20 = 79 / 20 = 3.
    QTest::newRow("from inside") << qint64{100} << qint64{21} << 1 << 20 << qint64{3};
    // Only 19 bytes are left after offset 81, less than one glyph.
    QTest::newRow("less than one") << qint64{100} << qint64{81} << 1 << 20 << qint64{0};
    QTest::newRow("at the end") << qint64{100} << qint64{100} << 1 << 20 << qint64{0};
    QTest::newRow("past the end") << qint64{100} << qint64{140} << 1 << 20 << qint64{0};
    // An offset before the image gives 0, not (100 + 20) / 20.
    QTest::newRow("before the image") << qint64{100} << qint64{-20} << 1 << 20 << qint64{0};
    QTest::newRow("empty image") << qint64{0} << qint64{0} << 1 << 20 << qint64{0};
    // A 32 x 42 glyph is 4 * 42 = 168 bytes, and (1000 - 10) / 168 = 5.
    QTest::newRow("wide glyphs") << qint64{1000} << qint64{10} << 4 << 42 << qint64{5};
    // An image of 3 GiB is past 2^31 bytes, and its 6-byte glyphs number 2^29.
    QTest::newRow("beyond 2 GiB") << (qint64{3} << 30) << qint64{0} << 1 << 6 << ((qint64{3} << 30) / 6);
}

// The sheet's default count and its largest one both come from here.
void GlyphLayoutTest::wholeGlyphsToTheEnd()
{
    QFETCH(qint64, imageSize);
    QFETCH(qint64, offset);
    QFETCH(int, widthBytes);
    QFETCH(int, height);
    QFETCH(qint64, glyphs);
    QCOMPARE(WholeGlyphsToTheEnd(imageSize, offset, GlyphGeometry::Ordinary(widthBytes, height)), glyphs);
}

QTEST_GUILESS_MAIN(GlyphLayoutTest)
#include "tst_glyphlayout.moc"
