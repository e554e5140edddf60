#include "core/finder/glyphgrid.h"
#include "support/fontfixtures.h"

#include <QTest>

#include <bit>

Q_DECLARE_METATYPE(kavrel::GlyphGeometry)

using namespace kavrel;
using namespace kavrel::test;

namespace {

// A grid's cost the plain way: every row of every glyph looked at, pixel
// by pixel, through the glyph model's own pixel order.
GridCost PlainCost(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, const GlyphGrid& grid)
{
    const GlyphGeometry& geometry = grid.Frame.Geometry;
    const auto glyphBytes = static_cast<std::size_t>(grid.Frame.GlyphBytes);
    const int width = geometry.WidthPixels();
    const std::size_t glyphs = end > begin ? (end - begin) / glyphBytes : 0;
    const std::size_t step = std::max<std::size_t>(1, glyphs / 256);
    GridCost cost;
    std::uint64_t previousLast = 0;
    for (std::size_t at = grid.FirstAtOrAfter(begin); at + glyphBytes <= end; at += step * glyphBytes) {
        const GlyphBitmap glyph = DecodeGlyph(geometry, bytes.subspan(at, glyphBytes));
        std::uint64_t rows = 0;
        std::uint64_t columns = 0;
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        for (int y = 0; y < geometry.Height; ++y) {
            std::uint64_t row = 0;
            for (int x = 0; x < width; ++x)
                row |= static_cast<std::uint64_t>(glyph.Pixel(x, y)) << (width - 1 - x);
            if (row != 0) {
                rows |= std::uint64_t{1} << y;
                ++cost.RowUse[static_cast<std::size_t>(y)];
            }
            columns |= row;
            first = y == 0 ? row : first;
            last = row;
        }
        if (rows == 0) {
            previousLast = 0;
            continue;
        }
        cost.Gaps += InnerGaps(rows) + InnerGaps(columns);
        const std::uint64_t right = (std::uint64_t{1} << (width / 2)) - 1;
        cost.RightInk += std::popcount(columns & right) - std::popcount(columns & ~right);
        if (step == 1)
            cost.CutStrokes += std::popcount(previousLast & first);
        previousLast = last;
        ++cost.Glyphs;
    }
    return cost;
}

} // namespace

// Glyphs one byte wide are read from the bits and ORs of the stretch's
// bytes for all phases at once, or 16 rows at a time where the stretch is
// sampled, the others row by row; all must cost a grid exactly as the
// glyphs' pixels do, at every phase, also for the last glyphs of the bytes,
// where no more can be read at once.
class TestGridCost : public QObject {
    Q_OBJECT
private slots:
    void sameAsThePixelsGive_data();
    void sameAsThePixelsGive();
};

void TestGridCost::sameAsThePixelsGive_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<GlyphGeometry>("geometry");
    const QByteArray vga16 = ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, 256).Bytes;
    QTest::newRow("8 x 16 font") << vga16 << GlyphGeometry::Ordinary(1, 16);
    QTest::newRow("8 x 8 font read 14 high") << ConsoleFont(QStringLiteral("Lat15-VGA8"), GlyphLayout::Ordinary, 0, 128).Bytes
                                            << GlyphGeometry::Ordinary(1, 14);
    QTest::newRow("6 rows, sparse") << RandomBytes(3001, 1, 0x81) << GlyphGeometry::Ordinary(1, MinGlyphHeight);
    QTest::newRow("42 rows, random") << RandomBytes(4100, 2, 0xFF) << GlyphGeometry::Ordinary(1, MaxGlyphHeight);
    QTest::newRow("17 rows, code") << FillerBytes(Filler::MachineCode, 2048, 3) << GlyphGeometry::Ordinary(1, 17);
    QTest::newRow("sampled, 1000 glyphs") << RandomBytes(19000, 4, 0x24) << GlyphGeometry::Ordinary(1, 19);
    QTest::newRow("two bytes wide") << ConsoleFont(QStringLiteral("Lat15-Terminus32x16"), GlyphLayout::Ordinary, 32, 32).Bytes
                                    << GlyphGeometry::Ordinary(2, 32);
    QTest::newRow("subtitle") << ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Subtitle, 32, 64).Bytes << GlyphGeometry::Subtitle();
    QTest::newRow("blank") << QByteArray(1000, '\0') << GlyphGeometry::Ordinary(1, 10);
}

void TestGridCost::sameAsThePixelsGive()
{
    QFETCH(QByteArray, bytes);
    QFETCH(GlyphGeometry, geometry);
    const LayoutFrame frame = LayoutFrame::Of(geometry);
    const auto size = static_cast<std::size_t>(bytes.size());
    std::vector<std::size_t> phases;
    for (std::size_t phase = 0; phase < static_cast<std::size_t>(frame.GlyphBytes); ++phase)
        phases.push_back(phase);
    bool inked = false;
    // The whole of the bytes, and a stretch inside them that starts off the grid.
    for (const auto& [begin, end] : {std::pair{std::size_t{0}, size}, std::pair{size / 5 + 3, size - size / 7}}) {
        const std::vector<GridCost> costs = CostsOf(Bytes(bytes), begin, end, frame, phases);
        QCOMPARE(costs.size(), phases.size());
        for (const std::size_t phase : phases) {
            const GridCost& cost = costs[phase];
            const GridCost plain = PlainCost(Bytes(bytes), begin, end, GlyphGrid{frame, phase});
            QVERIFY2(cost == plain, qPrintable(QStringLiteral("phase %1, bytes %2 to %3: %4 glyphs, %5 gaps, %6 cut strokes; plainly %7, %8, %9")
                                                   .arg(phase).arg(begin).arg(end).arg(cost.Glyphs).arg(cost.Gaps).arg(cost.CutStrokes)
                                                   .arg(plain.Glyphs).arg(plain.Gaps).arg(plain.CutStrokes)));
            inked = inked || plain.Glyphs > 0;
        }
    }
    QCOMPARE(inked, bytes.count('\0') != bytes.size());
}

QTEST_GUILESS_MAIN(TestGridCost)
#include "tst_gridcost.moc"
