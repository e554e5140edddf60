/*
 * Runs the export subcommand: it reads a run of glyphs starting at --at with the given geometry
 * and writes them as a PNG sheet or as a font file or C source. The format comes from --format, or
 * else from the output's suffix. PNG is tested first, and anything else must map to a FontFormat.
 * The glyph count defaults to as many whole glyphs as fit before the end of the image. Font files
 * take the baseline, first code and name, and sheets may take labels.
 */
#include "cli/commands.h"
#include "cli/options.h"

#include "core/glyphs/hexaddress.h"
#include "pictures/fontsheet.h"
#include "pictures/formats/fontfile.h"

#include <QFileInfo>

#include <QCoreApplication>

#include <limits>

namespace kavrel::cli {

int RunExport(const QStringList& words)
{
    Arguments arguments(QStringLiteral("export"),
                        Tr("Writes a run of glyphs of the image into a PNG sheet, a BDF or PSF font or C source, "
                           "by the output's suffix (.png, .bdf, .psf, .c) or --format."));
    arguments.AddPositional(QStringLiteral("IMAGE"), Tr("The firmware image."));
    arguments.AddPositional(QStringLiteral("OUT"), Tr("The file to write; an existing file is replaced."));
    arguments.AddValueOption(QStringLiteral("format"), QStringLiteral("png|bdf|psf|psf1|c"),
                             Tr("The output's format, in place of its suffix's."));
    arguments.AddValueOption(QStringLiteral("at"), QStringLiteral("HEX"), Tr("Address of the first glyph."));
    arguments.AddGeometryOptions();
    arguments.AddValueOption(QStringLiteral("count"), QStringLiteral("N"),
                             Tr("Glyphs to export; 256 or up to the end of the image by default."));
    arguments.AddValueOption(QStringLiteral("columns"), QStringLiteral("C"), Tr("Glyphs in a row, 16 by default."));
    arguments.AddValueOption(QStringLiteral("scale"), QStringLiteral("K"),
                             Tr("Picture pixels per glyph pixel, 1 to 8, 1 by default."));
    arguments.AddCharMapOption();
    arguments.AddValueOption(QStringLiteral("first"), QStringLiteral("CODE"),
                             Tr("Code of the first glyph in a font file or a labelled sheet: 0 in a code page, "
                                "U+0020 in Unicode by default."));
    arguments.AddFlag(QStringLiteral("labels"),
                      Tr("For a PNG sheet: above each glyph its code and character under --charmap; the import "
                         "skips them."));
    arguments.AddValueOption(QStringLiteral("baseline"), QStringLiteral("ROW"),
                             Tr("The row letters stand on, for a font file; by default the bottom ink row "
                                "of \"H\", \"x\" and \"0\"."));
    arguments.AddValueOption(QStringLiteral("name"), QStringLiteral("NAME"),
                             Tr("The font's name, or the C array's; the output's name by default."));
    if (!arguments.Parse(words))
        return ExitDone;

    const QString out = arguments.Positional(1);
    const QString formatName = arguments.Value(QStringLiteral("format"));
    // The format name and the suffix are both compared without regard to case, so "out.PNG"
    // selects a sheet.
    const bool toPng = formatName.isEmpty() ? QFileInfo(out).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0
                                            : formatName.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    std::optional<FontFormat> format;
    if (!toPng) {
        format = formatName.isEmpty() ? FontFormatFromPath(out) : FontFormatFromName(formatName);
        if (!format)
            throw UsageError(formatName.isEmpty()
                                 ? Tr("\"%1\" ends in none of .png, .bdf, .psf and .c; give --format.").arg(out)
                                 : Tr("--format \"%1\" is not png, bdf, psf, psf1 or c.").arg(formatName));
    }
    const CharacterMap map = arguments.CharMap();
    const auto firstCode = arguments.Code(QStringLiteral("first"));
    const bool labels = arguments.IsSet(QStringLiteral("labels"));
    // Setting format here means a font file was chosen, and labels only apply to PNG sheets.
    if (labels && format)
        throw UsageError(Tr("--labels is for a PNG sheet; a font file names its glyphs itself."));

    const auto at = arguments.Address(QStringLiteral("at"));
    const auto geometry = arguments.Geometry();
    // These numbers are parsed before --at and the geometry are checked, so an out-of-range value
    // is refused first.
    const auto count = arguments.Number(QStringLiteral("count"), 1, std::numeric_limits<int>::max());
    const auto columns = arguments.Number(QStringLiteral("columns"), 1, std::numeric_limits<int>::max());
    const auto scale = arguments.Number(QStringLiteral("scale"), 1, FontSheet::MaxScale);
    if (!at)
        throw UsageError(Tr("export needs --at, the address of the first glyph."));
    if (!geometry)
        throw UsageError(Tr("export needs --width and --height, or --subtitle."));
    // The baseline's upper bound depends on the geometry, so it is parsed only after the geometry
    // check. For example, a height of 16 allows rows 0 to 15.
    const auto baseline = arguments.Number(QStringLiteral("baseline"), 0, geometry->Height - 1);

    const auto image = OpenImageForReading(arguments.Positional(0));
    FontSheet sheet;
    sheet.Geometry = *geometry;
    sheet.Offset = *at;
    sheet.Columns = columns.value_or(FontSheet::DefaultColumns);
    sheet.Scale = scale.value_or(1);
    if (count) {
        sheet.Count = *count;
    } else {
        // An image of unknown size counts as size 0, which gives a count of 0 and so the failure
        // below.
        sheet.Count = DefaultSheetCount(image->Size().value_or(0), sheet.Offset, sheet.Geometry);
        if (sheet.Count == 0)
            throw CommandFailure(Tr("No whole glyph lies between %1 and the end of the image.")
                                     .arg(QString::fromStdString(FormatHexAddress(sheet.Offset))));
    }

    QString error;
    const auto bytes = ReadSheetBytes(*image, sheet, &error);
    if (!bytes)
        throw CommandFailure(error);
    if (!format) {
        std::vector<QString> texts;
        if (labels) {
            // The first code defaults to U+0020 for a Unicode map and to 0 for a code page,
            // matching the option's help.
            texts = SheetLabels(map, firstCode.value_or(map.IsUnicode() ? U' ' : 0), sheet.Count);
            // The labels change the sheet's layout, so the layout is checked again, and a
            // non-empty refusal ends the command.
            sheet = WithLabels(sheet, texts);
            if (const QString refusal = CheckSheetLayout(sheet); !refusal.isEmpty())
                throw CommandFailure(refusal);
        }
        // Without --labels, texts is empty, so the sheet is built with no captions.
        if (!SavePng(BuildSheet(sheet, *bytes, QFileInfo(arguments.Positional(0)).fileName(), texts), out, *image, &error))
            throw CommandFailure(error);
        return ExitDone;
    }
    FontRun run;
    run.Geometry = sheet.Geometry;
    run.Bytes = *bytes;
    run.Map = map;
    // The default first code matches the sheet's default above.
    run.FirstCode = firstCode.value_or(map.IsUnicode() ? U' ' : 0);
    run.Baseline = baseline;
    // The default name is the output name without its last suffix: "font.c" gives "font", and
    // "a.b.psf" gives "a.b".
    run.Name = arguments.IsSet(QStringLiteral("name")) ? arguments.Value(QStringLiteral("name"))
                                                       : QFileInfo(out).completeBaseName();
    const std::optional<QByteArray> file = WriteFontFile(*format, run, &error);
    // Failures in both producing the file and saving it are reported through the same error text.
    if (!file || !SaveExportFile(*file, out, *image, &error))
        throw CommandFailure(error);
    return ExitDone;
}

} // namespace kavrel::cli
