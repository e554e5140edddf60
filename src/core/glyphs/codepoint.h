#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavrel {

// Character codes as the user types them: "U+0416" or "0x416" in
// hexadecimal, or a decimal number. Nothing else, and nothing beyond the
// last Unicode code point, U+10FFFF.
std::optional<char32_t> ParseCodePoint(std::string_view text);
// "U+" and at least four upper-case hexadecimal digits.
std::string FormatCodePoint(char32_t code);

} // namespace kavrel
