#include "coretestsupport.h"

#include "core/image/journal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

using namespace kavrel;
using namespace kavrel::test;

// A real process stopped at many points of a real merge, and of the undo
// of one: after recovery from its journal the image is exactly as before
// the write or exactly as after it, never a mix. SIGKILL cannot be held,
// so the journal puts a cut-off write back; SIGTERM, SIGHUP and SIGINT
// wait until the write is done and leave no journal behind.
class CrashJournalTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aStoppedWriteLeavesBeforeOrAfter_data();
    void aStoppedWriteLeavesBeforeOrAfter();

private:
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    QString CacheFolder() const { return Path(QStringLiteral("cache")); }
    QStringList CacheFiles() const { return QDir(CacheFolder()).entryList(QDir::Files); }
    QStringList Arguments(const QString& mode) const;
    // Starts the runner on a fresh image, sends `signal` after `delay` ms
    // (none when negative) and waits for its end.
    bool Run(const QString& mode, int delay, int signal, QProcess& runner);

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_before;
    QByteArray m_after;
};

namespace {

constexpr qsizetype ImageSize = 16 << 20;
constexpr qsizetype SourceSize = 12 << 20;
// The merge runs past the image's end, so the image also grows.
constexpr qsizetype MergeAt = 8 << 20;
constexpr int Stops = 12;

QString MergeRunner()
{
    return QString::fromLocal8Bit(KAVREL_MERGE_RUNNER);
}

} // namespace

void CrashJournalTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_before = PatternBytes(ImageSize, 3);
    const QByteArray source = PatternBytes(SourceSize, 8);
    QVERIFY(WriteFileBytes(Path(QStringLiteral("source.bin")), source));
    m_after = m_before.left(MergeAt) + source;
}

void CrashJournalTest::cleanup()
{
    m_dir.reset();
}

QStringList CrashJournalTest::Arguments(const QString& mode) const
{
    return {mode, Path(QStringLiteral("image.bin")), Path(QStringLiteral("source.bin")), QString::number(MergeAt),
            CacheFolder()};
}

bool CrashJournalTest::Run(const QString& mode, int delay, int signal, QProcess& runner)
{
    if (!WriteFileBytes(Path(QStringLiteral("image.bin")), m_before))
        return false;
    runner.start(MergeRunner(), Arguments(mode));
    if (!runner.waitForStarted(30000))
        return false;
    if (delay >= 0) {
        QThread::usleep(static_cast<unsigned long>(delay) * 100);
        ::kill(static_cast<pid_t>(runner.processId()), signal);
    }
    return runner.waitForFinished(60000);
}

void CrashJournalTest::aStoppedWriteLeavesBeforeOrAfter_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signal");

    QTest::newRow("merge, SIGKILL") << QStringLiteral("merge") << SIGKILL;
    QTest::newRow("merge, SIGTERM") << QStringLiteral("merge") << SIGTERM;
    QTest::newRow("merge, SIGHUP") << QStringLiteral("merge") << SIGHUP;
    QTest::newRow("merge, SIGINT") << QStringLiteral("merge") << SIGINT;
    QTest::newRow("undo, SIGKILL") << QStringLiteral("undo") << SIGKILL;
    QTest::newRow("undo, SIGTERM") << QStringLiteral("undo") << SIGTERM;
}

void CrashJournalTest::aStoppedWriteLeavesBeforeOrAfter()
{
    QFETCH(QString, mode);
    QFETCH(int, signal);

    // How long the whole run takes here, so the stops spread over it.
    QElapsedTimer timer;
    timer.start();
    {
        QProcess runner;
        QVERIFY(Run(mode, -1, 0, runner));
        QCOMPARE(runner.exitCode(), 0);
    }
    const qint64 tenthsOfMs = std::max<qint64>(timer.nsecsElapsed() / 100000, Stops);
    const QByteArray finished = mode == QLatin1String("merge") ? m_after : m_before;
    QCOMPARE(FileBytes(Path(QStringLiteral("image.bin"))), finished);
    QVERIFY(CacheFiles().isEmpty());

    int recovered = 0;
    int heldToTheEnd = 0;
    for (int stop = 0; stop < Stops; ++stop) {
        const int delay = static_cast<int>(tenthsOfMs * stop / Stops);
        QProcess runner;
        QVERIFY(Run(mode, delay, signal, runner));
        const std::unique_ptr<ImageStream> image = ImageStream::Open(Native(Path(QStringLiteral("image.bin"))));
        QVERIFY(image);
        const std::string folder = Native(CacheFolder());
        if (Journal::Find(*image, folder)) {
            // Only a kill that cannot be held leaves a journal.
            QCOMPARE(signal, SIGKILL);
            QVERIFY(Journal::Recover(*image, folder));
            ++recovered;
        }
        const QByteArray now = FileBytes(Path(QStringLiteral("image.bin")));
        QVERIFY2(now == m_before || now == m_after,
                 qPrintable(QStringLiteral("stopped after %1 ms: neither before nor after").arg(delay / 10.0)));
        // The undo copies have no name, so nothing of them outlives the process.
        QCOMPARE(CacheFiles(), QStringList());
        if (signal != SIGKILL && runner.exitStatus() == QProcess::CrashExit && now == finished)
            ++heldToTheEnd;
    }
    // The stops did land inside writes, not only before or after them.
    if (signal == SIGKILL)
        QVERIFY(recovered > 0);
    else
        QVERIFY(heldToTheEnd > 0);
}

QTEST_MAIN(CrashJournalTest)
#include "tst_crashjournal.moc"
