/*
 * Maps between glyph codes and characters, either in Unicode order or in one of a fixed list of
 * 256-code pages. The table of a page is built on first use by decoding the bytes 0 to 255 through
 * Qt's decoder, with the PC pages' control codes overridden, together with a reverse map from
 * character to code. Built tables are kept in a static map under a mutex and shared by every copy
 * through a shared pointer. A Unicode map has no table, so a code is its own code point. The X
 * charset names come from the same list, and FromXCharset finds a map by trying each name in turn.
 */
#include "pictures/charmap.h"

#include <QStringDecoder>

#include <algorithm>
#include <map>
#include <mutex>

namespace kavrel {

namespace {

// A byte the decoder cannot map comes out as this replacement character, so any code that decodes
// to it is unassigned and is kept out of the reverse map.
constexpr char32_t Unassigned = 0xFFFD;

struct PageName {
    const char* Name;       // as the user picks it; also Qt's name for it
    const char* XCharset;   // registry and encoding, joined at the last '-'
    bool PcGraphics;        // a PC font draws symbols at 00-1F and 7F
};

// This order, after "Unicode", is the order Names() offers the pages in.
constexpr PageName PageNames[] = {
    {"IBM437", "IBM-CP437", true},         {"IBM850", "IBM-CP850", true},
    {"IBM852", "IBM-CP852", true},         {"IBM866", "IBM-CP866", true},
    {"KOI8-R", "KOI8-R", false},           {"KOI8-U", "KOI8-U", false},
    {"windows-1250", "MICROSOFT-CP1250", false}, {"windows-1251", "MICROSOFT-CP1251", false},
    {"windows-1252", "MICROSOFT-CP1252", false}, {"ISO-8859-1", "ISO8859-1", false},
    {"ISO-8859-2", "ISO8859-2", false},    {"ISO-8859-5", "ISO8859-5", false},
    {"ISO-8859-7", "ISO8859-7", false},    {"ISO-8859-15", "ISO8859-15", false},
    {"hp-roman8", "HP-ROMAN8", false},
};

// What the PC's character generator draws at the control codes, which ICU's
// tables of the DOS pages leave as controls (and partly shuffle).
constexpr char32_t PcControlGraphics[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t PcHouse = 0x2302;

// An exact name is matched first, ignoring case; a name Qt's decoder does not know gives null.
const PageName* FindPage(const QString& name)
{
    for (const PageName& page : PageNames) {
        if (name.compare(QLatin1String(page.Name), Qt::CaseInsensitive) == 0)
            return &page;
    }
    // Aliases such as "cp866" or "roman8", through Qt's own names.
    const QStringDecoder decoder(name.toLatin1().constData());
    if (!decoder.isValid())
        return nullptr;
    const QLatin1String canonical(decoder.name());
    for (const PageName& page : PageNames) {
        if (canonical.compare(QLatin1String(page.Name), Qt::CaseInsensitive) == 0)
            return &page;
    }
    return nullptr;
}

} // namespace

// Characters is indexed by code; Codes maps back, one code per character.
struct CharacterMap::CodePage {
    const PageName* Source = nullptr;
    std::array<char32_t, 256> Characters{};
    std::map<char32_t, int> Codes;
};

CharacterMap::CharacterMap() : m_name(QStringLiteral("Unicode")) {}

CharacterMap::CharacterMap(QString name, std::shared_ptr<const CodePage> page)
    : m_name(std::move(name)), m_page(std::move(page))
{
}

std::optional<CharacterMap> CharacterMap::FromName(const QString& name)
{
    if (name.compare(QLatin1String("Unicode"), Qt::CaseInsensitive) == 0)
        return CharacterMap();
    const PageName* source = FindPage(name.trimmed());
    if (!source)
        return std::nullopt;

    // Each page's tables are built once and shared by every copy.
    static std::mutex mutex;
    static std::map<const PageName*, std::shared_ptr<const CodePage>> built;
    const std::lock_guard lock(mutex);
    // operator[] inserts an empty pointer the first time, which is what triggers the build; the
    // lock keeps two threads from building one page at once, and tables stay until the program
    // ends.
    auto& page = built[source];
    if (!page) {
        auto table = std::make_shared<CodePage>();
        table->Source = source;
        QByteArray bytes(256, '\0');
        for (int code = 0; code < 256; ++code)
            bytes[code] = static_cast<char>(code);
        QStringDecoder decoder(source->Name);
        // When the decoder yields fewer than 256 characters, the codes past the end are left
        // unassigned.
        const QList<uint> characters = QString(decoder(bytes)).toUcs4();
        for (int code = 0; code < 256; ++code)
            table->Characters[code] = code < characters.size() ? characters[code] : Unassigned;
        if (source->PcGraphics) {
            std::copy(std::begin(PcControlGraphics), std::end(PcControlGraphics), table->Characters.begin());
            table->Characters[0x7F] = PcHouse;
        }
        // A character some pages hold twice (850's "§" at 15 and F5)
        // types as its code outside the control codes.
        for (int step = 0; step < 256; ++step) {
            // Visits 32 to 255, then 0 to 31, and emplace keeps the first code seen; for 850's
            // "§", F5 is reached at step 213 and 15 at step 245, so F5 is kept.
            const int code = (step + 32) % 256;
            if (table->Characters[code] != Unassigned)
                table->Codes.emplace(table->Characters[code], code);
        }
        page = std::move(table);
    }
    // The map carries the list's name, not the one asked for, so "cp866" yields a map named
    // "IBM866" that compares equal to one made from "IBM866".
    return CharacterMap(QLatin1String(source->Name), page);
}

QStringList CharacterMap::Names()
{
    QStringList names{QStringLiteral("Unicode")};
    for (const PageName& page : PageNames)
        names.append(QLatin1String(page.Name));
    return names;
}

std::int64_t CharacterMap::LastCode() const
{
    return m_page ? 255 : LastCodePoint;
}

std::optional<char32_t> CharacterMap::CharacterOf(std::int64_t code) const
{
    if (code < 0 || code > LastCode())
        return std::nullopt;
    // In Unicode order every code from 0 to 0x10FFFF gives itself back.
    if (!m_page)
        return static_cast<char32_t>(code);
    const char32_t character = m_page->Characters[static_cast<std::size_t>(code)];
    if (character == Unassigned)
        return std::nullopt;
    return character;
}

std::optional<std::int64_t> CharacterMap::CodeOf(char32_t character) const
{
    if (!m_page)
        return character <= LastCodePoint ? std::optional<std::int64_t>(character) : std::nullopt;
    const auto found = m_page->Codes.find(character);
    if (found == m_page->Codes.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::int64_t> CharacterMap::IndexOf(char32_t character, std::int64_t first) const
{
    const auto code = CodeOf(character);
    if (!code)
        return std::nullopt;
    // Nothing bounds the result: a character whose code lies below `first` gives a negative index.
    return *code - first;
}

std::optional<char32_t> CharacterMap::CharacterAt(std::int64_t index, std::int64_t first) const
{
    return CharacterOf(first + index);
}

// Each name is tried in turn, so a lookup can build every page's table before a match; FromName
// succeeds for every entry of Names(), so the dereference below holds.
std::optional<CharacterMap> CharacterMap::FromXCharset(const QString& registry, const QString& encoding)
{
    for (const QString& name : Names()) {
        const std::optional<CharacterMap> map = FromName(name);
        if (map->XRegistry().compare(registry, Qt::CaseInsensitive) == 0 &&
            map->XEncoding().compare(encoding, Qt::CaseInsensitive) == 0)
            return map;
    }
    return std::nullopt;
}

QString CharacterMap::XCharset() const
{
    return m_page ? QLatin1String(m_page->Source->XCharset) : QStringLiteral("ISO10646-1");
}

QString CharacterMap::XRegistry() const
{
    const QString charset = XCharset();
    // "MICROSOFT-CP1250" splits into "MICROSOFT" and "CP1250", and "KOI8-R" into "KOI8" and "R".
    return charset.left(charset.lastIndexOf(QLatin1Char('-')));
}

QString CharacterMap::XEncoding() const
{
    const QString charset = XCharset();
    return charset.mid(charset.lastIndexOf(QLatin1Char('-')) + 1);
}

} // namespace kavrel
