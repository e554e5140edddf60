/*
 * Tests the font sheet, a PNG picture of a run of glyph bytes from an image: one cell a glyph,
 * grid lines between the cells, and the layout written into the PNG's text. In the usual path
 * ReadSheetBytes takes the run from the image, BuildSheet draws it, PngBytes or SavePng writes it,
 * and ReadSheetPng or LoadSheetFile read it back into SheetContents, whose bytes the test writes
 * back with Write. Other tests edit the picture as other programs would, try grey pixels against a
 * threshold, give a fallback layout for pictures without text, and hold each refusal to its exact
 * message and to limits of size and time.
 */
#include "pictures/fontsheet.h"

#include "core/image/imagestream.h"
#include "support/sheetfixtures.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace kavrel;
using namespace kavrel::test;

// This lets QFETCH carry whole sheet layouts in the data tables.
Q_DECLARE_METATYPE(kavrel::FontSheet)

// The sheet picture both ways: its format, exact round trips, edits made
// by other programs and the sheets it refuses.
class FontSheetTest : public QObject {
    Q_OBJECT

private slots:
    void roundTripsThroughTheImage_data();
    void roundTripsThroughTheImage();
    void savesAnIndexedPictureOfThreeColours();
    void carriesItsLayoutInItsText();
    void drawsGridLinesBetweenCells();
    void oneEditedPixelChangesExactlyItsBit_data();
    void oneEditedPixelChangesExactlyItsBit();
    void readsASheetDrawnOnByImageMagick();
    void readsABlackAndWhiteSheetImageMagickWroteInGrey();
    void readsAGreySheetAtAThreshold_data();
    void readsAGreySheetAtAThreshold();
    void readsAPictureWithoutTextByTheFallback();
    void refusesAPictureWithoutTextOrFallback();
    void refusesBadSheets_data();
    void refusesBadSheets();
    void refusesHostileSheets_data();
    void refusesHostileSheets();
    void refusesSheetsThatAreNoRegularFile_data();
    void refusesSheetsThatAreNoRegularFile();
    void largestSheetRoundTrips();
    void labelsNameCodeAndCharacter();
    void labelledSheetReadsBackToTheSameBytes_data();
    void labelledSheetReadsBackToTheSameBytes();
    void readsAPlainGlyphPicture();
    void refusesAPlainPictureWithAnUnclearPixel();
    void countsGlyphsUpToTheEndOfTheImage_data();
    void countsGlyphsUpToTheEndOfTheImage();
    void refusesSheetsOutsideTheImage_data();
    void refusesSheetsOutsideTheImage();
    void refusesAPictureTooLargeForImageEditors();
};

namespace {

// Copies a byte span into a QByteArray for file writes and comparisons with file contents.
QByteArray AsBytes(std::span<const std::uint8_t> bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Flips glyph pixel (x, y) of glyph `index` in every picture pixel of its
// block, as a user painting it at the sheet's scale would.
void FlipGlyphPixel(QImage& picture, const FontSheet& sheet, int index, int x, int y)
{
    // SheetPixel gives the top-left picture pixel of the glyph pixel; the colour is read there
    // only, and the whole Scale × Scale block is repainted, since a block that is only partly
    // changed is refused.
    const QPoint corner = SheetPixel(sheet, index, x, y);
    const QRgb now = picture.pixel(corner);
    const QRgb flipped = now == SheetInk ? SheetBlank : SheetInk;
    for (int dy = 0; dy < sheet.Scale; ++dy) {
        for (int dx = 0; dx < sheet.Scale; ++dx)
            picture.setPixel(corner + QPoint(dx, dy), flipped);
    }
}

// The image byte and bit that hold glyph pixel (x, y) of glyph `index`.
std::pair<std::size_t, std::uint8_t> BitOf(const FontSheet& sheet, int index, int x, int y)
{
    // Glyph bytes follow one another, ByteCount apart, and within a glyph ByteIndex finds the byte
    // column x / 8 of row y. The leftmost pixel is the high bit: x 30 gives byte column 3 and mask
    // 0x80 >> 6 = 0x02.
    const auto byte = static_cast<std::size_t>(index * sheet.Geometry.ByteCount() + sheet.Geometry.ByteIndex(x / 8, y));
    return {byte, static_cast<std::uint8_t>(0x80u >> (x % 8))};
}

} // namespace

void FontSheetTest::roundTripsThroughTheImage_data()
{
    QTest::addColumn<FontSheet>("sheet");
    // This makes 2 scales × (4 widths × 3 heights + 1 subtitle) = 26 rows, and two more follow
    // below.
    for (const int scale : {1, 3}) {
        for (int widthBytes = 1; widthBytes <= 4; ++widthBytes) {
            for (const int height : {6, 20, 42}) {
                // 37 glyphs leave the last row of 16 part empty.
                const FontSheet sheet{GlyphGeometry::Ordinary(widthBytes, height), 0x123, 37, 16, scale};
                QTest::addRow("ORD %d x %d, scale %d", 8 * widthBytes, height, scale) << sheet;
            }
        }
        QTest::addRow("SUB, scale %d", scale) << FontSheet{GlyphGeometry::Subtitle(), 0x123, 37, 16, scale};
    }
    QTest::newRow("one column") << FontSheet{GlyphGeometry::Ordinary(2, 19), 0, 5, 1, 2};
    QTest::newRow("one glyph") << FontSheet{GlyphGeometry::Ordinary(1, 24), 7, 1, 16, 8};
}

void FontSheetTest::roundTripsThroughTheImage()
{
    QFETCH(FontSheet, sheet);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString imagePath = folder.filePath(QStringLiteral("image.bin"));
    const QString sheetPath = folder.filePath(QStringLiteral("sheet.png"));
    // The image runs 50 bytes past the glyphs, and its pattern makes any lost or moved bit show in
    // the compare.
    const std::vector<std::uint8_t> original = SheetPatternBytes(static_cast<std::size_t>(sheet.Offset + sheet.ByteCount() + 50));
    QVERIFY(WriteFileBytes(imagePath, AsBytes(original)));

    auto image = ImageStream::Open(imagePath.toStdString());
    QVERIFY(image);
    QString error;
    const auto bytes = ReadSheetBytes(*image, sheet, &error);
    QVERIFY2(bytes, qPrintable(error));
    QVERIFY2(SavePng(BuildSheet(sheet, *bytes), sheetPath, *image, &error), qPrintable(error));

    // Blank the run, then bring it back from the sheet alone.
    QVERIFY(image->Write(sheet.Offset, std::vector<std::uint8_t>(bytes->size(), 0)));
    QVERIFY(FileBytes(imagePath) != AsBytes(original));
    const SheetContents contents = LoadSheetFile(sheetPath, std::nullopt);
    QVERIFY2(contents.IsValid(), qPrintable(contents.Error));
    // The layout read from the PNG's text must equal the one the sheet was drawn with.
    QCOMPARE(contents.Sheet, sheet);
    QVERIFY(image->Write(contents.Sheet.Offset, contents.Bytes));
    QCOMPARE(FileBytes(imagePath), AsBytes(original));
}

void FontSheetTest::savesAnIndexedPictureOfThreeColours()
{
    const FontSheet sheet{GlyphGeometry::Ordinary(2, 20), 0, 40, 16, 1};
    QBuffer png;
    png.setData(PngBytes(BuildSheet(sheet, SheetPatternBytes(static_cast<std::size_t>(sheet.ByteCount())))));
    QImageReader reader(&png, "png");
    const QImage read = reader.read();
    QCOMPARE(read.format(), QImage::Format_Indexed8);
    QList<QRgb> colours = read.colorTable();
    // Both lists are sorted, so the palette's order does not matter, only its three colours.
    std::sort(colours.begin(), colours.end());
    QList<QRgb> expected{SheetInk, SheetBlank, SheetGrid};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(colours, expected);
}

void FontSheetTest::carriesItsLayoutInItsText()
{
    const FontSheet sheet{GlyphGeometry::Subtitle(), 0x60F00, 3, 2, 4};
    // The sheet is drawn with no bytes, so every glyph is drawn blank; it is drawn a second time
    // below to read its raw text keys.
    const SheetContents contents = ReadSheetPng(PngBytes(BuildSheet(sheet, {})), std::nullopt);
    QVERIFY2(contents.IsValid(), qPrintable(contents.Error));
    QBuffer png;
    png.setData(PngBytes(BuildSheet(sheet, {})));
    const QImage read = QImageReader(&png, "png").read();
    // The offset is written as eight upper-case hex digits.
    QCOMPARE(read.text(QStringLiteral("Offset")), QStringLiteral("00060F00"));
    QCOMPARE(read.text(QStringLiteral("Layout")), QStringLiteral("SUB"));
    QCOMPARE(read.text(QStringLiteral("Glyph Width")), QStringLiteral("16"));
    QCOMPARE(read.text(QStringLiteral("Glyph Height")), QStringLiteral("18"));
    QCOMPARE(read.text(QStringLiteral("Count")), QStringLiteral("3"));
    QCOMPARE(read.text(QStringLiteral("Columns")), QStringLiteral("2"));
    QCOMPARE(read.text(QStringLiteral("Scale")), QStringLiteral("4"));
    QCOMPARE(read.text(QStringLiteral("Software")), QStringLiteral("Kavrel Font Editor " KAVREL_VERSION));
    // Missing bytes are blank glyphs.
    QCOMPARE(contents.Bytes, std::vector<std::uint8_t>(3 * 36, 0));
}

void FontSheetTest::drawsGridLinesBetweenCells()
{
    // 3 glyphs of 8 x 6 in rows of 2 at scale 2: cells of 16 x 12.
    const FontSheet sheet{GlyphGeometry::Ordinary(1, 6), 0, 3, 2, 2};
    const QImage picture = BuildSheet(sheet, std::vector<std::uint8_t>(18, 0xFF));
    // Grid lines lie only between cells, none on the outer edges: 2 × 16 + 1 = 33 wide and 2 × 12
    // + 1 = 25 high, with the lines at x 16 and y 12.
    QCOMPARE(picture.size(), QSize(33, 25));
    // (15, 11) is the last pixel of the first cell, and every byte is 0xFF, so it is ink.
    QCOMPARE(picture.pixel(15, 11), SheetInk);
    QCOMPARE(picture.pixel(16, 0), SheetGrid);
    QCOMPARE(picture.pixel(0, 12), SheetGrid);
    QCOMPARE(picture.pixel(17, 0), SheetInk);
    QCOMPARE(picture.pixel(0, 13), SheetInk);
    // The fourth cell is no glyph.
    QCOMPARE(picture.pixel(20, 20), SheetGrid);
}

void FontSheetTest::oneEditedPixelChangesExactlyItsBit_data()
{
    QTest::addColumn<FontSheet>("sheet");
    QTest::addColumn<int>("glyph");
    QTest::addColumn<QPoint>("pixel");
    // Glyph 17 with 16 columns sits in the second row.
    QTest::newRow("ORD 8 x 20") << FontSheet{GlyphGeometry::Ordinary(1, 20), 0, 20, 16, 1} << 17 << QPoint(3, 11);
    // x 30 lies in the fourth and last byte of a row.
    QTest::newRow("ORD 32 x 42, right byte") << FontSheet{GlyphGeometry::Ordinary(4, 42), 0, 5, 4, 1} << 4 << QPoint(30, 41);
    // Glyph 8 in rows of 3 is the last cell of the third row.
    QTest::newRow("ORD 24 x 6, scale 3") << FontSheet{GlyphGeometry::Ordinary(3, 6), 0, 9, 3, 3} << 8 << QPoint(12, 0);
    // y 17 is the last row of an 18-row subtitle glyph.
    QTest::newRow("SUB, scale 3") << FontSheet{GlyphGeometry::Subtitle(), 0, 4, 16, 3} << 2 << QPoint(9, 17);
}

void FontSheetTest::oneEditedPixelChangesExactlyItsBit()
{
    QFETCH(FontSheet, sheet);
    QFETCH(int, glyph);
    QFETCH(QPoint, pixel);
    const std::vector<std::uint8_t> bytes = SheetPatternBytes(static_cast<std::size_t>(sheet.ByteCount()));
    // Read back through the PNG, as another program's RGB copy would be.
    QImage picture = BuildSheet(sheet, bytes).convertToFormat(QImage::Format_RGB32);
    FlipGlyphPixel(picture, sheet, glyph, pixel.x(), pixel.y());
    const SheetContents contents = ReadSheetPng(PngBytes(picture), std::nullopt);
    QVERIFY2(contents.IsValid(), qPrintable(contents.Error));

    std::vector<std::uint8_t> expected = bytes;
    const auto [byte, bit] = BitOf(sheet, glyph, pixel.x(), pixel.y());
    // Only the one bit may change; every other byte must read back as drawn.
    expected[byte] ^= bit;
    QCOMPARE(contents.Bytes, expected);
}

void FontSheetTest::readsASheetDrawnOnByImageMagick()
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    // Without ImageMagick's convert on the path the test is skipped rather than failed.
    if (convert.isEmpty())
        QSKIP("ImageMagick's convert is not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const FontSheet sheet{GlyphGeometry::Ordinary(2, 20), 0x200, 20, 16, 1};
    const std::vector<std::uint8_t> bytes = SheetPatternBytes(static_cast<std::size_t>(sheet.ByteCount()));
    const QString sheetPath = folder.filePath(QStringLiteral("sheet.png"));
    const QString editedPath = folder.filePath(QStringLiteral("edited.png"));
    QString error;
    QVERIFY(WriteFileBytes(sheetPath, PngBytes(BuildSheet(sheet, bytes))));

    const int glyph = 18;
    const QPoint pixel(9, 4);
    const auto [byte, bit] = BitOf(sheet, glyph, pixel.x(), pixel.y());
    // The fill colour is the opposite of what the pixel holds, so the drawn point flips it; at
    // scale 1 one picture pixel is the whole block.
    const bool ink = (bytes[byte] & bit) != 0;
    const QPoint at = SheetPixel(sheet, glyph, pixel.x(), pixel.y());
    QProcess magick;
    magick.start(convert, {sheetPath, QStringLiteral("-fill"), ink ? QStringLiteral("white") : QStringLiteral("black"),
                           QStringLiteral("-draw"), QStringLiteral("point %1,%2").arg(at.x()).arg(at.y()), editedPath});
    QVERIFY(magick.waitForFinished(60000));
    QCOMPARE(magick.exitCode(), 0);

    const SheetContents contents = LoadSheetFile(editedPath, std::nullopt);
    QVERIFY2(contents.IsValid(), qPrintable(contents.Error));
    std::vector<std::uint8_t> expected = bytes;
    expected[byte] ^= bit;
    QCOMPARE(contents.Bytes, expected);
}

// ImageMagick writes a picture of two colours as 1-bit grey, without a
// palette; Qt reads it as indexed, with a table of its own.
void FontSheetTest::readsABlackAndWhiteSheetImageMagickWroteInGrey()
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        QSKIP("ImageMagick's convert is not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const FontSheet sheet{GlyphGeometry::Ordinary(1, 16), 0x100, 16, 16, 1};
    const std::vector<std::uint8_t> bytes = SheetPatternBytes(static_cast<std::size_t>(sheet.ByteCount()));
    const QString sheetPath = folder.filePath(QStringLiteral("sheet.png"));
    const QString greyPath = folder.filePath(QStringLiteral("grey.png"));
    QVERIFY(WriteFileBytes(sheetPath, PngBytes(BuildSheet(sheet, bytes))));
    // The blue grid goes to black or white with the rest.
    QProcess magick;
    magick.start(convert, {sheetPath, QStringLiteral("-threshold"), QStringLiteral("50%"), greyPath});
    QVERIFY(magick.waitForFinished(60000));
    QCOMPARE(magick.exitCode(), 0);
    const QByteArray png = FileBytes(greyPath);
    // A PNG's 8-byte signature and the IHDR chunk's length, type, width and height take 24 bytes,
    // so bytes 24 and 25 are its bit depth and colour type.
    QCOMPARE(static_cast<int>(png.at(24)), 1); // IHDR: bit depth 1
    QCOMPARE(static_cast<int>(png.at(25)), 0); // colour type 0, grey

    const SheetContents contents = LoadSheetFile(greyPath, std::nullopt);
    QVERIFY2(contents.IsValid(), qPrintable(contents.Error));
    // The layout text is still there after convert, and the grid, made black or white, does not
    // disturb the glyph bytes.
    QCOMPARE(contents.Sheet, sheet);
    QCOMPARE(contents.Bytes, bytes);
}

void FontSheetTest::readsAGreySheetAtAThreshold_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("threshold"); // 0: none given
    // How the glyph pixel painted dark grey comes back, or what refuses it.
    QTest::addColumn<QString>("outcome");
    QTest::newRow("no threshold") << 1 << 0
                                  << QStringLiteral("Glyph 3 at 0000013C, pixel (2, 5), picture pixel (29, 5) is #606060, "
                                                    "neither clearly dark (ink) nor clearly light (blank).");
    QTest::newRow("128: dark grey is ink, light grey blank") << 1 << 128 << QStringLiteral("ink");
    QTest::newRow("170: dark grey is blank") << 1 << 170 << QStringLiteral("blank");
    QTest::newRow("60: light grey is ink too") << 1 << 60 << QStringLiteral("both ink");
    QTest::newRow("scale 3, whole block grey") << 3 << 128 << QStringLiteral("ink");
    // A negative scale marks the case where only one picture pixel of the block is painted; the
    // test takes its absolute value.
    QTest::newRow("scale 3, one pixel of a block grey")
        << -3 << 170
        << QStringLiteral("Glyph 3 at 0000013C, pixel (2, 5), picture pixel (82, 15) differs from the rest of its 3 × 3 block.");
}

// One glyph pixel painted dark grey (#606060, darkness 159) where it was
// ink, and the pixel beside it light grey (#A0A0A0, darkness 95) where it
// was blank.
void FontSheetTest::readsAGreySheetAtAThreshold()
{
    QFETCH(int, scale);
    QFETCH(int, threshold);
    QFETCH(QString, outcome);
    const bool wholeBlock = scale > 0;
    scale = std::abs(scale);
    const FontSheet sheet{GlyphGeometry::Ordinary(1, 20), 0x100, 8, 8, scale};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(sheet.ByteCount()), 0);
    const int glyph = 3;
    const auto [byte, bit] = BitOf(sheet, glyph, 2, 5);
    const auto [besideByte, besideBit] = BitOf(sheet, glyph, 3, 5);
    // Every byte is blank except the single ink bit that is later painted dark grey.
    bytes[byte] |= bit;
    // The message for scale 1 puts glyph 3 at 0x100 + 3 × 20 = 0x13C, and its pixel (2, 5) at
    // picture x 3 × 9 + 2 = 29, each cell being 8 pixels wide plus a grid line.
    QImage picture = BuildSheet(sheet, bytes).convertToFormat(QImage::Format_ARGB32);
    const QPoint dark = SheetPixel(sheet, glyph, 2, 5);
    const QPoint light = SheetPixel(sheet, glyph, 3, 5);
    const int painted = wholeBlock ? scale : 1;
    for (int dy = 0; dy < painted; ++dy)
        for (int dx = 0; dx < painted; ++dx) {
            picture.setPixel(dark + QPoint(dx, dy), qRgb(0x60, 0x60, 0x60));
            picture.setPixel(light + QPoint(dx, dy), qRgb(0xA0, 0xA0, 0xA0));
        }

    // A threshold of 0 in the table passes no threshold at all. With one given, darkness 159 and
    // 95 are compared with it: at 128 only the dark one is ink, at 170 neither is, and at 60 both
    // are.
    const SheetContents contents =
        ReadSheetPng(PngBytes(picture), std::nullopt, threshold == 0 ? std::nullopt : std::optional<int>(threshold));
    // Outcomes that start with "Glyph" are the expected error messages, and a refused reading
    // gives no bytes.
    if (outcome.startsWith(QLatin1String("Glyph"))) {
        QCOMPARE(contents.Error, outcome);
        QVERIFY(contents.Bytes.empty());
        return;
    }
    QVERIFY2(contents.IsValid(), qPrintable(contents.Error));
    std::vector<std::uint8_t> expected(bytes.size(), 0);
    if (outcome != QLatin1String("blank"))
        expected[byte] |= bit;
    if (outcome == QLatin1String("both ink"))
        expected[besideByte] |= besideBit;
    QCOMPARE(contents.Bytes, expected);
}

void FontSheetTest::readsAPictureWithoutTextByTheFallback()
{
    const FontSheet sheet{GlyphGeometry::Ordinary(1, 19), 0x10, 7, 3, 2};
    const std::vector<std::uint8_t> bytes = SheetPatternBytes(static_cast<std::size_t>(sheet.ByteCount()));
    const QImage bare = WithoutText(BuildSheet(sheet, bytes));
    QVERIFY(!HasSheetText(bare));
    // The picture has lost its text, so the layout passed in is used in its place and comes back
    // as the sheet.
    const SheetContents contents = ReadSheetPng(PngBytes(bare), sheet);
    QVERIFY2(contents.IsValid(), qPrintable(contents.Error));
    QCOMPARE(contents.Sheet, sheet);
    QCOMPARE(contents.Bytes, bytes);
}

void FontSheetTest::refusesAPictureWithoutTextOrFallback()
{
    const FontSheet sheet{GlyphGeometry::Ordinary(1, 19), 0x10, 7, 3, 2};
    const SheetContents contents = ReadSheetPng(PngBytes(WithoutText(BuildSheet(sheet, {}))), std::nullopt);
    QVERIFY(!contents.IsValid());
    // LacksGeometry sets this refusal apart from a damaged sheet: only a layout was missing.
    QVERIFY(contents.LacksGeometry);
    QVERIFY(contents.Bytes.empty());
}

void FontSheetTest::refusesBadSheets_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<QString>("message");
    for (const BadSheet& bad : BadSheets())
        QTest::newRow(bad.Name) << bad.Png << bad.Message;
}

void FontSheetTest::refusesBadSheets()
{
    QFETCH(QByteArray, png);
    QFETCH(QString, message);
    // A fallback is at hand, yet a sheet with text never falls back to it.
    const SheetContents contents = ReadSheetPng(png, BadSheetBase());
    QCOMPARE(contents.Error, message);
    // These sheets have text, so none of them is reported as lacking a layout.
    QVERIFY(!contents.LacksGeometry);
    QVERIFY(contents.Bytes.empty());
}

void FontSheetTest::refusesHostileSheets_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<QString>("message");
    for (const BadSheet& bad : HostileSheets())
        QTest::newRow(bad.Name) << bad.Png << bad.Message;
}

void FontSheetTest::refusesHostileSheets()
{
    QFETCH(QByteArray, png);
    QFETCH(QString, message);
    // Each sheet is under 8192 bytes and must be refused within 2 seconds, so a small file cannot
    // keep the reader busy for long.
    QVERIFY(png.size() < 8192);
    QElapsedTimer timer;
    timer.start();
    const SheetContents contents = ReadSheetPng(png, BadSheetBase());
    QCOMPARE(contents.Error, message);
    QVERIFY(contents.Bytes.empty());
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
}

void FontSheetTest::refusesSheetsThatAreNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("what");
    QTest::newRow("a FIFO without a writer") << QStringLiteral("fifo") << QStringLiteral("a FIFO (named pipe)");
    QTest::newRow("a character device without end") << QStringLiteral("/dev/zero") << QStringLiteral("a character device");
    QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("a folder");
}

// A FIFO once hung the import until a writer came, and /dev/zero was read
// until memory ran out.
void FontSheetTest::refusesSheetsThatAreNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, what);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // For /dev/zero the kind is itself the path; the FIFO and the folder get paths below.
    QString path = kind;
    if (kind == QLatin1String("fifo")) {
        path = folder.filePath(QStringLiteral("sheet.png"));
        // The FIFO is created with mode 0600 and no writer is ever opened.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        path = folder.path();
    }
    QElapsedTimer timer;
    timer.start();
    const SheetContents contents = LoadSheetFile(path, BadSheetBase());
    // Only the start of the message is fixed; it names the path and what kind of file it found.
    QVERIFY2(contents.Error.startsWith(QStringLiteral("%1 is %2, not a regular file.").arg(path, what)), qPrintable(contents.Error));
    QVERIFY(timer.elapsed() < 5000);
}

// The largest sheet an export writes is one import reads back: once a
// 24,000-glyph export could not be imported ("damaged or cut short").
void FontSheetTest::largestSheetRoundTrips()
{
    // 8 x 6 glyphs at scale 1 in rows of 1000: 8999 pixels wide, 7 more
    // rows of pixels for each row of glyphs, grid line included.
    FontSheet sheet{GlyphGeometry::Ordinary(1, 6), 0, 0, 1000, 1};
    // One row of glyphs in 7 rows of pixels: 33554432 / (8999 × 7) gives 532 rows, 532000 glyphs.
    // The picture is then 532 × 7 − 1 = 3723 rows high, 8999 × 3723 = 33503277 pixels, under the
    // limit.
    sheet.Count = static_cast<int>(FontSheet::MaxPixels / (std::int64_t{8999} * 7) * 1000);
    QVERIFY(std::int64_t{sheet.PictureSize().width()} * sheet.PictureSize().height() <= FontSheet::MaxPixels);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString imagePath = folder.filePath(QStringLiteral("image.bin"));
    // The image runs 6000 bytes past the 532000 × 6 glyph bytes.
    const std::vector<std::uint8_t> original = SheetPatternBytes(static_cast<std::size_t>(sheet.ByteCount() + 6000));
    QVERIFY(WriteFileBytes(imagePath, AsBytes(original)));
    auto image = ImageStream::Open(imagePath.toStdString());
    QVERIFY(image);

    QString error;
    const auto bytes = ReadSheetBytes(*image, sheet, &error);
    QVERIFY2(bytes, qPrintable(error));
    const QString sheetPath = folder.filePath(QStringLiteral("sheet.png"));
    QVERIFY2(SavePng(BuildSheet(sheet, *bytes), sheetPath, *image, &error), qPrintable(error));
    const SheetContents contents = LoadSheetFile(sheetPath, std::nullopt);
    QVERIFY2(contents.IsValid(), qPrintable(contents.Error));
    QVERIFY(contents.Bytes == *bytes);

    // A row more is refused on export, saying why.
    sheet.Count += 1000;
    // With a 533rd row the picture is 3730 rows high, 8999 × 3730 = 33566270 pixels, over the
    // limit, and export refuses it.
    QVERIFY(!ReadSheetBytes(*image, sheet, &error));
    QVERIFY2(error.contains(QStringLiteral("too large: more than 33554432 pixels in all")), qPrintable(error));
}

void FontSheetTest::readsAPlainGlyphPicture()
{
    QImage picture(5, 3, QImage::Format_ARGB32);
    picture.fill(qRgb(0xF0, 0xF8, 0xFF));
    // The background is near white, and a near-black pixel marks ink.
    picture.setPixel(4, 2, qRgb(0x20, 0x10, 0x00));
    // Nearly opaque is clear whatever lies behind it.
    picture.setPixel(0, 0, qRgba(0xFF, 0xFF, 0xFF, 0xF0));
    picture.setPixel(1, 0, qRgba(0x00, 0x00, 0x00, 0xF0));
    QString error;
    const auto bitmap = ReadGlyphPicture(picture, &error);
    QVERIFY2(bitmap, qPrintable(error));
    GlyphBitmap expected(5, 3);
    expected.SetPixel(4, 2, true);
    expected.SetPixel(1, 0, true);
    // Of the two nearly opaque pixels, only the black one reads as ink.
    QCOMPARE(*bitmap, expected);
}

void FontSheetTest::refusesAPlainPictureWithAnUnclearPixel()
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(SheetBlank);
    picture.setPixel(2, 3, qRgb(0xFF, 0x00, 0x00));
    QString error;
    QVERIFY(!ReadGlyphPicture(picture, &error));
    // A saturated colour is neither dark nor light enough, and the message names the pixel and its
    // colour in lower-case hex.
    QCOMPARE(error, QStringLiteral("Pixel (2, 3) of the picture is #ff0000, neither clearly dark (ink) nor clearly light (blank)."));
}

void FontSheetTest::countsGlyphsUpToTheEndOfTheImage_data()
{
    QTest::addColumn<qint64>("imageSize");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("count");
    // A 1-byte by 20-row glyph takes 20 bytes, so a whole megabyte holds far more than the 256
    // counted: the count is capped at 256.
    QTest::newRow("plenty") << qint64{1 << 20} << 0 << 256;
    // 210 bytes after the offset hold 10.5 glyphs, which rounds down to 10.
    QTest::newRow("ten and a half glyphs") << qint64{100 + 210} << 100 << 10;
    // 19 bytes are less than one 20-byte glyph.
    QTest::newRow("less than one") << qint64{119} << 100 << 0;
    QTest::newRow("at the end") << qint64{100} << 100 << 0;
    // A negative offset counts no glyphs at all.
    QTest::newRow("negative offset") << qint64{1000} << -20 << 0;
}

void FontSheetTest::countsGlyphsUpToTheEndOfTheImage()
{
    QFETCH(qint64, imageSize);
    QFETCH(int, offset);
    QFETCH(int, count);
    QCOMPARE(DefaultSheetCount(imageSize, offset, GlyphGeometry::Ordinary(1, 20)), count);
}

void FontSheetTest::refusesSheetsOutsideTheImage_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("message");
    // 2 glyphs of 20 bytes end at 60 + 40 = 100, the end of the image.
    QTest::newRow("fits exactly") << 60 << QString();
    QTest::newRow("one byte past the end")
        << 61 << QStringLiteral("The glyphs' bytes from 0000003D to 00000064 run past the end of the image at 00000064.");
    QTest::newRow("before the start")
        << -1 << QStringLiteral("The glyphs would start at FFFFFFFF, before the start of the image.");
}

void FontSheetTest::refusesSheetsOutsideTheImage()
{
    QFETCH(int, offset);
    QFETCH(QString, message);
    QCOMPARE(CheckSheetFits(FontSheet{GlyphGeometry::Ordinary(1, 20), offset, 2, 16, 1}, 100), message);
}

void FontSheetTest::refusesAPictureTooLargeForImageEditors()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString imagePath = folder.filePath(QStringLiteral("image.bin"));
    QVERIFY(WriteFileBytes(imagePath, QByteArray(200000, '\0')));
    auto image = ImageStream::Open(imagePath.toStdString());
    QVERIFY(image);
    QString error;
    // 10000 glyphs of 20 rows in one column make 10000 × 20 + 9999 grid rows = 209999 pixels on a
    // side. The image holds exactly 10000 × 20 bytes, so only the side length is refused.
    QVERIFY(!ReadSheetBytes(*image, FontSheet{GlyphGeometry::Ordinary(1, 20), 0, 10000, 1, 1}, &error));
    QCOMPARE(error, QStringLiteral("A sheet of 10000 glyphs in 1 column at scale 1 is 8 × 209999 pixels, too "
                                   "large: more than 32767 on a side."));
}

void FontSheetTest::labelsNameCodeAndCharacter()
{
    // With an 8-bit map the label is the code in two hex digits followed by its character; code
    // 0x00 and the space show the code alone.
    const std::vector<QString> pc = SheetLabels(*CharacterMap::FromName(QStringLiteral("IBM437")), 0, 256);
    QCOMPARE(pc.size(), std::size_t{256});
    QCOMPARE(pc[0x00], QStringLiteral("00"));
    QCOMPARE(pc[0x01], QStringLiteral("01 ☺"));
    QCOMPARE(pc[0x20], QStringLiteral("20"));
    QCOMPARE(pc[0x41], QStringLiteral("41 A"));
    QCOMPARE(pc[0xB0], QStringLiteral("B0 ░"));
    // A default map labels with four hex digits and the Unicode character.
    const std::vector<QString> unicode = SheetLabels(CharacterMap(), 0x410, 2);
    QCOMPARE(unicode, (std::vector<QString>{QStringLiteral("0410 А"), QStringLiteral("0411 Б")}));
    const std::vector<QString> koi = SheetLabels(*CharacterMap::FromName(QStringLiteral("KOI8-R")), 0xC0, 1);
    QCOMPARE(koi.front(), QStringLiteral("C0 ю"));
}

void FontSheetTest::labelledSheetReadsBackToTheSameBytes_data()
{
    QTest::addColumn<FontSheet>("base");
    QTest::addColumn<QString>("map");
    QTest::addColumn<int>("first");
    QTest::newRow("8 x 16 in IBM437") << FontSheet{GlyphGeometry::Ordinary(1, 16), 0, 256, 16, 1} << QStringLiteral("IBM437") << 0;
    QTest::newRow("16 x 20 Cyrillic at scale 2") << FontSheet{GlyphGeometry::Ordinary(2, 20), 0x40, 40, 7, 2}
                                                 << QStringLiteral("Unicode") << 0x410;
    QTest::newRow("subtitle in KOI8-R") << FontSheet{GlyphGeometry::Subtitle(), 0x100, 20, 5, 1} << QStringLiteral("KOI8-R") << 0xC0;
    QTest::newRow("one 32 x 42 glyph at scale 3") << FontSheet{GlyphGeometry::Ordinary(4, 42), 0, 1, 16, 3}
                                                  << QStringLiteral("Unicode") << 0x41;
}

// Labels sit in boxes of their own above the cells: the sheet reads back to
// the bytes it was made of, and its text says where the boxes are.
void FontSheetTest::labelledSheetReadsBackToTheSameBytes()
{
    QFETCH(FontSheet, base);
    QFETCH(QString, map);
    QFETCH(int, first);
    const std::vector<QString> labels = SheetLabels(*CharacterMap::FromName(map), first, base.Count);
    // WithLabels sizes a label box for the given texts and stores it in the sheet.
    const FontSheet sheet = WithLabels(base, labels);
    QVERIFY(!sheet.Label.isEmpty());
    QVERIFY(sheet.Label.width() > 8 && sheet.Label.height() >= 8);
    QVERIFY2(CheckSheetLayout(sheet).isEmpty(), qPrintable(CheckSheetLayout(sheet)));
    const std::vector<std::uint8_t> bytes = SheetPatternBytes(static_cast<std::size_t>(sheet.ByteCount()));
    const QImage picture = BuildSheet(sheet, bytes, QString(), labels);
    QCOMPARE(picture.size(), sheet.PictureSize());
    // Each row of glyphs gains a label box and a grid line: Label.height() + 1 rows of pixels.
    QCOMPARE(picture.height(), BuildSheet(base, bytes).height() + base.Rows() * (sheet.Label.height() + 1));

    const SheetContents contents = ReadSheetPng(PngBytes(picture), std::nullopt);
    QVERIFY2(contents.IsValid(), qPrintable(contents.Error));
    // The label layout travels in the text too, so the sheet read back equals the labelled one.
    QCOMPARE(contents.Sheet, sheet);
    QCOMPARE(contents.Bytes, bytes);
    // Every label drew its code: each box holds ink and blank.
    for (int index = 0; index < base.Count; ++index) {
        const QPoint at = sheet.LabelOrigin(index);
        int ink = 0;
        for (int y = 0; y < sheet.Label.height(); ++y)
            for (int x = 0; x < sheet.Label.width(); ++x)
                ink += picture.pixel(at + QPoint(x, y)) == SheetInk;
        // At least 5 ink pixels shows that something was drawn, and less than half the box shows
        // it is not filled solid.
        QVERIFY2(ink > 4 && ink < sheet.Label.width() * sheet.Label.height() / 2, qPrintable(QString::number(index)));
    }
    // A sheet without labels says nothing of them.
    QVERIFY(!BuildSheet(base, bytes).textKeys().contains(QStringLiteral("Label Width")));
}

// Labelled sheets draw text, which takes the GUI.
QTEST_MAIN(FontSheetTest)
#include "tst_fontsheet.moc"
