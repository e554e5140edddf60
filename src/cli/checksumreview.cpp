/*
 * Wraps the one write of a writing subcommand with a ChecksumWatch. The constructor recognises the
 * image's structures and records whether --fix-checksums was given. AfterWrite then rechecks the
 * written span and reports or fixes each check that TakeNewlyBroken returns. The constructor must
 * run before the write.
 */
#include "cli/checksumreview.h"

#include "cli/options.h"
#include "pictures/checksumtexts.h"

namespace kavrel::cli {

void ChecksumReview::AddOption(Arguments& arguments)
{
    arguments.AddFlag(FixOption, Tr("Fixes the checksum of an option ROM or U-Boot image the write breaks."));
}

ChecksumReview::ChecksumReview(const ImageStream& image, const Arguments& arguments)
    : m_fix(arguments.IsSet(FixOption))
{
    m_watch.Recognise(image);
}

bool ChecksumReview::AfterWrite(ImageStream& image, ByteSpan written)
{
    m_watch.Recheck(image, {written});
    bool fixed = true;
    for (const std::size_t index : m_watch.TakeNewlyBroken()) {
        const ChecksumWatch::Entry& entry = m_watch.Entries()[index];
        const QString structure = StructureText(entry.Structure);
        // An entry without a current result could not be read back, so it is described as
        // unreadable.
        const QString problem = entry.Now ? ProblemText(entry.Structure.Kind, *entry.Now) : Tr("it cannot be read");
        if (!m_fix) {
            // Without the flag, each break is only reported and does not affect the return value.
            PrintError(Tr("the write broke the %1: %2. --fix-checksums fixes it.").arg(structure, problem));
            continue;
        }
        const auto fix = PlanFix(image, entry.Structure);
        if (!fix || !WriteFollowingBytes(image, fix->Offset, fix->Bytes)) {
            PrintError(Tr("the write broke the %1 (%2), and the fix could not be written.").arg(structure, problem));
            // Only a fix that could not be planned or written makes the result false; every other
            // entry is still handled.
            fixed = false;
            continue;
        }
        PrintError(Tr("the write broke the %1 (%2); fixed %3.").arg(structure, problem, FixPlaceText(entry.Structure)));
    }
    return fixed;
}

} // namespace kavrel::cli
