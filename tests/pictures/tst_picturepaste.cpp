// A pasted picture into a run of glyphs: read at a threshold or exactly,
// cut into cells from the current glyph on, clipped below the cell, and
// what becomes of the columns past the last whole cell.

#include "support/testimage.h"

#include "core/image/imagestream.h"
#include "pictures/fontsheet.h"
#include "pictures/picturepaste.h"

#include <QImage>
#include <QTest>

#include <memory>

using namespace kavrel;

Q_DECLARE_METATYPE(kavrel::GlyphGeometry)

namespace {

// The test image is 4096 bytes, and pastes start at offset 256 so that runs of several glyphs fit
// with room to spare.
constexpr int ImageSize = 4096;
constexpr std::int64_t At = 0x100;

// Rows of a picture: '#' black, '.' white, a hexadecimal digit d the grey
// d * 0x11 (0 black, F white), 't' transparent.
QImage Picture(const QStringList& rows)
{
    // The width comes from the first row, so every row must be at least that long, because each x
    // is read from each row.
    QImage picture(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QChar c = rows.at(y).at(x);
            QRgb colour = qRgb(255, 255, 255);
            if (c == u'#')
                colour = qRgb(0, 0, 0);
            else if (c == u't')
                colour = qRgba(0, 0, 0, 0);
            else if (c != u'.') {
                // A character that is not a hexadecimal digit fails toInt, which yields 0, so it
                // draws black.
                const int grey = QString(c).toInt(nullptr, 16) * 0x11;
                colour = qRgb(grey, grey, grey);
            }
            picture.setPixel(x, y, colour);
        }
    }
    return picture;
}

QStringList Rows(std::initializer_list<const char*> rows)
{
    QStringList list;
    for (const char* row : rows)
        list.append(QString::fromLatin1(row));
    return list;
}

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Turns a byte vector from the batch into a QByteArray so that it can be compared with the
// hexadecimal expectations.
QByteArray Bytes(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

} // namespace

class PicturePasteTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pictureBecomesGlyphs_data();
    void pictureBecomesGlyphs();
    void greyIsRefusedWithoutAThreshold();
    void runPastTheEndIsRefused();
    void summarySaysWhatBecameOfTheRest_data();
    void summarySaysWhatBecameOfTheRest();

private:
    // The file is owned here, and the stream is opened on it anew for each test function.
    std::unique_ptr<TestImage> m_file;
    std::unique_ptr<ImageStream> m_image;
};

// Runs before each test function, so every paste plan reads an image file with the unchanged
// pattern bytes.
void PicturePasteTest::init()
{
    m_file = std::make_unique<TestImage>(test::PatternBytes(ImageSize));
    QVERIFY(m_file->IsValid());
    m_image = ImageStream::Open(m_file->Path().toStdString());
    QVERIFY(m_image);
}

void PicturePasteTest::cleanup()
{
    // Releases the stream before the file it was opened on.
    m_image.reset();
    m_file.reset();
}

void PicturePasteTest::pictureBecomesGlyphs_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("threshold"); // 0: every pixel must be clearly ink or blank
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<QByteArray>("written"); // the glyphs' bytes from At on
    QTest::addColumn<int>("clipped");
    // An 8 x 6 cell takes one byte a row, so each glyph is 6 bytes.
    const GlyphGeometry ord8x6 = GlyphGeometry::Ordinary(1, 6);

    // Each row becomes one byte with the leftmost pixel as the high bit: "#......#" gives 81 and
    // "##....##" gives c3.
    QTest::newRow("pure black and white, one glyph")
        << Rows({"#......#", ".#....#.", "..#..#..", "...##...", "..#..#..", "##....##"}) << 0 << ord8x6
        << Hex("8142241824c3") << 0;
    // All three thresholds give the same bytes. At 128, '7' has darkness 136 and is ink, and '8'
    // has 119. At 200, '3' has 204 and '4' has 187. At 1, 'E' has 17 and 'F' has 0.
    QTest::newRow("antialiased at the default threshold")
        << Rows({"#7......", "#8......", "79......", "........", "........", "########"}) << 128 << ord8x6
        << Hex("c080800000ff") << 0;
    QTest::newRow("antialiased at 200: only the darkest grey")
        << Rows({"#3......", "#4......", "34......", "........", "........", "########"}) << 200 << ord8x6
        << Hex("c080800000ff") << 0;
    QTest::newRow("antialiased at 1: any grey")
        << Rows({"#E......", "#F......", "EF......", "........", "........", "########"}) << 1 << ord8x6
        << Hex("c080800000ff") << 0;
    // Only the two black corners are ink, so the first row gives 80 and the last gives 01.
    QTest::newRow("transparent is blank")
        << Rows({"#ttttttt", "tttttttt", "tttttttt", "tttttttt", "tttttttt", "ttttttt#"}) << 128 << ord8x6
        << Hex("800000000001") << 0;
    // Cells are taken left to right and written to consecutive glyphs, 18 bytes in all.
    QTest::newRow("three cells wide: three glyphs in a row")
        << Rows({"#.......#.......#.......", "........................", "........................",
                       "........................", "........................", ".......#.......#.......#"})
        << 0 << ord8x6 << Hex("800000000001" "800000000001" "800000000001") << 0;
    // Twenty columns are two whole cells plus four. The ink at column 19 lands in column 3 of the
    // third glyph, giving 10 on its last row.
    QTest::newRow("remainder with ink: one more glyph, blank on its right")
        << Rows({"#...................", "....................", "....................",
                       "....................", "....................", "...................#"})
        << 0 << ord8x6 << Hex("800000000000" "000000000000" "000000000010") << 0;
    // The ninth column is blank everywhere, so only one glyph is written, with "#......#." giving
    // 81.
    QTest::newRow("blank remainder is left out")
        << Rows({"#......#.", ".........", ".........", ".........", ".........", "........."})
        << 0 << ord8x6 << Hex("810000000000") << 0;
    // A 3 x 2 picture fills the top-left corner: "#.." gives 80, "..#" gives 20, and the remaining
    // four rows are 00.
    QTest::newRow("narrower and lower: top left, the rest blank")
        << Rows({"#..", "..#"}) << 0 << ord8x6 << Hex("802000000000") << 0;
    // Rows 6 and 7 fall below the 6-row cell and hold ink, so the one glyph counts as clipped.
    QTest::newRow("taller than the cell: cut below, clipped")
        << Rows({"#.......", "........", "........", "........", "........", "#.......", ".#......", "#......."})
        << 0 << ord8x6 << Hex("800000000080") << 1;
    // The row cut off below is blank, so nothing is lost and nothing is counted.
    QTest::newRow("taller, blank below: not clipped")
        << Rows({"#.......", "........", "........", "........", "........", "#.......", "........"})
        << 0 << ord8x6 << Hex("800000000080") << 0;
    // Row by row, two bytes a row.
    QByteArray subtitleRun;
    // Each 16-column half reads "#..............#" on every one of its 18 rows, which gives 8001,
    // and the two glyphs follow one after the other.
    for (int row = 0; row < 2 * 18; ++row)
        subtitleRun += Hex("8001");
    QTest::newRow("subtitle, two cells")
        << QStringList(18, QStringLiteral("#..............##..............#")) << 0 << GlyphGeometry::Subtitle()
        << subtitleRun << 0;
}

void PicturePasteTest::pictureBecomesGlyphs()
{
    QFETCH(QStringList, rows);
    QFETCH(int, threshold);
    QFETCH(GlyphGeometry, geometry);
    QFETCH(QByteArray, written);
    QFETCH(int, clipped);
    QString error;
    // A threshold of 0 in the table means no threshold, so the picture is read exactly. Any other
    // value is passed on.
    const std::optional<GlyphBitmap> picture =
        ReadGlyphPicture(Picture(rows), &error, threshold == 0 ? std::nullopt : std::optional<int>(threshold));
    QVERIFY2(picture, qPrintable(error));
    const PicturePaste paste = PlanPicturePaste(*m_image, *picture, geometry, At);
    QCOMPARE(paste.Batch.Problem, RenderProblem::None);
    QCOMPARE(paste.Batch.Offset, At);
    const QByteArray original = test::PatternBytes(ImageSize);
    // Before holds the image's original bytes over exactly the span that After replaces.
    QCOMPARE(Bytes(paste.Batch.Before), original.mid(At, written.size()));
    QCOMPARE(Bytes(paste.Batch.After).toHex(), written.toHex());
    // There is one item per glyph: 18 bytes of 8 x 6 glyphs give 18 / 6 = 3.
    QCOMPARE(static_cast<qsizetype>(paste.Batch.Items.size()), written.size() / geometry.ByteCount());
    QCOMPARE(paste.Batch.Clipped, clipped);
    // Nothing is written by planning.
    QCOMPARE(m_file->Contents(), original);
}

void PicturePasteTest::greyIsRefusedWithoutAThreshold()
{
    QString error;
    // Read without a threshold, the first pixel that is not clearly ink or blank fails the read.
    // The error names its (x, y) position and its colour.
    QVERIFY(!ReadGlyphPicture(Picture(Rows({"#7", ".."})), &error));
    QCOMPARE(error, QStringLiteral("Pixel (1, 0) of the picture is #777777, neither clearly dark (ink) nor clearly "
                                   "light (blank)."));
    // The same picture reads once a threshold decides the grey.
    QVERIFY(ReadGlyphPicture(Picture(Rows({"#7", ".."})), &error, 128));
}

void PicturePasteTest::runPastTheEndIsRefused()
{
    QString error;
    const auto picture = ReadGlyphPicture(Picture(Rows({"#.......#.......", "................"})), &error);
    QVERIFY(picture);
    // Room for one glyph of 8 x 6 before the end, not for two.
    const PicturePaste paste = PlanPicturePaste(*m_image, *picture, GlyphGeometry::Ordinary(1, 6), ImageSize - 6);
    QCOMPARE(paste.Batch.Problem, RenderProblem::PastImageEnd);
    // A refused plan has no bytes to write, and the image keeps its size.
    QVERIFY(paste.Batch.After.empty());
    QCOMPARE(m_image->Size(), std::optional<std::int64_t>(ImageSize));
}

void PicturePasteTest::summarySaysWhatBecameOfTheRest_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("inkInTheRest");
    QTest::addColumn<QString>("summary");
    QTest::newRow("whole cells") << 16 << false << QStringLiteral("glyphs: 2, clipped: 0");
    // A picture narrower than one cell becomes a single padded glyph and has no columns past a
    // whole glyph to report.
    QTest::newRow("narrow") << 5 << true << QStringLiteral("glyphs: 1, clipped: 0");
    QTest::newRow("four columns with ink")
        << 20 << true
        << QStringLiteral("glyphs: 3, clipped: 0; the last glyph holds the 4 columns past the last whole glyph, "
                          "blank on its right");
    QTest::newRow("one column with ink")
        << 17 << true
        << QStringLiteral("glyphs: 3, clipped: 0; the last glyph holds the 1 column past the last whole glyph, "
                          "blank on its right");
    // A blank leftover is dropped, and the summary says "is" for one column and "are" for more.
    QTest::newRow("one blank column")
        << 17 << false << QStringLiteral("glyphs: 2, clipped: 0; the 1 column past the last whole glyph, all blank, is left out");
    QTest::newRow("three blank columns")
        << 19 << false << QStringLiteral("glyphs: 2, clipped: 0; the 3 columns past the last whole glyph, all blank, are left out");
}

void PicturePasteTest::summarySaysWhatBecameOfTheRest()
{
    QFETCH(int, width);
    QFETCH(bool, inkInTheRest);
    QFETCH(QString, summary);
    // The picture is six rows high, like the cell, so only the width decides how many glyphs there
    // are and what is left over.
    GlyphBitmap picture(width, 6);
    // Ink at the top-left keeps the first glyph from being blank. The last column gets ink only in
    // the rows that ask for it.
    picture.SetPixel(0, 0, true);
    if (inkInTheRest)
        picture.SetPixel(width - 1, 5, true);
    const PicturePaste paste = PlanPicturePaste(*m_image, picture, GlyphGeometry::Ordinary(1, 6), At);
    QCOMPARE(paste.Batch.Problem, RenderProblem::None);
    QCOMPARE(PicturePasteSummary(paste), summary);
}

QTEST_GUILESS_MAIN(PicturePasteTest)
#include "tst_picturepaste.moc"
