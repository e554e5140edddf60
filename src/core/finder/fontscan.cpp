#include "core/finder/fontscan.h"

#include "core/image/imagestream.h"
#include "core/finder/inkblock.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <tuple>

namespace kavrel {

namespace {

constexpr std::int64_t ChunkBytes = FontScanner::ChunkBytes;
// The close look at a seed sees this much on either side of it, enough for
// the font's first and last glyphs around the inked blocks; a font that
// goes on further is joined from its pieces and looked at again whole.
constexpr std::int64_t SeedContextBytes = std::int64_t{2} << 10;
// A seed that starts in a chunk runs on into the next one this far at most
// (a font that goes on further is seen by both, and the two halves are
// joined afterwards); before the chunk only the context of its first seed
// is read.
constexpr std::int64_t TrailingBytes = std::int64_t{8} << 10;
constexpr std::int64_t LeadingBytes = SeedContextBytes;
// Room around a joined font for its glyph grid and ends to be found again.
constexpr std::int64_t RefineMarginBytes = std::int64_t{8} << 10;
// A hole is skipped this many chunks (16 MiB) at a time, so that the scan
// reports progress and sees a stop within a hole of any size.
constexpr std::int64_t MaxSkippedChunks = 64;
// Pieces this many glyphs apart at most are one font (blank places).
constexpr std::int64_t MaxJoinedGap = 32;
constexpr std::int64_t QuietBlocks = 2;

double OverlapShare(const FoundFont& a, const FoundFont& b)
{
    const std::int64_t shared = std::min(a.End(), b.End()) - std::max(a.Offset, b.Offset);
    const std::int64_t shorter = std::min(a.End() - a.Offset, b.End() - b.Offset);
    return shared <= 0 || shorter <= 0 ? 0 : static_cast<double>(shared) / static_cast<double>(shorter);
}

// The end of the fill (bytes all clear or all set) that takes up [from, to)
// but for the start of its first block, where the last glyphs before it
// may lie; `from` when there is none.
std::int64_t EndOfFill(std::span<const std::uint8_t> bytes, std::int64_t from, std::int64_t to)
{
    const auto block = static_cast<std::int64_t>(InkBlockBytes);
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (from >= to)
        return from;
    const std::uint8_t fill = bytes[static_cast<std::size_t>(to - 1)];
    if (fill != 0 && fill != 0xFF)
        return from;
    std::int64_t begin = to - 1;
    while (begin > from && bytes[static_cast<std::size_t>(begin - 1)] == fill)
        --begin;
    if (begin >= from + block)
        return from;
    std::int64_t end = to;
    while (end < size && bytes[static_cast<std::size_t>(end)] == fill)
        ++end;
    return end;
}

class ChunkScan {
public:
    ChunkScan(std::int64_t size, std::stop_token stop, const FontScanner::Progress& progress)
        : m_size(size)
        , m_stop(std::move(stop))
        , m_progress(progress)
    {
    }

    // `stream` is this worker's own: the workers read at the same time,
    // each the chunk it took, and the chunks are taken front to back.
    void Work(const ImageStream& stream)
    {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(LeadingBytes + ChunkBytes + TrailingBytes));
        std::vector<FoundFont> found;
        for (;;) {
            std::int64_t owned = 0;
            std::int64_t skipped = 0;
            {
                const std::lock_guard lock(m_chunkMutex);
                if (m_failed || m_stop.stop_requested() || m_next * ChunkBytes >= m_size)
                    break;
                owned = m_next * ChunkBytes;
                // Whole chunks of a sparse file's holes are zeros: no font.
                const std::int64_t data = stream.NextData(owned);
                if (data >= owned + ChunkBytes) {
                    const std::int64_t chunks = std::min(MaxSkippedChunks, (std::min(data, m_size) - owned) / ChunkBytes);
                    skipped = std::min(m_size, owned + chunks * ChunkBytes) - owned;
                    m_next += chunks;
                } else {
                    ++m_next;
                }
            }
            if (skipped > 0) {
                Report(skipped);
                continue;
            }
            const std::int64_t begin = std::max<std::int64_t>(0, owned - LeadingBytes);
            const std::int64_t end = std::min(m_size, owned + ChunkBytes + TrailingBytes);
            const std::span bytes(buffer.data(), static_cast<std::size_t>(end - begin));
            if (!stream.Read(begin, bytes)) {
                m_failed = true;
                break;
            }
            if (!LookAt(bytes, begin, owned, std::min(m_size, owned + ChunkBytes), found))
                break;
            Report(std::min(m_size, owned + ChunkBytes) - owned);
        }
        const std::lock_guard lock(m_resultMutex);
        m_found.insert(m_found.end(), found.begin(), found.end());
    }

    bool Failed() const { return m_failed; }
    std::vector<FoundFont> Found() const { return m_found; }

private:
    // Seeds are runs of inked blocks that start in [ownedBegin, ownedEnd).
    bool LookAt(std::span<const std::uint8_t> bytes, std::int64_t begin, std::int64_t ownedBegin,
                std::int64_t ownedEnd, std::vector<FoundFont>& found)
    {
        const auto block = static_cast<std::int64_t>(InkBlockBytes);
        const auto size = static_cast<std::int64_t>(bytes.size());
        std::int64_t seedBegin = -1;
        std::int64_t seedEnd = -1;
        // A long seed may hold fonts of several heights side by side; the
        // close look tells them apart.
        auto detect = [&] {
            if (seedEnd - seedBegin <= block && !MayHoldSmallFont(bytes.subspan(static_cast<std::size_t>(seedBegin), static_cast<std::size_t>(seedEnd - seedBegin))))
                return;
            const std::int64_t contextBegin = std::max<std::int64_t>(0, seedBegin - SeedContextBytes);
            const std::int64_t contextEnd = std::min(size, seedEnd + SeedContextBytes);
            const auto context = bytes.subspan(static_cast<std::size_t>(contextBegin), static_cast<std::size_t>(contextEnd - contextBegin));
            for (const FoundFont& font : DetectFonts(context, begin + contextBegin, static_cast<std::size_t>(seedBegin - contextBegin),
                                                     static_cast<std::size_t>(seedEnd - contextBegin), m_stop))
                found.push_back(font);
        };
        // Seeds start in the owned part and run on through the overlap; a
        // few quiet blocks (blank glyphs, shades, line drawing) do not end
        // one. The stop is looked at between searches, each of which covers
        // a chunk at most.
        const auto search = [&](std::int64_t from, std::int64_t end) {
            return static_cast<std::int64_t>(NextInkBlock(bytes, static_cast<std::size_t>(from), static_cast<std::size_t>(end)));
        };
        const std::int64_t ownedStop = ownedEnd - begin;
        for (std::int64_t at = ownedBegin - begin;;) {
            if (m_stop.stop_requested())
                return false;
            if (seedBegin < 0) {
                seedBegin = at < ownedStop ? search(at, ownedStop) : ownedStop;
                if (seedBegin >= ownedStop)
                    break;
                seedEnd = std::min(size, seedBegin + block);
                at = seedBegin + block;
                continue;
            }
            const std::int64_t quietEnd = std::min(size, seedEnd + (QuietBlocks + 1) * block);
            const std::int64_t next = search(at, quietEnd);
            if (next < quietEnd) {
                seedEnd = std::min(size, next + block);
                at = next + block;
                continue;
            }
            // Blank glyphs (a font's blank places, the C1 controls of a
            // Latin-1 code page) with ink right after them do not end the
            // seed: the close look tells whether both sides are one font.
            const std::int64_t resumed = EndOfFill(bytes, seedEnd, quietEnd);
            if (resumed > seedEnd && resumed < size && search(resumed, resumed + 1) == resumed) {
                seedEnd = std::min(size, resumed + block);
                at = seedEnd;
                continue;
            }
            detect();
            seedBegin = seedEnd = -1;
            at = quietEnd;
        }
        return true;
    }

    void Report(std::int64_t bytes)
    {
        const std::lock_guard lock(m_progressMutex);
        m_done += bytes;
        if (m_progress)
            m_progress(m_done, m_size);
    }

    const std::int64_t m_size;
    const std::stop_token m_stop;
    const FontScanner::Progress& m_progress;
    std::mutex m_chunkMutex;
    std::int64_t m_next = 0;
    std::atomic<bool> m_failed = false;
    std::mutex m_progressMutex;
    std::int64_t m_done = 0;
    std::mutex m_resultMutex;
    std::vector<FoundFont> m_found;
};

// Pieces of one font on one grid (halves seen by two chunks, parts of a
// font split by a stretch the first look passed over) become one
// candidate, to be looked at again whole.
struct Candidate {
    FoundFont Font;
    bool Joined = false;
};

std::vector<Candidate> JoinPieces(std::vector<FoundFont> pieces)
{
    // In one order whatever order the threads found them in.
    std::sort(pieces.begin(), pieces.end(), [](const FoundFont& a, const FoundFont& b) {
        const auto key = [](const FoundFont& font) {
            return std::tuple(font.Offset, font.Geometry.Layout, font.Geometry.WidthBytes, font.Geometry.Height, -font.Glyphs, -font.Score);
        };
        return key(a) < key(b);
    });
    std::vector<Candidate> joined;
    for (const FoundFont& piece : pieces) {
        auto same = std::find_if(joined.begin(), joined.end(), [&](const Candidate& candidate) {
            const FoundFont& font = candidate.Font;
            const std::int64_t glyphBytes = font.Geometry.ByteCount();
            return font.Geometry == piece.Geometry && (piece.Offset - font.Offset) % glyphBytes == 0
                && piece.Offset <= font.End() + MaxJoinedGap * glyphBytes;
        });
        if (same == joined.end()) {
            joined.push_back(Candidate{piece, false});
            continue;
        }
        if (piece.End() <= same->Font.End() && piece.Score <= same->Font.Score)
            continue;
        same->Font.Glyphs = (std::max(same->Font.End(), piece.End()) - same->Font.Offset) / same->Font.Geometry.ByteCount();
        same->Joined = true;
    }
    return joined;
}

// Looks at a joined candidate again as a whole, with room on both sides.
std::optional<FoundFont> Refine(ImageStream& image, std::mutex& readMutex, std::int64_t size, const FoundFont& candidate)
{
    const std::int64_t begin = std::max<std::int64_t>(0, candidate.Offset - RefineMarginBytes);
    const std::int64_t end = std::min(size, candidate.End() + RefineMarginBytes);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end - begin));
    {
        const std::lock_guard lock(readMutex);
        if (!image.Read(begin, bytes))
            return std::nullopt;
    }
    return RefineFont(bytes, begin, candidate);
}

// Runs `work` on `threads` threads, this one among them, each called with
// its number (this thread's is 0).
template <typename Work>
void OnThreads(unsigned threads, const Work& work)
{
    std::vector<std::jthread> helpers;
    for (unsigned i = 1; i < threads; ++i)
        helpers.emplace_back(work, i);
    work(0u);
}

// Of finds that cover the same bytes, only the best reading of them stays:
// a font read at twice its height is not a second font.
std::vector<FoundFont> BestFirst(std::vector<FoundFont> fonts)
{
    std::sort(fonts.begin(), fonts.end(), [](const FoundFont& a, const FoundFont& b) {
        return a.Score != b.Score ? a.Score > b.Score : a.Offset < b.Offset;
    });
    std::vector<FoundFont> kept;
    for (const FoundFont& font : fonts) {
        if (font.Score < FontScanner::MinScore)
            continue;
        const bool covered = std::any_of(kept.begin(), kept.end(), [&](const FoundFont& better) { return OverlapShare(font, better) > 0.5; });
        if (!covered)
            kept.push_back(font);
    }
    return kept;
}

} // namespace

unsigned FontScanner::ThreadCount(unsigned threads)
{
    return std::min(threads == 0 ? std::max(1u, std::thread::hardware_concurrency()) : threads, MaxThreads);
}

FontScanResult FontScanner::Scan(ImageStream& image, std::stop_token stop, const Progress& progress, unsigned threads,
                                 FontScanKeep keep)
{
    FontScanResult result;
    const std::optional<std::int64_t> size = image.Size();
    if (!size) {
        result.Outcome = FontScanOutcome::ReadFailed;
        return result;
    }
    threads = ThreadCount(threads);

    ChunkScan scan(*size, stop, progress);
    OnThreads(threads, [&scan, &image](unsigned worker) {
        // A helper without a stream of its own leaves the chunks to the others.
        const std::unique_ptr<ImageStream> own = worker == 0 ? nullptr : image.ShareForReading();
        if (worker == 0 || own)
            scan.Work(own ? *own : image);
    });
    if (scan.Failed()) {
        result.Outcome = FontScanOutcome::ReadFailed;
        return result;
    }
    if (stop.stop_requested()) {
        result.Outcome = FontScanOutcome::Cancelled;
        return result;
    }
    // Joined candidates are looked at again on every thread too; only the
    // reads take turns.
    const std::vector<Candidate> candidates = JoinPieces(scan.Found());
    std::vector<std::optional<FoundFont>> looks(candidates.size());
    std::atomic<std::size_t> next = 0;
    std::mutex readMutex;
    OnThreads(threads, [&](unsigned) {
        for (std::size_t i = next++; i < candidates.size() && !stop.stop_requested(); i = next++)
            looks[i] = candidates[i].Joined ? Refine(image, readMutex, *size, candidates[i].Font) : candidates[i].Font;
    });
    if (stop.stop_requested()) {
        result.Outcome = FontScanOutcome::Cancelled;
        return result;
    }
    std::vector<FoundFont> refined;
    for (const std::optional<FoundFont>& font : looks) {
        if (font)
            refined.push_back(*font);
    }
    if (keep == FontScanKeep::Every) {
        std::sort(refined.begin(), refined.end(), [](const FoundFont& a, const FoundFont& b) { return a.Score > b.Score; });
        result.Fonts = std::move(refined);
    } else {
        result.Fonts = BestFirst(std::move(refined));
    }
    return result;
}

} // namespace kavrel
