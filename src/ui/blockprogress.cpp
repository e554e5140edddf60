/*
 * Forwards copy progress to the shown dialog, recording the last counts and whether the user
 * stopped; without a dialog nothing cancels.
 */
#include "ui/blockprogress.h"

namespace kavrel {

BlockProgress::BlockProgress(Dialogs& dialogs, QWidget* parent, const QString& text)
    : m_shown(dialogs.ShowProgress(parent, text))
{
}

CopyProgress BlockProgress::Reporter()
{
    return [this](std::int64_t done, std::int64_t total) {
        m_done = done;
        m_total = total;
        m_cancelled = m_shown && !m_shown->Report(done, total);
        return !m_cancelled;
    };
}

} // namespace kavrel
