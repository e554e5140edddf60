// Which character each glyph of a run draws: Unicode order or a code page.

#include "pictures/charmap.h"

#include <QTest>

using namespace kavrel;

class CharacterMapTest : public QObject {
    Q_OBJECT

private slots:
    void everyListedNameIsAMap();
    void namesAndAliasesFindTheirPage_data();
    void namesAndAliasesFindTheirPage();
    void codesStandForTheirCharacters_data();
    void codesStandForTheirCharacters();
    void pcPagesDrawSymbolsAtTheControlCodes();
    void everyAssignedCodeComesBack_data();
    void everyAssignedCodeComesBack();
    void charactersAPageLacksHaveNoCode_data();
    void charactersAPageLacksHaveNoCode();
    void unicodeRunsCodesOneByOne();
    void indexCountsFromTheFirstGlyphsCode();
    void xCharsetNamesTheCoding_data();
    void xCharsetNamesTheCoding();
};

void CharacterMapTest::everyListedNameIsAMap()
{
    // Names() lists Unicode first and 16 maps in all. Each name must come back from FromName with
    // that same name, and only Unicode reports IsUnicode.
    const QStringList names = CharacterMap::Names();
    QCOMPARE(names.first(), QStringLiteral("Unicode"));
    QCOMPARE(names.size(), 16);
    for (const QString& name : names) {
        const auto map = CharacterMap::FromName(name);
        QVERIFY2(map, qPrintable(name));
        QCOMPARE(map->Name(), name);
        QCOMPARE(map->IsUnicode(), name == QStringLiteral("Unicode"));
    }
}

// FromName ignores case and accepts aliases, but always reports the page's own name. An empty
// expected name means no map may be found: UTF-8 and Shift_JIS are refused like an unknown page.
void CharacterMapTest::namesAndAliasesFindTheirPage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::newRow("lower case") << "ibm866" << "IBM866";
    QTest::newRow("cp alias") << "cp437" << "IBM437";
    QTest::newRow("roman8") << "roman8" << "hp-roman8";
    QTest::newRow("HP-Roman8") << "HP-Roman8" << "hp-roman8";
    QTest::newRow("unicode any case") << "UNICODE" << "Unicode";
    QTest::newRow("utf-8 is no code page") << "UTF-8" << QString();
    QTest::newRow("unknown page") << "IBM999" << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("shift_jis is not single-byte here") << "Shift_JIS" << QString();
}

void CharacterMapTest::namesAndAliasesFindTheirPage()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    const auto map = CharacterMap::FromName(typed);
    // has_value is set against whether a name was expected, so the rows' empty QString stands for
    // a refusal.
    QCOMPARE(map.has_value(), !name.isEmpty());
    if (map)
        QCOMPARE(map->Name(), name);
}

// Each row is checked both ways, code to character and character back to code, so each pair here
// must be the only code the page gives that character.
void CharacterMapTest::codesStandForTheirCharacters_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("code");
    QTest::addColumn<uint>("character");
    QTest::newRow("437 box corner") << "IBM437" << 0xC9 << 0x2554u;
    QTest::newRow("437 shade") << "IBM437" << 0xB0 << 0x2591u;
    QTest::newRow("437 C cedilla") << "IBM437" << 0x80 << 0x00C7u;
    QTest::newRow("437 A") << "IBM437" << 0x41 << 0x41u;
    QTest::newRow("850 o slash") << "IBM850" << 0x9B << 0x00F8u;
    QTest::newRow("852 l stroke") << "IBM852" << 0x88 << 0x0142u;
    QTest::newRow("866 A") << "IBM866" << 0x80 << 0x0410u;
    QTest::newRow("866 r") << "IBM866" << 0xE0 << 0x0440u;
    QTest::newRow("866 Yo") << "IBM866" << 0xF0 << 0x0401u;
    QTest::newRow("koi8-r yu") << "KOI8-R" << 0xC0 << 0x044Eu;
    QTest::newRow("koi8-u ukrainian ie") << "KOI8-U" << 0xA4 << 0x0454u;
    QTest::newRow("1250 S caron") << "windows-1250" << 0x8A << 0x0160u;
    QTest::newRow("1251 Be") << "windows-1251" << 0xC1 << 0x0411u;
    QTest::newRow("1252 euro") << "windows-1252" << 0x80 << 0x20ACu;
    QTest::newRow("8859-1 eth") << "ISO-8859-1" << 0xF0 << 0x00F0u;
    QTest::newRow("8859-2 o double acute") << "ISO-8859-2" << 0xF5 << 0x0151u;
    QTest::newRow("8859-5 A") << "ISO-8859-5" << 0xB0 << 0x0410u;
    QTest::newRow("8859-7 alpha") << "ISO-8859-7" << 0xE1 << 0x03B1u;
    QTest::newRow("8859-15 euro") << "ISO-8859-15" << 0xA4 << 0x20ACu;
    QTest::newRow("roman8 a acute") << "hp-roman8" << 0xC4 << 0x00E1u;
    QTest::newRow("roman8 u grave") << "hp-roman8" << 0xCB << 0x00F9u;
    QTest::newRow("850 section outside the controls") << "IBM850" << 0xF5 << 0x00A7u;
}

void CharacterMapTest::codesStandForTheirCharacters()
{
    QFETCH(QString, page);
    QFETCH(int, code);
    QFETCH(uint, character);
    const auto map = CharacterMap::FromName(page);
    QVERIFY(map);
    QCOMPARE(map->CharacterOf(code), std::optional<char32_t>(character));
    QCOMPARE(map->CodeOf(character), std::optional<std::int64_t>(code));
}

// On the four PC pages, codes 01 to 1F and 7F draw the PC's symbols in place of control
// characters.
void CharacterMapTest::pcPagesDrawSymbolsAtTheControlCodes()
{
    // The symbols of the PC's character generator, 01 to 1F, then 7F.
    const QList<uint> symbols =
        QStringLiteral("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼").toUcs4();
    QCOMPARE(symbols.size(), 31);
    for (const char* page : {"IBM437", "IBM850", "IBM852", "IBM866"}) {
        const auto map = CharacterMap::FromName(QLatin1String(page));
        QVERIFY(map);
        // The string holds symbols in code order from 01, so code n is at index n-1: code 1 is ☺
        // and code 0x1F is ▼.
        for (int code = 1; code < 32; ++code)
            QCOMPARE(map->CharacterOf(code), std::optional<char32_t>(symbols.at(code - 1)));
        QCOMPARE(map->CharacterOf(0x7F), std::optional<char32_t>(U'⌂'));
        // CodeOf(☺) giving 1 shows that the symbol owns code 1 on these pages, which is why U+0001
        // has no code on IBM437 in charactersAPageLacksHaveNoCode.
        QCOMPARE(map->CodeOf(U'☺'), std::optional<std::int64_t>(1));
    }
    // Other pages keep the control codes as they are.
    QCOMPARE(CharacterMap::FromName(QStringLiteral("KOI8-R"))->CharacterOf(1), std::optional<char32_t>(1));
}

void CharacterMapTest::everyAssignedCodeComesBack_data()
{
    QTest::addColumn<QString>("page");
    // mid(1) skips Unicode, the first name, whose codes run past 255.
    for (const QString& name : CharacterMap::Names().mid(1))
        QTest::newRow(qPrintable(name)) << name;
}

void CharacterMapTest::everyAssignedCodeComesBack()
{
    QFETCH(QString, page);
    const auto map = CharacterMap::FromName(page);
    QVERIFY(map);
    // Every page other than Unicode is single-byte, so its last code is 255.
    QCOMPARE(map->LastCode(), 255);
    int assigned = 0;
    for (int code = 0; code < 256; ++code) {
        const auto character = map->CharacterOf(code);
        if (!character)
            continue;
        ++assigned;
        // A character held twice comes back as one of its codes.
        const auto back = map->CodeOf(*character);
        QVERIFY(back);
        QCOMPARE(map->CharacterOf(*back), character);
    }
    // Every page assigns nearly all of its codes (Roman-8 leaves FF free).
    QVERIFY2(assigned >= 250, qPrintable(QString::number(assigned)));
    // Codes outside 0 to 255 draw nothing, rather than wrapping to a code in range.
    QVERIFY(!map->CharacterOf(-1));
    QVERIFY(!map->CharacterOf(256));
}

void CharacterMapTest::charactersAPageLacksHaveNoCode_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<uint>("character");
    QTest::newRow("Cyrillic in 437") << "IBM437" << 0x041Fu;
    QTest::newRow("smiley in KOI8-R") << "KOI8-R" << 0x263Au;
    QTest::newRow("Latin e acute in 866") << "IBM866" << 0x00E9u;
    QTest::newRow("control 01 in 437") << "IBM437" << 0x0001u;
    QTest::newRow("replacement character") << "hp-roman8" << 0xFFFDu;
    // 0x110000 is one past the last Unicode code point, so no page can hold it.
    QTest::newRow("beyond Unicode") << "ISO-8859-1" << 0x110000u;
}

void CharacterMapTest::charactersAPageLacksHaveNoCode()
{
    QFETCH(QString, page);
    QFETCH(uint, character);
    QVERIFY(!CharacterMap::FromName(page)->CodeOf(character));
}

void CharacterMapTest::unicodeRunsCodesOneByOne()
{
    // A default-constructed map is Unicode, where each code stands for the character of the same
    // number up to 0x10FFFF.
    const CharacterMap map;
    QVERIFY(map.IsUnicode());
    QCOMPARE(map.Name(), QStringLiteral("Unicode"));
    QCOMPARE(map.CharacterOf(0x416), std::optional<char32_t>(0x416));
    QCOMPARE(map.CodeOf(0x10FFFF), std::optional<std::int64_t>(0x10FFFF));
    QVERIFY(!map.CodeOf(0x110000));
    QVERIFY(!map.CharacterOf(0x110000));
    QVERIFY(!map.CharacterOf(-1));
}

// IndexOf gives a character's glyph index in a font whose first glyph has the given code, that is
// the code minus the first code. In IBM866, р is E0, and E0 - 20 = C0. ☺ is code 1, so 1 - 20
// gives -1F: glyphs before the first code count back as negative indexes. In Unicode, Ж is U+0416,
// and 416 - 410 = 6. A character the page lacks, or a code past 255, gives nothing.
void CharacterMapTest::indexCountsFromTheFirstGlyphsCode()
{
    const auto cp866 = CharacterMap::FromName(QStringLiteral("IBM866"));
    // A font that starts at code 20 (space): "р" (E0) is glyph C0.
    QCOMPARE(cp866->IndexOf(U'р', 0x20), std::optional<std::int64_t>(0xC0));
    QCOMPARE(cp866->CharacterAt(0xC0, 0x20), std::optional<char32_t>(U'р'));
    // Glyphs before the first code count back.
    QCOMPARE(cp866->IndexOf(U'☺', 0x20), std::optional<std::int64_t>(-0x1F));
    QVERIFY(!cp866->IndexOf(U'é', 0));
    QVERIFY(!cp866->CharacterAt(256, 0));
    QCOMPARE(CharacterMap().IndexOf(U'Ж', 0x410), std::optional<std::int64_t>(6));
}

// XRegistry and XEncoding are the two last fields of an X font name, such as ISO10646 and 1 for
// Unicode.
void CharacterMapTest::xCharsetNamesTheCoding_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("registry");
    QTest::addColumn<QString>("encoding");
    QTest::newRow("unicode") << "Unicode" << "ISO10646" << "1";
    QTest::newRow("437") << "IBM437" << "IBM" << "CP437";
    QTest::newRow("koi8-r") << "KOI8-R" << "KOI8" << "R";
    QTest::newRow("1251") << "windows-1251" << "MICROSOFT" << "CP1251";
    QTest::newRow("8859-15") << "ISO-8859-15" << "ISO8859" << "15";
    QTest::newRow("roman8") << "hp-roman8" << "HP" << "ROMAN8";
}

void CharacterMapTest::xCharsetNamesTheCoding()
{
    QFETCH(QString, page);
    QFETCH(QString, registry);
    QFETCH(QString, encoding);
    const auto map = CharacterMap::FromName(page);
    // The two halves are compared apart, so neither may carry the other or the hyphen between
    // them.
    QCOMPARE(map->XRegistry(), registry);
    QCOMPARE(map->XEncoding(), encoding);
}

QTEST_GUILESS_MAIN(CharacterMapTest)
#include "tst_charmap.moc"
