#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/mount.h>

namespace kavrel::test {

// A loop block device over a file, detached when it goes. Needs root and
// free loop devices; IsReady() says whether it could be made.
class LoopDevice {
public:
    explicit LoopDevice(const QString& backingFile)
    {
        QProcess losetup;
        losetup.start(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), backingFile});
        if (losetup.waitForFinished(30000) && losetup.exitStatus() == QProcess::NormalExit && losetup.exitCode() == 0)
            m_device = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
    }
    ~LoopDevice()
    {
        if (IsReady())
            QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("--detach"), m_device});
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    bool IsReady() const { return m_device.startsWith(QLatin1String("/dev/")); }
    QString Path() const { return m_device; }

private:
    QString m_device;
};

// A tmpfs of a few KiB mounted on an empty folder, so a test can fill a
// file system; unmounted when it goes. Needs root.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, int kibibytes)
        : m_folder(QFile::encodeName(folder))
    {
        const QByteArray options = "mode=0755,size=" + QByteArray::number(kibibytes) + "k";
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool IsReady() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

} // namespace kavrel::test
