#pragma once

#include "recall.h"

#include <QString>

#include <vector>

namespace kavrel::corpus {

// The extent model's data (tools/fitrunextent.py): for each font of the
// tune part and the development set that the scan found on its grid, the
// ends the run it followed could have had, in the room the scan chose them
// in, each with its features, the true one labelled 1. Alternatives
// far from the true ends are thinned out; those within a glyph or two of
// them are all kept, as they are the ones the model must tell apart. The
// report part is never written.
bool WriteExtentData(const QString& path, const std::vector<FileResult>& results);

} // namespace kavrel::corpus
