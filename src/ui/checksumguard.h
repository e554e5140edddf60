#pragma once

#include "core/editorstate.h"
#include "core/image/checksums.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <vector>

namespace kavrel {

class Dialogs;
class UndoHistory;

// Keeps the checks of the open image's structures (option ROMs, uImages)
// in view while it is edited. After any write through the undo history it
// checks the structures the write touched again; when a check that was
// valid at Open breaks, it says so once and offers the fix, which is one
// more write through the history, so Undo takes it back. A check broken
// already at Open is only shown, never fixed unasked; one that Undo or Redo
// breaks again is left for the question on closing.
class ChecksumGuard : public QObject {
    Q_OBJECT
public:
    ChecksumGuard(EditorState& state, UndoHistory& history, Dialogs& dialogs, QObject* parent = nullptr);

    // Finds the structures of the image now open, or forgets them when
    // none is. The search reads up to 64 MiB, so it is put off until
    // RecogniseNow: the window calls it once it has shown the image, and
    // the guard itself before the first write changes what was there at
    // Open, and before anything reads the structures.
    void Recognise();
    // The search Recognise put off, if it has not run yet.
    void RecogniseNow();
    bool RecognitionDue() const { return m_recognitionDue; }
    // Before the image is closed or another opened: true to go on. While
    // an edit left a check broken it asks first: "Fix" fixes it (and goes
    // on only when that worked), "Leave it broken" goes on, "Cancel" not.
    bool MayClose();
    // Writes the fix of entry `index` as one undo entry; false, after a
    // warning, when it cannot be written.
    bool Fix(std::size_t index);
    // Checks every structure again, for a window that shows them.
    void RecheckAll();

    const ChecksumWatch& Watch();

signals:
    // The structures or their states changed.
    void Changed();
    // The image's bytes changed (a write, an undo or a redo), or another
    // image, or none, is open: at once, before the checks are looked at.
    void ImageChanged();
    // A fix was written into the image: the views show it.
    void Wrote();

private:
    void StackMoved(int index);
    // Checks what the writes since the last look touched, then announces
    // what they broke.
    void Review();
    void Refresh();

    EditorState& m_state;
    UndoHistory& m_history;
    Dialogs& m_dialogs;
    ChecksumWatch m_watch;
    int m_stackIndex = 0;
    std::vector<ByteSpan> m_written;
    bool m_reviewQueued = false;
    bool m_recognitionDue = false;
    // The writes since the last look came from undo, redo or revert.
    bool m_quiet = false;
};

} // namespace kavrel
