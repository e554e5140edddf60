/*
 * Chooses the singular or plural form of a counted phrase and puts the count into its %1, with the
 * glyph phrases translated under the "CountText" context.
 */
#include "pictures/counttext.h"

#include <QCoreApplication>

namespace kavrel {

QString OneOrMany(std::int64_t count, const QString& one, const QString& many)
{
    return count == 1 ? one : many;
}

QString CountText(std::int64_t count, const QString& one, const QString& many, const QString& number)
{
    // Only a null `number` means none was given; an empty but non-null string is put in as it is.
    return OneOrMany(count, one, many).arg(number.isNull() ? QString::number(count) : number);
}

QString GlyphCountText(std::int64_t count)
{
    return CountText(count, QCoreApplication::translate("CountText", "%1 glyph"),
                     QCoreApplication::translate("CountText", "%1 glyphs"));
}

} // namespace kavrel
