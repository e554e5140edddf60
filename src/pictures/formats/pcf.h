#pragma once

#include "pictures/formats/fontfile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavrel {

// PCF, the X server's compiled bitmap fonts, as bdftopcf writes them and
// Debian's xfonts packages install them (gzipped; unpacked by the caller).
// Read only: the glyphs with their metrics and the codes of the encoding
// table, mapped to characters by the font's charset.
bool IsPcf(const QByteArray& bytes);

// Any bytes; a font it cannot take whole is refused with the table that
// shows why. Every count, offset and size is checked against the file
// before it is used.
std::optional<FontFile> ReadPcf(const QByteArray& bytes, QString* error);
// Only the properties table.
std::optional<FontNames> ReadPcfNames(const QByteArray& bytes, QString* error);

} // namespace kavrel
