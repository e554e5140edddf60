#pragma once

namespace kavrel {

struct FoundFont;
class TForm1;

// Shows a found font in the editor by setting the controls as a user
// would, each running its own handler: "SubTitle", the width item, the
// height item or "Custom" with the height in its field, the page address
// and "Set", then a click on the first memory-view cell, which makes the
// font's first glyph the current glyph.
void ShowFoundFont(TForm1& window, const FoundFont& font);

} // namespace kavrel
