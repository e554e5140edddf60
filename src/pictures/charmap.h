#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace kavrel {

// Which character each glyph of a run draws. A run is laid out either in
// Unicode order (a glyph's code is its character's code point) or in a code
// page of 256 codes (a glyph's code is the byte that stands for its
// character there). Glyph i of a run whose first glyph has code `first` has
// code first + i. Every mapping between glyphs and characters goes through
// here: rendering, the text preview and the font files alike.
class CharacterMap {
public:
    // Unicode order, the map a run has unless the user picks a code page.
    CharacterMap();

    // "Unicode" or one of the code pages (any case, and the aliases Qt
    // knows such as "cp866"); empty for any other name.
    static std::optional<CharacterMap> FromName(const QString& name);
    // The map X names so in a font's CHARSET_REGISTRY and CHARSET_ENCODING
    // (any case); empty for a charset that is neither Unicode nor one of
    // the code pages.
    static std::optional<CharacterMap> FromXCharset(const QString& registry, const QString& encoding);
    // "Unicode" first, then the code pages, as the user picks them.
    static QStringList Names();

    QString Name() const { return m_name; }
    bool IsUnicode() const { return !m_page; }
    // The highest code a glyph of this map can have.
    std::int64_t LastCode() const;

    // The character a code stands for; empty for a code beyond the map or
    // one the code page leaves unassigned.
    std::optional<char32_t> CharacterOf(std::int64_t code) const;
    // The code that stands for a character; empty when the page lacks it.
    std::optional<std::int64_t> CodeOf(char32_t character) const;

    // Glyph index (0 for the run's first glyph, whose code is `first`) of a
    // character, and back.
    std::optional<std::int64_t> IndexOf(char32_t character, std::int64_t first) const;
    std::optional<char32_t> CharacterAt(std::int64_t index, std::int64_t first) const;

    // How X names this coding in a font's CHARSET_REGISTRY and
    // CHARSET_ENCODING ("ISO10646" "1", "IBM" "CP437", "KOI8" "R").
    QString XRegistry() const;
    QString XEncoding() const;

    bool operator==(const CharacterMap& other) const { return m_name == other.m_name; }

    static constexpr char32_t LastCodePoint = 0x10FFFF;

private:
    struct CodePage;
    CharacterMap(QString name, std::shared_ptr<const CodePage> page);
    QString XCharset() const;

    QString m_name;
    std::shared_ptr<const CodePage> m_page;
};

} // namespace kavrel
