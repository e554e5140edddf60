/*
 * Builds the sheet export and import dialog from a SheetChoice and reads one back through Choice.
 * The constructor fills the controls from the initial choice, shows the format rows only when the
 * choice offers formats, and keeps their enabled states in step with the format and label choices.
 * Choice rebuilds a SheetChoice from the controls.
 */
#include "ui/sheetdialog.h"

#include "pictures/fontsheet.h"
#include "ui/windowplacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

namespace kavrel {

namespace {

QSpinBox* MakeBox(QWidget* parent, QAnyStringView name, int lowest, int highest, int value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(lowest, highest);
    box->setValue(value);
    return box;
}

} // namespace

SheetDialog::SheetDialog(QWidget* parent, const QString& title, const SheetChoice& initial)
    : QDialog(parent)
{
    setWindowTitle(title);
    // The count's top is the initial MaxCount but at least 1, so the box never gets an empty
    // range; QSpinBox clamps a Count outside the range.
    CountBox = MakeBox(this, "CountBox", 1, std::max(1, initial.MaxCount), initial.Count);
    ColumnsBox = MakeBox(this, "ColumnsBox", 1, FontSheet::DefaultCount, initial.Columns);
    ScaleBox = MakeBox(this, "ScaleBox", 1, FontSheet::MaxScale, initial.Scale);
    FormatBox = new QComboBox(this);
    // In the order of FontFormat, after the sheet.
    FormatBox->addItems({tr("PNG sheet"), tr("BDF font"), tr("PSF 2 console font"), tr("PSF 1 console font"),
                         tr("C source")});
    // Index 0 is the sheet and each FontFormat sits one place after its value, so a Font of value
    // 0 selects index 1.
    FormatBox->setCurrentIndex(initial.Font ? int(*initial.Font) + 1 : 0);
    FirstCodeBox = MakeBox(this, "FirstCodeBox", 0, int(CharacterMap::LastCodePoint), int(initial.FirstCode));
    FirstCodeBox->setDisplayIntegerBase(16);
    FirstCodeBox->setPrefix(QStringLiteral("0x"));
    LabelsBox = new QCheckBox(tr("Code and c&haracter above each glyph"), this);
    LabelsBox->setChecked(initial.Labels);
    // Columns, scale and labels lay out a sheet; a font file has none of
    // them, but its first code, which labels take too.
    const auto formatChanged = [this] {
        const bool sheet = FormatBox->currentIndex() == 0;
        ColumnsBox->setEnabled(sheet);
        ScaleBox->setEnabled(sheet);
        LabelsBox->setEnabled(sheet);
        // For a sheet the first code stays editable only while labels are on, since only labels
        // use it there.
        FirstCodeBox->setEnabled(!sheet || LabelsBox->isChecked());
    };
    connect(FormatBox, &QComboBox::currentIndexChanged, this, formatChanged);
    connect(LabelsBox, &QCheckBox::toggled, this, formatChanged);
    // Run once so the enabled states match the initial choice before any signal fires.
    formatChanged();
    m_offersFormats = initial.OffersFormats;

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("C&ancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QFormLayout(this);
    // The most there is room for up to the end of the image, so the user
    // need not find it by typing.
    layout->addRow(tr("&Glyphs (at most %1):").arg(CountBox->maximum()), CountBox);
    layout->addRow(tr("&Columns:"), ColumnsBox);
    layout->addRow(tr("&Scale:"), ScaleBox);
    if (initial.OffersFormats) {
        layout->addRow(tr("&Format:"), FormatBox);
        layout->addRow(tr("Labels:"), LabelsBox);
        layout->addRow(tr("Co&de of the first glyph:"), FirstCodeBox);
    } else {
        FormatBox->hide();
        FirstCodeBox->hide();
        LabelsBox->hide();
    }
    layout->addRow(buttons);
    LeaveRoomForTitle(*this);
}

SheetChoice SheetDialog::Choice() const
{
    // MaxCount comes back from the count box's maximum, so it is at least 1 even when the initial
    // one was 0.
    SheetChoice choice{CountBox->value(), CountBox->maximum(), ColumnsBox->value(), ScaleBox->value()};
    choice.OffersFormats = m_offersFormats;
    if (m_offersFormats)
        choice.Font = FormatBox->currentIndex() > 0 ? std::optional(FontFormat(FormatBox->currentIndex() - 1)) : std::nullopt;
    choice.FirstCode = FirstCodeBox->value();
    // Labels hold only for a PNG sheet in a dialog that offers formats; a checked box that is
    // hidden or disabled counts as unchecked.
    choice.Labels = m_offersFormats && !choice.Font && LabelsBox->isChecked();
    return choice;
}

} // namespace kavrel
