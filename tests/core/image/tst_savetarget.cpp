/*
 * Drives SaveBlock over one table of target kinds, saving bytes 100 to 300 of a 4096-byte image
 * into each; under root, some rows save through a helper that runs as another user. init gives
 * every row a fresh temporary folder, so each row builds its own target from scratch. For each
 * kind the test prepares the target and records its lstat and its bytes. It then saves and checks
 * the result against the row: the reported success, whether the inode stayed (written in place) or
 * changed (replaced), that mode and owner are kept, and that no dot-named leftover remains in the
 * folder.
 */
#include "coretestsupport.h"

#include "core/image/blocktransfer.h"
#include "support/injectedfailure.h"
#include "support/scratchdevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace kavrel;
using namespace kavrel::test;

// What Save Block does to the file it saves into: which targets it
// replaces, which it writes in place so they stay what they are, and which
// it refuses.
class SaveTargetTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savesIntoEveryKindOfTarget_data();
    void savesIntoEveryKindOfTarget();

private:
    // Builds a path inside the current row's temporary folder, so it is valid only between init
    // and cleanup.
    QString Path(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// From and To select bytes 100 up to 300 of the 4096-byte image, so a successful save leaves
// exactly 200 bytes in a regular target.
constexpr int ImageSize = 4096;
constexpr int From = 100;
constexpr int To = 300;
// Owner id given to files that must belong to someone other than the test's user; it is used only
// when running as root.
constexpr uid_t Nobody = 65534;

// lstat describes a symbolic link itself rather than what it points to. The struct starts zeroed,
// so a path that does not exist yet gives st_ino 0, which the test reads as nothing to compare.
struct stat StatOf(const QString& path)
{
    struct stat info {};
    ::lstat(Native(path).c_str(), &info);
    return info;
}

// Leftovers of a replacement start with a dot.
QStringList HiddenEntries(const QString& folder)
{
    // Hidden and system entries must be listed too, or dot-named files would never show up; the
    // filter then keeps only names that begin with a dot.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(QStringLiteral("^\\.")));
}

// Mode 0777 lets a helper running as another user reach the folder and read the image.
bool OpenToAll(const QString& path)
{
    return ::chmod(Native(path).c_str(), 0777) == 0;
}

} // namespace

void SaveTargetTest::init()
{
    // A new folder per row keeps a target made by one row, such as a FIFO, a locked folder or a
    // link, from affecting the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void SaveTargetTest::cleanup()
{
    m_dir.reset();
}

void SaveTargetTest::savesIntoEveryKindOfTarget_data()
{
    // saved is what the save must report, and inPlace is whether the target's inode must stay the
    // same; inPlace is checked only when the target existed before the save.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("inPlace");

    // Replaced atomically: the user's own file and nothing more to it.
    QTest::newRow("own file") << QStringLiteral("own") << true << false;
    // A new file has no earlier inode, so its inPlace value is never checked.
    QTest::newRow("new file") << QStringLiteral("new") << true << false;
    // Written in place, so that links, owner and attributes stay.
    QTest::newRow("hard-linked file") << QStringLiteral("hardlink") << true << true;
    QTest::newRow("another user's file") << QStringLiteral("otherowner") << true << true;
    QTest::newRow("file with an extended attribute") << QStringLiteral("xattr") << true << true;
    QTest::newRow("file in a sticky folder") << QStringLiteral("sticky") << true << true;
    QTest::newRow("name too long for a temporary name") << QStringLiteral("longname") << true << true;
    QTest::newRow("own file in a folder the user may not write") << QStringLiteral("lockedfolder") << true << true;
    QTest::newRow("/dev/null") << QStringLiteral("devnull") << true << true;
    QTest::newRow("loop block device") << QStringLiteral("blockdevice") << true << true;
    // A dangling link creates what it points to.
    QTest::newRow("dangling symbolic link") << QStringLiteral("dangling") << true << false;
    // Refused.
    QTest::newRow("read-only file") << QStringLiteral("readonly") << false << true;
    // With no reader, a FIFO cannot take the bytes, and the row expects a refusal.
    QTest::newRow("FIFO without a reader") << QStringLiteral("fifo") << false << true;
    QTest::newRow("new file in a folder the user may not write") << QStringLiteral("newinlockedfolder") << false << true;
    QTest::newRow("full file system") << QStringLiteral("full") << false << true;
    // Here the save must report failure while the inode still changes: the replacement has already
    // taken the name when the flush fails, and the bytes are not compared.
    QTest::newRow("folder flush fails") << QStringLiteral("folderflush") << false << false;
}

void SaveTargetTest::savesIntoEveryKindOfTarget()
{
    QFETCH(QString, kind);
    QFETCH(bool, saved);
    QFETCH(bool, inPlace);
    // Root ignores file modes, so rows that depend on permissions give the target to Nobody and
    // save through the helper instead.
    const bool root = ::geteuid() == 0;
    const QByteArray original = PatternBytes(ImageSize);
    const QByteArray block = original.mid(From, To - From);
    // earlier fills an existing target before the save; at 1000 bytes it differs from the 200-byte
    // block, so a refused save can be told apart from a done one.
    const QByteArray earlier = PatternBytes(1000, 2);

    // Every file is open to all, so a second user can take part.
    QVERIFY(OpenToAll(m_dir->path()));
    const QString imagePath = Path(QStringLiteral("image.bin"));
    QVERIFY(WriteFileBytes(imagePath, original));
    QVERIFY(OpenToAll(imagePath));
    QString folder = m_dir->path();
    QString target = Path(QStringLiteral("block.bin"));
    QString holder = target; // where the saved bytes end up
    bool asAnotherUser = false;
    std::unique_ptr<LoopDevice> device;
    std::unique_ptr<SmallFileSystem> small;
    std::unique_ptr<InjectedFailure> failure;

    // Each kind that starts from an existing file gets earlier written to block.bin; new,
    // newinlockedfolder and dangling must have no file there, and longname and lockedfolder write
    // their own target below.
    if (kind != QLatin1String("new") && kind != QLatin1String("newinlockedfolder") && kind != QLatin1String("dangling"))
        QVERIFY(WriteFileBytes(target, earlier));
    if (kind == QLatin1String("hardlink")) {
        // This gives a second name to the same inode; a replacement would leave other-name.bin
        // with the old bytes, so the saved bytes are read through it.
        QVERIFY(::link(Native(target).c_str(), Native(Path(QStringLiteral("other-name.bin"))).c_str()) == 0);
        holder = Path(QStringLiteral("other-name.bin"));
    } else if (kind == QLatin1String("otherowner")) {
        if (!root)
            QSKIP("giving a file to another user needs root");
        QVERIFY(::chown(Native(target).c_str(), Nobody, Nobody) == 0);
    } else if (kind == QLatin1String("xattr")) {
        if (::setxattr(Native(target).c_str(), "user.kept", "1", 1, 0) != 0)
            QSKIP("this file system takes no user extended attributes");
    } else if (kind == QLatin1String("sticky")) {
        // Mode 01777 sets the sticky bit on the folder.
        QVERIFY(::chmod(Native(folder).c_str(), 01777) == 0);
    } else if (kind == QLatin1String("longname")) {
        // A 250-character name leaves no room for a longer temporary name beside it within the
        // usual 255-byte limit on one name, so the save has to write in place.
        target = Path(QString(250, QLatin1Char('n')));
        holder = target;
        QVERIFY(WriteFileBytes(target, earlier));
    } else if (kind == QLatin1String("lockedfolder") || kind == QLatin1String("newinlockedfolder")) {
        folder = Path(QStringLiteral("locked"));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("locked")));
        target = folder + QStringLiteral("/block.bin");
        holder = target;
        if (kind == QLatin1String("lockedfolder")) {
            QVERIFY(WriteFileBytes(target, earlier));
            QVERIFY(OpenToAll(target));
            if (root)
                QVERIFY(::chown(Native(target).c_str(), Nobody, Nobody) == 0);
        }
        // Mode 0555 stops anyone but root from adding names: the own-file row can still write its
        // existing file, while the new-file row has nowhere to create one.
        QVERIFY(::chmod(Native(folder).c_str(), 0555) == 0);
        // Under root the folder's mode would not bind, so the save runs through the helper as
        // another user.
        asAnotherUser = root;
    } else if (kind == QLatin1String("devnull")) {
        QFile::remove(target);
        // block.bin is removed so that holder names no file and no bytes are compared; the inode
        // check is made against /dev/null itself.
        target = QStringLiteral("/dev/null");
    } else if (kind == QLatin1String("blockdevice")) {
        holder = Path(QStringLiteral("disk.img"));
        // The backing file is 64 KiB, larger than the block, so only its first 200 bytes are
        // compared after the save.
        QVERIFY(WriteFileBytes(holder, PatternBytes(64 * 1024, 3)));
        device = std::make_unique<LoopDevice>(holder);
        if (!device->IsReady())
            QSKIP("no loop device can be set up here (needs root and a free loop device)");
        target = device->Path();
    } else if (kind == QLatin1String("dangling")) {
        holder = Path(QStringLiteral("pointed-to.bin"));
        target = Path(QStringLiteral("link.bin"));
        // link.bin points at pointed-to.bin, which does not exist yet; the save must create it and
        // leave link.bin a link.
        QVERIFY(QFile::link(holder, target));
    } else if (kind == QLatin1String("readonly")) {
        QVERIFY(::chmod(Native(target).c_str(), 0444) == 0);
        asAnotherUser = root;
        if (root)
            QVERIFY(::chown(Native(target).c_str(), Nobody, Nobody) == 0);
    } else if (kind == QLatin1String("fifo")) {
        QFile::remove(target);
        QVERIFY(::mkfifo(Native(target).c_str(), 0666) == 0);
    } else if (kind == QLatin1String("full")) {
        folder = Path(QStringLiteral("small"));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("small")));
        small = std::make_unique<SmallFileSystem>(folder, 16);
        if (!small->IsReady())
            QSKIP("no small file system can be mounted here (needs root)");
        target = folder + QStringLiteral("/block.bin");
        holder = target;
        QVERIFY(WriteFileBytes(target, QByteArray(10, 'x')));
        // Filled up to the last byte.
        QFile filler(folder + QStringLiteral("/filler.bin"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // Writes 512-byte pieces until a write fails or writes nothing, so no free space is left
        // for the save.
        while (filler.write(QByteArray(512, 'f')) > 0) {
        }
    } else if (kind == QLatin1String("folderflush")) {
        // Makes the sync of this folder fail while the object lives; it is reset right after the
        // save, so the checks that follow run normally.
        failure = std::make_unique<InjectedFailure>(SystemCall::Sync, folder);
        QVERIFY(failure->IsArmed());
    }
    // A dangling link stays a link; what it points to is new.
    const QString statted = kind == QLatin1String("dangling") ? holder : target;
    const struct stat before = StatOf(statted);
    // A FIFO is never read: that would wait for a writer.
    const bool regularHolder = QFileInfo(holder).isFile();
    // held is the target's content before the save, compared after a refusal to show nothing
    // changed; for non-regular holders it stays empty.
    const QByteArray held = regularHolder ? FileBytes(holder) : QByteArray();

    bool result = false;
    if (asAnotherUser) {
        // The helper prints "saved" or "refused"; an empty answer means it could not run as
        // another user, and the row is skipped.
        const QString answer = RunAsAnotherUser({QStringLiteral("save"), imagePath, QString::number(From),
                                                 QString::number(To), target});
        if (answer.isEmpty())
            QSKIP("the helper cannot run as another user here");
        result = answer == QLatin1String("saved");
    } else {
        const auto image = ImageStream::Open(Native(imagePath));
        QVERIFY(image);
        result = SaveBlock(*image, From, To, Native(target));
    }
    failure.reset();

    QCOMPARE(result, saved);
    // Any dot-named leftover beside the target, after success or failure, fails the row, and the
    // message names it.
    QVERIFY2(HiddenEntries(folder).isEmpty(), qPrintable(HiddenEntries(folder).join(QLatin1Char(' '))));
    const struct stat after = StatOf(statted);
    if (saved && kind == QLatin1String("blockdevice"))
        QCOMPARE(FileBytes(holder).left(block.size()), block);
    else if (saved && kind != QLatin1String("devnull"))
        QCOMPARE(FileBytes(holder), block);
    else if (!saved && regularHolder && kind != QLatin1String("folderflush"))
        QCOMPARE(FileBytes(holder), held);
    // Only targets that existed before the save have an inode to compare, which excludes new files
    // and the dangling link's missing destination.
    if (before.st_ino != 0) {
        // The same file with the same kind, owner and mode, or a new one.
        QCOMPARE(after.st_ino == before.st_ino, inPlace);
        // Even a replaced file must come out with the old mode and owner.
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
    }
    if (kind == QLatin1String("dangling"))
        QVERIFY(QFileInfo(target).isSymLink());
    if (kind == QLatin1String("xattr"))
        QCOMPARE(::getxattr(Native(target).c_str(), "user.kept", nullptr, 0), ssize_t{1});
    // The refused new file must not exist at all afterwards.
    if (kind == QLatin1String("newinlockedfolder"))
        QVERIFY(!QFile::exists(target));
}

QTEST_GUILESS_MAIN(SaveTargetTest)
#include "tst_savetarget.moc"
