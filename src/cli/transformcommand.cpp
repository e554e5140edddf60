/*
 * Applies a sequence of glyph operations and relocations to a run of glyphs in one write. The
 * positional words after the image become RunSteps: copy-to= and move-to= words are relocations,
 * and every other word must parse as a glyph operation. The byte span touched by the run and all
 * its relocations is computed up front, bounded in size, checked against the image size and read
 * once. ApplyRunSteps transforms it in memory, WriteOrPutBack writes it back, and a checksum
 * review runs over the span before a checked close.
 */
#include "cli/checksumreview.h"
#include "cli/commands.h"
#include "cli/options.h"

#include "core/glyphs/glyphops.h"
#include "core/glyphs/hexaddress.h"
#include "pictures/counttext.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

namespace kavrel::cli {

namespace {

// copy-to=HEX or move-to=HEX; empty for any other word.
std::optional<RunStep> ParseRelocation(const QString& word)
{
    // The prefix decides between move and copy. The address is taken after the first '=', so
    // "move-to=1F00" parses "1F00".
    const bool move = word.startsWith(QLatin1String("move-to="));
    if (!move && !word.startsWith(QLatin1String("copy-to=")))
        return std::nullopt;
    const auto target = ParseExactHexAddress(word.mid(word.indexOf(QLatin1Char('=')) + 1).toStdString());
    // A negative address is rejected as well as one that does not parse.
    if (!target || *target < 0)
        throw UsageError(Tr("\"%1\" does not give a hexadecimal address.").arg(word));
    // A relocation step carries no operation, only the target and whether the run moves.
    return RunStep{std::nullopt, *target, move};
}

std::vector<RunStep> ParseSteps(const QStringList& words, bool wrap)
{
    std::vector<RunStep> steps;
    for (const QString& word : words) {
        // Relocations are tried first, so a word starting with copy-to= or move-to= never reaches
        // ParseGlyphOp.
        if (const auto relocation = ParseRelocation(word)) {
            steps.push_back(*relocation);
            continue;
        }
        // The single --wrap setting is passed to the parse of every operation.
        const auto op = ParseGlyphOp(word.toStdString(), wrap);
        if (!op)
            throw UsageError(Tr("\"%1\" is not an operation.").arg(word));
        steps.push_back(RunStep{op});
    }
    return steps;
}

} // namespace

int RunTransform(const QStringList& words)
{
    Arguments arguments(QStringLiteral("transform"),
                        Tr("Changes a run of glyphs in one write, applying each operation in order: shift-up[=K], "
                           "shift-down[=K], shift-left[=K], shift-right[=K], flip-h, flip-v, invert, bold[=right|down], "
                           "thin[=right|down], clear, copy-to=HEX, move-to=HEX (after a copy or move the operations "
                           "work on the run at its new place)."));
    arguments.AddPositional(QStringLiteral("IMAGE"), Tr("The firmware image, written in place."));
    arguments.AddRepeatedPositional(QStringLiteral("OP"), Tr("The operations, in order."));
    arguments.AddValueOption(QStringLiteral("at"), QStringLiteral("HEX"), Tr("Address of the run's first glyph."));
    arguments.AddGeometryOptions();
    arguments.AddJournalOption();
    arguments.AddValueOption(QStringLiteral("count"), QStringLiteral("N"), Tr("Glyphs in the run, 1 by default."));
    arguments.AddFlag(QStringLiteral("wrap"), Tr("Pixels shifted out of a cell come in at its other side."));
    ChecksumReview::AddOption(arguments);
    if (!arguments.Parse(words))
        return ExitDone;

    const auto at = arguments.Address(QStringLiteral("at"));
    const auto geometry = arguments.Geometry();
    // The count must be at least 1; without --count, one glyph is used.
    const auto count = arguments.Number(QStringLiteral("count"), 1, std::numeric_limits<int>::max());
    if (!at || *at < 0)
        throw UsageError(Tr("transform needs --at, the address of the run's first glyph."));
    if (!geometry)
        throw UsageError(Tr("transform needs --width and --height, or --subtitle."));
    const std::vector<RunStep> steps = ParseSteps(arguments.PositionalsFrom(1), arguments.IsSet(QStringLiteral("wrap")));

    const int glyphs = count.value_or(1);
    // The product is taken in 64 bits: for example, 2147483647 glyphs of 16 bytes each passes here
    // and is then stopped by the span limit.
    const std::int64_t length = std::int64_t{glyphs} * geometry->ByteCount();
    const ByteSpan span = RunStepsSpan(*at, length, steps);
    // The limit is checked before the image is opened; shifting it right by 20 bits gives it in
    // MiB for the message.
    if (span.Length > LargestRunStepsSpan)
        throw CommandFailure(Tr("The run and the places it is copied or moved to span more than %1 MiB.")
                                 .arg(LargestRunStepsSpan >> 20));

    auto image = OpenImageFile(arguments.Positional(0), arguments.DiscardsJournal());
    const auto size = image->Size();
    if (!size)
        throw CommandFailure(Tr("The size of the image cannot be read."));
    // A span that reaches past the end fails before anything is read or written.
    if (span.Offset + span.Length > *size)
        throw CommandFailure(Tr("The run, or a place it is copied or moved to, reaches past the end of the image (%1 bytes).")
                                 .arg(*size));
    // before holds exactly the span's bytes, starting at span.Offset, and ApplyRunSteps works on
    // this copy.
    std::vector<std::uint8_t> before(static_cast<std::size_t>(span.Length));
    if (!image->ReadExactly(span.Offset, before))
        throw CommandFailure(Tr("The image cannot be read."));
    const std::vector<std::uint8_t> after = ApplyRunSteps(*geometry, glyphs, *at, before, steps);
    // The review is built before the write, from the image as it is then, and is checked after the
    // write over the written span.
    ChecksumReview review(*image, arguments);
    // A failed write ends the command with ExitFailed here, without printing the summary.
    if (!WriteOrPutBack(*image, span.Offset, after))
        return ExitFailed;
    const bool reviewed = review.AfterWrite(*image, {span.Offset, span.Length});
    // Write is durable; the checked close catches a late write-back error.
    if (!ImageStream::Close(std::move(image))) {
        PrintError(Tr("Closing the image reported an error; the changed bytes may not all have reached the disk."));
        return ExitFailed;
    }
    std::printf("%s\n", qPrintable(Tr("Changed %1 at %2 (%3 written).")
                                       .arg(GlyphCountText(glyphs),
                                            QString::fromStdString(FormatHexAddress(*at)),
                                            CountText(span.Length, Tr("%1 byte"), Tr("%1 bytes")))));
    // A failed review still prints the change, but it makes the exit status ExitFailed.
    return reviewed ? ExitDone : ExitFailed;
}

} // namespace kavrel::cli
