/*
 * Runs the find subcommand: it scans the image for fonts while a progress line is drawn on
 * standard error. The fonts are then filtered by rounded score and a count limit, and printed as
 * text lines or as one JSON array. ScanProgress is driven from the scanner's callback, and its
 * mutex guards the drawing and timing state. When nothing is listed, standard error explains
 * whether the scan found nothing or only the limits removed everything.
 */
#include "cli/commands.h"
#include "cli/options.h"

#include "core/finder/fontscan.h"
#include "core/glyphs/hexaddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <unistd.h>

namespace kavrel::cli {

namespace {

// Scores as printed, so that a script comparing them sees what a person reads.
double ShownScore(double score)
{
    // The score is rounded to two decimals, so 0.876 becomes 0.88. That way --min-score 0.88 keeps
    // a font shown as 0.88.
    return std::round(score * 100) / 100;
}

QString FontLine(const FoundFont& font)
{
    // Width and height come from SettingsFor, the values the editor uses, rather than straight
    // from the geometry.
    return QStringLiteral("%1 %2 %3 %4 %5 %6\n")
        .arg(QString::fromStdString(FormatImageOffset(font.Offset)), QLatin1String(LayoutName(font.Geometry.Layout)))
        .arg(SettingsFor(font.Geometry).WidthPixels)
        .arg(SettingsFor(font.Geometry).Height)
        .arg(font.Glyphs)
        .arg(QString::number(ShownScore(font.Score), 'f', 2));
}

QJsonObject FontObject(const FoundFont& font)
{
    // Offset and glyph count are stored as double, the number type of QJsonValue.
    return QJsonObject{
        {QStringLiteral("offset"), static_cast<double>(font.Offset)},
        {QStringLiteral("layout"), QLatin1String(LayoutName(font.Geometry.Layout))},
        {QStringLiteral("width"), SettingsFor(font.Geometry).WidthPixels},
        {QStringLiteral("height"), SettingsFor(font.Geometry).Height},
        {QStringLiteral("glyphs"), static_cast<double>(font.Glyphs)},
        {QStringLiteral("score"), ShownScore(font.Score)},
    };
}

// Progress on standard error for a scan that takes long: a line redrawn
// in place, written only where a person reads it (a terminal) unless asked,
// so that logs and scripts get no carriage returns.
class ScanProgress {
public:
    // Asked for, it is shown from the start; on a terminal only once the
    // scan takes long.
    ScanProgress(bool asked, bool terminal)
        : m_shown(asked || terminal)
        , m_firstAfterMs(asked ? 0 : FirstAfterMs)
    {
        m_clock.start();
    }

    void Update(std::int64_t done, std::int64_t total)
    {
        // The mutex serialises Update, which keeps the timing fields and the drawn line consistent
        // if the callback is called from more than one thread.
        const std::lock_guard lock(m_mutex);
        // Drawing is skipped when the line is off, before the first delay, or less than EveryMs
        // after the last draw. The final call, with done equal to total, bypasses the interval, so
        // the last line reads 100 % once the delay has passed.
        if (!m_shown || m_clock.elapsed() < m_firstAfterMs || (m_drawn && m_clock.elapsed() - m_lastMs < EveryMs && done < total))
            return;
        m_lastMs = m_clock.elapsed();
        // A total of 0 is shown as 100 % rather than dividing by zero.
        const double share = total > 0 ? 100.0 * static_cast<double>(done) / static_cast<double>(total) : 100;
        // The carriage return redraws over the previous line, and the MiB figure rounds down. For
        // example, 1.5 MiB shows as 1.
        std::fprintf(stderr, "\r%s", qPrintable(Tr("Scanning: %1 % of %2 MiB").arg(share, 0, 'f', 0).arg(total >> 20)));
        std::fflush(stderr);
        m_drawn = true;
    }

    // Ends the line, so that what follows starts on a line of its own.
    void Finish()
    {
        // A newline is written only when something was drawn, so a short scan leaves standard
        // error untouched.
        if (m_drawn)
            std::fputc('\n', stderr);
    }

private:
    // A scan shorter than this shows nothing; after it, the line is
    // redrawn at most this often.
    static constexpr qint64 FirstAfterMs = 500;
    static constexpr qint64 EveryMs = 200;

    const bool m_shown;
    const qint64 m_firstAfterMs;
    QElapsedTimer m_clock;
    std::mutex m_mutex;
    qint64 m_lastMs = 0;
    bool m_drawn = false;
};

} // namespace

int RunFind(const QStringList& words)
{
    Arguments arguments(QStringLiteral("find"),
                        Tr("Scans the image for fonts and lists them best first, one a line:\n"
                           "OFFSET LAYOUT WIDTH HEIGHT GLYPHS SCORE, with the width and height the editor\n"
                           "shows the font with (a subtitle font as SUB 8 36)."));
    arguments.AddPositional(QStringLiteral("IMAGE"), Tr("The firmware image; it is only read."));
    arguments.AddFlag(QStringLiteral("json"),
                      Tr("Prints a JSON array of objects with offset, layout, width, height, glyphs and score."));
    arguments.AddValueOption(QStringLiteral("min-score"), QStringLiteral("S"),
                             Tr("Lists only fonts scoring at least S, 0 to 1; every find by default."));
    arguments.AddValueOption(QStringLiteral("limit"), QStringLiteral("N"), Tr("Lists at most N fonts."));
    arguments.AddFlag(QStringLiteral("progress"),
                      Tr("Shows the scan's progress on standard error also when it is not a terminal "
                         "(on a terminal it is shown when the scan takes long)."));
    if (!arguments.Parse(words))
        return ExitDone;

    // A minimum score of 0 keeps every font the scan found.
    const double minScore = arguments.Decimal(QStringLiteral("min-score"), 0, 1).value_or(0);
    const int limit = arguments.Number(QStringLiteral("limit"), 1, std::numeric_limits<int>::max())
                          .value_or(std::numeric_limits<int>::max());
    const auto image = OpenImageForReading(arguments.Positional(0));

    // Only standard error is tested for a terminal, since that is where the progress line goes.
    ScanProgress progress(arguments.IsSet(QStringLiteral("progress")), ::isatty(STDERR_FILENO) == 1);
    // A default-constructed stop_token can never be stopped, so the scan runs to its end.
    const FontScanResult result = FontScanner::Scan(*image, std::stop_token(),
                                                    [&progress](std::int64_t done, std::int64_t total) { progress.Update(done, total); });
    progress.Finish();
    // Every outcome other than Finished is reported as an unreadable image.
    if (result.Outcome != FontScanOutcome::Finished)
        throw CommandFailure(Tr("The image %1 cannot be read.").arg(arguments.Positional(0)));

    QJsonArray list;
    QString lines;
    for (const FoundFont& font : result.Fonts) {
        // The limit counts only fonts that passed the score filter, taken in the scanner's order.
        if (list.size() == limit)
            break;
        // The filter compares the rounded score, the same value the output shows.
        if (ShownScore(font.Score) < minScore)
            continue;
        list.append(FontObject(font));
        lines += FontLine(font);
    }
    // This explanation goes to standard error, the exit status stays success, and the JSON form
    // still prints an empty array.
    if (list.isEmpty()) {
        const QString path = arguments.Positional(0);
        const QString nothing = result.Fonts.empty()
            ? Tr("No font found in %1: nothing in it looks like 1-bit glyphs of a height from %2 to %3 rows. "
                 "A font may still be there, compressed or stored in another way.")
                  .arg(path, QString::number(MinimumHeight), QString::number(MaximumHeight))
            : Tr("No font found in %1 with these limits; without them the scan lists %2.").arg(path, QString::number(result.Fonts.size()));
        std::fprintf(stderr, "%s\n", qPrintable(nothing));
    }
    // Both output forms come from the same filtered loop, so they list the same fonts.
    const QByteArray output = arguments.IsSet(QStringLiteral("json")) ? QJsonDocument(list).toJson() : lines.toUtf8();
    std::fwrite(output.constData(), 1, static_cast<std::size_t>(output.size()), stdout);
    return std::fflush(stdout) == 0 ? ExitDone : ExitFailed;
}

} // namespace kavrel::cli
