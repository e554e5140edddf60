#pragma once

#include "core/image/checksums.h"

#include <QString>

namespace kavrel {

// What people read about a structure and its checks, the same in the
// window and on the command line.

// "PC option ROM", "U-Boot image".
QString KindText(StructureKind kind);
// "PC option ROM at 00000000 (39936 bytes)".
QString StructureText(const ChecksumStructure& structure);
// What is wrong: "its bytes sum to 05, not 00"; "its data CRC-32 is
// 1A2B3C4D, the header says 5E6F7A8B".
QString ProblemText(StructureKind kind, const StructureState& state);
// "valid", "broken: ..." or "cannot be read", with "(broken when opened)"
// for a check that was broken before any edit.
QString StateText(const ChecksumWatch::Entry& entry);
// Where the fix writes: "its last byte, at 00009BFF"; "the two CRCs in its
// header".
QString FixPlaceText(const ChecksumStructure& structure);

} // namespace kavrel
