#pragma once

#include <QStringList>

namespace kavrel::cli {

// Each subcommand takes the words after its name and returns the exit
// status; it throws UsageError or CommandFailure (see options.h).
int RunExport(const QStringList& words);
int RunImport(const QStringList& words);
int RunFind(const QStringList& words);
int RunRender(const QStringList& words);
int RunPreview(const QStringList& words);
int RunTransform(const QStringList& words);
int RunChecksum(const QStringList& words);
int RunRecover(const QStringList& words);

} // namespace kavrel::cli
