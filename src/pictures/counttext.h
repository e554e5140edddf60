#pragma once

#include <QString>

#include <cstdint>

namespace kavrel {

// The form of a counted noun: `one` for exactly one, `many` for any other
// count. English needs no more, and Qt's own plural forms would take a
// translation file before they said "1 glyph".
QString OneOrMany(std::int64_t count, const QString& one, const QString& many);

// "1 glyph", "64 glyphs": `one` or `many` with %1 the count, written as
// `number` when given (a grouped "9,540"), plain digits otherwise.
QString CountText(std::int64_t count, const QString& one, const QString& many, const QString& number = QString());
// "1 glyph", "64 glyphs".
QString GlyphCountText(std::int64_t count);

} // namespace kavrel
