#pragma once

namespace kavrel {

// SIGTERM, SIGHUP and SIGINT end the program only between writes into the
// image: one that comes during a write is held until the write is done, so
// that a stop never leaves an image half written.
//
// With `notify` at -1 the program then ends as the signal would have ended
// it (the command-line tool); otherwise the signal's number is written as
// one byte into the descriptor `notify`, for an event loop to quit cleanly
// (the editor). Call once, early.
void HoldEndSignals(int notify = -1);

// While one lives, the signals above are held. Nests.
class WriteInProgress {
public:
    WriteInProgress();
    ~WriteInProgress();
    WriteInProgress(const WriteInProgress&) = delete;
    WriteInProgress& operator=(const WriteInProgress&) = delete;
};

} // namespace kavrel
