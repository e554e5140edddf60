// OpenType bitmap strikes read through FreeType, checked against the PCF
// files of the same font (xfonts-terminus, whose reader pcf2bdf checks),
// and against cut, damaged and outline fonts.

#include "support/testfiles.h"

#include "pictures/formats/otb.h"

#include <QFile>
#include <QTest>

#include <map>

using namespace kavrel;

namespace {

// The tests read fonts installed on the system rather than fixtures kept with the tests, so a
// missing package shows up as empty bytes or a failed load, and the checks then print a hint
// naming the package to install.
const QString TerminusOtb = QStringLiteral("/usr/share/fonts/opentype/terminus/");
const QString MiscFonts = QStringLiteral("/usr/share/fonts/X11/misc/");

// Each character's ink pixels, as columns from the pen and rows above the
// baseline: the same however a file boxes its glyphs.
using Ink = std::vector<std::pair<int, int>>;
// Bitmap row y counts down from the box's top, so it lies Height-1-y rows above the box's bottom,
// which is Bottom rows above the baseline. For a 3-row box with Bottom -2, row 0 sits at height 0
// and row 2 at -2. Blank rows and columns add nothing, and pixels are listed top to bottom, left
// to right in both fonts, so equal ink gives equal lists even when the boxes differ.
std::map<char32_t, Ink> InkByCharacter(const FontFile& font)
{
    std::map<char32_t, Ink> glyphs;
    for (const FontGlyph& glyph : font.Glyphs) {
        Ink ink;
        for (int y = 0; y < glyph.Bitmap.Height(); ++y)
            for (int x = 0; x < glyph.Bitmap.Width(); ++x)
                if (glyph.Bitmap.Pixel(x, y))
                    ink.emplace_back(glyph.Left + x, glyph.Bottom + glyph.Bitmap.Height() - 1 - y);
        // A glyph may stand for several characters. emplace keeps the first glyph seen for a
        // character, so a later glyph claiming the same character is ignored.
        for (const char32_t character : glyph.Characters)
            glyphs.emplace(character, ink);
    }
    return glyphs;
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data fills a table, and its namesake
// then runs once for each row.
class OtbTest : public QObject {
    Q_OBJECT

private slots:
    void listsTheStrikes();
    void strikesMatchThePcfOfTheSameFont_data();
    void strikesMatchThePcfOfTheSameFont();
    void refusesWhatIsNoBitmapFont_data();
    void refusesWhatIsNoBitmapFont();
    void everyCutIsRefusedOrReadsAsTheWhole();
};

void OtbTest::listsTheStrikes()
{
    QString error;
    const QByteArray bytes = test::FileBytes(TerminusOtb + QStringLiteral("terminus-bold.otb"));
    QVERIFY2(!bytes.isEmpty(), "install fonts-terminus-otb");
    // ReadOtbFace gives the face's names and the pixel sizes of its strikes without reading any
    // glyphs; on failure the reason is left in error.
    const std::optional<OtbFace> face = ReadOtbFace(bytes, &error);
    QVERIFY2(face, qPrintable(error));
    QCOMPARE(face->Names.Family, QStringLiteral("Terminus"));
    QCOMPARE(face->Names.Style, QStringLiteral("Bold"));
    // Terminus's console sizes, smallest first.
    const std::vector<int> sizes{12, 14, 16, 18, 20, 22, 24, 28, 32};
    // The vectors must match in order and length, so an extra, missing or reordered strike fails.
    QCOMPARE(face->PixelSizes, sizes);
}

void OtbTest::strikesMatchThePcfOfTheSameFont_data()
{
    QTest::addColumn<QString>("otb");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("pcf");
    QTest::newRow("8x16") << QStringLiteral("terminus-normal.otb") << 16 << QStringLiteral("ter-u16n_unicode.pcf.gz");
    QTest::newRow("8x16 bold") << QStringLiteral("terminus-bold.otb") << 16 << QStringLiteral("ter-u16b_unicode.pcf.gz");
    QTest::newRow("6x12") << QStringLiteral("terminus-normal.otb") << 12 << QStringLiteral("ter-u12n_unicode.pcf.gz");
    QTest::newRow("16x32") << QStringLiteral("terminus-normal.otb") << 32 << QStringLiteral("ter-u32n_unicode.pcf.gz");
}

void OtbTest::strikesMatchThePcfOfTheSameFont()
{
    QFETCH(QString, otb);
    QFETCH(int, size);
    QFETCH(QString, pcf);
    QString error;
    const std::optional<FontFile> strike = ReadOtbStrike(test::FileBytes(TerminusOtb + otb), size, &error);
    QVERIFY2(strike, qPrintable(error));
    QCOMPARE(strike->Format, QStringLiteral("OTB"));
    // The PCF build of the same size is the reference, read with the default character map, which
    // is Unicode.
    const std::optional<FontFile> twin = LoadFontFile(MiscFonts + pcf, CharacterMap(), &error);
    QVERIFY2(twin, qPrintable(error + QStringLiteral(" (install xfonts-terminus)")));
    QCOMPARE(strike->Ascent, twin->Ascent);
    QCOMPARE(strike->Height, twin->Height);
    const auto drawn = InkByCharacter(*strike);
    const auto expected = InkByCharacter(*twin);
    int compared = 0;
    // Characters the OTB lacks are skipped here; the threshold after the loop limits how many may
    // be skipped.
    for (const auto& [character, ink] : expected) {
        const auto found = drawn.find(character);
        if (found == drawn.end())
            continue;
        // The failing row is named by its code point in hex, padded to four digits: 0x416 prints
        // as U+0416.
        QVERIFY2(found->second == ink, qPrintable(QStringLiteral("U+%1").arg(character, 4, 16, QLatin1Char('0'))));
        ++compared;
    }
    // The two builds hold the same characters, nearly all of them.
    QVERIFY2(compared > 1000 && compared >= std::ssize(expected) * 9 / 10, qPrintable(QString::number(compared)));
    // A Cyrillic letter and a full block must be present, so the strike is mapped beyond ASCII.
    QVERIFY(drawn.contains(U'Ж') && drawn.contains(U'█'));
}

void OtbTest::refusesWhatIsNoBitmapFont_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("reason");
    const QByteArray otb = test::FileBytes(TerminusOtb + QStringLiteral("terminus-normal.otb"));
    QVERIFY(!otb.isEmpty());
    QTest::newRow("text") << QByteArray("not a font") << 16 << "not an OpenType font";
    // The first 12 bytes are only the OpenType header, which announces tables that are not there.
    QTest::newRow("header only") << otb.left(12) << 16 << "FreeType cannot open it";
    QTest::newRow("table directory cut") << otb.left(100) << 16 << "FreeType cannot open it";
    QByteArray zeroed = otb;
    // The 192 bytes from offset 12 are the first twelve 16-byte table records, so the file keeps
    // its length and header but loses its directory.
    zeroed.replace(12, 16 * 12, QByteArray(16 * 12, '\0'));
    QTest::newRow("table directory zeroed") << zeroed << 16 << "FreeType cannot open it";
    // 15 is not among the strike sizes listed in listsTheStrikes.
    QTest::newRow("a size it has no strike of") << otb << 15 << "no 15-pixel strike";
    const QByteArray outline = test::FileBytes(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    QVERIFY(!outline.isEmpty());
    QTest::newRow("an outline font") << outline << 16 << "typeface";
}

void OtbTest::refusesWhatIsNoBitmapFont()
{
    QFETCH(QByteArray, file);
    QFETCH(int, size);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!ReadOtbStrike(file, size, &error));
    // The reason only has to appear somewhere in the error, not equal it.
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// FreeType reads what it can of a cut font: a strike is refused with a
// reason, or every glyph it gives is the whole font's.
void OtbTest::everyCutIsRefusedOrReadsAsTheWhole()
{
    const QByteArray otb = test::FileBytes(TerminusOtb + QStringLiteral("terminus-normal.otb"));
    QString error;
    const std::optional<FontFile> whole = ReadOtbStrike(otb, 16, &error);
    QVERIFY2(whole, qPrintable(error));
    const auto wholeInk = InkByCharacter(*whole);
    int refused = 0;
    // Stepping by 997 keeps the run short: a 10000-byte file gives the 11 cuts 0, 997, …, 9970.
    // The loop starts at length 0, so the empty file is one of them.
    for (qsizetype length = 0; length < otb.size(); length += 997) {
        // Clearing error stops a message left over from an earlier cut from passing the check on a
        // refusal that gave no reason.
        error.clear();
        const std::optional<FontFile> cut = ReadOtbStrike(otb.left(length), 16, &error);
        if (!cut) {
            QVERIFY2(!error.isEmpty(), qPrintable(QString::number(length)));
            ++refused;
            continue;
        }
        // A cut may give fewer glyphs than the whole font, but every glyph it does give must draw
        // the same ink as the same character in the whole.
        for (const auto& [character, ink] : InkByCharacter(*cut)) {
            const auto found = wholeInk.find(character);
            QVERIFY2(found != wholeInk.end() && found->second == ink, qPrintable(QString::number(length)));
        }
    }
    QVERIFY(refused > 0);
}

QTEST_GUILESS_MAIN(OtbTest)
#include "tst_otb.moc"
