/*
 * Checks the open image against real files: each test gets a fresh temporary folder from init,
 * writes bytes there with OpenNew, opens them as an ImageStream and compares reads, writes, sizes
 * and lock state with what FileBytes reads back from disk. The stream's ReadCalls and WriteCalls
 * counters show how many system calls an operation took, and ExpectedRead computes the bytes a
 * read should give, one position at a time. Failure cases arm an InjectedFailure that makes one
 * system call fail on the image's path for as long as it lives. Lock checks come from a second
 * descriptor, a helper process or another user. Tests that need root or a lowerable limit skip
 * where these are missing.
 */
#include "coretestsupport.h"

#include "core/image/imagestream.h"
#include "support/injectedfailure.h"
#include "support/scratchdevices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <limits>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kavrel;
using namespace kavrel::test;

// Lets SystemCall be a column type of failedFlushOrCloseIsReported_data; addColumn<SystemCall>
// needs the type registered as a metatype.
Q_DECLARE_METATYPE(SystemCall)

// The open image against real files: reads with zeros outside the file,
// writes that grow it, the lock that keeps other editors out, and the
// failures it reports.
class ImageStreamTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init before each test function and before each data row, so no row sees files,
    // links or locks from another row.
    void init();
    void cleanup();

    void readsFileBytesAndZerosOutside_data();
    void readsFileBytesAndZerosOutside();
    void readsByteByByte();
    void writeReplacesOnlyItsByte();
    void writePastTheEndGrowsTheFile();
    void refusesNegativeWrites_data();
    void refusesNegativeWrites();
    void openingAMissingFileFailsAndCreatesNothing();
    void refusesFilesThatAreNotImages_data();
    void refusesFilesThatAreNotImages();
    void opensABlockDeviceWithItsSize();
    void openingAReadOnlyFileFails();
    void secondOpenInTheSameProcessFails_data();
    void secondOpenInTheSameProcessFails();
    void closingReleasesTheFile();
    void anotherProcessCannotTakeTheImage();
    void anImageHeldByAnotherProcessCannotBeOpened();
    void otherLockingSchemesSeeTheImageHeld();
    void recognisesTheSameFile_data();
    void recognisesTheSameFile();
    void writePastTheFileSizeLimitIsReported();
    void writeToAFullFileSystemIsReported();
    void readErrorsAreReported();
    void failedFlushOrCloseIsReported_data();
    void failedFlushOrCloseIsReported();
    void truncateCutsTheImage();
    void writesNothingOnceTheFileLeftItsPath_data();
    void writesNothingOnceTheFileLeftItsPath();
    void noticesOnlyChangesByOthers();
    void holdCheckFailsClosed();
    void fullTransfersStopAtTheEnd();
    void copyOutCopiesTheRun_data();
    void copyOutCopiesTheRun();

private:
    // Joins `name` to the temporary folder; callers that test other spellings of a path build the
    // string by hand instead.
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    // Writes `bytes` as the file `name` and opens it as the image.
    std::unique_ptr<ImageStream> OpenNew(const QString& name, const QByteArray& bytes);

    // Owns the folder; resetting it in cleanup deletes every file, link and socket a test made
    // there, after the test's own streams are gone.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// The result always has `count` bytes, even when the read fails; `ok` carries the failure, so
// callers must check it. `count` must not be negative.
QByteArray ReadAt(ImageStream& image, std::int64_t offset, qsizetype count, bool* ok)
{
    // Filled with a marker so that zeros the read leaves are its own.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count), 0xEE);
    *ok = image.Read(offset, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), count);
}

// Position i of the result is file[offset + i] when that lies in [0, file.size()), and 0
// otherwise. Example: a 100-byte file, offset 97 and count 20 give file[97], file[98], file[99]
// and then 17 zeros.
QByteArray ExpectedRead(const QByteArray& file, std::int64_t offset, qsizetype count)
{
    QByteArray expected(count, '\0');
    for (qsizetype i = 0; i < count; ++i) {
        const std::int64_t at = offset + i;
        if (at >= 0 && at < file.size())
            expected[i] = file.at(static_cast<qsizetype>(at));
    }
    return expected;
}

} // namespace

// Fails the test at once if the folder could not be made, since every path below depends on it.
void ImageStreamTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void ImageStreamTest::cleanup()
{
    m_dir.reset();
}

// Returns null if either the file cannot be written or the open fails; callers QVERIFY the pointer
// before using it.
std::unique_ptr<ImageStream> ImageStreamTest::OpenNew(const QString& name, const QByteArray& bytes)
{
    if (!WriteFileBytes(Path(name), bytes))
        return nullptr;
    return ImageStream::Open(Native(Path(name)));
}

void ImageStreamTest::readsFileBytesAndZerosOutside_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("count");
    // The number of positioned reads the stream should make for this row, compared with ReadCalls.
    QTest::addColumn<quint64>("calls");

    // The file is 100 bytes long.
    QTest::newRow("inside") << qint64{10} << 20 << quint64{1};
    QTest::newRow("the whole file") << qint64{0} << 100 << quint64{1};
    // Three file bytes at 97, 98 and 99, then 17 zeros, still from a single read call.
    QTest::newRow("glyph 3 bytes before the end") << qint64{97} << 20 << quint64{1};
    QTest::newRow("last byte") << qint64{99} << 1 << quint64{1};
    QTest::newRow("at the end") << qint64{100} << 8 << quint64{1};
    QTest::newRow("far beyond the end") << (qint64{1} << 30) << 8 << quint64{1};
    // Only bytes 50 to 99 come from the file; the other 3982 of the 4032 bytes are zeros past its
    // end.
    QTest::newRow("a page across the end") << qint64{50} << 4032 << quint64{1};
    // Positions -3 to -1 read as zeros and 0 to 4 come from the file, in one call.
    QTest::newRow("partly below zero") << qint64{-3} << 8 << quint64{1};
    // Two zeros, all 100 file bytes, then two zeros past the end: 104 bytes from one call.
    QTest::newRow("below zero to past the end") << qint64{-2} << 104 << quint64{1};
    // Nothing to ask the file for.
    QTest::newRow("wholly below zero") << qint64{-20} << 10 << quint64{0};
    // Positions -8 to -1: the run stops just short of 0, so no byte is asked of the file.
    QTest::newRow("ends just below zero") << qint64{-8} << 8 << quint64{0};
    // Even at the lowest 32-bit offset, four bytes stay below zero, so no call is made.
    QTest::newRow("lowest 32-bit offset") << qint64{std::numeric_limits<std::int32_t>::min()} << 4 << quint64{0};
}

// Every read is one positioned read of the file, however it meets the
// file's ends; what lies outside the file reads as 0.
void ImageStreamTest::readsFileBytesAndZerosOutside()
{
    QFETCH(qint64, offset);
    QFETCH(int, count);
    QFETCH(quint64, calls);
    const QByteArray file = PatternBytes(100);
    const auto image = OpenNew(QStringLiteral("image.bin"), file);
    QVERIFY(image);

    bool ok = false;
    QCOMPARE(ReadAt(*image, offset, count, &ok), ExpectedRead(file, offset, count));
    QVERIFY(ok);
    // A count of 1 shows the read was not split where it meets the file's ends.
    QCOMPARE(image->ReadCalls(), calls);
    QCOMPARE(image->WriteCalls(), quint64{0});
    // Only a read that lies wholly in the file is exact.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    // Example: offset 97 with count 20 ends at 117, past the 100 bytes, so ReadExactly fails,
    // while Read above succeeded with zeros. Any negative offset fails too.
    QCOMPARE(image->ReadExactly(offset, bytes), offset >= 0 && offset + count <= file.size());
}

void ImageStreamTest::readsByteByByte()
{
    const QByteArray file = PatternBytes(16);
    const auto image = OpenNew(QStringLiteral("image.bin"), file);
    QVERIFY(image);
    for (int offset = -2; offset < 20; ++offset) {
        // Offsets -2 to 19 against 16 file bytes: the first two and the last four must read as 0
        // and still report a value.
        const auto value = image->ReadImageByte(offset);
        QVERIFY(value.has_value());
        QCOMPARE(*value, static_cast<std::uint8_t>(ExpectedRead(file, offset, 1).at(0)));
    }
    // 22 bytes were read but only 20 calls made: the two offsets below zero never reach the file.
    QCOMPARE(image->ReadCalls(), quint64{20});
}

void ImageStreamTest::writeReplacesOnlyItsByte()
{
    QByteArray expected = PatternBytes(64);
    const auto image = OpenNew(QStringLiteral("image.bin"), expected);
    QVERIFY(image);

    // One byte into the middle of the file; its neighbours must stay as they were.
    QVERIFY(image->WriteImageByte(5, 0x5A));
    expected[5] = '\x5A';
    // Nothing is held back: another reader sees the byte at once.
    QCOMPARE(FileBytes(Path(QStringLiteral("image.bin"))), expected);
    QCOMPARE(image->ReadImageByte(5), std::optional<std::uint8_t>(0x5A));
    // A single write call: the byte goes straight to the file.
    QCOMPARE(image->WriteCalls(), quint64{1});

    const std::uint8_t run[] = {1, 2, 3};
    // At 62 in a 64-byte file the run replaces bytes 62 and 63 and adds one byte, so the size
    // becomes 65.
    QVERIFY(image->Write(62, run));
    expected[62] = '\1';
    expected[63] = '\2';
    expected += '\3';
    QCOMPARE(FileBytes(Path(QStringLiteral("image.bin"))), expected);
    QCOMPARE(image->Size(), std::optional<std::int64_t>(65));
}

void ImageStreamTest::writePastTheEndGrowsTheFile()
{
    const QByteArray original = PatternBytes(10);
    const auto image = OpenNew(QStringLiteral("image.bin"), original);
    QVERIFY(image);
    QCOMPARE(image->Size(), std::optional<std::int64_t>(10));

    // Ten bytes past the end of a 10-byte file: positions 10 to 19 become a gap and 20 holds the
    // byte.
    QVERIFY(image->WriteImageByte(20, 0xAB));

    // The file ends just after the byte, and the gap reads 0.
    QCOMPARE(image->Size(), std::optional<std::int64_t>(21));
    const QByteArray expected = original + QByteArray(10, '\0') + QByteArray(1, '\xAB');
    QCOMPARE(FileBytes(Path(QStringLiteral("image.bin"))), expected);
    bool ok = false;
    // Positions 8 to 23 take in the last original bytes, the zero gap, the byte at 20 and three
    // positions past the new end.
    QCOMPARE(ReadAt(*image, 8, 16, &ok), ExpectedRead(expected, 8, 16));
    QVERIFY(ok);
}

void ImageStreamTest::refusesNegativeWrites_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("count");

    QTest::newRow("one byte below zero") << qint64{-1} << 1;
    // Two bytes below zero and two at 0 and 1; the latter must not land either.
    QTest::newRow("across zero") << qint64{-2} << 4;
    QTest::newRow("lowest 32-bit offset") << qint64{std::numeric_limits<std::int32_t>::min()} << 1;
}

// No part of a write that starts below zero lands, not even the bytes at 0
// and above.
void ImageStreamTest::refusesNegativeWrites()
{
    QFETCH(qint64, offset);
    QFETCH(int, count);
    const QByteArray original = PatternBytes(16);
    const auto image = OpenNew(QStringLiteral("image.bin"), original);
    QVERIFY(image);

    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count), 0x77);
    // The whole run is refused, including the part at 0 and above.
    QVERIFY(!image->Write(offset, bytes));
    // WriteImageByte writes a single byte, so it is only tried on rows whose count is 1.
    if (count == 1)
        QVERIFY(!image->WriteImageByte(offset, 0x77));

    QCOMPARE(FileBytes(Path(QStringLiteral("image.bin"))), original);
    // No write call at all: the refusal comes before the file is touched.
    QCOMPARE(image->WriteCalls(), quint64{0});
}

void ImageStreamTest::openingAMissingFileFailsAndCreatesNothing()
{
    const QString path = Path(QStringLiteral("missing.bin"));
    // A failed open must not create the file, as a plain open with a create flag would.
    QVERIFY(!ImageStream::Open(Native(path)));
    QVERIFY(!QFile::exists(path));
    // A path with no file is reported Free; compare holdCheckFailsClosed, where a file that exists
    // but cannot be opened is Unknown.
    QCOMPARE(CheckFileHold(Native(path)), FileHold::Free);
}

// Root may write any file, so the helper opens the files as an
// unprivileged user then.
void ImageStreamTest::openingAReadOnlyFileFails()
{
    // QTemporaryDir makes its folder for its owner only; opening it to group and others lets the
    // unprivileged helper reach the files, while it still cannot create files there.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                     | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const QString readOnly = Path(QStringLiteral("readonly.bin"));
    const QString writable = Path(QStringLiteral("writable.bin"));
    QVERIFY(WriteFileBytes(readOnly, PatternBytes(10)));
    QVERIFY(WriteFileBytes(writable, PatternBytes(10)));
    // No write permission for anyone, so only the permission check can stop the open.
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Writable by all, so the control run below can succeed as another user.
    QVERIFY(QFile::setPermissions(writable, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                                | QFile::ReadOther | QFile::WriteOther));

    // Runs in the child after fork and before exec. Supplementary groups and the group are dropped
    // before the user, because once the user id changes the process may no longer change its
    // groups. Exit code 125 marks a child that could not drop its rights.
    const auto unprivileged = [] {
        if (::geteuid() != 0)
            return;
        // The ids the code names nobody; they are only used when the test runs as root.
        const gid_t nobodyGroup = 65534;
        const uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGroup) != 0 || ::setuid(nobody) != 0)
            ::_exit(125);
    };
    QProcess control;
    control.setChildProcessModifier(unprivileged);
    // The control proves the helper can open files here as that user at all; without it a refusal
    // below could have another cause.
    const QString controlResult = ProbeFromAnotherProcess(writable, &control);
    if (controlResult != QLatin1String("free opened"))
        QSKIP("the helper cannot open a writable file in the temporary folder as an unprivileged user");

    QProcess probe;
    probe.setChildProcessModifier(unprivileged);
    // The file is not held by anyone, yet the helper must be refused for lack of write permission.
    QCOMPARE(ProbeFromAnotherProcess(readOnly, &probe), QStringLiteral("free refused"));
    // As root the test process could open the file anyway, so only an unprivileged run also tries
    // directly.
    if (::geteuid() != 0)
        QVERIFY(!ImageStream::Open(Native(readOnly)));
    // Neither attempt changed the file's bytes.
    QCOMPARE(FileBytes(readOnly), PatternBytes(10));
}

void ImageStreamTest::secondOpenInTheSameProcessFails_data()
{
    QTest::addColumn<QString>("spelling");

    QTest::newRow("same path") << QStringLiteral("image.bin");
    QTest::newRow("symbolic link") << QStringLiteral("symlink.bin");
    QTest::newRow("hard link") << QStringLiteral("hardlink.bin");
    // Resolves to image.bin because init's fresh folder gets `sub` made below.
    QTest::newRow("other spelling") << QStringLiteral("sub/../image.bin");
}

// The lock belongs to the open file, not to the process, so even this
// process cannot open the image twice, under any name.
void ImageStreamTest::secondOpenInTheSameProcessFails()
{
    QFETCH(QString, spelling);
    const QByteArray original = PatternBytes(32);
    const auto first = OpenNew(QStringLiteral("image.bin"), original);
    QVERIFY(first);
    // Links are made after the first open, so they point at a file that is already held.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(Path(QStringLiteral("image.bin")), Path(QStringLiteral("symlink.bin"))));
    QVERIFY(::link(Native(Path(QStringLiteral("image.bin"))).c_str(), Native(Path(QStringLiteral("hardlink.bin"))).c_str()) == 0);

    // Built by hand: filePath() would tidy the spelling away.
    const std::string other = Native(m_dir->path() + QLatin1Char('/') + spelling);
    // The hold is seen under every name because it belongs to the file, not to the spelling.
    QCOMPARE(CheckFileHold(other), FileHold::Held);
    QVERIFY(!ImageStream::Open(other));
    // The failed open neither broke the first one's hold nor its access.
    QCOMPARE(CheckFileHold(other), FileHold::Held);
    // The first stream still writes and reads back after the refused second open.
    QVERIFY(first->WriteImageByte(0, 0x11));
    QCOMPARE(first->ReadImageByte(0), std::optional<std::uint8_t>(0x11));
}

void ImageStreamTest::closingReleasesTheFile()
{
    auto image = OpenNew(QStringLiteral("image.bin"), PatternBytes(8));
    QVERIFY(image);
    const std::string path = Native(Path(QStringLiteral("image.bin")));

    // Close takes the stream, leaves the pointer empty and returns whether the file closed without
    // error.
    QVERIFY(ImageStream::Close(std::move(image)));
    QVERIFY(!image);
    QCOMPARE(CheckFileHold(path), FileHold::Free);
    auto reopened = ImageStream::Open(path);
    QVERIFY(reopened);
    // Reopening takes the hold again.
    QCOMPARE(CheckFileHold(path), FileHold::Held);

    // Destroying the stream closes the file as well.
    reopened.reset();
    QCOMPARE(CheckFileHold(path), FileHold::Free);
    // The returned stream is a temporary and is destroyed at the end of this line, releasing the
    // file again.
    QVERIFY(ImageStream::Open(path));
}

void ImageStreamTest::anotherProcessCannotTakeTheImage()
{
    auto image = OpenNew(QStringLiteral("image.bin"), PatternBytes(8));
    QVERIFY(image);
    const QString path = Path(QStringLiteral("image.bin"));

    // The helper, as another process, finds the file held and cannot open it.
    QCOMPARE(ProbeFromAnotherProcess(path), QStringLiteral("held refused"));
    // Destroying the stream frees the file for the next probe.
    image.reset();
    QCOMPARE(ProbeFromAnotherProcess(path), QStringLiteral("free opened"));
}

void ImageStreamTest::anImageHeldByAnotherProcessCannotBeOpened()
{
    const QString path = Path(QStringLiteral("image.bin"));
    QVERIFY(WriteFileBytes(path, PatternBytes(8)));
    // Holds the file from another process until Release, the reverse of
    // anotherProcessCannotTakeTheImage.
    OtherEditor other;
    QVERIFY(other.Hold(path));

    QCOMPARE(CheckFileHold(Native(path)), FileHold::Held);
    QVERIFY(!ImageStream::Open(Native(path)));

    QVERIFY(other.Release());
    QCOMPARE(CheckFileHold(Native(path)), FileHold::Free);
    // Once released the file opens here as usual.
    QVERIFY(ImageStream::Open(Native(path)));
}

// Programs that lock with flock() or with classic record locks find the
// image taken as well.
void ImageStreamTest::otherLockingSchemesSeeTheImageHeld()
{
    const auto image = OpenNew(QStringLiteral("image.bin"), PatternBytes(8));
    QVERIFY(image);
    // A plain open still succeeds: the hold does not stop opening, only locking.
    const FileDescriptor other(::open(Native(Path(QStringLiteral("image.bin"))).c_str(), O_RDWR | O_CLOEXEC));
    QVERIFY(other.IsValid());

    // Non-blocking, so a held lock shows as -1 with EWOULDBLOCK instead of a wait.
    QCOMPARE(::flock(other.Get(), LOCK_EX | LOCK_NB), -1);
    QCOMPARE(errno, EWOULDBLOCK);
    // A shared request is refused as well, so readers that lock are kept out too.
    QCOMPARE(::flock(other.Get(), LOCK_SH | LOCK_NB), -1);

    // Zeroed, so l_start and l_len are 0 and the query covers the whole file.
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    // F_GETLK succeeds and rewrites l_type with the type of a conflicting lock, which must be a
    // write lock; with no conflict it would be F_UNLCK.
    QCOMPARE(::fcntl(other.Get(), F_GETLK, &probe), 0);
    QCOMPARE(probe.l_type, static_cast<short>(F_WRLCK));
}

void ImageStreamTest::recognisesTheSameFile_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<bool>("same");

    QTest::newRow("same path") << QStringLiteral("image.bin") << true;
    QTest::newRow("symbolic link") << QStringLiteral("symlink.bin") << true;
    QTest::newRow("hard link") << QStringLiteral("hardlink.bin") << true;
    QTest::newRow("dot") << QStringLiteral("./image.bin") << true;
    QTest::newRow("dot dot") << QStringLiteral("sub/../image.bin") << true;
    QTest::newRow("doubled slash") << QStringLiteral("sub/..//image.bin") << true;
    QTest::newRow("different file") << QStringLiteral("other.bin") << false;
    // Same bytes but another file: sameness is about the file, not its contents.
    QTest::newRow("copy of the same bytes") << QStringLiteral("copy.bin") << false;
    QTest::newRow("symbolic link to another file") << QStringLiteral("othersymlink.bin") << false;
    // A missing file is simply not the same; no error is reported.
    QTest::newRow("missing file") << QStringLiteral("missing.bin") << false;
    // Names the folder itself, which exists but is not the image.
    QTest::newRow("the folder") << QStringLiteral("sub/..") << false;
}

void ImageStreamTest::recognisesTheSameFile()
{
    QFETCH(QString, spelling);
    QFETCH(bool, same);
    const QByteArray bytes = PatternBytes(16);
    const auto image = OpenNew(QStringLiteral("image.bin"), bytes);
    QVERIFY(image);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    QVERIFY(WriteFileBytes(Path(QStringLiteral("other.bin")), PatternBytes(16, 2)));
    QVERIFY(WriteFileBytes(Path(QStringLiteral("copy.bin")), bytes));
    QVERIFY(QFile::link(Path(QStringLiteral("image.bin")), Path(QStringLiteral("symlink.bin"))));
    QVERIFY(QFile::link(Path(QStringLiteral("other.bin")), Path(QStringLiteral("othersymlink.bin"))));
    QVERIFY(::link(Native(Path(QStringLiteral("image.bin"))).c_str(), Native(Path(QStringLiteral("hardlink.bin"))).c_str()) == 0);

    // Built by hand: filePath() would tidy the spelling away.
    const QString path = m_dir->path() + QLatin1Char('/') + spelling;
    // The check goes by the file behind the path, so links and untidy spellings still match.
    QCOMPARE(image->IsSameFile(Native(path)), same);
}

void ImageStreamTest::writePastTheFileSizeLimitIsReported()
{
    const QByteArray original = PatternBytes(100);
    const auto image = OpenNew(QStringLiteral("image.bin"), original);
    QVERIFY(image);

    // Start at the opposite of the expected outcomes, so the checks below pass only if both writes
    // ran.
    bool pastTheLimit = true;
    bool withinTheLimit = false;
    {
        // Lowers the file size limit to 4096 bytes until the end of this block, so the file
        // comparison below runs without it.
        const FileSizeLimit limit(4096);
        if (!limit.IsActive())
            QSKIP("the file size limit cannot be lowered here");
        // Offset 5000 is past the 4096-byte limit, so the write must fail.
        pastTheLimit = image->WriteImageByte(5000, 0x42);
        // Offset 10 lies inside the existing 100 bytes and stays under the limit.
        withinTheLimit = image->WriteImageByte(10, 0x42);
    }
    QVERIFY(!pastTheLimit);
    QVERIFY(withinTheLimit);
    QByteArray expected = original;
    expected[10] = '\x42';
    // The refused write left no trace: the file neither grew nor changed elsewhere.
    QCOMPARE(FileBytes(Path(QStringLiteral("image.bin"))), expected);
}

// Tests ReadFully and WriteFully on a plain descriptor, without an ImageStream in between.
void ImageStreamTest::fullTransfersStopAtTheEnd()
{
    const QByteArray file = PatternBytes(10);
    const QString path = Path(QStringLiteral("plain.bin"));
    QVERIFY(WriteFileBytes(path, file));
    const FileDescriptor descriptor(::open(Native(path).c_str(), O_RDWR | O_CLOEXEC));
    QVERIFY(descriptor.IsValid());

    std::vector<std::uint8_t> bytes(8, 0xEE);
    std::uint64_t calls = 0;
    // Eight bytes asked at 7 of a 10-byte file: 3 come back, from one call, with no further call
    // at the end of the file.
    QCOMPARE(ReadFully(descriptor.Get(), 7, bytes, &calls), std::int64_t{3});
    QCOMPARE(calls, std::uint64_t{1});
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes.data()), 3), file.mid(7));
    // At the end itself the count is 0, not an error.
    QCOMPARE(ReadFully(descriptor.Get(), 10, bytes), std::int64_t{0});

    const std::uint8_t run[] = {9, 8, 7};
    calls = 0;
    // Writing at 12 in a 10-byte file leaves positions 10 and 11 as zeros, as the expected bytes
    // below show.
    QVERIFY(WriteFully(descriptor.Get(), 12, run, &calls));
    QCOMPARE(calls, std::uint64_t{1});
    QCOMPARE(FileBytes(path), file + QByteArray(2, '\0') + QByteArray("\x09\x08\x07", 3));

    // A folder descriptor, opened read-only, on which both transfers must fail.
    const FileDescriptor folder(::open(Native(m_dir->path()).c_str(), O_RDONLY | O_CLOEXEC));
    QVERIFY(folder.IsValid());
    // A read error comes back as -1, apart from the 0 of the end of a file.
    QCOMPARE(ReadFully(folder.Get(), 0, bytes), std::int64_t{-1});
    QVERIFY(!WriteFully(folder.Get(), 0, run));
}

void ImageStreamTest::copyOutCopiesTheRun_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("injected");
    QTest::addColumn<bool>("copied");

    // Marks rows with no injected failure; only rows with a value of 0 or more arm one.
    constexpr int None = -1;
    // Bytes 100 to 5099 of a 12000-byte image.
    QTest::newRow("in the kernel") << qint64{100} << qint64{5000} << None << true;
    QTest::newRow("to the end") << qint64{0} << qint64{12000} << None << true;
    // A zero-length copy at the very end succeeds and adds nothing.
    QTest::newRow("nothing") << qint64{12000} << qint64{0} << None << true;
    // Between file systems the kernel refuses; the copy goes through a buffer.
    QTest::newRow("through a buffer") << qint64{100} << qint64{5000} << int(SystemCall::KernelCopy) << true;
    QTest::newRow("a read error") << qint64{100} << qint64{5000} << int(SystemCall::Read) << false;
    // 11000 + 2000 = 13000 passes the 12000 bytes, and the copy fails rather than fill with zeros
    // as Read would.
    QTest::newRow("past the end") << qint64{11000} << qint64{2000} << None << false;
    // Starting below zero is refused as well.
    QTest::newRow("before the start") << qint64{-1} << qint64{10} << None << false;
}

void ImageStreamTest::copyOutCopiesTheRun()
{
    QFETCH(qint64, offset);
    QFETCH(qint64, length);
    QFETCH(int, injected);
    QFETCH(bool, copied);
    const QByteArray bytes = PatternBytes(12000);
    const std::unique_ptr<ImageStream> image = OpenNew(QStringLiteral("image.bin"), bytes);
    QVERIFY(image);
    const QString target = Path(QStringLiteral("copy.bin"));
    // The target starts with 8 marker bytes and the copy goes to offset 8, so intact markers show
    // nothing before the offset was written.
    QVERIFY(WriteFileBytes(target, QByteArray(8, 'x')));
    const FileDescriptor file(::open(Native(target).c_str(), O_RDWR | O_CLOEXEC));
    QVERIFY(file.IsValid());

    std::optional<InjectedFailure> failure;
    if (injected >= 0) {
        // EXDEV is the error the kernel copy gives between file systems; other calls fail with
        // EIO.
        failure.emplace(static_cast<SystemCall>(injected), Path(QStringLiteral("image.bin")),
                        injected == int(SystemCall::KernelCopy) ? EXDEV : EIO);
        QVERIFY(failure->IsArmed());
    }
    QCOMPARE(image->CopyOut(offset, length, file.Get(), 8), copied);
    // Disarmed before the target is read back for the comparison.
    failure.reset();
    if (copied)
        QCOMPARE(FileBytes(target), QByteArray(8, 'x') + bytes.mid(offset, length));
}

void ImageStreamTest::refusesFilesThatAreNotImages_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("socket") << QStringLiteral("socket");
    QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero");
    QTest::newRow("/dev/null") << QStringLiteral("/dev/null");
    QTest::newRow("/dev/full") << QStringLiteral("/dev/full");
}

// Only files and block devices hold bytes at positions; the rest would
// report writes that go nowhere, or never end when read.
void ImageStreamTest::refusesFilesThatAreNotImages()
{
    QFETCH(QString, kind);
    // Names starting with a slash are existing device nodes and are used as they are; the rest are
    // made in the temporary folder.
    const QString path = kind.startsWith(QLatin1Char('/')) ? kind : Path(kind);
    // Declared out here so the bound socket stays open until the open attempt is over.
    FileDescriptor socket;
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir->path()).mkdir(kind));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(Native(path).c_str(), 0600) == 0);
    } else if (kind == QLatin1String("socket")) {
        socket = FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        // Zeroed, so the path copied in is followed by a terminating zero.
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string name = Native(path);
        // Strictly less, so the terminating zero still fits in sun_path.
        QVERIFY(name.size() < sizeof(address.sun_path));
        name.copy(address.sun_path, name.size());
        QVERIFY(::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0);
    }
    // Each kind exists at its path and is still refused.
    QVERIFY(!ImageStream::Open(Native(path)));
}

void ImageStreamTest::opensABlockDeviceWithItsSize()
{
    const QString backing = Path(QStringLiteral("disk.img"));
    const QByteArray original = PatternBytes(64 * 1024);
    QVERIFY(WriteFileBytes(backing, original));
    // Attaches the backing file as a block device for the scope of the test; IsReady is false
    // where that cannot be done.
    const LoopDevice device(backing);
    if (!device.IsReady())
        QSKIP("no loop device can be set up here (needs root and a free loop device)");

    auto image = ImageStream::Open(Native(device.Path()));
    QVERIFY(image);
    // The device node's inode says 0 bytes; the device itself has 64 KiB.
    QCOMPARE(image->Size(), std::optional<std::int64_t>(64 * 1024));
    QVERIFY(image->WriteImageByte(100, 0x5A));
    // A device node still at its path is not orphaned.
    QVERIFY(!image->IsOrphaned());
    // Closing before the comparison, so the written byte has reached the backing file.
    QVERIFY(ImageStream::Close(std::move(image)));
    QByteArray expected = original;
    expected[100] = '\x5A';
    // The one byte written through the device is at position 100 of the backing file.
    QCOMPARE(FileBytes(backing), expected);
}

void ImageStreamTest::writeToAFullFileSystemIsReported()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("small")));
    // Mounted on `small` for the scope of the test; IsReady is false where no mount can be made.
    const SmallFileSystem small(Path(QStringLiteral("small")), 64);
    if (!small.IsReady())
        QSKIP("no small file system can be mounted here (needs root)");
    const QByteArray original = PatternBytes(1000);
    const auto image = OpenNew(QStringLiteral("small/image.bin"), original);
    QVERIFY(image);

    const std::vector<std::uint8_t> tooLarge(256 * 1024, 0x33);
    // A 256 KiB run past the end of the file must fail on this small file system.
    QVERIFY(!image->Write(1000, tooLarge));
    // Where the file already has room, writes go on.
    QVERIFY(image->WriteImageByte(10, 0x42));
    QCOMPARE(image->ReadImageByte(10), std::optional<std::uint8_t>(0x42));
}

void ImageStreamTest::readErrorsAreReported()
{
    const auto image = OpenNew(QStringLiteral("image.bin"), PatternBytes(16));
    QVERIFY(image);
    // Every read system call on the image's path fails for as long as `failure` lives.
    const InjectedFailure failure(SystemCall::Read, Path(QStringLiteral("image.bin")));
    QVERIFY(failure.IsArmed());

    bool ok = true;
    ReadAt(*image, 0, 4, &ok);
    QVERIFY(!ok);
    // A failed byte read gives an empty optional, never a guessed value.
    QVERIFY(!image->ReadImageByte(0));
    std::vector<std::uint8_t> bytes(4);
    // ReadExactly fails too, although the four bytes lie inside the file.
    QVERIFY(!image->ReadExactly(0, bytes));
    // Below zero nothing is asked of the file, so nothing can fail.
    QVERIFY(image->ReadImageByte(-1).has_value());
}

void ImageStreamTest::failedFlushOrCloseIsReported_data()
{
    QTest::addColumn<SystemCall>("call");
    QTest::addColumn<QString>("operation");

    QTest::newRow("flush after a pixel write") << SystemCall::Sync << QStringLiteral("byte");
    QTest::newRow("flush after a run of bytes") << SystemCall::Sync << QStringLiteral("run");
    QTest::newRow("flush after a truncate") << SystemCall::Sync << QStringLiteral("truncate");
    QTest::newRow("flush at close") << SystemCall::Sync << QStringLiteral("close");
    QTest::newRow("close") << SystemCall::Close << QStringLiteral("close");
}

// A write-back error that only the flush or the close reports (a full
// disk, a stick pulled out, a network file system) fails the operation.
void ImageStreamTest::failedFlushOrCloseIsReported()
{
    QFETCH(SystemCall, call);
    QFETCH(QString, operation);
    auto image = OpenNew(QStringLiteral("image.bin"), PatternBytes(64));
    QVERIFY(image);

    // Starts true, so the check below passes only if the operation itself reported failure.
    bool succeeded = true;
    {
        const InjectedFailure failure(call, Path(QStringLiteral("image.bin")));
        QVERIFY(failure.IsArmed());
        const std::uint8_t run[] = {1, 2, 3};
        if (operation == QLatin1String("byte"))
            succeeded = image->WriteImageByte(3, 0x42);
        else if (operation == QLatin1String("run"))
            succeeded = image->Write(3, run);
        else if (operation == QLatin1String("truncate"))
            succeeded = image->Truncate(8);
        else
            succeeded = ImageStream::Close(std::move(image));
    }
    QVERIFY(!succeeded);
}

void ImageStreamTest::truncateCutsTheImage()
{
    const QByteArray original = PatternBytes(100);
    const auto image = OpenNew(QStringLiteral("image.bin"), original);
    QVERIFY(image);
    const QString path = Path(QStringLiteral("image.bin"));

    QVERIFY(image->Truncate(40));
    // The stream's size follows the cut at once.
    QCOMPARE(image->Size(), std::optional<std::int64_t>(40));
    QCOMPARE(FileBytes(path), original.left(40));
    // A negative length is refused and leaves the file at 40 bytes.
    QVERIFY(!image->Truncate(-1));
    QCOMPARE(FileBytes(path), original.left(40));
    // Growing by truncation adds zeros.
    QVERIFY(image->Truncate(60));
    // Growing from 40 to 60 bytes adds 20 zeros after the kept bytes.
    QCOMPARE(FileBytes(path), original.left(40) + QByteArray(20, '\0'));
}

void ImageStreamTest::writesNothingOnceTheFileLeftItsPath_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("orphaned");

    QTest::newRow("removed") << QStringLiteral("remove") << true;
    // The path now names another file; the stream still holds the old one.
    QTest::newRow("replaced by rename") << QStringLiteral("rename") << true;
    // The file lives on as kept.bin, yet it has left its own path, so it counts as orphaned.
    QTest::newRow("removed, another link kept") << QStringLiteral("unlink") << true;
    // Cut to 10 bytes by another program, but the same file is still at the path.
    QTest::newRow("truncated in place") << QStringLiteral("truncate") << false;
}

// Edits into a file that is no longer at its path would vanish with it;
// a file cut short in place is still the image.
void ImageStreamTest::writesNothingOnceTheFileLeftItsPath()
{
    QFETCH(QString, change);
    QFETCH(bool, orphaned);
    const QByteArray original = PatternBytes(64);
    const QByteArray replacement = PatternBytes(64, 2);
    const auto image = OpenNew(QStringLiteral("image.bin"), original);
    QVERIFY(image);
    const QString path = Path(QStringLiteral("image.bin"));

    if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QLatin1String("rename")) {
        QVERIFY(WriteFileBytes(Path(QStringLiteral("new.bin")), replacement));
        QVERIFY(::rename(Native(Path(QStringLiteral("new.bin"))).c_str(), Native(path).c_str()) == 0);
    } else if (change == QLatin1String("unlink")) {
        QVERIFY(::link(Native(path).c_str(), Native(Path(QStringLiteral("kept.bin"))).c_str()) == 0);
        QVERIFY(QFile::remove(path));
    } else {
        QVERIFY(QFile::resize(path, 10));
    }

    // Both the write and the truncate are refused on an orphaned file and succeed otherwise.
    QCOMPARE(image->IsOrphaned(), orphaned);
    QCOMPARE(image->WriteImageByte(5, 0x42), !orphaned);
    QCOMPARE(image->Truncate(5), !orphaned);
    std::vector<std::uint8_t> held(64);
    // Reading is still allowed either way; zeros fill where the file has become shorter.
    QVERIFY(image->Read(0, held));
    const QByteArray heldBytes(reinterpret_cast<const char*>(held.data()), 64);
    if (orphaned) {
        // What the editor still has is untouched, and so is what is now
        // at the path.
        QCOMPARE(heldBytes, original);
        if (change == QLatin1String("rename"))
            QCOMPARE(FileBytes(path), replacement);
    } else {
        // Resized to 10, then byte 5 was written and the file cut at 5, so only the first five
        // original bytes remain.
        QCOMPARE(FileBytes(path), original.left(5));
    }
}

void ImageStreamTest::noticesOnlyChangesByOthers()
{
    const auto image = OpenNew(QStringLiteral("image.bin"), PatternBytes(64));
    QVERIFY(image);
    const QString path = Path(QStringLiteral("image.bin"));

    // A freshly opened image reports no change.
    QVERIFY(!image->NoticeOutsideChange());
    QVERIFY(image->WriteImageByte(3, 0x11));
    QVERIFY(image->Truncate(80));
    // The stream's own writes and truncation are not counted as outside changes.
    QVERIFY(!image->NoticeOutsideChange());

    // Another program writes past the lock, as dd would.
    QFile other(path);
    QVERIFY(other.open(QIODevice::Append));
    QCOMPARE(other.write("x", 1), qint64{1});
    other.close();
    // The byte appended through another open file is noticed.
    QVERIFY(image->NoticeOutsideChange());
    // Once per change.
    QVERIFY(!image->NoticeOutsideChange());
}

// A file the check cannot open is not taken to be free.
void ImageStreamTest::holdCheckFailsClosed()
{
    const QString path = Path(QStringLiteral("private.bin"));
    QVERIFY(WriteFileBytes(path, PatternBytes(8)));
    // No permissions at all, so nobody but root can open the file.
    QVERIFY(QFile::setPermissions(path, QFile::Permissions()));
    // The folder is opened to others, so only the file's own permissions stop the other user.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                     | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    if (::geteuid() != 0) {
        // As an ordinary user the check cannot open the file and must answer Unknown, not Free.
        QCOMPARE(CheckFileHold(Native(path)), FileHold::Unknown);
        return;
    }
    // Root may open any file: another user asks instead.
    QCOMPARE(RunAsAnotherUser({QStringLiteral("probe"), path}), QStringLiteral("unknown refused"));
}

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(ImageStreamTest)
#include "tst_imagestream.moc"
