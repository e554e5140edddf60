#pragma once

#include "pictures/formats/fontfile.h"

#include <QByteArray>

namespace kavrel {

// A C array of the run's bytes exactly as the image holds them, one line
// and a comment naming the character per glyph, for firmware built from
// source. The array is named after the run (a C identifier made of it).
QByteArray WriteCSource(const FontRun& run);

} // namespace kavrel
