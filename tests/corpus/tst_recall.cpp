// How finds are matched against the fonts a file is known to hold.
#include "recall.h"
#include "recalltable.h"

#include <QFile>
#include <QTemporaryDir>

#include <QTest>

using namespace kavrel;
using namespace kavrel::corpus;

Q_DECLARE_METATYPE(std::vector<kavrel::FoundFont>)

namespace {

const GlyphGeometry Font8x16 = GlyphGeometry::Ordinary(1, 16);
const GlyphGeometry Font8x8 = GlyphGeometry::Ordinary(1, 8);

// A file with one 8x16 font of 256 glyphs at 0x1000, and 4 KiB of a font the
// editor cannot show at 0x8000.
CorpusFile OneFontFile()
{
    CorpusFile file;
    file.Name = QStringLiteral("rom.bin");
    file.Size = 0x10000;
    file.Fonts.append({QStringLiteral("8x16"), 0x1000, Font8x16, 256});
    file.Unshowable.append({0x8000, 0x9000});
    return file;
}

FoundFont Find(std::int64_t offset, const GlyphGeometry& geometry, std::int64_t glyphs, double score)
{
    return {offset, geometry, glyphs, score, {}};
}

} // namespace

class TestRecall : public QObject {
    Q_OBJECT
private slots:
    void matchesFindsAgainstTheFont_data();
    void matchesFindsAgainstTheFont();
    void countsLikelyFalseFindsOnly();
    void writesPathsAsTheyAre_data();
    void writesPathsAsTheyAre();
};

void TestRecall::matchesFindsAgainstTheFont_data()
{
    QTest::addColumn<std::vector<FoundFont>>("finds");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<qint64>("covered");
    QTest::addColumn<qint64>("outside");
    QTest::addColumn<int>("rank");
    QTest::addColumn<int>("falseAbove");
    QTest::addColumn<bool>("met");

    QTest::newRow("whole") << std::vector{Find(0x1000, Font8x16, 256, 0.9)} << true << qint64(256) << qint64(0) << 1
                           << 0 << true;
    QTest::newRow("nothing found") << std::vector<FoundFont>{} << false << qint64(0) << qint64(0) << 0 << 0 << false;
    // A blank glyph 0 skipped: on the grid, one glyph short, not exact.
    QTest::newRow("from glyph 1") << std::vector{Find(0x1010, Font8x16, 255, 0.9)} << false << qint64(255)
                                  << qint64(0) << 1 << 0 << false;
    QTest::newRow("runs on past the end") << std::vector{Find(0x1000, Font8x16, 334, 0.9)} << true << qint64(256)
                                          << qint64(78) << 1 << 0 << false;
    QTest::newRow("starts one glyph early") << std::vector{Find(0x0FF0, Font8x16, 257, 0.9)} << false
                                            << qint64(256) << qint64(1) << 1 << 0 << false;
    // 251 of 256 is above the covered share but not whole.
    QTest::newRow("stops five short") << std::vector{Find(0x1000, Font8x16, 251, 0.9)} << true << qint64(251)
                                      << qint64(0) << 1 << 0 << true;
    QTest::newRow("stops at line drawing") << std::vector{Find(0x1000, Font8x16, 176, 0.9)} << true << qint64(176)
                                           << qint64(0) << 1 << 0 << false;
    // Two rows off the grid: every glyph shown straddles two cells.
    QTest::newRow("off its grid") << std::vector{Find(0x1002, Font8x16, 255, 0.9)} << false << qint64(0)
                                  << qint64(0) << 0 << 0 << false;
    QTest::newRow("in another height") << std::vector{Find(0x1000, Font8x8, 512, 0.9)} << false << qint64(0)
                                       << qint64(0) << 0 << 0 << false;
    QTest::newRow("false find above it") << std::vector{Find(0x1000, Font8x16, 256, 0.6),
                                                        Find(0x4000, Font8x8, 64, 0.7)}
                                         << true << qint64(256) << qint64(0) << 2 << 1 << false;
    QTest::newRow("false find of the same score") << std::vector{Find(0x4000, Font8x8, 64, 0.6),
                                                                 Find(0x1000, Font8x16, 256, 0.6)}
                                                  << true << qint64(256) << qint64(0) << 2 << 1 << false;
    QTest::newRow("false find below it") << std::vector{Find(0x4000, Font8x8, 64, 0.3),
                                                        Find(0x1000, Font8x16, 256, 0.6)}
                                         << true << qint64(256) << qint64(0) << 1 << 0 << true;
    // Split in two pieces: the larger counts, the smaller is no false find.
    QTest::newRow("in two pieces") << std::vector{Find(0x1000, Font8x16, 100, 0.8),
                                                  Find(0x1000 + 100 * 16, Font8x16, 156, 0.7)}
                                   << false << qint64(156) << qint64(0) << 2 << 0 << false;
    QTest::newRow("a find in the unshowable font") << std::vector{Find(0x8000, Font8x16, 64, 0.95),
                                                                  Find(0x1000, Font8x16, 256, 0.9)}
                                                   << true << qint64(256) << qint64(0) << 2 << 0 << true;
}

void TestRecall::matchesFindsAgainstTheFont()
{
    QFETCH(std::vector<FoundFont>, finds);
    QFETCH(bool, exact);
    QFETCH(qint64, covered);
    QFETCH(qint64, outside);
    QFETCH(int, rank);
    QFETCH(int, falseAbove);
    QFETCH(bool, met);

    const FileResult result = Evaluate(OneFontFile(), finds);
    QCOMPARE(result.Fonts.size(), std::size_t{1});
    const FontResult& font = result.Fonts.front();
    QCOMPARE(font.Exact, exact);
    QCOMPARE(font.Covered, covered);
    QCOMPARE(font.Outside, outside);
    QCOMPARE(font.Rank, rank);
    QCOMPARE(font.FalseAbove, falseAbove);
    QCOMPARE(font.Met(), met);
    QCOMPARE(font.Shortfall().isEmpty(), met);
}

void TestRecall::countsLikelyFalseFindsOnly()
{
    const FileResult result = Evaluate(OneFontFile(), {Find(0x4000, Font8x8, 64, 0.5), Find(0x5000, Font8x8, 64, 0.51),
                                                       Find(0x6000, Font8x16, 30, 0.99), Find(0x8100, Font8x8, 9, 0.99),
                                                       Find(0x1000, Font8x16, 256, 0.97), Find(0x1800, Font8x8, 32, 0.8),
                                                       Find(0x1fff, Font8x16, 4, 0.4)});
    // 0.5 itself is not above the line; the find in the unshowable font is not false.
    QCOMPARE(result.FalseFindsLikely(), 3);
    // The font read as 8x8 is a misread of it; the one off its grid scores too low to count.
    QCOMPARE(result.MisreadsLikely(), 1);
    QCOMPARE(result.TopFalseScore(), 0.99);
    QCOMPARE(result.Fonts.front().FalseAbove, 1);
}

void TestRecall::writesPathsAsTheyAre_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << QStringLiteral("/cache/vgabios.bin") << QStringLiteral("/cache/vgabios.bin");
    // apt's file names escape a version's epoch as %3a.
    QTest::newRow("escaped epoch") << QStringLiteral("/cache/qemu-system-data_1%3a7.2/hppa-firmware.img")
                                   << QStringLiteral("/cache/qemu-system-data_1%3a7.2/hppa-firmware.img");
    QTest::newRow("comma") << QStringLiteral("/cache/a,b.bin") << QStringLiteral("\"/cache/a,b.bin\"");
}

void TestRecall::writesPathsAsTheyAre()
{
    QFETCH(QString, path);
    QFETCH(QString, written);
    CorpusFile file = OneFontFile();
    file.Path = path;
    file.FilePart = Part::Tune;
    const std::vector<FileResult> results{Evaluate(file, {Find(0x1000, Font8x16, 256, 0.9), Find(0x4000, Font8x8, 64, 0.6)})};
    QTemporaryDir folder;
    QVERIFY(WriteCsv(folder.filePath(QStringLiteral("recall")), results));
    const QString prefix = QStringLiteral("tune,real,%1,").arg(written);
    for (const char* table : {"finds", "fonts"}) {
        QFile csv(folder.filePath(QStringLiteral("recall-%1.csv").arg(QLatin1String(table))));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        const int rows = QByteArray(table) == "finds" ? 2 : 1;
        QCOMPARE(lines.size(), rows + 2); // the header, the rows, nothing after the last line end
        for (int i = 1; i <= rows; ++i)
            QVERIFY2(QString::fromUtf8(lines[i]).startsWith(prefix), lines[i].constData());
    }
}

QTEST_GUILESS_MAIN(TestRecall)
#include "tst_recall.moc"
