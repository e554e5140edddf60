#include "core/glyphs/hexaddress.h"

#include <charconv>
#include <cstdio>

namespace kavrel {

namespace {

// Digits of `base` and nothing else, the value below 2^32. from_chars takes
// no sign, prefix or blank for an unsigned type, and any number of leading
// zeros.
std::optional<std::uint32_t> Digits(std::string_view digits, int base)
{
    std::uint32_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// One or more hexadecimal digits and nothing else, value below 2^32,
// taken as a signed 32-bit number.
std::optional<std::int32_t> HexDigits(std::string_view digits)
{
    const std::optional<std::uint32_t> value = Digits(digits, 16);
    if (!value)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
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

std::string FormatImageOffset(std::int64_t offset)
{
    char text[17];
    std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(offset));
    return text;
}

std::int32_t ParseHexAddress(std::string_view text)
{
    return ParseExactHexAddress(text).value_or(0);
}

std::optional<std::int32_t> ParseExactHexAddress(std::string_view text)
{
    // Without a "$" one is put in front of the whole text, leading blanks
    // included: then only bare digits convert, so " 1F" does not convert
    // while "1F", "$1F" and " $1F" give 31.
    if (text.find('$') == std::string_view::npos)
        return HexDigits(text);
    text = SkipLeadingSpaces(text);
    if (!text.starts_with('$'))
        return std::nullopt;
    return HexDigits(text.substr(1));
}

std::optional<std::int32_t> ParseAddressArgument(std::string_view text)
{
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    else if (text.starts_with('$'))
        text.remove_prefix(1);
    return HexDigits(text);
}

std::optional<std::int32_t> ConvertInteger(std::string_view text)
{
    text = SkipLeadingSpaces(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    const std::size_t prefix = HexPrefixLength(text);
    const std::optional<std::uint32_t> magnitude = Digits(text.substr(prefix), prefix ? 16 : 10);
    if (!magnitude)
        return std::nullopt;
    // Hexadecimal text may use all 32 bits; decimal text must fit the sign.
    if (!prefix && *magnitude > (negative ? 2147483648u : 2147483647u))
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? 0u - *magnitude : *magnitude);
}

} // namespace kavrel
