#include "core/finder/fontdetector.h"
#include "core/finder/fontfeatures.h"
#include "core/finder/fontscore.h"
#include "core/finder/glyphgrid.h"
#include "core/finder/glyphruns.h"
#include "core/finder/layoutframe.h"
#include "support/fontfixtures.h"

#include <QTest>

#include <functional>
#include <span>

using namespace kavrel;
using namespace kavrel::test;

namespace {

constexpr int CellBytes = 16; // an ordinary 8 x 16 glyph: one byte a row

// `count` cells of 8 x 16, each one from `cell` (its index, its 16 rows).
using CellMaker = std::function<QByteArray(int)>;
QByteArray Cells(int count, const CellMaker& cell)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        const QByteArray made = cell(i);
        Q_ASSERT(made.size() == CellBytes);
        bytes += made;
    }
    return bytes;
}

// A record of a compiler's delay table as a cell: `blankTop` and
// `blankBottom` zero rows around one counter value in every other row.
QByteArray CounterRecord(int value, int blankTop, int blankBottom)
{
    QByteArray cell(CellBytes, '\0');
    for (int row = blankTop; row < CellBytes - blankBottom; ++row)
        cell[row] = static_cast<char>(value);
    return cell;
}

// A cell with two different rows, each repeated: not one row.
QByteArray TwoRows(int value)
{
    QByteArray cell = CounterRecord(value, 2, 2);
    cell[8] = static_cast<char>(value ^ 0x80);
    return cell;
}

FontFeatures FeaturesOf(const QByteArray& bytes, int glyphs)
{
    const GlyphGrid grid{LayoutFrame::Of(GlyphGeometry::Ordinary(1, CellBytes)), 0};
    const FontMargins margins = MarginsOf(Bytes(bytes), 0, bytes.size(), grid);
    return MeasureFeatures(Bytes(bytes), grid, margins, 0, glyphs);
}

} // namespace

class TestFontFeatures : public QObject {
    Q_OBJECT

private slots:
    void oneRowGlyphs_data();
    void oneRowGlyphs();
    void symmetryLeavesOutOneRowGlyphs_data();
    void symmetryLeavesOutOneRowGlyphs();
    void consoleFontsHaveFewOneRowGlyphs_data();
    void consoleFontsHaveFewOneRowGlyphs();
    void counterTablesDoNotScoreAsFonts_data();
    void counterTablesDoNotScoreAsFonts();
};

void TestFontFeatures::oneRowGlyphs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("share");
    // Values 1 to 64 count down, as the tables do.
    QTest::newRow("counter records, 14 rows") << Cells(64, [](int i) { return CounterRecord(64 - i, 2, 0); }) << 1.0;
    QTest::newRow("counter records, 8 of 16 rows") << Cells(64, [](int i) { return CounterRecord(64 - i, 4, 4); }) << 1.0;
    // A rule, a dot, an underline: one row, but only a few rows of the glyph.
    QTest::newRow("7 of 16 rows") << Cells(64, [](int i) { return CounterRecord(64 - i, 5, 4); }) << 0.0;
    // Box drawing's lines run the cell's whole height to meet the next cell.
    QTest::newRow("whole height") << Cells(64, [](int i) { return CounterRecord(64 - i, 0, 0); }) << 0.0;
    QTest::newRow("two rows") << Cells(64, [](int i) { return TwoRows(i + 1); }) << 0.0;
    QTest::newRow("every other") << Cells(64, [](int i) { return i % 2 ? CounterRecord(i + 1, 1, 1) : TwoRows(i + 1); }) << 0.5;
    // Blank cells are not glyphs of either kind.
    QTest::newRow("with blank cells") << Cells(64, [](int i) { return i % 4 == 3 ? QByteArray(CellBytes, '\0') : i % 4 == 0 ? CounterRecord(i + 1, 1, 1) : TwoRows(i + 1); }) << 1.0 / 3;
}

void TestFontFeatures::oneRowGlyphs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(double, share);
    QCOMPARE(FeaturesOf(bytes, bytes.size() / CellBytes)[FontFeatures::OneRowGlyphs], share);
}

void TestFontFeatures::symmetryLeavesOutOneRowGlyphs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("symmetry");
    // ".....#.#" mirrors within its own ink: a table of such records would
    // read as symmetric letters.
    QTest::newRow("one-row records") << Cells(64, [](int) { return CounterRecord(0x05, 2, 2); }) << 0.0;
    // The same row down the whole cell is a box-drawing line, and counts.
    QTest::newRow("whole-height lines") << Cells(64, [](int) { return CounterRecord(0x05, 0, 0); }) << 1.0;
    // Beside glyphs of two rows the one-row ones are left out: neither
    // "....#.#." nor "#...#.#." mirrors across the ink of both.
    QTest::newRow("mixed") << Cells(64, [](int i) { return i % 2 ? CounterRecord(0x05, 2, 2) : TwoRows(0x0a); }) << 0.0;
}

void TestFontFeatures::symmetryLeavesOutOneRowGlyphs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(double, symmetry);
    QCOMPARE(FeaturesOf(bytes, bytes.size() / CellBytes)[FontFeatures::Symmetry], symmetry);
}

void TestFontFeatures::consoleFontsHaveFewOneRowGlyphs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("glyphs");
    QTest::newRow("VGA 8x16, with box drawing") << QStringLiteral("Lat15-VGA16") << 256;
    QTest::newRow("Terminus 8x16") << QStringLiteral("Lat15-Terminus16") << 256;
    QTest::newRow("Fixed 8x16, ASCII") << QStringLiteral("Lat15-Fixed16") << 128;
}

void TestFontFeatures::consoleFontsHaveFewOneRowGlyphs()
{
    QFETCH(QString, name);
    QFETCH(int, glyphs);
    const FixtureFont font = ConsoleFont(name, GlyphLayout::Ordinary, 0, glyphs);
    if (font.Bytes.isEmpty())
        QSKIP(qPrintable(name + QStringLiteral(" is not installed")));
    QCOMPARE(font.Geometry, GlyphGeometry::Ordinary(1, CellBytes));
    // '|' and a few like it, of a few hundred glyphs.
    const double share = FeaturesOf(font.Bytes, glyphs)[FontFeatures::OneRowGlyphs];
    QVERIFY2(share < 0.05, qPrintable(QString::number(share)));
}

void TestFontFeatures::counterTablesDoNotScoreAsFonts_data()
{
    QTest::addColumn<QByteArray>("table");
    // As gcc's cc1 and f951 hold them: counters counting down in 16-byte
    // records with zeros at the ends, some records with a field one less.
    QTest::newRow("zeros before") << Cells(40, [](int i) { return CounterRecord(40 - i, 2, 0); });
    QTest::newRow("zeros after") << Cells(40, [](int i) { return i % 5 == 4 ? TwoRows(40 - i) : CounterRecord(40 - i, 0, 2); });
}

void TestFontFeatures::counterTablesDoNotScoreAsFonts()
{
    QFETCH(QByteArray, table);
    const QByteArray image = FillerBytes(Filler::MachineCode, 4096, 1) + table + FillerBytes(Filler::MachineCode, 4096, 2);
    const QByteArray font = ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, 256).Bytes;
    if (font.isEmpty())
        QSKIP("Lat15-VGA16 is not installed");
    // The same scan finds a font put there instead, so the table's finds
    // are not turned away by the place alone.
    for (const auto& [bytes, isFont] : {std::pair{image, false}, {FillerBytes(Filler::MachineCode, 4096, 1) + font + FillerBytes(Filler::MachineCode, 4096, 2), true}}) {
        const std::vector<FoundFont> finds = DetectFonts(Bytes(bytes), 0, 4096, bytes.size() - 4096);
        double top = 0;
        for (const FoundFont& find : finds)
            top = std::max(top, find.Score);
        QVERIFY2(isFont ? top > 0.5 : top < 0.5, qPrintable(QStringLiteral("%1: top score %2").arg(isFont ? QStringLiteral("font") : QStringLiteral("table")).arg(top)));
    }
}

QTEST_GUILESS_MAIN(TestFontFeatures)
#include "tst_fontfeatures.moc"
