/*
 * Runs the checksum subcommand in one of two modes: list the recognised option ROMs and U-Boot
 * images with the state of their checks, optionally fixing the broken ones, or compute one
 * algorithm's value over a byte range, optionally storing it in the image. RunChecksum parses the
 * options, rejects combinations that do not fit together, opens the image and dispatches to
 * ListStructures or Calculate. Bad command lines throw UsageError, and unreadable images or
 * impossible plans throw CommandFailure. Standard output is flushed at the end, so a failed output
 * write still yields a failure status.
 */
#include "cli/commands.h"
#include "cli/options.h"

#include "core/glyphs/hexaddress.h"
#include "core/image/checksums.h"
#include "pictures/checksumcalculator.h"
#include "pictures/checksumtexts.h"

#include <cstdio>

namespace kavrel::cli {

namespace {

QString Address(std::int64_t offset)
{
    // The offset is narrowed to 32 bits before formatting, as FormatHexAddress takes an int32.
    return QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(offset)));
}

const char* KindName(StructureKind kind)
{
    // Every kind other than OptionRom is printed as uimage.
    return kind == StructureKind::OptionRom ? "option-rom" : "uimage";
}

void PrintLine(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
}

// OFFSET KIND LENGTH STATE, one structure a line.
int ListStructures(ImageStream& image, bool fix)
{
    ChecksumWatch watch;
    watch.Recognise(image);
    // An empty list is only reported: the loop then prints nothing, and allValid stays true, so
    // the status is still success.
    if (watch.Entries().empty())
        PrintError(Tr("no option ROM or U-Boot image recognised in the first %1 MiB.").arg(StructureSearchLimit >> 20));
    bool allValid = true;
    for (const ChecksumWatch::Entry& entry : watch.Entries()) {
        bool valid = entry.ValidNow();
        // An empty Now means the structure could not be read; such an entry is shown as unreadable
        // and is never fixed, because the fix branch requires Now.
        QString state = !entry.Now ? Tr("unreadable")
                        : valid    ? Tr("valid")
                                   : Tr("broken: %1").arg(ProblemText(entry.Structure.Kind, *entry.Now));
        // A fix counts only when planning it, writing it and checking the structure again all
        // succeed and the recheck finds it valid. Otherwise the broken state is kept and a note is
        // appended.
        if (fix && entry.Now && !valid) {
            const auto planned = PlanFix(image, entry.Structure);
            const bool written = planned && WriteFollowingBytes(image, planned->Offset, planned->Bytes);
            const auto after = written ? CheckStructure(image, entry.Structure) : std::nullopt;
            valid = after && after->IsValid();
            // The fixed text names the problem found before the fix, taken from entry.Now.
            state = valid ? Tr("fixed: %1").arg(ProblemText(entry.Structure.Kind, *entry.Now))
                          : state + QLatin1Char(' ') + Tr("(the fix could not be written)");
        }
        // One entry that stays broken or unreadable makes the whole command fail, while the
        // remaining entries are still listed.
        allValid = allValid && valid;
        PrintLine(QStringLiteral("%1 %2 %3 %4")
                      .arg(Address(entry.Structure.Extent.Offset), QLatin1String(KindName(entry.Structure.Kind)))
                      .arg(entry.Structure.Extent.Length)
                      .arg(state));
    }
    return allValid ? ExitDone : ExitFailed;
}

int Calculate(ImageStream& image, const Arguments& arguments)
{
    const QString name = arguments.Value(QStringLiteral("algorithm"));
    const CalculatorAlgorithm* algorithm = CalculatorAlgorithmNamed(name);
    // An unknown name is refused with the full list of known algorithm names, so a typo shows the
    // right spelling.
    if (!algorithm) {
        QStringList names;
        for (const CalculatorAlgorithm& known : CalculatorAlgorithms())
            names.append(known.Name);
        throw UsageError(Tr("unknown algorithm \"%1\"; known: %2").arg(name, names.join(QStringLiteral(", "))));
    }
    const auto from = arguments.Address(QStringLiteral("from"));
    const auto to = arguments.Address(QStringLiteral("to"));
    // Either both bounds or neither are required. Neither passes 0 and 0, the same as equal --from
    // and --to, which the option help calls the whole image.
    if (from.has_value() != to.has_value())
        throw UsageError(Tr("give both --from and --to, or neither for the whole image."));
    QString error;
    // An image whose size cannot be told is passed as size 0, and CalculatorRange decides what
    // that range allows.
    const auto range = CalculatorRange(from.value_or(0), to.value_or(0), image.Size().value_or(0), &error);
    if (!range)
        throw CommandFailure(error);

    const auto at = arguments.Address(QStringLiteral("store"));
    // Without --store, the value is only computed and printed, and the image is not written.
    if (!at) {
        const auto value = kavrel::Calculate(image, *algorithm, *range);
        if (!value)
            throw CommandFailure(Tr("The image cannot be read."));
        PrintLine(ValueText(*value));
        return ExitDone;
    }
    const QString endian = arguments.Value(QStringLiteral("endian"));
    // An empty --endian means little-endian, since only "be" sets the big-endian flag in the
    // request.
    if (!endian.isEmpty() && endian != QLatin1String("le") && endian != QLatin1String("be"))
        throw UsageError(Tr("--endian takes le or be, not \"%1\".").arg(endian));
    // The width defaults to the algorithm's Width capped at 4. For example, a Width of 2 gives 2,
    // and any Width above 4 gives 4. Number only bounds the value to 1..64, and PlanStore judges
    // whether it fits the algorithm.
    const StoreRequest request{*at, arguments.Number(QStringLiteral("width"), 1, 64).value_or(std::min(algorithm->Width, 4)),
                               endian == QLatin1String("be")};
    const auto bytes = PlanStore(image, *algorithm, *range, request, &error);
    if (!bytes)
        throw CommandFailure(error);
    // The span views the QByteArray's storage, so it stays valid only while bytes lives.
    const auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes->constData()), static_cast<std::size_t>(bytes->size()));
    // A failed write ends with a failure status and prints no Stored line.
    if (!WriteOrPutBack(image, request.At, data))
        return ExitFailed;
    PrintLine(Tr("Stored %1 at %2.").arg(ValueText(*bytes), Address(request.At)));
    return ExitDone;
}

} // namespace

int RunChecksum(const QStringList& words)
{
    Arguments arguments(QStringLiteral("checksum"),
                        Tr("Lists the option ROMs and U-Boot images of the image with the state of their checks, "
                           "one a line: OFFSET KIND LENGTH STATE. Exit status 0 when all are valid, 1 when any is "
                           "broken. With --algorithm, computes one value over a range instead."));
    arguments.AddPositional(QStringLiteral("IMAGE"), Tr("The firmware image; only read unless --fix or --store is given."));
    arguments.AddFlag(QStringLiteral("fix"), Tr("Corrects every broken check."));
    arguments.AddValueOption(QStringLiteral("algorithm"), QStringLiteral("NAME"),
                             Tr("sum8, sum16le, sum16be, sum32le, sum32be, sum8-zero, crc16-ccitt-false, crc16-arc, "
                                "crc16-xmodem, crc32, crc32c, adler32, md5, sha1 or sha256."));
    arguments.AddValueOption(QStringLiteral("from"), QStringLiteral("HEX"), Tr("First byte of the range."));
    arguments.AddValueOption(QStringLiteral("to"), QStringLiteral("HEX"),
                             Tr("End of the range, not included; equal to --from, or both left out, for the whole image."));
    arguments.AddValueOption(QStringLiteral("store"), QStringLiteral("HEX"),
                             Tr("Writes the value there, computed with its own bytes read as 0 when they lie in the range."));
    arguments.AddValueOption(QStringLiteral("width"), QStringLiteral("N"),
                             Tr("Bytes of the stored value: 1, 2 or 4 (a digest whole); the algorithm's own by default."));
    arguments.AddValueOption(QStringLiteral("endian"), QStringLiteral("le|be"), Tr("Byte order of the stored value, le by default."));
    // When Parse returns false, the command does nothing more and exits with success.
    if (!arguments.Parse(words))
        return ExitDone;

    const bool fix = arguments.IsSet(QStringLiteral("fix"));
    const bool calculate = arguments.IsSet(QStringLiteral("algorithm"));
    const bool store = arguments.IsSet(QStringLiteral("store"));
    // --fix and --algorithm select different modes, so they cannot be combined.
    if (fix && calculate)
        throw UsageError(Tr("--fix works on the recognised structures; it does not go with --algorithm."));
    // The range and store options only mean something in calculate mode, and width and endian only
    // matter when storing, so each is refused without its mode.
    if (!calculate && (store || arguments.IsSet(QStringLiteral("from")) || arguments.IsSet(QStringLiteral("to"))))
        throw UsageError(Tr("--from, --to and --store need --algorithm."));
    if (!store && (arguments.IsSet(QStringLiteral("width")) || arguments.IsSet(QStringLiteral("endian"))))
        throw UsageError(Tr("--width and --endian need --store."));

    // Only a command that writes takes the lock, so a look works on an
    // image the editor holds.
    const auto image = fix || store ? OpenImageFile(arguments.Positional(0)) : OpenImageForReading(arguments.Positional(0));
    // The calculate mode never fixes, and the list mode receives the --fix flag.
    const int status = calculate ? Calculate(*image, arguments) : ListStructures(*image, fix);
    // If flushing standard output fails, the status becomes a failure even when every check was
    // valid.
    if (std::fflush(stdout) != 0)
        return ExitFailed;
    return status;
}

} // namespace kavrel::cli
