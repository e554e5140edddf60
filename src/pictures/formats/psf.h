#pragma once

#include "pictures/formats/fontfile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavrel {

// The Linux console's PC Screen Font, which setfont loads: version 2 for
// any width, version 1 for 8-pixel-wide fonts of 256 or 512 glyphs; both
// with a Unicode table that gives each glyph's character.
QByteArray WritePsf2(const FontRun& run);
std::optional<QByteArray> WritePsf1(const FontRun& run, QString* error);

bool IsPsf(const QByteArray& bytes);
// Any bytes starting with a PSF magic; a font whose header, glyphs or table
// do not fit the file is refused. Glyph i of a font without a Unicode table
// draws `tableless`'s code i.
std::optional<FontFile> ReadPsf(const QByteArray& bytes, const CharacterMap& tableless, QString* error);

} // namespace kavrel
