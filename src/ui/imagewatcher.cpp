/*
 * Watches the open image's file and emits ChangedElsewhere: true once when the file was removed or
 * replaced, false for each outside change the stream notices.
 */
#include "ui/imagewatcher.h"

#include "core/image/imagestream.h"
#include "ui/imagewarnings.h"

namespace kavrel {

ImageWatcher::ImageWatcher(QObject* parent)
    : QObject(parent)
{
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &ImageWatcher::Check);
}

void ImageWatcher::Watch(ImageStream* image)
{
    // Only one file is watched at a time, so the previous path is dropped first.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    m_image = image;
    // A newly watched image may report its own replacement again.
    m_replacedReported = false;
    if (m_image)
        m_watcher.addPath(ImagePath(*m_image));
}

void ImageWatcher::Check()
{
    if (!m_image)
        return;
    if (m_image->IsOrphaned()) {
        if (!m_replacedReported) {
            m_replacedReported = true;
            emit ChangedElsewhere(true);
        }
        return;
    }
    if (m_image->NoticeOutsideChange())
        emit ChangedElsewhere(false);
}

} // namespace kavrel
