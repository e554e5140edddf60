/*
 * Writes a run of glyphs as C source: a header comment giving size, byte count, storage order and
 * character map, then one array named after the run. Each glyph gets a comment line with its
 * index, its code and its character, followed by its bytes in hex. The helpers keep the array name
 * a valid identifier and keep the character shown in the comments from breaking the source.
 */
#include "pictures/formats/csource.h"

#include <QString>

namespace kavrel {

namespace {

// Letters, digits and underscores, not starting with a digit.
QByteArray Identifier(const QString& name)
{
    // Every character that is not an ASCII letter or digit becomes an underscore: "My-Font 8x16"
    // gives "My_Font_8x16", "8x8" gives "font_8x8" and an empty name gives "font_".
    QByteArray identifier;
    for (const QChar c : name) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        identifier.append(plain ? static_cast<char>(c.unicode()) : '_');
    }
    if (identifier.isEmpty() || (identifier[0] >= '0' && identifier[0] <= '9'))
        identifier.prepend("font_");
    return identifier;
}

// "U+0041 'A'"; the character itself only where it is printable and cannot
// end the comment or the line.
QByteArray CharacterComment(std::optional<char32_t> character)
{
    if (!character)
        return "no character";
    QByteArray comment = "U+" + QByteArray::number(static_cast<uint>(*character), 16).toUpper().rightJustified(4, '0');
    const char32_t one[] = {*character};
    const QString text = QString::fromUcs4(one, 1);
    const bool printable = text.at(0).isPrint() && *character != U'\\' && *character != U'/' && *character != U'*';
    if (printable)
        comment += " '" + text.toUtf8() + "'";
    return comment;
}

} // namespace

QByteArray WriteCSource(const FontRun& run)
{
    const QByteArray name = Identifier(run.Name);
    const int glyphBytes = run.Geometry.ByteCount();
    QByteArray out;
    out += "/* " + QByteArray::number(run.Count()) + " glyphs of " + QByteArray::number(run.Geometry.WidthPixels()) +
           " x " + QByteArray::number(run.Geometry.Height) + " pixels, " + QByteArray::number(glyphBytes) +
           " bytes each, " +
           (run.Geometry.Layout == GlyphLayout::Subtitle ? QByteArray("stored row by row")
                                                         : QByteArray("stored column by column, 8 pixels a column")) +
           "; bit 7 is the leftmost pixel. Characters in " + run.Map.Name().toUtf8() + ". */\n";
    // The size is written as the product "count * bytes" so a reader sees the layout and the
    // compiler checks the count.
    out += "const unsigned char " + name + "[" + QByteArray::number(run.Count()) + " * " +
           QByteArray::number(glyphBytes) + "] = {\n";
    for (int index = 0; index < run.Count(); ++index) {
        const std::optional<std::int64_t> code = run.Code(index);
        out += "    /* " + QByteArray::number(index) +
               (code ? ": code 0x" + QByteArray::number(*code, 16).toUpper() : QByteArray()) + ", " +
               CharacterComment(run.Character(index)) + " */\n    ";
        for (int at = 0; at < glyphBytes; ++at) {
            // Glyphs lie one after another: with 16-byte glyphs, glyph 3 starts at byte 48.
            const auto byte = run.Bytes[static_cast<std::size_t>(index) * glyphBytes + at];
            out += "0x" + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0') + ",";
            // A comma follows every byte, the last one too, which a C initializer allows; a
            // newline ends each glyph's bytes.
            out += at + 1 < glyphBytes ? " " : "\n";
        }
    }
    out += "};\n";
    return out;
}

} // namespace kavrel
