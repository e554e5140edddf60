#pragma once

#include "core/editorstate.h"
#include "core/image/blocktransfer.h"
#include "core/image/checksumalgorithms.h"
#include "core/image/imageedit.h"
#include "ui/imagewriter.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kavrel {

// Which views a write changes, so that undoing or redoing it redraws them
// as the command itself did.
enum class Redraw {
    Glyph,    // the preview and the editor grid (a pixel toggle)
    AllViews, // memory view, preview and editor grid
};

// The undo history of the open image. Every write into the image goes
// through here: it keeps the bytes a write replaces and the image's size
// before it, so that Undo puts them back and Redo writes the change again.
//
// How a writing command uses it:
//   - one run of bytes it has in memory:
//         if (!history.Write(tr("Paste Glyph at %1").arg(...), offset, bytes))
//             dialogs.ShowWarning(tr("Can not write."));
//     Write keeps the old bytes, writes and flushes the new ones, and adds
//     an entry only when that succeeded; after a failure the image holds
//     what it held before, as far as it can be written back.
//   - a run it streams itself (Merge Block): Record hands the command a
//     SaveReplaced that it calls with the run before it writes anything.
// The window redraws the views on ImageChanged, sent after every WriteImage,
// undo, redo and revert, whether it succeeded or not.
//
// QUndoStack keeps the entries, their order and their texts; the byte work
// is ImageEdit's, done before the stack moves, so that a write that fails
// leaves the entry where it was.
class UndoHistory : public QObject, public ImageWriter {
    Q_OBJECT
public:
    // Runs over this many bytes go to a nameless file in `cacheFolder`,
    // beside the crash journals. An entry is made only when the folder's
    // disk has the room to undo it as well, and that room is kept aside.
    static constexpr std::int64_t MemoryLimit = std::int64_t{1} << 20;

    // Works on the state's image as it is at each call.
    UndoHistory(EditorState& state, QString cacheFolder, QObject* parent = nullptr);
    ~UndoHistory() override;

    // Writes `bytes` at `offset` as one entry shown as `text` ("Pixel at
    // 00060F05 bit 3"). Writes nothing and adds nothing when no image is
    // open or the old bytes cannot be kept. Returns whether every byte
    // reached the disk.
    bool Write(const QString& text, std::int64_t offset, std::span<const std::uint8_t> bytes,
               Redraw views = Redraw::AllViews);
    // Write for the commands of the menus and tools windows, followed by
    // ImageChanged(AllViews) whether it succeeded or not.
    bool WriteImage(const QString& text, std::int64_t offset, std::span<const std::uint8_t> bytes) override;
    // For a command that writes one run by its own means. `write` gets a
    // SaveReplaced to call with the run before it writes; the entry is
    // named "`name` at <offset> (<n> bytes)". It is added whenever the run
    // was saved and is not empty, also when the write then failed part way,
    // so that bytes already written can be undone. Written when `write`
    // returned true; NotKept when the cache could not take the run and the
    // room to undo it (see CacheRefusal).
    EditResult Record(const QString& name, const std::function<bool(const SaveReplaced&)>& write);
    // The warning for a command that the cache refused: `lead` ("Can not
    // merge.") and why, naming the cache folder.
    QString CacheRefusal(const QString& lead, std::int64_t bytes) const;

    // Puts the bytes and size before the last entry back (Undo) or writes
    // the change again (Redo), durably. False when there is nothing to do or
    // the write failed; the entry then stays where it was.
    bool Undo();
    bool Redo();

    // Writes back every byte changed since the image was opened and gives
    // it its opened size, as one entry that can be undone.
    bool RevertToOpened();
    bool CanRevert() const;
    // The bytes inside the opened image that RevertToOpened writes back.
    std::int64_t BytesToRevert() const;
    // The image's size when it was opened.
    std::int64_t OpenedSize() const { return m_openedSize; }

    // The history starts again from the image as it is now (after Open).
    // True when entries were dropped.
    bool Restart();
    // Drops every entry: the image is gone or was changed by another
    // program, so the history no longer applies. True when entries were
    // dropped.
    bool Clear();

    // Texts and the undo/redo state, for the Edit menu.
    const QUndoStack& Stack() const { return m_stack; }
    // The runs of image bytes the entry at `index` of the stack writes,
    // done or undone.
    std::vector<ByteSpan> EntrySpans(int index) const;
    // The folder where long runs are kept.
    const QString& CacheFolder() const { return m_cacheFolder; }

signals:
    // A write, undo, redo or revert is about to change the image: whoever
    // has to see the image as it was looks now.
    void AboutToWrite();
    // The image changed through WriteImage, undo, redo or revert: redraw
    // `views`.
    void ImageChanged(Redraw views);

private:
    bool Move(bool undo);
    EditCache Cache() const;

    EditorState& m_state;
    QString m_cacheFolder;
    QUndoStack m_stack;
    // Set aside for the copies and journal of the next undo or redo, so
    // that every entry can be undone on a disk that filled up meanwhile.
    mutable CacheRoom m_room;
    // Whether the bottom of the stack is the image as it was opened.
    bool m_fromOpened = false;
    std::int64_t m_openedSize = 0;
};

} // namespace kavrel
