/*
 * Checks, row by row, how ReadSourceFile and ReadSourceStart answer for a regular file, an empty
 * one, a missing path, a FIFO with no writer, /dev/zero and a folder. Each row names a kind of
 * source, which the test builds in a fresh temporary folder. The row's start then picks the
 * whole-file read with its size bound or the read of the start, and the test compares the outcome
 * and bytes. A five-second bound on the call catches a read that waits instead of refusing.
 */
#include "pictures/sourcefile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace kavrel;

// Lets the outcome enum be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(kavrel::SourceFile::Outcome)

class SourceFileTest : public QObject {
    Q_OBJECT

private slots:
    void readsOnlyRegularFilesOfBoundedSize_data();
    void readsOnlyRegularFilesOfBoundedSize();
};

void SourceFileTest::readsOnlyRegularFilesOfBoundedSize_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("largest");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<SourceFile::Outcome>("outcome");
    QTest::addColumn<QByteArray>("bytes");

    using Outcome = SourceFile::Outcome;
    // A start below 0 selects the whole-file read with `largest` as its bound: here the ten bytes
    // fit a bound of 10, and in the next row a bound of 9 gives TooLarge and no bytes.
    QTest::newRow("a file read whole") << "file" << qint64(10) << qint64(-1) << Outcome::Read << QByteArray("0123456789");
    QTest::newRow("a file larger than allowed") << "file" << qint64(9) << qint64(-1) << Outcome::TooLarge << QByteArray();
    QTest::newRow("the start of a file") << "file" << qint64(0) << qint64(4) << Outcome::Read << QByteArray("0123");
    // Asking for 16 bytes of a 10-byte file gives the 10 there are, still as Read.
    QTest::newRow("the start of a short file") << "file" << qint64(0) << qint64(16) << Outcome::Read << QByteArray("0123456789");
    QTest::newRow("an empty file") << "empty" << qint64(10) << qint64(-1) << Outcome::Read << QByteArray();
    QTest::newRow("a missing file") << "missing" << qint64(10) << qint64(-1) << Outcome::Missing << QByteArray();
    QTest::newRow("a FIFO without a writer") << "fifo" << qint64(10) << qint64(-1) << Outcome::NotRegular << QByteArray();
    QTest::newRow("the start of a FIFO") << "fifo" << qint64(0) << qint64(16) << Outcome::NotRegular << QByteArray();
    QTest::newRow("a device without end") << "/dev/zero" << qint64(10) << qint64(16) << Outcome::NotRegular << QByteArray();
    QTest::newRow("a folder") << "folder" << qint64(10) << qint64(-1) << Outcome::NotRegular << QByteArray();
}

// Once a font was looked at by its path and then opened by it again, so a
// FIFO put in its place between the two hung the import until a writer came.
void SourceFileTest::readsOnlyRegularFilesOfBoundedSize()
{
    QFETCH(QString, kind);
    QFETCH(qint64, largest);
    QFETCH(qint64, start);
    QFETCH(SourceFile::Outcome, outcome);
    QFETCH(QByteArray, bytes);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString path = folder.filePath(QStringLiteral("source"));
    if (kind == QLatin1String("file") || kind == QLatin1String("empty")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("file"))
            QCOMPARE(file.write("0123456789"), qint64(10));
    } else if (kind == QLatin1String("fifo")) {
        // No process opens the other end, so a plain open for reading would block here.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        path = folder.path();
    } else if (kind != QLatin1String("missing")) {
        // Any other kind is used as a path as it stands, such as /dev/zero.
        path = kind;
    }

    QElapsedTimer timer;
    timer.start();
    const SourceFile source = start < 0 ? ReadSourceFile(path, largest) : ReadSourceStart(path, start);
    QVERIFY2(timer.elapsed() < 5000, "a reading waited");
    QCOMPARE(source.Result, outcome);
    QCOMPARE(source.Bytes, bytes);
    // The message is built from the path together with the mode kept in the result.
    if (outcome == SourceFile::Outcome::NotRegular)
        QVERIFY(!NotRegularFileText(path, source.Mode).contains(QStringLiteral("no regular file")));
    // Even when refused, the result reports the 10 bytes the file holds.
    if (outcome == SourceFile::Outcome::TooLarge)
        QCOMPARE(source.Size, qint64(10));
}

QTEST_GUILESS_MAIN(SourceFileTest)
#include "tst_sourcefile.moc"
