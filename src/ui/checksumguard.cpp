/*
 * Watches the checksums of structures in the open image and reacts to writes made through the undo
 * history. Recognise only marks the search as due; RecogniseNow runs it, and Watch, Fix,
 * RecheckAll and the history's AboutToWrite signal each call it first. Each move of the stack
 * index collects the byte spans of the entries passed over into m_written. A review queued for the
 * next event-loop turn rechecks those spans and asks about each check newly broken. m_quiet, taken
 * from whether a review is queued when the history reports ImageChanged, makes that review skip
 * its questions.
 */
#include "ui/checksumguard.h"

#include "core/glyphs/hexaddress.h"
#include "pictures/checksumtexts.h"
#include "ui/dialogs.h"
#include "ui/imagewarnings.h"
#include "ui/undohistory.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace kavrel {

namespace {

QString Address(std::int64_t offset)
{
    return QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(offset)));
}

} // namespace

ChecksumGuard::ChecksumGuard(EditorState& state, UndoHistory& history, Dialogs& dialogs, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_history(history)
    , m_dialogs(dialogs)
{
    connect(&m_history.Stack(), &QUndoStack::indexChanged, this, &ChecksumGuard::StackMoved);
    connect(&m_history, &UndoHistory::AboutToWrite, this, &ChecksumGuard::RecogniseNow);
    // Undo, redo and revert put back bytes the user chose; a check they
    // break again was offered its fix before and waits for the close.
    connect(&m_history, &UndoHistory::ImageChanged, this, [this] { m_quiet = m_reviewQueued; });
}

void ChecksumGuard::Recognise()
{
    m_written.clear();
    m_stackIndex = m_history.Stack().index();
    m_watch.Clear();
    // Old results are dropped at once, but the search is only marked due when an image is open.
    m_recognitionDue = m_state.ImageStream != nullptr;
    emit ImageChanged();
    emit Changed();
}

void ChecksumGuard::RecogniseNow()
{
    // exchange clears the flag before the search runs, so it runs once for each Recognise.
    if (!std::exchange(m_recognitionDue, false) || !m_state.ImageStream)
        return;
    m_watch.Recognise(*m_state.ImageStream);
    emit Changed();
}

const ChecksumWatch& ChecksumGuard::Watch()
{
    RecogniseNow();
    return m_watch;
}

void ChecksumGuard::StackMoved(int index)
{
    // Done, undone and redone entries alike lie between the old index and
    // the new one; a cleared stack has none.
    for (int entry = std::min(index, m_stackIndex); entry < std::max(index, m_stackIndex); ++entry) {
        const std::vector<ByteSpan> spans = m_history.EntrySpans(entry);
        m_written.insert(m_written.end(), spans.begin(), spans.end());
    }
    m_stackIndex = index;
    emit ImageChanged();
    // Only one review is queued at a time; writes that arrive before it runs are added to
    // m_written and checked by it.
    if (m_written.empty() || m_reviewQueued)
        return;
    // After the command that wrote has finished and redrawn.
    m_reviewQueued = true;
    QTimer::singleShot(0, this, &ChecksumGuard::Review);
}

void ChecksumGuard::Refresh()
{
    if (m_state.ImageStream && !m_written.empty())
        m_watch.Recheck(*m_state.ImageStream, m_written);
    // The spans are dropped even when no image is open, so a later image never sees them.
    m_written.clear();
}

void ChecksumGuard::Review()
{
    m_reviewQueued = false;
    Refresh();
    const std::vector<std::size_t> broken = m_watch.TakeNewlyBroken();
    emit Changed();
    // A quiet review has still rechecked and taken the newly broken list, so the states shown are
    // current; only the questions are skipped.
    if (std::exchange(m_quiet, false))
        return;
    for (const std::size_t index : broken) {
        const ChecksumWatch::Entry& entry = m_watch.Entries()[index];
        // A fix before this one may have put it right already.
        if (!entry.BrokenByEdit() || !entry.Now)
            continue;
        const QString question = tr("The last write broke the %1: %2. Fix it now? The fix writes %3; Undo takes it back.")
                                     .arg(StructureText(entry.Structure), ProblemText(entry.Structure.Kind, *entry.Now),
                                          FixPlaceText(entry.Structure));
        if (m_dialogs.Confirm(question))
            Fix(index);
    }
}

bool ChecksumGuard::Fix(std::size_t index)
{
    RecogniseNow();
    if (!m_state.ImageStream || index >= m_watch.Entries().size())
        return false;
    const ChecksumStructure structure = m_watch.Entries()[index].Structure;
    // An empty plan means no fix can be made, and nothing is written.
    const auto fix = PlanFix(*m_state.ImageStream, structure);
    const QString failure = tr("Cannot fix the %1.").arg(StructureText(structure));
    if (!fix) {
        m_dialogs.ShowWarning(failure);
        return false;
    }
    const QString text = tr("Fix %1 at %2").arg(KindText(structure.Kind), Address(structure.Extent.Offset));
    const bool written = m_history.Write(text, fix->Offset, fix->Bytes);
    // Wrote is emitted whether or not the write succeeded, so the views show whatever the image
    // now holds.
    emit Wrote();
    if (!written) {
        m_dialogs.ShowWarning(WriteFailureWarning(*m_state.ImageStream, failure));
        return false;
    }
    // Seen at once, not only after the queued look.
    Refresh();
    emit Changed();
    return true;
}

void ChecksumGuard::RecheckAll()
{
    RecogniseNow();
    // m_written is dropped because RecheckAll covers every structure.
    m_written.clear();
    if (m_state.ImageStream)
        m_watch.RecheckAll(*m_state.ImageStream);
    emit Changed();
}

bool ChecksumGuard::MayClose()
{
    if (!m_state.ImageStream)
        return true;
    RecheckAll();
    const std::vector<std::size_t> broken = m_watch.BrokenByEdits();
    if (broken.empty())
        return true;
    QStringList structures;
    for (const std::size_t index : broken)
        structures.append(StructureText(m_watch.Entries()[index].Structure));
    const QString question = tr("Edits broke the checksum of the %1, valid when the image was opened. "
                                "A device or loader may refuse the image as it is.")
                                 .arg(structures.join(tr(", the ")));
    // The answer is the index of the chosen button: 0 Fix, 1 Leave it broken; any other answer
    // stops the close.
    const int answer = m_dialogs.Ask(question, {tr("Fix"), tr("Leave it broken"), tr("Cancel")});
    if (answer == 1)
        return true;
    if (answer != 0)
        return false;
    // all_of stops at the first fix that fails, leaving later broken checks as they are, and
    // closing does not go on.
    return std::all_of(broken.begin(), broken.end(), [this](std::size_t index) { return Fix(index); });
}

} // namespace kavrel
