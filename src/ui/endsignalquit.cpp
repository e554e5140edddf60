#include "ui/endsignalquit.h"

#include "core/image/endsignals.h"

#include <QApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace kavrel {

EndSignalQuit::EndSignalQuit(QObject* parent)
    : QObject(parent)
{
    // The handler may only write to a pipe; the event loop reads it.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignalQuit::Quit);
    HoldEndSignals(m_pipe[1]);
}

EndSignalQuit::~EndSignalQuit()
{
    if (m_pipe[0] < 0)
        return;
    // Signals end the program the usual way again.
    HoldEndSignals();
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void EndSignalQuit::Quit()
{
    unsigned char signal = 0;
    while (::read(m_pipe[0], &signal, 1) > 0) {
    }
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

} // namespace kavrel
