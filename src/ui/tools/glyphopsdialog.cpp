/*
 * Runs the Glyph Operations dialog: one shift, flip, invert, bold, thin, clear, copy or move
 * applied to a run of glyphs from the current one, previewed and written through
 * PreviewWritePanel. Start sets the run's range and selects the operation; OperationChanged
 * enables only the fields the chosen operation reads. Plan turns the fields into a single RunStep,
 * has RunStepsSpan find the bytes the run and any target touch, checks them against the image size
 * and the span limit, reads them, applies the step with ApplyRunSteps and builds a preview of the
 * run where it ends up.
 */
#include "ui/tools/glyphopsdialog.h"

#include "core/glyphs/hexaddress.h"
#include "pictures/counttext.h"
#include "pictures/renderbatch.h"
#include "ui/dialogs.h"
#include "ui/tools/previewwrite.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace kavrel {

namespace {

// Addresses are shown as 32-bit offsets.
QString HexText(std::int64_t offset)
{
    return QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(offset)));
}

// Relies on the four shifts coming first in GlyphOpChoice, with ShiftRight last of them.
bool IsShift(GlyphOpChoice choice)
{
    return choice <= GlyphOpChoice::ShiftRight;
}

bool IsRelocation(GlyphOpChoice choice)
{
    return choice == GlyphOpChoice::CopyTo || choice == GlyphOpChoice::MoveTo;
}

// Maps a pixel choice onto its GlyphOpKind. Clear and the relocations fall through to Clear; Step
// never passes a relocation here.
GlyphOpKind KindOf(GlyphOpChoice choice)
{
    switch (choice) {
    case GlyphOpChoice::ShiftUp: return GlyphOpKind::ShiftUp;
    case GlyphOpChoice::ShiftDown: return GlyphOpKind::ShiftDown;
    case GlyphOpChoice::ShiftLeft: return GlyphOpKind::ShiftLeft;
    case GlyphOpChoice::ShiftRight: return GlyphOpKind::ShiftRight;
    case GlyphOpChoice::FlipHorizontal: return GlyphOpKind::FlipHorizontal;
    case GlyphOpChoice::FlipVertical: return GlyphOpKind::FlipVertical;
    case GlyphOpChoice::Invert: return GlyphOpKind::Invert;
    case GlyphOpChoice::Bold: return GlyphOpKind::Bold;
    case GlyphOpChoice::Thin: return GlyphOpKind::Thin;
    case GlyphOpChoice::Clear:
    case GlyphOpChoice::CopyTo:
    case GlyphOpChoice::MoveTo: break;
    }
    return GlyphOpKind::Clear;
}

// Each glyph of the run as the image holds it and as the operation leaves
// it, in the preview Render from Font draws.
RenderBatch PreviewBatch(const GlyphGeometry& geometry, int count, std::int64_t spanOffset, std::int64_t runAt,
                         std::span<const std::uint8_t> before, std::span<const std::uint8_t> after)
{
    RenderBatch batch;
    const auto glyphBytes = static_cast<std::size_t>(geometry.ByteCount());
    // Where the run starts inside before and after, which both begin at spanOffset: a run at
    // 0x1000 in a span from 0xF80 starts 128 bytes in.
    const auto first = static_cast<std::size_t>(runAt - spanOffset);
    for (int index = 0; index < count; ++index) {
        // Each glyph lies ByteCount bytes past the last: with 16-byte glyphs, glyph 3 starts at
        // first + 48.
        const std::size_t start = first + static_cast<std::size_t>(index) * glyphBytes;
        RenderItem item;
        item.Offset = runAt + static_cast<std::int64_t>(index) * geometry.ByteCount();
        item.Current = DecodeGlyph(geometry, before.subspan(start, glyphBytes));
        item.Rendered.Bitmap = DecodeGlyph(geometry, after.subspan(start, glyphBytes));
        batch.Items.push_back(std::move(item));
    }
    return batch;
}

} // namespace

// Menu text for each choice; OperationBox lists these in enum order, so an entry's index is its
// choice's value.
QString GlyphOpChoiceName(GlyphOpChoice choice)
{
    switch (choice) {
    case GlyphOpChoice::ShiftUp: return GlyphOpsDialog::tr("Shift Up");
    case GlyphOpChoice::ShiftDown: return GlyphOpsDialog::tr("Shift Down");
    case GlyphOpChoice::ShiftLeft: return GlyphOpsDialog::tr("Shift Left");
    case GlyphOpChoice::ShiftRight: return GlyphOpsDialog::tr("Shift Right");
    case GlyphOpChoice::FlipHorizontal: return GlyphOpsDialog::tr("Flip Horizontally");
    case GlyphOpChoice::FlipVertical: return GlyphOpsDialog::tr("Flip Vertically");
    case GlyphOpChoice::Invert: return GlyphOpsDialog::tr("Invert");
    case GlyphOpChoice::Bold: return GlyphOpsDialog::tr("Bold");
    case GlyphOpChoice::Thin: return GlyphOpsDialog::tr("Thin");
    case GlyphOpChoice::Clear: return GlyphOpsDialog::tr("Clear");
    case GlyphOpChoice::CopyTo: return GlyphOpsDialog::tr("Copy To");
    case GlyphOpChoice::MoveTo: return GlyphOpsDialog::tr("Move To");
    }
    return {};
}

GlyphOpsDialog::GlyphOpsDialog(const EditorState& state, Dialogs& dialogs, ImageWriter& writer, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_dialogs(dialogs)
    , m_writer(writer)
{
    setWindowTitle(tr("Glyph Operations"));
    CreateControls();
    connect(OperationBox, &QComboBox::currentIndexChanged, this, &GlyphOpsDialog::OperationChanged);
    connect(CountBox, &QSpinBox::valueChanged, this,
            [this](int count) { CountBox->setSuffix(OneOrMany(count, tr(" glyph"), tr(" glyphs"))); });
    connect(Panel, &PreviewWritePanel::CloseClicked, this, &QDialog::reject);
    // Sets the fields' enabled state for the first entry, as no index change has fired yet.
    OperationChanged();
}

void GlyphOpsDialog::CreateControls()
{
    RunLabel = new QLabel(this);
    CountBox = new QSpinBox(this);
    CountBox->setSuffix(tr(" glyph"));
    OperationBox = new QComboBox(this);
    // Entries follow the enum order, which Chosen and Start rely on when casting between index and
    // choice.
    for (int index = 0; index < GlyphOpChoiceCount; ++index)
        OperationBox->addItem(GlyphOpChoiceName(static_cast<GlyphOpChoice>(index)));
    AmountBox = new QSpinBox(this);
    // A shift moves by at least one pixel.
    AmountBox->setMinimum(1);
    AmountBox->setSuffix(tr(" px"));
    WrapBox = new QCheckBox(tr("Wrap pixels round to the other side"), this);
    DownBox = new QCheckBox(tr("Downwards instead of to the right"), this);
    TargetEdit = new QLineEdit(this);
    Panel = new PreviewWritePanel(m_state, m_dialogs, m_writer, [this] { return Plan(); }, this);

    auto* form = new QFormLayout;
    form->addRow(RunLabel, CountBox);
    form->addRow(tr("Operation:"), OperationBox);
    form->addRow(tr("By:"), AmountBox);
    form->addRow(QString(), WrapBox);
    form->addRow(QString(), DownBox);
    form->addRow(tr("To address:"), TargetEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Panel, 1);
}

void GlyphOpsDialog::Start(GlyphOpChoice choice)
{
    const GlyphGeometry geometry = m_state.Geometry();
    RunLabel->setText(tr("From the glyph at %1:").arg(HexText(m_state.SymbolAddress)));
    // Up to the last whole glyph of the image, and no more than one write holds.
    std::int64_t glyphs = 1;
    // Without a stream, or when its size cannot be read, the run is offered as one glyph.
    if (m_state.ImageStream)
        if (const auto size = m_state.ImageStream->Size())
            glyphs = (*size - m_state.SymbolAddress) / geometry.ByteCount();
    // At least 1, even when the current glyph reaches past the end, and no more glyphs than fit in
    // LargestRunStepsSpan.
    glyphs = std::clamp<std::int64_t>(glyphs, 1, LargestRunStepsSpan / geometry.ByteCount());
    CountBox->setRange(1, static_cast<int>(glyphs));
    // A shift can move by up to the larger of the cell's width and height.
    AmountBox->setMaximum(std::max(geometry.WidthPixels(), geometry.Height));
    // A typed target is kept between openings; only an empty field starts at the current glyph.
    if (TargetEdit->text().isEmpty())
        TargetEdit->setText(HexText(m_state.SymbolAddress));
    OperationBox->setCurrentIndex(static_cast<int>(choice));
    // The panel is cleared rather than previewed on opening.
    Panel->Clear();
}

GlyphOpChoice GlyphOpsDialog::Chosen() const
{
    return static_cast<GlyphOpChoice>(OperationBox->currentIndex());
}

void GlyphOpsDialog::OperationChanged()
{
    const GlyphOpChoice choice = Chosen();
    AmountBox->setEnabled(IsShift(choice));
    WrapBox->setEnabled(IsShift(choice));
    DownBox->setEnabled(choice == GlyphOpChoice::Bold || choice == GlyphOpChoice::Thin);
    TargetEdit->setEnabled(IsRelocation(choice));
}

std::optional<RunStep> GlyphOpsDialog::Step()
{
    const GlyphOpChoice choice = Chosen();
    if (IsRelocation(choice)) {
        // The whole text must be a hexadecimal address, and a negative one is refused too.
        const auto target = ParseExactHexAddress(TargetEdit->text().trimmed().toStdString());
        if (!target || *target < 0) {
            m_dialogs.ShowWarning(tr("\"%1\" is not a hexadecimal address.").arg(TargetEdit->text()));
            return std::nullopt;
        }
        // A relocation carries no pixel operation, only the target and a flag set for Move To
        // alone.
        return RunStep{std::nullopt, *target, choice == GlyphOpChoice::MoveTo};
    }
    GlyphOp op;
    op.Kind = KindOf(choice);
    op.Amount = AmountBox->value();
    op.Wrap = WrapBox->isChecked();
    op.Vertical = DownBox->isChecked();
    // Every other choice is a pixel operation; the amount, wrap and direction are copied whether
    // their fields are enabled or not.
    return RunStep{op};
}

std::optional<PlannedWrite> GlyphOpsDialog::Plan()
{
    if (!m_state.ImageStream)
        return std::nullopt;
    const std::optional<RunStep> step = Step();
    if (!step)
        return std::nullopt;
    const GlyphGeometry geometry = m_state.Geometry();
    const int count = CountBox->value();
    const std::int64_t at = m_state.SymbolAddress;
    // Bytes the run covers: 10 glyphs of 16 bytes give 160.
    const std::int64_t length = std::int64_t{count} * geometry.ByteCount();
    // The span covers the run and, for a relocation, its target too; the single step is passed as
    // a span of one.
    const ByteSpan span = RunStepsSpan(at, length, std::span(&*step, 1));
    const auto size = m_state.ImageStream->Size();
    if (!size) {
        m_dialogs.ShowWarning(tr("The size of the image cannot be read."));
        return std::nullopt;
    }
    // A negative start or a span ending past the image is refused; a span ending exactly at the
    // image's size is allowed.
    if (at < 0 || span.Offset + span.Length > *size) {
        m_dialogs.ShowWarning(tr("The run, or the place it goes to, reaches past the end of the image (%1).")
                                  .arg(CountText(*size, tr("%1 byte"), tr("%1 bytes"))));
        return std::nullopt;
    }
    // The limit is checked after the bounds; shifting by 20 bits gives it in MiB for the message.
    if (span.Length > LargestRunStepsSpan) {
        m_dialogs.ShowWarning(tr("The run and the place it goes to span more than %1 MiB.")
                                  .arg(LargestRunStepsSpan >> 20));
        return std::nullopt;
    }
    std::vector<std::uint8_t> before(static_cast<std::size_t>(span.Length));
    // Either all of the span is read into before or the plan is refused.
    if (!m_state.ImageStream->ReadExactly(span.Offset, before)) {
        m_dialogs.ShowWarning(tr("The image cannot be read."));
        return std::nullopt;
    }
    PlannedWrite planned;
    planned.Offset = span.Offset;
    // The changed bytes are written from span.Offset, where before was read.
    planned.Bytes = ApplyRunSteps(geometry, count, at, before, std::span(&*step, 1));
    // The run where it lies after the operation, as it was there and as it will be.
    planned.Glyphs = PreviewBatch(geometry, count, span.Offset, step->Pixels ? at : step->Target, before, planned.Bytes);
    // The same text names the undo entry and the summary.
    planned.Entry = tr("%1, %2 at %3").arg(GlyphOpChoiceName(Chosen()), GlyphCountText(count), HexText(at));
    planned.Summary = planned.Entry;
    return planned;
}

} // namespace kavrel
