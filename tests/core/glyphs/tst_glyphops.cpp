/*
 * Checks glyph operations: shifts, flips, invert, clear, bold and thin on one glyph, runs of
 * glyphs transformed together, copies and moves of byte runs, step lists that mix both, and the
 * text form of an operation. Most cases give bytes sparsely, as a map from index to value expanded
 * to a full glyph. They decode those bytes, apply the op to the bitmap, encode it again and
 * compare. Ordinary glyphs store each byte column as Height consecutive bytes, while subtitle
 * glyphs store two bytes a row, and every expected byte index follows from that.
 */
#include "core/glyphs/glyphops.h"

#include <QTest>

#include <map>
#include <random>

using namespace kavrel;

// Registers GlyphGeometry and GlyphOp, and below SparseBytes and Steps, so they can serve as QTest
// data columns.
Q_DECLARE_METATYPE(kavrel::GlyphGeometry)
Q_DECLARE_METATYPE(kavrel::GlyphOp)

using SparseBytes = std::map<int, std::uint8_t>; // byte index -> value, the rest 0
Q_DECLARE_METATYPE(SparseBytes)

namespace {

// Builds a zero-filled glyph of ByteCount bytes and writes each listed value; the indices must lie
// below ByteCount.
std::vector<std::uint8_t> Expand(const GlyphGeometry& geometry, const SparseBytes& sparse)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(geometry.ByteCount()), 0);
    for (const auto& [index, value] : sparse)
        bytes[static_cast<std::size_t>(index)] = value;
    return bytes;
}

// Amount 1, no wrap and horizontal, unless the caller says otherwise.
GlyphOp Op(GlyphOpKind kind, int amount = 1, bool wrap = false, bool vertical = false)
{
    return GlyphOp{kind, amount, wrap, vertical};
}

// Four widths at heights 6, 19 and 42, plus the subtitle layout: 13 geometries.
std::vector<GlyphGeometry> EveryGeometry()
{
    std::vector<GlyphGeometry> geometries;
    for (int width = 1; width <= 4; ++width) {
        for (int height : {6, 19, 42})
            geometries.push_back(GlyphGeometry::Ordinary(width, height));
    }
    geometries.push_back(GlyphGeometry::Subtitle());
    return geometries;
}

// Row names look like "ord 16x19", or "sub" for the subtitle layout.
QByteArray Name(const GlyphGeometry& geometry)
{
    if (geometry.Layout == GlyphLayout::Subtitle)
        return "sub";
    return "ord " + QByteArray::number(geometry.WidthPixels()) + "x" + QByteArray::number(geometry.Height);
}

// Fills count glyphs with bytes from a seeded mt19937, so a given seed gives the same bytes on
// every run.
std::vector<std::uint8_t> Noise(const GlyphGeometry& geometry, int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(geometry.ByteCount() * count));
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

} // namespace

class TestGlyphOps : public QObject {
    Q_OBJECT
private slots:
    void knownResult_data();
    void knownResult();
    void inverseOps_data();
    void inverseOps();
    void thinUndoesBoldOfSeparateStrokes_data();
    void thinUndoesBoldOfSeparateStrokes();
    void runTransformsEachGlyphAndLeavesATail();
    void relocate_data();
    void relocate();
    void steps_data();
    void steps();
    void parse_data();
    void parse();
};

void TestGlyphOps::knownResult_data()
{
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<GlyphOp>("op");
    QTest::addColumn<SparseBytes>("before");
    QTest::addColumn<SparseBytes>("after");
    const auto ord8x8 = GlyphGeometry::Ordinary(1, 8);
    const auto ord16x6 = GlyphGeometry::Ordinary(2, 6);
    const auto ord32x42 = GlyphGeometry::Ordinary(4, 42);
    const auto sub = GlyphGeometry::Subtitle();

    // 0x81 shifted right by one drops bit 0 and leaves 0x40; wrapped, that bit comes round to bit
    // 7, giving 0xC0.
    QTest::newRow("right 1, lost") << ord8x8 << Op(GlyphOpKind::ShiftRight) << SparseBytes{{0, 0x81}} << SparseBytes{{0, 0x40}};
    QTest::newRow("right 1, wrapped") << ord8x8 << Op(GlyphOpKind::ShiftRight, 1, true) << SparseBytes{{0, 0x81}} << SparseBytes{{0, 0xC0}};
    // 0xF0 shifted left by 3 keeps only pixel 3, which lands at pixel 0: 0x80.
    QTest::newRow("left 3, lost") << ord8x8 << Op(GlyphOpKind::ShiftLeft, 3) << SparseBytes{{2, 0xF0}} << SparseBytes{{2, 0x80}};
    // Down 1 moves row 0 to row 1 and pushes row 7 out, or round to row 0 when wrapped.
    QTest::newRow("down 1, last row lost") << ord8x8 << Op(GlyphOpKind::ShiftDown) << SparseBytes{{0, 1}, {7, 2}} << SparseBytes{{1, 1}};
    QTest::newRow("down 1, last row wraps") << ord8x8 << Op(GlyphOpKind::ShiftDown, 1, true) << SparseBytes{{0, 1}, {7, 2}} << SparseBytes{{0, 2}, {1, 1}};
    // Up 2 moves row 5 to row 3 and drops row 1 off the top.
    QTest::newRow("up 2") << ord8x8 << Op(GlyphOpKind::ShiftUp, 2) << SparseBytes{{1, 9}, {5, 3}} << SparseBytes{{3, 3}};
    // An unwrapped shift of 9 in an 8-row cell leaves nothing.
    QTest::newRow("shift past the cell clears") << ord8x8 << Op(GlyphOpKind::ShiftUp, 9) << SparseBytes{{4, 0xFF}} << SparseBytes{};
    // Pixel 7 of row 2 crosses into the second byte column, which starts at byte `Height`.
    QTest::newRow("16 wide: across byte columns") << ord16x6 << Op(GlyphOpKind::ShiftRight) << SparseBytes{{2, 0x01}} << SparseBytes{{8, 0x80}};
    // Pixel 15 of row 5 is the low bit of byte 6 + 5; wrapped, it returns as pixel 0, the top bit
    // of byte 5.
    QTest::newRow("16 wide: wrap from the right edge") << ord16x6 << Op(GlyphOpKind::ShiftRight, 1, true) << SparseBytes{{6 + 5, 0x01}} << SparseBytes{{5, 0x80}};
    // The top two bits of row 41 are pixels 0 and 1; flipped they become pixels 31 and 30, the low
    // bits of byte column 3.
    QTest::newRow("32 wide: flip h") << ord32x42 << Op(GlyphOpKind::FlipHorizontal) << SparseBytes{{41, 0xC0}} << SparseBytes{{3 * 42 + 41, 0x03}};
    // Row 0 of byte column 1 goes to row 41 of the same column.
    QTest::newRow("32 wide: flip v") << ord32x42 << Op(GlyphOpKind::FlipVertical) << SparseBytes{{42 + 0, 0x10}} << SparseBytes{{42 + 41, 0x10}};
    // Subtitle glyphs are stored row by row, two bytes a row.
    QTest::newRow("sub: right across the byte") << sub << Op(GlyphOpKind::ShiftRight, 2) << SparseBytes{{4, 0x03}} << SparseBytes{{5, 0xC0}};
    // Row 0 moves down into bytes 2 and 3, while byte 35, the right half of the last row, is
    // pushed out.
    QTest::newRow("sub: down 1") << sub << Op(GlyphOpKind::ShiftDown) << SparseBytes{{0, 0xAA}, {35, 0x55}} << SparseBytes{{2, 0xAA}};
    // Byte 1 is the right half of row 0; flipping 18 rows puts it in row 17, which is byte 35.
    QTest::newRow("sub: flip v") << sub << Op(GlyphOpKind::FlipVertical) << SparseBytes{{1, 0x0F}} << SparseBytes{{35, 0x0F}};
    // Every bit flips, so the 0xFF rows become 0 and 0x0F becomes 0xF0.
    QTest::newRow("invert") << ord8x8 << Op(GlyphOpKind::Invert) << SparseBytes{{0, 0x0F}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}, {4, 0xFF}, {5, 0xFF}, {6, 0xFF}, {7, 0xFF}} << SparseBytes{{0, 0xF0}};
    QTest::newRow("clear") << ord16x6 << Op(GlyphOpKind::Clear) << SparseBytes{{0, 0xFF}, {11, 0x11}} << SparseBytes{};
    // Bold right adds the pixel to the right of each set pixel: 0x10 becomes 0x18.
    QTest::newRow("bold right: a pixel") << ord8x8 << Op(GlyphOpKind::Bold) << SparseBytes{{3, 0x10}} << SparseBytes{{3, 0x18}};
    // A pixel in the last column has nothing to its right inside the cell, so the byte is
    // unchanged.
    QTest::newRow("bold right: the right edge stays in the cell") << ord8x8 << Op(GlyphOpKind::Bold) << SparseBytes{{3, 0x01}} << SparseBytes{{3, 0x01}};
    // Pixel 7 spreads to pixel 8, the top bit of the next byte column at byte 6.
    QTest::newRow("bold right: across byte columns") << ord16x6 << Op(GlyphOpKind::Bold) << SparseBytes{{0, 0x01}} << SparseBytes{{0, 0x01}, {6, 0x80}};
    // Vertical bold adds the pixel below, so the bar on rows 2 and 3 reaches row 4.
    QTest::newRow("bold down: a vertical bar") << ord8x8 << Op(GlyphOpKind::Bold, 1, false, true) << SparseBytes{{2, 0x20}, {3, 0x20}} << SparseBytes{{2, 0x20}, {3, 0x20}, {4, 0x20}};
    // 0x70 is pixels 1 to 3; thinning drops pixel 3, the right end of the run, giving 0x60.
    QTest::newRow("thin right: a bar loses its right pixel") << ord8x8 << Op(GlyphOpKind::Thin) << SparseBytes{{0, 0x70}} << SparseBytes{{0, 0x60}};
    // A run one pixel wide keeps its pixel.
    QTest::newRow("thin right: a one-pixel line stays") << ord8x8 << Op(GlyphOpKind::Thin) << SparseBytes{{0, 0x10}, {1, 0x10}, {2, 0x10}} << SparseBytes{{0, 0x10}, {1, 0x10}, {2, 0x10}};
    // Pixel 4 runs down rows 1 to 3 and loses row 3; pixel 0 of row 3 stands alone in its column
    // and stays.
    QTest::newRow("thin down: a column loses its last pixel") << ord8x8 << Op(GlyphOpKind::Thin, 1, false, true) << SparseBytes{{1, 0x08}, {2, 0x08}, {3, 0x88}} << SparseBytes{{1, 0x08}, {2, 0x08}, {3, 0x80}};
}

void TestGlyphOps::knownResult()
{
    QFETCH(GlyphGeometry, geometry);
    QFETCH(GlyphOp, op);
    QFETCH(SparseBytes, before);
    QFETCH(SparseBytes, after);
    // The op acts on the decoded bitmap, so the bytes are compared only after encoding again.
    const GlyphBitmap result = ApplyGlyphOp(DecodeGlyph(geometry, Expand(geometry, before)), op);
    QCOMPARE(EncodeGlyph(geometry, result), Expand(geometry, after));
}

void TestGlyphOps::inverseOps_data()
{
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<GlyphOp>("first");
    QTest::addColumn<GlyphOp>("second");
    QTest::addColumn<bool>("firstChanges");
    for (const GlyphGeometry& geometry : EveryGeometry()) {
        const QByteArray name = Name(geometry);
        QTest::newRow((name + " flip h twice").constData()) << geometry << Op(GlyphOpKind::FlipHorizontal) << Op(GlyphOpKind::FlipHorizontal) << true;
        QTest::newRow((name + " flip v twice").constData()) << geometry << Op(GlyphOpKind::FlipVertical) << Op(GlyphOpKind::FlipVertical) << true;
        QTest::newRow((name + " invert twice").constData()) << geometry << Op(GlyphOpKind::Invert) << Op(GlyphOpKind::Invert) << true;
        // Wrapped shifts lose no pixel, so the opposite shift must restore the noise exactly.
        QTest::newRow((name + " wrapped left 3, right 3").constData()) << geometry << Op(GlyphOpKind::ShiftLeft, 3, true) << Op(GlyphOpKind::ShiftRight, 3, true) << true;
        QTest::newRow((name + " wrapped up 5, down 5").constData()) << geometry << Op(GlyphOpKind::ShiftUp, 5, true) << Op(GlyphOpKind::ShiftDown, 5, true) << true;
        // A wrapped shift by the whole cell is no change at all.
        QTest::newRow((name + " wrapped right by the width, then nothing").constData())
            << geometry << Op(GlyphOpKind::ShiftRight, geometry.WidthPixels(), true) << Op(GlyphOpKind::ShiftDown, geometry.Height, true) << false;
    }
}

void TestGlyphOps::inverseOps()
{
    QFETCH(GlyphGeometry, geometry);
    QFETCH(GlyphOp, first);
    QFETCH(GlyphOp, second);
    QFETCH(bool, firstChanges);
    // The fixed seed 7 makes the noise, and so each row's outcome, the same on every run.
    const std::vector<std::uint8_t> bytes = Noise(geometry, 1, 7);
    const std::vector<GlyphOp> ops{first, second};
    // The two ops applied in order must give back the original bytes.
    QCOMPARE(TransformRun(geometry, bytes, 1, ops), bytes);
    // The first op alone must change the bytes exactly when firstChanges is set; a wrap by the
    // whole cell must not change them.
    QCOMPARE(TransformRun(geometry, bytes, 1, std::span(ops).first(1)) != bytes, firstChanges);
}

void TestGlyphOps::thinUndoesBoldOfSeparateStrokes_data()
{
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<bool>("vertical");
    for (const GlyphGeometry& geometry : EveryGeometry()) {
        QTest::newRow((Name(geometry) + " right").constData()) << geometry << false;
        QTest::newRow((Name(geometry) + " down").constData()) << geometry << true;
    }
}

// Strokes two blank pixels apart do not merge when emboldened, so thinning
// gives them back exactly.
void TestGlyphOps::thinUndoesBoldOfSeparateStrokes()
{
    QFETCH(GlyphGeometry, geometry);
    QFETCH(bool, vertical);
    GlyphBitmap strokes(geometry.WidthPixels(), geometry.Height);
    for (int y = 0; y < geometry.Height; ++y) {
        for (int x = 0; x < geometry.WidthPixels(); ++x) {
            const int along = vertical ? y : x;
            const int across = vertical ? x : y;
            // strokes of 1 to 3 pixels, then two blanks, the length changing with the line
            const int period = 3 + 1 + across % 3;
            // Line n has strokes of 1 + n % 3 pixels, repeating every 4 + n % 3 pixels; for n = 2
            // that is pixels 0 to 2 of every 6. The last pixel along each line is kept blank, so
            // bold never reaches the cell's edge.
            strokes.SetPixel(x, y, along % period < 1 + across % 3 && along + 1 < (vertical ? geometry.Height : geometry.WidthPixels()));
        }
    }
    const GlyphBitmap bold = ApplyGlyphOp(strokes, Op(GlyphOpKind::Bold, 1, false, vertical));
    // The strokes must gain pixels, or the round trip would show nothing.
    QVERIFY(!(bold == strokes));
    QCOMPARE(ApplyGlyphOp(bold, Op(GlyphOpKind::Thin, 1, false, vertical)), strokes);
}

void TestGlyphOps::runTransformsEachGlyphAndLeavesATail()
{
    const auto geometry = GlyphGeometry::Ordinary(1, 8);
    // The run holds three 8-byte glyphs plus 5 trailing bytes, but only the first two glyphs are
    // transformed.
    std::vector<std::uint8_t> run(8 * 3 + 5, 0);
    run[0] = 0x80;     // glyph 0 row 0
    run[8 + 7] = 0x01; // glyph 1 row 7
    run[16] = 0xFF;    // glyph 2, not in the count
    run[24] = 0xAB;    // bytes after the last whole glyph
    const std::vector<GlyphOp> ops{Op(GlyphOpKind::ShiftDown), Op(GlyphOpKind::Bold)};
    // Ops apply in list order. Glyph 0's 0x80 moves down to row 1 and widens to 0xC0, and glyph
    // 1's row 7 leaves the cell. Glyph 2 and the tail are copied through unchanged.
    const std::vector<std::uint8_t> result = TransformRun(geometry, run, 2, ops);
    std::vector<std::uint8_t> expected = run;
    expected[0] = 0;
    expected[1] = 0xC0;
    expected[8 + 7] = 0; // shifted out of the cell
    QCOMPARE(result, expected);
}

void TestGlyphOps::relocate_data()
{
    QTest::addColumn<qint64>("source");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QByteArray>("covered");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("expected");
    // The span runs from the lower of source and target to the end of the later run, 10 to 23,
    // which is 13 bytes; the result holds the new contents of that span from Offset on.
    QTest::newRow("copy apart") << qint64(10) << qint64(20) << qint64(3) << false << QByteArray("abcDEFGHIJxyz")
                                << qint64(10) << QByteArray("abcDEFGHIJabc");
    // A move also zeroes the source bytes that the target does not cover.
    QTest::newRow("move apart") << qint64(10) << qint64(20) << qint64(3) << true << QByteArray("abcDEFGHIJxyz")
                                << qint64(10) << QByteArray("\0\0\0DEFGHIJabc", 13);
    // An overlapping copy reads the source as it was before writing: "abcd" from 0 lands at 2,
    // giving "ababcd".
    QTest::newRow("copy forward, overlapping") << qint64(0) << qint64(2) << qint64(4) << false << QByteArray("abcdef")
                                               << qint64(0) << QByteArray("ababcd");
    // Copying backward, "cdef" from 2 lands at 0, and bytes 4 and 5 keep their old "ef".
    QTest::newRow("copy backward, overlapping") << qint64(2) << qint64(0) << qint64(4) << false << QByteArray("abcdef")
                                                << qint64(0) << QByteArray("cdefef");
    // Only the source bytes outside the target, 0 and 1, are zeroed; the overlap holds the moved
    // bytes.
    QTest::newRow("move forward, overlapping") << qint64(0) << qint64(2) << qint64(4) << true << QByteArray("abcdef")
                                               << qint64(0) << QByteArray("\0\0abcd", 6);
    QTest::newRow("move backward, overlapping") << qint64(2) << qint64(0) << qint64(4) << true << QByteArray("abcdef")
                                                << qint64(0) << QByteArray("cdef\0\0", 6);
    // When source equals target the span is the run itself, and nothing is cleared.
    QTest::newRow("move onto itself") << qint64(5) << qint64(5) << qint64(3) << true << QByteArray("abc")
                                      << qint64(5) << QByteArray("abc");
}

void TestGlyphOps::relocate()
{
    QFETCH(qint64, source);
    QFETCH(qint64, target);
    QFETCH(qint64, length);
    QFETCH(bool, move);
    QFETCH(QByteArray, covered);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, expected);
    // The covered bytes are those at the span, so their count must equal RelocationSpan.
    QCOMPARE(RelocationSpan(source, target, length), qint64(covered.size()));
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(covered.constData()), static_cast<std::size_t>(covered.size()));
    const RunRelocation relocation = RelocateRun(source, target, length, bytes, move);
    QCOMPARE(relocation.Offset, offset);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(relocation.Bytes.data()), static_cast<qsizetype>(relocation.Bytes.size())), expected);
}

using Steps = std::vector<RunStep>;
Q_DECLARE_METATYPE(Steps)

void TestGlyphOps::steps_data()
{
    QTest::addColumn<qint64>("at");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<qint64>("spanOffset");
    QTest::addColumn<QByteArray>("covered");
    QTest::addColumn<QByteArray>("expected");
    // A step with an op changes the run's pixels where it is now; a step without one moves or
    // copies the run to the given offset, and true means a move.
    const RunStep invert{Op(GlyphOpKind::Invert)};
    // Two 8 x 6 glyphs, 12 bytes, written as letters so that moves are easy to follow.
    const QByteArray run("ABCDEFGHIJKL");
    QByteArray inverted = run;
    for (char& c : inverted)
        c = static_cast<char>(~c);
    // Pixel steps alone touch only the run, so the span is the 12 bytes at offset 100.
    QTest::newRow("pixels only") << qint64(100) << Steps{invert} << qint64(100) << run << inverted;
    // The run moves from 0 to 14, so the span covers 0 to 26. The old place is zeroed, the "xy"
    // between is untouched, and the invert acts at 14.
    QTest::newRow("move, then invert at the new place")
        << qint64(0) << Steps{RunStep{std::nullopt, 14, true}, invert} << qint64(0) << (run + "xy" + QByteArray(12, '.'))
        << (QByteArray(12, 0) + "xy" + inverted);
    // Copying from 12 down to 0 makes the span start at 0 and run 24 bytes, while the source at 12
    // is kept.
    QTest::newRow("copy below, the run before it stays") << qint64(12) << Steps{RunStep{std::nullopt, 0, false}} << qint64(0)
                                                         << (QByteArray(12, '.') + run) << (run + run);
    // The copy is taken after the first invert, and the second invert acts on the copy at 12, so
    // the run at 0 stays inverted while the copy gets back the plain letters.
    QTest::newRow("invert, copy, invert the copy back")
        << qint64(0) << Steps{invert, RunStep{std::nullopt, 12, false}, invert} << qint64(0) << (run + QByteArray(12, '.'))
        << (inverted + run);
}

void TestGlyphOps::steps()
{
    QFETCH(qint64, at);
    QFETCH(Steps, steps);
    QFETCH(qint64, spanOffset);
    QFETCH(QByteArray, covered);
    QFETCH(QByteArray, expected);
    const auto geometry = GlyphGeometry::Ordinary(1, 6);
    // 12 is the run's length, two 6-byte glyphs, and the span found must match the offset and size
    // of covered.
    const ByteSpan span = RunStepsSpan(at, 12, steps);
    QCOMPARE(span.Offset, spanOffset);
    QCOMPARE(span.Length, qint64(covered.size()));
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(covered.constData()), static_cast<std::size_t>(covered.size()));
    // The covered bytes start at the span's offset, and at is the run's position in the same
    // coordinates.
    const std::vector<std::uint8_t> result = ApplyRunSteps(geometry, 2, at, bytes, steps);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(result.data()), static_cast<qsizetype>(result.size())), expected);
}

void TestGlyphOps::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<GlyphOp>("op");
    QTest::newRow("shift-up") << QByteArray("shift-up") << false << true << Op(GlyphOpKind::ShiftUp);
    // The wrap argument sets wrap for shifts, and an amount after '=' replaces the default of 1.
    QTest::newRow("shift-down=3 wrapped") << QByteArray("shift-down=3") << true << true << Op(GlyphOpKind::ShiftDown, 3, true);
    QTest::newRow("shift-left=64") << QByteArray("shift-left=64") << false << true << Op(GlyphOpKind::ShiftLeft, 64);
    // Wrap does not apply to a flip, so the parsed op keeps wrap false.
    QTest::newRow("flip-h ignores wrap") << QByteArray("flip-h") << true << true << Op(GlyphOpKind::FlipHorizontal);
    QTest::newRow("bold") << QByteArray("bold") << false << true << Op(GlyphOpKind::Bold);
    // Bold and thin take right or down after '=', and a bare name means right.
    QTest::newRow("bold=down") << QByteArray("bold=down") << false << true << Op(GlyphOpKind::Bold, 1, false, true);
    QTest::newRow("thin=right") << QByteArray("thin=right") << false << true << Op(GlyphOpKind::Thin);
    QTest::newRow("clear") << QByteArray("clear") << false << true << Op(GlyphOpKind::Clear);
    // Rows 0 and 65 bracket the accepted amounts; 64 is accepted above.
    QTest::newRow("amount 0") << QByteArray("shift-up=0") << false << false << GlyphOp{};
    QTest::newRow("amount 65") << QByteArray("shift-up=65") << false << false << GlyphOp{};
    QTest::newRow("amount not a number") << QByteArray("shift-up=2x") << false << false << GlyphOp{};
    QTest::newRow("empty amount") << QByteArray("shift-up=") << false << false << GlyphOp{};
    // An op that takes no value, such as a flip, is refused when one is given.
    QTest::newRow("value on flip") << QByteArray("flip-v=2") << false << false << GlyphOp{};
    QTest::newRow("bad direction") << QByteArray("bold=left") << false << false << GlyphOp{};
    QTest::newRow("unknown") << QByteArray("rotate") << false << false << GlyphOp{};
}

void TestGlyphOps::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, wrap);
    QFETCH(bool, valid);
    QFETCH(GlyphOp, op);
    const std::optional<GlyphOp> parsed = ParseGlyphOp(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), wrap);
    QCOMPARE(parsed.has_value(), valid);
    // For invalid rows only the missing value is checked, and the op column is never read.
    if (valid)
        QCOMPARE(*parsed, op);
}

QTEST_GUILESS_MAIN(TestGlyphOps)
#include "tst_glyphops.moc"
