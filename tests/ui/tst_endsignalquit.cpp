// SIGTERM, SIGHUP and SIGINT in the editor: its windows close as by the
// user, and never while a write into the image is running.

#include "core/image/endsignals.h"
#include "ui/endsignalquit.h"

#include <QTest>
#include <QWidget>

#include <csignal>

using namespace kavrel;

Q_DECLARE_METATYPE(int)

class EndSignalQuitTest : public QObject {
    Q_OBJECT

private slots:
    void closesTheWindowsBetweenWrites_data();
    void closesTheWindowsBetweenWrites();
    void waitsForTheWriteToEnd_data();
    void waitsForTheWriteToEnd();
};

namespace {

void AddSignals()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

} // namespace

void EndSignalQuitTest::closesTheWindowsBetweenWrites_data()
{
    AddSignals();
}

void EndSignalQuitTest::closesTheWindowsBetweenWrites()
{
    QFETCH(int, signal);
    const EndSignalQuit quit;
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(::raise(signal), 0);
    QTRY_VERIFY(!window.isVisible());
}

void EndSignalQuitTest::waitsForTheWriteToEnd_data()
{
    AddSignals();
}

void EndSignalQuitTest::waitsForTheWriteToEnd()
{
    QFETCH(int, signal);
    const EndSignalQuit quit;
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    {
        const WriteInProgress writing;
        {
            // Writes nest: the outer one holds the signal too.
            const WriteInProgress inner;
            QCOMPARE(::raise(signal), 0);
        }
        QTest::qWait(100);
        QVERIFY(window.isVisible());
    }
    QTRY_VERIFY(!window.isVisible());
}

QTEST_MAIN(EndSignalQuitTest)
#include "tst_endsignalquit.moc"
