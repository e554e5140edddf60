/*
 * Checks the address and integer text helpers of hexaddress.h with Qt Test's data-driven slots.
 * Each `_data` slot fills a table of rows, and its partner slot fetches one row at a time with
 * QFETCH and compares the result of FormatHexAddress, FormatImageOffset, ParseHexAddress,
 * ParseExactHexAddress, ParseAddressArgument or ConvertInteger. QString columns go through
 * toStdString and fromStdString because the helpers take and return std::string. The rows fix
 * three different grammars: the address field text, the command-line address argument and the
 * integer text.
 */
#include "core/glyphs/hexaddress.h"

#include <QTest>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

using namespace kavrel;

// Address text both ways, command-line addresses, and the integer text of
// the custom height field.
class HexAddressTest : public QObject {
    Q_OBJECT

private slots:
    void formatsEightUpperCaseDigits_data();
    void formatsEightUpperCaseDigits();
    void formatsImageOffsets_data();
    void formatsImageOffsets();
    void parsesHexadecimalText_data();
    void parsesHexadecimalText();
    void badAddressTextGivesZero_data();
    void badAddressTextGivesZero();
    void valuesSurviveARoundTrip_data();
    void valuesSurviveARoundTrip();
    void textsSurviveARoundTrip_data();
    void textsSurviveARoundTrip();
    void parsesAddressArguments_data();
    void parsesAddressArguments();
    void rejectsAddressArguments_data();
    void rejectsAddressArguments();
    void convertsIntegerText_data();
    void convertsIntegerText();
    void rejectsIntegerText_data();
    void rejectsIntegerText();
};

namespace {

// The 32-bit bounds used by many rows, where the hex text crosses the sign bit.
constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

} // namespace

void HexAddressTest::formatsEightUpperCaseDigits_data()
{
    QTest::addColumn<std::int32_t>("value");
    QTest::addColumn<QString>("text");

    // Values are zero-padded to eight digits, e.g. 397056 is 0x60F00 and shows as 00060F00; 381896
    // is 0x5D3C8 and 391436 is 0x5F90C.
    QTest::newRow("default page") << std::int32_t{397056} << QStringLiteral("00060F00");
    // Negative values show as their 32-bit two's complement pattern: -1 gives FFFFFFFF, Min32
    // gives 80000000, and -1920 (0x780) gives 0x100000000 - 0x780 = FFFFF880.
    QTest::newRow("minus one") << std::int32_t{-1} << QStringLiteral("FFFFFFFF");
    QTest::newRow("lowest") << Min32 << QStringLiteral("80000000");
    QTest::newRow("highest") << Max32 << QStringLiteral("7FFFFFFF");
    QTest::newRow("zero") << std::int32_t{0} << QStringLiteral("00000000");
    QTest::newRow("one digit") << std::int32_t{31} << QStringLiteral("0000001F");
    QTest::newRow("letters upper case") << std::int32_t{0xABCDEF} << QStringLiteral("00ABCDEF");
    QTest::newRow("default From") << std::int32_t{381896} << QStringLiteral("0005D3C8");
    QTest::newRow("default To") << std::int32_t{391436} << QStringLiteral("0005F90C");
    QTest::newRow("minus a page") << std::int32_t{-1920} << QStringLiteral("FFFFF880");
}

void HexAddressTest::formatsEightUpperCaseDigits()
{
    QFETCH(std::int32_t, value);
    QFETCH(QString, text);
    // FormatHexAddress returns a std::string, so it is wrapped in a QString to compare with the
    // row.
    QCOMPARE(QString::fromStdString(FormatHexAddress(value)), text);
}

void HexAddressTest::formatsImageOffsets_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("text");

    // Unlike FormatHexAddress, the offset is a qint64 and is not folded into 32 bits. 0x80000000
    // stays positive, 0x123456789 shows all nine digits, and short values still pad to eight, e.g.
    // 70001 is 0x11171 and shows as 00011171.
    QTest::newRow("zero") << qint64{0} << QStringLiteral("00000000");
    QTest::newRow("a find") << qint64{70001} << QStringLiteral("00011171");
    QTest::newRow("highest of 32 bits") << qint64{0xFFFFFFFF} << QStringLiteral("FFFFFFFF");
    QTest::newRow("past 4 GiB") << qint64{0x123456789} << QStringLiteral("123456789");
    QTest::newRow("past 2 GiB, unsigned") << qint64{0x80000000} << QStringLiteral("80000000");
}

// The finder's window and kavrelfont-cli find list offsets alike.
void HexAddressTest::formatsImageOffsets()
{
    QFETCH(qint64, offset);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(FormatImageOffset(offset)), text);
}

void HexAddressTest::parsesHexadecimalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::int32_t>("value");

    // Accepted field text takes either case, one optional dollar that may follow a run of spaces,
    // and any number of leading zeros. Eight significant digits wrap through the sign bit, so
    // FFFFFFFF reads as -1.
    QTest::newRow("default page") << QStringLiteral("00060F00") << std::int32_t{397056};
    QTest::newRow("upper case") << QStringLiteral("1F") << std::int32_t{31};
    QTest::newRow("lower case") << QStringLiteral("1f") << std::int32_t{31};
    QTest::newRow("dollar") << QStringLiteral("$1F") << std::int32_t{31};
    QTest::newRow("blank then dollar") << QStringLiteral(" $1F") << std::int32_t{31};
    QTest::newRow("blanks then dollar") << QStringLiteral("   $1F") << std::int32_t{31};
    // Leading zeros don't count against the 32-bit limit: ten digits pass here, while the nine
    // significant digits of 100000000 are refused below.
    QTest::newRow("ten digits, leading zeros") << QStringLiteral("000000001F") << std::int32_t{31};
    QTest::newRow("many leading zeros after dollar") << QStringLiteral("$00000000000000000001") << std::int32_t{1};
    QTest::newRow("all ones") << QStringLiteral("FFFFFFFF") << std::int32_t{-1};
    QTest::newRow("dollar, all ones") << QStringLiteral("$FFFFFFFF") << std::int32_t{-1};
    QTest::newRow("lowest") << QStringLiteral("80000000") << Min32;
    QTest::newRow("highest") << QStringLiteral("7FFFFFFF") << Max32;
    QTest::newRow("mixed case") << QStringLiteral("$0005d3C8") << std::int32_t{381896};
    QTest::newRow("default To") << QStringLiteral("0005F90C") << std::int32_t{391436};
    QTest::newRow("one digit") << QStringLiteral("7") << std::int32_t{7};
    QTest::newRow("zero") << QStringLiteral("0") << std::int32_t{0};
    QTest::newRow("dollar, eight zeros") << QStringLiteral("$00000000") << std::int32_t{0};
}

void HexAddressTest::parsesHexadecimalText()
{
    QFETCH(QString, text);
    QFETCH(std::int32_t, value);
    // Both field parsers must agree on every accepted text; the exact one wraps the same value in
    // an engaged optional.
    QCOMPARE(ParseHexAddress(text.toStdString()), value);
    QCOMPARE(ParseExactHexAddress(text.toStdString()), std::optional<std::int32_t>(value));
}

void HexAddressTest::badAddressTextGivesZero_data()
{
    QTest::addColumn<QString>("text");

    // The field grammar refuses any 0x or x prefix and any sign. It also refuses a dollar anywhere
    // but right before the digits, or a second dollar. Blanks are allowed only as spaces before a
    // dollar, never a tab and never trailing, and values past 32 bits are refused.
    QTest::newRow("empty") << QString();
    QTest::newRow("lone dollar") << QStringLiteral("$");
    QTest::newRow("not hexadecimal") << QStringLiteral("xyz");
    QTest::newRow("0x prefix") << QStringLiteral("0x1F");
    QTest::newRow("x prefix") << QStringLiteral("x1F");
    QTest::newRow("minus sign") << QStringLiteral("-1");
    QTest::newRow("plus sign") << QStringLiteral("+1F");
    QTest::newRow("sign after dollar") << QStringLiteral("$-1");
    QTest::newRow("sign before dollar") << QStringLiteral("-$1");
    QTest::newRow("dollar inside") << QStringLiteral("1$F");
    QTest::newRow("dollar after digits") << QStringLiteral("1F$");
    QTest::newRow("two dollars") << QStringLiteral("$$1F");
    QTest::newRow("trailing blank") << QStringLiteral("1F ");
    QTest::newRow("trailing blank after dollar") << QStringLiteral("$1F ");
    QTest::newRow("leading blanks without dollar") << QStringLiteral("  1F");
    QTest::newRow("blank after dollar") << QStringLiteral("$ 1F");
    QTest::newRow("tab before dollar") << QStringLiteral("\t$1F");
    QTest::newRow("nine digits") << QStringLiteral("100000000");
    QTest::newRow("nine digits after dollar") << QStringLiteral("$100000000");
    QTest::newRow("far too large") << QStringLiteral("FFFFFFFFFFFFFFFFFFFF");
    QTest::newRow("letter past F") << QStringLiteral("1G");
    QTest::newRow("blank inside") << QStringLiteral("1 F");
}

void HexAddressTest::badAddressTextGivesZero()
{
    QFETCH(QString, text);
    // A refused text gives 0 from ParseHexAddress, the same as a real "0", so only
    // ParseExactHexAddress's empty optional tells a failure apart.
    QCOMPARE(ParseHexAddress(text.toStdString()), std::int32_t{0});
    QCOMPARE(ParseExactHexAddress(text.toStdString()), std::optional<std::int32_t>());
}

void HexAddressTest::valuesSurviveARoundTrip_data()
{
    QTest::addColumn<std::int32_t>("value");

    // Negative values, Min32 and Min32 + 1 test that the sign bit survives. addRow with %d names
    // each row by its decimal value.
    for (const std::int32_t value : {0, 1, 31, 397056, 381896, -1, -2, -397056, 0x12345678, Max32, Min32, Min32 + 1})
        QTest::addRow("%d", value) << value;
}

void HexAddressTest::valuesSurviveARoundTrip()
{
    QFETCH(std::int32_t, value);
    // A 32-bit value always formats to exactly eight characters and reads back the same whether it
    // is bare or given a dollar prefix.
    const std::string text = FormatHexAddress(value);
    QCOMPARE(text.size(), std::size_t{8});
    QCOMPARE(ParseHexAddress(text), value);
    QCOMPARE(ParseHexAddress("$" + text), value);
}

void HexAddressTest::textsSurviveARoundTrip_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    // The text a field shows after its typed text is parsed and formatted again: normalised to
    // eight upper-case digits. Bad text shows 00000000 because ParseHexAddress falls back to zero.
    QTest::newRow("canonical") << QStringLiteral("00060F00") << QStringLiteral("00060F00");
    QTest::newRow("short") << QStringLiteral("1f") << QStringLiteral("0000001F");
    QTest::newRow("dollar and blank") << QStringLiteral(" $abcdef") << QStringLiteral("00ABCDEF");
    QTest::newRow("negative") << QStringLiteral("fffff880") << QStringLiteral("FFFFF880");
    QTest::newRow("bad text shows zero") << QStringLiteral("0x1F") << QStringLiteral("00000000");
}

void HexAddressTest::textsSurviveARoundTrip()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(FormatHexAddress(ParseHexAddress(typed.toStdString()))), shown);
}

void HexAddressTest::parsesAddressArguments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::int32_t>("value");

    // The argument grammar accepts bare hex digits, or a 0x, 0X or dollar prefix, with digits in
    // either case and leading zeros of any length.
    QTest::newRow("bare digits") << QStringLiteral("60F00") << std::int32_t{0x60F00};
    QTest::newRow("0x") << QStringLiteral("0x60F00") << std::int32_t{0x60F00};
    QTest::newRow("0X, lower case digits") << QStringLiteral("0X60f00") << std::int32_t{0x60F00};
    QTest::newRow("dollar") << QStringLiteral("$60F00") << std::int32_t{0x60F00};
    QTest::newRow("eight digits as shown") << QStringLiteral("00060F00") << std::int32_t{0x60F00};
    QTest::newRow("fourteen digits, leading zeros") << QStringLiteral("00000000060F00") << std::int32_t{0x60F00};
    QTest::newRow("0x and leading zeros") << QStringLiteral("0x0000000000060F00") << std::int32_t{0x60F00};
    QTest::newRow("one digit") << QStringLiteral("7") << std::int32_t{7};
    QTest::newRow("zero") << QStringLiteral("0") << std::int32_t{0};
    QTest::newRow("0x zero") << QStringLiteral("0x0") << std::int32_t{0};
    QTest::newRow("highest") << QStringLiteral("0x7FFFFFFF") << Max32;
    // Eight digits with the top bit set map onto the negative range even without a prefix.
    QTest::newRow("lowest") << QStringLiteral("80000000") << Min32;
    QTest::newRow("all ones") << QStringLiteral("0xFFFFFFFF") << std::int32_t{-1};
}

// The editor's --at and the tool's --at read through this one function.
void HexAddressTest::parsesAddressArguments()
{
    QFETCH(QString, text);
    QFETCH(std::int32_t, value);
    QCOMPARE(ParseAddressArgument(text.toStdString()), std::optional<std::int32_t>(value));
}

void HexAddressTest::rejectsAddressArguments_data()
{
    QTest::addColumn<QString>("text");

    // The argument grammar refuses combined or repeated prefixes, an x without its 0, and any
    // sign. It allows no blank at either end, unlike the field grammar's leading spaces before a
    // dollar. It also refuses more than 32 bits, e.g. the nine significant digits of 123456789.
    QTest::newRow("empty") << QString();
    QTest::newRow("lone 0x") << QStringLiteral("0x");
    QTest::newRow("lone dollar") << QStringLiteral("$");
    QTest::newRow("x alone as prefix") << QStringLiteral("x1F");
    QTest::newRow("0x twice") << QStringLiteral("0x0x1F");
    QTest::newRow("0x and dollar") << QStringLiteral("0x$1F");
    QTest::newRow("dollar and 0x") << QStringLiteral("$0x1F");
    QTest::newRow("minus sign") << QStringLiteral("-10");
    QTest::newRow("plus sign") << QStringLiteral("+10");
    QTest::newRow("sign after 0x") << QStringLiteral("0x-10");
    QTest::newRow("leading blank") << QStringLiteral(" 1F");
    QTest::newRow("trailing blank") << QStringLiteral("1F ");
    QTest::newRow("letter past F") << QStringLiteral("12G4");
    QTest::newRow("words") << QStringLiteral("xyz");
    QTest::newRow("nine significant digits") << QStringLiteral("123456789");
    QTest::newRow("0x past 32 bits") << QStringLiteral("0x100000000");
    QTest::newRow("far too large") << QStringLiteral("FFFFFFFFFFFFFFFFFFFF");
}

void HexAddressTest::rejectsAddressArguments()
{
    QFETCH(QString, text);
    const std::optional<std::int32_t> parsed = ParseAddressArgument(text.toStdString());
    // When a row is wrongly accepted, the failure message carries the value that came out.
    QVERIFY2(!parsed.has_value(), qPrintable(QString::number(parsed.value_or(0))));
}

void HexAddressTest::convertsIntegerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::int32_t>("value");

    // Decimal text may follow leading spaces and take one sign, covering exactly the int32 range.
    // Hex needs a $, x, X, 0x or 0X prefix and wraps through 32 bits: 0x80000000 gives Min32,
    // $FFFFFFFF gives -1, -$1F gives -31 and $26 gives 38.
    QTest::newRow("default custom height") << QStringLiteral("36") << std::int32_t{36};
    QTest::newRow("zero") << QStringLiteral("0") << std::int32_t{0};
    QTest::newRow("plus sign") << QStringLiteral("+42") << std::int32_t{42};
    QTest::newRow("minus sign") << QStringLiteral("-5") << std::int32_t{-5};
    QTest::newRow("minus zero") << QStringLiteral("-0") << std::int32_t{0};
    QTest::newRow("leading spaces") << QStringLiteral("   36") << std::int32_t{36};
    QTest::newRow("leading space and sign") << QStringLiteral(" -7") << std::int32_t{-7};
    QTest::newRow("leading zeros") << QStringLiteral("0042") << std::int32_t{42};
    QTest::newRow("many leading zeros") << QStringLiteral("0000000000000000000042") << std::int32_t{42};
    QTest::newRow("highest") << QStringLiteral("2147483647") << Max32;
    QTest::newRow("highest with plus") << QStringLiteral("+2147483647") << Max32;
    QTest::newRow("lowest") << QStringLiteral("-2147483648") << Min32;
    QTest::newRow("dollar") << QStringLiteral("$1F") << std::int32_t{31};
    QTest::newRow("dollar, lower case") << QStringLiteral("$1f") << std::int32_t{31};
    QTest::newRow("x") << QStringLiteral("x1F") << std::int32_t{31};
    QTest::newRow("X") << QStringLiteral("X1F") << std::int32_t{31};
    QTest::newRow("0x") << QStringLiteral("0x1F") << std::int32_t{31};
    QTest::newRow("0X") << QStringLiteral("0X1f") << std::int32_t{31};
    QTest::newRow("spaces then hex") << QStringLiteral("  $2A") << std::int32_t{42};
    QTest::newRow("minus then hex") << QStringLiteral("-$1F") << std::int32_t{-31};
    QTest::newRow("hex zero") << QStringLiteral("$0") << std::int32_t{0};
    QTest::newRow("hex highest") << QStringLiteral("$7FFFFFFF") << Max32;
    QTest::newRow("hex wraps to lowest") << QStringLiteral("0x80000000") << Min32;
    QTest::newRow("hex wraps to minus one") << QStringLiteral("$FFFFFFFF") << std::int32_t{-1};
    QTest::newRow("hex with leading zeros") << QStringLiteral("$00000000000000000026") << std::int32_t{38};
}

void HexAddressTest::convertsIntegerText()
{
    QFETCH(QString, text);
    QFETCH(std::int32_t, value);
    const std::optional<std::int32_t> converted = ConvertInteger(text.toStdString());
    // The result is checked for a value before it is dereferenced, so an empty result fails the
    // row instead of reading an empty optional.
    QVERIFY(converted.has_value());
    QCOMPARE(*converted, value);
}

void HexAddressTest::rejectsIntegerText_data()
{
    QTest::addColumn<QString>("text");

    // The integer grammar refuses blanks other than leading spaces, any trailing text, and a
    // doubled sign or a sign after the prefix. It also refuses hex digits without a prefix,
    // fractions and exponents, decimal text outside int32 (e.g. 2147483648), and hex past 32 bits.
    QTest::newRow("empty") << QString();
    QTest::newRow("only spaces") << QStringLiteral("   ");
    QTest::newRow("lone plus") << QStringLiteral("+");
    QTest::newRow("lone minus") << QStringLiteral("-");
    QTest::newRow("lone dollar") << QStringLiteral("$");
    QTest::newRow("lone x") << QStringLiteral("x");
    QTest::newRow("lone X") << QStringLiteral("X");
    QTest::newRow("lone 0x") << QStringLiteral("0x");
    QTest::newRow("lone 0X") << QStringLiteral("0X");
    QTest::newRow("sign then lone dollar") << QStringLiteral("-$");
    QTest::newRow("trailing space") << QStringLiteral("36 ");
    QTest::newRow("trailing letter") << QStringLiteral("36x");
    QTest::newRow("space inside") << QStringLiteral("3 6");
    QTest::newRow("space after sign") << QStringLiteral("- 5");
    QTest::newRow("two signs") << QStringLiteral("+-5");
    QTest::newRow("two minus signs") << QStringLiteral("--5");
    QTest::newRow("tab before digits") << QStringLiteral("\t36");
    QTest::newRow("hex digits without prefix") << QStringLiteral("1F");
    QTest::newRow("words") << QStringLiteral("abc");
    QTest::newRow("decimal point") << QStringLiteral("1.5");
    QTest::newRow("exponent") << QStringLiteral("1e3");
    QTest::newRow("sign after dollar") << QStringLiteral("$-1");
    QTest::newRow("space after dollar") << QStringLiteral("$ 1F");
    QTest::newRow("two dollars") << QStringLiteral("$$1F");
    QTest::newRow("bad hex digit") << QStringLiteral("0x1G");
    QTest::newRow("prefix twice") << QStringLiteral("0x0x1F");
    QTest::newRow("trailing junk after hex") << QStringLiteral("$1F;");
    QTest::newRow("one past highest") << QStringLiteral("2147483648");
    QTest::newRow("one past highest with plus") << QStringLiteral("+2147483648");
    QTest::newRow("one below lowest") << QStringLiteral("-2147483649");
    QTest::newRow("two to the 32") << QStringLiteral("4294967296");
    QTest::newRow("far too large") << QStringLiteral("99999999999999999999");
    QTest::newRow("hex past 32 bits") << QStringLiteral("$100000000");
    QTest::newRow("0x past 32 bits") << QStringLiteral("0x100000000");
}

void HexAddressTest::rejectsIntegerText()
{
    QFETCH(QString, text);
    const std::optional<std::int32_t> converted = ConvertInteger(text.toStdString());
    // value_or(0) gives the message a number to print when the result is empty.
    QVERIFY2(!converted.has_value(), qPrintable(QString::number(converted.value_or(0))));
}

// Builds a main that runs the slots under a QCoreApplication, with no GUI. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(HexAddressTest)
#include "tst_hexaddress.moc"
