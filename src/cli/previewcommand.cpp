/*
 * Parses the preview command's arguments and checks that a glyph's address and code, a geometry
 * and a non-empty text of bounded length were given. It then opens the image for reading, draws
 * the text with DrawTextPreview and saves the picture as a PNG. Every usage mistake throws
 * UsageError before the image is opened; a null picture or a failed save throws CommandFailure.
 */
#include "cli/commands.h"
#include "cli/options.h"

#include "pictures/savepng.h"
#include "pictures/textpreview.h"
#include "pictures/counttext.h"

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
    // A false Parse ends the command with ExitDone before any option is read.
    if (!arguments.Parse(words))
        return ExitDone;

    const auto at = arguments.Address(QStringLiteral("at"));
    const auto geometry = arguments.Geometry();
    const auto first = arguments.Code(QStringLiteral("first"));
    // Number bounds the scale to MinimumPreviewScale through MaximumPreviewScale; when it is
    // absent, 1 is used below.
    const auto scale = arguments.Number(QStringLiteral("scale"), MinimumPreviewScale, MaximumPreviewScale);
    const CharacterMap map = arguments.CharMap();
    const QString text = arguments.Value(QStringLiteral("text"));
    if (!at || !first)
        throw UsageError(Tr("preview needs --at and --first, the address and code of a glyph."));
    if (!geometry)
        throw UsageError(Tr("preview needs --width and --height, or --subtitle."));
    if (text.isEmpty())
        throw UsageError(Tr("preview needs --text, the line to draw."));
    // The limit counts code points through toUcs4, so a character outside the BMP counts once
    // although it is two UTF-16 units: three emoji count 3, not 6.
    if (const qsizetype characters = text.toUcs4().size(); characters > LongestPreviewText)
        throw UsageError(Tr("--text has %1 characters; a preview draws at most %2.").arg(characters).arg(LongestPreviewText));

    const auto image = OpenImageForReading(arguments.Positional(0));
    const QImage picture = DrawTextPreview(*image, TextPreviewFont{*geometry, *at, *first, map}, text, scale.value_or(1));
    // A null QImage is taken as running out of memory; the message counts characters the same way
    // as the length check.
    if (picture.isNull())
        throw CommandFailure(Tr("Out of memory drawing the %1.")
                                 .arg(CountText(text.toUcs4().size(), Tr("%1 character"), Tr("%1 characters"))));
    QString error;
    // SavePng receives the image as well, and reports its own error text through error.
    if (!SavePng(picture, arguments.Positional(1), *image, &error))
        throw CommandFailure(error);
    return ExitDone;
}

} // namespace kavrel::cli
