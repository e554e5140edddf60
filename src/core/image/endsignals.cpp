#include "core/image/endsignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace kavrel {

namespace {

constexpr int EndSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<int> g_writes{0};
std::atomic<int> g_held{0};
std::atomic<int> g_notify{-1};

// Async-signal-safe: called from the handler as well.
void Act(int signal)
{
    const int notify = g_notify.load();
    if (notify < 0) {
        std::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    const unsigned char byte = static_cast<unsigned char>(signal);
    while (::write(notify, &byte, 1) < 0 && errno == EINTR) {
    }
}

void Handle(int signal)
{
    const int savedErrno = errno;
    if (g_writes.load() > 0)
        g_held.store(signal);
    else
        Act(signal);
    errno = savedErrno;
}

} // namespace

void HoldEndSignals(int notify)
{
    g_notify.store(notify);
    struct sigaction action {};
    action.sa_handler = Handle;
    sigemptyset(&action.sa_mask);
    for (const int signal : EndSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : EndSignals)
        ::sigaction(signal, &action, nullptr);
}

WriteInProgress::WriteInProgress()
{
    g_writes.fetch_add(1);
}

WriteInProgress::~WriteInProgress()
{
    // A signal after the count reaches 0 acts at once in the handler; one
    // before it was held and acts here.
    if (g_writes.fetch_sub(1) == 1) {
        if (const int signal = g_held.exchange(0))
            Act(signal);
    }
}

} // namespace kavrel
