#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavrel {

// Exactly 8 upper-case hexadecimal digits; negative values in 32-bit two's
// complement (-1 gives FFFFFFFF).
std::string FormatHexAddress(std::int32_t value);

// An offset into an image of any size, as the finder lists it: upper-case
// hexadecimal digits, at least 8 (more past 4 GiB). `offset` is not negative.
std::string FormatImageOffset(std::int64_t offset);

// Hexadecimal address text with an optional "$"; text that does not convert
// gives 0, never an error.
std::int32_t ParseHexAddress(std::string_view text);

// The same conversion, empty where ParseHexAddress gives 0 for bad text:
// for tools where a typo must not silently mean offset 0.
std::optional<std::int32_t> ParseExactHexAddress(std::string_view text);

// An address typed on a command line, the same for the editor's and the
// tool's: hexadecimal digits, with "0x", "0X" or "$" before them or not,
// leading zeros allowed, the value below 2^32. No blanks or signs. Empty
// when the text is anything else.
std::optional<std::int32_t> ParseAddressArgument(std::string_view text);

// Integer text as the custom height field takes it: optional leading spaces,
// then an optional sign and either decimal digits or hexadecimal digits after
// "$", "x" or "0x", with nothing after them. Empty when it does not convert.
std::optional<std::int32_t> ConvertInteger(std::string_view text);

} // namespace kavrel
