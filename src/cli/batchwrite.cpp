/*
 * Performs a glyph batch's single write between a snapshot of the image's structure checks and
 * their recheck, then closes the image with a checked close and prints the summary with the
 * batch's start address in hex. The review is built before the write so that it sees the checks as
 * they were.
 */
#include "cli/batchwrite.h"

#include "cli/checksumreview.h"
#include "cli/options.h"

#include "core/glyphs/hexaddress.h"

#include <cstdio>

namespace kavrel::cli {

int WriteGlyphBatch(std::unique_ptr<ImageStream> image, const RenderBatch& batch, const Arguments& arguments,
                    const QString& what)
{
    ChecksumReview review(*image, arguments);
    if (!WriteOrPutBack(*image, batch.Offset, batch.After))
        return ExitFailed;
    const bool reviewed = review.AfterWrite(*image, {batch.Offset, static_cast<std::int64_t>(batch.After.size())});
    // Write is durable; the checked close catches a late write-back error.
    if (!ImageStream::Close(std::move(image))) {
        PrintError(Tr("Closing the image reported an error; %1 may not all have reached the disk.").arg(what));
        return ExitFailed;
    }
    std::printf("%s\n", qPrintable(Tr("%1 at %2.")
                                       .arg(RenderSummaryText(batch),
                                            QString::fromStdString(FormatHexAddress(std::int32_t(batch.Offset))))));
    // A check that stayed broken does not stop the close or the summary; it only turns the exit
    // status into a failure.
    return reviewed ? ExitDone : ExitFailed;
}

} // namespace kavrel::cli
