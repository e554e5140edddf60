// The render preview: each character's glyph as the image holds it beside
// the rendered one, with clipped and missing characters marked.

#include "views/drawingsurface.h"
#include "views/renderpreview.h"

#include <QTest>

using namespace kavrel;

namespace {

// Sets one pixel per row, at column (y + shift) % width, so each shift gives a different glyph;
// for example, with width 8 and shift 3, row 6 lands on column 1 after wrapping.
GlyphBitmap Diagonal(int width, int height, int shift)
{
    GlyphBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        bitmap.SetPixel((y + shift) % width, y, true);
    return bitmap;
}

// Characters that are in turn drawn, clipped and missing.
RenderBatch MadeBatch(int count)
{
    RenderBatch batch;
    for (int i = 0; i < count; ++i) {
        RenderItem item;
        item.Character = char32_t(U'A' + i);
        item.Current = Diagonal(8, 10, i);
        // The rendered glyph is shifted 3 columns from the current one, so a preview that drew the
        // same bitmap in both slots would fail the pixel check.
        item.Rendered.Bitmap = Diagonal(8, 10, i + 3);
        item.Rendered.Clipped = i % 3 == 1;
        item.Rendered.Missing = i % 3 == 2;
        // A missing character gets a blank bitmap of the same 8 by 10 size, so its slot keeps the
        // same dimensions.
        if (item.Rendered.Missing)
            item.Rendered.Bitmap = GlyphBitmap(8, 10);
        batch.Items.push_back(item);
    }
    return batch;
}

// Returns an empty string when every pixel in the slot matches, otherwise the first mismatching
// position, so a QCOMPARE against an empty QString prints where it failed. Slot pixel x maps to
// glyph column x / scale; with scale 3, slot columns 0 to 2 all read glyph column 0.
QString CheckGlyph(const QImage& picture, const QRect& slot, const GlyphBitmap& glyph, int scale)
{
    for (int y = 0; y < slot.height(); ++y) {
        for (int x = 0; x < slot.width(); ++x) {
            const QRgb expected = glyph.Pixel(x / scale, y / scale) ? clBlack : clWhite;
            // Masking with 0xFFFFFF drops the alpha byte, so only the RGB value is compared.
            if ((picture.pixel(slot.x() + x, slot.y() + y) & 0xFFFFFF) != expected)
                return QStringLiteral("pixel %1,%2 of the slot at %3,%4").arg(x).arg(y).arg(slot.x()).arg(slot.y());
        }
    }
    return QString();
}

} // namespace

class RenderPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void showsBothGlyphsOfEveryCharacter_data();
    void showsBothGlyphsOfEveryCharacter();
    void marksClippedAndMissing();
    void entriesDoNotOverlap();
    void emptyRenderGivesNoPicture();
};

// Scales 1 and 3 cover both unscaled drawing and the integer division in CheckGlyph.
void RenderPreviewTest::showsBothGlyphsOfEveryCharacter_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("1") << 1;
    QTest::newRow("3") << 3;
}

void RenderPreviewTest::showsBothGlyphsOfEveryCharacter()
{
    QFETCH(int, scale);
    const RenderBatch batch = MadeBatch(9);
    const QImage picture = DrawRenderPreview(batch, scale);
    QVERIFY(!picture.isNull());
    for (int i = 0; i < 9; ++i) {
        const RenderItem& item = batch.Items.at(std::size_t(i));
        const RenderPreviewEntry entry = PreviewEntryOf(batch, i, scale);
        QCOMPARE(entry.Current.size(), QSize(8 * scale, 10 * scale));
        QVERIFY(picture.rect().contains(entry.Rendered));
        QCOMPARE(CheckGlyph(picture, entry.Current, item.Current, scale), QString());
        // A missing character's rendered slot is painted as a marker rather than a glyph, so only
        // its current glyph is compared.
        if (!item.Rendered.Missing)
            QCOMPARE(CheckGlyph(picture, entry.Rendered, item.Rendered.Bitmap, scale), QString());
    }
    // The ninth character starts the second row.
    QVERIFY(PreviewEntryOf(batch, 8, scale).Current.top() > PreviewEntryOf(batch, 7, scale).Current.bottom());
}

void RenderPreviewTest::marksClippedAndMissing()
{
    const RenderBatch batch = MadeBatch(3);
    const QImage picture = DrawRenderPreview(batch, 2);
    const auto colourAt = [&](QPoint point) { return picture.pixel(point) & 0xFFFFFF; };
    const QRect drawn = PreviewEntryOf(batch, 0, 2).Rendered;
    const QRect clipped = PreviewEntryOf(batch, 1, 2).Rendered;
    const QRect missing = PreviewEntryOf(batch, 2, 2).Rendered;
    // The clipped frame lies one pixel outside the rendered slot, at both the top-left and
    // bottom-right corners.
    QCOMPARE(colourAt(clipped.topLeft() - QPoint(1, 1)), ClippedFrameColour);
    QCOMPARE(colourAt(clipped.bottomRight() + QPoint(1, 1)), ClippedFrameColour);
    // Character 0 is drawn normally and must have no such frame.
    QVERIFY(colourAt(drawn.topLeft() - QPoint(1, 1)) != ClippedFrameColour);
    for (const QPoint point : {missing.topLeft(), missing.center(), missing.bottomRight()})
        QCOMPARE(colourAt(point), clSilver);
}

// Growing each rect by one pixel before the intersection test requires a gap of at least one pixel
// between any two slots. The message index is a, where even values are the Current slot of
// character a / 2 and odd values are its Rendered slot.
void RenderPreviewTest::entriesDoNotOverlap()
{
    const RenderBatch batch = MadeBatch(12);
    QList<QRect> places;
    for (int i = 0; i < 12; ++i)
        places << PreviewEntryOf(batch, i, 1).Current << PreviewEntryOf(batch, i, 1).Rendered;
    for (int a = 0; a < places.size(); ++a) {
        for (int b = a + 1; b < places.size(); ++b)
            QVERIFY2(!places.at(a).adjusted(-1, -1, 1, 1).intersects(places.at(b)), qPrintable(QString::number(a)));
    }
}

void RenderPreviewTest::emptyRenderGivesNoPicture()
{
    // An empty batch yields a null image rather than a blank one.
    QVERIFY(DrawRenderPreview(RenderBatch(), 2).isNull());
}

QTEST_MAIN(RenderPreviewTest)
#include "tst_renderpreview.moc"
