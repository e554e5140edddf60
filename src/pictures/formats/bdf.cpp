/*
 * Converts between a run of equal-sized glyphs and BDF text, and reads BDF back into glyphs with
 * their offsets and characters. WriteBdf builds the whole file in memory: the font name, a counted
 * property block, then one STARTCHAR block per glyph whose rows are hexadecimal, with the leftmost
 * pixel in a byte's high bit. ReadBdfNames only looks at the lines before the glyphs. ReadBdf
 * makes one pass over the lines and shares its line index with the inner glyph parsing. A
 * FONTBOUNDINGBOX must come before any glyph, and codes become characters only after the charset
 * has picked a character map.
 */
#include "pictures/formats/bdf.h"

#include "pictures/counttext.h"

#include <QCoreApplication>
#include <QList>

#include <algorithm>
#include <map>

namespace kavrel {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("Bdf", text);
}

// Glyph names as fonts commonly give them: "uni0041", "u1F600".
QByteArray GlyphName(const FontRun& run, int index)
{
    // A glyph without a character gets its index instead, e.g. "glyph7"; otherwise the code is
    // padded to four hex digits, so 0x41 gives "uni0041" and 0x1F600, above 0xFFFF, gives
    // "u1F600".
    const std::optional<char32_t> character = run.Character(index);
    if (!character)
        return "glyph" + QByteArray::number(index);
    const QByteArray hex = QByteArray::number(static_cast<uint>(*character), 16).toUpper().rightJustified(4, '0');
    return (*character > 0xFFFF ? "u" : "uni") + hex;
}

// A property's value without the quotes around it.
QByteArray Unquoted(QByteArray value)
{
    // Trimming first lets quotes be found behind spaces; a single quote alone (size 1) is left as
    // it is.
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

// Whole decimal numbers only, within the given bounds.
bool ReadNumbers(const QList<QByteArray>& words, qsizetype from, qsizetype count, int lowest, int highest,
                 std::vector<int>& numbers)
{
    // Fails when the line has too few words, while words after the wanted ones are ignored; on
    // failure `numbers` may hold the values read so far.
    if (words.size() < from + count)
        return false;
    numbers.clear();
    for (qsizetype i = from; i < from + count; ++i) {
        bool ok = false;
        const int value = words[i].toInt(&ok);
        if (!ok || value < lowest || value > highest)
            return false;
        numbers.push_back(value);
    }
    return true;
}

} // namespace

QByteArray WriteBdf(const FontRun& run)
{
    const int width = run.Geometry.WidthPixels();
    const int height = run.Geometry.Height;
    // Rows are counted from the top through the baseline row: height 16 with baseline row 12 gives
    // ascent 13 and descent 3, and the y offset -3 puts the bottom row three pixels below the
    // baseline.
    const int ascent = run.BaselineRow() + 1;
    const int descent = height - ascent;
    const QByteArray registry = run.Map.XRegistry().toLatin1();
    const QByteArray encoding = run.Map.XEncoding().toLatin1();
    QByteArray family = run.Name.toLatin1();
    // A dash would split the fields of the FONT name and a double quote would end the quoted
    // FAMILY_NAME, so both are replaced before either is written.
    family.replace('-', ' ').replace('"', '\'');
    if (family.trimmed().isEmpty())
        family = "Firmware";
    const QByteArray w = QByteArray::number(width);
    const QByteArray h = QByteArray::number(height);

    QByteArray out;
    out += "STARTFONT 2.1\n";
    // The resolution of 72 makes the point size the pixel size.
    out += "FONT -Kavrel-" + family + "-Medium-R-Normal--" + h + "-" + h + "0-72-72-C-" + w + "0-" + registry + "-" +
           encoding + "\n";
    // Point size and average width are written in tenths, so "h" followed by "0" is h x 10.
    out += "SIZE " + h + " 72 72\n";
    out += "FONTBOUNDINGBOX " + w + " " + h + " 0 " + QByteArray::number(-descent) + "\n";
    const QList<QByteArray> properties{
        "FOUNDRY \"Kavrel\"",
        "FAMILY_NAME \"" + family + "\"",
        "WEIGHT_NAME \"Medium\"",
        "SLANT \"R\"",
        "SETWIDTH_NAME \"Normal\"",
        "ADD_STYLE_NAME \"\"",
        "PIXEL_SIZE " + h,
        "POINT_SIZE " + h + "0",
        "RESOLUTION_X 72",
        "RESOLUTION_Y 72",
        "SPACING \"C\"",
        "AVERAGE_WIDTH " + w + "0",
        "CHARSET_REGISTRY \"" + registry + "\"",
        "CHARSET_ENCODING \"" + encoding + "\"",
        "FONT_ASCENT " + QByteArray::number(ascent),
        "FONT_DESCENT " + QByteArray::number(descent),
    };
    // The count is taken from the list itself, so it always matches the lines written.
    out += "STARTPROPERTIES " + QByteArray::number(properties.size()) + "\n";
    for (const QByteArray& property : properties)
        out += property + "\n";
    out += "ENDPROPERTIES\n";
    out += "CHARS " + QByteArray::number(run.Count()) + "\n";
    // Each row is padded to whole bytes: width 10 takes 2 bytes, that is 4 hex digits.
    const int rowBytes = (width + 7) / 8;
    // Width in thousandths of the point size, which at 72 dpi equals the height: 8 wide and 16
    // high gives 500; integer division drops any remainder.
    const QByteArray swidth = QByteArray::number(width * 1000 / height);
    for (int index = 0; index < run.Count(); ++index) {
        const std::optional<std::int64_t> code = run.Code(index);
        out += "STARTCHAR " + GlyphName(run, index) + "\n";
        // A glyph without a code is written as ENCODING -1.
        out += "ENCODING " + QByteArray::number(code.value_or(-1)) + "\n";
        out += "SWIDTH " + swidth + " 0\n";
        out += "DWIDTH " + w + " 0\n";
        out += "BBX " + w + " " + h + " 0 " + QByteArray::number(-descent) + "\n";
        out += "BITMAP\n";
        const GlyphBitmap glyph = run.Glyph(index);
        for (int y = 0; y < height; ++y) {
            QByteArray row(rowBytes, '\0');
            for (int x = 0; x < width; ++x) {
                // Pixel x goes to byte x/8 under mask 0x80 >> x%8: x = 9 sets 0x40 in byte 1.
                if (glyph.Pixel(x, y))
                    row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            }
            out += row.toHex().toUpper() + "\n";
        }
        out += "ENDCHAR\n";
    }
    out += "ENDFONT\n";
    return out;
}

std::optional<FontNames> ReadBdfNames(const QByteArray& bytes)
{
    // Anything not starting with the STARTFONT keyword is not taken as BDF.
    if (!bytes.startsWith("STARTFONT "))
        return std::nullopt;
    std::map<QByteArray, QByteArray> properties;
    // Scanning stops at the glyphs; when a keyword repeats, the later value wins, and lines
    // without a space are not stored.
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype space = line.indexOf(' ');
        const QByteArray keyword = line.left(space);
        if (keyword == "CHARS" || keyword == "STARTCHAR")
            break;
        if (space > 0)
            properties[keyword] = Unquoted(line.mid(space));
    }
    FontNames names;
    // A missing property reads as an empty value, because operator[] inserts one, giving an empty
    // family or a size of 0.
    names.Family = QString::fromLatin1(properties["FAMILY_NAME"]);
    // Weight and slant make one style: "Bold" with "I" gives "Bold Italic", and with no weight the
    // trim leaves "Italic".
    const QByteArray slant = properties["SLANT"].toUpper();
    names.Style = (QString::fromLatin1(properties["WEIGHT_NAME"]) +
                   (slant == "I" ? QStringLiteral(" Italic") : slant == "O" ? QStringLiteral(" Oblique") : QString()))
                      .trimmed();
    names.PixelSize = properties["PIXEL_SIZE"].toInt();
    // In tenths of a pixel.
    names.Width = (properties["AVERAGE_WIDTH"].toInt() + 5) / 10;
    const QByteArray registry = properties["CHARSET_REGISTRY"];
    // Without a registry the font is taken as ISO10646-1.
    names.Charset = registry.isEmpty() ? QStringLiteral("ISO10646-1")
                                       : QString::fromLatin1(registry + '-' + properties["CHARSET_ENCODING"]);
    return names;
}

std::optional<FontFile> ReadBdf(const QByteArray& bytes, QString* error)
{
    const QList<QByteArray> lines = bytes.split('\n');
    FontFile font;
    font.Format = QStringLiteral("BDF");
    std::optional<int> ascent;
    std::optional<int> descent;
    std::vector<int> box;
    QByteArray registry;
    QByteArray encoding;
    bool boxSeen = false;
    // Stays -1 when there is no CHARS line, so the glyph count is then not checked.
    qsizetype declared = -1;
    struct Char {
        std::int64_t Code = -1;
        std::vector<int> Box;
        GlyphBitmap Bitmap;
    };
    std::vector<Char> chars;

    // Writes the message with a 1-based line number and returns an empty optional, so each `return
    // fail(...)` refuses the whole font.
    auto fail = [&](qsizetype line, const QString& what) {
        *error = Tr("line %1: %2").arg(line + 1).arg(what);
        return std::nullopt;
    };
    std::vector<int> numbers;
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const QByteArray line = lines[at].trimmed();
        // simplified() merges runs of whitespace so split() gives clean words; an empty line gives
        // one empty word that matches no keyword.
        const QList<QByteArray> words = line.simplified().split(' ');
        const QByteArray& keyword = words.first();
        if (keyword == "FONTBOUNDINGBOX") {
            // Width, height, x offset, y offset; a later FONTBOUNDINGBOX replaces the earlier one,
            // and each glyph copies the current box as the default for its BBX.
            if (!ReadNumbers(words, 1, 4, -1024, 1024, box) || box[0] < 1 || box[1] < 1 ||
                box[0] > LargestFontGlyphSide || box[1] > LargestFontGlyphSide)
                return fail(at, Tr("FONTBOUNDINGBOX needs a width and height from 1 to 256 and two offsets."));
            boxSeen = true;
        } else if (keyword == "FONT_ASCENT" || keyword == "FONT_DESCENT") {
            if (!ReadNumbers(words, 1, 1, -1024, 1024, numbers))
                return fail(at, Tr("%1 needs a number.").arg(QString::fromLatin1(keyword)));
            (keyword == "FONT_ASCENT" ? ascent : descent) = numbers[0];
        } else if (keyword == "CHARSET_REGISTRY") {
            // Everything after the keyword, so a value with spaces is kept whole.
            registry = Unquoted(line.mid(keyword.size()));
        } else if (keyword == "CHARSET_ENCODING") {
            encoding = Unquoted(line.mid(keyword.size()));
        } else if (keyword == "CHARS") {
            if (!ReadNumbers(words, 1, 1, 0, MostFontGlyphs, numbers))
                return fail(at, Tr("CHARS needs a count up to %1.").arg(MostFontGlyphs));
            declared = numbers[0];
        } else if (keyword == "STARTCHAR") {
            // The cap is checked before each glyph is parsed, so a file can never hold more than
            // MostFontGlyphs.
            if (std::ssize(chars) >= MostFontGlyphs)
                return fail(at, Tr("More than %1 glyphs.").arg(MostFontGlyphs));
            if (!boxSeen)
                return fail(at, Tr("A glyph before FONTBOUNDINGBOX."));
            Char glyph;
            glyph.Box = box;
            bool bitmapSeen = false;
            // Moves the shared index on; lines such as SWIDTH or DWIDTH are skipped, and the loop
            // stops with `at` on the line after BITMAP.
            for (++at; at < lines.size() && !bitmapSeen; ++at) {
                const QList<QByteArray> inner = lines[at].simplified().split(' ');
                if (inner.first() == "ENCODING") {
                    // "ENCODING -1 n" names a code outside the standard
                    // coding; such a glyph has no code here.
                    if (!ReadNumbers(inner, 1, 1, -1, 0x7FFFFFFF, numbers))
                        return fail(at, Tr("ENCODING needs a code."));
                    glyph.Code = numbers[0];
                } else if (inner.first() == "BBX") {
                    if (!ReadNumbers(inner, 1, 4, -1024, 1024, glyph.Box) || glyph.Box[0] < 0 || glyph.Box[1] < 0 ||
                        glyph.Box[0] > LargestFontGlyphSide || glyph.Box[1] > LargestFontGlyphSide)
                        return fail(at, Tr("BBX needs a width and height from 0 to 256 and two offsets."));
                } else if (inner.first() == "BITMAP") {
                    bitmapSeen = true;
                } else if (inner.first() == "ENDCHAR" || inner.first() == "STARTCHAR" || inner.first() == "ENDFONT") {
                    return fail(at, Tr("A glyph without BITMAP."));
                }
            }
            // The file ran out before this glyph's BITMAP.
            if (!bitmapSeen)
                return fail(at, Tr("The file ends inside a glyph."));
            const int width = glyph.Box[0];
            const int height = glyph.Box[1];
            glyph.Bitmap = GlyphBitmap(width, height);
            // Hex digits per row: width 10 needs 2 bytes, so 4 digits; any longer row is cut to
            // this many.
            const int digits = (width + 7) / 8 * 2;
            for (int y = 0; y < height; ++y, ++at) {
                // A missing line counts as empty, so the length check refuses a file that ends in
                // the middle of a bitmap.
                const QByteArray row = at < lines.size() ? lines[at].trimmed() : QByteArray();
                if (row.size() < digits)
                    return fail(at, Tr("A bitmap row holds fewer than %1 hexadecimal digits.").arg(digits));
                const QByteArray rowBytes = QByteArray::fromHex(row.left(digits));
                // fromHex skips characters that are not hex digits, so both the decoded length and
                // the per-character check are needed.
                if (rowBytes.size() * 2 != digits || !std::ranges::all_of(row.left(digits), [](char c) {
                        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                    }))
                    return fail(at, Tr("A bitmap row is not hexadecimal."));
                for (int x = 0; x < width; ++x)
                    glyph.Bitmap.SetPixel(x, y, (static_cast<std::uint8_t>(rowBytes[x / 8]) & (0x80 >> (x % 8))) != 0);
            }
            // After the rows, `at` sits on the line that must be ENDCHAR; the outer loop's
            // increment then steps past it.
            if (at >= lines.size() || lines[at].trimmed() != "ENDCHAR")
                return fail(at, Tr("ENDCHAR expected after the glyph's %1 rows.").arg(height));
            chars.push_back(std::move(glyph));
        } else if (keyword == "ENDFONT") {
            // Lines after ENDFONT are ignored.
            break;
        }
    }
    if (!boxSeen)
        return fail(lines.size() - 1, Tr("The font has no FONTBOUNDINGBOX."));
    if (declared >= 0 && declared != std::ssize(chars))
        return fail(lines.size() - 1, Tr("CHARS says %1, the file holds %2.")
                                              .arg(GlyphCountText(declared), QString::number(chars.size())));

    // The codes stand for Unicode characters or for a code page's.
    CharacterMap map;
    // An empty or ISO10646 registry keeps the default-constructed map; any other charset must be
    // one FromXCharset knows.
    if (!registry.isEmpty() && registry.compare("ISO10646", Qt::CaseInsensitive) != 0) {
        const auto known = CharacterMap::FromXCharset(QString::fromLatin1(registry), QString::fromLatin1(encoding));
        if (!known) {
            *error = Tr("The font's charset %1-%2 is not Unicode or a code page known here.")
                         .arg(QString::fromLatin1(registry), QString::fromLatin1(encoding));
            return std::nullopt;
        }
        map = *known;
    }

    font.Width = box[0];
    // Without FONT_ASCENT or FONT_DESCENT the box stands in: 8x16 with y offset -4 gives ascent 12
    // and descent 4, so height 16, clamped to 1..LargestFontGlyphSide.
    font.Ascent = ascent.value_or(box[1] + box[3]);
    font.Height = std::clamp(font.Ascent + descent.value_or(-box[3]), 1, LargestFontGlyphSide);
    for (Char& glyph : chars) {
        FontGlyph out;
        out.Bitmap = std::move(glyph.Bitmap);
        // Each glyph keeps its own BBX offsets so that its bitmap can be placed relative to the
        // origin.
        out.Left = glyph.Box[2];
        out.Bottom = glyph.Box[3];
        // A glyph gets a character only when the map gives one for its code.
        if (const auto character = map.CharacterOf(glyph.Code))
            out.Characters.push_back(*character);
        font.Glyphs.push_back(std::move(out));
    }
    return font;
}

} // namespace kavrel
