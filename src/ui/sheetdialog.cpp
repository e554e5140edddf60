#include "ui/sheetdialog.h"

#include "pictures/fontsheet.h"

#include <QDialogButtonBox>
#include <QFormLayout>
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
    CountBox = MakeBox(this, "CountBox", 1, std::max(1, initial.MaxCount), initial.Count);
    ColumnsBox = MakeBox(this, "ColumnsBox", 1, FontSheet::DefaultCount, initial.Columns);
    ScaleBox = MakeBox(this, "ScaleBox", 1, FontSheet::MaxScale, initial.Scale);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QFormLayout(this);
    // The most there is room for up to the end of the image, so the user
    // need not find it by typing.
    layout->addRow(tr("Glyphs (at most %1):").arg(CountBox->maximum()), CountBox);
    layout->addRow(tr("Columns:"), ColumnsBox);
    layout->addRow(tr("Scale:"), ScaleBox);
    layout->addRow(buttons);
}

SheetChoice SheetDialog::Choice() const
{
    return SheetChoice{CountBox->value(), CountBox->maximum(), ColumnsBox->value(), ScaleBox->value()};
}

} // namespace kavrel
