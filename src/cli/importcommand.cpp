#include "cli/commands.h"
#include "cli/options.h"

#include "pictures/fontsheet.h"

#include <QCoreApplication>

#include <limits>

#include <utility>
#include <vector>

namespace kavrel::cli {

int RunImport(const QStringList& words)
{
    Arguments arguments(QStringLiteral("import"),
                        Tr("Writes the glyphs of a PNG sheet into the image, at the address its text gives. "
                           "A PNG without sheet text needs --at and the geometry options."));
    arguments.AddPositional(QStringLiteral("IMAGE"), Tr("The firmware image, written in place."));
    arguments.AddPositional(QStringLiteral("SHEET.png"), Tr("The sheet to read."));
    arguments.AddValueOption(QStringLiteral("at"), QStringLiteral("HEX"),
                             Tr("Address of the first glyph, in place of the sheet's own."));
    arguments.AddGeometryOptions();
    arguments.AddValueOption(QStringLiteral("count"), QStringLiteral("N"),
                             Tr("Glyphs of a PNG without sheet text, 256 by default."));
    arguments.AddValueOption(QStringLiteral("columns"), QStringLiteral("C"),
                             Tr("Glyphs in a row of a PNG without sheet text, 16 by default."));
    arguments.AddValueOption(QStringLiteral("scale"), QStringLiteral("K"),
                             Tr("Scale of a PNG without sheet text, 1 to 8, 1 by default."));
    if (!arguments.Parse(words))
        return ExitDone;

    const auto at = arguments.Address(QStringLiteral("at"));
    const auto geometry = arguments.Geometry();
    const auto count = arguments.Number(QStringLiteral("count"), 1, std::numeric_limits<int>::max());
    const auto columns = arguments.Number(QStringLiteral("columns"), 1, std::numeric_limits<int>::max());
    const auto scale = arguments.Number(QStringLiteral("scale"), 1, FontSheet::MaxScale);

    // Only a PNG without sheet text reads with the given geometry, and it
    // has no address of its own.
    std::optional<FontSheet> fallback;
    if (geometry && at) {
        fallback = FontSheet{*geometry, *at, count.value_or(FontSheet::DefaultCount),
                             columns.value_or(FontSheet::DefaultColumns), scale.value_or(1)};
    }
    SheetContents contents = LoadSheetFile(arguments.Positional(1), fallback);
    if (contents.LacksGeometry)
        throw CommandFailure(contents.Error + Tr(" Give --at and --width with --height, or --subtitle."));
    if (!contents.IsValid())
        throw CommandFailure(contents.Error);
    if (at)
        contents.Sheet.Offset = *at;

    auto image = OpenImageFile(arguments.Positional(0));
    const auto size = image->Size();
    if (!size)
        throw CommandFailure(Tr("The size of the image cannot be read."));
    if (const QString error = CheckSheetFits(contents.Sheet, *size); !error.isEmpty())
        throw CommandFailure(error);
    // The bytes the sheet replaces, to put back when the write fails part
    // way: a failed import leaves the image as it was.
    std::vector<std::uint8_t> replaced(contents.Bytes.size());
    if (!image->ReadExactly(contents.Sheet.Offset, replaced))
        throw CommandFailure(Tr("The image cannot be read."));
    if (!WriteOrPutBack(*image, contents.Sheet.Offset, contents.Bytes, replaced))
        return ExitFailed;
    // Write is durable; the checked close catches a late write-back error.
    if (!ImageStream::Close(std::move(image))) {
        PrintError(Tr("Closing the image reported an error; the sheet's bytes may not all have reached the disk."));
        return ExitFailed;
    }
    return ExitDone;
}

} // namespace kavrel::cli
