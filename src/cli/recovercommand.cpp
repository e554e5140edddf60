/*
 * Puts back the bytes that an interrupted write replaced. It opens the image as it is, looks up an
 * interrupted write in the journal under the cache folder, has Journal::Recover restore it, then
 * closes the image with a checked close. Finding nothing is not a failure and ends with ExitDone;
 * a failed recovery or a failed close prints an error and ends with ExitFailed.
 */
#include "cli/commands.h"
#include "cli/options.h"

#include "core/glyphs/hexaddress.h"
#include "core/image/journal.h"
#include "pictures/counttext.h"

#include <cstdio>
#include <utility>

namespace kavrel::cli {

int RunRecover(const QStringList& words)
{
    Arguments arguments(QStringLiteral("recover"),
                        Tr("Puts back the bytes that a write cut off by a crash or kill replaced, from the "
                           "image's journal, and gives the image its size before that write."));
    arguments.AddPositional(QStringLiteral("IMAGE"), Tr("The firmware image, written in place."));
    if (!arguments.Parse(words))
        return ExitDone;

    const QString path = arguments.Positional(0);
    auto image = OpenImageAsItIs(path);
    // Find and Recover receive the same folder, so both work on the same journal.
    const std::string folder = CacheFolder();
    const std::optional<InterruptedWrite> interrupted = Journal::Find(*image, folder);
    if (!interrupted) {
        std::printf("%s\n", qPrintable(Tr("No write into %1 was cut off; nothing to put back.").arg(path)));
        return ExitDone;
    }
    // interrupted is kept from Find because the report below still reads its Path, Bytes, First
    // and OldSize after Recover has run.
    if (!Journal::Recover(*image, folder)) {
        PrintError(Tr("Putting back the bytes of %1 failed; its journal %2 stays for another try.")
                       .arg(path, QString::fromStdString(interrupted->Path)));
        return ExitFailed;
    }
    // The close is checked on its own: bytes that Recover put back can still fail to reach the
    // disk here.
    if (!ImageStream::Close(std::move(image))) {
        PrintError(Tr("Closing the image reported an error; the bytes put back may not all have reached the disk."));
        return ExitFailed;
    }
    std::printf("%s\n", qPrintable(Tr("Put back %1 from %2 on into %3; it is %4 long again.")
                                       .arg(CountText(interrupted->Bytes, Tr("%1 byte"), Tr("%1 bytes")),
                                            QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(interrupted->First))),
                                            path, CountText(interrupted->OldSize, Tr("%1 byte"), Tr("%1 bytes")))));
    return ExitDone;
}

} // namespace kavrel::cli
