/*
 * Keeps the newest-first image paths under one settings key; each call reads or rewrites the whole
 * list, and Add and Remove start from Paths, so they also shed doubles and empty entries a stored
 * list may hold.
 */
#include "ui/recentimages.h"

#include <QSettings>

namespace kavrel {

namespace {

const QString RecentKey = QStringLiteral("recentImages");

} // namespace

RecentImages::RecentImages(QSettings& settings)
    : m_settings(settings)
{
}

QStringList RecentImages::Paths() const
{
    // A hand-edited file may hold more, or doubles.
    QStringList paths = m_settings.value(RecentKey).toStringList();
    paths.removeDuplicates();
    paths.removeAll(QString());
    return paths.mid(0, Limit);
}

void RecentImages::Add(const QString& path)
{
    QStringList paths = Paths();
    paths.removeAll(path);
    paths.prepend(path);
    // With Limit paths already stored and a new one added, the oldest falls off the end.
    Store(paths.mid(0, Limit));
}

void RecentImages::Remove(const QString& path)
{
    QStringList paths = Paths();
    paths.removeAll(path);
    Store(paths);
}

void RecentImages::Clear()
{
    Store({});
}

void RecentImages::Store(const QStringList& paths)
{
    m_settings.setValue(RecentKey, paths);
}

} // namespace kavrel
