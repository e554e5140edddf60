// Edit > Glyphs from the main window: an operation on a run of glyphs is one
// write and one undo entry, Undo restores every byte, and the preview writes
// nothing.

#include "windowfixture.h"

#include "core/glyphs/glyphops.h"
#include "core/glyphs/hexaddress.h"
#include "ui/tools/glyphopsdialog.h"
#include "ui/tools/previewwrite.h"
#include "ui/undoactions.h"
#include "ui/undohistory.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace kavrel;
using namespace kavrel::uitest;

// Lets GlyphOpChoice serve as a QTest data column type.
Q_DECLARE_METATYPE(kavrel::GlyphOpChoice)

class GlyphOpsWindowTest : public QObject, private WindowTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void operationIsOneUndoEntry_data();
    void operationIsOneUndoEntry();
    void relocationOverlapsAsMemmove_data();
    void relocationOverlapsAsMemmove();
    void runShiftedDownThenEmboldenedTakesTwoUndos();
    void previewWritesNothing();
    void enterPreviewsAndWritesNothing_data();
    void enterPreviewsAndWritesNothing();
    void countSaysGlyphOrGlyphs_data();
    void countSaysGlyphOrGlyphs();
    void refusesWhatItCannotWrite_data();
    void refusesWhatItCannotWrite();

private:
    // Opens the dialog on the current glyph with `choice` and `count` glyphs.
    GlyphOpsDialog* OpenDialog(GlyphOpChoice choice, int count);
    // Clicks the panel's Write button the way a user would, so the dialog's own checks and
    // warnings run.
    void Write(GlyphOpsDialog* dialog);
};

namespace {

constexpr int GlyphBytes = 20; // 8 x 20, the window's start geometry

// Narrows the offset to 32 bits for the core's formatter. The undo texts are compared against this
// same string.
QString Hex(std::int64_t offset)
{
    return QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(offset)));
}

// The bytes the core's operation leaves in `image` for a run at `at`.
QByteArray Transformed(const QByteArray& image, std::int64_t at, int count, const GlyphGeometry& geometry,
                       const GlyphOp& op)
{
    // Widens count before multiplying, so the byte length is computed in qsizetype rather than
    // int.
    const qsizetype length = qsizetype{count} * geometry.ByteCount();
    const auto* first = reinterpret_cast<const std::uint8_t*>(image.constData() + at);
    // TransformRun takes a list of operations; a single op is passed as a one-element span.
    const std::vector<std::uint8_t> after =
        TransformRun(geometry, std::span(first, static_cast<std::size_t>(length)), count, std::span(&op, 1));
    // Copies the whole image and replaces only the run's bytes, so every byte outside the run is
    // expected to be unchanged.
    QByteArray result = image;
    result.replace(at, length, QByteArray(reinterpret_cast<const char*>(after.data()), length));
    return result;
}

} // namespace

void GlyphOpsWindowTest::init()
{
    SetUp();
}

void GlyphOpsWindowTest::cleanup()
{
    TearDown();
}

// GlyphOpsClick opens the dialog for the choice. Null is returned when no dialog is shown, so
// QVERIFY(dialog) catches a refusal. The count is set only after the dialog is open.
GlyphOpsDialog* GlyphOpsWindowTest::OpenDialog(GlyphOpChoice choice, int count)
{
    m_window->GlyphOpsClick(choice);
    GlyphOpsDialog* dialog = m_window->GlyphOpsWindow();
    if (!dialog || !dialog->isVisible())
        return nullptr;
    dialog->CountBox->setValue(count);
    return dialog;
}

void GlyphOpsWindowTest::Write(GlyphOpsDialog* dialog)
{
    QTest::mouseClick(dialog->Panel->WriteButton, Qt::LeftButton);
}

// The entry column holds %1 for the run's hex address, which the test fills in from DefaultPage.
void GlyphOpsWindowTest::operationIsOneUndoEntry_data()
{
    QTest::addColumn<GlyphOpChoice>("choice");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("amount");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<bool>("subtitle");
    QTest::addColumn<QString>("entry");
    QTest::newRow("shift down 64") << GlyphOpChoice::ShiftDown << 64 << 1 << false << false
                                   << QStringLiteral("Shift Down, 64 glyphs at %1");
    QTest::newRow("shift up 3 wrapped") << GlyphOpChoice::ShiftUp << 5 << 3 << true << false
                                        << QStringLiteral("Shift Up, 5 glyphs at %1");
    QTest::newRow("shift right subtitle") << GlyphOpChoice::ShiftRight << 4 << 2 << false << true
                                          << QStringLiteral("Shift Right, 4 glyphs at %1");
    QTest::newRow("bold one glyph") << GlyphOpChoice::Bold << 1 << 1 << false << false
                                    << QStringLiteral("Bold, 1 glyph at %1");
    QTest::newRow("flip subtitle") << GlyphOpChoice::FlipHorizontal << 3 << 1 << false << true
                                   << QStringLiteral("Flip Horizontally, 3 glyphs at %1");
    QTest::newRow("thin") << GlyphOpChoice::Thin << 8 << 1 << false << false
                          << QStringLiteral("Thin, 8 glyphs at %1");
}

void GlyphOpsWindowTest::operationIsOneUndoEntry()
{
    QFETCH(GlyphOpChoice, choice);
    QFETCH(int, count);
    QFETCH(int, amount);
    QFETCH(bool, wrap);
    QFETCH(bool, subtitle);
    QFETCH(QString, entry);
    // Switches to subtitle layout before reading the geometry, so the expected bytes use the
    // geometry the write will use.
    if (subtitle)
        Toggle(m_window->CheckBox1);
    const GlyphGeometry geometry = m_window->State().Geometry();
    GlyphOpsDialog* dialog = OpenDialog(choice, count);
    QVERIFY(dialog);
    dialog->AmountBox->setValue(amount);
    dialog->WrapBox->setChecked(wrap);
    // Counts entries before the write, so the check below is relative to whatever history SetUp
    // left.
    const int entriesBefore = m_window->History().Stack().count();
    Write(dialog);
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());

    GlyphOp op;
    const GlyphOpKind kinds[] = {GlyphOpKind::ShiftUp, GlyphOpKind::ShiftDown, GlyphOpKind::ShiftLeft,
                                 GlyphOpKind::ShiftRight, GlyphOpKind::FlipHorizontal, GlyphOpKind::FlipVertical,
                                 GlyphOpKind::Invert, GlyphOpKind::Bold, GlyphOpKind::Thin};
    // Indexed by the choice's integer value, so this matches only choices numbered 0 to 8 in this
    // order; every data row uses one of them.
    op.Kind = kinds[static_cast<int>(choice)];
    op.Amount = amount;
    op.Wrap = wrap;
    const QByteArray expected = Transformed(m_fixture->Original, DefaultPage, count, geometry, op);
    // Makes sure the operation changes some byte; otherwise a write that did nothing would still
    // match.
    QVERIFY(expected != m_fixture->Original);
    QCOMPARE(m_fixture->ImageBytes(), expected);
    // The whole run of up to 64 glyphs adds exactly one undo entry.
    QCOMPARE(m_window->History().Stack().count(), entriesBefore + 1);
    const UndoActions& actions = m_window->EditActions();
    QCOMPARE(actions.Undo->text(), QStringLiteral("Undo ") + entry.arg(Hex(DefaultPage)));
    QCOMPARE(m_fixture->CheckViews(), QString());

    actions.Undo->trigger();
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    // Undo keeps the entry on the stack, so the count is unchanged, and moves the index back by
    // one, which is what makes Redo possible.
    QCOMPARE(m_window->History().Stack().count(), entriesBefore + 1);
    QCOMPARE(m_window->History().Stack().index(), entriesBefore);
    QCOMPARE(m_fixture->CheckViews(), QString());
    actions.Redo->trigger();
    QCOMPARE(m_fixture->ImageBytes(), expected);
}

// Known bytes, not the core's answer: a copy keeps the source, a move clears
// what the target does not cover, either way round.
void GlyphOpsWindowTest::relocationOverlapsAsMemmove_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<int>("shift"); // target - source, in glyphs
    QTest::newRow("copy forward over itself") << false << 1;
    QTest::newRow("copy backward over itself") << false << -1;
    QTest::newRow("move forward over itself") << true << 1;
    QTest::newRow("move backward over itself") << true << -1;
    QTest::newRow("move far") << true << 10;
}

void GlyphOpsWindowTest::relocationOverlapsAsMemmove()
{
    QFETCH(bool, move);
    QFETCH(int, shift);
    constexpr int count = 3;
    // The target is shift glyphs of 20 bytes from DefaultPage. With shift -1 the target is
    // DefaultPage - 20, and the 60-byte run overlaps it by 40 bytes.
    const std::int64_t target = DefaultPage + std::int64_t{shift} * GlyphBytes;
    GlyphOpsDialog* dialog = OpenDialog(move ? GlyphOpChoice::MoveTo : GlyphOpChoice::CopyTo, count);
    QVERIFY(dialog);
    // Copy and Move take a target address instead of an amount.
    QVERIFY(dialog->TargetEdit->isEnabled());
    QVERIFY(!dialog->AmountBox->isEnabled());
    Type(dialog->TargetEdit, Hex(target));
    Write(dialog);
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());

    const QByteArray& original = m_fixture->Original;
    const QByteArray run = original.mid(DefaultPage, count * GlyphBytes);
    QByteArray expected = original;
    // A move first zeroes the whole source run, then writes the run at the target. For a forward
    // move of one glyph, only the first 20 source bytes are left zero.
    if (move)
        expected.replace(DefaultPage, run.size(), QByteArray(run.size(), '\0'));
    expected.replace(target, run.size(), run);
    QCOMPARE(m_fixture->ImageBytes(), expected);

    // One undo restores the relocation, including the cleared source.
    m_window->EditActions().Undo->trigger();
    QCOMPARE(m_fixture->ImageBytes(), original);
}

void GlyphOpsWindowTest::runShiftedDownThenEmboldenedTakesTwoUndos()
{
    GlyphOpsDialog* dialog = OpenDialog(GlyphOpChoice::ShiftDown, 64);
    QVERIFY(dialog);
    Write(dialog);
    // Snapshot after the first write, used both for comparison and as the second step's input.
    const QByteArray shifted = m_fixture->ImageBytes();
    dialog = OpenDialog(GlyphOpChoice::Bold, 64);
    QVERIFY(dialog);
    // The dialog's Down box corresponds to the op's Vertical flag set below.
    dialog->DownBox->setChecked(true);
    Write(dialog);
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());

    const GlyphGeometry geometry = m_window->State().Geometry();
    GlyphOp down{GlyphOpKind::ShiftDown};
    GlyphOp bold{GlyphOpKind::Bold};
    bold.Vertical = true;
    QCOMPARE(shifted, Transformed(m_fixture->Original, DefaultPage, 64, geometry, down));
    // The bold step is applied to the shifted bytes, so the two writes must compose in order.
    QCOMPARE(m_fixture->ImageBytes(), Transformed(shifted, DefaultPage, 64, geometry, bold));
    // Nothing outside the run changed.
    const qsizetype end = DefaultPage + 64 * GlyphBytes;
    QCOMPARE(m_fixture->ImageBytes().left(DefaultPage), m_fixture->Original.left(DefaultPage));
    QCOMPARE(m_fixture->ImageBytes().mid(end), m_fixture->Original.mid(end));

    m_window->EditActions().Undo->trigger();
    QCOMPARE(m_fixture->ImageBytes(), shifted);
    m_window->EditActions().Undo->trigger();
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    // Undo is disabled after two steps back, so the two writes made exactly two entries.
    QVERIFY(!m_window->EditActions().Undo->isEnabled());
}

void GlyphOpsWindowTest::previewWritesNothing()
{
    GlyphOpsDialog* dialog = OpenDialog(GlyphOpChoice::Invert, 3);
    QVERIFY(dialog);
    // Invert takes neither an amount nor a target.
    QVERIFY(!dialog->AmountBox->isEnabled());
    QVERIFY(!dialog->TargetEdit->isEnabled());
    QTest::mouseClick(dialog->Panel->PreviewButton, Qt::LeftButton);
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    // Preview added no history entry.
    QVERIFY(!m_window->EditActions().Undo->isEnabled());

    // Each glyph as it is and, to its right, inverted: the pixels of the
    // two halves of every entry are opposite.
    const QImage picture = dialog->Panel->PreviewPicture->pixmap().toImage();
    QVERIFY(!picture.isNull());
    // The preview is drawn at scale 2 with a 4-pixel gap, so glyph pixels are sampled every 2
    // screen pixels starting at 4. Each sample is compared with the point glyphWidth + gap to its
    // right: x 4 against x 24.
    const int scale = 2;
    const int gap = 2 * scale;
    const int glyphWidth = 8 * scale;
    int compared = 0;
    for (int y = gap; y < gap + 20 * scale; y += scale)
        for (int x = gap; x < gap + glyphWidth; x += scale) {
            const bool now = picture.pixelColor(x, y) == Qt::black;
            const bool after = picture.pixelColor(x + glyphWidth + gap, y) == Qt::black;
            QCOMPARE(after, !now);
            ++compared;
        }
    // 160 samples cover the full 8 by 20 glyph exactly once.
    QCOMPARE(compared, 8 * 20);
}

void GlyphOpsWindowTest::enterPreviewsAndWritesNothing_data()
{
    QTest::addColumn<GlyphOpChoice>("choice");
    QTest::addColumn<QString>("field");
    QTest::newRow("count") << GlyphOpChoice::Invert << QStringLiteral("count");
    QTest::newRow("shift amount") << GlyphOpChoice::ShiftDown << QStringLiteral("amount");
    QTest::newRow("target address") << GlyphOpChoice::MoveTo << QStringLiteral("target");
    QTest::newRow("operation list") << GlyphOpChoice::Clear << QStringLiteral("operation");
}

// Enter in any field is the default button's: Preview. Write is chosen
// only by itself.
void GlyphOpsWindowTest::enterPreviewsAndWritesNothing()
{
    QFETCH(GlyphOpChoice, choice);
    QFETCH(QString, field);
    GlyphOpsDialog* dialog = OpenDialog(choice, 4);
    QVERIFY(dialog);
    // Gives MoveTo a target ten glyphs on, past the 4-glyph run.
    if (choice == GlyphOpChoice::MoveTo)
        Type(dialog->TargetEdit, Hex(DefaultPage + 10 * GlyphBytes));
    // Preview is the dialog's default button, so Enter triggers it rather than Write.
    QVERIFY(dialog->Panel->PreviewButton->isDefault());
    QVERIFY(!dialog->Panel->WriteButton->isDefault());
    const QMap<QString, QWidget*> fields{{QStringLiteral("count"), dialog->CountBox},
                                         {QStringLiteral("amount"), dialog->AmountBox},
                                         {QStringLiteral("target"), dialog->TargetEdit},
                                         {QStringLiteral("operation"), dialog->OperationBox}};
    QWidget* target = fields.value(field);
    // Activating the dialog and focusing the field sends the key presses to that widget.
    dialog->activateWindow();
    target->setFocus();
    // Presses both the main Return key and the keypad Enter key.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(target, key);
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    QVERIFY(!m_window->EditActions().Undo->isEnabled());
    // Previewing leaves the dialog open.
    QVERIFY(dialog->isVisible());
    const QString result = dialog->Panel->ResultLabel->text();
    QVERIFY2(result.startsWith(QStringLiteral("Preview: %1, 4 glyphs at ").arg(GlyphOpChoiceName(choice))), qPrintable(result));
    QVERIFY(!dialog->Panel->PreviewPicture->pixmap().isNull());

    // Write writes, once.
    Write(dialog);
    QVERIFY(m_fixture->ImageBytes() != m_fixture->Original);
    // Exactly one entry in total: the two Enter presses recorded none, and the Write click
    // recorded one.
    QCOMPARE(m_window->History().Stack().count(), 1);
}

void GlyphOpsWindowTest::countSaysGlyphOrGlyphs_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("entry");
    QTest::newRow("one") << 1 << QStringLiteral("1 glyph") << QStringLiteral("Undo Invert, 1 glyph at %1");
    QTest::newRow("two") << 2 << QStringLiteral("2 glyphs") << QStringLiteral("Undo Invert, 2 glyphs at %1");
    QTest::newRow("back to one") << -1 << QStringLiteral("1 glyph") << QStringLiteral("Undo Invert, 1 glyph at %1");
}

void GlyphOpsWindowTest::countSaysGlyphOrGlyphs()
{
    QFETCH(int, count);
    QFETCH(QString, shown);
    QFETCH(QString, entry);
    // Opens with |count| + 4 glyphs, so for -1 the box starts at 5 and four Down presses bring it
    // to 1.
    GlyphOpsDialog* dialog = OpenDialog(GlyphOpChoice::Invert, std::abs(count) + 4);
    QVERIFY(dialog);
    // Typed, or stepped down from more, as a user would.
    if (count < 0) {
        dialog->CountBox->setFocus();
        for (int step = 0; step < 4; ++step)
            QTest::keyClick(dialog->CountBox, Qt::Key_Down);
    } else {
        dialog->CountBox->setValue(count);
    }
    // The spin box's text changes between "glyph" and "glyphs" with the value.
    QCOMPARE(dialog->CountBox->text(), shown);
    Write(dialog);
    QCOMPARE(m_window->EditActions().Undo->text(), entry.arg(Hex(DefaultPage)));
}

void GlyphOpsWindowTest::refusesWhatItCannotWrite_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("warning");
    QTest::newRow("not an address") << QStringLiteral("xyz") << QStringLiteral("\"xyz\" is not a hexadecimal address.");
    // 0x7FFF0 is 524272, and a 2-glyph run of 40 bytes would end at 524312, past the 524288-byte
    // image.
    QTest::newRow("past the end") << QStringLiteral("0007FFF0")
                                  << QStringLiteral("The run, or the place it goes to, reaches past the end of the "
                                                    "image (524288 bytes).");
}

void GlyphOpsWindowTest::refusesWhatItCannotWrite()
{
    QFETCH(QString, target);
    QFETCH(QString, warning);
    GlyphOpsDialog* dialog = OpenDialog(GlyphOpChoice::CopyTo, 2);
    QVERIFY(dialog);
    Type(dialog->TargetEdit, target);
    Write(dialog);
    // Exactly one warning, with that text.
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{warning});
    // A refused write changes no byte and records no undo entry.
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    QVERIFY(!m_window->EditActions().Undo->isEnabled());
}

// QTEST_MAIN runs every private slot. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(GlyphOpsWindowTest)
#include "tst_glyphopswindow.moc"
