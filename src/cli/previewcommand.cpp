#include "cli/commands.h"
#include "cli/options.h"

#include "pictures/textpreview.h"

#include <QSaveFile>

namespace kavrel::cli {

int RunPreview(const QStringList& words)
{
    Arguments arguments(QStringLiteral("preview"), Tr("Draws a line of text with the image's own glyphs into a PNG."));
    arguments.AddPositional(QStringLiteral("IMAGE"), Tr("The firmware image."));
    arguments.AddPositional(QStringLiteral("OUT.png"), Tr("The picture to write; an existing file is replaced."));
    arguments.AddValueOption(QStringLiteral("at"), QStringLiteral("HEX"), Tr("Address of the glyph of the --first code."));
    arguments.AddGeometryOptions();
    arguments.AddValueOption(QStringLiteral("first"), QStringLiteral("CODE"), Tr("Code of the glyph at --at."));
    arguments.AddCharMapOption();
    arguments.AddValueOption(QStringLiteral("text"), QStringLiteral("TEXT"), Tr("The line of text."));
    arguments.AddValueOption(QStringLiteral("scale"), QStringLiteral("K"),
                             Tr("Picture pixels per glyph pixel, 1 to 4, 1 by default."));
    if (!arguments.Parse(words))
        return ExitDone;

    const auto at = arguments.Address(QStringLiteral("at"));
    const auto geometry = arguments.Geometry();
    const auto first = arguments.Code(QStringLiteral("first"));
    const auto scale = arguments.Number(QStringLiteral("scale"), MinimumPreviewScale, MaximumPreviewScale);
    const CharacterMap map = arguments.CharMap();
    const QString text = arguments.Value(QStringLiteral("text"));
    if (!at || !first)
        throw UsageError(Tr("preview needs --at and --first, the address and code of a glyph."));
    if (!geometry)
        throw UsageError(Tr("preview needs --width and --height, or --subtitle."));
    if (text.isEmpty())
        throw UsageError(Tr("preview needs --text, the line to draw."));

    const auto image = OpenImageFile(arguments.Positional(0));
    const QImage picture = DrawTextPreview(*image, TextPreviewFont{*geometry, *at, *first, map}, text, scale.value_or(1));
    QSaveFile file(arguments.Positional(1));
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit())
        throw CommandFailure(Tr("Can not write \"%1\".").arg(arguments.Positional(1)));
    return ExitDone;
}

} // namespace kavrel::cli
