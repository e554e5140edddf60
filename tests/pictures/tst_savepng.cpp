/*
 * Exercises SavePng with a fresh temporary folder per test holding a 4096-byte pattern file opened
 * as the image, and a small picture to save. Each test picks a target, such as a new or existing
 * file, a link or other spelling of the image, a folder, a character device, a FIFO, or a file on
 * a nearly full file system, and checks SavePng's result, the exact error text, the bytes that
 * arrive and what the target is afterwards. Tests that need device nodes or a mount skip
 * themselves where those cannot be set up. Every error has the form "Cannot write <target>:
 * <reason>".
 */
#include "pictures/savepng.h"

#include "core/image/imagestream.h"
#include "support/scratchdevices.h"
#include "support/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace kavrel;
using namespace kavrel::test;

// Every PNG the program saves goes through SavePng: the open image is never
// its target, whatever link leads there, a regular file is replaced whole,
// and a device or FIFO stays what it is.
class SavePngTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writesARegularFileWhole_data();
    void writesARegularFileWhole();
    void refusesTheOpenImage_data();
    void refusesTheOpenImage();
    void refusesWhatCannotBeWritten_data();
    void refusesWhatCannotBeWritten();
    void writesACharacterDeviceInPlace_data();
    void writesACharacterDeviceInPlace();
    void writesIntoAFifoWithAReader();
    void refusesAFifoWithoutAReaderAtOnce();
    void reportsAFullDiskAndKeepsTheOldFile();

private:
    // Joins a name onto the temporary folder, which exists only between init and cleanup.
    QString Path(const char* name) const { return m_folder->filePath(QString::fromLatin1(name)); }
    // A device node in the test folder; empty, with the reason in `skip`,
    // where nodes cannot be made or opened here.
    QString DeviceNode(const char* name, unsigned major, unsigned minor, QString* skip) const;

    // Resetting it in cleanup deletes every file and node a test made.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_imagePath;
    // The image file's starting bytes, for checking that a refused save left it untouched.
    QByteArray m_original;
    std::unique_ptr<ImageStream> m_image;
    QImage m_picture;
};

// Every test starts from a new folder, the pattern image and a 5 × 3 white picture with one black
// pixel at (2, 1).
void SavePngTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_imagePath = Path("image.bin");
    m_original = PatternBytes(4096);
    QVERIFY(WriteFileBytes(m_imagePath, m_original));
    m_image = ImageStream::Open(Native(m_imagePath));
    QVERIFY(m_image);
    m_picture = QImage(5, 3, QImage::Format_RGB32);
    m_picture.fill(Qt::white);
    m_picture.setPixel(2, 1, qRgb(0, 0, 0));
}

void SavePngTest::cleanup()
{
    // The stream goes before the folder holding its file is removed.
    m_image.reset();
    m_folder.reset();
}

// Checks, in order, that the process runs as root, that mknod can make a character node with the
// given numbers and mode 0666, and that the node opens for writing; the probe descriptor is closed
// at once.
QString SavePngTest::DeviceNode(const char* name, unsigned major, unsigned minor, QString* skip) const
{
    const QString path = Path(name);
    if (::geteuid() != 0) {
        *skip = QStringLiteral("device nodes need root");
        return QString();
    }
    if (::mknod(Native(path).c_str(), S_IFCHR | 0666, makedev(major, minor)) != 0) {
        *skip = QStringLiteral("mknod fails here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }
    const int probe = ::open(Native(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) {
        // A file system mounted nodev.
        *skip = QStringLiteral("device nodes cannot be opened here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }
    ::close(probe);
    return path;
}

void SavePngTest::writesARegularFileWhole_data()
{
    QTest::addColumn<QByteArray>("before");
    // A new file and one of 100000 bytes, far longer than the PNG, so a save that only overwrote
    // the start would leave the old tail behind.
    QTest::newRow("a new file") << QByteArray();
    QTest::newRow("a longer existing file") << PatternBytes(100000, 3);
}

void SavePngTest::writesARegularFileWhole()
{
    QFETCH(QByteArray, before);
    const QString target = Path("line.png");
    if (!before.isEmpty())
        QVERIFY(WriteFileBytes(target, before));
    QString error;
    QVERIFY2(SavePng(m_picture, target, *m_image, &error), qPrintable(error));
    QCOMPARE(FileBytes(target), PngBytes(m_picture));
    // Besides matching byte for byte, the file decodes back to the picture; the count of two files
    // below is image.bin and line.png.
    QCOMPARE(QImage(target, "PNG").convertToFormat(QImage::Format_RGB32), m_picture);
    // Nothing of the temporary file is left beside it.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void SavePngTest::refusesTheOpenImage_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("its own path") << QString();
    QTest::newRow("a symbolic link") << QStringLiteral("symbolic");
    QTest::newRow("a chain of symbolic links") << QStringLiteral("chain");
    QTest::newRow("a hard link") << QStringLiteral("hard");
    QTest::newRow("another spelling") << QStringLiteral("spelling");
}

void SavePngTest::refusesTheOpenImage()
{
    QFETCH(QString, link);
    // The image's own path is the target unless a row builds another name for it.
    QString target = m_imagePath;
    if (link == QLatin1String("symbolic")) {
        target = Path("sheet.png");
        QVERIFY(QFile::link(m_imagePath, target));
    } else if (link == QLatin1String("chain")) {
        QVERIFY(QFile::link(m_imagePath, Path("first.png")));
        target = Path("second.png");
        // second.png points at first.png, which points at the image.
        QVERIFY(QFile::link(Path("first.png"), target));
    } else if (link == QLatin1String("hard")) {
        target = Path("hard.png");
        // A hard link gives the image file a second name on the same inode.
        QCOMPARE(::link(Native(m_imagePath).c_str(), Native(target).c_str()), 0);
    } else if (link == QLatin1String("spelling")) {
        // The "." segment spells the same path differently.
        target = m_folder->path() + QStringLiteral("/./image.bin");
    }
    QString error;
    QVERIFY(!SavePng(m_picture, target, *m_image, &error));
    // The message names the target as the caller wrote it, not the file it leads to.
    QCOMPARE(error, QStringLiteral("Cannot write %1: it is the open image itself, which the file would replace.").arg(target));
    QCOMPARE(FileBytes(m_imagePath), m_original);
    // After the refusal the stream is still on the image path and not orphaned.
    QVERIFY(m_image->IsSameFile(Native(m_imagePath)));
    QVERIFY(!m_image->IsOrphaned());
}

void SavePngTest::refusesWhatCannotBeWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("it is a folder.");
    QTest::newRow("a missing folder") << QStringLiteral("missing/line.png") << QStringLiteral("No such file or directory.");
}

void SavePngTest::refusesWhatCannotBeWritten()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // "folder" is made in every row; the second row's target lies in "missing", which does not
    // exist.
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("folder")));
    const QString target = m_folder->filePath(name);
    QString error;
    QVERIFY(!SavePng(m_picture, target, *m_image, &error));
    QCOMPARE(error, QStringLiteral("Cannot write %1: %2").arg(target, reason));
}

void SavePngTest::writesACharacterDeviceInPlace_data()
{
    QTest::addColumn<unsigned>("minor");
    QTest::addColumn<QString>("error");
    // Major 1 with minors 3 and 7, as the row names say, are null, which takes the PNG, and full,
    // which reports no space.
    QTest::newRow("null (1, 3) takes it") << 3U << QString();
    QTest::newRow("full (1, 7) is full") << 7U << QStringLiteral("No space left on device.");
}

// A device is written as it is, never replaced by a regular file that
// would take its name (as root, /dev/null itself was once replaced so).
void SavePngTest::writesACharacterDeviceInPlace()
{
    QFETCH(unsigned, minor);
    QFETCH(QString, error);
    QString skip;
    // Skips with the reason DeviceNode gave when it cannot make or open the node.
    const QString node = DeviceNode("device", 1, minor, &skip);
    if (node.isEmpty())
        QSKIP(qPrintable(skip));
    // Inode and device numbers before the save are compared after it, so a regular file put in the
    // node's place would fail the test.
    struct stat before {};
    QCOMPARE(::stat(Native(node).c_str(), &before), 0);

    QString message;
    // SavePng succeeds exactly in the row with no expected error and leaves message empty there.
    QCOMPARE(SavePng(m_picture, node, *m_image, &message), error.isEmpty());
    QCOMPARE(message, error.isEmpty() ? QString() : QStringLiteral("Cannot write %1: %2").arg(node, error));
    struct stat after {};
    QCOMPARE(::stat(Native(node).c_str(), &after), 0);
    QVERIFY(S_ISCHR(after.st_mode));
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_rdev, before.st_rdev);
}

void SavePngTest::writesIntoAFifoWithAReader()
{
    const QString fifo = Path("pipe.png");
    QCOMPARE(::mkfifo(Native(fifo).c_str(), 0600), 0);
    // The PNG fits the pipe's buffer, so it is read once the save is done.
    const int reader = ::open(Native(fifo).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    QString error;
    // The reader is already open, so the save can open the FIFO for writing; its bytes wait in the
    // pipe until the read below.
    const bool saved = SavePng(m_picture, fifo, *m_image, &error);
    // Room for 65536 bytes; a single read takes whatever the save left in the pipe.
    QByteArray received(65536, '\0');
    const ssize_t got = ::read(reader, received.data(), static_cast<size_t>(received.size()));
    ::close(reader);
    QVERIFY2(saved, qPrintable(error));
    QVERIFY(got > 0);
    received.truncate(got);
    QCOMPARE(received, PngBytes(m_picture));
    // The name is still a FIFO, not a regular file put in its place.
    QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
}

// With no reader the save must fail within five seconds instead of waiting, give its own message,
// and leave the FIFO in place.
void SavePngTest::refusesAFifoWithoutAReaderAtOnce()
{
    const QString fifo = Path("pipe.png");
    QCOMPARE(::mkfifo(Native(fifo).c_str(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    QString error;
    QVERIFY(!SavePng(m_picture, fifo, *m_image, &error));
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(error, QStringLiteral("Cannot write %1: no program is reading from it.").arg(fifo));
    struct stat after {};
    QCOMPARE(::stat(Native(fifo).c_str(), &after), 0);
    QVERIFY(S_ISFIFO(after.st_mode));
}

// Once "Cannot write ...: Unknown error".
void SavePngTest::reportsAFullDiskAndKeepsTheOldFile()
{
    const QString folder = Path("small");
    QVERIFY(QDir().mkpath(folder));
    // A small file system on that folder, sized by 64; IsReady tells whether it could be mounted.
    const SmallFileSystem small(folder, 64);
    if (!small.IsReady())
        QSKIP("no small file system can be mounted here (needs root)");
    const QString target = folder + QStringLiteral("/line.png");
    // The old file, 1000 pattern bytes, that the failed save must leave as it was.
    const QByteArray before = PatternBytes(1000, 4);
    QVERIFY(WriteFileBytes(target, before));
    QFile filler(folder + QStringLiteral("/filler.bin"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    // Writes 4096-byte blocks until a write falls short or a flush fails, leaving the file system
    // full.
    while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {
    }
    filler.close();

    // Noise compresses badly, so its PNG cannot fit in what is left.
    QImage noise(64, 64, QImage::Format_RGB32);
    const QByteArray pattern = PatternBytes(64 * 64 * 4, 9);
    // 64 × 64 pixels at 4 bytes each is 16384 bytes, the size of the pattern copied over the
    // image's bits.
    std::memcpy(noise.bits(), pattern.constData(), static_cast<std::size_t>(pattern.size()));
    QString error;
    QVERIFY(!SavePng(noise, target, *m_image, &error));
    QCOMPARE(error, QStringLiteral("Cannot write %1: No space left on device.").arg(target));
    // The old file keeps its 1000 bytes, and the two files left are line.png and filler.bin, with
    // no temporary file beside them.
    QCOMPARE(FileBytes(target), before);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

QTEST_GUILESS_MAIN(SavePngTest)
#include "tst_savepng.moc"
