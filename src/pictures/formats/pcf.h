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

// The properties that name a face in a list of fonts.
struct PcfNames {
    QString Family;
    // "Bold", "Medium", ...; "Oblique" or "Italic" added for a slanted one.
    QString Style;
    int PixelSize = 0;
    // CHARSET_REGISTRY-CHARSET_ENCODING, "ISO10646-1" for Unicode.
    QString Charset;
};

// Any bytes; a font it cannot take whole is refused with the table that
// shows why. Every count, offset and size is checked against the file
// before it is used.
std::optional<FontFile> ReadPcf(const QByteArray& bytes, QString* error);
// Only the properties table.
std::optional<PcfNames> ReadPcfNames(const QByteArray& bytes, QString* error);

} // namespace kavrel
