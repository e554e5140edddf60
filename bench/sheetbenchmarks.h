#pragma once

#include "medianreporter.h"

#include <ostream>

namespace kavrel {

// Export and import of a font sheet of 256 glyphs, 8 x 20 and 32 x 42 at
// scale 1, beside their floors: one read of the same bytes for the export,
// one durable write of them for the import. False when the sheet files
// cannot be set up.
bool RegisterSheetBenchmarks();

// Each sheet command's median as a ratio to its floor.
void PrintSheetSummary(std::ostream& out, const MedianReporter& results);

} // namespace kavrel
