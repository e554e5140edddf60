#pragma once

#include "medianreporter.h"

#include <ostream>

namespace kavrel {

// Render from Font of 256 characters at 8 x 16 and 32 x 42, and the Text
// Preview of an 80-character line with its repaint, each beside its floor:
// one read and Qt drawing each character into a cell for the render, a ready
// picture of the same size shown and repainted for the preview.
void RegisterRenderBenchmarks();
// Each one's median as a ratio to its floor.
void PrintRenderSummary(std::ostream& out, const MedianReporter& results);

} // namespace kavrel
