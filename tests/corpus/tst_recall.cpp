// How finds are matched against the fonts a file is known to hold.
#include "recall.h"
#include "recalltable.h"

#include <QFile>
#include <QTemporaryDir>

#include <QTest>

using namespace kavrel;
using namespace kavrel::corpus;

Q_DECLARE_METATYPE(std::vector<kavrel::FoundFont>)
Q_DECLARE_METATYPE(std::vector<std::int64_t>)
Q_DECLARE_METATYPE(kavrel::GlyphGeometry)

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

// Three glyphs of a 4-row, 8-pixel font, as rows of pixels.
const std::uint8_t SmallGlyphs[3][4] = {{0x18, 0x24, 0x7E, 0x42}, {0x7C, 0x42, 0x7C, 0x42}, {0x3C, 0x40, 0x40, 0x3C}};

// An image of `before` bytes, the small font drawn `top` rows down in cells
// of `geometry` (a byte column at a time, every column alike), and `after`.
struct SmallImage {
    QByteArray Bytes;
    TruthFont Font;
};

SmallImage PlaceSmallFont(const GlyphGeometry& geometry, int top, const QByteArray& before, const QByteArray& after)
{
    SmallImage image;
    image.Bytes = before;
    image.Font = {QStringLiteral("small"), before.size(), geometry, 3};
    for (const auto& glyph : SmallGlyphs) {
        QByteArray cell(geometry.ByteCount(), '\0');
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < geometry.WidthBytes; ++column)
                cell[geometry.ByteIndex(column, top + row)] = static_cast<char>(glyph[row]);
        }
        image.Bytes += cell;
    }
    image.Bytes += after;
    return image;
}

std::span<const std::uint8_t> Span(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

} // namespace

class TestRecall : public QObject {
    Q_OBJECT
private slots:
    void matchesFindsAgainstTheFont_data();
    void matchesFindsAgainstTheFont();
    void countsLikelyFalseFindsOnly();
    void findsTheShiftsThatShowTheSameGlyphs_data();
    void findsTheShiftsThatShowTheSameGlyphs();
    void unpaddedFontWithABlankRowEverywhere();
    void countsAFindOnAnEquivalentGrid_data();
    void countsAFindOnAnEquivalentGrid();
    void readsTheShiftsFromTheImage();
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

void TestRecall::findsTheShiftsThatShowTheSameGlyphs_data()
{
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<int>("top");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<std::vector<std::int64_t>>("shifts");

    const GlyphGeometry cell8 = GlyphGeometry::Ordinary(1, 8);
    const QByteArray zeros(16, '\0');
    const QByteArray inkFirst = QByteArray(1, '\xff') + zeros;
    const QByteArray inkLast = zeros + QByteArray(1, '\x81');
    // Two blank rows above and two below: the grid may move two rows either way.
    QTest::newRow("padded among zeros") << cell8 << 2 << zeros << zeros << std::vector<std::int64_t>{-2, -1, 1, 2};
    // The last cell moved down would take in the filler's first byte.
    QTest::newRow("filler ink after it") << cell8 << 2 << zeros << inkFirst << std::vector<std::int64_t>{-2, -1};
    QTest::newRow("filler ink before it") << cell8 << 2 << inkLast << zeros << std::vector<std::int64_t>{1, 2};
    QTest::newRow("filler ink both sides") << cell8 << 2 << inkLast << inkFirst << std::vector<std::int64_t>{};
    // Ink two bytes off the font still lies beyond a shift of one row.
    QTest::newRow("ink two bytes after it") << cell8 << 2 << zeros << QByteArray(1, '\0') + inkFirst
                                           << std::vector<std::int64_t>{-2, -1, 1};
    QTest::newRow("no blank row above") << cell8 << 0 << zeros << zeros << std::vector<std::int64_t>{-4, -3, -2, -1};
    // Nothing before the font in the image: its cells cannot move up.
    QTest::newRow("at the image's start") << cell8 << 2 << QByteArray() << zeros << std::vector<std::int64_t>{1, 2};
    QTest::newRow("at the image's end") << cell8 << 2 << zeros << QByteArray(1, '\0') << std::vector<std::int64_t>{-2, -1, 1};
    // Byte columns lie a column's height apart: ink kept in its column at
    // every shift but the one that would take the other column's rows.
    QTest::newRow("two bytes wide") << GlyphGeometry::Ordinary(2, 8) << 2 << zeros << zeros
                                    << std::vector<std::int64_t>{-2, -1, 1, 2};
    // Rows of two bytes one after another: a row's shift is two bytes.
    QTest::newRow("subtitle") << GlyphGeometry::Subtitle() << 5 << QByteArray(64, '\0') << QByteArray(64, '\0')
                              << std::vector<std::int64_t>{-18, -16, -14, -12, -10, -8, -6, -4, -2, 2, 4, 6, 8, 10};
    QTest::newRow("subtitle, filler ink after it") << GlyphGeometry::Subtitle() << 5 << QByteArray(64, '\0')
                                                   << QByteArray(1, '\x01') + QByteArray(64, '\0')
                                                   << std::vector<std::int64_t>{-18, -16, -14, -12, -10, -8, -6, -4, -2};
}

void TestRecall::findsTheShiftsThatShowTheSameGlyphs()
{
    QFETCH(GlyphGeometry, geometry);
    QFETCH(int, top);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(std::vector<std::int64_t>, shifts);

    const SmallImage image = PlaceSmallFont(geometry, top, before, after);
    QCOMPARE(EquivalentShifts(image.Font, Span(image.Bytes), 0), shifts);
    // The same bytes seen through a window that starts later.
    const QByteArray window = image.Bytes.mid(before.size() > 0 ? 1 : 0);
    QCOMPARE(EquivalentShifts(image.Font, Span(window), before.size() > 0 ? 1 : 0), shifts);
}

void TestRecall::unpaddedFontWithABlankRowEverywhere()
{
    // A font of the cell's own height whose top row no glyph inks (as 8x16
    // fonts of letters often are): after zeros, one row down reads the same.
    const GlyphGeometry cell6 = GlyphGeometry::Ordinary(1, 6);
    const QByteArray zeros(8, '\0');
    SmallImage image = PlaceSmallFont(cell6, 1, zeros, zeros);
    const qsizetype end = zeros.size() + 3 * 6;
    for (int glyph = 0; glyph < 3; ++glyph)
        image.Bytes[zeros.size() + glyph * 6 + 5] = '\x10'; // every glyph inks its bottom row
    QCOMPARE(EquivalentShifts(image.Font, Span(image.Bytes), 0), std::vector<std::int64_t>{1});
    image.Bytes[end] = '\x80';
    QCOMPARE(EquivalentShifts(image.Font, Span(image.Bytes), 0), std::vector<std::int64_t>{});
    // A glyph of letters inks its top row too: no shift at all.
    image.Bytes[end] = '\0';
    image.Bytes[zeros.size() + 6] = '\x04';
    QCOMPARE(EquivalentShifts(image.Font, Span(image.Bytes), 0), std::vector<std::int64_t>{});
}

void TestRecall::countsAFindOnAnEquivalentGrid_data()
{
    QTest::addColumn<std::vector<FoundFont>>("finds");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<qint64>("covered");
    QTest::addColumn<qint64>("outside");
    QTest::addColumn<int>("falseLikely");
    QTest::addColumn<bool>("met");

    QTest::newRow("two rows down") << std::vector{Find(0x1002, Font8x16, 256, 0.9)} << true << qint64(256) << qint64(0)
                                   << 0 << true;
    QTest::newRow("one row up") << std::vector{Find(0x0FFF, Font8x16, 256, 0.9)} << true << qint64(256) << qint64(0)
                                << 0 << true;
    QTest::newRow("two rows down, from glyph 1") << std::vector{Find(0x1012, Font8x16, 255, 0.9)} << false
                                                 << qint64(255) << qint64(0) << 0 << false;
    QTest::newRow("two rows down, a glyph too many") << std::vector{Find(0x1002, Font8x16, 257, 0.9)} << true
                                                     << qint64(256) << qint64(1) << 0 << false;
    // Three rows down cuts off ink: a misread, as before.
    QTest::newRow("three rows down") << std::vector{Find(0x1003, Font8x16, 256, 0.9)} << false << qint64(0)
                                     << qint64(0) << 1 << false;
    QTest::newRow("own grid") << std::vector{Find(0x1000, Font8x16, 256, 0.9)} << true << qint64(256) << qint64(0)
                              << 0 << true;
}

void TestRecall::countsAFindOnAnEquivalentGrid()
{
    QFETCH(std::vector<FoundFont>, finds);
    QFETCH(bool, exact);
    QFETCH(qint64, covered);
    QFETCH(qint64, outside);
    QFETCH(int, falseLikely);
    QFETCH(bool, met);

    const FileResult result = Evaluate(OneFontFile(), finds, {{-1, 1, 2}});
    const FontResult& font = result.Fonts.front();
    QCOMPARE(font.Exact, exact);
    QCOMPARE(font.Covered, covered);
    QCOMPARE(font.Outside, outside);
    QCOMPARE(result.FalseFindsLikely(), falseLikely);
    QCOMPARE(result.MisreadsLikely(), falseLikely);
    QCOMPARE(font.Met(), met);
    QCOMPARE(font.Shortfall().isEmpty(), met);
    if (font.Best)
        QCOMPARE(font.GridOffset() % 16, finds.front().Offset % 16);
}

void TestRecall::readsTheShiftsFromTheImage()
{
    // The finder may or may not find three glyphs; the shifts come from the
    // image's bytes around the font either way.
    QTemporaryDir folder;
    const SmallImage image = PlaceSmallFont(GlyphGeometry::Ordinary(1, 8), 2, QByteArray(100, '\0'),
                                            QByteArray(1, '\x3c') + QByteArray(100, '\0'));
    CorpusFile file;
    file.Name = QStringLiteral("small.bin");
    file.Path = folder.filePath(file.Name);
    file.Size = image.Bytes.size();
    file.Fonts.append(image.Font);
    QFile out(file.Path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(image.Bytes), image.Bytes.size());
    out.close();
    const FileResult result = ScanAndEvaluate(file);
    QVERIFY(!result.ReadFailed);
    QCOMPARE(result.Fonts.front().Shifts, (std::vector<std::int64_t>{-2, -1}));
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
