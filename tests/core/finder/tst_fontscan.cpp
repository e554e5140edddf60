/*
 * Tests the font scanner end to end: fixture fonts, rendered or console, are embedded between
 * filler bytes, written to files in a temporary directory and scanned with FontScanner::Scan. The
 * finds are checked for geometry, glyph-grid alignment, rank, score above 0.5 and glyph count, and
 * filler-only images must not score above 0.5. Other tests cover fonts across chunk boundaries,
 * progress reports, stop requests and empty images. initTestCase fills m_fonts before any data
 * function runs, and the data functions and Place depend on that list and its order. The recall
 * and false-find rows collect across tests and are printed in cleanupTestCase.
 */
#include "core/finder/fontscan.h"
#include "core/image/imagestream.h"
#include "support/fontfixtures.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// One placement under test: the fixture, the fillers meant around it, and the byte offset of its
// first glyph in the image.
struct FontCase {
    FixtureFont Font;
    Filler Before;
    Filler After;
    qsizetype Offset;
};

// Label for report rows: a subtitle layout is always printed as "SUB 16x18" whatever its fields
// hold, and an ordinary one as its pixel width by its height.
QString GeometryText(const GlyphGeometry& geometry)
{
    if (geometry.Layout == GlyphLayout::Subtitle)
        return QStringLiteral("SUB 16x18");
    return QStringLiteral("ORD %1x%2").arg(geometry.WidthPixels()).arg(geometry.Height);
}

// A find counts as the font only with the same geometry, a start inside the font's bytes, and a
// start on a glyph boundary. The find need not begin at the first glyph. With 16-byte glyphs at
// 3000, a find at 3032 passes, and one at 3001 fails.
bool OnGrid(const FoundFont& found, const FontCase& fontCase)
{
    const qsizetype glyphBytes = fontCase.Font.Geometry.ByteCount();
    const qsizetype end = fontCase.Offset + fontCase.Font.Bytes.size();
    return found.Geometry == fontCase.Font.Geometry && found.Offset >= fontCase.Offset && found.Offset < end
        && (found.Offset - fontCase.Offset) % glyphBytes == 0;
}

} // namespace

class TestFontScan : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void findsEachFixtureFont_data();
    void findsEachFixtureFont();
    void noFontInFiller_data();
    void noFontInFiller();
    void fontAcrossChunksIsFoundOnce();
    void findsFontsWithLineDrawingWhole_data();
    void findsFontsWithLineDrawingWhole();
    void severalFontsInOneImage();
    void progressReachesTheEnd();
    void cancelStopsTheScan();
    void stopEndsTheChunksInFlight_data();
    void stopEndsTheChunksInFlight();
    void stopIsSeenInsideAChunkOfFonts();
    void emptyImageHasNoFonts();
    void cleanupTestCase();

private:
    // Every call rewrites the same image.bin. A failed write or open comes back as ReadFailed, so
    // callers that compare the outcome with Finished fail instead of scanning stale bytes.
    FontScanResult ScanBytes(const QByteArray& bytes, unsigned threads = 0);
    // `bytes` in a file of their own, opened for reading.
    std::unique_ptr<ImageStream> ImageOf(const QString& name, const QByteArray& bytes);
    // The fixture of that name and its place in the list, which seeds the
    // filler around it; fails the test for a name that is not there.
    std::size_t Place(const QString& name) const;
    // The reference points into m_fonts, which only initTestCase assigns, so it stays valid for
    // the rest of the run.
    const FixtureFont& Font(const QString& name) const { return m_fonts.at(Place(name)); }

    // Holds every image file the tests write; QTemporaryDir removes it with its contents when the
    // test object goes.
    QTemporaryDir m_dir;
    // Order matters: a font's index, from Place, seeds and sizes the filler around it.
    std::vector<FixtureFont> m_fonts;
    // One report row per findsEachFixtureFont row, printed at the end.
    QStringList m_recall;
    // One report row per noFontInFiller row, printed at the end.
    QStringList m_falseFinds;
};

void TestFontScan::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const auto ordinary = [](int width, int height) { return GlyphGeometry::Ordinary(width, height); };
    // Every Name must be unique, because Place looks fixtures up by name and row names are built
    // from it.
    m_fonts = {
        RenderedFont(QStringLiteral("DejaVu Sans Mono"), 13, false, ordinary(1, 16), U' ', U'~'),
        RenderedFont(QStringLiteral("DejaVu Sans"), 10, false, ordinary(1, 14), U' ', U'~'),
        RenderedFont(QStringLiteral("DejaVu Sans"), 16, true, ordinary(2, 20), U' ', U'\u00ff'),
        RenderedFont(QStringLiteral("DejaVu Serif"), 21, false, ordinary(2, 24), U' ', U'~'),
        RenderedFont(QStringLiteral("DejaVu Sans"), 27, false, ordinary(3, 34), U' ', U'~'),
        RenderedFont(QStringLiteral("DejaVu Sans Mono"), 33, true, ordinary(4, 42), U'0', U'z'),
        RenderedFont(QStringLiteral("DejaVu Sans"), 15, false, GlyphGeometry::Subtitle(), U' ', U'~'),
        ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, 256),
        ConsoleFont(QStringLiteral("Lat15-VGA8"), GlyphLayout::Ordinary, 32, 96),
        ConsoleFont(QStringLiteral("Lat15-Terminus12x6"), GlyphLayout::Ordinary, 0, 256),
        ConsoleFont(QStringLiteral("Lat15-Fixed13"), GlyphLayout::Ordinary, 32, 224),
        ConsoleFont(QStringLiteral("Lat15-TerminusBold20x10"), GlyphLayout::Ordinary, 32, 96),
        ConsoleFont(QStringLiteral("Lat15-Terminus32x16"), GlyphLayout::Ordinary, 0, 256),
        ConsoleFont(QStringLiteral("Uni2-Terminus18x10"), GlyphLayout::Subtitle, 32, 160),
        // Small fonts of 96 printable glyphs, as receivers and LCD
        // controllers hold them: 570 to 770 bytes, less than a period window.
        RenderedFont(QStringLiteral("DejaVu Sans Mono"), 5, false, ordinary(1, 6), U' ', U'\u007f'),
        RenderedFont(QStringLiteral("DejaVu Sans Mono"), 6, false, ordinary(1, 7), U' ', U'\u007f'),
        RenderedFont(QStringLiteral("DejaVu Sans"), 7, true, ordinary(1, 8), U' ', U'\u007f'),
        ConsoleFont(QStringLiteral("Lat2-VGA8"), GlyphLayout::Ordinary, 32, 96),
    };
    // A fixture that could not be built, for example a missing system or console font, fails the
    // whole test case here instead of being skipped later.
    QSet<QString> names;
    for (const FixtureFont& font : m_fonts) {
        QVERIFY2(!font.Bytes.isEmpty(), qPrintable(font.Name));
        QVERIFY2(!names.contains(font.Name), qPrintable(font.Name));
        names.insert(font.Name);
    }
}

std::size_t TestFontScan::Place(const QString& name) const
{
    // Linear search by Name; the first match wins, which the uniqueness check makes the only
    // match.
    const auto font = std::ranges::find(m_fonts, name, &FixtureFont::Name);
    // qFatal ends the whole process, not just the current test.
    if (font == m_fonts.end())
        qFatal("no fixture font named %s", qPrintable(name));
    return static_cast<std::size_t>(font - m_fonts.begin());
}

FontScanResult TestFontScan::ScanBytes(const QByteArray& bytes, unsigned threads)
{
    const QString path = m_dir.filePath(QStringLiteral("image.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return FontScanResult{FontScanOutcome::ReadFailed, {}};
    file.close();
    // encodeName gives the path in the local file-name encoding that the stream opener expects as
    // a std::string.
    const auto image = ImageStream::OpenForReading(QFile::encodeName(path).toStdString());
    if (!image)
        return FontScanResult{FontScanOutcome::ReadFailed, {}};
    // No stop token and no progress callback; threads is passed through unchanged.
    return FontScanner::Scan(*image, std::stop_token(), {}, threads);
}

// Each caller names its own file, so several images can stay open at once, as
// stopIsSeenInsideAChunkOfFonts needs. nullptr on a failed write, which callers QVERIFY.
std::unique_ptr<ImageStream> TestFontScan::ImageOf(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return nullptr;
    file.close();
    return ImageStream::OpenForReading(QFile::encodeName(path).toStdString());
}

void TestFontScan::findsEachFixtureFont_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("offset");
    // Non-empty text turns the row's verdict into an expected failure.
    QTest::addColumn<QString>("knownMiss");
    // Placements the finder still gets wrong, kept in the table so that the
    // recall it prints stays honest.
    const QHash<QByteArray, QString> misses = {
        {"DejaVu Sans Mono 13 px after code at 3000",
         QStringLiteral("rendered in a taller cell: the rows no glyph inks are put on the wrong side of the ink, a row or more off the grid")},
        {"DejaVu Sans Mono 13 px after compressed at 43974",
         QStringLiteral("rendered in a taller cell: the rows no glyph inks are put on the wrong side of the ink, a row or more off the grid")},
        {"DejaVu Sans Mono 13 px after UTF-8 text at 84948",
         QStringLiteral("rendered in a taller cell: the rows no glyph inks are put on the wrong side of the ink, a row or more off the grid")},
        {"DejaVu Sans Mono 33 bold px after code at 44156",
         QStringLiteral("rendered in a taller cell: the rows no glyph inks are put on the wrong side of the ink, a row or more off the grid")},
        {"DejaVu Sans Mono 33 bold px after UTF-8 text at 126104",
         QStringLiteral("rendered in a taller cell: the grid is found on a stretch of 64 glyphs and less is followed")},
        {"DejaVu Sans Mono 5 px after number tables at 3546",
         QStringLiteral("96 glyphs of 6 rows in strokes a pixel thin: the first look passes one block of them, too sparse for a small font's")},
        {"DejaVu Sans Mono 5 px after code at 44520",
         QStringLiteral("96 glyphs of 6 rows in strokes a pixel thin: the first look passes one block of them, too sparse for a small font's")},
        {"DejaVu Sans Mono 5 px after compressed at 85494",
         QStringLiteral("96 glyphs of 6 rows in strokes a pixel thin: the first look passes one block of them, too sparse for a small font's")},
        {"DejaVu Sans Mono 6 px after compressed at 167442",
         QStringLiteral("96 glyphs of 7 rows: the first look passes one block of them, just too sparse for a small font's")},
        {"Lat15-VGA16 after UTF-16 text at 44247",
         QStringLiteral("followed on into the UTF-16 text after it, whose every other byte is blank, and so read on another grid")},
    };
    const Filler fillers[] = {Filler::MachineCode, Filler::Compressed, Filler::Utf8Text, Filler::Utf16Text, Filler::NumberTable};
    // Every fixture font, three placements each.
    int variant = 0;
    for (int font = 0; font < static_cast<int>(m_fonts.size()); ++font) {
        const QString& fontName = m_fonts[static_cast<std::size_t>(font)].Name;
        for (int k = 0; k < 3; ++k) {
            // The filler before and the filler after rotate with the font index and k. After is
            // two steps ahead mod 5, so it never equals before. Font 0, k 0 gives code before and
            // UTF-8 text after.
            const Filler before = fillers[(font + k) % 5];
            const Filler after = fillers[(font + k + 2) % 5];
            // Seven bands 40961 bytes apart, shifted 13 bytes per row. Font 0 with k 0 is variant
            // 0 at 3000. Font 0 with k 1 is band 1 and variant 1, so 3000 + 40961 + 13 = 43974.
            // Both appear among the known misses.
            const int offset = 3000 + 40961 * ((font * 3 + k) % 7) + 13 * variant++;
            const QByteArray name = fontName.toUtf8() + " after " + FillerName(before).toUtf8() + " at " + QByteArray::number(offset);
            QTest::newRow(name.constData()) << fontName << static_cast<int>(before) << static_cast<int>(after) << offset
                                            << misses.value(name);
        }
    }
}

// Every fixture font is found with its geometry, on its glyph grid, and
// ranked above whatever else the scan reports for that image.
void TestFontScan::findsEachFixtureFont()
{
    QFETCH(QString, font);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, offset);
    QFETCH(QString, knownMiss);
    const FontCase fontCase{Font(font), static_cast<Filler>(before), static_cast<Filler>(after), offset};
    // The fixture's index seeds the filler, so each font sees different filler bytes.
    const auto place = static_cast<int>(Place(font));
    // The filler after is longer than 64 KiB, grows with the index, and uses a different seed, so
    // it never copies the bytes before.
    const QByteArray image = FillerBytes(fontCase.Before, offset, place) + fontCase.Font.Bytes
        + FillerBytes(fontCase.After, 65536 + 4099 * place, place + 7);
    const FontScanResult result = ScanBytes(image);
    QCOMPARE(result.Outcome, FontScanOutcome::Finished);

    // The first find that lies on the font's grid; any later pieces of the same font count as
    // false finds below.
    const auto hit = std::find_if(result.Fonts.begin(), result.Fonts.end(), [&](const FoundFont& found) { return OnGrid(found, fontCase); });
    // Highest score among every find except hit, reported as the noise the font must beat.
    double bestFalse = 0;
    for (auto found = result.Fonts.begin(); found != result.Fonts.end(); ++found) {
        if (found != hit)
            bestFalse = std::max(bestFalse, found->Score);
    }
    // A default find stands in when there are none, so the report row can still be formatted.
    const FoundFont top = result.Fonts.empty() ? FoundFont{} : result.Fonts.front();
    // Negative field widths left-align the columns. When the font is missed, the fifth column
    // shows the top find's geometry, its offset from the font and its glyph count.
    m_recall << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7 | %8")
                    .arg(fontCase.Font.Name, -28)
                    .arg(GeometryText(fontCase.Font.Geometry), -9)
                    .arg(FillerName(fontCase.Before), -13)
                    .arg(hit != result.Fonts.end() ? QStringLiteral("yes") : QStringLiteral("NO "))
                    .arg(hit != result.Fonts.end() ? QStringLiteral("%1/%2").arg(hit->Glyphs).arg(fontCase.Font.Glyphs) : QStringLiteral("%1 @%2 %3").arg(GeometryText(top.Geometry)).arg(top.Offset - offset).arg(top.Glyphs), 9)
                    .arg(hit != result.Fonts.end() ? hit->Score : 0, 0, 'f', 2)
                    .arg(bestFalse, 0, 'f', 2)
                    .arg(result.Fonts.size());
    // One verdict, so that a known miss is expected whichever check it fails.
    const char* fault = hit == result.Fonts.end() ? "font not found on its grid with its geometry"
        : hit != result.Fonts.begin()             ? "a false find ranks above the font"
        : hit->Score <= 0.5                       ? "the font scores 0.5 or less"
        : hit->Glyphs < std::min(64, fontCase.Font.Glyphs) ? "less than 64 of its glyphs found"
                                                           : nullptr;
    // With Abort, the expected failure ends the function as XFAIL. A known miss that now passes is
    // reported by QTest as an unexpected pass, so the entry must be removed.
    if (!knownMiss.isEmpty())
        QEXPECT_FAIL("", qPrintable(knownMiss), Abort);
    // Checks run in order, so only the first failing condition is reported. A 96-glyph font needs
    // 64 glyphs found, and a font with fewer than 64 needs all of them.
    QVERIFY2(fault == nullptr, fault);
}

void TestFontScan::noFontInFiller_data()
{
    QTest::addColumn<int>("filler");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("variant");
    for (const Filler filler : {Filler::MachineCode, Filler::Compressed, Filler::Utf8Text, Filler::Utf16Text,
                                Filler::NumberTable, Filler::ZeroFill, Filler::OnesFill}) {
        for (int variant = 0; variant < 3; ++variant) {
            const QByteArray name = FillerName(filler).toUtf8() + " " + QByteArray::number(variant);
            // Seven fillers by three seeds (0, 5, 10), each 3 MiB.
            QTest::newRow(name.constData()) << static_cast<int>(filler) << (3 << 20) << variant * 5;
        }
    }
}

// Images without fonts: nothing may look like one with a score above 0.5.
void TestFontScan::noFontInFiller()
{
    QFETCH(int, filler);
    QFETCH(int, size);
    QFETCH(int, variant);
    const FontScanResult result = ScanBytes(FillerBytes(static_cast<Filler>(filler), size, variant));
    QCOMPARE(result.Outcome, FontScanOutcome::Finished);
    // The first find is taken as the best. This is the order that findsEachFixtureFont's ranking
    // check demands of the scanner.
    const double best = result.Fonts.empty() ? 0 : result.Fonts.front().Score;
    m_falseFinds << QStringLiteral("%1 | %2 | %3 | %4")
                        .arg(FillerName(static_cast<Filler>(filler)), -13)
                        .arg(variant)
                        .arg(result.Fonts.size())
                        .arg(best, 0, 'f', 2);
    // A score of exactly 0.5 is still accepted; only a higher one fails.
    if (best > 0.5) {
        const FoundFont& worst = result.Fonts.front();
        QFAIL(qPrintable(QStringLiteral("false find at %1, %2, score %3").arg(worst.Offset).arg(GeometryText(worst.Geometry)).arg(best)));
    }
}

void TestFontScan::findsFontsWithLineDrawingWhole_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("knownMiss");
    // Line drawing and blocks ink the rows the other glyphs leave blank; the
    // glyphs after them belong to the font too. Text of two bytes a
    // character after a font leaves its blank rows blank in every other
    // glyph, which must not take the end further.
    const auto row = [](const char* name, const char* font, Filler before, Filler after, const QString& miss = {}) {
        // An empty miss makes the row a strict check.
        QTest::newRow(name) << QString::fromLatin1(font) << static_cast<int>(before) << static_cast<int>(after) << miss;
    };
    row("8 x 16 after compressed", "Lat15-VGA16", Filler::Compressed, Filler::MachineCode);
    row("8 x 16 after code", "Lat15-VGA16", Filler::MachineCode, Filler::Compressed,
        QStringLiteral("a table of sparse records before the font fits its blank rows and is read with it"));
    row("8 x 13, UTF-16 text after", "Lat15-Fixed13", Filler::Compressed, Filler::Utf16Text);
    row("16 x 32 after number tables", "Lat15-Terminus32x16", Filler::NumberTable, Filler::MachineCode);
}

// The top find must have the font's geometry, start on its first byte and cover exactly its glyph
// count: neither cut short at the line-drawing glyphs nor extended into the filler after.
void TestFontScan::findsFontsWithLineDrawingWhole()
{
    QFETCH(QString, font);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QString, knownMiss);
    const FixtureFont& fixture = Font(font);
    // An odd offset, so the font sits on no even alignment.
    const qsizetype offset = 70001;
    const QByteArray image = FillerBytes(static_cast<Filler>(before), offset, 4) + fixture.Bytes + FillerBytes(static_cast<Filler>(after), 50000, 6);
    const FontScanResult result = ScanBytes(image);
    QCOMPARE(result.Outcome, FontScanOutcome::Finished);
    QVERIFY(!result.Fonts.empty());
    const FoundFont& top = result.Fonts.front();
    QCOMPARE(top.Geometry, fixture.Geometry);
    // The expected failure is declared after the geometry check, so a wrong geometry still fails
    // strictly.
    if (!knownMiss.isEmpty())
        QEXPECT_FAIL("", qPrintable(knownMiss), Abort);
    QCOMPARE(top.Offset, offset);
    QCOMPARE(top.Glyphs, fixture.Glyphs);
}

// A font whose bytes straddle the scanner's chunks is one find, whole.
void TestFontScan::fontAcrossChunksIsFoundOnce()
{
    const FixtureFont& font = Font(QStringLiteral("Lat15-Terminus32x16"));
    // Places the 1 MiB mark, which the test treats as the end of the first chunk, inside the font.
    // For a g-byte glyph it falls half the font plus 5g + 3 bytes in, three bytes into a glyph
    // rather than on a boundary.
    const qsizetype offset = (1 << 20) - font.Bytes.size() / 2 - 5 * font.Geometry.ByteCount() - 3;
    const QByteArray image = FillerBytes(Filler::MachineCode, offset, 3) + font.Bytes + FillerBytes(Filler::Compressed, 1 << 20, 3);
    const FontScanResult result = ScanBytes(image);
    QCOMPARE(result.Outcome, FontScanOutcome::Finished);
    QVERIFY(!result.Fonts.empty());
    const FoundFont& top = result.Fonts.front();
    QCOMPARE(top.Geometry, font.Geometry);
    // On the font's grid, though not necessarily at its first glyph.
    QCOMPARE((top.Offset - offset) % font.Geometry.ByteCount(), 0);
    // One find, reaching from the first chunk into the second.
    QVERIFY(top.Offset < (1 << 20) && top.Offset + top.Glyphs * font.Geometry.ByteCount() > (1 << 20));
    // Counts every find that overlaps the font's bytes at all. Exactly one means the two chunks'
    // halves were joined rather than reported twice.
    const auto sameFont = std::count_if(result.Fonts.begin(), result.Fonts.end(), [&](const FoundFont& found) {
        return found.Offset < offset + font.Bytes.size() && found.Offset + found.Glyphs * found.Geometry.ByteCount() > offset;
    });
    QCOMPARE(sameFont, 1);
}

// Fonts of several geometries in one image, each found, all above the noise.
void TestFontScan::severalFontsInOneImage()
{
    QByteArray image;
    std::vector<FontCase> cases;
    const Filler fillers[] = {Filler::MachineCode, Filler::Compressed, Filler::Utf8Text, Filler::NumberTable};
    // The fonts found in every placement of the table above.
    for (const char* name : {"DejaVu Sans Mono 13 px", "DejaVu Serif 21 px", "DejaVu Sans Mono 33 bold px",
                             "DejaVu Sans 15 px", "Lat15-VGA16", "Lat15-Fixed13", "Lat15-TerminusBold20x10",
                             "Lat15-Terminus32x16"}) {
        // The index picks the filler kind, its length and its seed, so every gap is different.
        const std::size_t i = Place(QString::fromLatin1(name));
        image += FillerBytes(fillers[i % 4], 50000 + 777 * static_cast<qsizetype>(i), static_cast<int>(i));
        // image.size() before the font is appended is the font's offset. The fillers stored here
        // are not used by OnGrid.
        cases.push_back(FontCase{m_fonts[i], Filler::MachineCode, Filler::MachineCode, image.size()});
        image += m_fonts[i].Bytes;
    }
    image += FillerBytes(Filler::MachineCode, 40000, 11);
    // Two threads, so the fonts are spread over chunks looked at in parallel.
    const FontScanResult result = ScanBytes(image, 2);
    QCOMPARE(result.Outcome, FontScanOutcome::Finished);
    std::size_t lowestFont = 0;
    for (const FontCase& fontCase : cases) {
        const auto hit = std::find_if(result.Fonts.begin(), result.Fonts.end(), [&](const FoundFont& found) { return OnGrid(found, fontCase); });
        // This is the first name in the loop. With Abort, a miss ends the function before the
        // other fonts are checked.
        if (fontCase.Font.Name == m_fonts[0].Name)
            QEXPECT_FAIL("", "DejaVu Sans Mono 13 px is rendered in a taller cell and found a row off its grid", Abort);
        QVERIFY2(hit != result.Fonts.end(), qPrintable(fontCase.Font.Name));
        // Hits are distinct, because each lies inside its own font's bytes.
        lowestFont = std::max(lowestFont, static_cast<std::size_t>(hit - result.Fonts.begin()));
    }
    // The worst hit ranks at index cases.size() - 1, so the eight fonts fill the first eight
    // places and no false find ranks above any of them.
    QCOMPARE(lowestFont + 1, cases.size());
}

void TestFontScan::progressReachesTheEnd()
{
    // Not a whole number of MiB, so the final piece is short, yet it must still be reported.
    const QByteArray bytes = FillerBytes(Filler::MachineCode, (5 << 20) + 123, 1);
    const QString path = m_dir.filePath(QStringLiteral("progress.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    const auto image = ImageStream::OpenForReading(QFile::encodeName(path).toStdString());
    QVERIFY(image);
    std::vector<std::int64_t> seen;
    // total must always equal the image size.
    const FontScanResult result = FontScanner::Scan(*image, std::stop_token(), [&](std::int64_t done, std::int64_t total) {
        QCOMPARE(total, bytes.size());
        seen.push_back(done);
    });
    QCOMPARE(result.Outcome, FontScanOutcome::Finished);
    // At least five calls; is_sorted allows repeated values, so progress may stall but never go
    // back.
    QVERIFY(seen.size() >= 5);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    // The last report covers every byte.
    QCOMPARE(seen.back(), bytes.size());
}

// A stop request ends the scan at the next check; what was read is dropped.
void TestFontScan::cancelStopsTheScan()
{
    const QString path = m_dir.filePath(QStringLiteral("cancel.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Resizing gives a 1 GiB image of zeros without writing it byte by byte.
    QVERIFY(file.resize(qint64{1} << 30));
    file.close();
    const auto image = ImageStream::OpenForReading(QFile::encodeName(path).toStdString());
    QVERIFY(image);
    std::stop_source stop;
    // Atomic because the callback may run on the scanner's threads.
    std::atomic<std::int64_t> lastDone = 0;
    const FontScanResult result = FontScanner::Scan(*image, stop.get_token(), [&](std::int64_t done, std::int64_t) {
        lastDone = done;
        // The stop is asked for once 8 MiB are reported; later calls ask again, which changes
        // nothing.
        if (done >= (std::int64_t{8} << 20))
            stop.request_stop();
    });
    QCOMPARE(result.Outcome, FontScanOutcome::Cancelled);
    // A cancelled scan keeps no finds, even for bytes already read.
    QVERIFY(result.Fonts.empty());
    // Far short of the 1 GiB, so the scan stopped soon after the request rather than running on.
    QVERIFY(lastDone < (std::int64_t{64} << 20));
}

namespace {

// A VGA BIOS's three fonts back to back, over and over: every chunk is one
// long seed with a stretch for each font, the slowest bytes to look at.
QByteArray FontsBackToBack(qsizetype size)
{
    QByteArray fonts;
    for (const QString& name : {QStringLiteral("Lat15-VGA8"), QStringLiteral("Lat15-VGA14"), QStringLiteral("Lat15-VGA16")})
        fonts += ConsoleFont(name, GlyphLayout::Ordinary, 0, 256).Bytes;
    QByteArray bytes;
    // The emptiness guard stops an endless loop when the console fonts are missing. The result is
    // then empty, and the size check fails.
    while (!fonts.isEmpty() && bytes.size() < size)
        bytes += fonts;
    // Cut to the exact size, so the last copy may end mid-font.
    return bytes.left(size);
}

} // namespace

void TestFontScan::stopEndsTheChunksInFlight_data()
{
    QTest::addColumn<bool>("fonts");
    QTest::addColumn<int>("threads");
    QTest::newRow("code, one thread") << false << 1;
    QTest::newRow("code, four threads") << false << 4;
    QTest::newRow("fonts, one thread") << true << 1;
    QTest::newRow("fonts, four threads") << true << 4;
}

// Once a stop is asked for, no thread takes another chunk: past the chunk
// whose end asked for it, only those the other threads were looking at
// are counted.
void TestFontScan::stopEndsTheChunksInFlight()
{
    QFETCH(bool, fonts);
    QFETCH(int, threads);
    constexpr std::int64_t size = std::int64_t{3} << 20;
    const QByteArray bytes = fonts ? FontsBackToBack(size) : FillerBytes(Filler::MachineCode, size, 4);
    QCOMPARE(bytes.size(), size);
    const auto image = ImageOf(QStringLiteral("stop.bin"), bytes);
    QVERIFY(image);
    std::stop_source stop;
    // -1 means no stop has been asked for yet.
    std::int64_t doneAtStop = -1;
    std::int64_t lastDone = 0;
    // Progress comes one call at a time.
    const FontScanResult result = FontScanner::Scan(*image, stop.get_token(), [&](std::int64_t done, std::int64_t) {
        lastDone = done;
        // Stops at the first report of at least two chunks' worth.
        if (doneAtStop < 0 && done >= 2 * FontScanner::ChunkBytes) {
            doneAtStop = done;
            stop.request_stop();
        }
    }, static_cast<unsigned>(threads));
    QCOMPARE(result.Outcome, FontScanOutcome::Cancelled);
    QVERIFY(result.Fonts.empty());
    QVERIFY(doneAtStop > 0);
    // Each other thread may finish only the chunk it already held. With four threads that is at
    // most three chunks past the stop, and with one thread none.
    QVERIFY2(lastDone - doneAtStop <= (threads - 1) * FontScanner::ChunkBytes,
             qPrintable(QStringLiteral("%1 bytes after the stop").arg(lastDone - doneAtStop)));
    // The stop must leave part of the 3 MiB unread.
    QVERIFY(lastDone < size);
}

// A chunk full of fonts takes long to look at; a stop that comes a quarter
// of the way into one is seen before half of it is through. Both times are
// measured here, on this machine as loaded as it is.
void TestFontScan::stopIsSeenInsideAChunkOfFonts()
{
    using Clock = std::chrono::steady_clock;
    // One chunk to time, and sixteen chunks to stop in the middle of.
    const auto oneChunk = ImageOf(QStringLiteral("onechunk.bin"), FontsBackToBack(FontScanner::ChunkBytes));
    const auto many = ImageOf(QStringLiteral("manychunks.bin"), FontsBackToBack(16 * FontScanner::ChunkBytes));
    QVERIFY(oneChunk && many);
    // A single-threaded, uninterrupted scan of one chunk is the yardstick for the stop delay.
    const Clock::time_point start = Clock::now();
    QCOMPARE(FontScanner::Scan(*oneChunk, std::stop_token(), {}, 1).Outcome, FontScanOutcome::Finished);
    const Clock::duration chunkTime = Clock::now() - start;
    Clock::duration fastest = Clock::duration::max();
    // The fastest of three attempts is kept, so one bad scheduling delay does not fail the test.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::stop_source stop;
        // Written by the scan thread and polled here, so it must be atomic.
        std::atomic<bool> firstChunkDone = false;
        Clock::time_point returned;
        FontScanOutcome outcome = FontScanOutcome::Finished;
        std::jthread scan([&] {
            // The first progress call shows a chunk has ended, so the sleep puts the stop partway
            // into a later chunk.
            outcome = FontScanner::Scan(*many, stop.get_token(), [&](std::int64_t, std::int64_t) { firstChunkDone = true; }, 1).Outcome;
            returned = Clock::now();
        });
        while (!firstChunkDone)
            std::this_thread::yield();
        std::this_thread::sleep_for(chunkTime / 4);
        const Clock::time_point requested = Clock::now();
        stop.request_stop();
        scan.join();
        QCOMPARE(outcome, FontScanOutcome::Cancelled);
        // Delay from the request to Scan returning.
        fastest = std::min(fastest, returned - requested);
    }
    const auto ms = [](Clock::duration time) { return std::chrono::duration<double, std::milli>(time).count(); };
    QVERIFY2(fastest <= chunkTime / 2, qPrintable(QStringLiteral("stopped in %1 ms, a chunk takes %2 ms").arg(ms(fastest)).arg(ms(chunkTime))));
}

void TestFontScan::emptyImageHasNoFonts()
{
    // A zero-length file must still finish, with no finds.
    const FontScanResult result = ScanBytes(QByteArray());
    QCOMPARE(result.Outcome, FontScanOutcome::Finished);
    QVERIFY(result.Fonts.empty());
}

// Prints the collected rows in the order the tests ran; they are information only and fail
// nothing.
void TestFontScan::cleanupTestCase()
{
    qInfo("Recall: font | geometry | before | found | glyphs | score | best false | finds");
    for (const QString& row : std::as_const(m_recall))
        qInfo("%s", qPrintable(row));
    qInfo("False finds: filler | variant | finds | best score");
    for (const QString& row : std::as_const(m_falseFinds))
        qInfo("%s", qPrintable(row));
}

QTEST_MAIN(TestFontScan)
#include "tst_fontscan.moc"
