#pragma once

#include <QStringList>

class QSettings;

namespace kavrel {

// The images opened last, newest first, at most Limit of them, kept in the
// settings so the next run finds them. Holds no copy: every call reads or
// writes the settings.
class RecentImages {
public:
    static constexpr qsizetype Limit = 8;

    explicit RecentImages(QSettings& settings);

    QStringList Paths() const;
    // Puts `path` first, once.
    void Add(const QString& path);
    void Remove(const QString& path);
    void Clear();

private:
    void Store(const QStringList& paths);

    QSettings& m_settings;
};

} // namespace kavrel
