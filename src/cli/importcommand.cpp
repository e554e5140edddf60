/*
 * Runs the import subcommand, which writes glyphs from a PNG sheet or from a BDF or PSF font into
 * a firmware image in place. RunImport declares the command line and refuses a FILE that is not a
 * regular file. A file that looks like a font goes to ImportFont, which plans a RenderBatch and
 * hands the image to WriteGlyphBatch. Any other file is loaded as a sheet, using the geometry
 * options as a fallback for a PNG without sheet text. The sheet is checked against the image's
 * size and, unless --at or --force is given, against the image it came from, then written through
 * WriteOrPutBack, reviewed by ChecksumReview and closed with a checked close.
 */
#include "cli/commands.h"
#include "cli/batchwrite.h"
#include "cli/checksumreview.h"
#include "cli/options.h"

#include "core/glyphs/glyphlayout.h"
#include "core/glyphs/hexaddress.h"
#include "pictures/fontimport.h"
#include "pictures/fontsheet.h"
#include "pictures/formats/fontfile.h"
#include "pictures/sourcefile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <limits>

#include <utility>

namespace kavrel::cli {

namespace {

// A BDF or PSF font into the run of --count glyphs from --at, each glyph
// taking the font's glyph of its character; one write.
int ImportFont(const Arguments& arguments)
{
    // A font has no address of its own, so --at and a geometry are both required here, unlike a
    // sheet, which can carry its own.
    const auto at = arguments.Address(QStringLiteral("at"));
    const auto geometry = arguments.Geometry();
    if (!at || !geometry)
        throw UsageError(Tr("import of a font needs --at and --width with --height, or --subtitle."));
    const CharacterMap map = arguments.CharMap();
    const auto first = arguments.Code(QStringLiteral("first"));
    // The run is at least one glyph and at most MaximumRenderGlyphs.
    const auto count = arguments.Number(QStringLiteral("count"), 1, static_cast<int>(MaximumRenderGlyphs));
    // The baseline must fall on a row of the cell, so a height of 16 allows rows 0 to 15. This
    // relies on the geometry check above, since it dereferences geometry.
    const auto baseline = arguments.Number(QStringLiteral("baseline"), 0, geometry->Height - 1);

    QString error;
    // The font is read before the image is opened, so a bad font ends the command before the image
    // is locked or its journal is looked at.
    const std::optional<FontFile> font = LoadFontFile(arguments.Positional(1), map, &error);
    if (!font)
        throw CommandFailure(error);

    auto image = OpenImageFile(arguments.Positional(0), arguments.DiscardsJournal());
    FontImportRequest request;
    request.Geometry = *geometry;
    request.SymbolAddress = *at;
    // With no --first, a Unicode map starts the run at the space character and a code page starts
    // it at code 0.
    request.SymbolCode = first.value_or(map.IsUnicode() ? U' ' : 0);
    request.Map = map;
    // With no --count, the run is the smaller of FontSheet::DefaultCount and the number of whole
    // glyphs from --at to the end of the image. For example, if only 100 whole glyphs fit after
    // --at, the run is 100.
    request.Count = count.value_or(static_cast<int>(std::min<std::int64_t>(
        FontSheet::DefaultCount, WholeGlyphsToTheEnd(image->Size().value_or(0), *at, *geometry))));
    request.Baseline = baseline;
    request.Horizontal = arguments.IsSet(QStringLiteral("centre")) ? Placement::Centred : Placement::Left;
    const RenderBatch batch = PlanFontImport(*image, *font, request);
    // A problem found while planning ends the command before any byte is written.
    if (batch.Problem != RenderProblem::None)
        throw CommandFailure(RenderProblemText(batch.Problem));
    // The image's ownership passes to WriteGlyphBatch, which decides the exit status.
    return WriteGlyphBatch(std::move(image), batch, arguments, Tr("the font's glyphs"));
}

} // namespace

// Returns ExitDone or ExitFailed itself; a bad command line or work refused before writing is
// thrown as UsageError or CommandFailure.
int RunImport(const QStringList& words)
{
    Arguments arguments(QStringLiteral("import"),
                        Tr("Writes the glyphs of a PNG sheet into the image, at the address its text gives. "
                           "A PNG without sheet text needs --at and the geometry options. "
                           "A BDF or PSF font needs --at and the geometry options: each glyph "
                           "of the run from --at takes the font's glyph of its character, and glyphs of "
                           "characters the font lacks keep their bytes."));
    arguments.AddPositional(QStringLiteral("IMAGE"), Tr("The firmware image, written in place."));
    arguments.AddPositional(QStringLiteral("FILE"), Tr("The sheet (.png) or font to read."));
    arguments.AddValueOption(QStringLiteral("at"), QStringLiteral("HEX"),
                             Tr("Address of the first glyph, in place of the sheet's own."));
    arguments.AddFlag(QStringLiteral("force"),
                      Tr("Imports at the sheet's own address even when the image no longer holds there the glyphs "
                         "the sheet was exported from, or is another file."));
    ChecksumReview::AddOption(arguments);
    arguments.AddGeometryOptions();
    arguments.AddJournalOption();
    arguments.AddValueOption(QStringLiteral("count"), QStringLiteral("N"),
                             Tr("Glyphs of a PNG without sheet text, or of the run a font goes into; 256 by default "
                                "(for a font, at most up to the end of the image)."));
    arguments.AddValueOption(QStringLiteral("columns"), QStringLiteral("C"),
                             Tr("Glyphs in a row of a PNG without sheet text, 16 by default."));
    arguments.AddValueOption(QStringLiteral("scale"), QStringLiteral("K"),
                             Tr("Scale of a PNG without sheet text, 1 to 8, 1 by default."));
    arguments.AddThresholdOption(Tr("For a PNG: takes grey pixels, such as an antialiased drawing's, as ink or blank "
                                    "instead of refusing them."));
    arguments.AddCharMapOption();
    arguments.AddValueOption(QStringLiteral("first"), QStringLiteral("CODE"),
                             Tr("For a font: code of the glyph at --at, 0 in a code page and U+0020 in Unicode "
                                "by default."));
    arguments.AddValueOption(QStringLiteral("baseline"), QStringLiteral("ROW"),
                             Tr("For a font: the cell row its baseline lands on; by default its rows are centred."));
    arguments.AddFlag(QStringLiteral("centre"), Tr("For a font: centre each glyph's ink in its cell."));
    // Parse returns false only after printing --help, which counts as done.
    if (!arguments.Parse(words))
        return ExitDone;
    // Told for what it is, before any option is asked for.
    if (const QString refusal = RefuseNotRegularFile(arguments.Positional(1)); !refusal.isEmpty())
        throw CommandFailure(refusal);
    // The font path reads its own options. --columns, --scale and --threshold are never read for a
    // font, so bad values in them are not refused there.
    if (LooksLikeFontFile(arguments.Positional(1)))
        return ImportFont(arguments);

    const auto at = arguments.Address(QStringLiteral("at"));
    const auto geometry = arguments.Geometry();
    // --count and --columns are bounded only by int here; whether the sheet fits is checked
    // against the image later.
    const auto count = arguments.Number(QStringLiteral("count"), 1, std::numeric_limits<int>::max());
    const auto columns = arguments.Number(QStringLiteral("columns"), 1, std::numeric_limits<int>::max());
    const auto scale = arguments.Number(QStringLiteral("scale"), 1, FontSheet::MaxScale);
    const auto threshold = arguments.Threshold();

    // Only a PNG without sheet text reads with the given geometry, and it
    // has no address of its own.
    std::optional<FontSheet> fallback;
    // A fallback sheet needs both --at and a geometry. With a geometry but no --at, a PNG without
    // sheet text ends with LacksGeometry below.
    if (geometry && at) {
        fallback = FontSheet{*geometry, *at, count.value_or(FontSheet::DefaultCount),
                             columns.value_or(FontSheet::DefaultColumns), scale.value_or(1)};
    }
    SheetContents contents = LoadSheetFile(arguments.Positional(1), fallback, threshold);
    // Checked before IsValid so that this case gets the hint about the options that would supply
    // the missing geometry.
    if (contents.LacksGeometry)
        throw CommandFailure(contents.Error + Tr(" Give --at and --width with --height, or --subtitle."));
    if (!contents.IsValid())
        throw CommandFailure(contents.Error);
    // --at replaces a sheet's own address after loading, so a sheet with text can be put
    // elsewhere.
    if (at)
        contents.Sheet.Offset = *at;

    auto image = OpenImageFile(arguments.Positional(0), arguments.DiscardsJournal());
    const auto size = image->Size();
    // CheckSheetFits needs the size, so an unreadable size ends the command before anything is
    // written.
    if (!size)
        throw CommandFailure(Tr("The size of the image cannot be read."));
    if (const QString error = CheckSheetFits(contents.Sheet, *size); !error.isEmpty())
        throw CommandFailure(error);
    // A sheet goes back where it came from, unless told otherwise.
    if (!at && !arguments.IsSet(QStringLiteral("force"))) {
        // Only the image's file name, without its folder, goes to CheckSheetOrigin.
        const QString imageName = QFileInfo(arguments.Positional(0)).fileName();
        if (const QString refusal = CheckSheetOrigin(contents, *image, imageName); !refusal.isEmpty())
            throw CommandFailure(refusal + QLatin1Char(' ') + Tr("Give --at HEX to import elsewhere, or --force."));
    }
    // A failed import leaves the image as it was.
    ChecksumReview review(*image, arguments);
    // WriteOrPutBack throws when the image holds its old bytes again. A false return means
    // restoring them also failed, and the message has already been printed.
    if (!WriteOrPutBack(*image, contents.Sheet.Offset, contents.Bytes))
        return ExitFailed;
    // The review covers exactly the run written: from the sheet's offset for ByteCount bytes.
    const bool reviewed = review.AfterWrite(*image, {contents.Sheet.Offset, contents.Sheet.ByteCount()});
    // Write is durable; the checked close catches a late write-back error.
    if (!ImageStream::Close(std::move(image))) {
        PrintError(Tr("Closing the image reported an error; the sheet's bytes may not all have reached the disk."));
        return ExitFailed;
    }
    // A failed review gives status 1 even though the sheet's bytes stay written.
    return reviewed ? ExitDone : ExitFailed;
}

} // namespace kavrel::cli
