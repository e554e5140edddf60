#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <utility>

namespace kavrel::test {

// What a program run to its end left: Status stays -1 when it could not
// start, crashed or ran out of time, so no test mistakes that for a status.
struct Run {
    int Status = -1;
    QByteArray OutBytes;
    QString Out;
    QString Error;
};

// Runs `program` as a script would, without a display whatever the test's
// environment says (the command-line tool needs none), and waits for it.
// `unset` and `set` are variables taken out of its environment, or set in
// it, besides the display ones.
inline Run RunTool(const QString& program, const QStringList& arguments, const QStringList& unset = {},
                   const QList<std::pair<QString, QString>>& set = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(display));
    for (const QString& name : unset)
        environment.remove(name);
    for (const auto& [name, value] : set)
        environment.insert(name, value);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.Status = process.exitCode();
    run.OutBytes = process.readAllStandardOutput();
    run.Out = QString::fromUtf8(run.OutBytes);
    run.Error = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace kavrel::test
