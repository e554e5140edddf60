/*
 * Parses and formats 32-bit addresses and integers by hand. HexDigits is the shared core: it
 * builds the value in 64 bits and rejects anything of 2^32 or more. ParseHexAddress turns every
 * failure into 0. ConvertInteger adds a sign, a hexadecimal prefix and a signed decimal range on
 * top.
 */
#include "core/hexaddress.h"

#include <cstdio>

namespace kavrel {

namespace {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One or more hexadecimal digits and nothing else, value below 2^32,
// taken as a signed 32-bit number.
std::optional<std::int32_t> HexDigits(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        // Checked after every digit, so the 64-bit value never goes past 0xFFFFFFFF * 16 + 15;
        // "100000000" fails on its ninth digit.
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    // Keeps the 32-bit pattern: "FFFFFFFF" gives -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::string_view SkipLeadingSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

std::size_t HexPrefixLength(std::string_view text)
{
    if (text.starts_with("0x") || text.starts_with("0X"))
        return 2;
    // A bare "x" or "X" also counts as a prefix, so "x1F" gives 31.
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
        return 1;
    return 0;
}

} // namespace

std::string FormatHexAddress(std::int32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
    return text;
}

std::int32_t ParseHexAddress(std::string_view text)
{
    // Without a "$" one is put in front of the whole text, leading blanks
    // included: then only bare digits convert, so " 1F" gives 0 while
    // "1F", "$1F" and " $1F" give 31.
    if (text.find('$') == std::string_view::npos)
        return HexDigits(text).value_or(0);
    text = SkipLeadingSpaces(text);
    if (!text.starts_with('$'))
        return 0;
    return HexDigits(text.substr(1)).value_or(0);
}

std::optional<std::int32_t> ConvertInteger(std::string_view text)
{
    text = SkipLeadingSpaces(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    if (const std::size_t prefix = HexPrefixLength(text)) {
        const auto hex = HexDigits(text.substr(prefix));
        if (!hex)
            return std::nullopt;
        const auto magnitude = static_cast<std::uint32_t>(*hex);
        // Negation wraps modulo 2^32: "-$1" gives -1, while "-$FFFFFFFF" gives 1.
        return static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
    }

    // A lone sign, or empty text, converts to nothing.
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // 2147483648 is let through so that "-2147483648" fits; a positive value that large is
        // refused only after the sign is applied.
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace kavrel
