#pragma once

#include "core/image/bytespan.h"
#include "core/glyphs/glyphmodel.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kavrel {

// Operations on whole glyphs, done on decoded bitmaps so that both layouts
// and every width behave alike. They never touch the image: callers read
// the run, transform its bytes here and write the result back as one write.

enum class GlyphOpKind {
    ShiftUp,
    ShiftDown,
    ShiftLeft,
    ShiftRight,
    FlipHorizontal,
    FlipVertical,
    Invert,
    Bold,  // each ink pixel also inks its neighbour to the right (or below)
    Thin,  // the reverse of Bold: the last pixel of each stroke two or more long goes
    Clear,
};

struct GlyphOp {
    GlyphOpKind Kind = GlyphOpKind::Clear;
    int Amount = 1;       // pixels, for the shifts
    bool Wrap = false;    // shifts: pixels that leave the cell come in at the other side
    bool Vertical = false; // Bold and Thin: along columns instead of rows

    bool operator==(const GlyphOp&) const = default;
};

GlyphBitmap ApplyGlyphOp(const GlyphBitmap& glyph, const GlyphOp& op);

// Applies `ops` in order to each of the `count` glyphs that `run` holds
// back to back. `run` must hold count * geometry.ByteCount() bytes.
std::vector<std::uint8_t> TransformRun(const GlyphGeometry& geometry, std::span<const std::uint8_t> run, int count,
                                       std::span<const GlyphOp> ops);

// A copy or move of a run of bytes inside the image, as one contiguous
// write: the span from the lower of the two starts to the higher end.
struct RunRelocation {
    std::int64_t Offset = 0;           // where the write begins
    std::vector<std::uint8_t> Bytes;   // what the span holds afterwards
};

// `covered` is what the image holds from min(source, target) for
// RelocationSpan(...) bytes. A move clears the source bytes the target does
// not cover; overlaps behave as memmove.
RunRelocation RelocateRun(std::int64_t source, std::int64_t target, std::int64_t length,
                          std::span<const std::uint8_t> covered, bool move);
// How many bytes from min(source, target) a copy or move reads and writes.
std::int64_t RelocationSpan(std::int64_t source, std::int64_t target, std::int64_t length);

// One step of a transform of a run of glyphs: an operation on its pixels,
// or a copy or move of the run to `Target`, after which the steps work on
// the run at its new place.
struct RunStep {
    std::optional<GlyphOp> Pixels;
    std::int64_t Target = 0;
    bool Move = false;
};

// The most bytes the steps of one transform may span: they are read and
// rewritten in memory at once.
inline constexpr std::int64_t LargestRunStepsSpan = std::int64_t{64} << 20;
// The bytes that the steps read and write, for a run of `length` bytes at
// `at`: from the lowest place the run is or goes to, to the highest end.
ByteSpan RunStepsSpan(std::int64_t at, std::int64_t length, std::span<const RunStep> steps);
// `covered` holds the image's bytes of RunStepsSpan(); returns them as the
// steps leave them, to be written back as one write.
std::vector<std::uint8_t> ApplyRunSteps(const GlyphGeometry& geometry, int count, std::int64_t at,
                                        std::span<const std::uint8_t> covered, std::span<const RunStep> steps);

// "shift-up", "shift-up=2", "flip-h", "bold", ... as the command line
// writes them (copy-to and move-to take an address and are parsed by the
// caller). Empty for an unknown name or a bad amount; `wrap` sets Wrap on
// the shifts.
std::optional<GlyphOp> ParseGlyphOp(std::string_view text, bool wrap);

} // namespace kavrel
