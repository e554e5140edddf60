// The recent images list in the settings: order, limit, doubles, removal
// and clearing, kept across settings objects as across runs.

#include "ui/recentimages.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kavrel;

class RecentImagesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newestFirstAndOnce();
    void keepsTheLastEight();
    void removeAndClear();
    void keptAcrossRuns();
    void handEditedListIsCleanedOnReading();

private:
    QStringList Names(int count) const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QSettings> m_settings;
};

void RecentImagesTest::init()
{
    // Each test gets its own folder and INI file, so no test sees another's list.
    m_folder = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QSettings>(m_folder->filePath(QStringLiteral("kavrelfont.conf")), QSettings::IniFormat);
}

void RecentImagesTest::cleanup()
{
    // The settings object goes first, so anything it still writes lands before the folder is
    // removed.
    m_settings.reset();
    m_folder.reset();
}

QStringList RecentImagesTest::Names(int count) const
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(m_folder->filePath(QStringLiteral("image%1.bin").arg(i)));
    return names;
}

void RecentImagesTest::newestFirstAndOnce()
{
    RecentImages recent(*m_settings);
    QCOMPARE(recent.Paths(), QStringList());
    const QStringList names = Names(3);
    for (const QString& name : names)
        recent.Add(name);
    QCOMPARE(recent.Paths(), (QStringList{names[2], names[1], names[0]}));
    // Adding a path that is already listed moves it to the front instead of listing it twice.
    recent.Add(names[0]);
    QCOMPARE(recent.Paths(), (QStringList{names[0], names[2], names[1]}));
}

void RecentImagesTest::keepsTheLastEight()
{
    RecentImages recent(*m_settings);
    const QStringList names = Names(10);
    for (const QString& name : names)
        recent.Add(name);
    QCOMPARE(recent.Paths().size(), RecentImages::Limit);
    QCOMPARE(RecentImages::Limit, 8);
    QCOMPARE(recent.Paths().constFirst(), names[9]);
    // Ten paths are added and eight kept: the two oldest, names[0] and names[1], are dropped.
    QCOMPARE(recent.Paths().constLast(), names[2]);
}

void RecentImagesTest::removeAndClear()
{
    RecentImages recent(*m_settings);
    const QStringList names = Names(3);
    for (const QString& name : names)
        recent.Add(name);
    recent.Remove(names[1]);
    QCOMPARE(recent.Paths(), (QStringList{names[2], names[0]}));
    // Removing a path that is not in the list leaves the list unchanged.
    recent.Remove(m_folder->filePath(QStringLiteral("never.bin")));
    QCOMPARE(recent.Paths(), (QStringList{names[2], names[0]}));
    recent.Clear();
    QCOMPARE(recent.Paths(), QStringList());
}

void RecentImagesTest::keptAcrossRuns()
{
    const QStringList names = Names(2);
    {
        RecentImages recent(*m_settings);
        recent.Add(names[0]);
        recent.Add(names[1]);
    }
    // Destroying the settings object writes its file, so the new object reads what the earlier
    // list stored.
    m_settings.reset();
    QSettings again(m_folder->filePath(QStringLiteral("kavrelfont.conf")), QSettings::IniFormat);
    QCOMPARE(RecentImages(again).Paths(), (QStringList{names[1], names[0]}));
}

void RecentImagesTest::handEditedListIsCleanedOnReading()
{
    QStringList stored = Names(9);
    // The stored list has eleven entries: nine names, a copy of the first at index 1 and an empty
    // entry at index 2. Reading drops the copy and the empty entry and keeps the first eight
    // names.
    stored.insert(1, stored.at(0));
    stored.insert(2, QString());
    m_settings->setValue(QStringLiteral("recentImages"), stored);
    const QStringList paths = RecentImages(*m_settings).Paths();
    QCOMPARE(paths, Names(8));
}

QTEST_GUILESS_MAIN(RecentImagesTest)
#include "tst_recentimages.moc"
