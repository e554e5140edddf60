#pragma once

#include "core/image/imagestream.h"
#include "pictures/renderbatch.h"

#include <QString>

#include <memory>

namespace kavrel::cli {

class Arguments;

// Writes a planned run of glyphs (render, or import of a font file) in one
// write, reports or fixes the checks it broke, closes the image checked and
// prints the summary. `what` names the bytes in the message of a failed
// close ("the rendered bytes"). Returns the exit status.
int WriteGlyphBatch(std::unique_ptr<ImageStream> image, const RenderBatch& batch, const Arguments& arguments,
                    const QString& what);

} // namespace kavrel::cli
