/*
 * Checks that a feature tally grown a glyph at a time gives exactly what measuring the whole run
 * gives. Each row places a font among filler bytes and takes its margins once over all the bytes.
 * It seeds a FeatureTally with one middle glyph, then widens it before and after in bursts of one
 * to three glyphs. At every size it compares Features with MeasureFeatures until the run covers
 * every whole glyph.
 */
#include "core/finder/fontfeatures.h"
#include "support/fontfixtures.h"

#include <QTest>

// This lets a GlyphGeometry be a data column.
Q_DECLARE_METATYPE(kavrel::GlyphGeometry)

using namespace kavrel;
using namespace kavrel::test;

namespace {

// Lists only the features whose tallied and measured values differ, each with its name and values
// printed to 17 significant digits, so doubles that differ only in their last bits still show as
// different.
QString Differences(const FontFeatures& tallied, const FontFeatures& measured)
{
    QStringList differences;
    for (int i = 0; i < FontFeatures::Count; ++i) {
        const auto index = static_cast<FontFeatures::Index>(i);
        // The comparison is exact, so the tally must produce the very same doubles, not just close
        // ones.
        if (tallied[index] != measured[index])
            differences << QStringLiteral("%1 %2, measured %3").arg(QString::fromLatin1(FontFeatures::Name(index).data(), FontFeatures::Name(index).size())).arg(tallied[index], 0, 'g', 17).arg(measured[index], 0, 'g', 17);
    }
    return differences.join(QStringLiteral("; "));
}

} // namespace

// A run's ends are scored from tallies that grow a glyph at a time at
// either end; each must give the very features MeasureFeatures gives the
// same glyphs, whichever end they were added at (a glyph's change from its
// neighbour, blank or inked, is then counted against the other side).
class TestFeatureTally : public QObject {
    Q_OBJECT
private slots:
    void growingEitherWayMeasuresAsTheWhole_data();
    void growingEitherWayMeasuresAsTheWhole();
};

void TestFeatureTally::growingEitherWayMeasuresAsTheWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<int>("middleGlyph");
    const QByteArray vga16 = ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, 256).Bytes;
    // Code, then blank glyphs among the font's, then the font.
    QTest::newRow("8 x 16 font after code") << FillerBytes(Filler::MachineCode, 16 * 40, 1) + QByteArray(16 * 5, 0) + vga16.left(16 * 96)
                                            << GlyphGeometry::Ordinary(1, 16) << 70;
    // 128 glyphs of 8 bytes plus 640 bytes of table make 208 glyphs; glyph 100 lies in the font.
    QTest::newRow("8 x 8 font, a table after it") << ConsoleFont(QStringLiteral("Lat15-VGA8"), GlyphLayout::Ordinary, 0, 128).Bytes
            + FillerBytes(Filler::NumberTable, 8 * 80, 2)
                                                  << GlyphGeometry::Ordinary(1, 8) << 100;
    // Subtitle glyphs are 36 bytes: 30 glyphs of text, then 96 of font, so glyph 50 is in the
    // font.
    QTest::newRow("subtitle font among text") << FillerBytes(Filler::Utf8Text, 36 * 30, 3)
            + ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Subtitle, 0, 96).Bytes
                                              << GlyphGeometry::Subtitle() << 50;
    QTest::newRow("16 x 32 font") << ConsoleFont(QStringLiteral("Lat15-Terminus32x16"), GlyphLayout::Ordinary, 0, 100).Bytes
                                  << GlyphGeometry::Ordinary(2, 32) << 40;
}

void TestFeatureTally::growingEitherWayMeasuresAsTheWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(GlyphGeometry, geometry);
    QFETCH(int, middleGlyph);
    // Phase 0 puts glyph i at byte i × GlyphBytes.
    const GlyphGrid grid{LayoutFrame::Of(geometry), 0};
    const auto glyphBytes = static_cast<std::size_t>(grid.Frame.GlyphBytes);
    // A trailing partial glyph is dropped; the first row is 16 × (40 + 5 + 96) bytes, so 141
    // glyphs.
    const std::int64_t glyphs = bytes.size() / grid.Frame.GlyphBytes;
    QVERIFY(middleGlyph < glyphs);
    // The tally and MeasureFeatures are given the same margins, so any difference comes from how
    // the features are added up.
    const FontMargins margins = MarginsOf(Bytes(bytes), 0, static_cast<std::size_t>(bytes.size()), grid);
    FeatureTally tally(Bytes(bytes), grid, margins);
    std::int64_t first = middleGlyph;
    std::int64_t last = middleGlyph;
    tally.Append(static_cast<std::size_t>(middleGlyph) * glyphBytes);
    // Out a glyph before, then one after, then two before, and so on.
    for (int step = 0; first > 0 || last + 1 < glyphs; ++step) {
        const auto firstByte = static_cast<std::size_t>(first) * glyphBytes;
        const FontFeatures tallied = tally.Features(firstByte, last - first + 1);
        const FontFeatures measured = MeasureFeatures(Bytes(bytes), grid, margins, firstByte, last - first + 1);
        QVERIFY2(tallied == measured, qPrintable(QStringLiteral("glyphs %1 to %2: %3").arg(first).arg(last).arg(Differences(tallied, measured))));
        // Bursts run 1, 2, 3, 1, and so on. Even steps prepend while glyphs remain before the run,
        // and otherwise append. From 70: 69–70, then 69–72, then 66–72.
        for (int added = 0; added <= step % 3; ++added) {
            if (step % 2 == 0 && first > 0)
                tally.Prepend(static_cast<std::size_t>(--first) * glyphBytes);
            else if (last + 1 < glyphs)
                tally.Append(static_cast<std::size_t>(++last) * glyphBytes);
        }
    }
    // The loop has to end with the run covering glyph 0 through the last whole glyph.
    QCOMPARE(first, 0);
    QCOMPARE(last, glyphs - 1);
}

QTEST_GUILESS_MAIN(TestFeatureTally)
#include "tst_featuretally.moc"
