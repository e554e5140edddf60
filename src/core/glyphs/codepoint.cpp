/*
 * Turns character codes typed by the user into code points, and code points back into text.
 * ParseCodePoint strips a "u+" or "0x" prefix, in either case, and reads the rest as hexadecimal;
 * without a prefix it reads the whole text as decimal. FormatCodePoint prints the "U+" form.
 */
#include "core/glyphs/codepoint.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace kavrel {

namespace {

constexpr std::uint32_t LastCode = 0x10FFFF;

std::optional<char32_t> Digits(std::string_view digits, int base)
{
    std::uint32_t value = 0;
    const char* end = digits.data() + digits.size();
    // The text is refused when it is empty, has anything after the digits, overflows 32 bits or
    // passes U+10FFFF. Signs are refused too, since from_chars takes no sign for an unsigned
    // value: "41x" stops at the x, and "+41" fails at once.
    const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
    if (digits.empty() || error != std::errc() || stop != end || value > LastCode)
        return std::nullopt;
    return static_cast<char32_t>(value);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Setting bit 0x20 folds ASCII upper case onto lower case, so 'U' (0x55) matches 'u'
        // (0x75) and 'X' matches 'x'.
        if ((text[i] | 0x20) != (prefix[i] | 0x20))
            return false;
    }
    return true;
}

} // namespace

std::optional<char32_t> ParseCodePoint(std::string_view text)
{
    if (StartsWithNoCase(text, "u+") || StartsWithNoCase(text, "0x"))
        return Digits(text.substr(2), 16);
    return Digits(text, 10);
}

std::string FormatCodePoint(char32_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

} // namespace kavrel
