#include "ui/commandline.h"

#include "core/glyphs/hexaddress.h"
#include "ui/kavrelfont.h"
#include "ui/radiogroup.h"

#include <QCheckBox>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLineEdit>

#include <array>

namespace kavrel {

namespace {

constexpr std::array<int, 4> Widths{8, 16, 24, 32};
constexpr std::array<int, 4> PresetHeights{19, 20, 24, 34};
constexpr int CustomHeightItem = 4;
constexpr int MinimumCustomHeight = 6;
constexpr int MaximumCustomHeight = 42;
constexpr qsizetype AddressDigits = 8;

QString Translate(const char* text)
{
    return QCoreApplication::translate("CommandLine", text);
}

CommandLine Refuse(const QString& problem)
{
    CommandLine line;
    line.ExitStatus = UsageExitStatus;
    line.Error = QStringLiteral("%1: %2\n%3\n")
                     .arg(QCoreApplication::applicationName(), problem,
                          Translate("Try '%1 --help' for more information.").arg(QCoreApplication::applicationName()));
    return line;
}

CommandLine Print(const QString& text)
{
    CommandLine line;
    line.Output = text;
    return line;
}

// One to eight hexadecimal digits, with "0x" or "$" before them or not.
std::optional<QString> Address(QString text)
{
    if (text.startsWith(QLatin1Char('$')))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text.remove(0, 2);
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok || text.isEmpty() || text.size() > AddressDigits || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(value)));
}

std::optional<int> Number(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return value;
}

template <std::size_t N>
std::optional<int> IndexOf(const std::array<int, N>& values, int value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (values[i] == value)
            return static_cast<int>(i);
    return std::nullopt;
}

} // namespace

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
                                    Translate("Glyph height in rows: 19, 20, 24 or 34, or a custom height from 6 to 42."),
                                    QStringLiteral("ROWS"));
    const QCommandLineOption subtitle(QStringLiteral("subtitle"), Translate("Use the 16 x 18 subtitle layout."));
    parser.addOptions({at, width, height, subtitle});
    parser.addPositionalArgument(QStringLiteral("FILE"), Translate("The image to open, as Open would."), QStringLiteral("[FILE]"));

    if (!parser.parse(arguments))
        return Refuse(parser.errorText());
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        return Print(parser.helpText());
    if (parser.isSet(version))
        return Print(QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return Refuse(Translate("only one FILE can be opened, not %1.").arg(files.size()));
    for (const QCommandLineOption* option : {&at, &width, &height})
        if (parser.values(*option).size() > 1)
            return Refuse(Translate("--%1 is given more than once.").arg(option->names().constFirst()));

    StartOptions options;
    options.File = files.value(0);
    if (parser.isSet(at)) {
        options.At = Address(parser.value(at));
        if (!options.At)
            return Refuse(Translate("--at needs a hexadecimal address of 1 to 8 digits, not '%1'.").arg(parser.value(at)));
    }
    if (parser.isSet(width)) {
        const std::optional<int> pixels = Number(parser.value(width));
        options.WidthItem = pixels ? IndexOf(Widths, *pixels) : std::nullopt;
        if (!options.WidthItem)
            return Refuse(Translate("--width must be 8, 16, 24 or 32, not '%1'.").arg(parser.value(width)));
    }
    if (parser.isSet(height)) {
        const std::optional<int> rows = Number(parser.value(height));
        if (!rows || *rows < MinimumCustomHeight || *rows > MaximumCustomHeight)
            return Refuse(Translate("--height must be a number from %1 to %2, not '%3'.")
                              .arg(MinimumCustomHeight)
                              .arg(MaximumCustomHeight)
                              .arg(parser.value(height)));
        options.HeightItem = IndexOf(PresetHeights, *rows);
        if (!options.HeightItem) {
            options.HeightItem = CustomHeightItem;
            options.CustomHeight = *rows;
        }
    }
    options.Subtitle = parser.isSet(subtitle);
    if (options.Subtitle && (options.WidthItem || options.HeightItem))
        return Refuse(Translate("--subtitle has its own 16 x 18 geometry and takes no --width or --height."));
    if (options.File.isEmpty() && (options.At || options.WidthItem || options.HeightItem || options.Subtitle))
        return Refuse(Translate("--at, --width, --height and --subtitle need a FILE to open."));

    CommandLine line;
    line.Options = options;
    return line;
}

bool ApplyStartOptions(TForm1& form, const StartOptions& options)
{
    if (options.File.isEmpty())
        return false;
    // Open takes the page and the glyph from this field.
    if (options.At)
        form.Edit1->setText(*options.At);
    if (!form.OpenImageFile(options.File))
        return false;
    // Each group runs its handler on a change of its choice.
    if (options.WidthItem)
        form.RadioGroup1->SetItemIndex(*options.WidthItem);
    if (options.CustomHeight)
        form.Edit2->setText(QString::number(*options.CustomHeight));
    if (options.HeightItem)
        form.RadioGroup2->SetItemIndex(*options.HeightItem);
    if (options.Subtitle)
        form.CheckBox1->setChecked(true);
    return true;
}

} // namespace kavrel
