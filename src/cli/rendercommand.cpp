/*
 * Fills a range or a list of glyphs of the image with characters drawn from a font. The font is
 * either an installed family at a pixel size or a bitmap font file at one of its sizes. All
 * options are checked for consistency before anything is loaded. The request is then filled in,
 * planned against the opened image by PlanFontFileRender or PlanRender, and handed to
 * WriteGlyphBatch. A plan that reports a problem throws CommandFailure before any write.
 */
#include "cli/commands.h"
#include "cli/batchwrite.h"
#include "cli/checksumreview.h"
#include "cli/options.h"

#include "core/glyphs/hexaddress.h"
#include "pictures/bitmapfonts.h"
#include "pictures/fontimport.h"
#include "pictures/renderbatch.h"

#include <QFontDatabase>

#include <algorithm>
#include <cstdio>

namespace kavrel::cli {

namespace {

// Joins each face's pixel size in the faces' order: faces of 12 and 16 pixels give "12, 16". Only
// the error messages below use it.
QString SizesText(const std::vector<BitmapFace>& faces)
{
    QStringList sizes;
    for (const BitmapFace& face : faces)
        sizes.append(QString::number(face.Names.PixelSize));
    return sizes.join(QStringLiteral(", "));
}

// The bitmap font of --font-file at --size, or at its one size.
FontFile LoadBitmapFontOption(const QString& path, std::optional<int> size)
{
    QString error;
    const std::vector<BitmapFace> faces = BitmapFacesOf(path, &error);
    // An empty list means failure, reported with the error text that BitmapFacesOf set.
    if (faces.empty())
        throw CommandFailure(error);
    const BitmapFace* chosen = nullptr;
    // With --size, the first face of exactly that pixel size is taken. Without it, a file with one
    // face needs no size, and a file with several faces makes the user choose.
    if (size) {
        const auto found = std::ranges::find_if(faces, [&](const BitmapFace& face) { return face.Names.PixelSize == *size; });
        if (found == faces.end())
            throw CommandFailure(Tr("%1 has no %2-pixel size; it has %3.").arg(path).arg(*size).arg(SizesText(faces)));
        chosen = &*found;
    } else if (faces.size() == 1) {
        chosen = &faces.front();
    } else {
        throw UsageError(Tr("%1 has several sizes (%2): give --size.").arg(path, SizesText(faces)));
    }
    std::optional<FontFile> font = LoadBitmapFace(*chosen, &error);
    if (!font)
        throw CommandFailure(error);
    // font is known to hold a value here, so its content is moved out.
    return std::move(*font);
}

} // namespace

int RunRender(const QStringList& words)
{
    Arguments arguments(QStringLiteral("render"),
                        Tr("Draws characters of an installed font into glyphs of the image, in one write."));
    arguments.AddPositional(QStringLiteral("IMAGE"), Tr("The firmware image."));
    arguments.AddValueOption(QStringLiteral("font"), QStringLiteral("FAMILY"), Tr("An installed font family."));
    arguments.AddValueOption(QStringLiteral("font-file"), QStringLiteral("PATH"),
                             Tr("A bitmap font (PCF, BDF or OTB, as installed under /usr/share/fonts), drawn from "
                                "its own bitmaps, unscaled, instead of --font."));
    arguments.AddValueOption(QStringLiteral("size"), QStringLiteral("PX"),
                             Tr("The font's size in pixels; for --font-file its strike, needed only when it has "
                                "several."));
    arguments.AddValueOption(QStringLiteral("at"), QStringLiteral("HEX"), Tr("Address of the glyph of the --first code."));
    arguments.AddGeometryOptions();
    arguments.AddJournalOption();
    arguments.AddValueOption(QStringLiteral("first"), QStringLiteral("CODE"),
                             Tr("Code of the glyph at --at, and the first code of a range."));
    arguments.AddValueOption(QStringLiteral("last"), QStringLiteral("CODE"), Tr("Last code of the range."));
    arguments.AddCharMapOption();
    arguments.AddValueOption(QStringLiteral("chars"), QStringLiteral("TEXT"),
                             Tr("The characters to render, instead of a range."));
    arguments.AddValueOption(QStringLiteral("baseline"), QStringLiteral("ROW"),
                             Tr("The row letters stand on; by default the font's ascent and descent are centred."));
    arguments.AddFlag(QStringLiteral("centre"), Tr("Centre each character's ink in its cell."));
    arguments.AddFlag(QStringLiteral("bold"), Tr("Use the font's bold face."));
    arguments.AddThresholdOption(Tr("How dark a drawn pixel must be to be ink; %1 by default.").arg(DefaultInkThreshold));
    ChecksumReview::AddOption(arguments);
    if (!arguments.Parse(words))
        return ExitDone;

    const auto at = arguments.Address(QStringLiteral("at"));
    const auto geometry = arguments.Geometry();
    const auto size = arguments.Number(QStringLiteral("size"), 1, MaximumRenderPixelSize);
    const auto first = arguments.Code(QStringLiteral("first"));
    const auto last = arguments.Code(QStringLiteral("last"));
    const CharacterMap map = arguments.CharMap();
    const QString family = arguments.Value(QStringLiteral("font"));
    const QString fontFile = arguments.Value(QStringLiteral("font-file"));
    // Exactly one of --font and --font-file is needed: giving both or neither is a usage error.
    if (family.isEmpty() == fontFile.isEmpty())
        throw UsageError(Tr("render needs --font and --size, or --font-file."));
    if (!fontFile.isEmpty() && arguments.IsSet(QStringLiteral("bold")))
        throw UsageError(Tr("--bold is for --font; a bitmap font's bold face is a file of its own."));
    // --size is required for --font but optional for --font-file, where it only picks a strike.
    if (!family.isEmpty() && !size)
        throw UsageError(Tr("render needs --font and --size."));
    if (!at || !first)
        throw UsageError(Tr("render needs --at and --first, the address and code of a glyph."));
    if (!geometry)
        throw UsageError(Tr("render needs --width and --height, or --subtitle."));
    // Exactly one of --last and --chars is needed: having both or neither fails.
    if (last.has_value() == arguments.IsSet(QStringLiteral("chars")))
        throw UsageError(Tr("render needs either --last or --chars."));
    // The baseline's range depends on the geometry, so it is read only after the geometry was
    // checked; a 16-row glyph allows rows 0 to 15.
    const auto baseline = arguments.Number(QStringLiteral("baseline"), 0, geometry->Height - 1);
    const auto threshold = arguments.Threshold();
    if (!fontFile.isEmpty() && threshold)
        throw UsageError(Tr("--threshold is for --font; a bitmap font's pixels are ink or blank already."));

    RenderRequest request;
    request.Geometry = *geometry;
    request.SymbolAddress = *at;
    request.SymbolCode = *first;
    request.Map = map;
    // A range runs from --first to --last through the character map; --chars lists the characters
    // directly.
    request.Characters =
        last ? CharacterRange(map, *first, *last) : CharactersOf(arguments.Value(QStringLiteral("chars")));
    request.Options.Horizontal = arguments.IsSet(QStringLiteral("centre")) ? Placement::Centred : Placement::Left;
    std::optional<FontFile> bitmapFont;
    if (!fontFile.isEmpty()) {
        // The bitmap font is loaded before the image is opened, so a bad font file fails without
        // touching the image.
        bitmapFont = LoadBitmapFontOption(fontFile, size);
        // Without --baseline, the default is derived from the loaded bitmap font and the glyph
        // height.
        request.Options.Baseline = baseline.value_or(DefaultImportBaseline(*bitmapFont, geometry->Height));
    } else {
        // An uninstalled family fails here, before the image is opened.
        if (!QFontDatabase::hasFamily(family))
            throw CommandFailure(Tr("The font family \"%1\" is not installed.").arg(family));
        request.Options.Family = family;
        request.Options.PixelSize = *size;
        request.Options.Bold = arguments.IsSet(QStringLiteral("bold"));
        request.Options.Threshold = threshold.value_or(DefaultInkThreshold);
        // The default baseline is derived from the same family, size and bold setting that the
        // rendering uses.
        request.Options.Baseline =
            baseline.value_or(DefaultBaseline(RenderFont(family, *size, request.Options.Bold), geometry->Height));
    }

    auto image = OpenImageFile(arguments.Positional(0), arguments.DiscardsJournal());
    // Whether bitmapFont is set picks the planner, matching the branch taken above.
    const RenderBatch batch = bitmapFont ? PlanFontFileRender(*image, *bitmapFont, request) : PlanRender(*image, request);
    if (batch.Problem != RenderProblem::None)
        throw CommandFailure(RenderProblemText(batch.Problem));
    return WriteGlyphBatch(std::move(image), batch, arguments, Tr("the rendered bytes"));
}

} // namespace kavrel::cli
