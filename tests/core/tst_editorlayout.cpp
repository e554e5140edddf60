/*
 * Checks the editor's address arithmetic: where each byte of a glyph lies, which byte and bit a
 * pointer position names, which address each memory-view cell shows, and how far the column, glyph
 * and page steps move. Two helpers build an EditorState in the ordinary layout or in
 * SubtitleLayout, and each data-driven test passes it to one layout function and compares the
 * result. In the ordinary layout a glyph is stored column by column, each column holding height
 * bytes. In the subtitle layout a glyph is 2 bytes wide and 18 rows high, stored row by row. A
 * final test shows that these sums wrap around the signed 32-bit range.
 */
#include "core/editorlayout.h"
#include "core/glyphs/glyphmodel.h"
#include "core/glyphs/wrappedaddress.h"

#include <QTest>

#include <cstdint>
#include <limits>
#include <vector>

using namespace kavrel;

// The offsets of glyph bytes, editor pixels, memory-view cells and steps
// that the editor state gives in both layouts.
class EditorLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void ordinaryBytesRunDownEachColumn_data();
    void ordinaryBytesRunDownEachColumn();
    void subtitleBytesRunAlongEachRow_data();
    void subtitleBytesRunAlongEachRow();
    void glyphBytesFollowEachOther_data();
    void glyphBytesFollowEachOther();
    void glyphByteCount_data();
    void glyphByteCount();
    void editorPointerNamesByteAndBit_data();
    void editorPointerNamesByteAndBit();
    void cellsRunDownEachColumnOfThePage_data();
    void cellsRunDownEachColumnOfThePage();
    void stepSizes_data();
    void stepSizes();
    void offsetsWrapAroundTheAddressRange();
};

namespace {

constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

// Width counts bytes across a glyph (8 pixels each), height counts rows, and symbol is the address
// of the glyph's first byte.
EditorState Ordinary(std::int32_t width, std::int32_t height, std::int32_t symbol = 0)
{
    EditorState state;
    state.GlyphWidth = width;
    state.GlyphHeight = height;
    state.SymbolAddress = symbol;
    return state;
}

// Width and height deliberately far from 2 x 18: the subtitle glyph ignores them.
EditorState Subtitle(std::int32_t symbol, std::int32_t width = 4, std::int32_t height = 42)
{
    EditorState state = Ordinary(width, height, symbol);
    state.LayoutMode = SubtitleLayout;
    return state;
}

} // namespace

void EditorLayoutTest::ordinaryBytesRunDownEachColumn_data()
{
    QTest::addColumn<std::int32_t>("width");
    QTest::addColumn<std::int32_t>("height");
    QTest::addColumn<std::int32_t>("symbol");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<std::int32_t>("offset");

    // In the ordinary layout offset = symbol + column × height + row, so column 1, row 5 at height
    // 20 gives 1000 + 20 + 5 = 1025.
    QTest::newRow("row 5 of the right half") << 2 << 20 << 1000 << 1 << 5 << 1025;
    QTest::newRow("first byte") << 2 << 20 << 1000 << 0 << 0 << 1000;
    QTest::newRow("last byte of column 0") << 2 << 20 << 1000 << 0 << 19 << 1019;
    QTest::newRow("top of column 1") << 2 << 20 << 1000 << 1 << 0 << 1020;
    QTest::newRow("32 pixels, height 34, last byte") << 4 << 34 << 0 << 3 << 33 << 135;
    QTest::newRow("custom height 42") << 1 << 42 << 100 << 0 << 41 << 141;
    // 397056 + 2 × 19 + 7: two full columns of 19 bytes come before row 7 of column 2.
    QTest::newRow("height 19, column 2") << 3 << 19 << 397056 << 2 << 7 << 397056 + 38 + 7;
    // Negative addresses follow the same sum: -10 + 0 × 20 + 5 = -5.
    QTest::newRow("below zero") << 1 << 20 << -10 << 0 << 5 << -5;
}

void EditorLayoutTest::ordinaryBytesRunDownEachColumn()
{
    QFETCH(std::int32_t, width);
    QFETCH(std::int32_t, height);
    QFETCH(std::int32_t, symbol);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(std::int32_t, offset);
    QCOMPARE(GlyphByteOffset(Ordinary(width, height, symbol), column, row), offset);
}

void EditorLayoutTest::subtitleBytesRunAlongEachRow_data()
{
    QTest::addColumn<std::int32_t>("symbol");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<std::int32_t>("offset");

    // In the subtitle layout offset = symbol + row × 2 + column, so the right byte of row 5 is
    // 1000 + 10 + 1 = 1011.
    QTest::newRow("row 5, right byte") << 1000 << 1 << 5 << 1011;
    QTest::newRow("row 5, left byte") << 1000 << 0 << 5 << 1010;
    QTest::newRow("first byte") << 1000 << 0 << 0 << 1000;
    QTest::newRow("second byte is the right half of row 0") << 1000 << 1 << 0 << 1001;
    QTest::newRow("last row, left byte") << 1000 << 0 << 17 << 1034;
    QTest::newRow("last byte") << 1000 << 1 << 17 << 1035;
}

void EditorLayoutTest::subtitleBytesRunAlongEachRow()
{
    QFETCH(std::int32_t, symbol);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(std::int32_t, offset);
    QCOMPARE(GlyphByteOffset(Subtitle(symbol), column, row), offset);
    // Other width and height fields give the same offsets, which shows the subtitle layout ignores
    // them.
    QCOMPARE(GlyphByteOffset(Subtitle(symbol, 1, 36), column, row), offset);
}

void EditorLayoutTest::glyphBytesFollowEachOther_data()
{
    QTest::addColumn<bool>("subtitle");
    QTest::addColumn<std::int32_t>("width");
    QTest::addColumn<std::int32_t>("height");

    // Each ordinary width from 1 to 4 bytes is paired with a spread of heights, and then the one
    // subtitle shape is added.
    for (const std::int32_t width : {1, 2, 3, 4}) {
        for (const std::int32_t height : {6, 19, 20, 24, 34, 36, 42})
            QTest::addRow("ORD %d x %d", width * 8, height) << false << width << height;
    }
    QTest::newRow("SUB") << true << 1 << 36;
}

// Walking a glyph in its storage order visits every one of its bytes once,
// in address order: column by column in ORD, row by row in SUB.
void EditorLayoutTest::glyphBytesFollowEachOther()
{
    QFETCH(bool, subtitle);
    QFETCH(std::int32_t, width);
    QFETCH(std::int32_t, height);
    const std::int32_t symbol = 5000;
    const EditorState state = subtitle ? Subtitle(symbol) : Ordinary(width, height, symbol);

    std::vector<std::int32_t> visited;
    if (subtitle) {
        for (int row = 0; row < SubtitleRows; ++row) {
            for (int column = 0; column < SubtitleWidthBytes; ++column)
                visited.push_back(GlyphByteOffset(state, column, row));
        }
    } else {
        for (int column = 0; column < width; ++column) {
            for (int row = 0; row < height; ++row)
                visited.push_back(GlyphByteOffset(state, column, row));
        }
    }

    // The walk must cover exactly ByteCount bytes, and the i-th one visited must lie at symbol +
    // i, so no byte is skipped or counted twice.
    QCOMPARE(static_cast<int>(visited.size()), state.Geometry().ByteCount());
    for (std::size_t i = 0; i < visited.size(); ++i)
        QCOMPARE(visited[i], symbol + static_cast<std::int32_t>(i));
}

void EditorLayoutTest::glyphByteCount_data()
{
    QTest::addColumn<bool>("subtitle");
    QTest::addColumn<std::int32_t>("width");
    QTest::addColumn<std::int32_t>("height");
    QTest::addColumn<std::int32_t>("count");

    // Ordinary glyphs take width × height bytes, for example 3 × 19 = 57.
    QTest::newRow("ORD 8 x 20") << false << 1 << 20 << 20;
    QTest::newRow("ORD 16 x 20") << false << 2 << 20 << 40;
    QTest::newRow("ORD 24 x 19") << false << 3 << 19 << 57;
    QTest::newRow("ORD 32 x 42") << false << 4 << 42 << 168;
    // A subtitle glyph always takes 36 bytes, 2 per row over 18 rows, whatever its width and
    // height fields say.
    QTest::newRow("SUB with width 1, height 36") << true << 1 << 36 << 36;
    QTest::newRow("SUB with width 4, height 42") << true << 4 << 42 << 36;
    QTest::newRow("SUB with width 1, height 6") << true << 1 << 6 << 36;
}

void EditorLayoutTest::glyphByteCount()
{
    QFETCH(bool, subtitle);
    QFETCH(std::int32_t, width);
    QFETCH(std::int32_t, height);
    QFETCH(std::int32_t, count);
    const EditorState state = subtitle ? Subtitle(0, width, height) : Ordinary(width, height);
    QCOMPARE(state.Geometry().ByteCount(), count);
}

void EditorLayoutTest::editorPointerNamesByteAndBit_data()
{
    QTest::addColumn<bool>("subtitle");
    QTest::addColumn<std::int32_t>("width");
    QTest::addColumn<std::int32_t>("height");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<std::int32_t>("byte");
    QTest::addColumn<std::int32_t>("bit");

    // All at SymbolAddress 1000.
    QTest::newRow("ORD 16 x 20 at (70, 41)") << false << 2 << 20 << 70 << 41 << 1025 << 0;
    QTest::newRow("SUB at (70, 41)") << true << 1 << 36 << 70 << 41 << 1011 << 0;
    QTest::newRow("ORD top left") << false << 1 << 20 << 0 << 0 << 1000 << 0;
    // x 63 is glyph pixel 7, the last bit of byte column 0, so bits count from the left edge of
    // each byte.
    QTest::newRow("ORD right edge of the first square row") << false << 1 << 20 << 63 << 7 << 1000 << 7;
    QTest::newRow("ORD second column, second row") << false << 2 << 20 << 64 << 8 << 1021 << 0;
    QTest::newRow("ORD 16 x 20 bottom right") << false << 2 << 20 << 127 << 159 << 1039 << 7;
    // x 255 is glyph pixel 31, which is column 3, bit 7; y 335 is row 41; together they give 1000
    // + 3 × 42 + 41.
    QTest::newRow("ORD 32 x 42 bottom right") << false << 4 << 42 << 255 << 335 << 1000 + 126 + 41 << 7;
    QTest::newRow("ORD bit 3 of row 2") << false << 1 << 19 << 31 << 23 << 1002 << 3;
    QTest::newRow("SUB last row, left byte") << true << 1 << 36 << 0 << 136 << 1034 << 0;
    QTest::newRow("SUB bottom right") << true << 1 << 36 << 127 << 143 << 1035 << 7;
    // The row is kept in 8 bits, as the grid never reaches 256 rows.
    QTest::newRow("row past 255 wraps") << false << 1 << 20 << 0 << 8 * 257 << 1001 << 0;
}

void EditorLayoutTest::editorPointerNamesByteAndBit()
{
    QFETCH(bool, subtitle);
    QFETCH(std::int32_t, width);
    QFETCH(std::int32_t, height);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(std::int32_t, byte);
    QFETCH(std::int32_t, bit);
    const std::int32_t symbol = 1000;
    const EditorState state = subtitle ? Subtitle(symbol, width, height) : Ordinary(width, height, symbol);
    const EditorHit hit = EditorPointerToByte(state, x, y);
    QCOMPARE(hit.ByteAddress, byte);
    QCOMPARE(hit.Bit, bit);
}

void EditorLayoutTest::cellsRunDownEachColumnOfThePage_data()
{
    QTest::addColumn<std::int32_t>("page");
    QTest::addColumn<std::int32_t>("height");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<std::int32_t>("address");

    // A page shows 6 rows of 16 columns, filled down each column first: address = page + (column ×
    // 6 + row) × height, so column 2, row 3 gives (12 + 3) × 20 = 300.
    QTest::newRow("column 2, row 3 of page 0") << 0 << 20 << 2 << 3 << 300;
    QTest::newRow("default page, column 0, row 1") << 397056 << 20 << 0 << 1 << 397076;
    QTest::newRow("first cell is the page") << 397056 << 20 << 0 << 0 << 397056;
    // Column 15, row 5 is the 96th and last cell: (90 + 5) × 20.
    QTest::newRow("last cell of page 0") << 0 << 20 << 15 << 5 << 95 * 20;
    QTest::newRow("top of column 1, height 36") << 397056 << 36 << 1 << 0 << 397056 + 6 * 36;
    QTest::newRow("height 19, row 5") << 1000 << 19 << 0 << 5 << 1095;
    QTest::newRow("page below zero") << -1920 << 20 << 0 << 1 << -1900;
}

void EditorLayoutTest::cellsRunDownEachColumnOfThePage()
{
    QFETCH(std::int32_t, page);
    QFETCH(std::int32_t, height);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(std::int32_t, address);
    EditorState state = Ordinary(1, height);
    state.PageAddress = page;
    QCOMPARE(CellAddress(state, column, row), address);
    // The layout plays no part in the memory view.
    state.LayoutMode = SubtitleLayout;
    QCOMPARE(CellAddress(state, column, row), address);
}

void EditorLayoutTest::stepSizes_data()
{
    QTest::addColumn<bool>("subtitle");
    QTest::addColumn<std::int32_t>("width");
    QTest::addColumn<std::int32_t>("height");
    QTest::addColumn<std::int32_t>("column");
    QTest::addColumn<std::int32_t>("glyph");
    QTest::addColumn<std::int32_t>("page");

    // The column step is the height, the glyph step is width × height, and the page step is 96
    // cells × height; PageByteCount must equal the page step in every row.
    QTest::newRow("ORD 8 x 20") << false << 1 << 20 << 20 << 20 << 1920;
    QTest::newRow("ORD 16 x 20") << false << 2 << 20 << 20 << 40 << 1920;
    QTest::newRow("ORD 32 x 34") << false << 4 << 34 << 34 << 136 << 3264;
    QTest::newRow("ORD 24 x 19") << false << 3 << 19 << 19 << 57 << 1824;
    // 96 × 42 = 4032, the largest page here since 42 is the tallest height tested.
    QTest::newRow("ORD 8 x 42, the largest page") << false << 1 << 42 << 42 << 42 << 4032;
    // The subtitle layout steps by the width and height fields.
    QTest::newRow("SUB with the default custom height") << true << 1 << 36 << 36 << 36 << 3456;
    QTest::newRow("SUB with height 20") << true << 1 << 20 << 20 << 20 << 1920;
}

void EditorLayoutTest::stepSizes()
{
    QFETCH(bool, subtitle);
    QFETCH(std::int32_t, width);
    QFETCH(std::int32_t, height);
    QFETCH(std::int32_t, column);
    QFETCH(std::int32_t, glyph);
    QFETCH(std::int32_t, page);
    const EditorState state = subtitle ? Subtitle(0, width, height) : Ordinary(width, height);
    QCOMPARE(ColumnStep(state), column);
    QCOMPARE(GlyphStep(state), glyph);
    QCOMPARE(PageStep(state), page);
    QCOMPARE(PageByteCount(state), page);
}

// Offsets near the ends of the 32-bit range wrap instead of overflowing.
void EditorLayoutTest::offsetsWrapAroundTheAddressRange()
{
    const EditorState ordinary = Ordinary(2, 20, Max32);
    // Max32 + 1 × 20 + 5 carries past the top of the range and lands at Min32 + 24.
    QCOMPARE(GlyphByteOffset(ordinary, 1, 5), Min32 + 24);
    QCOMPARE(EditorPointerToByte(ordinary, 70, 41).ByteAddress, Min32 + 24);
    // Max32 + 17 × 2 + 1 = Max32 + 35, which wraps to Min32 + 34.
    QCOMPARE(GlyphByteOffset(Subtitle(Max32), 1, 17), Min32 + 34);
    QCOMPARE(EditorPointerToByte(Subtitle(Max32), 127, 143).ByteAddress, Min32 + 34);

    EditorState page = Ordinary(1, 42);
    page.PageAddress = Max32;
    // Max32 + 95 × 42 wraps to Min32 + 95 × 42 - 1.
    QCOMPARE(CellAddress(page, 15, 5), Min32 + 95 * 42 - 1);
    page.PageAddress = Min32;
    // Going back one page of 4032 bytes from Min32 wraps to Max32 - 4031; the step is negated as a
    // 64-bit value, so the negation itself cannot overflow.
    QCOMPARE(AddWrapped(page.PageAddress, -std::int64_t{PageStep(page)}), Max32 - 4031);

    const EditorState wide = Ordinary(4, 42, Min32);
    // Going back one glyph of 4 × 42 = 168 bytes from Min32 gives Max32 - 167.
    QCOMPARE(AddWrapped(wide.SymbolAddress, -std::int64_t{GlyphStep(wide)}), Max32 - 167);
    // Going forward one column of 42 bytes from Max32 gives Min32 + 41.
    QCOMPARE(AddWrapped(Max32, ColumnStep(wide)), Min32 + 41);
}

QTEST_GUILESS_MAIN(EditorLayoutTest)
#include "tst_editorlayout.moc"
