#pragma once

#include <QObject>

class QSocketNotifier;

namespace kavrel {

// Ends the editor cleanly on SIGTERM, SIGHUP and SIGINT: every window is
// closed as by the user (which closes the image) and the event loop ends.
// A signal that comes during a write into the image is acted on once the
// write is done (see endsignals.h). One per program.
class EndSignalQuit : public QObject {
    Q_OBJECT
public:
    explicit EndSignalQuit(QObject* parent = nullptr);
    ~EndSignalQuit() override;

private:
    void Quit();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kavrel
