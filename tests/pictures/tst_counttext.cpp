// Counted nouns in the program's texts: "1 glyph", never "1 glyphs".

#include "pictures/counttext.h"

#include <QTest>

using namespace kavrel;

// Checks that the singular pattern is chosen only for a count of exactly 1, and that %1 takes the
// given number text or, where that text is empty, the count itself.
class CountTextTest : public QObject {
    Q_OBJECT

private slots:
    void countsTakeTheirForm_data();
    void countsTakeTheirForm();
    void glyphCounts_data();
    void glyphCounts();
};

void CountTextTest::countsTakeTheirForm_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64{0} << QString() << QStringLiteral("0 bytes");
    QTest::newRow("one") << qint64{1} << QString() << QStringLiteral("1 byte");
    QTest::newRow("two") << qint64{2} << QString() << QStringLiteral("2 bytes");
    // Minus one takes the plural, since only 1 is singular.
    QTest::newRow("minus one") << qint64{-1} << QString() << QStringLiteral("-1 bytes");
    // 2^32 comes out whole, so the count is not cut to 32 bits.
    QTest::newRow("past 32 bits") << qint64{4294967296} << QString() << QStringLiteral("4294967296 bytes");
    QTest::newRow("grouped number") << qint64{9540} << QStringLiteral("9,540") << QStringLiteral("9,540 bytes");
    // The form follows the count and not the text, so the text "one" gets the singular and
    // replaces the digits.
    QTest::newRow("one, given as text") << qint64{1} << QStringLiteral("one") << QStringLiteral("one byte");
}

void CountTextTest::countsTakeTheirForm()
{
    QFETCH(qint64, count);
    QFETCH(QString, number);
    QFETCH(QString, text);
    QCOMPARE(CountText(count, QStringLiteral("%1 byte"), QStringLiteral("%1 bytes"), number), text);
}

void CountTextTest::glyphCounts_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << qint64{1} << QStringLiteral("1 glyph");
    QTest::newRow("none") << qint64{0} << QStringLiteral("0 glyphs");
    QTest::newRow("64") << qint64{64} << QStringLiteral("64 glyphs");
}

void CountTextTest::glyphCounts()
{
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(GlyphCountText(count), text);
    // OneOrMany gives only the ending, so it is compared with the text from its space onward: "
    // glyph" from "1 glyph".
    QCOMPARE(OneOrMany(count, QStringLiteral(" glyph"), QStringLiteral(" glyphs")), text.mid(text.indexOf(u' ')));
}

QTEST_GUILESS_MAIN(CountTextTest)
#include "tst_counttext.moc"
