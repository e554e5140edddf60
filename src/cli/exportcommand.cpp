#include "cli/commands.h"
#include "cli/options.h"

#include "core/glyphs/hexaddress.h"
#include "pictures/fontsheet.h"

#include <QCoreApplication>

#include <limits>

namespace kavrel::cli {

int RunExport(const QStringList& words)
{
    Arguments arguments(QStringLiteral("export"), Tr("Writes a run of glyphs of the image into a PNG sheet."));
    arguments.AddPositional(QStringLiteral("IMAGE"), Tr("The firmware image."));
    arguments.AddPositional(QStringLiteral("SHEET.png"), Tr("The sheet to write; an existing file is replaced."));
    arguments.AddValueOption(QStringLiteral("at"), QStringLiteral("HEX"), Tr("Address of the first glyph."));
    arguments.AddGeometryOptions();
    arguments.AddValueOption(QStringLiteral("count"), QStringLiteral("N"),
                             Tr("Glyphs to export; 256 or up to the end of the image by default."));
    arguments.AddValueOption(QStringLiteral("columns"), QStringLiteral("C"), Tr("Glyphs in a row, 16 by default."));
    arguments.AddValueOption(QStringLiteral("scale"), QStringLiteral("K"),
                             Tr("Picture pixels per glyph pixel, 1 to 8, 1 by default."));
    if (!arguments.Parse(words))
        return ExitDone;

    const auto at = arguments.Address(QStringLiteral("at"));
    const auto geometry = arguments.Geometry();
    const auto count = arguments.Number(QStringLiteral("count"), 1, std::numeric_limits<int>::max());
    const auto columns = arguments.Number(QStringLiteral("columns"), 1, std::numeric_limits<int>::max());
    const auto scale = arguments.Number(QStringLiteral("scale"), 1, FontSheet::MaxScale);
    if (!at)
        throw UsageError(Tr("export needs --at, the address of the first glyph."));
    if (!geometry)
        throw UsageError(Tr("export needs --width and --height, or --subtitle."));

    const auto image = OpenImageFile(arguments.Positional(0));
    FontSheet sheet;
    sheet.Geometry = *geometry;
    sheet.Offset = *at;
    sheet.Columns = columns.value_or(FontSheet::DefaultColumns);
    sheet.Scale = scale.value_or(1);
    if (count) {
        sheet.Count = *count;
    } else {
        sheet.Count = DefaultSheetCount(image->Size().value_or(0), sheet.Offset, sheet.Geometry);
        if (sheet.Count == 0)
            throw CommandFailure(Tr("No whole glyph lies between %1 and the end of the image.")
                                     .arg(QString::fromStdString(FormatHexAddress(sheet.Offset))));
    }

    QString error;
    const auto bytes = ReadSheetBytes(*image, sheet, &error);
    if (!bytes || !SaveSheetFile(arguments.Positional(1), BuildSheet(sheet, *bytes), &error))
        throw CommandFailure(error);
    return ExitDone;
}

} // namespace kavrel::cli
