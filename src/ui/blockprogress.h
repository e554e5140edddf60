#pragma once

#include "core/image/blocktransfer.h"
#include "ui/dialogs.h"

#include <cstdint>
#include <memory>

class QWidget;

namespace kavrel {

// The progress of one Save Block or Merge Block: shows each report to the
// user and keeps how far the copy got and whether the user stopped it, for
// the command's closing message.
class BlockProgress {
public:
    BlockProgress(Dialogs& dialogs, QWidget* parent, const QString& text);

    // What the copy reports to; it must not outlive this object.
    CopyProgress Reporter();
    // Takes the dialog away, before the command's closing message.
    void Close() { m_shown.reset(); }

    bool Cancelled() const { return m_cancelled; }
    std::int64_t Done() const { return m_done; }
    std::int64_t Total() const { return m_total; }

private:
    std::unique_ptr<Progress> m_shown;
    std::int64_t m_done = 0;
    std::int64_t m_total = 0;
    bool m_cancelled = false;
};

} // namespace kavrel
