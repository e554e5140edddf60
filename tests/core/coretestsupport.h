#pragma once

#include "support/filesizelimit.h"
#include "support/testfiles.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kavrel::test {

// The helper program that takes or probes the editor's lock from a second
// process, as another running editor would.
inline QString ImageHolderProgram()
{
    return QString::fromLocal8Bit(KAVREL_IMAGE_HOLDER);
}

// Runs "imageholder probe <path>" and returns its one line of output, such
// as "held refused"; empty when the helper could not run.
inline QString ProbeFromAnotherProcess(const QString& path, QProcess* process = nullptr)
{
    QProcess own;
    QProcess& probe = process ? *process : own;
    probe.start(ImageHolderProgram(), {QStringLiteral("probe"), path});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
}

// Runs the helper with `arguments` as the unprivileged user "nobody"
// through setpriv (the caller is root) and returns its one line of output;
// empty when it could not run.
inline QString RunAsAnotherUser(const QStringList& arguments)
{
    QProcess helper;
    helper.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                        QStringLiteral("--clear-groups"), ImageHolderProgram()}
                                                + arguments);
    if (!helper.waitForFinished(30000) || helper.exitStatus() != QProcess::NormalExit)
        return QString();
    return QString::fromLocal8Bit(helper.readAllStandardOutput()).trimmed();
}

// Keeps a file open as the image of a second process until Release().
class OtherEditor {
public:
    ~OtherEditor() { Release(); }

    bool Hold(const QString& path)
    {
        m_process.start(ImageHolderProgram(), {QStringLiteral("hold"), path});
        if (!m_process.waitForStarted(30000))
            return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return false;
        }
        return m_process.readLine().trimmed() == "holding";
    }

    // Closing its input makes the helper close the image and end.
    bool Release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.closeWriteChannel();
        return m_process.waitForFinished(30000) && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

} // namespace kavrel::test
