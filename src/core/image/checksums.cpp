/*
 * Finds option ROMs and uImage headers in the leading bytes of an image, checks their sums and
 * CRCs, and plans the bytes that repair them. FindStructures walks 512-byte boundaries through a
 * read window of up to 1 MiB and hands candidates to OptionRomAt and UImageAt, which confirm that
 * they fit. CheckStructure and PlanFix both read the structure afresh through ComputeOverImage.
 * ChecksumWatch keeps each structure's state from Recognise and after later writes, so
 * TakeNewlyBroken reports each break once until it is valid again.
 */
#include "core/image/checksums.h"

#include <algorithm>
#include <array>

namespace kavrel {

namespace {

constexpr std::int64_t RomBlock = 512;
constexpr std::int64_t UImageHeaderSize = 64;
constexpr std::uint32_t UImageMagic = 0x27051956;
// Offsets inside the uImage header of the header CRC, the data size and the data CRC, each a
// big-endian 32-bit field.
constexpr std::int64_t HeaderCrcField = 4;
constexpr std::int64_t DataSizeField = 12;
constexpr std::int64_t DataCrcField = 24;
// Where an option ROM keeps the offset of its PCI data structure.
constexpr std::int64_t PciDataPointer = 0x18;
constexpr std::int64_t SearchChunk = std::int64_t{1} << 20;

std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

void PutBigEndian32(std::uint8_t* bytes, std::uint32_t value)
{
    const std::vector<std::uint8_t> stored = ValueBytes(value, 4, true);
    std::copy(stored.begin(), stored.end(), bytes);
}

// The pointer is a little-endian 16-bit offset from the ROM's start, e.g. bytes 1C 00 point at
// 0x1C; the signature must lie inside the ROM.
bool HasPciData(const ImageStream& image, const ByteSpan& rom)
{
    std::array<std::uint8_t, 2> pointer{};
    if (!image.ReadExactly(rom.Offset + PciDataPointer, pointer))
        return false;
    const std::int64_t at = pointer[0] | pointer[1] << 8;
    std::array<std::uint8_t, 4> signature{};
    return at + 4 <= rom.Length && image.ReadExactly(rom.Offset + at, signature)
        && signature == std::array<std::uint8_t, 4>{'P', 'C', 'I', 'R'};
}

std::optional<ChecksumStructure> OptionRomAt(const ImageStream& image, std::int64_t offset, std::uint8_t blocks,
                                             std::int64_t imageSize)
{
    // The block count is a single byte, so a ROM spans at most 255 * 512 bytes.
    const ByteSpan extent{offset, blocks * RomBlock};
    if (blocks == 0 || extent.End() > imageSize)
        return std::nullopt;
    const ChecksumStructure rom{StructureKind::OptionRom, extent};
    // Summing reads the whole ROM, so it is done only when the PCI signature is missing.
    if (offset > 0 && !HasPciData(image, extent)) {
        const auto state = CheckStructure(image, rom);
        if (!state || !state->IsValid())
            return std::nullopt;
    }
    return rom;
}

std::optional<ChecksumStructure> UImageAt(const ImageStream& image, std::int64_t offset, std::int64_t imageSize)
{
    std::array<std::uint8_t, UImageHeaderSize> header{};
    if (offset + UImageHeaderSize > imageSize || !image.ReadExactly(offset, header))
        return std::nullopt;
    // The data size is read unsigned, so the extent is never shorter than the 64-byte header.
    const ByteSpan extent{offset, UImageHeaderSize + BigEndian32(&header[DataSizeField])};
    if (extent.End() > imageSize)
        return std::nullopt;
    return ChecksumStructure{StructureKind::UImage, extent};
}

std::optional<std::array<std::uint8_t, UImageHeaderSize>> ReadHeader(const ImageStream& image, std::int64_t offset)
{
    std::array<std::uint8_t, UImageHeaderSize> header{};
    if (!image.ReadExactly(offset, header))
        return std::nullopt;
    return header;
}

} // namespace

bool StructureState::IsValid() const
{
    return std::all_of(Checks.begin(), Checks.end(), [](const CheckResult& check) { return check.IsValid(); });
}

std::vector<ChecksumStructure> FindStructures(const ImageStream& image)
{
    std::vector<ChecksumStructure> found;
    // An image whose size is unknown is treated as empty and yields nothing.
    const std::int64_t size = image.Size().value_or(0);
    const std::int64_t end = std::min(size, StructureSearchLimit);
    std::vector<std::uint8_t> chunk;
    std::int64_t chunkStart = 0;
    std::int64_t offset = 0;
    while (offset + 4 <= end) {
        // A new window is read, starting at the current offset, whenever the next 4 bytes are not
        // all inside the current one; a failed read ends the search with what was found.
        if (offset < chunkStart || offset + 4 > chunkStart + static_cast<std::int64_t>(chunk.size())) {
            chunkStart = offset;
            chunk.assign(static_cast<std::size_t>(std::min(SearchChunk, end - offset)), 0);
            if (!image.ReadExactly(chunkStart, chunk))
                break;
        }
        const std::uint8_t* head = chunk.data() + (offset - chunkStart);
        std::optional<ChecksumStructure> structure;
        if (head[0] == 0x55 && head[1] == 0xAA)
            structure = OptionRomAt(image, offset, head[2], size);
        else if (BigEndian32(head) == UImageMagic)
            structure = UImageAt(image, offset, size);
        // Rounding the end up: a uImage ending at 0x1234 resumes the search at 0x1400, while an
        // end already on a boundary is kept.
        if (structure) {
            found.push_back(*structure);
            // The next structure starts on a block boundary after this one.
            offset = (structure->Extent.End() + RomBlock - 1) / RomBlock * RomBlock;
        } else {
            offset += RomBlock;
        }
    }
    return found;
}

std::optional<StructureState> CheckStructure(const ImageStream& image, const ChecksumStructure& structure)
{
    const ByteSpan& extent = structure.Extent;
    if (structure.Kind == StructureKind::OptionRom) {
        const auto sum = ComputeOverImage(image, ChecksumAlgorithm::Sum8, extent);
        if (!sum)
            return std::nullopt;
        return StructureState{{CheckResult{"sum", 0, *sum}}};
    }
    const auto header = ReadHeader(image, extent.Offset);
    // The header CRC covers the 64 header bytes with its own field read as 0; the data CRC covers
    // everything after the header.
    const auto headerCrc = ComputeOverImage(image, ChecksumAlgorithm::Crc32, {extent.Offset, UImageHeaderSize},
                                            ByteSpan{extent.Offset + HeaderCrcField, 4});
    const auto dataCrc = ComputeOverImage(image, ChecksumAlgorithm::Crc32,
                                          {extent.Offset + UImageHeaderSize, extent.Length - UImageHeaderSize});
    // All three reads run before any is tested; any failure leaves the whole state unknown.
    if (!header || !headerCrc || !dataCrc)
        return std::nullopt;
    return StructureState{{CheckResult{"header CRC-32", BigEndian32(&(*header)[HeaderCrcField]), *headerCrc},
                           CheckResult{"data CRC-32", BigEndian32(&(*header)[DataCrcField]), *dataCrc}}};
}

std::optional<ChecksumFix> PlanFix(const ImageStream& image, const ChecksumStructure& structure)
{
    const ByteSpan& extent = structure.Extent;
    if (structure.Kind == StructureKind::OptionRom) {
        // The fix rewrites the ROM's last byte; reading it as 0 makes Sum8Zero give the byte that
        // brings the total to 0 once it is stored.
        const ByteSpan last{extent.End() - 1, 1};
        const auto byte = ComputeOverImage(image, ChecksumAlgorithm::Sum8Zero, extent, last);
        if (!byte)
            return std::nullopt;
        return ChecksumFix{last.Offset, {static_cast<std::uint8_t>(*byte)}};
    }
    auto header = ReadHeader(image, extent.Offset);
    const auto dataCrc = ComputeOverImage(image, ChecksumAlgorithm::Crc32,
                                          {extent.Offset + UImageHeaderSize, extent.Length - UImageHeaderSize});
    if (!header || !dataCrc)
        return std::nullopt;
    // The header's CRC covers the data CRC, so that goes in first.
    PutBigEndian32(&(*header)[DataCrcField], *dataCrc);
    // Zeroing the field first computes the header CRC the same way CheckStructure does.
    PutBigEndian32(&(*header)[HeaderCrcField], 0);
    PutBigEndian32(&(*header)[HeaderCrcField], ComputeChecksum(ChecksumAlgorithm::Crc32, *header));
    // One run from byte 4 to byte 27 covers both fields and rewrites the bytes between them, the
    // data size among them, with the values the header holds now.
    return ChecksumFix{extent.Offset + HeaderCrcField,
                       std::vector<std::uint8_t>(header->begin() + HeaderCrcField, header->begin() + DataCrcField + 4)};
}

void ChecksumWatch::Recognise(const ImageStream& image)
{
    m_entries.clear();
    for (const ChecksumStructure& structure : FindStructures(image)) {
        // AtOpen and Now start equal, so nothing counts as broken until a later check.
        Entry entry{structure, CheckStructure(image, structure), std::nullopt, false};
        entry.Now = entry.AtOpen;
        m_entries.push_back(std::move(entry));
    }
}

void ChecksumWatch::Clear()
{
    m_entries.clear();
}

void ChecksumWatch::Check(const ImageStream& image, Entry& entry)
{
    entry.Now = CheckStructure(image, entry.Structure);
    // Clearing Announced lets a later edit that breaks it again be reported anew.
    if (entry.ValidNow())
        entry.Announced = false;
}

void ChecksumWatch::Recheck(const ImageStream& image, const std::vector<ByteSpan>& written)
{
    for (Entry& entry : m_entries) {
        // Only structures whose extent overlaps a written span are read again; the rest keep their
        // last state.
        const bool touched = std::any_of(written.begin(), written.end(),
                                         [&](const ByteSpan& span) { return span.Overlaps(entry.Structure.Extent); });
        if (touched)
            Check(image, entry);
    }
}

void ChecksumWatch::RecheckAll(const ImageStream& image)
{
    for (Entry& entry : m_entries)
        Check(image, entry);
}

std::vector<std::size_t> ChecksumWatch::TakeNewlyBroken()
{
    std::vector<std::size_t> broken;
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        Entry& entry = m_entries[index];
        // Setting Announced here means each break is returned by at most one call until Check
        // clears it.
        if (entry.BrokenByEdit() && !entry.Announced) {
            entry.Announced = true;
            broken.push_back(index);
        }
    }
    return broken;
}

std::vector<std::size_t> ChecksumWatch::BrokenByEdits() const
{
    std::vector<std::size_t> broken;
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        if (m_entries[index].BrokenByEdit())
            broken.push_back(index);
    }
    return broken;
}

} // namespace kavrel
