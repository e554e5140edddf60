#pragma once

#include "pictures/formats/fontfile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavrel {

// BDF 2.1, the X bitmap font source that bdftopcf and most font tools
// read: one STARTCHAR per glyph, each as large as the cell, ENCODING the
// glyph's code (Unicode code points, or a code page's codes with the
// charset named to match).
QByteArray WriteBdf(const FontRun& run);
// Any bytes; a font it cannot take whole is refused with the line that
// shows why.
std::optional<FontFile> ReadBdf(const QByteArray& bytes, QString* error);
// The names of its face, from the lines before its glyphs; empty for what
// is no BDF.
std::optional<FontNames> ReadBdfNames(const QByteArray& bytes);

} // namespace kavrel
