/*
 * Builds the ink threshold spin box, with the range and default from inkthreshold.h and an
 * explaining tooltip, and adds it as a labelled row of the form.
 */
#include "ui/tools/thresholdbox.h"

#include "pictures/inkthreshold.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QSpinBox>

namespace kavrel {

QSpinBox* AddThresholdRow(QFormLayout* form, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    // The shared constants keep every form that uses this row on the same range.
    box->setRange(LowestInkThreshold, HighestInkThreshold);
    box->setValue(DefaultInkThreshold);
    box->setToolTip(QCoreApplication::translate("ThresholdBox", "How dark a pixel must be to count as ink: 1 takes any "
                                                                "grey, 255 only black."));
    form->addRow(QCoreApplication::translate("ThresholdBox", "Ink &threshold:"), box);
    return box;
}

} // namespace kavrel
