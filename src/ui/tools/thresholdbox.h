#pragma once

class QFormLayout;
class QSpinBox;
class QWidget;

namespace kavrel {

// The "Ink threshold" row of Render from Font and of Paste Glyph: how dark
// a pixel must be to count as ink, in the range and with the default of
// the one rule (pictures/inkthreshold.h). Returns its spin box.
QSpinBox* AddThresholdRow(QFormLayout* form, QWidget* parent);

} // namespace kavrel
