// The planted corpus's truth: fonts read from their files as drawn, placed
// in the editor's bytes where the truth says, the same for the same seed.
#include "plantedcorpus.h"
#include "sourcefonts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavrel;
using namespace kavrel::corpus;

namespace {

// A 6x8 cell with a descent of 2: the baseline is above the last two rows.
const QByteArray SmallBdf = "STARTFONT 2.1\n"
                            "FONTBOUNDINGBOX 6 8 0 -2\n"
                            "CHARS 3\n"
                            "STARTCHAR A\nENCODING 65\nBBX 5 3 0 0\nBITMAP\n20\n50\nF8\nENDCHAR\n"
                            "STARTCHAR g\nENCODING 103\nBBX 4 3 1 -2\nBITMAP\nF0\n10\nE0\nENDCHAR\n"
                            "STARTCHAR uni0416\nENCODING 1046\nBBX 6 8 0 -2\nBITMAP\nFC\nFC\nFC\nFC\nFC\nFC\nFC\nFC\nENDCHAR\n"
                            "ENDFONT\n";

QString Rows(const GlyphBitmap& glyph)
{
    QString rows;
    for (int y = 0; y < glyph.Height(); ++y) {
        for (int x = 0; x < glyph.Width(); ++x)
            rows += glyph.Pixel(x, y) ? QLatin1Char('#') : QLatin1Char('.');
        rows += QLatin1Char('|');
    }
    return rows;
}

SourceFont Checkers()
{
    SourceFont font;
    font.Name = QStringLiteral("checkers");
    font.Design = font.Name;
    font.Width = 8;
    font.Height = 8;
    for (int code = 0; code < 256; ++code) {
        GlyphBitmap glyph(8, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                glyph.SetPixel(x, y, code > 0 && (x + y + code) % 3 == 0);
        }
        font.Glyphs.push_back(glyph);
    }
    return font;
}

// An 8x8 font that inks the codes from `firstInked` to `lastInked` and
// leaves the others blank.
SourceFont InkedFrom(int firstInked, int lastInked)
{
    SourceFont font = Checkers();
    font.Name = QStringLiteral("inked %1 to %2").arg(firstInked).arg(lastInked);
    font.Design = font.Name;
    for (int code = 0; code < 256; ++code) {
        if (code < firstInked || code > lastInked)
            font.Glyphs[std::size_t(code)] = GlyphBitmap(8, 8);
        else if (code == 0)
            font.Glyphs[0].SetPixel(3, 3, true);
    }
    return font;
}

bool Inked(const QByteArray& bytes, qsizetype offset, const GlyphGeometry& geometry)
{
    const QByteArray glyph = bytes.mid(offset, geometry.ByteCount());
    return glyph.count('\0') != glyph.size();
}

// One source font gives one part, and so this many images among zeros.
constexpr qsizetype ZeroFilledImages = 12;

bool AmongZeros(const TruthFont& font)
{
    return font.Name.endsWith(QStringLiteral(" among zeros"));
}

} // namespace

class TestPlantedCorpus : public QObject {
    Q_OBJECT
private slots:
    void readsBdfGlyphsOnTheBaseline_data();
    void readsBdfGlyphsOnTheBaseline();
    void readsUnifontHex();
    void placesGlyphsInTheEditorsBytes_data();
    void placesGlyphsInTheEditorsBytes();
    void plantsWhereTheTruthSays();
    void sameSeedSameCorpus();
    void truthHoldsOnlyKnowableGlyphs_data();
    void truthHoldsOnlyKnowableGlyphs();
    void plantsFontsApartByBlanks();
};

void TestPlantedCorpus::readsBdfGlyphsOnTheBaseline_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("rows");

    QTest::newRow("sits on the baseline") << 65 << QStringLiteral("......|......|......|..#...|.#.#..|#####.|......|......|");
    QTest::newRow("descends and is moved right") << 103 << QStringLiteral("......|......|......|......|......|.####.|....#.|.###..|");
    QTest::newRow("code without a glyph is blank") << 66 << QStringLiteral("......|......|......|......|......|......|......|......|");
    QTest::newRow("codes past 255 are not read") << 0 << QStringLiteral("......|......|......|......|......|......|......|......|");
}

void TestPlantedCorpus::readsBdfGlyphsOnTheBaseline()
{
    QFETCH(int, code);
    QFETCH(QString, rows);

    const auto font = ParseBdf(SmallBdf, QStringLiteral("small"));
    QVERIFY(font);
    QCOMPARE(font->Width, 6);
    QCOMPARE(font->Height, 8);
    QCOMPARE(font->Glyphs.size(), std::size_t{256});
    QCOMPARE(Rows(font->Glyphs[code]), rows);
}

void TestPlantedCorpus::readsUnifontHex()
{
    const QByteArray hex = "0041:0000000018242442427E424242420000\n"
                           "0042:00000000\n"
                           "4E00:00000000000000000000FFFE0000000000000000000000000000000000000000\n";
    const auto font = ParseUnifontHex(hex, QStringLiteral("hex"), 0x0000);
    QVERIFY(font);
    QCOMPARE(Rows(font->Glyphs[0x41]).left(9 * 8),
             QStringLiteral("........|........|........|........|...##...|..#..#..|..#..#..|.#....#.|"));
    // A short line is no glyph; wide glyphs are left out.
    QCOMPARE(Rows(font->Glyphs[0x42]), Rows(GlyphBitmap(8, 16)));
    QVERIFY(!ParseUnifontHex(hex, QStringLiteral("hex"), 0x4E00));
}

void TestPlantedCorpus::placesGlyphsInTheEditorsBytes_data()
{
    QTest::addColumn<int>("widthBytes"); // 0 for the subtitle layout
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");

    QTest::newRow("unpadded") << 1 << 8 << 0 << 0;
    QTest::newRow("padded below") << 1 << 11 << 0 << 0;
    QTest::newRow("padded above and below") << 1 << 14 << 3 << 0;
    QTest::newRow("two byte columns") << 2 << 10 << 1 << 5;
    QTest::newRow("subtitle") << 0 << 18 << 4 << 6;
}

void TestPlantedCorpus::placesGlyphsInTheEditorsBytes()
{
    QFETCH(int, widthBytes);
    QFETCH(int, height);
    QFETCH(int, top);
    QFETCH(int, left);

    const SourceFont font = Checkers();
    const GlyphGeometry geometry = widthBytes ? GlyphGeometry::Ordinary(widthBytes, height) : GlyphGeometry::Subtitle();
    const QByteArray bytes = PlacedGlyphs(font, geometry, 5, 3, top, left);
    QCOMPARE(bytes.size(), qsizetype{3} * geometry.ByteCount());
    for (int i = 0; i < 3; ++i) {
        const auto* glyphBytes = reinterpret_cast<const std::uint8_t*>(bytes.constData() + i * geometry.ByteCount());
        const GlyphBitmap shown = DecodeGlyph(geometry, {glyphBytes, std::size_t(geometry.ByteCount())});
        for (int y = 0; y < geometry.Height; ++y) {
            for (int x = 0; x < geometry.WidthPixels(); ++x)
                QCOMPARE(shown.Pixel(x, y), font.Glyphs[5 + i].Pixel(x - left, y - top));
        }
    }
}

void TestPlantedCorpus::plantsWhereTheTruthSays()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::vector<SourceFont> sources = {Checkers()};
    const QList<CorpusFile> files = PlantCorpus(sources, folder.path(), 7);
    // Unpadded, as subtitle, padded to each height from 9 to 42, its 96
    // printable glyphs alone (8 x 8 is a small font), and among zeros.
    QCOMPARE(files.size(), 2 + (42 - 8) + 1 + ZeroFilledImages);
    for (const CorpusFile& file : files) {
        QVERIFY2(file.Missing.isEmpty(), qPrintable(file.Missing));
        QCOMPARE(file.FileKind, Kind::Planted);
        QFile image(file.Path);
        QVERIFY(image.open(QIODevice::ReadOnly));
        const QByteArray bytes = image.readAll();
        QCOMPARE(bytes.size(), file.Size);
        QCOMPARE(file.Fonts.size(), 1);
        const TruthFont& font = file.Fonts.front();
        QVERIFY(font.Offset > 0);
        QVERIFY(font.End() < file.Size);
        if (AmongZeros(font)) {
            QCOMPARE(bytes.left(font.Offset), QByteArray(font.Offset, '\0'));
            QCOMPARE(bytes.mid(font.End()), QByteArray(file.Size - font.End(), '\0'));
            continue;
        }
        // The byte before the font and the one after it differ from its
        // outer rows' bytes when those are 00 or FF, or its ends could not be told.
        const char before = bytes.at(qsizetype(font.Offset - 1));
        const char first = bytes.at(qsizetype(font.Offset));
        const char after = bytes.at(qsizetype(font.End()));
        const char last = bytes.at(qsizetype(font.End() - 1));
        QVERIFY(!((first == '\0' || first == '\xff') && before == first && bytes.mid(font.Offset - 64, 64) == QByteArray(64, first)));
        QVERIFY(!((last == '\0' || last == '\xff') && after == last && bytes.mid(font.End(), 64) == QByteArray(64, last)));
        const auto* glyphBytes = reinterpret_cast<const std::uint8_t*>(bytes.constData() + font.Offset
                                                                        + font.Geometry.ByteCount());
        const GlyphBitmap glyph1 = DecodeGlyph(font.Geometry, {glyphBytes, std::size_t(font.Geometry.ByteCount())});
        int ink = 0;
        for (int y = 0; y < glyph1.Height(); ++y) {
            for (int x = 0; x < glyph1.Width(); ++x)
                ink += glyph1.Pixel(x, y);
        }
        QVERIFY2(ink > 0, qPrintable(font.Name));
    }
}

void TestPlantedCorpus::sameSeedSameCorpus()
{
    QTemporaryDir first, second, third;
    const std::vector<SourceFont> sources = {Checkers()};
    const QList<CorpusFile> a = PlantCorpus(sources, first.path(), 7);
    const QList<CorpusFile> b = PlantCorpus(sources, second.path(), 7);
    const QList<CorpusFile> c = PlantCorpus(sources, third.path(), 8);
    QCOMPARE(a.size(), b.size());
    bool seedMatters = false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QFile fileA(a[i].Path), fileB(b[i].Path), fileC(c[i].Path);
        QVERIFY(fileA.open(QIODevice::ReadOnly) && fileB.open(QIODevice::ReadOnly) && fileC.open(QIODevice::ReadOnly));
        const QByteArray bytesA = fileA.readAll();
        QCOMPARE(bytesA, fileB.readAll());
        QCOMPARE(a[i].Fonts.front().Offset, b[i].Fonts.front().Offset);
        seedMatters |= bytesA != fileC.readAll();
    }
    QVERIFY(seedMatters);
}

void TestPlantedCorpus::truthHoldsOnlyKnowableGlyphs_data()
{
    QTest::addColumn<int>("firstInked");
    QTest::addColumn<int>("lastInked");
    QTest::addColumn<int>("glyphs"); // in every truth; 0: nothing planted
    QTest::addColumn<int>("printable"); // in the truth of the printable glyphs alone; 0: not planted

    // A blank glyph 0 is the font's; the codes past its last glyph's row
    // of 32 are not.
    QTest::newRow("ASCII only") << 1 << 126 << 128 << 96;
    QTest::newRow("a space before the ink") << 33 << 126 << 96 << 96;
    QTest::newRow("blanks at the start of its row") << 40 << 126 << 96 << 96;
    QTest::newRow("inked from glyph 0") << 0 << 95 << 96 << 64;
    // The blank rows before the ink are not.
    QTest::newRow("Latin-1 upper half") << 161 << 255 << 96 << 0;
    QTest::newRow("no ink at all") << 256 << 256 << 0 << 0;
}

void TestPlantedCorpus::truthHoldsOnlyKnowableGlyphs()
{
    QFETCH(int, firstInked);
    QFETCH(int, lastInked);
    QFETCH(int, glyphs);
    QFETCH(int, printable);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QList<CorpusFile> files = PlantCorpus({InkedFrom(firstInked, lastInked)}, folder.path(), 7);
    if (glyphs == 0) {
        QVERIFY(files.isEmpty());
        return;
    }
    QCOMPARE(files.size(), 2 + (42 - 8) + (printable > 0 ? 1 : 0) + ZeroFilledImages);
    for (const CorpusFile& file : files) {
        QFile image(file.Path);
        QVERIFY(image.open(QIODevice::ReadOnly));
        const QByteArray bytes = image.readAll();
        const TruthFont& font = file.Fonts.front();
        // The printable glyphs alone are planted last but for those among zeros.
        const bool printableAlone = printable > 0 && &file == &files[files.size() - 1 - ZeroFilledImages];
        QCOMPARE(font.Glyphs, printableAlone ? printable : glyphs);
        const qsizetype glyphBytes = font.Geometry.ByteCount();
        // Less than a row of 32 blank glyphs at either end.
        int leading = 0;
        while (!Inked(bytes, font.Offset + leading * glyphBytes, font.Geometry))
            ++leading;
        int trailing = 0;
        while (!Inked(bytes, font.End() - (trailing + 1) * glyphBytes, font.Geometry))
            ++trailing;
        QVERIFY2(leading < 32 && trailing < 32, qPrintable(QStringLiteral("%1 %2").arg(leading).arg(trailing)));
    }
}

// Two fonts of one geometry and of two designs of one part are planted one
// after the other with blank glyphs between them, as a font's own blank
// places would stand, and are two fonts in the truth.
void TestPlantedCorpus::plantsFontsApartByBlanks()
{
    SourceFont first = Checkers();
    SourceFont second = InkedFrom(0, 255);
    // Two designs the split puts in one part.
    for (int i = 0; SplitPart(first.Design) != SplitPart(second.Design); ++i)
        second.Design = second.Name = QStringLiteral("design %1").arg(i);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QList<CorpusFile> files = PlantCorpus({first, second}, folder.path(), 7);
    int apart = 0;
    for (const CorpusFile& file : files) {
        if (file.Fonts.size() != 2)
            continue;
        ++apart;
        const TruthFont& before = file.Fonts[0];
        const TruthFont& after = file.Fonts[1];
        QCOMPARE(before.Geometry, after.Geometry);
        QCOMPARE(before.Glyphs, 256);
        QCOMPARE(after.Glyphs, 256);
        const qsizetype glyphBytes = before.Geometry.ByteCount();
        const qsizetype between = after.Offset - before.End();
        QVERIFY(between >= glyphBytes && between <= 64 * glyphBytes);
        QCOMPARE(between % glyphBytes, 0);
        QFile image(file.Path);
        QVERIFY(image.open(QIODevice::ReadOnly));
        const QByteArray blanks = image.readAll().mid(before.End(), between);
        QVERIFY(blanks == QByteArray(between, '\0') || blanks == QByteArray(between, '\xff'));
    }
    QCOMPARE(apart, 12);
}

QTEST_MAIN(TestPlantedCorpus)
#include "tst_plantedcorpus.moc"
