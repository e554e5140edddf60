/*
 * Applies pixel operations to single glyphs and to runs of glyphs, and copies or moves whole runs
 * within the image bytes. ApplyGlyphOp builds each result pixel from the unchanged source bitmap,
 * either from a neighbour (bold, thin) or from a source pixel that SourceOf maps back to.
 * TransformRun decodes each glyph of a run, applies the ops in order and encodes it back.
 * RelocateRun works inside a window that covers both the old and the new place of a run.
 * ApplyRunSteps replays a list of steps over one window from RunStepsSpan, following the run as it
 * moves. ParseGlyphOp reads an op from "name" or "name=value".
 */
#include "core/glyphs/glyphops.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kavrel {

namespace {

// Where pixel (x, y) of the result comes from, or false when it comes from
// outside the cell (a shift without wrap).
bool SourceOf(const GlyphBitmap& glyph, const GlyphOp& op, int& x, int& y)
{
    const int width = glyph.Width();
    const int height = glyph.Height();
    int dx = 0;
    int dy = 0;
    switch (op.Kind) {
    // The mapping runs backward: shifting up by 2 takes result row y from source row y + 2, so
    // each offset has the opposite sign of the shift.
    case GlyphOpKind::ShiftUp: dy = op.Amount; break;
    case GlyphOpKind::ShiftDown: dy = -op.Amount; break;
    case GlyphOpKind::ShiftLeft: dx = op.Amount; break;
    case GlyphOpKind::ShiftRight: dx = -op.Amount; break;
    case GlyphOpKind::FlipHorizontal: x = width - 1 - x; return true;
    case GlyphOpKind::FlipVertical: y = height - 1 - y; return true;
    // Any other kind reads the pixel from its own place.
    default: return true;
    }
    x += dx;
    y += dy;
    if (op.Wrap) {
        // The second modulo brings negative values into range: x = -1 in a width of 8 gives (-1 +
        // 8) % 8 = 7.
        x = ((x % width) + width) % width;
        y = ((y % height) + height) % height;
        return true;
    }
    // Without wrap, a source outside the cell makes the pixel blank.
    return x >= 0 && y >= 0 && x < width && y < height;
}

bool ThinKeeps(const GlyphBitmap& glyph, int x, int y, bool vertical)
{
    const int dx = vertical ? 0 : 1;
    const int dy = vertical ? 1 : 0;
    // The last pixel of a stroke goes when the stroke is longer than one
    // pixel, so that a one-pixel line is never broken.
    const bool last = !glyph.Pixel(x + dx, y + dy);
    const bool hasBefore = glyph.Pixel(x - dx, y - dy);
    // In a horizontal stroke at x = 1 to 3, pixel 3 has no ink after it and ink before it, so it
    // is dropped. A lone pixel has no ink before it, so it stays.
    return !(last && hasBefore);
}

} // namespace

GlyphBitmap ApplyGlyphOp(const GlyphBitmap& glyph, const GlyphOp& op)
{
    // The result starts blank, so Clear can return it as it is.
    GlyphBitmap result(glyph.Width(), glyph.Height());
    if (op.Kind == GlyphOpKind::Clear)
        return result;
    // Bold and Thin look one pixel left, or one pixel up when Vertical is set. Bold therefore
    // grows each stroke by one pixel to the right, or down.
    const int dx = op.Vertical ? 0 : 1;
    const int dy = op.Vertical ? 1 : 0;
    for (int y = 0; y < glyph.Height(); ++y) {
        for (int x = 0; x < glyph.Width(); ++x) {
            const bool ink = glyph.Pixel(x, y);
            bool out = false;
            switch (op.Kind) {
            case GlyphOpKind::Invert: out = !ink; break;
            case GlyphOpKind::Bold: out = ink || glyph.Pixel(x - dx, y - dy); break;
            // Bold and Thin read the original glyph rather than the result, so a change made at
            // one pixel never spreads along the row.
            case GlyphOpKind::Thin: out = ink && ThinKeeps(glyph, x, y, op.Vertical); break;
            default: {
                int sx = x;
                int sy = y;
                out = SourceOf(glyph, op, sx, sy) && glyph.Pixel(sx, sy);
            }
            }
            result.SetPixel(x, y, out);
        }
    }
    return result;
}

std::vector<std::uint8_t> TransformRun(const GlyphGeometry& geometry, std::span<const std::uint8_t> run, int count,
                                       std::span<const GlyphOp> ops)
{
    const auto glyphBytes = static_cast<std::size_t>(geometry.ByteCount());
    // The result starts as a copy of the run, so bytes after `count` glyphs, or a trailing partial
    // glyph, come out unchanged.
    std::vector<std::uint8_t> result(run.begin(), run.end());
    for (int index = 0; index < count; ++index) {
        const std::size_t start = static_cast<std::size_t>(index) * glyphBytes;
        // Work stops at the first glyph that does not fit wholly inside the run.
        if (start + glyphBytes > run.size())
            break;
        GlyphBitmap glyph = DecodeGlyph(geometry, run.subspan(start, glyphBytes));
        // The ops are applied in order, each one to the result of the one before.
        for (const GlyphOp& op : ops)
            glyph = ApplyGlyphOp(glyph, op);
        const std::vector<std::uint8_t> bytes = EncodeGlyph(geometry, glyph);
        std::copy(bytes.begin(), bytes.end(), result.begin() + static_cast<std::ptrdiff_t>(start));
    }
    return result;
}

std::int64_t RelocationSpan(std::int64_t source, std::int64_t target, std::int64_t length)
{
    // This is the window covering both places. Source 100, target 130 and length 40 give 130 + 40
    // - 100 = 70 bytes, starting at 100.
    return std::max(source, target) + length - std::min(source, target);
}

RunRelocation RelocateRun(std::int64_t source, std::int64_t target, std::int64_t length,
                          std::span<const std::uint8_t> covered, bool move)
{
    RunRelocation relocation;
    // `covered` must hold RelocationSpan() bytes, starting at the lower of the two places.
    relocation.Offset = std::min(source, target);
    relocation.Bytes.assign(covered.begin(), covered.end());
    const auto from = static_cast<std::size_t>(source - relocation.Offset);
    const auto to = static_cast<std::size_t>(target - relocation.Offset);
    const auto bytes = static_cast<std::size_t>(length);
    if (move) {
        // A move blanks the source before the copy, so where the target overlaps the source, the
        // copied bytes overwrite those zeros.
        std::fill_n(relocation.Bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes, std::uint8_t{0});
    }
    // The copy reads from `covered`, which still holds the source as it was:
    // that is memmove's result for every overlap.
    std::memcpy(relocation.Bytes.data() + to, covered.data() + from, bytes);
    return relocation;
}

ByteSpan RunStepsSpan(std::int64_t at, std::int64_t length, std::span<const RunStep> steps)
{
    std::int64_t lowest = at;
    std::int64_t highest = at + length;
    for (const RunStep& step : steps) {
        // Pixel steps leave the run in place, so only relocations widen the span.
        if (step.Pixels)
            continue;
        lowest = std::min(lowest, step.Target);
        // A run at 100 of length 40 moved to 60 gives lowest 60 and highest 140.
        highest = std::max(highest, step.Target + length);
    }
    return ByteSpan{lowest, highest - lowest};
}

std::vector<std::uint8_t> ApplyRunSteps(const GlyphGeometry& geometry, int count, std::int64_t at,
                                        std::span<const std::uint8_t> covered, std::span<const RunStep> steps)
{
    const std::int64_t length = std::int64_t{count} * geometry.ByteCount();
    // `covered` must start at the lowest byte any step touches and hold RunStepsSpan's whole
    // length.
    const std::int64_t origin = RunStepsSpan(at, length, steps).Offset;
    std::vector<std::uint8_t> bytes(covered.begin(), covered.end());
    // `run` tracks where the run lies after each step, so later steps act on it at its new place.
    std::int64_t run = at;
    for (const RunStep& step : steps) {
        const auto runStart = bytes.begin() + static_cast<std::ptrdiff_t>(run - origin);
        if (step.Pixels) {
            const std::vector<std::uint8_t> changed = TransformRun(
                geometry, std::span(bytes).subspan(static_cast<std::size_t>(run - origin), static_cast<std::size_t>(length)),
                count, std::span(&*step.Pixels, 1));
            std::copy(changed.begin(), changed.end(), runStart);
            continue;
        }
        const std::int64_t from = std::min(run, step.Target);
        const std::int64_t span = RelocationSpan(run, step.Target, length);
        const RunRelocation relocation = RelocateRun(
            run, step.Target, length, std::span(bytes).subspan(static_cast<std::size_t>(from - origin), static_cast<std::size_t>(span)),
            step.Move);
        std::copy(relocation.Bytes.begin(), relocation.Bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from - origin));
        // Later steps start from the target, whether the run was moved or copied.
        run = step.Target;
    }
    return bytes;
}

std::optional<GlyphOp> ParseGlyphOp(std::string_view text, bool wrap)
{
    // With no '=', substr takes the whole text as the name and the value stays empty.
    const auto equals = text.find('=');
    const bool hasValue = equals != std::string_view::npos;
    const std::string_view name = text.substr(0, equals);
    const std::string_view value = hasValue ? text.substr(equals + 1) : std::string_view{};
    // "shift-up=" is refused, whereas a bare "shift-up" is accepted.
    if (hasValue && value.empty())
        return std::nullopt;
    struct Named {
        std::string_view Name;
        GlyphOpKind Kind;
        bool TakesAmount;
        bool TakesDirection;
    };
    static constexpr Named names[] = {
        {"shift-up", GlyphOpKind::ShiftUp, true, false},
        {"shift-down", GlyphOpKind::ShiftDown, true, false},
        {"shift-left", GlyphOpKind::ShiftLeft, true, false},
        {"shift-right", GlyphOpKind::ShiftRight, true, false},
        {"flip-h", GlyphOpKind::FlipHorizontal, false, false},
        {"flip-v", GlyphOpKind::FlipVertical, false, false},
        {"invert", GlyphOpKind::Invert, false, false},
        {"bold", GlyphOpKind::Bold, false, true},
        {"thin", GlyphOpKind::Thin, false, true},
        {"clear", GlyphOpKind::Clear, false, false},
    };
    const auto found = std::find_if(std::begin(names), std::end(names), [&](const Named& n) { return n.Name == name; });
    if (found == std::end(names))
        return std::nullopt;
    GlyphOp op;
    op.Kind = found->Kind;
    if (found->TakesAmount) {
        // Only shifts take the wrap setting.
        op.Wrap = wrap;
        // Without a value, Amount keeps GlyphOp's default.
        if (hasValue) {
            // A shift by more than the widest cell means nothing more.
            constexpr int largestShift = 64;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), op.Amount);
            if (error != std::errc{} || end != value.data() + value.size() || op.Amount < 1 || op.Amount > largestShift)
                return std::nullopt;
        }
    } else if (found->TakesDirection) {
        // "down" makes the op vertical; "right", or no value, keeps it horizontal; any other value
        // is refused.
        if (value == "down")
            op.Vertical = true;
        else if (!value.empty() && value != "right")
            return std::nullopt;
    } else if (hasValue) {
        // Ops that take neither an amount nor a direction refuse any value, such as "invert=1".
        return std::nullopt;
    }
    return op;
}

} // namespace kavrel
