#pragma once

#include "core/image/bytespan.h"
#include "core/image/copyprogress.h"
#include "core/image/imagestream.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kavrel {

// The checks a firmware carries and the editor can compute itself. Every
// value is returned as a number; how it is stored (width, byte order) is
// the caller's choice.
enum class ChecksumAlgorithm {
    Sum8,
    Sum16Le,
    Sum16Be,
    Sum32Le,
    Sum32Be,
    // The byte that makes the 8-bit sum of the range zero.
    Sum8Zero,
    Crc16CcittFalse,
    Crc16Arc,
    Crc16Xmodem,
    Crc32,
    Crc32c,
    Adler32,
};

struct ChecksumAlgorithmInfo {
    ChecksumAlgorithm Algorithm;
    // The name the command line takes ("crc32").
    std::string_view Name;
    // The name shown to people ("CRC-32 (IEEE)").
    std::string_view Title;
    // Bytes of the value.
    int Width;
};

// Every algorithm, in the order a list shows them.
std::span<const ChecksumAlgorithmInfo> ChecksumAlgorithms();
const ChecksumAlgorithmInfo& InfoOf(ChecksumAlgorithm algorithm);
std::optional<ChecksumAlgorithm> AlgorithmNamed(std::string_view name);

// A CRC as the catalogues describe it, for widths 8 to 32.
struct CrcParameters {
    int Width;
    std::uint32_t Polynomial;
    std::uint32_t Initial;
    bool ReflectIn;
    bool ReflectOut;
    std::uint32_t FinalXor;
};

// One byte-wise table-driven CRC for any CrcParameters.
class TableCrc {
public:
    explicit TableCrc(const CrcParameters& parameters);
    void Update(std::span<const std::uint8_t> bytes);
    std::uint32_t Value() const;

private:
    CrcParameters m_parameters;
    std::uint32_t m_table[256];
    std::uint32_t m_register;
};

// Any algorithm over bytes that come in pieces of any size. Word sums take
// the bytes in words from the first byte given; a last word cut short
// counts as if padded with zero bytes.
class ChecksumAccumulator {
public:
    explicit ChecksumAccumulator(ChecksumAlgorithm algorithm);
    void Update(std::span<const std::uint8_t> bytes);
    std::uint32_t Value() const;

private:
    void AddWordByte(std::uint8_t byte);

    ChecksumAlgorithm m_algorithm;
    std::optional<TableCrc> m_crc;
    std::uint32_t m_value = 0;
    std::uint32_t m_word = 0;
    int m_wordBytes = 0;
};

std::uint32_t ComputeChecksum(ChecksumAlgorithm algorithm, std::span<const std::uint8_t> bytes);

// Hands the bytes of `range` to `consume` in pieces of at most 1 MiB, the
// bytes inside `zeroed` (a stored value's own field) read as 0. False when
// any byte lies outside the image or cannot be read, and when `progress`
// stops it.
bool ReadRange(const ImageStream& image, ByteSpan range, std::optional<ByteSpan> zeroed,
               const std::function<void(std::span<const std::uint8_t>)>& consume, const CopyProgress& progress = {});
std::optional<std::uint32_t> ComputeOverImage(const ImageStream& image, ChecksumAlgorithm algorithm, ByteSpan range,
                                              std::optional<ByteSpan> zeroed = std::nullopt,
                                              const CopyProgress& progress = {});

// `value` as `width` bytes (its low ones) in the byte order asked for.
std::vector<std::uint8_t> ValueBytes(std::uint32_t value, int width, bool bigEndian);

} // namespace kavrel
