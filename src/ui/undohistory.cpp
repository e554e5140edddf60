#include "ui/undohistory.h"

#include "core/glyphs/hexaddress.h"
#include "core/image/runsnapshot.h"

#include <QFile>
#include <QUndoCommand>

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace kavrel {

namespace {

using SharedRun = std::shared_ptr<const RunSnapshot>;

// One entry of the history. It holds the runs of the state the image is
// not in now: before the change while it is done, after it while it is
// undone. Undo and redo are the same exchange, each run's bytes going into
// the image and what the image held there taking their place; an entry of
// several runs (a revert) exchanges them in order for redo and in reverse
// for undo. Snapshots are shared with the entries a revert was made from.
//
// QUndoStack's own undo() and redo() stay empty: the history exchanges the
// bytes first and moves the stack only when that succeeded.
class ImageEdit : public QUndoCommand {
public:
    ImageEdit(const QString& text, Redraw views, std::vector<SharedRun> runs)
        : QUndoCommand(text)
        , m_views(views)
        , m_runs(std::move(runs))
    {
    }

    Redraw Views() const { return m_views; }
    const std::vector<SharedRun>& Runs() const { return m_runs; }

    // False when a run could not be kept or written; the image is then
    // written back to what it held, as far as that succeeds.
    bool Exchange(ImageStream& image, const std::string& folder, bool reverse)
    {
        std::vector<std::size_t> order(m_runs.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        if (reverse)
            std::reverse(order.begin(), order.end());

        std::vector<SharedRun> taken(m_runs.size());
        std::vector<std::size_t> started;
        std::int64_t memoryRoom = UndoHistory::MemoryLimit;
        bool written = true;
        for (const std::size_t index : order) {
            const RunSnapshot& run = *m_runs[index];
            std::optional<RunSnapshot> current = RunSnapshot::Take(image, run.Offset(), run.Length(), memoryRoom, folder);
            if (!current) {
                written = false;
                break;
            }
            memoryRoom -= current->MemoryBytes();
            taken[index] = std::make_shared<const RunSnapshot>(std::move(*current));
            started.push_back(index);
            if (!run.Restore(image)) {
                written = false;
                break;
            }
        }
        if (written) {
            m_runs = std::move(taken);
            return true;
        }
        for (auto index = started.rbegin(); index != started.rend(); ++index)
            taken[*index]->Restore(image);
        return false;
    }

private:
    Redraw m_views;
    std::vector<SharedRun> m_runs;
};

// The stack hands its entries out as const; every entry is an ImageEdit
// this history made.
ImageEdit& EditAt(const QUndoStack& stack, int index)
{
    return *static_cast<ImageEdit*>(const_cast<QUndoCommand*>(stack.command(index)));
}

// How many bytes of [0, limit) the runs cover, each byte counted once.
std::int64_t CoveredBytes(std::vector<std::pair<std::int64_t, std::int64_t>> spans, std::int64_t limit)
{
    std::sort(spans.begin(), spans.end());
    std::int64_t covered = 0;
    std::int64_t reached = 0;
    for (auto [start, end] : spans) {
        start = std::clamp<std::int64_t>(std::max(start, reached), 0, limit);
        end = std::clamp<std::int64_t>(end, 0, limit);
        if (end > start) {
            covered += end - start;
            reached = end;
        }
    }
    return covered;
}

QString RunText(const QString& name, std::int64_t offset, std::int64_t length)
{
    const QString place = QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(offset)));
    return length == 1 ? UndoHistory::tr("%1 at %2 (1 byte)").arg(name, place)
                       : UndoHistory::tr("%1 at %2 (%3 bytes)").arg(name, place).arg(length);
}

} // namespace

UndoHistory::UndoHistory(EditorState& state, QString cacheFolder, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_cacheFolder(std::move(cacheFolder))
{
}

UndoHistory::~UndoHistory() = default;

std::string UndoHistory::Folder() const
{
    return QFile::encodeName(m_cacheFolder).toStdString();
}

bool UndoHistory::Write(const QString& text, std::int64_t offset, std::span<const std::uint8_t> bytes, Redraw views)
{
    if (!m_state.ImageStream)
        return false;
    ImageStream& image = *m_state.ImageStream;
    std::optional<RunSnapshot> before =
        RunSnapshot::Take(image, offset, static_cast<std::int64_t>(bytes.size()), MemoryLimit, Folder());
    if (!before)
        return false;
    if (!image.Write(offset, bytes)) {
        before->Restore(image);
        return false;
    }
    m_stack.push(new ImageEdit(text, views, {std::make_shared<const RunSnapshot>(std::move(*before))}));
    return true;
}

bool UndoHistory::Record(const QString& name, const std::function<bool(const SaveReplaced&)>& write)
{
    if (!m_state.ImageStream)
        return false;
    ImageStream& image = *m_state.ImageStream;
    std::optional<RunSnapshot> before;
    const bool written = write([&](std::int64_t offset, std::int64_t length) {
        before = RunSnapshot::Take(image, offset, length, MemoryLimit, Folder());
        return before.has_value();
    });
    if (before && before->Length() > 0) {
        const QString text = RunText(name, before->Offset(), before->Length());
        m_stack.push(new ImageEdit(text, Redraw::AllViews, {std::make_shared<const RunSnapshot>(std::move(*before))}));
    }
    return written;
}

bool UndoHistory::Undo()
{
    return Move(true);
}

bool UndoHistory::Redo()
{
    return Move(false);
}

bool UndoHistory::Move(bool undo)
{
    const int index = undo ? m_stack.index() - 1 : m_stack.index();
    if (!m_state.ImageStream || index < 0 || index >= m_stack.count())
        return false;
    ImageEdit& edit = EditAt(m_stack, index);
    const bool moved = edit.Exchange(*m_state.ImageStream, Folder(), undo);
    if (moved) {
        if (undo)
            m_stack.undo();
        else
            m_stack.redo();
    }
    // After a failure the file may differ from every view.
    emit ImageChanged(moved ? edit.Views() : Redraw::AllViews);
    return moved;
}

std::vector<ByteSpan> UndoHistory::EntrySpans(int index) const
{
    std::vector<ByteSpan> spans;
    if (index < 0 || index >= m_stack.count())
        return spans;
    for (const SharedRun& run : EditAt(m_stack, index).Runs())
        spans.push_back({run->Offset(), run->Length()});
    return spans;
}

bool UndoHistory::CanRevert() const
{
    return m_state.ImageStream && m_fromOpened && m_stack.index() > 0;
}

std::int64_t UndoHistory::BytesToRevert() const
{
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (int index = 0; index < m_stack.index(); ++index) {
        for (const SharedRun& run : EditAt(m_stack, index).Runs())
            spans.emplace_back(run->Offset(), run->Offset() + run->Length());
    }
    return CoveredBytes(std::move(spans), m_openedSize);
}

bool UndoHistory::RevertToOpened()
{
    if (!CanRevert())
        return false;
    // Undoing every done entry, the last one first, leads back to the image
    // as it was opened.
    std::vector<SharedRun> runs;
    for (int index = m_stack.index() - 1; index >= 0; --index) {
        const std::vector<SharedRun>& entryRuns = EditAt(m_stack, index).Runs();
        runs.insert(runs.end(), entryRuns.rbegin(), entryRuns.rend());
    }
    auto revert = std::make_unique<ImageEdit>(tr("Revert to Opened"), Redraw::AllViews, std::move(runs));
    const bool reverted = revert->Exchange(*m_state.ImageStream, Folder(), false);
    if (reverted)
        m_stack.push(revert.release());
    emit ImageChanged(Redraw::AllViews);
    return reverted;
}

bool UndoHistory::Restart()
{
    const bool dropped = Clear();
    m_fromOpened = m_state.ImageStream != nullptr;
    m_openedSize = m_fromOpened ? m_state.ImageStream->Size().value_or(0) : 0;
    return dropped;
}

bool UndoHistory::Clear()
{
    const bool dropped = m_stack.count() > 0;
    m_stack.clear();
    m_fromOpened = false;
    return dropped;
}

} // namespace kavrel
