/*
 * Gathers reference fonts from the system into SourceFont records of glyph bitmaps that share one
 * cell size. The sources are chosen console fonts, the X11 misc fonts converted from PCF to BDF by
 * the external pcf2bdf tool, three 256-code pages of GNU Unifont, and DejaVu families rendered at
 * a range of pixel sizes. ParseBdf and ParseUnifontHex decode their text formats directly, while
 * console and rendered fonts come through test fixtures and FromFixture. A source returns nothing
 * for a folder, file or tool that is absent, and AllSourceFonts joins the sources in a fixed
 * order.
 */
#include "sourcefonts.h"

#include "support/fontfixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kavrel::corpus {

namespace {

// Each parsed font holds this many glyph slots, the codes counted from its first code; codes
// outside that range are skipped.
constexpr int CodesTaken = 256;

// The corpus reads fonts one design at a time; a family in several code
// pages is the same design, so one code page of each is enough.
const QStringList ConsoleFontPrefixes = {QStringLiteral("Lat15-"), QStringLiteral("Ethiopian-Goha"),
                                         QStringLiteral("Unifont-APL")};

// Glyph i is decoded from the ByteCount bytes that start at i times ByteCount in the fixture's
// data, so the glyphs must lie back to back.
SourceFont FromFixture(const test::FixtureFont& fixture, const QString& design)
{
    SourceFont font;
    font.Name = fixture.Name;
    font.Design = design;
    font.Width = fixture.Geometry.WidthPixels();
    font.Height = fixture.Geometry.Height;
    const qsizetype glyphBytes = fixture.Geometry.ByteCount();
    for (int glyph = 0; glyph < fixture.Glyphs; ++glyph) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(fixture.Bytes.constData() + glyph * glyphBytes);
        font.Glyphs.push_back(DecodeGlyph(fixture.Geometry, {bytes, static_cast<std::size_t>(glyphBytes)}));
    }
    return font;
}

// Returns the digit's position in the lower-case digit string, so both cases work and any other
// character gives -1.
int HexValue(QChar digit)
{
    const int value = QStringLiteral("0123456789abcdef").indexOf(digit.toLower());
    return value;
}

} // namespace

std::optional<SourceFont> ParseBdf(const QByteArray& text, const QString& name)
{
    SourceFont font;
    font.Name = name;
    font.Design = name;
    int boxX = 0;
    int boxY = 0;
    const QList<QByteArray> lines = text.split('\n');
    int code = -1;
    int glyphWidth = 0, glyphHeight = 0, glyphX = 0, glyphY = 0;
    int row = -1; // inside BITMAP: the row being read
    for (const QByteArray& rawLine : lines) {
        const QByteArray line = rawLine.trimmed();
        const QList<QByteArray> words = line.split(' ');
        // Inside a BITMAP block, each line is one hex-coded row of the glyph, up to ENDCHAR.
        if (row >= 0) {
            if (line == "ENDCHAR") {
                row = -1;
                continue;
            }
            // Glyphs whose encoding is outside 0 to 255, including -1 for unencoded ones, are read
            // past without being drawn; row still advances.
            if (code >= 0 && code < CodesTaken) {
                // BDF counts y upward from the baseline. The font box's top is boxY + Height and
                // the glyph's top is glyphY + glyphHeight, and their difference is how far down
                // the cell the glyph starts. With FONTBOUNDINGBOX 8 16 0 -4 and BBX 5 7 1 0, the
                // tops are 12 and 7, so row 0 lands on cell row 5 and column 0 on cell column 1.
                const int cellRow = (boxY + font.Height) - (glyphY + glyphHeight) + row;
                GlyphBitmap& glyph = font.Glyphs[code];
                // Each hex digit holds four pixels with the most significant bit leftmost, so
                // pixel 5 is in digit 1 under mask 8 >> 1 = 4. Columns past the line's last digit
                // stay blank.
                for (int x = 0; x < glyphWidth && x / 4 < line.size(); ++x) {
                    const int nibble = HexValue(QChar::fromLatin1(line[x / 4]));
                    // The nibble > 0 test skips both a zero digit and the -1 returned for a
                    // character that is not hex.
                    if (nibble > 0 && (nibble & (8 >> (x % 4))))
                        glyph.SetPixel(glyphX - boxX + x, cellRow, true);
                }
            }
            ++row;
            continue;
        }
        // Splitting always yields at least one word, even for a blank line, so words[0] exists.
        if (words[0] == "FONTBOUNDINGBOX" && words.size() == 5) {
            font.Width = words[1].toInt();
            font.Height = words[2].toInt();
            boxX = words[3].toInt();
            boxY = words[4].toInt();
            // A cell that is empty, or wider or taller than 64 pixels, rejects the whole font.
            if (font.Width <= 0 || font.Height <= 0 || font.Width > 64 || font.Height > 64)
                return std::nullopt;
            // All 256 slots start blank at the font's cell size, so codes the file never draws
            // stay blank.
            font.Glyphs.assign(CodesTaken, GlyphBitmap(font.Width, font.Height));
        } else if (words[0] == "ENCODING" && words.size() >= 2) {
            code = words[1].toInt();
        } else if (words[0] == "BBX" && words.size() == 5) {
            glyphWidth = words[1].toInt();
            glyphHeight = words[2].toInt();
            glyphX = words[3].toInt();
            glyphY = words[4].toInt();
        } else if (words[0] == "BITMAP") {
            // A bitmap before any FONTBOUNDINGBOX has no cell to draw into, so the font is
            // rejected.
            if (font.Glyphs.empty())
                return std::nullopt;
            row = 0;
        }
    }
    // A text with no FONTBOUNDINGBOX at all yields no font.
    if (font.Glyphs.empty())
        return std::nullopt;
    return font;
}

std::optional<SourceFont> ParseUnifontHex(const QByteArray& text, const QString& name, char32_t first)
{
    SourceFont font;
    font.Name = name;
    font.Design = name;
    font.Width = 8;
    font.Height = 16;
    font.Glyphs.assign(CodesTaken, GlyphBitmap(8, 16));
    int glyphs = 0;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        bool ok = false;
        const auto code = static_cast<char32_t>(line.left(colon).toUInt(&ok, 16));
        const QByteArray bits = line.mid(colon + 1).trimmed();
        // Only half-width glyphs are kept: 32 hex digits for 16 rows of 8 pixels, within the 256
        // codes from first. Wide 64-digit glyphs and codes outside that range are skipped.
        if (!ok || code < first || code >= first + CodesTaken || bits.size() != 32)
            continue;
        GlyphBitmap& glyph = font.Glyphs[code - first];
        for (int y = 0; y < 16; ++y) {
            // Two digits per row, with the leftmost pixel in the top bit, so a row of 18 sets
            // pixels 3 and 4.
            const int value = bits.mid(2 * y, 2).toInt(&ok, 16);
            for (int x = 0; ok && x < 8; ++x)
                glyph.SetPixel(x, y, (value & (0x80 >> x)) != 0);
        }
        ++glyphs;
    }
    // A page with no glyph in its range yields no font.
    if (glyphs == 0)
        return std::nullopt;
    return font;
}

std::vector<SourceFont> ConsoleSourceFonts()
{
    std::vector<SourceFont> fonts;
    const QDir folder(QStringLiteral("/usr/share/consolefonts"));
    // Name order keeps the font list the same from run to run.
    for (const QString& file : folder.entryList({QStringLiteral("*.psf.gz")}, QDir::Files, QDir::Name)) {
        const bool taken = std::any_of(ConsoleFontPrefixes.begin(), ConsoleFontPrefixes.end(),
                                       [&](const QString& prefix) { return file.startsWith(prefix); });
        if (!taken)
            continue;
        const QString name = file.chopped(int(qstrlen(".psf.gz")));
        const test::FixtureFont fixture = test::ConsoleFont(name, GlyphLayout::Ordinary, 0, CodesTaken);
        if (fixture.Glyphs == 0)
            continue;
        // The design without its code page: Lat15-Terminus16 is Terminus16.
        fonts.push_back(FromFixture(fixture, name.mid(name.indexOf(QLatin1Char('-')) + 1)));
    }
    return fonts;
}

std::vector<SourceFont> BdfSourceFonts()
{
    std::vector<SourceFont> fonts;
    const QDir folder(QStringLiteral("/usr/share/fonts/X11/misc"));
    // The 8-bit fonts of xfonts-base: the misc-fixed ones in Latin-1 and
    // Schumacher's clean fonts.
    const QStringList patterns = {QStringLiteral("*x*-ISO8859-1.pcf.gz"), QStringLiteral("cl*.pcf.gz")};
    for (const QString& file : folder.entryList(patterns, QDir::Files, QDir::Name)) {
        QProcess convert;
        // pcf2bdf writes the BDF text to standard output. A missing tool, a run longer than 30
        // seconds, a crash or a non-zero exit skips that font.
        convert.start(QStringLiteral("pcf2bdf"), {folder.filePath(file)});
        if (!convert.waitForFinished(30000) || convert.exitStatus() != QProcess::NormalExit || convert.exitCode() != 0)
            continue;
        const QString name = QStringLiteral("misc ") + file.chopped(int(qstrlen(".pcf.gz")));
        // Fonts that ParseBdf rejects, such as those with cells over 64 pixels, are left out.
        if (auto font = ParseBdf(convert.readAllStandardOutput(), name))
            fonts.push_back(std::move(*font));
    }
    return fonts;
}

std::vector<SourceFont> UnifontSourceFonts()
{
    std::vector<SourceFont> fonts;
    QFile file(QStringLiteral("/usr/share/unifont/unifont.hex"));
    // Without this file there are no Unifont fonts.
    if (!file.open(QIODevice::ReadOnly))
        return fonts;
    const QByteArray text = file.readAll();
    // Latin-1 with the control pictures, Cyrillic, and box and block drawing.
    for (char32_t first : {char32_t{0x0000}, char32_t{0x0400}, char32_t{0x2500}}) {
        // The page's first code as four upper-case hex digits, as in Unifont U+0400 or U+2500.
        const QString name = QStringLiteral("Unifont U+%1").arg(QString::number(uint(first), 16).toUpper(), 4, QLatin1Char('0'));
        if (auto font = ParseUnifontHex(text, name, first))
            fonts.push_back(std::move(*font));
    }
    return fonts;
}

std::vector<SourceFont> RenderedSourceFonts()
{
    std::vector<SourceFont> fonts;
    const QStringList families = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Sans"),
                                  QStringLiteral("DejaVu Serif")};
    // Pixel sizes whose cells cover the editor's heights from 6 to 42.
    const int pixelSizes[] = {5, 7, 9, 11, 13, 15, 17, 20, 23, 27, 31, 35};
    int variant = 0;
    for (int pixelSize : pixelSizes) {
        for (const QString& family : families) {
            // The counter runs across all sizes and families, so every fourth rendering is bold,
            // and the bold one falls on a different family from one size to the next.
            const bool bold = (variant++ % 4) == 3;
            // The cell is 1.2 times the pixel size, held within 6 to 42: size 5 gives 6, and size
            // 35 gives 42.
            const int height = std::clamp(int(std::lround(pixelSize * 1.2)), 6, 42);
            // The fewest whole bytes that fit the pixel size, held within one to four: size 9
            // needs 2, and size 35 would need 5 but is held at 4.
            const int widthBytes = std::clamp((pixelSize + 7) / 8, 1, 4);
            const test::FixtureFont fixture = test::RenderedFont(
                family, pixelSize, bold, GlyphGeometry::Ordinary(widthBytes, height), U' ', U'\u00ff');
            if (fixture.Glyphs > 0) {
                fonts.push_back(FromFixture(fixture, fixture.Name));
                // The rendering starts at the space, so glyph 0 stands for code 32.
                fonts.back().FirstCode = ' ';
            }
        }
    }
    return fonts;
}

std::vector<SourceFont> AllSourceFonts()
{
    std::vector<SourceFont> fonts = ConsoleSourceFonts();
    // Console fonts come first, then BDF, Unifont and rendered ones, so the combined list has a
    // fixed order.
    for (auto&& more : {BdfSourceFonts(), UnifontSourceFonts(), RenderedSourceFonts()})
        fonts.insert(fonts.end(), more.begin(), more.end());
    return fonts;
}

} // namespace kavrel::corpus
