/*
 * Checks which texts parse to a code point and which are refused, and that formatting a code point
 * gives text that parses back to the same value. The accepted forms in the table are a U+ or u+
 * prefix with hex digits, a 0x or 0X prefix with hex digits, or bare decimal digits, up to
 * U+10FFFF. The formatted text is expected to be U+ with upper-case hex, padded to at least four
 * digits.
 */
#include "core/glyphs/codepoint.h"

#include <QTest>

using namespace kavrel;

class CodePointTest : public QObject {
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void formats_data();
    void formats();
};

void CodePointTest::parses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("code");
    QTest::newRow("U+ upper") << QByteArray("U+0416") << true << 0x416u;
    QTest::newRow("u+ lower") << QByteArray("u+1f600") << true << 0x1F600u;
    QTest::newRow("0x") << QByteArray("0x41") << true << 0x41u;
    QTest::newRow("0X") << QByteArray("0X41") << true << 0x41u;
    QTest::newRow("decimal") << QByteArray("32") << true << 32u;
    QTest::newRow("zero") << QByteArray("0") << true << 0u;
    QTest::newRow("last code point") << QByteArray("U+10FFFF") << true << 0x10FFFFu;
    // The text is well-formed hex, but one past U+10FFFF, so it must be refused.
    QTest::newRow("past the last") << QByteArray("U+110000") << false << 0u;
    // This value is too large for 32 bits, and the row expects a refusal.
    QTest::newRow("huge decimal") << QByteArray("99999999999") << false << 0u;
    QTest::newRow("empty") << QByteArray("") << false << 0u;
    // A prefix with no digits after it is refused, as is the empty text.
    QTest::newRow("prefix only") << QByteArray("U+") << false << 0u;
    QTest::newRow("negative") << QByteArray("-1") << false << 0u;
    // A sign is refused after the prefix as well as before bare digits.
    QTest::newRow("signed hex") << QByteArray("U+-1") << false << 0u;
    QTest::newRow("letter") << QByteArray("A") << false << 0u;
    // Nothing may follow the digits, not even a blank.
    QTest::newRow("trailing blank") << QByteArray("65 ") << false << 0u;
    // Without a prefix the digits are read as decimal, so hex letters make the text invalid.
    QTest::newRow("hex without prefix") << QByteArray("4F") << false << 0u;
}

void CodePointTest::parses()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(uint, code);
    const std::optional<char32_t> parsed = ParseCodePoint(text.toStdString());
    // For invalid rows only the missing value is checked, and the code column is never read.
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(uint(*parsed), code);
}

void CodePointTest::formats_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("space") << 32u << QByteArray("U+0020");
    QTest::newRow("Cyrillic") << 0x416u << QByteArray("U+0416");
    QTest::newRow("emoji") << 0x1F600u << QByteArray("U+1F600");
}

void CodePointTest::formats()
{
    QFETCH(uint, code);
    QFETCH(QByteArray, text);
    QCOMPARE(QByteArray::fromStdString(FormatCodePoint(char32_t(code))), text);
    // Parsing the formatted text must give back the code, for five-digit values like 1F600 too.
    QCOMPARE(uint(ParseCodePoint(FormatCodePoint(char32_t(code))).value()), code);
}

QTEST_GUILESS_MAIN(CodePointTest)
#include "tst_codepoint.moc"
