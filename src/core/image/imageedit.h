#pragma once

#include "core/image/blocktransfer.h"
#include "core/image/cacheroom.h"
#include "core/image/imagestream.h"
#include "core/image/journal.h"
#include "core/image/runsnapshot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavrel {

// The byte a pixel edit writes: `value` with pixel `bit` (0 is the leftmost,
// bit 7 of the byte) inked or cleared.
std::uint8_t WithPixel(std::uint8_t value, int bit, bool ink);
// The byte that inks or clears pixel `bit` of the image byte at `offset`,
// from what the file holds now. Empty when that byte cannot be read or lies
// before the start of the image: an unreadable byte is never guessed at,
// writing it would put a wrong byte into the file.
std::optional<std::uint8_t> PixelEditByte(const ImageStream& image, std::int64_t offset, int bit, bool ink);

// Where edits keep the bytes they replace: runs up to MemoryLimit bytes in
// memory, longer ones in files in Folder, beside the journals. With a Room,
// an edit is made only when the room can grow to what undoing it needs.
struct EditCache {
    std::string Folder;
    std::int64_t MemoryLimit = std::int64_t{1} << 20;
    CacheRoom* Room = nullptr;
};

// How a write into the image ended.
enum class EditResult {
    // Every byte is on the disk.
    Written,
    // The bytes it would replace could not be kept: nothing was written.
    NotKept,
    // The write failed and the image holds what it held before.
    PutBack,
    // The write failed and so did putting the old bytes back: the run may
    // be partly written.
    Damaged,
};

// How many bytes of [0, limit) the spans cover, each byte counted once.
std::int64_t CoveredBytes(std::vector<ByteSpan> spans, std::int64_t limit);

struct EditOutcome;

// One change of the image as the undo history holds it: the runs of the
// state the image is not in now, before the change while it is done, after
// it while it is undone. Undo and redo are the same exchange, each run's
// bytes going into the image and what the image held there taking their
// place; an edit of several runs (a revert) exchanges them in order for
// redo and in reverse for undo. Runs are shared with the edits a revert was
// made from, and never change once taken.
class ImageEdit {
public:
    using Run = std::shared_ptr<const RunSnapshot>;

    explicit ImageEdit(std::vector<Run> runs) : m_runs(std::move(runs)) {}

    // Keeps what [offset, offset + bytes.size()) holds, then writes `bytes`
    // there durably; a write that fails puts the kept bytes back. The edit
    // is made only when every byte was written.
    static EditOutcome Write(ImageStream& image, const EditCache& cache, std::int64_t offset,
                              std::span<const std::uint8_t> bytes);
    // For a command that writes one run by its own means (Merge Block):
    // `write` gets a SaveReplaced to call with the run before it writes
    // anything. The edit is made whenever that run was kept and is not
    // empty, also when the write then failed part way, so that the bytes
    // already written can be undone. Result is Written when `write`
    // returned true, NotKept when the run could not be kept (nor the room
    // to undo it set aside), and PutBack otherwise (nothing, or a part that
    // the edit takes back, was written).
    static EditOutcome Record(ImageStream& image, const EditCache& cache,
                               const std::function<bool(const SaveReplaced&)>& write);

    // Exchanges the runs with what the image holds there, the last run
    // first when `reverse`. Anything but Written leaves the edit as it was;
    // after a failure the runs exchanged so far are exchanged back.
    EditResult Exchange(ImageStream& image, const EditCache& cache, bool reverse);

    const std::vector<Run>& Runs() const { return m_runs; }
    // The cache space an exchange of this edit takes while it runs: the
    // copies of what it replaces that go to files, and its journal.
    std::int64_t RoomNeeded(const EditCache& cache) const;
    // The spans of the image the runs cover.
    void AddSpans(std::vector<ByteSpan>& spans) const;

private:
    // What an exchange can change: the runs, and the end of the image that
    // a smaller size cuts off.
    std::vector<ByteSpan> JournalSpans(const ImageStream& image) const;
    EditResult ExchangeRuns(ImageStream& image, const EditCache& cache, bool reverse);

    std::vector<Run> m_runs;
};

// How a write ended, and the edit that undoes it when one was made.
struct EditOutcome {
    EditResult Result = EditResult::NotKept;
    std::optional<ImageEdit> Edit;
};

} // namespace kavrel
