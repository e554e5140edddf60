// A render prepared against a real image: which bytes it covers, what it
// puts there, and what it leaves alone.

#include "support/rendertestfont.h"
#include "support/testimage.h"

#include "core/image/imagestream.h"
#include "pictures/renderbatch.h"

#include <QFontInfo>
#include <QTest>

#include <memory>

using namespace kavrel;

// Registers both types with Qt's meta-type system, so they can be QTest data columns and be read
// back with QFETCH.
Q_DECLARE_METATYPE(kavrel::GlyphGeometry)
Q_DECLARE_METATYPE(kavrel::RenderProblem)

namespace {

// 65536 bytes of test pattern; the rows that refuse renders outside the image are measured against
// this size.
constexpr int ImageSize = 64 * 1024;

// Copies count bytes starting at from; nothing is bounds-checked, so from + count must stay within
// bytes.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::int64_t from, std::int64_t count)
{
    return {bytes.begin() + from, bytes.begin() + from + count};
}

} // namespace

// Each slot plans a render with PlanRender against a fresh pattern image, then checks where the
// batch lies, what its After bytes hold compared with Before, and its counts and problem code.
class RenderBatchTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test: fails unless the test font family is installed, then writes a new
    // pattern file and opens it as an ImageStream.
    void init();
    void cleanup();

    void rangeLandsAtItsGlyphsAndNothingElseChanges_data();
    void rangeLandsAtItsGlyphsAndNothingElseChanges();
    void listedCharactersLeaveTheGlyphsBetween();
    void missingCharacterKeepsItsBytes();
    void clippedCharactersAreCounted();
    void refusesRendersOutsideTheImage_data();
    void refusesRendersOutsideTheImage();
    void readsTheCoveredBytesOnce();
    void charactersOfTakeEachOnce();
    void rangeStopsAtTheLastCodePoint();
    void codePageRunPutsEachCharacterAtItsCode_data();
    void codePageRunPutsEachCharacterAtItsCode();
    void charactersThePageLacksAreCountedAndLeftOut();
    void codePageRangeSkipsUnassignedCodes();
    void bitmapFontAtASizeItIsNotDrawnInIsRefused();

private:
    // init replaces both for each test function, so no test sees bytes another one wrote.
    std::unique_ptr<TestImage> m_file;
    std::unique_ptr<ImageStream> m_image;
};

void RenderBatchTest::init()
{
    QVERIFY(QFontDatabase::hasFamily(TestFamily()));
    m_file = std::make_unique<TestImage>(test::PatternBytes(ImageSize));
    QVERIFY(m_file->IsValid());
    m_image = ImageStream::Open(m_file->Path().toStdString());
    QVERIFY(m_image);
}

void RenderBatchTest::cleanup()
{
    // The stream is released before the file object it was opened on.
    m_image.reset();
    m_file.reset();
}

void RenderBatchTest::rangeLandsAtItsGlyphsAndNothingElseChanges_data()
{
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<qint64>("symbolAddress");
    QTest::addColumn<char32_t>("symbolCode");
    QTest::addColumn<char32_t>("first");
    QTest::addColumn<char32_t>("last");
    // Worked row: symbol 32 at 1000 puts A (65) at 1000 + 33 × 16 = 1528, and A to E cover 5 × 16
    // = 80 bytes.
    QTest::newRow("8x16 A-E at 32") << GlyphGeometry::Ordinary(1, 16) << 13 << qint64{1000} << char32_t{32}
                                    << char32_t{U'A'} << char32_t{U'E'};
    // The range starts at the symbol's own code, so the batch starts exactly at 333.
    QTest::newRow("16x20 own start") << GlyphGeometry::Ordinary(2, 20) << 18 << qint64{333} << char32_t{U'a'}
                                     << char32_t{U'a'} << char32_t{U'f'};
    // X and Y lie below Z, so the batch starts two glyphs before the symbol address 20000.
    QTest::newRow("32x42 below the symbol") << GlyphGeometry::Ordinary(4, 42) << 36 << qint64{20000}
                                            << char32_t{U'Z'} << char32_t{U'X'} << char32_t{U'Y'};
    QTest::newRow("sub Cyrillic") << GlyphGeometry::Subtitle() << 16 << qint64{7} << char32_t{0x400}
                                  << char32_t{0x410} << char32_t{0x415};
}

void RenderBatchTest::rangeLandsAtItsGlyphsAndNothingElseChanges()
{
    QFETCH(GlyphGeometry, geometry);
    QFETCH(int, pixelSize);
    QFETCH(qint64, symbolAddress);
    QFETCH(char32_t, symbolCode);
    QFETCH(char32_t, first);
    QFETCH(char32_t, last);
    // The second TestOptions argument is three quarters of the glyph height: 12 for a height of
    // 16, 15 for 20.
    RenderRequest request{geometry, symbolAddress, symbolCode, CharacterRange(CharacterMap(), first, last),
                          TestOptions(pixelSize, geometry.Height * 3 / 4)};
    const RenderBatch batch = PlanRender(*m_image, request);
    QCOMPARE(batch.Problem, RenderProblem::None);
    const qint64 glyphBytes = geometry.ByteCount();
    // The offset is the symbol address moved by whole glyphs for the distance from the symbol's
    // code to the first character; that distance may be negative.
    QCOMPARE(batch.Offset, symbolAddress + (qint64{first} - symbolCode) * glyphBytes);
    QCOMPARE(qint64(batch.After.size()), (qint64{last} - first + 1) * glyphBytes);
    QCOMPARE(batch.Missing, 0);

    // Writes the batch and compares the whole file: same size, same bytes before Offset and after
    // the batch's end.
    const QByteArray original = m_file->Contents();
    QVERIFY(m_image->Write(batch.Offset, batch.After));
    const QByteArray written = m_file->Contents();
    QCOMPARE(written.size(), original.size());
    QCOMPARE(written.left(batch.Offset), original.left(batch.Offset));
    const qint64 end = batch.Offset + qint64(batch.After.size());
    QCOMPARE(written.mid(end), original.mid(end));

    // Renders each character again on its own with the request's options and expects its encoded
    // bitmap at its own address.
    GlyphRenderer renderer(request.Options, geometry);
    for (char32_t character = first; character <= last; ++character) {
        const qint64 at = symbolAddress + (qint64{character} - symbolCode) * glyphBytes;
        const std::vector<std::uint8_t> expected = EncodeGlyph(geometry, renderer.Render(character).Bitmap);
        const QByteArray glyph = written.mid(at, glyphBytes);
        QCOMPARE(glyph, QByteArray(reinterpret_cast<const char*>(expected.data()), qsizetype(expected.size())));
        // The written glyph must differ from the pattern it replaced, so a batch that only copied
        // Before back would fail here.
        QVERIFY(glyph != original.mid(at, glyphBytes));
    }
}

void RenderBatchTest::listedCharactersLeaveTheGlyphsBetween()
{
    const GlyphGeometry geometry = GlyphGeometry::Ordinary(1, 16);
    // Only D and A are asked for, yet the batch spans every glyph from A to D.
    const RenderRequest request{geometry, 0, 32, CharactersOf(QStringLiteral("DA")), TestOptions(13, 11)};
    const RenderBatch batch = PlanRender(*m_image, request);
    QCOMPARE(batch.Problem, RenderProblem::None);
    // A is the lowest character, so the batch starts at (65 − 32) × 16 = 528 and runs 4 glyphs, 64
    // bytes, to the end of D.
    QCOMPARE(batch.Offset, qint64{U'A' - 32} * 16);
    QCOMPARE(batch.After.size(), std::size_t{4 * 16});
    // Items follow the listed order, not the address order: D first, A second.
    QCOMPARE(batch.Items.size(), std::size_t{2});
    QCOMPARE(batch.Items.at(0).Character, char32_t{U'D'});
    QCOMPARE(batch.Items.at(0).Offset, qint64{U'D' - 32} * 16);
    // B and C keep what they held.
    QCOMPARE(Slice(batch.After, 16, 32), Slice(batch.Before, 16, 32));
    QVERIFY(Slice(batch.After, 0, 16) != Slice(batch.Before, 0, 16));
    QVERIFY(Slice(batch.After, 48, 16) != Slice(batch.Before, 48, 16));
    // An item's Current is the glyph decoded from the bytes it held before; A's bytes sit at the
    // start of Before.
    QCOMPARE(batch.Items.at(1).Current, DecodeGlyph(geometry, Slice(batch.Before, 0, 16)));
}

void RenderBatchTest::missingCharacterKeepsItsBytes()
{
    // gap is a code point after A that the batch below reports as Missing; the test stops if there
    // is none.
    const std::optional<char32_t> gap = FirstGapAfter(U'A');
    QVERIFY(gap);
    const GlyphGeometry geometry = GlyphGeometry::Ordinary(1, 16);
    // The symbol is gap − 1 at 100, so gap − 1 lands at 100 and the gap itself at 116.
    const RenderRequest request{geometry, 100, *gap - 1, CharacterRange(CharacterMap(), *gap - 1, *gap), TestOptions(13, 11)};
    const RenderBatch batch = PlanRender(*m_image, request);
    QCOMPARE(batch.Problem, RenderProblem::None);
    QCOMPARE(batch.Missing, 1);
    // The missing character is counted, and its 16 bytes in After are Before's bytes unchanged
    // rather than a rendered glyph.
    QVERIFY(batch.Items.at(1).Rendered.Missing);
    QVERIFY(Slice(batch.After, 0, 16) != Slice(batch.Before, 0, 16));
    QCOMPARE(Slice(batch.After, 16, 16), Slice(batch.Before, 16, 16));
}

void RenderBatchTest::clippedCharactersAreCounted()
{
    // At size 24 in an Ordinary(1, 42) cell the bar fits but W and M are clipped; clipping does
    // not refuse the batch, it is only counted.
    const RenderRequest request{GlyphGeometry::Ordinary(1, 42), 0, 32, CharactersOf(QStringLiteral("|WM")),
                                TestOptions(24, 30)};
    const RenderBatch batch = PlanRender(*m_image, request);
    QCOMPARE(batch.Problem, RenderProblem::None);
    QCOMPARE(batch.Clipped, 2);
    QVERIFY(!batch.Items.at(0).Rendered.Clipped);
    QVERIFY(batch.Items.at(1).Rendered.Clipped);
    QVERIFY(batch.Items.at(2).Rendered.Clipped);
}

void RenderBatchTest::refusesRendersOutsideTheImage_data()
{
    QTest::addColumn<qint64>("symbolAddress");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<RenderProblem>("problem");
    // With the symbol ! (33) at 8, the space sits one glyph lower, at 8 − 16 = −8, before the
    // image.
    QTest::newRow("before the start") << qint64{8} << QStringLiteral("! ") << RenderProblem::BeforeImage;
    // The symbol at 65520 puts the space at 65504 and the double quote at 65536, whose 16 bytes
    // lie past the image's end.
    QTest::newRow("past the end") << qint64{ImageSize - 16} << QStringLiteral(" !\"") << RenderProblem::PastImageEnd;
    // The two UTF-16 units form U+1F600; its distance from A makes the span too many glyphs, and
    // TooMany is reported even though that span would also run past the end.
    QTest::newRow("too far apart") << qint64{0} << QStringLiteral("A") + QChar(0xD83D) + QChar(0xDE00)
                                   << RenderProblem::TooMany;
    // An empty string gives no characters at all.
    QTest::newRow("nothing") << qint64{0} << QString() << RenderProblem::NoCharacters;
}

void RenderBatchTest::refusesRendersOutsideTheImage()
{
    QFETCH(qint64, symbolAddress);
    QFETCH(QString, characters);
    QFETCH(RenderProblem, problem);
    const RenderRequest request{GlyphGeometry::Ordinary(1, 16), symbolAddress, U'!', CharactersOf(characters),
                                TestOptions(13, 11)};
    const RenderBatch batch = PlanRender(*m_image, request);
    QCOMPARE(batch.Problem, problem);
    // A refused batch carries no bytes and no items.
    QVERIFY(batch.After.empty());
    QVERIFY(batch.Items.empty());
}

void RenderBatchTest::readsTheCoveredBytesOnce()
{
    // 96 glyphs of Ordinary(2, 20), code 32 at address 0.
    const RenderRequest request{GlyphGeometry::Ordinary(2, 20), 0, 32, CharacterRange(CharacterMap(), 32, 127), TestOptions(18, 15)};
    const std::uint64_t reads = m_image->ReadCalls();
    const std::uint64_t writes = m_image->WriteCalls();
    const RenderBatch batch = PlanRender(*m_image, request);
    QCOMPARE(batch.Problem, RenderProblem::None);
    // The whole covered span is read in a single call and nothing is written, so planning leaves
    // the file as the pattern.
    QCOMPARE(m_image->ReadCalls() - reads, std::uint64_t{1});
    QCOMPARE(m_image->WriteCalls(), writes);
    QCOMPARE(m_file->Contents(), test::PatternBytes(ImageSize));
}

void RenderBatchTest::charactersOfTakeEachOnce()
{
    const std::vector<char32_t> expected{U'A', U'b', 0x1F600, U'\u0416'};
    // The second A and b are dropped, first occurrences keep their order, and the surrogate pair
    // becomes one code point.
    QCOMPARE(CharactersOf(QStringLiteral("AbA") + QString::fromUcs4(U"\U0001F600\u0416b")), expected);
}

void RenderBatchTest::rangeStopsAtTheLastCodePoint()
{
    // An end past the last Unicode code point is cut to 0x10FFFF, and a range whose first exceeds
    // its last yields nothing.
    QCOMPARE(CharacterRange(CharacterMap(), 0x10FFFE, 0xFFFFFFFF), (std::vector<char32_t>{0x10FFFE, 0x10FFFF}));
    QVERIFY(CharacterRange(CharacterMap(), 66, 65).empty());
}

void RenderBatchTest::codePageRunPutsEachCharacterAtItsCode_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("866 Cyrillic") << "IBM866" << QStringLiteral("Пр") << QList<int>{0x8F, 0xE0};
    QTest::newRow("437 symbols") << "IBM437" << QStringLiteral("☺╔") << QList<int>{0x01, 0xC9};
    QTest::newRow("koi8-r") << "KOI8-R" << QStringLiteral("Ая") << QList<int>{0xE1, 0xD1};
}

void RenderBatchTest::codePageRunPutsEachCharacterAtItsCode()
{
    QFETCH(QString, page);
    QFETCH(QString, text);
    QFETCH(QList<int>, codes);
    const GlyphGeometry geometry = GlyphGeometry::Ordinary(1, 16);
    // The run starts at code 0 of the page at 0x100.
    RenderRequest request{geometry, 0x100, 0, CharactersOf(text), TestOptions(13, 11)};
    // Map is set after construction; placement then follows the page's codes instead of Unicode
    // values.
    request.Map = *CharacterMap::FromName(page);
    const RenderBatch batch = PlanRender(*m_image, request);
    QCOMPARE(batch.Problem, RenderProblem::None);
    QCOMPARE(batch.Items.size(), std::size_t(codes.size()));
    GlyphRenderer renderer(request.Options, geometry);
    for (std::size_t i = 0; i < batch.Items.size(); ++i) {
        // Each item sits at 0x100 plus its page code times 16; for IBM866 П at 0x8F that is 0x100
        // + 0x8F0 = 0x9F0.
        QCOMPARE(batch.Items.at(i).Offset, 0x100 + qint64{codes.at(qsizetype(i))} * 16);
        // at is the item's distance into After, which starts at batch.Offset.
        const auto at = std::size_t(batch.Items.at(i).Offset - batch.Offset);
        QCOMPARE(Slice(batch.After, qint64(at), 16),
                 EncodeGlyph(geometry, renderer.Render(batch.Items.at(i).Character).Bitmap));
    }
}

void RenderBatchTest::charactersThePageLacksAreCountedAndLeftOut()
{
    RenderRequest request{GlyphGeometry::Ordinary(1, 16), 0, 0, CharactersOf(QStringLiteral("AЖé")),
                          TestOptions(13, 11)};
    request.Map = *CharacterMap::FromName(QStringLiteral("IBM866"));
    const RenderBatch batch = PlanRender(*m_image, request);
    QCOMPARE(batch.Problem, RenderProblem::None);
    // é has no code in IBM866, so it is counted in NotInMap and left out of Items; A and Ж remain.
    QCOMPARE(batch.NotInMap, 1);
    QCOMPARE(batch.Items.size(), std::size_t{2});
    QVERIFY(RenderSummaryText(batch).endsWith(QStringLiteral(", not in the code page: 1")));

    // When no requested character is in the page the plan is refused with NoneInCodePage, and the
    // file stays the pattern.
    request.Characters = CharactersOf(QStringLiteral("éü"));
    QCOMPARE(PlanRender(*m_image, request).Problem, RenderProblem::NoneInCodePage);
    QCOMPARE(m_file->Contents(), test::PatternBytes(ImageSize));
}

void RenderBatchTest::codePageRangeSkipsUnassignedCodes()
{
    const CharacterMap roman8 = *CharacterMap::FromName(QStringLiteral("hp-roman8"));
    // Asks for codes 0xFD to 0x1FF in a one-byte page.
    const std::vector<char32_t> characters = CharacterRange(roman8, 0xFD, 0x1FF);
    // FF has no character; the page ends at FF.
    QCOMPARE(characters, (std::vector<char32_t>{*roman8.CharacterOf(0xFD), *roman8.CharacterOf(0xFE)}));
    // In IBM866, codes 0x80 to 0x82 give the Cyrillic А, Б and В.
    QCOMPARE(CharacterRange(*CharacterMap::FromName(QStringLiteral("IBM866")), 0x80, 0x82),
             (std::vector<char32_t>{U'А', U'Б', U'В'}));
}

void RenderBatchTest::bitmapFontAtASizeItIsNotDrawnInIsRefused()
{
    const QString terminus = QStringLiteral("Terminus");
    // The test skips where that font family is not installed.
    if (!QFontDatabase::hasFamily(terminus))
        QSKIP("fonts-terminus-otb is not installed");
    // Whatever size Qt draws it in, another size is refused, that one is not.
    const int drawn = QFontInfo(RenderFont(terminus, 16, false)).pixelSize();
    // The font's own drawn size is accepted.
    RenderOptions options = TestOptions(drawn, 10);
    options.Family = terminus;
    RenderRequest request{GlyphGeometry::Ordinary(2, 20), 0, 32, CharactersOf(QStringLiteral("AB")), options};
    QCOMPARE(PlanRender(*m_image, request).Problem, RenderProblem::None);
    // Four pixels above the drawn size is a size the plan refuses for this bitmap font with
    // SizeNotDrawn.
    request.Options.PixelSize = drawn + 4;
    QCOMPARE(PlanRender(*m_image, request).Problem, RenderProblem::SizeNotDrawn);
    QVERIFY(RenderProblemText(RenderProblem::SizeNotDrawn).contains(QStringLiteral("bitmap font")));
    // Neither plan wrote anything.
    QCOMPARE(m_file->Contents(), test::PatternBytes(ImageSize));
}

QTEST_MAIN(RenderBatchTest)
#include "tst_renderbatch.moc"
