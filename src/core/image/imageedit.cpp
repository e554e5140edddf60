#include "core/image/imageedit.h"

#include "core/image/endsignals.h"
#include "core/image/pixelmask.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace kavrel {

namespace {

ImageEdit::Run Shared(RunSnapshot snapshot)
{
    return std::make_shared<const RunSnapshot>(std::move(snapshot));
}

// Writes `snapshot` back after a failed write.
EditResult PutBack(const RunSnapshot& snapshot, ImageStream& image)
{
    return snapshot.Restore(image) ? EditResult::PutBack : EditResult::Damaged;
}

// Room for a journal's header, path and span table beside its bytes.
constexpr std::int64_t JournalOverhead = 64 << 10;

// What undoing an edit of `length` bytes takes in the cache while it runs.
std::int64_t RoomFor(std::int64_t length, const EditCache& cache)
{
    const std::int64_t copy = length > cache.MemoryLimit ? length : 0;
    const std::int64_t journal = length > 1 ? length + JournalOverhead : 0;
    return copy + journal;
}

// Sets aside the room to undo a new edit of `length` bytes, before it is
// written.
bool ReserveUndo(std::int64_t length, const EditCache& cache)
{
    return !cache.Room || cache.Room->Grow(RoomFor(length, cache));
}

// A write of one byte is whole or not done at all; longer ones are
// journaled first, so that a crash part way can be undone.
bool NeedsJournal(const std::vector<ByteSpan>& spans)
{
    return spans.size() > 1 || (spans.size() == 1 && spans.front().Length > 1);
}

// Journals `spans` when they need it; false when that failed.
bool BeginJournal(const ImageStream& image, const EditCache& cache, const std::vector<ByteSpan>& spans,
                  std::optional<Journal>& journal)
{
    if (!NeedsJournal(spans))
        return true;
    journal = Journal::Begin(image, cache.Folder, spans);
    return journal.has_value();
}

// The write is done or put back: the journal has served. After a failed
// put-back it stays, for recovery when the image is opened again.
void EndJournal(std::optional<Journal>& journal, EditResult result)
{
    if (journal && result != EditResult::Damaged)
        journal->End();
}

} // namespace

std::uint8_t WithPixel(std::uint8_t value, int bit, bool ink)
{
    const std::uint8_t mask = PixelMask(bit & 7);
    return static_cast<std::uint8_t>(ink ? (value | mask) : (value & ~mask));
}

std::optional<std::uint8_t> PixelEditByte(const ImageStream& image, std::int64_t offset, int bit, bool ink)
{
    if (offset < 0)
        return std::nullopt;
    const std::optional<std::uint8_t> value = image.ReadImageByte(offset);
    if (!value)
        return std::nullopt;
    return WithPixel(*value, bit, ink);
}

std::int64_t CoveredBytes(std::vector<ByteSpan> spans, std::int64_t limit)
{
    std::sort(spans.begin(), spans.end(), [](const ByteSpan& a, const ByteSpan& b) {
        return std::pair(a.Offset, a.Length) < std::pair(b.Offset, b.Length);
    });
    std::int64_t covered = 0;
    std::int64_t reached = 0;
    for (const ByteSpan& span : spans) {
        const std::int64_t start = std::clamp<std::int64_t>(std::max(span.Offset, reached), 0, limit);
        const std::int64_t end = std::clamp<std::int64_t>(span.End(), 0, limit);
        if (end > start) {
            covered += end - start;
            reached = end;
        }
    }
    return covered;
}

EditOutcome ImageEdit::Write(ImageStream& image, const EditCache& cache, std::int64_t offset,
                                         std::span<const std::uint8_t> bytes)
{
    const WriteInProgress writing;
    const auto length = static_cast<std::int64_t>(bytes.size());
    std::optional<RunSnapshot> before = RunSnapshot::Take(image, offset, length, cache.MemoryLimit, cache.Folder);
    std::optional<Journal> journal;
    if (!before || !ReserveUndo(length, cache) || !BeginJournal(image, cache, {{offset, length}}, journal))
        return {EditResult::NotKept, std::nullopt};
    if (!image.Write(offset, bytes)) {
        const EditResult result = PutBack(*before, image);
        EndJournal(journal, result);
        return {result, std::nullopt};
    }
    EndJournal(journal, EditResult::Written);
    return {EditResult::Written, ImageEdit({Shared(std::move(*before))})};
}

EditOutcome ImageEdit::Record(ImageStream& image, const EditCache& cache,
                                          const std::function<bool(const SaveReplaced&)>& write)
{
    const WriteInProgress writing;
    std::optional<RunSnapshot> before;
    std::optional<Journal> journal;
    bool keptFailed = false;
    const bool written = write([&](std::int64_t offset, std::int64_t length) {
        before = RunSnapshot::Take(image, offset, length, cache.MemoryLimit, cache.Folder);
        if (before && (!ReserveUndo(length, cache) || !BeginJournal(image, cache, {{offset, length}}, journal)))
            before.reset();
        keptFailed = !before;
        return before.has_value();
    });
    // Bytes written before a failure stay, and the edit takes them back.
    EndJournal(journal, EditResult::Written);
    EditOutcome outcome;
    outcome.Result = written ? EditResult::Written : keptFailed ? EditResult::NotKept : EditResult::PutBack;
    if (before && before->Length() > 0)
        outcome.Edit = ImageEdit({Shared(std::move(*before))});
    return outcome;
}

EditResult ImageEdit::Exchange(ImageStream& image, const EditCache& cache, bool reverse)
{
    const WriteInProgress writing;
    // The room set aside for this is what the copies and the journal use
    // now; it is taken back once they are done.
    if (cache.Room)
        cache.Room->Lend();
    const EditResult result = ExchangeRuns(image, cache, reverse);
    if (cache.Room)
        cache.Room->Return();
    return result;
}

EditResult ImageEdit::ExchangeRuns(ImageStream& image, const EditCache& cache, bool reverse)
{
    std::vector<std::size_t> order(m_runs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (reverse)
        std::reverse(order.begin(), order.end());

    std::optional<Journal> journal;
    if (!BeginJournal(image, cache, JournalSpans(image), journal))
        return EditResult::NotKept;

    std::vector<Run> taken(m_runs.size());
    std::vector<std::size_t> started;
    std::int64_t memoryRoom = cache.MemoryLimit;
    EditResult result = EditResult::Written;
    for (const std::size_t index : order) {
        const RunSnapshot& run = *m_runs[index];
        std::optional<RunSnapshot> current = RunSnapshot::Take(image, run.Offset(), run.Length(), memoryRoom, cache.Folder);
        if (!current) {
            result = EditResult::NotKept;
            break;
        }
        memoryRoom -= current->MemoryBytes();
        taken[index] = Shared(std::move(*current));
        started.push_back(index);
        if (!run.Restore(image)) {
            result = EditResult::PutBack;
            break;
        }
    }
    if (result == EditResult::Written) {
        m_runs = std::move(taken);
    } else {
        // What was exchanged goes back, the last exchanged run first.
        bool putBack = true;
        for (auto index = started.rbegin(); index != started.rend(); ++index)
            putBack = PutBack(*taken[*index], image) == EditResult::PutBack && putBack;
        result = !putBack ? EditResult::Damaged : started.empty() ? EditResult::NotKept : EditResult::PutBack;
    }
    EndJournal(journal, result);
    return result;
}

std::vector<ByteSpan> ImageEdit::JournalSpans(const ImageStream& image) const
{
    std::vector<ByteSpan> spans;
    AddSpans(spans);
    // A run that gives the image a smaller size cuts bytes outside every
    // run; they are journaled too.
    const std::int64_t size = image.Size().value_or(0);
    std::int64_t smallest = size;
    for (const Run& run : m_runs)
        smallest = std::min(smallest, run->ImageSize());
    if (smallest < size)
        spans.push_back({smallest, size - smallest});
    return spans;
}

std::int64_t ImageEdit::RoomNeeded(const EditCache& cache) const
{
    std::int64_t room = 0;
    for (const Run& run : m_runs)
        room += RoomFor(run->Length(), cache);
    return room;
}

void ImageEdit::AddSpans(std::vector<ByteSpan>& spans) const
{
    for (const Run& run : m_runs)
        spans.push_back({run->Offset(), run->Length()});
}

} // namespace kavrel
