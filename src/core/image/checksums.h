#pragma once

#include "core/image/checksumalgorithms.h"
#include "core/image/imagestream.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kavrel {

// Structures inside a firmware image whose checks a device or a loader
// verifies, so that an edit which breaks one can be caught and fixed.
enum class StructureKind {
    // A PC option ROM: 55 AA, its length in 512-byte blocks, and an 8-bit
    // sum of 0 over those blocks (the BIOS refuses it otherwise).
    OptionRom,
    // A U-Boot legacy image: a 64-byte big-endian header with the magic
    // 27051956, a CRC-32 of the header (its own field read as 0) and a
    // CRC-32 of the data that follows it.
    UImage,
};

struct ChecksumStructure {
    StructureKind Kind = StructureKind::OptionRom;
    // The first byte and every byte its checks cover.
    ByteSpan Extent;

    bool operator==(const ChecksumStructure&) const = default;
};

// One check of a structure: the value it must have (a CRC field's, or 0
// for a sum) and the one its bytes give.
struct CheckResult {
    // "sum", "header CRC-32", "data CRC-32".
    const char* Name = "";
    std::uint32_t Expected = 0;
    std::uint32_t Actual = 0;

    bool IsValid() const { return Expected == Actual; }
};

struct StructureState {
    std::vector<CheckResult> Checks;

    bool IsValid() const;
};

// A write that repairs a structure: one run of bytes.
struct ChecksumFix {
    std::int64_t Offset = 0;
    std::vector<std::uint8_t> Bytes;
};

// Structures are looked for in this many leading bytes of an image: option
// ROMs and kernel images sit near the start of a flash dump, and Open must
// not read gigabytes.
inline constexpr std::int64_t StructureSearchLimit = std::int64_t{64} << 20;

// Option ROMs at offset 0 and at every 512-byte boundary, uImages at every
// 512-byte boundary, each lying whole inside the image, in offset order.
// Structures do not overlap: the search goes on after each one's end. An
// option ROM past offset 0 must carry a PCI data structure or a valid sum,
// so stray 55 AA bytes are not taken for one.
std::vector<ChecksumStructure> FindStructures(const ImageStream& image);
// Its checks as the image holds them now; empty when it cannot be read.
std::optional<StructureState> CheckStructure(const ImageStream& image, const ChecksumStructure& structure);
// The bytes that make every check valid: the ROM's last byte, or the
// uImage's two CRC fields (bytes 4 to 27 of the header). Empty when the
// image cannot be read.
std::optional<ChecksumFix> PlanFix(const ImageStream& image, const ChecksumStructure& structure);

// The structures of the open image, whether each was valid when it was
// opened, and whether each is now. Only a check valid at Open counts as
// broken by an edit: one broken already is the firmware's own business.
class ChecksumWatch {
public:
    struct Entry {
        ChecksumStructure Structure;
        std::optional<StructureState> AtOpen;
        std::optional<StructureState> Now;
        // The user heard that an edit broke it; reset once it is valid again.
        bool Announced = false;

        bool ValidAtOpen() const { return AtOpen && AtOpen->IsValid(); }
        bool ValidNow() const { return Now && Now->IsValid(); }
        // Valid at Open and not now.
        bool BrokenByEdit() const { return ValidAtOpen() && !ValidNow(); }
    };

    // Finds and checks the structures of a newly opened image.
    void Recognise(const ImageStream& image);
    void Clear();
    // Checks again the structures that `written` touches.
    void Recheck(const ImageStream& image, const std::vector<ByteSpan>& written);
    void RecheckAll(const ImageStream& image);
    // Structures an edit broke that the user has not heard of yet; marks
    // them as announced.
    std::vector<std::size_t> TakeNewlyBroken();
    // Structures an edit broke, announced or not.
    std::vector<std::size_t> BrokenByEdits() const;

    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    void Check(const ImageStream& image, Entry& entry);

    std::vector<Entry> m_entries;
};

} // namespace kavrel
