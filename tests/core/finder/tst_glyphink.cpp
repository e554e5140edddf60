#include "core/finder/layoutframe.h"
#include "support/fontfixtures.h"

#include <QTest>


Q_DECLARE_METATYPE(kavrel::GlyphGeometry)

using namespace kavrel;
using namespace kavrel::test;

namespace {

// A byte column's rows the plain way, pixel by pixel.
ColumnRows PlainRows(std::span<const std::uint8_t> bytes, std::size_t at, int height)
{
    ColumnRows rows;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t byte = bytes[at + static_cast<std::size_t>(row)];
        const std::uint64_t bit = std::uint64_t{1} << row;
        int pixels = 0;
        for (int x = 0; x < 8; ++x)
            pixels += (byte & PixelMask(x)) != 0;
        if ((byte & PixelMask(0)) != 0)
            rows.FirstPixel |= bit;
        if ((byte & PixelMask(7)) != 0)
            rows.LastPixel |= bit;
        if (pixels > 0)
            rows.Inked |= bit;
        if (pixels == 1 && (byte & PixelMask(0)) != 0)
            rows.FirstPixelOnly |= bit;
    }
    return rows;
}

// Strokes crossing from one column's last pixel to the next column's
// first, a row up or down included, counted row by row.
int PlainCrossing(std::span<const std::uint8_t> bytes, std::size_t left, std::size_t right, int height)
{
    int count = 0;
    for (int row = 0; row < height; ++row) {
        if ((bytes[left + static_cast<std::size_t>(row)] & PixelMask(7)) == 0)
            continue;
        bool reached = false;
        for (int other = std::max(0, row - 1); other <= std::min(height - 1, row + 1); ++other)
            reached = reached || (bytes[right + static_cast<std::size_t>(other)] & PixelMask(0)) != 0;
        count += reached;
    }
    return count;
}

} // namespace

// A glyph's ink and a byte column's rows are read 16 rows at a time where
// enough bytes follow, byte by byte near the bytes' end: both must read
// what the glyph's rows and the bytes' pixels show, at every place.
class TestGlyphInk : public QObject {
    Q_OBJECT
private slots:
    void inkAtEveryPlace_data();
    void inkAtEveryPlace();
    void columnRowsAtEveryPlace_data();
    void columnRowsAtEveryPlace();
    void distinctInkedRows_data();
    void distinctInkedRows();
};

void TestGlyphInk::inkAtEveryPlace_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<GlyphGeometry>("geometry");
    const QByteArray font = ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 60, 40).Bytes;
    QTest::newRow("8 x 16 font") << font << GlyphGeometry::Ordinary(1, 16);
    QTest::newRow("6 rows, sparse") << RandomBytes(700, 1, 0x81) << GlyphGeometry::Ordinary(1, MinGlyphHeight);
    QTest::newRow("42 rows") << RandomBytes(900, 2, 0x3C) << GlyphGeometry::Ordinary(1, MaxGlyphHeight);
    QTest::newRow("two columns of 17 rows") << RandomBytes(800, 3, 0xFF) << GlyphGeometry::Ordinary(2, 17);
    QTest::newRow("four columns of 34 rows") << FillerBytes(Filler::MachineCode, 1200, 4) << GlyphGeometry::Ordinary(4, 34);
    QTest::newRow("subtitle") << ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Subtitle, 60, 20).Bytes << GlyphGeometry::Subtitle();
}

void TestGlyphInk::inkAtEveryPlace()
{
    QFETCH(QByteArray, bytes);
    QFETCH(GlyphGeometry, geometry);
    const LayoutFrame frame = LayoutFrame::Of(geometry);
    const auto glyphBytes = static_cast<std::size_t>(frame.GlyphBytes);
    int inked = 0;
    for (std::size_t at = 0; at + glyphBytes <= static_cast<std::size_t>(bytes.size()); ++at) {
        GlyphRows rows;
        ReadGlyphRows(frame, Bytes(bytes).data() + at, rows);
        const GlyphInk ink = InkAt(frame, Bytes(bytes), at);
        const GlyphInk plain = InkOf(rows, geometry.Height);
        QVERIFY2(ink.Rows == plain.Rows && ink.Columns == plain.Columns,
                 qPrintable(QStringLiteral("at %1: rows %2 columns %3, plainly %4 and %5")
                                .arg(at).arg(ink.Rows, 0, 16).arg(ink.Columns, 0, 16).arg(plain.Rows, 0, 16).arg(plain.Columns, 0, 16)));
        for (int row = 0; row < geometry.Height; row += geometry.Height - 1)
            QCOMPARE(GlyphRow(frame, Bytes(bytes).data() + at, row), rows[static_cast<std::size_t>(row)]);
        inked += plain.Rows != 0;
    }
    QVERIFY(inked > 0);
}

void TestGlyphInk::columnRowsAtEveryPlace_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("crossed"); // whether strokes cross between columns
    // A 9-pixel font's second columns ink their first pixel alone.
    QByteArray nine = RandomBytes(600, 5, 0xFF);
    for (qsizetype i = 0; i < nine.size(); i += 3)
        nine[i] = static_cast<char>(PixelMask(0));
    // An 8-pixel VGA font's glyphs keep their last pixel column blank.
    QTest::newRow("8 x 16 font") << ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 60, 40).Bytes << 16 << false;
    QTest::newRow("first pixels alone, 15 rows") << nine << 15 << true;
    QTest::newRow("edges, 6 rows") << RandomBytes(500, 6, 0x81) << MinGlyphHeight << true;
    QTest::newRow("edges, 42 rows") << RandomBytes(700, 7, 0x81) << MaxGlyphHeight << true;
}

void TestGlyphInk::columnRowsAtEveryPlace()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, height);
    QFETCH(bool, crossed);
    const auto rows = static_cast<std::size_t>(height);
    int crossings = 0;
    for (std::size_t at = 0; at + rows <= static_cast<std::size_t>(bytes.size()); ++at) {
        const ColumnRows read = RowsOf(Bytes(bytes), at, height);
        const ColumnRows plain = PlainRows(Bytes(bytes), at, height);
        QVERIFY2(read == plain, qPrintable(QStringLiteral("at %1").arg(at)));
        if (at + 2 * rows <= static_cast<std::size_t>(bytes.size())) {
            const int crossing = StrokesCrossing(read, RowsOf(Bytes(bytes), at + rows, height));
            QCOMPARE(crossing, PlainCrossing(Bytes(bytes), at, at + rows, height));
            crossings += crossing;
        }
    }
    QCOMPARE(crossings > 0, crossed);
}

void TestGlyphInk::distinctInkedRows_data()
{
    QTest::addColumn<QList<quint64>>("rows");
    QTest::addColumn<int>("distinct");
    QTest::newRow("blank") << QList<quint64>{0, 0, 0, 0, 0, 0} << 0;
    QTest::newRow("one byte, repeated") << QList<quint64>{0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0} << 4;
    QTest::newRow("every value of a byte's edges") << QList<quint64>{0xFF, 0x01, 0x80, 0x40, 0x3F, 0xC0, 0x01, 0xFF} << 6;
    QTest::newRow("two bytes wide") << QList<quint64>{0x0180, 0x0180, 0x00FF, 0xFF00, 0, 0x0180} << 3;
    QTest::newRow("a wide row among narrow ones") << QList<quint64>{0x18, 0x18, 0x1800, 0x18, 0} << 2;
}

// Distinct inked rows, a search of the rows seen for each: rows of one
// byte are counted as bits of 256 instead.
void TestGlyphInk::distinctInkedRows()
{
    QFETCH(QList<quint64>, rows);
    QFETCH(int, distinct);
    GlyphRows glyph{};
    for (qsizetype y = 0; y < rows.size(); ++y)
        glyph[static_cast<std::size_t>(y)] = rows[y];
    QCOMPARE(DistinctInkedRows(glyph, static_cast<int>(rows.size())), distinct);
    // Rows below the height are not the glyph's.
    glyph[static_cast<std::size_t>(rows.size())] = 0x5A;
    QCOMPARE(DistinctInkedRows(glyph, static_cast<int>(rows.size())), distinct);
}

QTEST_GUILESS_MAIN(TestGlyphInk)
#include "tst_glyphink.moc"
