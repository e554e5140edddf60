/*
 * Turns the program's arguments into start options or an immediate exit, and later applies those
 * options to the main window. ParseCommandLine declares the options with QCommandLineParser,
 * answers help and version with text to print, and checks each value against the glyph model's
 * limits, refusing with the usage exit status at the first problem. ApplyStartOptions fills the
 * address field before opening the file, then changes the geometry only when width, height or
 * subtitle were given. QtArgumentCount separately bounds the arguments that come before a "--".
 */
#include "ui/commandline.h"

#include "core/glyphs/glyphmodel.h"
#include "core/glyphs/hexaddress.h"
#include "ui/kavrelfont.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLineEdit>

#include <cstring>

namespace kavrel {

namespace {

// Every message here is translated in the CommandLine context.
QString Translate(const char* text)
{
    return QCoreApplication::translate("CommandLine", text);
}

// A refusal in the form "name: problem" plus a hint to run --help; Options stays empty, so the
// caller ends with UsageExitStatus.
CommandLine Refuse(const QString& problem)
{
    CommandLine line;
    line.ExitStatus = UsageExitStatus;
    line.Error = QStringLiteral("%1: %2\n%3\n")
                     .arg(QCoreApplication::applicationName(), problem,
                          Translate("Try '%1 --help' for more information.").arg(QCoreApplication::applicationName()));
    return line;
}

// Options stays empty and ExitStatus 0, so the text is printed and the program ends successfully.
CommandLine Print(const QString& text)
{
    CommandLine line;
    line.Output = text;
    return line;
}

// Decimal only, and a leading "+" is refused although toInt accepts it: "+16" fails, while "-8"
// passes here and is left to the range checks.
std::optional<int> Number(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return value;
}

} // namespace

// Index of the first "--" after the program's name, or argc when there is none; argv[0] is never
// compared.
int QtArgumentCount(int argc, const char* const argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--") == 0)
            return i;
    return argc;
}

CommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(Translate("Finds and edits the 1-bit bitmap fonts inside a firmware image, in place."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption at(QStringLiteral("at"), Translate("Start the memory view and the glyph at address HEX."),
                                QStringLiteral("HEX"));
    const QCommandLineOption width(QStringLiteral("width"), Translate("Glyph width in pixels: 8, 16, 24 or 32."),
                                   QStringLiteral("PIXELS"));
    const QCommandLineOption height(QStringLiteral("height"),
                                    Translate("Glyph height in rows: 19, 20, 24 or 34, or a custom height from %1 to %2.")
                                        .arg(MinimumHeight)
                                        .arg(MaximumHeight),
                                    QStringLiteral("ROWS"));
    const QCommandLineOption subtitle(QStringLiteral("subtitle"), Translate("Use the 16 x 18 subtitle layout."));
    parser.addOptions({at, width, height, subtitle});
    parser.addPositionalArgument(QStringLiteral("FILE"), Translate("The image to open, as Open would."), QStringLiteral("[FILE]"));

    // parse rather than process, so errors come back as a CommandLine instead of Qt printing them
    // and exiting.
    if (!parser.parse(arguments))
        return Refuse(parser.errorText());
    // --help-all, which the help option also brings, prints the same help text.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        return Print(parser.helpText());
    if (parser.isSet(version))
        return Print(QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return Refuse(Translate("only one FILE can be opened, not %1.").arg(files.size()));
    // A repeated value option is refused, rather than letting one of its values silently win.
    for (const QCommandLineOption* option : {&at, &width, &height})
        if (parser.values(*option).size() > 1)
            return Refuse(Translate("--%1 is given more than once.").arg(option->names().constFirst()));

    StartOptions options;
    options.File = files.value(0);
    if (parser.isSet(at)) {
        // ParseAddressArgument gives nothing for text it rejects.
        options.At = ParseAddressArgument(parser.value(at).toStdString());
        if (!options.At)
            return Refuse(Translate("--at needs a hexadecimal address below 100000000, not '%1'.").arg(parser.value(at)));
    }
    if (parser.isSet(width)) {
        const std::optional<int> pixels = Number(parser.value(width));
        // The pixels must be a multiple of 8 whose byte count IsGlyphWidth accepts: 24 gives 3
        // bytes, while 12 already fails the modulo.
        if (!pixels || *pixels % 8 != 0 || !IsGlyphWidth(*pixels / 8))
            return Refuse(Translate("--width must be 8, 16, 24 or 32, not '%1'.").arg(parser.value(width)));
        options.WidthBytes = *pixels / 8;
    }
    if (parser.isSet(height)) {
        options.Height = Number(parser.value(height));
        if (!options.Height || !IsGlyphHeight(*options.Height))
            return Refuse(Translate("--height must be a number from %1 to %2, not '%3'.")
                              .arg(MinimumHeight)
                              .arg(MaximumHeight)
                              .arg(parser.value(height)));
    }
    options.Subtitle = parser.isSet(subtitle);
    // With --subtitle, only the width and height the editor takes with it
    // (as the finder lists them) may be given.
    const GlyphSettings subtitleSettings = SettingsFor(GlyphGeometry::Subtitle());
    // A given width must be 8 times its bytes equal to the subtitle layout's width, and a given
    // height its height; omitted ones always pass.
    if (options.Subtitle
        && ((options.WidthBytes && 8 * *options.WidthBytes != subtitleSettings.WidthPixels)
            || (options.Height && *options.Height != subtitleSettings.Height)))
        return Refuse(Translate("--subtitle shows its 16 x 18 glyphs with --width %1 and --height %2, and takes no other.")
                          .arg(subtitleSettings.WidthPixels)
                          .arg(subtitleSettings.Height));
    // Without a file there is nothing for these options to act on.
    if (options.File.isEmpty() && (options.At || options.WidthBytes || options.Height || options.Subtitle))
        return Refuse(Translate("--at, --width, --height and --subtitle need a FILE to open."));

    CommandLine line;
    line.Options = options;
    return line;
}

bool ApplyStartOptions(TForm1& form, const StartOptions& options)
{
    // With nothing to open, false is returned and the window is left as it started.
    if (options.File.isEmpty())
        return false;
    // Open takes the page and the glyph from this field.
    if (options.At)
        form.Edit1->setText(QString::fromStdString(FormatHexAddress(*options.At)));
    // A failed open is reported by OpenImageFile itself, and no geometry is applied.
    if (!form.OpenImageFile(options.File))
        return false;
    if (!options.WidthBytes && !options.Height && !options.Subtitle)
        return true;
    // An omitted width or height keeps what Open just showed, so "--height 24" keeps the current
    // width.
    const GlyphGeometry shown = form.State().Geometry();
    const GlyphGeometry geometry = options.Subtitle ? GlyphGeometry::Subtitle()
                                                    : GlyphGeometry::Ordinary(options.WidthBytes.value_or(shown.WidthBytes),
                                                                              options.Height.value_or(shown.Height));
    // The page stays where Open put it; only the geometry changes.
    form.ShowGeometry(form.State().PageAddress, geometry);
    return true;
}

} // namespace kavrel
