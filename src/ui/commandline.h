#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kavrel {

class TForm1;

// Where and how the editor starts, from `kavrelfont [options] [FILE]`.
struct StartOptions {
    QString File;
    std::optional<std::int32_t> At;
    // Within the glyph model's limits; what is not given stays as the
    // window has it.
    std::optional<int> WidthBytes;
    std::optional<int> Height;
    bool Subtitle = false;
};

// What the command line asks for: start with Options, or end at once with
// ExitStatus after printing Output (help, version) or Error.
struct CommandLine {
    std::optional<StartOptions> Options;
    int ExitStatus = 0;
    QString Output;
    QString Error;
};

// Exit status of a command line that cannot be used.
inline constexpr int UsageExitStatus = 2;

// How many of main's arguments Qt may look through for its own options
// (-platform, -reverse, ...): those before a "--", after which every word
// is a file name.
int QtArgumentCount(int argc, const char* const argv[]);

// Reads the arguments, the program's name first. Needs the application's
// name and version set.
CommandLine ParseCommandLine(const QStringList& arguments);

// Opens the file as Open does, the "Page at :" field holding the start
// address, then shows the geometry asked for from there on as the window's
// ShowGeometry does. False when no file is given or it cannot be opened
// (reported as Open reports it).
bool ApplyStartOptions(TForm1& form, const StartOptions& options);

} // namespace kavrel
