#pragma once

#include <QFileSystemWatcher>
#include <QObject>

namespace kavrel {

class ImageStream;

// Watches the open image for other programs: Linux locks are advisory, so
// cp or dd can still truncate it or write into it, and a file can be
// removed or replaced while the editor has it open. The editor's own
// writes are told apart by the image's own record of them and never count.
class ImageWatcher : public QObject {
    Q_OBJECT
public:
    explicit ImageWatcher(QObject* parent = nullptr);

    // Watches `image` from now on; null stops watching. The image must
    // outlive the watch.
    void Watch(ImageStream* image);

signals:
    // Once per change by another program: `replaced` when the file at the
    // image's path is no longer the open one, else its size or contents
    // changed. What the file holds and what any undo history assumes of it
    // no longer agree.
    void ChangedElsewhere(bool replaced);

private:
    void Check();

    QFileSystemWatcher m_watcher;
    ImageStream* m_image = nullptr;
    bool m_replacedReported = false;
};

} // namespace kavrel
