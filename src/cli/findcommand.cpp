#include "cli/commands.h"
#include "cli/options.h"

#include "core/finder/fontscan.h"
#include "core/glyphs/hexaddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <limits>

namespace kavrel::cli {

namespace {

// Scores as printed, so that a script comparing them sees what a person reads.
double ShownScore(double score)
{
    return std::round(score * 100) / 100;
}

QString FontLine(const FoundFont& font)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6\n")
        .arg(QString::fromStdString(FormatImageOffset(font.Offset)), QLatin1String(LayoutName(font.Geometry.Layout)))
        .arg(font.Geometry.WidthPixels())
        .arg(font.Geometry.Height)
        .arg(font.Glyphs)
        .arg(QString::number(ShownScore(font.Score), 'f', 2));
}

QJsonObject FontObject(const FoundFont& font)
{
    return QJsonObject{
        {QStringLiteral("offset"), static_cast<double>(font.Offset)},
        {QStringLiteral("layout"), QLatin1String(LayoutName(font.Geometry.Layout))},
        {QStringLiteral("width"), font.Geometry.WidthPixels()},
        {QStringLiteral("height"), font.Geometry.Height},
        {QStringLiteral("glyphs"), static_cast<double>(font.Glyphs)},
        {QStringLiteral("score"), ShownScore(font.Score)},
    };
}

} // namespace

int RunFind(const QStringList& words)
{
    Arguments arguments(QStringLiteral("find"),
                        Tr("Scans the image for fonts and lists them best first, one a line:\n"
                           "OFFSET LAYOUT WIDTH HEIGHT GLYPHS SCORE."));
    arguments.AddPositional(QStringLiteral("IMAGE"), Tr("The firmware image; it is only read."));
    arguments.AddFlag(QStringLiteral("json"),
                      Tr("Prints a JSON array of objects with offset, layout, width, height, glyphs and score."));
    arguments.AddValueOption(QStringLiteral("min-score"), QStringLiteral("S"),
                             Tr("Lists only fonts scoring at least S, 0 to 1; every find by default."));
    arguments.AddValueOption(QStringLiteral("limit"), QStringLiteral("N"), Tr("Lists at most N fonts."));
    if (!arguments.Parse(words))
        return ExitDone;

    const double minScore = arguments.Decimal(QStringLiteral("min-score"), 0, 1).value_or(0);
    const int limit = arguments.Number(QStringLiteral("limit"), 1, std::numeric_limits<int>::max())
                          .value_or(std::numeric_limits<int>::max());
    const auto image = OpenImageForReading(arguments.Positional(0));

    const FontScanResult result = FontScanner::Scan(*image, std::stop_token());
    if (result.Outcome != FontScanOutcome::Finished)
        throw CommandFailure(Tr("The image %1 cannot be read.").arg(arguments.Positional(0)));

    QJsonArray list;
    QString lines;
    for (const FoundFont& font : result.Fonts) {
        if (list.size() == limit)
            break;
        if (ShownScore(font.Score) < minScore)
            continue;
        list.append(FontObject(font));
        lines += FontLine(font);
    }
    const QByteArray output = arguments.IsSet(QStringLiteral("json")) ? QJsonDocument(list).toJson() : lines.toUtf8();
    std::fwrite(output.constData(), 1, static_cast<std::size_t>(output.size()), stdout);
    return std::fflush(stdout) == 0 ? ExitDone : ExitFailed;
}

} // namespace kavrel::cli
