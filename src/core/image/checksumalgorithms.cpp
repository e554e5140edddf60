/*
 * Computes the sums and CRCs the editor knows, over a span or over a range of an image read in 1
 * MiB chunks. ChecksumAccumulator picks its engine when it is built: a TableCrc for the
 * parameterised CRCs, zlib's running value for CRC-32 and Adler-32, and a plain 32-bit total for
 * the sums. ReadRange feeds chunks to any consumer and blanks a zeroed field on the way, and
 * ComputeOverImage connects it to an accumulator. A static table gives each algorithm's
 * command-line name, title and width.
 */
#include "core/image/checksumalgorithms.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace kavrel {

namespace {

// The published parameters (Greg Cook's CRC catalogue).
constexpr CrcParameters Crc16CcittFalseParameters{16, 0x1021, 0xFFFF, false, false, 0x0000};
constexpr CrcParameters Crc16ArcParameters{16, 0x8005, 0x0000, true, true, 0x0000};
constexpr CrcParameters Crc16XmodemParameters{16, 0x1021, 0x0000, false, false, 0x0000};
constexpr CrcParameters Crc32cParameters{32, 0x1EDC6F41, 0xFFFFFFFF, true, true, 0xFFFFFFFF};

// InfoOf dereferences what it finds here, so every enumerator needs an entry; this order is also
// the one ChecksumAlgorithms hands out.
constexpr std::array Algorithms{
    ChecksumAlgorithmInfo{ChecksumAlgorithm::Sum8, "sum8", "8-bit sum", 1},
    ChecksumAlgorithmInfo{ChecksumAlgorithm::Sum16Le, "sum16le", "16-bit sum, little-endian words", 2},
    ChecksumAlgorithmInfo{ChecksumAlgorithm::Sum16Be, "sum16be", "16-bit sum, big-endian words", 2},
    ChecksumAlgorithmInfo{ChecksumAlgorithm::Sum32Le, "sum32le", "32-bit sum, little-endian words", 4},
    ChecksumAlgorithmInfo{ChecksumAlgorithm::Sum32Be, "sum32be", "32-bit sum, big-endian words", 4},
    ChecksumAlgorithmInfo{ChecksumAlgorithm::Sum8Zero, "sum8-zero", "Byte that makes the 8-bit sum zero", 1},
    ChecksumAlgorithmInfo{ChecksumAlgorithm::Crc16CcittFalse, "crc16-ccitt-false", "CRC-16/CCITT-FALSE", 2},
    ChecksumAlgorithmInfo{ChecksumAlgorithm::Crc16Arc, "crc16-arc", "CRC-16/ARC", 2},
    ChecksumAlgorithmInfo{ChecksumAlgorithm::Crc16Xmodem, "crc16-xmodem", "CRC-16/XMODEM", 2},
    ChecksumAlgorithmInfo{ChecksumAlgorithm::Crc32, "crc32", "CRC-32 (IEEE)", 4},
    ChecksumAlgorithmInfo{ChecksumAlgorithm::Crc32c, "crc32c", "CRC-32C (Castagnoli)", 4},
    ChecksumAlgorithmInfo{ChecksumAlgorithm::Adler32, "adler32", "Adler-32", 4},
};

// The largest piece ReadRange reads and passes on at once, matching the 1 MiB steps CopyProgress
// is told about.
constexpr std::int64_t ChunkSize = 1 << 20;

// Mirrors the low `bits` bits of `value`, bit 0 swapping with bit bits-1, and drops the bits above
// them; e.g. Reflect(0b0011, 4) gives 0b1100.
std::uint32_t Reflect(std::uint32_t value, int bits)
{
    std::uint32_t reflected = 0;
    for (int bit = 0; bit < bits; ++bit) {
        if (value & (std::uint32_t{1} << bit))
            reflected |= std::uint32_t{1} << (bits - 1 - bit);
    }
    return reflected;
}

// Width 32 is handled apart because shifting a 32-bit 1 by 32 is undefined.
std::uint32_t Mask(int width)
{
    return width == 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << width) - 1;
}

// Only these four go through TableCrc; CRC-32 and Adler-32 use zlib, and the sums need no
// parameters.
std::optional<CrcParameters> TableCrcFor(ChecksumAlgorithm algorithm)
{
    switch (algorithm) {
    case ChecksumAlgorithm::Crc16CcittFalse: return Crc16CcittFalseParameters;
    case ChecksumAlgorithm::Crc16Arc: return Crc16ArcParameters;
    case ChecksumAlgorithm::Crc16Xmodem: return Crc16XmodemParameters;
    case ChecksumAlgorithm::Crc32c: return Crc32cParameters;
    default: return std::nullopt;
    }
}

// Bytes per word a sum adds; only the word sums reach AddWordByte, so the 1 for the rest is never
// used there.
int WordBytes(ChecksumAlgorithm algorithm)
{
    switch (algorithm) {
    case ChecksumAlgorithm::Sum16Le:
    case ChecksumAlgorithm::Sum16Be: return 2;
    case ChecksumAlgorithm::Sum32Le:
    case ChecksumAlgorithm::Sum32Be: return 4;
    default: return 1;
    }
}

bool IsBigEndianSum(ChecksumAlgorithm algorithm)
{
    return algorithm == ChecksumAlgorithm::Sum16Be || algorithm == ChecksumAlgorithm::Sum32Be;
}

} // namespace

std::span<const ChecksumAlgorithmInfo> ChecksumAlgorithms()
{
    return Algorithms;
}

const ChecksumAlgorithmInfo& InfoOf(ChecksumAlgorithm algorithm)
{
    return *std::find_if(Algorithms.begin(), Algorithms.end(),
                         [algorithm](const ChecksumAlgorithmInfo& info) { return info.Algorithm == algorithm; });
}

std::optional<ChecksumAlgorithm> AlgorithmNamed(std::string_view name)
{
    for (const ChecksumAlgorithmInfo& info : Algorithms) {
        if (info.Name == name)
            return info.Algorithm;
    }
    return std::nullopt;
}

TableCrc::TableCrc(const CrcParameters& parameters)
    : m_parameters(parameters)
{
    // The table works on the register as it is shifted: towards the low
    // bit for a reflected CRC, towards the high bit otherwise.
    const int width = parameters.Width;
    const std::uint32_t mask = Mask(width);
    // The bit that leaves a non-reflected register on each shift, e.g. 0x8000 for width 16.
    const std::uint32_t top = std::uint32_t{1} << (width - 1);
    // A reflected register shifts right, so the polynomial is mirrored to match; e.g. 0x8005 at
    // width 16 becomes 0xA001.
    const std::uint32_t reflectedPolynomial = Reflect(parameters.Polynomial, width);
    for (std::uint32_t index = 0; index < 256; ++index) {
        std::uint32_t value = 0;
        if (parameters.ReflectIn) {
            value = index;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) ? (value >> 1) ^ reflectedPolynomial : value >> 1;
        } else {
            // The index byte starts at the top of the register so that the 8 shifts below push
            // each of its bits through the polynomial.
            value = width >= 8 ? index << (width - 8) : index;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & top) ? ((value << 1) ^ parameters.Polynomial) & mask : (value << 1) & mask;
        }
        m_table[index] = value;
    }
    // A reflected register holds its bits mirrored, so the initial value is mirrored as well.
    m_register = parameters.ReflectIn ? Reflect(parameters.Initial, width) : parameters.Initial;
}

void TableCrc::Update(std::span<const std::uint8_t> bytes)
{
    const int width = m_parameters.Width;
    const std::uint32_t mask = Mask(width);
    std::uint32_t crc = m_register;
    // A byte is xored into the low end of a reflected register and into its top byte otherwise;
    // the table entry gives the effect of shifting that byte out.
    if (m_parameters.ReflectIn) {
        for (const std::uint8_t byte : bytes)
            crc = (crc >> 8) ^ m_table[(crc ^ byte) & 0xFF];
    } else {
        // crc >> (width - 8) is the register's top byte, and the mask drops what the left shift
        // pushes past the width, e.g. above bit 15 for 16 bits.
        for (const std::uint8_t byte : bytes)
            crc = ((crc << 8) ^ m_table[((crc >> (width - 8)) ^ byte) & 0xFF]) & mask;
    }
    m_register = crc;
}

std::uint32_t TableCrc::Value() const
{
    // The register of a reflected CRC already holds the reflected value.
    const int width = m_parameters.Width;
    // A mirror is needed only when ReflectIn and ReflectOut differ, which none of the four
    // parameter sets here does; the mask then trims the final xor to the width.
    const std::uint32_t crc = m_parameters.ReflectIn != m_parameters.ReflectOut ? Reflect(m_register, width) : m_register;
    return (crc ^ m_parameters.FinalXor) & Mask(width);
}

ChecksumAccumulator::ChecksumAccumulator(ChecksumAlgorithm algorithm)
    : m_algorithm(algorithm)
{
    // The sums start from 0 through the member initialiser; zlib's starting values come from
    // calling it with no data.
    if (const auto parameters = TableCrcFor(algorithm))
        m_crc.emplace(*parameters);
    else if (algorithm == ChecksumAlgorithm::Crc32)
        m_value = static_cast<std::uint32_t>(::crc32(0, nullptr, 0));
    else if (algorithm == ChecksumAlgorithm::Adler32)
        m_value = static_cast<std::uint32_t>(::adler32(0, nullptr, 0));
}

// Places each byte at its position in the current word: for Sum16Be the first byte lands at shift
// 8 and the second at 0, for Sum16Le the reverse. The position carries over between Update calls,
// so a word may span two pieces.
void ChecksumAccumulator::AddWordByte(std::uint8_t byte)
{
    const int size = WordBytes(m_algorithm);
    const int shift = IsBigEndianSum(m_algorithm) ? 8 * (size - 1 - m_wordBytes) : 8 * m_wordBytes;
    m_word |= std::uint32_t{byte} << shift;
    if (++m_wordBytes == size) {
        m_value += m_word;
        m_word = 0;
        m_wordBytes = 0;
    }
}

void ChecksumAccumulator::Update(std::span<const std::uint8_t> bytes)
{
    if (m_crc) {
        m_crc->Update(bytes);
        return;
    }
    switch (m_algorithm) {
    case ChecksumAlgorithm::Crc32:
    case ChecksumAlgorithm::Adler32: {
        // zlib takes at most 4 GiB at once.
        constexpr std::size_t Piece = std::size_t{1} << 30;
        for (std::size_t done = 0; done < bytes.size(); done += Piece) {
            const auto length = static_cast<uInt>(std::min(Piece, bytes.size() - done));
            m_value = m_algorithm == ChecksumAlgorithm::Crc32
                          ? static_cast<std::uint32_t>(::crc32(m_value, bytes.data() + done, length))
                          : static_cast<std::uint32_t>(::adler32(m_value, bytes.data() + done, length));
        }
        return;
    }
    // Sum8Zero adds up exactly like Sum8; only Value differs.
    case ChecksumAlgorithm::Sum8:
    case ChecksumAlgorithm::Sum8Zero:
        for (const std::uint8_t byte : bytes)
            m_value += byte;
        return;
    default:
        for (const std::uint8_t byte : bytes)
            AddWordByte(byte);
        return;
    }
}

std::uint32_t ChecksumAccumulator::Value() const
{
    if (m_crc)
        return m_crc->Value();
    switch (m_algorithm) {
    // m_value is a 32-bit total that wraps; each result keeps only its low bits.
    case ChecksumAlgorithm::Sum8: return m_value & 0xFF;
    // The two's complement of the low byte: a sum ending in 0x37 gives 0xC9, since 0x37 + 0xC9 =
    // 0x100, which is 0 in 8 bits; a sum of 0 gives 0.
    case ChecksumAlgorithm::Sum8Zero: return (0x100 - (m_value & 0xFF)) & 0xFF;
    case ChecksumAlgorithm::Sum16Le:
    // A partly filled last word holds zeros in its missing bytes, so adding it here pads it
    // without changing the state for later Updates.
    case ChecksumAlgorithm::Sum16Be: return (m_value + m_word) & 0xFFFF;
    case ChecksumAlgorithm::Sum32Le:
    case ChecksumAlgorithm::Sum32Be: return m_value + m_word;
    default: return m_value;
    }
}

std::uint32_t ComputeChecksum(ChecksumAlgorithm algorithm, std::span<const std::uint8_t> bytes)
{
    ChecksumAccumulator accumulator(algorithm);
    accumulator.Update(bytes);
    return accumulator.Value();
}

bool ReadRange(const ImageStream& image, ByteSpan range, std::optional<ByteSpan> zeroed,
               const std::function<void(std::span<const std::uint8_t>)>& consume, const CopyProgress& progress)
{
    // With no callback the run always goes on; otherwise it is asked with 0 before the first read
    // and after each chunk.
    const auto goOn = [&](std::int64_t done) { return !progress || progress(done, range.Length); };
    if (range.Offset < 0 || range.Length < 0 || !goOn(0))
        return false;
    // One buffer of between 1 and ChunkSize bytes is reused for every chunk.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::clamp<std::int64_t>(range.Length, 1, ChunkSize)));
    for (std::int64_t done = 0; done < range.Length;) {
        // Only the last chunk can be shorter; e.g. a 2.5 MiB range is read as 1, 1 and 0.5 MiB.
        const std::int64_t length = std::min<std::int64_t>(ChunkSize, range.Length - done);
        const std::span<std::uint8_t> piece(buffer.data(), static_cast<std::size_t>(length));
        const std::int64_t offset = range.Offset + done;
        if (!image.ReadExactly(offset, piece))
            return false;
        if (zeroed) {
            // The overlap of this chunk with the zeroed span, if any, is blanked in the buffer
            // only, never in the image.
            const std::int64_t from = std::max(offset, zeroed->Offset);
            const std::int64_t to = std::min(offset + length, zeroed->End());
            if (from < to)
                std::fill(piece.begin() + (from - offset), piece.begin() + (to - offset), std::uint8_t{0});
        }
        consume(piece);
        done += length;
        if (!goOn(done))
            return false;
    }
    return true;
}

// A failed read or a stop from progress gives nullopt, so a value over part of the range is never
// returned.
std::optional<std::uint32_t> ComputeOverImage(const ImageStream& image, ChecksumAlgorithm algorithm, ByteSpan range,
                                              std::optional<ByteSpan> zeroed, const CopyProgress& progress)
{
    ChecksumAccumulator accumulator(algorithm);
    if (!ReadRange(image, range, zeroed, [&](std::span<const std::uint8_t> bytes) { accumulator.Update(bytes); },
                   progress))
        return std::nullopt;
    return accumulator.Value();
}

// For bigEndian, index 0 gets the top byte; positions past the 4th get 0. E.g. ValueBytes(0x1234,
// 2, true) gives 12 34.
std::vector<std::uint8_t> ValueBytes(std::uint32_t value, int width, bool bigEndian)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width));
    for (int index = 0; index < width; ++index) {
        const int shift = 8 * (bigEndian ? width - 1 - index : index);
        bytes[static_cast<std::size_t>(index)] = shift < 32 ? static_cast<std::uint8_t>(value >> shift) : 0;
    }
    return bytes;
}

} // namespace kavrel
