#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kavrel {

// The first, cheap look at the image: whether a block of bytes can be part
// of a font at all (ink that continues from row to row, some blank rows, no
// fill). It rejects most code, compressed data and text at memory speed.
inline constexpr std::size_t InkBlockBytes = 256;

// What the first look counts in a block. The last eight bytes only serve
// as the rows below the others, so that both row neighbours of every
// counted byte lie inside the block.
struct InkCounts {
    bool AnyInk = false; // any set bit in the whole block
    int Bytes = 0;       // bytes counted
    int Zeros = 0;       // blank rows
    int EvenZeros = 0;   // blank rows at even offsets
    int Ink = 0;         // set bits
    int NextRow = 0;     // bits set in a byte and the one after it
    int RowAfter = 0;    // bits set in a byte and the one two after it
    int Runs = 0;        // runs of set bits within the bytes
    // Of the pairs of inked bytes one and two apart: how many there are,
    // and how many bits differ between them.
    int NextRowPairs = 0;
    int NextRowChange = 0;
    int RowAfterPairs = 0;
    int RowAfterChange = 0;

    bool operator==(const InkCounts&) const = default;
};

enum class InkDetail {
    BlankAndInk, // AnyInk, Bytes, Zeros, EvenZeros and Ink only
    All,
};

// The counts, by the widest instructions the processor has.
InkCounts CountInk(std::span<const std::uint8_t> block, InkDetail detail = InkDetail::All);
// The same counts a word at a time, on any processor.
InkCounts CountInkPortable(std::span<const std::uint8_t> block, InkDetail detail = InkDetail::All);

bool MayHoldGlyphs(std::span<const std::uint8_t> block);
// The first block from `from` on, a block at a time, that may hold glyphs,
// or `end` when none starts before it; the last block of `bytes` may be
// shorter.
std::size_t NextInkBlock(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t end);
// For a block that passed MayHoldGlyphs with no such block near it: it can
// only be a small font, whose strokes are dense.
bool MayHoldSmallFont(std::span<const std::uint8_t> block);

} // namespace kavrel
