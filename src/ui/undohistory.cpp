/*
 * Keeps the image's undo history on a QUndoStack of HistoryEntry objects. Each entry owns an
 * ImageEdit that can exchange the bytes it replaced with the bytes it wrote. Write and Record make
 * an edit through ImageEdit and push an entry only when the edit exists. Undo, Redo and
 * RevertToOpened exchange the bytes first and move the stack only on success. The replaced bytes
 * are kept through an EditCache built from the cache folder, MemoryLimit and the shared m_room.
 * Restart ties a new history to the opened image and its size, for revert.
 */
#include "ui/undohistory.h"

#include "core/glyphs/hexaddress.h"
#include "core/image/imageedit.h"
#include "pictures/counttext.h"

#include <QDir>
#include <QFile>
#include <QUndoCommand>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace kavrel {

namespace {

// One entry of the history: an ImageEdit with its text and the views it
// changes. QUndoStack's own undo() and redo() stay empty: the history
// exchanges the bytes first and moves the stack only when that succeeded.
class HistoryEntry : public QUndoCommand {
public:
    HistoryEntry(const QString& text, Redraw views, ImageEdit edit)
        : QUndoCommand(text)
        , m_views(views)
        , m_edit(std::move(edit))
    {
    }

    Redraw Views() const { return m_views; }
    ImageEdit& Edit() { return m_edit; }

private:
    Redraw m_views;
    ImageEdit m_edit;
};

// The stack hands its entries out as const; every entry is a HistoryEntry
// this history made.
HistoryEntry& EntryAt(const QUndoStack& stack, int index)
{
    // The static_cast holds because every pushed command is a HistoryEntry. Dropping const lets
    // Move and Revert exchange an entry's bytes.
    return *static_cast<HistoryEntry*>(const_cast<QUndoCommand*>(stack.command(index)));
}

QString RunText(const QString& name, std::int64_t offset, std::int64_t length)
{
    // The offset is narrowed to 32 bits for FormatHexAddress.
    const QString place = QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(offset)));
    // The run's name, its address and a count such as "16 bytes".
    return UndoHistory::tr("%1 at %2 (%3)")
        .arg(name, place, CountText(length, UndoHistory::tr("%1 byte"), UndoHistory::tr("%1 bytes")));
}

} // namespace

UndoHistory::UndoHistory(EditorState& state, QString cacheFolder, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_cacheFolder(std::move(cacheFolder))
    , m_room(QFile::encodeName(m_cacheFolder).toStdString())
{
}

UndoHistory::~UndoHistory() = default;

EditCache UndoHistory::Cache() const
{
    // A new EditCache on each call, every one sharing the same m_room.
    return {QFile::encodeName(m_cacheFolder).toStdString(), MemoryLimit, &m_room};
}

bool UndoHistory::Write(const QString& text, std::int64_t offset, std::span<const std::uint8_t> bytes, Redraw views)
{
    if (!m_state.ImageStream)
        return false;
    // Sent before the bytes change, so listeners still see the image as it was.
    emit AboutToWrite();
    EditOutcome outcome = ImageEdit::Write(*m_state.ImageStream, Cache(), offset, bytes);
    // Without an edit, nothing is pushed and the stack stays as it was.
    if (!outcome.Edit)
        return false;
    // push calls the entry's empty redo(), so the bytes are not written again. push also deletes
    // any undone entries above the index.
    m_stack.push(new HistoryEntry(text, views, std::move(*outcome.Edit)));
    return true;
}

bool UndoHistory::WriteImage(const QString& text, std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    const bool written = Write(text, offset, bytes);
    // Redrawn after a failure too: the file shows what it holds.
    emit ImageChanged(Redraw::AllViews);
    return written;
}

EditResult UndoHistory::Record(const QString& name, const std::function<bool(const SaveReplaced&)>& write)
{
    if (!m_state.ImageStream)
        return EditResult::NotKept;
    emit AboutToWrite();
    EditOutcome outcome = ImageEdit::Record(*m_state.ImageStream, Cache(), write);
    if (outcome.Edit) {
        // The entry's text names the first run's offset and length.
        const RunSnapshot& run = *outcome.Edit->Runs().front();
        m_stack.push(new HistoryEntry(RunText(name, run.Offset(), run.Length()), Redraw::AllViews, std::move(*outcome.Edit)));
    }
    return outcome.Result;
}

QString UndoHistory::CacheRefusal(const QString& lead, std::int64_t bytes) const
{
    return tr("%1 The undo cache in %2 cannot keep the %3 it would replace with the room to undo it: "
              "the disk there is full or the folder cannot be written. Nothing was written.")
        .arg(lead, QDir::toNativeSeparators(m_cacheFolder), CountText(bytes, tr("%1 byte"), tr("%1 bytes")));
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
    // Undo exchanges the entry just below the index and redo the entry at it. For example, at
    // index 3 of 5, undo uses entry 2 and redo uses entry 3.
    const int index = undo ? m_stack.index() - 1 : m_stack.index();
    if (!m_state.ImageStream || index < 0 || index >= m_stack.count())
        return false;
    HistoryEntry& entry = EntryAt(m_stack, index);
    emit AboutToWrite();
    const bool moved = entry.Edit().Exchange(*m_state.ImageStream, Cache(), undo) == EditResult::Written;
    if (moved) {
        // Because the entry bodies are empty, these calls only move the index, which fires
        // indexChanged.
        if (undo)
            m_stack.undo();
        else
            m_stack.redo();
    }
    // After a failure the file may differ from every view.
    emit ImageChanged(moved ? entry.Views() : Redraw::AllViews);
    return moved;
}

std::vector<ByteSpan> UndoHistory::EntrySpans(int index) const
{
    std::vector<ByteSpan> spans;
    if (index < 0 || index >= m_stack.count())
        return spans;
    EntryAt(m_stack, index).Edit().AddSpans(spans);
    return spans;
}

bool UndoHistory::CanRevert() const
{
    // Needs a history that Restart began with an image, and at least one done entry.
    return m_state.ImageStream && m_fromOpened && m_stack.index() > 0;
}

std::int64_t UndoHistory::BytesToRevert() const
{
    std::vector<ByteSpan> spans;
    // Spans from every done entry, counted together against the size the image had when opened.
    for (int index = 0; index < m_stack.index(); ++index)
        EntryAt(m_stack, index).Edit().AddSpans(spans);
    return CoveredBytes(std::move(spans), m_openedSize);
}

bool UndoHistory::RevertToOpened()
{
    if (!CanRevert())
        return false;
    // Undoing every done entry, the last one first, leads back to the image
    // as it was opened.
    std::vector<ImageEdit::Run> runs;
    // Newest entry first, and each entry's runs reversed, so exchanging them in order undoes the
    // last write first.
    for (int index = m_stack.index() - 1; index >= 0; --index) {
        const std::vector<ImageEdit::Run>& entryRuns = EntryAt(m_stack, index).Edit().Runs();
        runs.insert(runs.end(), entryRuns.rbegin(), entryRuns.rend());
    }
    // The revert is an entry itself, so it can be undone like any other.
    auto revert = std::make_unique<HistoryEntry>(tr("Revert to Opened"), Redraw::AllViews, ImageEdit(std::move(runs)));
    emit AboutToWrite();
    // The cache room is grown first for the bytes the revert will replace. If that fails, nothing
    // is exchanged and the unique_ptr deletes the entry.
    const bool reverted = m_room.Grow(revert->Edit().RoomNeeded(Cache()))
                          && revert->Edit().Exchange(*m_state.ImageStream, Cache(), false) == EditResult::Written;
    if (reverted)
        m_stack.push(revert.release());
    emit ImageChanged(Redraw::AllViews);
    return reverted;
}

bool UndoHistory::Restart()
{
    const bool dropped = Clear();
    // Revert is possible only for a history restarted with an image open.
    m_fromOpened = m_state.ImageStream != nullptr;
    m_openedSize = m_fromOpened ? m_state.ImageStream->Size().value_or(0) : 0;
    return dropped;
}

bool UndoHistory::Clear()
{
    const bool dropped = m_stack.count() > 0;
    // clear() deletes every entry; the room is then emptied and revert stays off until the next
    // Restart.
    m_stack.clear();
    m_room.Clear();
    m_fromOpened = false;
    return dropped;
}

} // namespace kavrel
