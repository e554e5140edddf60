#pragma once

namespace kavrel {

// Render from Font of 256 characters at 8 x 16 and 32 x 42, and the Text
// Preview of an 80-character line with its repaint.
void RegisterRenderBenchmarks();

} // namespace kavrel
