#include "core/finder/fontdetector.h"
#include "core/finder/fontscan.h"
#include "core/finder/glyphgrid.h"
#include "core/finder/glyphruns.h"
#include "core/finder/inkblock.h"
#include "core/finder/layoutframe.h"
#include "core/finder/periodstatistics.h"
#include "core/finder/runextent.h"
#include "core/image/imagestream.h"
#include "support/fontfixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <span>
#include <vector>

Q_DECLARE_METATYPE(std::vector<std::ptrdiff_t>)

using namespace kavrel;
using namespace kavrel::test;

namespace {

// A VGA BIOS's three fonts back to back, as it stores them, with `before`
// bytes of code in front.
struct BackToBack {
    QByteArray Image;
    std::vector<qsizetype> Offsets;
    std::vector<int> Heights;
};

BackToBack VgaFonts(qsizetype before)
{
    BackToBack fonts;
    fonts.Image = FillerBytes(Filler::MachineCode, before, 2);
    for (const auto& [name, height] : {std::pair{QStringLiteral("Lat15-VGA8"), 8}, {QStringLiteral("Lat15-VGA14"), 14}, {QStringLiteral("Lat15-VGA16"), 16}}) {
        fonts.Offsets.push_back(fonts.Image.size());
        fonts.Heights.push_back(height);
        fonts.Image += ConsoleFont(name, GlyphLayout::Ordinary, 0, 256).Bytes;
    }
    fonts.Image += FillerBytes(Filler::MachineCode, 4096, 3);
    return fonts;
}

// The glyphs of `font` in cells of `geometry`, each picture `top` rows down
// and `left` pixels right in its cell.
QByteArray InTallerCells(const FixtureFont& font, const GlyphGeometry& geometry, int top, int left)
{
    QByteArray bytes;
    const auto glyphBytes = static_cast<std::size_t>(font.Geometry.ByteCount());
    for (int glyph = 0; glyph < font.Glyphs; ++glyph) {
        const GlyphBitmap source = DecodeGlyph(font.Geometry, Bytes(font.Bytes).subspan(glyph * glyphBytes, glyphBytes));
        GlyphBitmap cell(geometry.WidthPixels(), geometry.Height);
        for (int y = 0; y < source.Height(); ++y) {
            for (int x = 0; x < source.Width(); ++x)
                cell.SetPixel(x + left, y + top, source.Pixel(x, y));
        }
        const std::vector<std::uint8_t> encoded = EncodeGlyph(geometry, cell);
        bytes.append(reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size()));
    }
    return bytes;
}

// Four glyphs of a 4-row font, as rows of pixels; the last inks all its rows.
const std::uint8_t SmallGlyphs[4][4] = {{0x18, 0x24, 0x7E, 0x42}, {0x7C, 0x42, 0x7C, 0x42}, {0x3C, 0x40, 0x40, 0x3C}, {0x66, 0x18, 0x18, 0x66}};

// `before`, `count` cells of `geometry` holding the small glyphs in turn,
// `top` rows down and in byte column `column` (in the subtitle layout the
// left or right byte of a row), then `after`.
QByteArray SmallFontInCells(const GlyphGeometry& geometry, int top, int column, int count, const QByteArray& before,
                            const QByteArray& after)
{
    QByteArray bytes = before;
    for (int glyph = 0; glyph < count; ++glyph) {
        QByteArray cell(geometry.ByteCount(), '\0');
        for (int row = 0; row < 4; ++row)
            cell[geometry.ByteIndex(column, top + row)] = static_cast<char>(SmallGlyphs[glyph % 4][row]);
        bytes += cell;
    }
    return bytes + after;
}

// The glyphs of `font` with glyphs [first, first + count) made blank: all
// bits clear, or all set.
QByteArray WithBlankGlyphs(const FixtureFont& font, int first, int count, char blank)
{
    QByteArray bytes = font.Bytes;
    const qsizetype glyphBytes = font.Geometry.ByteCount();
    bytes.replace(first * glyphBytes, count * glyphBytes, QByteArray(count * glyphBytes, blank));
    return bytes;
}

// Every find as "offset: count glyphs", one after the other.
QString Listed(const std::vector<FoundFont>& found)
{
    QStringList finds;
    for (const FoundFont& font : found)
        finds.append(QStringLiteral("%1: %2 glyphs").arg(font.Offset).arg(font.Glyphs));
    return finds.join(QStringLiteral("; "));
}

// A Latin-1 code page's blank places: the 32 C1 controls and the no-break space.
constexpr int Latin1BlanksFirst = 128;
constexpr int Latin1Blanks = 33;

} // namespace

class TestFinderStages : public QObject {
    Q_OBJECT
private slots:
    void layoutFrame_data();
    void layoutFrame();
    void innerGaps_data();
    void innerGaps();
    void rowPeriod_data();
    void rowPeriod();
    void segmentsOfFontsBackToBack();
    void periodOfASmallFont_data();
    void periodOfASmallFont();
    void noPeriodInAShortRangeOfFiller_data();
    void noPeriodInAShortRangeOfFiller();
    void smallFontFoundWhole_data();
    void smallFontFoundWhole();
    void gridOfAPlacedFont_data();
    void gridOfAPlacedFont();
    void chooseExtent_data();
    void chooseExtent();
    void extentAlternativesStayInTheRoom();
    void extentCountsFittingGlyphsLeftOut_data();
    void extentCountsFittingGlyphsLeftOut();
    void extentMeetsTheFontAfterIt_data();
    void extentMeetsTheFontAfterIt();
    void extentTakesInItsLastGlyph_data();
    void extentTakesInItsLastGlyph();
    void extentFromTheGlyphsBeforeTheSpace_data();
    void extentFromTheGlyphsBeforeTheSpace();
    void chooseExtentTakesTheFirstBestAlternative_data();
    void chooseExtentTakesTheFirstBestAlternative();
    void gridOfAFontOnePixelWiderThanAByte_data();
    void gridOfAFontOnePixelWiderThanAByte();
    void fontsBackToBackComeOutWhole_data();
    void fontsBackToBackComeOutWhole();
    void fontInATallerCellFromItsGlyph0_data();
    void fontInATallerCellFromItsGlyph0();
    void endsTakingInOutsideInk_data();
    void endsTakingInOutsideInk();
    void insideShifts_data();
    void insideShifts();
    void fontWholeAcrossItsBlankGlyphs_data();
    void fontWholeAcrossItsBlankGlyphs();
    void fontBeforeZerosLeavesThemOut_data();
    void fontBeforeZerosLeavesThemOut();
};

void TestFinderStages::layoutFrame_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("widthBytes");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rowStride");
    QTest::addColumn<int>("period");
    QTest::newRow("8 x 16") << 0 << 1 << 16 << 1 << 16;
    QTest::newRow("24 x 34") << 0 << 3 << 34 << 1 << 34;
    QTest::newRow("subtitle") << 1 << 2 << 18 << 2 << 36;
}

// Rows of one byte column follow each other in the ordinary layout, two
// bytes apart in the subtitle one, whose whole glyph is the period.
void TestFinderStages::layoutFrame()
{
    QFETCH(int, layout);
    QFETCH(int, widthBytes);
    QFETCH(int, height);
    QFETCH(int, rowStride);
    QFETCH(int, period);
    const GlyphGeometry geometry = layout == 0 ? GlyphGeometry::Ordinary(widthBytes, height) : GlyphGeometry::Subtitle();
    const LayoutFrame frame = LayoutFrame::Of(geometry);
    QCOMPARE(frame.RowStride, rowStride);
    QCOMPARE(frame.Period(), period);
    QCOMPARE(frame.GlyphBytes, geometry.ByteCount());
}

void TestFinderStages::innerGaps_data()
{
    QTest::addColumn<quint64>("mask");
    QTest::addColumn<int>("gaps");
    QTest::newRow("none") << quint64{0} << 0;
    QTest::newRow("one place") << quint64{0x10} << 0;
    QTest::newRow("whole run") << quint64{0x0FF0} << 0;
    QTest::newRow("cut in two") << quint64{0xC003} << 12;
    QTest::newRow("a hole") << quint64{0b10111} << 1;
}

void TestFinderStages::innerGaps()
{
    QFETCH(quint64, mask);
    QFETCH(int, gaps);
    QCOMPARE(InnerGaps(mask), gaps);
}

void TestFinderStages::rowPeriod_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("period");
    QTest::newRow("8 x 16 font") << ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 32, 64).Bytes << 16;
    QTest::newRow("8 x 8 font") << ConsoleFont(QStringLiteral("Lat15-VGA8"), GlyphLayout::Ordinary, 32, 128).Bytes << 8;
    QTest::newRow("8 x 14 font") << ConsoleFont(QStringLiteral("Lat15-VGA14"), GlyphLayout::Ordinary, 32, 96).Bytes << 14;
    QTest::newRow("subtitle") << ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Subtitle, 32, 64).Bytes << 36;
    QTest::newRow("code") << FillerBytes(Filler::MachineCode, 1024, 1) << 0;
    QTest::newRow("compressed") << FillerBytes(Filler::Compressed, 1024, 1) << 0;
    QTest::newRow("text") << FillerBytes(Filler::Utf8Text, 1024, 1) << 0;
}

void TestFinderStages::rowPeriod()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, period);
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(PeriodStatistics(Bytes(bytes)).RowPeriod(), period);
}

// Three heights back to back are three stretches, in their order, each
// with its centre inside its own font.
void TestFinderStages::segmentsOfFontsBackToBack()
{
    const BackToBack fonts = VgaFonts(3000);
    const auto bytes = Bytes(fonts.Image);
    const std::vector<PeriodSegment> segments = PeriodSegments(PeriodWindows(bytes, 0, bytes.size()));
    std::vector<int> periods;
    for (const PeriodSegment& segment : segments)
        periods.push_back(segment.Period);
    QCOMPARE(periods, fonts.Heights);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::size_t centre = (segments[i].Begin + segments[i].End) / 2;
        QVERIFY(centre > static_cast<std::size_t>(fonts.Offsets[i]));
        QVERIFY(centre < static_cast<std::size_t>(fonts.Offsets[i] + 256 * fonts.Heights[i]));
    }
}

namespace {

// A small font of `glyphs` glyphs from glyph 32 on, between fillers; and
// the first block of the first look that lies wholly inside it: a scan's
// range of inked blocks may be no more (the strokes of the others' glyphs
// are too few or too sparse for the first look).
struct SmallFontCase {
    FixtureFont Font;
    QByteArray Image;
    qsizetype Offset = 0;
    std::size_t RangeBegin = 0;
    std::size_t RangeEnd = 0;
};

SmallFontCase SmallFontBetween(const QString& name, int glyphs, Filler before, Filler after, qsizetype offset)
{
    SmallFontCase small;
    small.Font = ConsoleFont(name, GlyphLayout::Ordinary, 32, glyphs);
    small.Offset = offset;
    small.Image = FillerBytes(before, offset, 3) + small.Font.Bytes + FillerBytes(after, 4096, 5);
    small.RangeBegin = (static_cast<std::size_t>(offset) + InkBlockBytes - 1) / InkBlockBytes * InkBlockBytes;
    small.RangeEnd = small.RangeBegin + InkBlockBytes;
    return small;
}

// With `wholeFonts`, only fonts of the 96 printable glyphs: where a run of
// another count ends is the extent model's choice, which takes it on to a
// count fonts hold (the tables of the run ends test that).
void AddSmallFontRows(bool wholeFonts)
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("glyphs");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("knownMiss"); // of the whole find
    const QString utf16 = QStringLiteral("followed on into the UTF-16 text beside it, whose every other byte is blank");
    // 96 glyphs of 8 rows are 768 bytes; a 1 KiB window around them holds
    // more of the bytes beside them than of the font.
    QTest::newRow("8 x 8, 96 glyphs after compressed") << QStringLiteral("Lat15-VGA8") << 96 << int(Filler::Compressed) << int(Filler::MachineCode) << 5000 << QString();
    QTest::newRow("8 x 8, 96 glyphs after code") << QStringLiteral("Lat2-VGA8") << 96 << int(Filler::MachineCode) << int(Filler::NumberTable) << 7777 << QString();
    QTest::newRow("8 x 8, 96 glyphs after number tables") << QStringLiteral("Lat2-VGA8") << 96 << int(Filler::NumberTable) << int(Filler::Utf16Text) << 3333 << utf16;
    QTest::newRow("8 x 8, 96 glyphs after UTF-16 text") << QStringLiteral("Lat15-VGA8") << 96 << int(Filler::Utf16Text) << int(Filler::Compressed) << 4444 << utf16;
    QTest::newRow("12 x 6, 96 glyphs after compressed") << QStringLiteral("Lat15-Terminus12x6") << 96 << int(Filler::Compressed) << int(Filler::NumberTable) << 2900 << QString();
    if (wholeFonts)
        return;
    // 64 glyphs of 8 rows fill a small window; 72 of 8 rows and 48 of 12
    // are the 576 bytes of 96 glyphs of 6 rows.
    QTest::newRow("8 x 8, 64 glyphs after code") << QStringLiteral("Lat2-VGA8") << 64 << int(Filler::MachineCode) << int(Filler::Compressed) << 6001 << QString();
    QTest::newRow("8 x 8, 72 glyphs after compressed") << QStringLiteral("Lat15-VGA8") << 72 << int(Filler::Compressed) << int(Filler::MachineCode) << 5000 << QString();
    QTest::newRow("8 x 8, 72 glyphs after number tables") << QStringLiteral("Lat15-VGA8") << 72 << int(Filler::NumberTable) << int(Filler::Compressed) << 5000 << QString();
    QTest::newRow("8 x 8, 72 glyphs after code") << QStringLiteral("Lat2-VGA8") << 72 << int(Filler::MachineCode) << int(Filler::Compressed) << 9100 << QString();
    QTest::newRow("8 x 8, 72 glyphs after text") << QStringLiteral("Lat2-VGA8") << 72 << int(Filler::Utf8Text) << int(Filler::Compressed) << 9100 << QString();
    QTest::newRow("12 x 6, 48 glyphs after compressed") << QStringLiteral("Lat15-Terminus12x6") << 48 << int(Filler::Compressed) << int(Filler::NumberTable) << 2900 << QString();
    QTest::newRow("12 x 6, 48 glyphs after code") << QStringLiteral("Lat15-Terminus12x6") << 48 << int(Filler::MachineCode) << int(Filler::Compressed) << 2900 << QString();
}

SmallFontCase FetchSmallFont()
{
    QFETCH(QString, font);
    QFETCH(int, glyphs);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, offset);
    return SmallFontBetween(font, glyphs, static_cast<Filler>(before), static_cast<Filler>(after), offset);
}

} // namespace

void TestFinderStages::periodOfASmallFont_data()
{
    AddSmallFontRows(false);
}

// A short range inside a small font is looked at in a window that fits
// the font, and shows its period.
void TestFinderStages::periodOfASmallFont()
{
    const SmallFontCase small = FetchSmallFont();
    QVERIFY(!small.Font.Bytes.isEmpty());
    const auto bytes = Bytes(small.Image);
    const std::vector<PeriodWindow> windows = PeriodWindows(bytes, small.RangeBegin, small.RangeEnd);
    QCOMPARE(windows.size(), std::size_t{1});
    QCOMPARE(windows.front().Period, small.Font.Geometry.Height);
    const std::size_t centre = (windows.front().Begin + windows.front().End) / 2;
    QVERIFY(centre > static_cast<std::size_t>(small.Offset));
    QVERIFY(centre < static_cast<std::size_t>(small.Offset + small.Font.Bytes.size()));
}

void TestFinderStages::noPeriodInAShortRangeOfFiller_data()
{
    QTest::addColumn<int>("filler");
    QTest::addColumn<int>("variant");
    // Text of two bytes a character the first look turns away.
    for (const Filler filler : {Filler::MachineCode, Filler::Compressed, Filler::Utf8Text}) {
        for (int variant = 0; variant < 3; ++variant)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(FillerName(filler)).arg(variant))) << int(filler) << variant;
    }
}

// The windows that fit a small font find no period in code, compressed
// data or text.
void TestFinderStages::noPeriodInAShortRangeOfFiller()
{
    QFETCH(int, filler);
    QFETCH(int, variant);
    const QByteArray image = FillerBytes(static_cast<Filler>(filler), 8192, variant);
    for (std::size_t begin = 1024; begin + 1024 <= 7168; begin += 768) {
        const std::vector<PeriodWindow> windows = PeriodWindows(Bytes(image), begin, begin + 512);
        QCOMPARE(windows.size(), std::size_t{1});
        QCOMPARE(windows.front().Period, 0);
    }
}

void TestFinderStages::smallFontFoundWhole_data()
{
    AddSmallFontRows(true);
}

// From a range of its inked blocks, a small font is found whole, from its
// first glyph to its last.
void TestFinderStages::smallFontFoundWhole()
{
    QFETCH(QString, knownMiss);
    const SmallFontCase small = FetchSmallFont();
    QVERIFY(!small.Font.Bytes.isEmpty());
    const std::vector<FoundFont> found = DetectFonts(Bytes(small.Image), 0, small.RangeBegin, small.RangeEnd);
    QCOMPARE(found.size(), std::size_t{1});
    QCOMPARE(found.front().Geometry, small.Font.Geometry);
    if (!knownMiss.isEmpty())
        QEXPECT_FAIL("", qPrintable(knownMiss), Abort);
    QCOMPARE(QStringLiteral("%1: %2 glyphs").arg(found.front().Offset).arg(found.front().Glyphs),
             QStringLiteral("%1: %2 glyphs").arg(small.Offset).arg(small.Font.Glyphs));
}

void TestFinderStages::gridOfAPlacedFont_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("widthBytes");
    QTest::addColumn<int>("height");
    QTest::newRow("8 x 16 at 1001") << QStringLiteral("Lat15-VGA16") << 0 << 1001 << 1 << 16;
    QTest::newRow("8 x 14 at 777") << QStringLiteral("Lat15-VGA14") << 0 << 777 << 1 << 14;
    QTest::newRow("8 x 8 at 3") << QStringLiteral("Lat15-VGA8") << 0 << 3 << 1 << 8;
    QTest::newRow("16 x 32 at 2050") << QStringLiteral("Lat15-Terminus32x16") << 0 << 2050 << 2 << 32;
    // Rows of two bytes, starting at an odd offset: the left byte is not
    // taken for the right one.
    QTest::newRow("subtitle at 1999") << QStringLiteral("Uni2-Terminus18x10") << 1 << 1999 << 2 << 18;
}

// The grid takes the layout, the width and the glyph start of the font,
// whatever bytes lie before it.
void TestFinderStages::gridOfAPlacedFont()
{
    QFETCH(QString, font);
    QFETCH(int, layout);
    QFETCH(int, offset);
    QFETCH(int, widthBytes);
    QFETCH(int, height);
    const FixtureFont fixture = ConsoleFont(font, layout == 0 ? GlyphLayout::Ordinary : GlyphLayout::Subtitle, 0, 256);
    QVERIFY(!fixture.Bytes.isEmpty());
    const QByteArray image = FillerBytes(Filler::MachineCode, offset, 1) + fixture.Bytes + FillerBytes(Filler::Compressed, 2048, 1);
    const auto bytes = Bytes(image);
    const std::size_t begin = static_cast<std::size_t>(offset) + 64 * static_cast<std::size_t>(fixture.Geometry.ByteCount());
    const std::size_t end = begin + 96 * static_cast<std::size_t>(fixture.Geometry.ByteCount());
    const int period = LayoutFrame::Of(fixture.Geometry).Period();
    const std::optional<GlyphGrid> grid = FindGrid(bytes, begin, end, period);
    QVERIFY(grid);
    QCOMPARE(grid->Frame.Geometry.WidthBytes, widthBytes);
    QCOMPARE(grid->Frame.Geometry.Height, height);
    QCOMPARE(grid->Frame.Geometry.Layout, fixture.Geometry.Layout);
    QCOMPARE(grid->Phase, static_cast<std::size_t>(offset) % static_cast<std::size_t>(fixture.Geometry.ByteCount()));
}

void TestFinderStages::gridOfAFontOnePixelWiderThanAByte_data()
{
    QTest::addColumn<int>("offset");
    QTest::newRow("at 1001") << 1001;
    QTest::newRow("at 3010") << 3010;
}

// A font 9 pixels wide, as the X fonts 9 x 15 and 9 x 18, inks its second
// byte column only where its strokes run on to its last pixel: it is still
// found two columns wide.
void TestFinderStages::gridOfAFontOnePixelWiderThanAByte()
{
    QFETCH(int, offset);
    const FixtureFont vga = ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, 256);
    QVERIFY(!vga.Bytes.isEmpty());
    const GlyphGeometry wide = GlyphGeometry::Ordinary(2, 16);
    QByteArray glyphs;
    int inkedLastPixel = 0;
    for (int glyph = 0; glyph < vga.Glyphs; ++glyph) {
        const GlyphBitmap source = DecodeGlyph(vga.Geometry, Bytes(vga.Bytes).subspan(std::size_t(glyph) * 16, 16));
        GlyphBitmap cell(16, 16);
        bool inked = false;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x)
                cell.SetPixel(x, y, source.Pixel(x, y));
            // The ninth pixel continues what reaches the eighth.
            cell.SetPixel(8, y, source.Pixel(7, y));
            inked |= source.Pixel(7, y);
        }
        inkedLastPixel += inked;
        const std::vector<std::uint8_t> encoded = EncodeGlyph(wide, cell);
        glyphs.append(reinterpret_cast<const char*>(encoded.data()), static_cast<qsizetype>(encoded.size()));
    }
    // Few glyphs ink their ninth pixel, far too few for the crossing gain.
    QVERIFY2(inkedLastPixel < 64, qPrintable(QString::number(inkedLastPixel)));
    const QByteArray image = FillerBytes(Filler::MachineCode, offset, 1) + glyphs + FillerBytes(Filler::Compressed, 2048, 1);
    const auto begin = static_cast<std::size_t>(offset);
    const std::vector<FoundFont> found = DetectFonts(Bytes(image), 0, begin, begin + static_cast<std::size_t>(glyphs.size()));
    QCOMPARE(found.size(), std::size_t{1});
    QCOMPARE(found.front().Geometry, wide);
    QCOMPARE(QStringLiteral("%1: %2 glyphs").arg(found.front().Offset).arg(found.front().Glyphs),
             QStringLiteral("%1: 256 glyphs").arg(offset));
}

void TestFinderStages::chooseExtent_data()
{
    QTest::addColumn<int>("blanksBefore");
    QTest::addColumn<int>("inked");
    QTest::addColumn<int>("blanksAfter");
    QTest::addColumn<int>("lead");
    QTest::addColumn<int>("glyphs");
    // Glyph 0 and 255 of a code page are blank.
    QTest::newRow("code page, blank 0 and 255") << 1 << 254 << 1 << 1 << 256;
    QTest::newRow("code page in zeros") << 20 << 254 << 20 << 1 << 256;
    QTest::newRow("two blanks before, one after") << 2 << 254 << 1 << 1 << 256;
    QTest::newRow("ASCII from the space") << 1 << 95 << 0 << 1 << 96;
    QTest::newRow("whole count") << 5 << 128 << 5 << 0 << 128;
    QTest::newRow("no room") << 0 << 100 << 0 << 0 << 100;
}

// The ends of a run of inked glyphs among blanks and other bytes: blanks
// are taken in to make a count fonts hold, glyph 0 rather than the last.
void TestFinderStages::chooseExtent()
{
    QFETCH(int, blanksBefore);
    QFETCH(int, inked);
    QFETCH(int, blanksAfter);
    QFETCH(int, lead);
    QFETCH(int, glyphs);
    constexpr int height = 8;
    QByteArray image(16, '\xAA');
    image += QByteArray(blanksBefore * height, '\0');
    const qsizetype inkedBegin = image.size();
    for (int glyph = 0; glyph < inked; ++glyph)
        image += QByteArray::fromHex("183C66667E666600");
    const qsizetype inkedEnd = image.size();
    image += QByteArray(blanksAfter * height, '\0') + QByteArray(16, '\xAA');
    const GlyphGrid grid{LayoutFrame::Of(GlyphGeometry::Ordinary(1, height)), static_cast<std::size_t>(inkedBegin % height)};
    GridRun run{static_cast<std::size_t>(inkedBegin), inked, static_cast<std::size_t>(inkedBegin), static_cast<std::size_t>(inkedEnd)};
    ChooseExtent(Bytes(image), grid, run, 0, static_cast<std::size_t>(image.size()));
    QCOMPARE(static_cast<qsizetype>(run.First), inkedBegin - lead * height);
    QCOMPARE(run.Glyphs, glyphs);
}

void TestFinderStages::extentCountsFittingGlyphsLeftOut_data()
{
    QTest::addColumn<int>("shift"); // of glyph 0 from the inked run's first glyph, in glyphs
    QTest::addColumn<int>("glyphs");
    QTest::addColumn<double>("fitsOutside");
    QTest::newRow("the inked run") << 0 << 128 << 0.0;
    QTest::newRow("a blank before, the last glyph left out") << -1 << 128 << 1.0;
    QTest::newRow("the first glyph left out") << 1 << 127 << 1.0;
    QTest::newRow("both left out") << 1 << 126 << 2.0;
    QTest::newRow("blanks both sides taken in") << -2 << 132 << 0.0;
}

// The glyphs just outside an extent that keep the font's margins are
// glyphs of the font left out; blanks and other bytes are not.
void TestFinderStages::extentCountsFittingGlyphsLeftOut()
{
    QFETCH(int, shift);
    QFETCH(int, glyphs);
    QFETCH(double, fitsOutside);
    constexpr int height = 8;
    QByteArray image = QByteArray(16, '\xAA') + QByteArray(5 * height, '\0');
    const auto inkedBegin = static_cast<std::size_t>(image.size());
    for (int glyph = 0; glyph < 128; ++glyph)
        image += QByteArray::fromHex(glyph % 2 ? "183C66667E666600" : "7C66667C66667C00");
    const auto inkedEnd = static_cast<std::size_t>(image.size());
    image += QByteArray(5 * height, '\0') + QByteArray(16, '\xAA');
    const GlyphGrid grid{LayoutFrame::Of(GlyphGeometry::Ordinary(1, height)), inkedBegin % height};
    const GridRun run{inkedBegin, 128, inkedBegin, inkedEnd};
    const std::size_t first = inkedBegin + static_cast<std::size_t>(shift * height);
    const std::vector<ExtentAlternative> alternatives = ExtentAlternatives(Bytes(image), grid, run, 0, static_cast<std::size_t>(image.size()));
    const auto found = std::find_if(alternatives.begin(), alternatives.end(), [&](const ExtentAlternative& alternative) {
        return alternative.First == first && alternative.Glyphs == glyphs;
    });
    QVERIFY(found != alternatives.end());
    QCOMPARE(found->Features[ExtentFeatures::FitsOutside], fitsOutside);
}

// Every alternative lies on the grid inside the room given, starts before
// the inked run's end and ends after its start, and no more than
// ExtentReach glyphs from the run's ends.
void TestFinderStages::extentAlternativesStayInTheRoom()
{
    constexpr int height = 8;
    const QByteArray image = FillerBytes(Filler::MachineCode, 1000, 4)
        + ConsoleFont(QStringLiteral("Lat15-VGA8"), GlyphLayout::Ordinary, 0, 256).Bytes + FillerBytes(Filler::MachineCode, 1000, 5);
    const std::size_t inkedBegin = 1000 + 40 * height;
    const std::size_t inkedEnd = 1000 + 200 * height;
    const std::size_t lowest = 1000 + 10 * height + 3;
    const std::size_t highest = 1000 + 256 * height;
    const GlyphGrid grid{LayoutFrame::Of(GlyphGeometry::Ordinary(1, height)), inkedBegin % height};
    const GridRun run{inkedBegin, 160, inkedBegin, inkedEnd};
    const std::vector<ExtentAlternative> alternatives = ExtentAlternatives(Bytes(image), grid, run, lowest, highest);
    QVERIFY(!alternatives.empty());
    std::size_t firstSeen = inkedBegin;
    std::size_t endSeen = inkedEnd;
    for (const ExtentAlternative& alternative : alternatives) {
        const std::size_t end = alternative.First + static_cast<std::size_t>(alternative.Glyphs) * height;
        QCOMPARE(alternative.First % height, inkedBegin % height);
        QVERIFY(alternative.First >= lowest);
        QVERIFY(end <= highest);
        QVERIFY(alternative.First < inkedEnd);
        QVERIFY(end > inkedBegin);
        firstSeen = std::min(firstSeen, alternative.First);
        endSeen = std::max(endSeen, end);
    }
    // The room ends the alternatives before they reach that far: 29 whole
    // glyphs before the run, 56 after it.
    QCOMPARE(firstSeen, inkedBegin - 29 * height);
    QCOMPARE(endSeen, highest);
    QCOMPARE(alternatives.front().Glyphs > 0, true);
}

void TestFinderStages::extentMeetsTheFontAfterIt_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("firstHeight");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("secondHeight");
    QTest::newRow("8 x 14 before 8 x 16") << QStringLiteral("Lat15-VGA14") << 14 << QStringLiteral("Lat15-VGA16") << 16;
    QTest::newRow("8 x 16 before 8 x 14") << QStringLiteral("Lat15-Terminus16") << 16 << QStringLiteral("Lat15-Fixed14") << 14;
    QTest::newRow("8 x 15 before 8 x 16") << QStringLiteral("Lat15-Fixed15") << 15 << QStringLiteral("Lat15-Fixed16") << 16;
}

// Two fonts of different heights back to back meet where a glyph of each
// grid begins: of the ends a glyph or two either side of the seam, only
// the seam itself is one where the next font's glyphs can begin, and the
// first font's extent is chosen to end there.
void TestFinderStages::extentMeetsTheFontAfterIt()
{
    QFETCH(QString, first);
    QFETCH(int, firstHeight);
    QFETCH(QString, second);
    QFETCH(int, secondHeight);
    const FixtureFont before = ConsoleFont(first, GlyphLayout::Ordinary, 0, 256);
    const FixtureFont after = ConsoleFont(second, GlyphLayout::Ordinary, 0, 256);
    QVERIFY(!before.Bytes.isEmpty() && !after.Bytes.isEmpty());
    constexpr qsizetype start = 2003;
    const QByteArray image = FillerBytes(Filler::MachineCode, start, 6) + before.Bytes + after.Bytes + FillerBytes(Filler::MachineCode, 2000, 7);
    const auto seam = static_cast<std::size_t>(start + before.Bytes.size());
    const auto h1 = static_cast<std::size_t>(firstHeight);
    const auto h2 = static_cast<std::size_t>(secondHeight);
    const GlyphGrid grid{LayoutFrame::Of(GlyphGeometry::Ordinary(1, firstHeight)), start % h1};
    // The first font's inked run as followed from its glyph 0, a few glyphs
    // short of the seam; the second's begins a few glyphs past it.
    GridRun run{start, 253, start, seam - 3 * h1};
    const GlyphGrid next{LayoutFrame::Of(GlyphGeometry::Ordinary(1, secondHeight)), seam % h2};
    const std::size_t nextInked = seam + 3 * h2;
    const ExtentNeighbours neighbours{std::nullopt, next};
    const auto meets = [&](const std::vector<ExtentAlternative>& alternatives, std::size_t end) {
        for (const ExtentAlternative& alternative : alternatives) {
            if (alternative.First == static_cast<std::size_t>(start) && alternative.First + static_cast<std::size_t>(alternative.Glyphs) * h1 == end)
                return alternative.Features[ExtentFeatures::MeetsNeighbours];
        }
        return -1.0;
    };
    const auto bytes = Bytes(image);
    const std::vector<ExtentAlternative> beside = ExtentAlternatives(bytes, grid, run, 0, nextInked, neighbours);
    const std::vector<ExtentAlternative> alone = ExtentAlternatives(bytes, grid, run, 0, nextInked);
    QCOMPARE(meets(beside, seam), 1.0);
    QCOMPARE(meets(alone, seam), 0.0);
    for (const std::size_t off : {seam - 2 * h1, seam - h1, seam + h1, seam + 2 * h1}) {
        QCOMPARE(meets(beside, off), 0.0);
        QCOMPARE(meets(alone, off), 0.0);
    }
    ChooseExtent(bytes, grid, run, 0, nextInked, neighbours);
    QCOMPARE(QStringLiteral("%1: %2 glyphs").arg(run.First).arg(run.Glyphs), QStringLiteral("%1: 256 glyphs").arg(start));
}

void TestFinderStages::extentTakesInItsLastGlyph_data()
{
    QTest::addColumn<QByteArray>("last"); // empty: the font's own
    QTest::addColumn<double>("repeated");
    // A shade and a box repeat rows, as a font's last glyphs do (C-BIOS
    // ends its font with a checkerboard); bytes of code seldom do.
    QTest::newRow("checkerboard") << QByteArray::fromHex("AA55AA55AA55AA55") << 0.75;
    QTest::newRow("box") << QByteArray::fromHex("FF818181818181FF") << 0.75;
    // 10 38 6C C6 C6 FE: one of six rows repeated.
    QTest::newRow("its own") << QByteArray() << 1.0 / 6;
}

// A font of 256 glyphs in zeros, its glyph 0 blank, code after it: the
// rows its last glyph repeats tell a shade or a box of the font, which inks
// every margin, from the bytes after it, so the font's glyph 0 is the blank
// just before its inked glyphs, not one further into the zeros.
void TestFinderStages::extentTakesInItsLastGlyph()
{
    QFETCH(QByteArray, last);
    QFETCH(double, repeated);
    constexpr int height = 8;
    const FixtureFont font = ConsoleFont(QStringLiteral("Lat15-VGA8"), GlyphLayout::Ordinary, 1, 255);
    QVERIFY(!font.Bytes.isEmpty());
    QByteArray image(40 * height, '\0');
    const auto glyph0 = static_cast<std::size_t>(image.size() - height);
    image += font.Bytes.left(254 * height) + (last.isEmpty() ? font.Bytes.right(height) : last) + FillerBytes(Filler::MachineCode, 1000, 8);
    const auto bytes = Bytes(image);
    const GlyphGrid grid{LayoutFrame::Of(GlyphGeometry::Ordinary(1, height)), 0};
    const std::size_t lastGlyph = glyph0 + 255 * height;
    // The features, of glyphs 1 to 254 as the run.
    const GridRun inked{glyph0 + height, 254, glyph0 + height, lastGlyph};
    const std::vector<ExtentAlternative> alternatives = ExtentAlternatives(bytes, grid, inked, 0, bytes.size());
    const auto featuresOf = [&](std::size_t first, std::size_t end) {
        const auto found = std::find_if(alternatives.begin(), alternatives.end(), [&](const ExtentAlternative& alternative) {
            return alternative.First == first && alternative.First + static_cast<std::size_t>(alternative.Glyphs) * height == end;
        });
        return found != alternatives.end() ? std::optional(found->Features) : std::nullopt;
    };
    const std::optional<ExtentFeatures> leftOut = featuresOf(glyph0 - height, lastGlyph);
    const std::optional<ExtentFeatures> takenAlone = featuresOf(inked.InkedBegin, lastGlyph + height);
    QVERIFY(leftOut && takenAlone);
    QCOMPARE((*leftOut)[ExtentFeatures::OutsideRepeatedRows], repeated);
    QCOMPARE((*takenAlone)[ExtentFeatures::TakenRepeatedRows], repeated);
    // The ends, of the run as followed.
    std::optional<GridRun> run = FollowRun(bytes, grid, MarginsOf(bytes, glyph0, lastGlyph, grid), glyph0, lastGlyph, 0, bytes.size());
    QVERIFY(run);
    ChooseExtent(bytes, grid, *run, 0, bytes.size());
    QCOMPARE(QStringLiteral("%1: %2 glyphs").arg(run->First).arg(run->Glyphs), QStringLiteral("%1: 256 glyphs").arg(glyph0));
}

void TestFinderStages::extentFromTheGlyphsBeforeTheSpace_data()
{
    QTest::addColumn<int>("before"); // 0: control pictures after a blank glyph, else the filler
    QTest::addColumn<bool>("startsAtTheSpace");
    // GRUB's ASCII font draws its 32 control characters as dashed boxes,
    // which ink the margins its letters keep; a blank glyph lies before it.
    QTest::newRow("control pictures before the space") << 0 << false;
    // Fonts of the printable characters alone.
    QTest::newRow("the space first, in zeros") << int(Filler::ZeroFill) << true;
    QTest::newRow("the space first, after compressed data") << int(Filler::Compressed) << true;
    QTest::newRow("the space first, after text") << int(Filler::Utf8Text) << true;
}

// A font whose glyph 32 is the space after 32 inked glyphs, set apart by a
// blank glyph before them, starts at the first of them, though they do not
// keep its margins; zeros, code or text before a font that starts at the
// space are not such glyphs.
void TestFinderStages::extentFromTheGlyphsBeforeTheSpace()
{
    QFETCH(int, before);
    QFETCH(bool, startsAtTheSpace);
    constexpr int height = 16;
    const FixtureFont printable = ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 65, 95);
    QVERIFY(!printable.Bytes.isEmpty());
    // A dashed box with the control character's number inside.
    const auto box = [](int code) {
        QByteArray glyph(height, '\0');
        for (const int row : {0, 2, 8, 10, 12})
            glyph[row] = '\x80';
        for (int row = 3; row < 8; ++row)
            glyph[row] = static_cast<char>(0x24 | ((code >> (row - 3)) & 1) << 3 | ((code + row) & 1) << 1);
        glyph[13] = '\x55';
        return glyph;
    };
    QByteArray image = before == 0 ? FillerBytes(Filler::MachineCode, 3000, 9) + QByteArray(height, '\0')
                                   : FillerBytes(static_cast<Filler>(before), 3000, 9);
    const auto fontBegin = static_cast<std::size_t>(image.size());
    if (before == 0) {
        for (int code = 0; code < 32; ++code)
            image += box(code);
    }
    const auto space = static_cast<std::size_t>(image.size());
    image += QByteArray(height, '\0') + printable.Bytes.left(94 * height);
    const auto inkedEnd = static_cast<std::size_t>(image.size());
    image += (before == 0 ? box(127) : printable.Bytes.right(height)) + FillerBytes(Filler::MachineCode, 2000, 10);
    const auto bytes = Bytes(image);
    const GlyphGrid grid{LayoutFrame::Of(GlyphGeometry::Ordinary(1, height)), fontBegin % height};
    GridRun run{space + height, 94, space + height, inkedEnd};
    const std::vector<ExtentAlternative> alternatives = ExtentAlternatives(bytes, grid, run, 0, bytes.size());
    const auto blank32 = [&](std::size_t first, std::int64_t count) {
        for (const ExtentAlternative& alternative : alternatives) {
            if (alternative.First == first && alternative.Glyphs == count)
                return alternative.Features[ExtentFeatures::Blank32];
        }
        return -1.0;
    };
    // Glyph 32 from the space on is a letter; from 32 glyphs before it,
    // the space.
    QCOMPARE(blank32(space, 96), 0.0);
    QCOMPARE(blank32(space - 32 * height, 128), startsAtTheSpace ? 0.0 : 1.0);
    // Zeros before it may as well be the font's own 32 blank glyphs: the
    // count decides there.
    if (before == int(Filler::ZeroFill))
        return;
    ChooseExtent(bytes, grid, run, 0, bytes.size());
    if (startsAtTheSpace) {
        QVERIFY2(run.First >= space, qPrintable(QStringLiteral("%1: %2 glyphs").arg(run.First).arg(run.Glyphs)));
        return;
    }
    QEXPECT_FAIL("", "not reached yet: the boxes ink the margins the letters keep and score as unlike a font, which the space after them does not outweigh", Continue);
    QCOMPARE(QStringLiteral("%1: %2 glyphs").arg(run.First).arg(run.Glyphs), QStringLiteral("%1: 128 glyphs").arg(fontBegin));
}

void TestFinderStages::chooseExtentTakesTheFirstBestAlternative_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fontBegin");
    QTest::addColumn<bool>("withNeighbours");
    const QByteArray code = FillerBytes(Filler::MachineCode, 1200, 6);
    QTest::newRow("8 x 8 font in code") << code + ConsoleFont(QStringLiteral("Lat15-VGA8"), GlyphLayout::Ordinary, 0, 256).Bytes + code
                                        << 8 << 1200 << false;
    QTest::newRow("8 x 16 font in zeros") << QByteArray(800, '\0') + ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, 256).Bytes
            + QByteArray(800, '\0')
                                          << 16 << 800 << false;
    QTest::newRow("8 x 14 font, then text") << code + ConsoleFont(QStringLiteral("Lat15-VGA14"), GlyphLayout::Ordinary, 0, 128).Bytes
            + FillerBytes(Filler::Utf8Text, 1400, 7)
                                            << 14 << 1200 << false;
    const BackToBack vga = VgaFonts(500);
    QTest::newRow("8 x 14 between 8 x 8 and 8 x 16") << vga.Image << 14 << int(vga.Offsets[1]) << false;
    // The grids of the fonts on either side count where an end meets them.
    QTest::newRow("8 x 14 between them, their grids given") << vga.Image << 14 << int(vga.Offsets[1]) << true;
}

// Only the alternatives that may score best are scored in full when the
// ends are chosen: the choice must be the first best of all of them, for
// inked runs cut anywhere in a font.
void TestFinderStages::chooseExtentTakesTheFirstBestAlternative()
{
    QFETCH(QByteArray, image);
    QFETCH(int, height);
    QFETCH(int, fontBegin);
    QFETCH(bool, withNeighbours);
    const auto glyphBytes = static_cast<std::size_t>(height);
    const auto begin = static_cast<std::size_t>(fontBegin);
    const GlyphGrid grid{LayoutFrame::Of(GlyphGeometry::Ordinary(1, height)), begin % glyphBytes};
    ExtentNeighbours neighbours;
    if (withNeighbours) {
        const BackToBack vga = VgaFonts(500);
        neighbours.Before = GlyphGrid{LayoutFrame::Of(GlyphGeometry::Ordinary(1, 8)), static_cast<std::size_t>(vga.Offsets[0] % 8)};
        neighbours.After = GlyphGrid{LayoutFrame::Of(GlyphGeometry::Ordinary(1, 16)), static_cast<std::size_t>(vga.Offsets[2] % 16)};
    }
    int compared = 0;
    for (const auto& [firstInked, lastInked] : {std::pair{1, 254}, {33, 126}, {0, 60}, {70, 127}, {2, 3}, {100, 101}}) {
        const std::size_t inkedBegin = begin + static_cast<std::size_t>(firstInked) * glyphBytes;
        const std::size_t inkedEnd = begin + static_cast<std::size_t>(lastInked + 1) * glyphBytes;
        if (inkedEnd > static_cast<std::size_t>(image.size()))
            continue;
        const GridRun inked{inkedBegin, lastInked - firstInked + 1, inkedBegin, inkedEnd};
        for (const std::size_t lowest : {std::size_t{0}, inkedBegin - std::min(inkedBegin, 5 * glyphBytes)}) {
            const std::vector<ExtentAlternative> alternatives
                = ExtentAlternatives(Bytes(image), grid, inked, lowest, static_cast<std::size_t>(image.size()), neighbours);
            QVERIFY(!alternatives.empty());
            const ExtentAlternative* best = &alternatives.front();
            for (const ExtentAlternative& alternative : alternatives) {
                if (alternative.Score > best->Score)
                    best = &alternative;
            }
            GridRun chosen = inked;
            ChooseExtent(Bytes(image), grid, chosen, lowest, static_cast<std::size_t>(image.size()), neighbours);
            QVERIFY2(chosen.First == best->First && chosen.Glyphs == best->Glyphs,
                     qPrintable(QStringLiteral("glyphs %1 to %2 inked: chose %3 glyphs from %4, the best are %5 from %6")
                                    .arg(firstInked).arg(lastInked).arg(chosen.Glyphs).arg(chosen.First).arg(best->Glyphs).arg(best->First)));
            ++compared;
        }
    }
    QVERIFY(compared >= 8);
}

void TestFinderStages::fontsBackToBackComeOutWhole_data()
{
    QTest::addColumn<int>("before");
    QTest::newRow("after 3000 bytes of code") << 3000;
    QTest::newRow("after 4104 bytes of code") << 4104;
}

// A VGA BIOS's 8 x 8, 8 x 14 and 8 x 16 fonts back to back are three
// finds, each from its glyph 0 to its glyph 255.
void TestFinderStages::fontsBackToBackComeOutWhole()
{
    QFETCH(int, before);
    const BackToBack fonts = VgaFonts(before);
    const auto bytes = Bytes(fonts.Image);
    const std::vector<FoundFont> found = DetectFonts(bytes, 0, static_cast<std::size_t>(fonts.Offsets.front()),
                                                     static_cast<std::size_t>(fonts.Offsets.back() + 256 * 16));
    QCOMPARE(found.size(), fonts.Offsets.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        QCOMPARE(found[i].Geometry, GlyphGeometry::Ordinary(1, fonts.Heights[i]));
        QCOMPARE(QStringLiteral("%1: %2 glyphs").arg(found[i].Offset).arg(found[i].Glyphs),
                 QStringLiteral("%1: 256 glyphs").arg(fonts.Offsets[i]));
    }
}

void TestFinderStages::fontInATallerCellFromItsGlyph0_data()
{
    QTest::addColumn<int>("widthBytes"); // 0 for the subtitle layout
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("before");
    // An 8 x 8 font whose cells are taller than its glyphs reads as well a
    // few rows up or down inside itself; where it meets the bytes around
    // it tells which.
    QTest::newRow("8 x 14, on top") << 1 << 14 << 0 << 0 << int(Filler::MachineCode);
    QTest::newRow("8 x 14, in the middle") << 1 << 14 << 3 << 0 << int(Filler::Compressed);
    QTest::newRow("8 x 14, at the bottom") << 1 << 14 << 6 << 0 << int(Filler::MachineCode);
    QTest::newRow("8 x 19, near the bottom") << 1 << 19 << 9 << 0 << int(Filler::Utf8Text);
    QTest::newRow("16 x 12, low and right") << 2 << 12 << 3 << 5 << int(Filler::MachineCode);
    QTest::newRow("subtitle, top left") << 0 << 18 << 0 << 0 << int(Filler::Compressed);
    QTest::newRow("subtitle, low") << 0 << 18 << 9 << 2 << int(Filler::MachineCode);
    QTest::newRow("subtitle, right half") << 0 << 18 << 4 << 8 << int(Filler::Compressed);
    // The grid a row or more early reads the inside as well and took the
    // bytes before the font into its first glyph's blank top rows.
    QTest::newRow("8 x 11, on top, after compressed data") << 1 << 11 << 0 << 0 << int(Filler::Compressed);
    QTest::newRow("8 x 11, on top, after text") << 1 << 11 << 0 << 0 << int(Filler::Utf8Text);
    QTest::newRow("8 x 11, on top, after numbers") << 1 << 11 << 0 << 0 << int(Filler::NumberTable);
    QTest::newRow("8 x 12, a row down") << 1 << 12 << 1 << 0 << int(Filler::MachineCode);
    QTest::newRow("8 x 18, low") << 1 << 18 << 6 << 0 << int(Filler::MachineCode);
    QTest::newRow("8 x 18, at the bottom") << 1 << 18 << 7 << 0 << int(Filler::MachineCode);
    // Read with the blank rows on top, the run took a cell of the bytes
    // after the font for its last glyph and left glyph 0 out.
    QTest::newRow("8 x 15, on top, after code") << 1 << 15 << 0 << 0 << int(Filler::MachineCode);
    QTest::newRow("8 x 15, on top, after compressed data") << 1 << 15 << 0 << 0 << int(Filler::Compressed);
    QTest::newRow("8 x 15, on top, after numbers") << 1 << 15 << 0 << 0 << int(Filler::NumberTable);
}

void TestFinderStages::fontInATallerCellFromItsGlyph0()
{
    QFETCH(int, widthBytes);
    QFETCH(int, height);
    QFETCH(int, top);
    QFETCH(int, left);
    QFETCH(int, before);
    const FixtureFont font = ConsoleFont(QStringLiteral("Lat15-VGA8"), GlyphLayout::Ordinary, 0, 256);
    QVERIFY(!font.Bytes.isEmpty());
    const GlyphGeometry geometry = widthBytes ? GlyphGeometry::Ordinary(widthBytes, height) : GlyphGeometry::Subtitle();
    const QByteArray glyphs = InTallerCells(font, geometry, top, left);
    const QByteArray image = FillerBytes(static_cast<Filler>(before), 2999, 4) + glyphs + FillerBytes(Filler::MachineCode, 3001, 5);
    const std::vector<FoundFont> found = DetectFonts(Bytes(image), 0, 2999, static_cast<std::size_t>(2999 + glyphs.size()));
    QCOMPARE(found.size(), std::size_t{1});
    QCOMPARE(found.front().Geometry, geometry);
    QCOMPARE(QStringLiteral("%1: %2 glyphs").arg(found.front().Offset).arg(found.front().Glyphs),
             QStringLiteral("2999: 256 glyphs"));
}

void TestFinderStages::endsTakingInOutsideInk_data()
{
    QTest::addColumn<int>("widthBytes"); // 0 for the subtitle layout
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("moved"); // bytes the run starts after the font's glyph 0
    QTest::addColumn<int>("glyphs");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("last");

    const QByteArray zeros(16, '\0');
    const QByteArray inkAfter = QByteArray(1, '\x81') + zeros;
    const QByteArray inkBefore = zeros + QByteArray(1, '\x81');
    // Eight glyphs of 4 rows, 2 rows down in cells of 8.
    QTest::newRow("on the font's grid") << 1 << 2 << 0 << 8 << inkBefore << inkAfter << false << false;
    QTest::newRow("a row early, ink before") << 1 << 2 << -1 << 8 << inkBefore << inkAfter << true << false;
    QTest::newRow("a row early, zeros before") << 1 << 2 << -1 << 8 << zeros << inkAfter << false << false;
    QTest::newRow("a row late, ink after") << 1 << 2 << 1 << 8 << inkBefore << inkAfter << false << true;
    // Three rows late every glyph is cut, so no row is blank at either side
    // and the ends tell nothing: turning that grid away is the grid cost's.
    QTest::newRow("three rows late") << 1 << 2 << 3 << 8 << zeros << zeros << false << false;
    QTest::newRow("from glyph 2") << 1 << 2 << 16 << 6 << inkBefore << inkAfter << false << false;
    // The last cell is the bytes after the font, inked above the rows any
    // glyph inks; the first is the font's glyph 0 below them.
    QTest::newRow("a glyph late, ink after") << 1 << 2 << 8 << 8 << inkBefore << QByteArray(1, '\x81') + zeros
                                            << false << true;
    QTest::newRow("a glyph early, ink before") << 1 << 2 << -8 << 8 << zeros + QByteArray(8, '\x81') << inkAfter
                                              << true << false;
    // Too few glyphs to have an inside.
    QTest::newRow("two glyphs") << 1 << 2 << -1 << 2 << inkBefore << inkAfter << false << false;
    // Two byte columns: a row early takes the byte before into the first
    // column's top row.
    QTest::newRow("two bytes wide, a row early") << 2 << 2 << -1 << 8 << inkBefore << inkAfter << true << false;
    QTest::newRow("two bytes wide, on its grid") << 2 << 2 << 0 << 8 << inkBefore << inkAfter << false << false;
    // Subtitle rows are two bytes: one byte early takes the byte before as
    // the left half of the first row.
    QTest::newRow("subtitle, a byte early") << 0 << 5 << -1 << 8 << inkBefore << inkAfter << true << false;
    QTest::newRow("subtitle, a row late") << 0 << 5 << 2 << 8 << inkBefore << inkAfter << false << true;
    QTest::newRow("subtitle, on its grid") << 0 << 5 << 0 << 8 << inkBefore << inkAfter << false << false;
}

void TestFinderStages::endsTakingInOutsideInk()
{
    QFETCH(int, widthBytes);
    QFETCH(int, top);
    QFETCH(int, moved);
    QFETCH(int, glyphs);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, first);
    QFETCH(bool, last);
    const GlyphGeometry geometry = widthBytes ? GlyphGeometry::Ordinary(widthBytes, 8) : GlyphGeometry::Subtitle();
    // The glyphs in the right byte of a subtitle row.
    const QByteArray image = SmallFontInCells(geometry, top, widthBytes ? 0 : 1, 8, before, after);
    const auto begin = static_cast<std::size_t>(before.size() + moved);
    const GlyphGrid grid{LayoutFrame::Of(geometry), begin % static_cast<std::size_t>(geometry.ByteCount())};
    const RunEnds ends = EndsTakingInOutsideInk(Bytes(image), grid, begin, begin + glyphs * geometry.ByteCount());
    QCOMPARE(ends.First, first);
    QCOMPARE(ends.Last, last);
}

void TestFinderStages::insideShifts_data()
{
    QTest::addColumn<int>("widthBytes"); // 0 for the subtitle layout
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("column");
    QTest::addColumn<std::vector<std::ptrdiff_t>>("shifts");
    // 4-row glyphs in cells of 8 (18 in the subtitle layout).
    QTest::newRow("in the middle") << 1 << 2 << 0 << std::vector<std::ptrdiff_t>{2, 1, -1, -2};
    QTest::newRow("on top") << 1 << 0 << 0 << std::vector<std::ptrdiff_t>{-1, -2, -3, -4};
    QTest::newRow("at the bottom") << 1 << 4 << 0 << std::vector<std::ptrdiff_t>{4, 3, 2, 1};
    QTest::newRow("two bytes wide") << 2 << 2 << 0 << std::vector<std::ptrdiff_t>{2, 1, -1, -2};
    // A row is two bytes; with the left byte blank in every glyph a byte's
    // shift puts the ink into it, the glyphs further left.
    QTest::newRow("subtitle, right byte") << 0 << 12 << 1
                                          << std::vector<std::ptrdiff_t>{25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11,
                                                                         10, 9, 8, 7, 6, 5, 4, 3, 2, 1, -1, -2, -3, -4};
    QTest::newRow("subtitle, left byte") << 0 << 13 << 0
                                         << std::vector<std::ptrdiff_t>{26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12,
                                                                        11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, -1, -2, -3};
}

void TestFinderStages::insideShifts()
{
    QFETCH(int, widthBytes);
    QFETCH(int, top);
    QFETCH(int, column);
    QFETCH(std::vector<std::ptrdiff_t>, shifts);
    const GlyphGeometry geometry = widthBytes ? GlyphGeometry::Ordinary(widthBytes, 8) : GlyphGeometry::Subtitle();
    const QByteArray image = SmallFontInCells(geometry, top, column, 8, QByteArray(), QByteArray());
    const GlyphGrid grid{LayoutFrame::Of(geometry), 0};
    QCOMPARE(InsideShifts(Bytes(image), grid, 0, static_cast<std::size_t>(image.size())), shifts);
    // A glyph inking every row and byte column: no shift keeps its ink.
    QByteArray tall = image;
    for (int row = 0; row < geometry.Height; ++row) {
        for (int byteColumn = 0; byteColumn < geometry.WidthBytes; ++byteColumn)
            tall[geometry.ByteIndex(byteColumn, row)] = '\x01';
    }
    QCOMPARE(InsideShifts(Bytes(tall), grid, 0, static_cast<std::size_t>(tall.size())), std::vector<std::ptrdiff_t>{});
}

void TestFinderStages::fontWholeAcrossItsBlankGlyphs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("widthBytes"); // of the cells the glyphs are put in; 0: as the font is
    QTest::addColumn<int>("height");
    QTest::addColumn<char>("blank");
    QTest::newRow("8 x 8") << QStringLiteral("Lat15-VGA8") << 0 << 8 << '\0';
    QTest::newRow("8 x 14") << QStringLiteral("Lat15-VGA14") << 0 << 14 << '\0';
    QTest::newRow("8 x 16") << QStringLiteral("Lat15-VGA16") << 0 << 16 << '\0';
    // 33 glyphs of 36 bytes: more than the first look passes over between
    // the inked blocks of one seed.
    QTest::newRow("16 x 18") << QStringLiteral("Lat15-Terminus18x10") << 0 << 18 << '\0';
}

// A Latin-1 code page with 33 blank glyphs from 128 on among code is one
// font from its glyph 0 to its glyph 255, by the close look at it and by
// the scan of the whole image.
void TestFinderStages::fontWholeAcrossItsBlankGlyphs()
{
    QFETCH(QString, name);
    QFETCH(int, widthBytes);
    QFETCH(int, height);
    QFETCH(char, blank);
    FixtureFont font = ConsoleFont(name, GlyphLayout::Ordinary, 0, 256);
    QVERIFY(!font.Bytes.isEmpty());
    if (widthBytes > 0) {
        const GlyphGeometry cells = GlyphGeometry::Ordinary(widthBytes, height);
        font = FixtureFont{font.Name, cells, InTallerCells(font, cells, 5, 3), font.Glyphs};
    }
    const QByteArray glyphs = WithBlankGlyphs(font, Latin1BlanksFirst, Latin1Blanks, blank);
    const QByteArray image = FillerBytes(Filler::MachineCode, 3001, 7) + glyphs + FillerBytes(Filler::MachineCode, 2999, 8);
    const QString whole = QStringLiteral("3001: 256 glyphs");
    const std::vector<FoundFont> found = DetectFonts(Bytes(image), 0, 3001, static_cast<std::size_t>(3001 + glyphs.size()));
    QCOMPARE(Listed(found), whole);
    QCOMPARE(found.front().Geometry, font.Geometry);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("image.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(image) == image.size());
    file.close();
    const auto stream = ImageStream::OpenForReading(path.toStdString());
    QVERIFY(stream);
    const FontScanResult scanned = FontScanner::Scan(*stream, {});
    QCOMPARE(scanned.Outcome, FontScanOutcome::Finished);
    QVERIFY(!scanned.Fonts.empty());
    QCOMPARE(scanned.Fonts.front().Geometry, font.Geometry);
    QCOMPARE(QStringLiteral("%1: %2 glyphs").arg(scanned.Fonts.front().Offset).arg(scanned.Fonts.front().Glyphs), whole);
}

void TestFinderStages::fontBeforeZerosLeavesThemOut_data()
{
    QTest::addColumn<int>("zeros"); // glyphs of them
    QTest::newRow("one glyph of zeros") << 1;
    QTest::newRow("20 glyphs of zeros") << 20;
    QTest::newRow("64 glyphs of zeros") << 64;
    QTest::newRow("300 glyphs of zeros") << 300;
}

// A font whose last glyph is inked, followed by zero fill and then code,
// ends at that glyph: the zeros are none of it.
void TestFinderStages::fontBeforeZerosLeavesThemOut()
{
    QFETCH(int, zeros);
    constexpr int height = 16;
    const FixtureFont font = ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, 256);
    QVERIFY(!font.Bytes.isEmpty());
    QVERIFY(font.Bytes.right(height) != QByteArray(height, '\0'));
    const QByteArray image = FillerBytes(Filler::MachineCode, 3001, 11) + font.Bytes + QByteArray(zeros * height, '\0')
        + FillerBytes(Filler::MachineCode, 3000, 12);
    const std::vector<FoundFont> found = DetectFonts(Bytes(image), 0, 3001, static_cast<std::size_t>(3001 + font.Bytes.size()));
    QCOMPARE(Listed(found), QStringLiteral("3001: 256 glyphs"));
}

QTEST_GUILESS_MAIN(TestFinderStages)
#include "tst_finderstages.moc"
