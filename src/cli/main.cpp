// kavrelfont-cli: the editor's glyph work for scripts, without a window.
//
// Adding a subcommand: write <name>command.cpp with
// `int Run<Name>(const QStringList& words)` that describes its command line
// in an Arguments (options.h), declare it in commands.h, add it to
// SubCommands below (saying whether it draws text, which needs the
// offscreen GUI platform) and to CMakeLists.txt. Throw UsageError for a bad
// command line and CommandFailure for work that cannot be done before
// anything is written; main turns them into messages and exit statuses.

#include "cli/commands.h"
#include "cli/options.h"

#include "core/image/endsignals.h"

#include <QGuiApplication>
#include <QString>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

using namespace kavrel::cli;

struct SubCommand {
    const char* Name;
    const char* Summary;
    int (*Run)(const QStringList& words);
    // Fonts need a GUI application; pictures and files alone do not, and
    // do without its start-up cost and warnings.
    bool DrawsText = false;
};

const std::array SubCommands{
    SubCommand{"export", "write a run of glyphs into a PNG sheet, a BDF or PSF font or C source", RunExport, true},
    SubCommand{"import", "write the glyphs of a PNG sheet or a BDF or PSF font into the image", RunImport},
    SubCommand{"find", "list the fonts found in the image, best first", RunFind},
    SubCommand{"render", "draw characters of an installed font into glyphs", RunRender, true},
    SubCommand{"preview", "draw a line of text with the image's glyphs into a PNG", RunPreview, true},
    SubCommand{"transform", "shift, flip, invert, embolden, thin, clear, copy or move a run of glyphs", RunTransform},
    SubCommand{"checksum", "list the image's option ROMs and U-Boot images and their checks", RunChecksum},
    SubCommand{"recover", "put back the bytes of a write that a crash cut off", RunRecover},
};

void PrintUsage(std::FILE* stream)
{
    std::fprintf(stream, "Usage: %s COMMAND [options] ...\n       %s COMMAND --help\n\nCommands:\n", ProgramName,
                 ProgramName);
    for (const SubCommand& command : SubCommands)
        std::fprintf(stream, "  %-10s %s\n", command.Name, command.Summary);
    std::fprintf(stream, "\nExit status: 0 done, 1 failed with nothing written, 2 bad usage.\n");
}

// Output lost to a full disk is a failure, not a success: what was printed
// is only known to be written once it is flushed.
int Finish(int status)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    const int error = errno;
    PrintError(Tr("Cannot write the output: %1.").arg(QString::fromLocal8Bit(std::strerror(error))));
    return status == ExitDone ? ExitFailed : status;
}

// Qt's own notes (no XDG_RUNTIME_DIR, a font fallback) tell the tool's user
// nothing to act on; only its errors reach standard error.
void PrintQtErrors(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        PrintError(message);
}

int RunSubCommand(const SubCommand& command, char* argv[], const QStringList& words)
{
    qInstallMessageHandler(PrintQtErrors);
    // Qt takes options such as -platform from its own arguments; it gets
    // only the program's name so that every word is checked here.
    int qtArgc = 1;
    std::unique_ptr<QCoreApplication> application;
    if (command.DrawsText) {
        // Text is drawn without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(qtArgc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(qtArgc, argv);
    }
    QCoreApplication::setApplicationName(QString::fromLatin1(ProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(KAVREL_VERSION));
    try {
        return Finish(command.Run(words));
    } catch (const UsageError& error) {
        PrintError(QString::fromStdString(error.what()));
        std::fprintf(stderr, "Try '%s %s --help'.\n", ProgramName, command.Name);
        return ExitUsage;
    } catch (const CommandFailure& error) {
        PrintError(QString::fromStdString(error.what()));
        return ExitFailed;
    } catch (const std::bad_alloc&) {
        PrintError(QStringLiteral("out of memory"));
        return ExitFailed;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // A stop asked for during a write comes after it.
    kavrel::HoldEndSignals();
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));

    if (words.isEmpty()) {
        PrintUsage(stderr);
        return ExitUsage;
    }
    const QString first = words.takeFirst();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        PrintUsage(stdout);
        return Finish(ExitDone);
    }
    if (first == QLatin1String("--version")) {
        std::printf("%s %s\n", ProgramName, KAVREL_VERSION);
        return Finish(ExitDone);
    }
    for (const SubCommand& command : SubCommands) {
        if (first == QLatin1String(command.Name))
            return RunSubCommand(command, argv, words);
    }
    PrintError(QStringLiteral("unknown command \"%1\"").arg(first));
    PrintUsage(stderr);
    return ExitUsage;
}
