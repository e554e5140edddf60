#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kavrel {

class TForm1;

// Where and how the editor starts, from `kavrelfont [options] [FILE]`.
struct StartOptions {
    QString File;
    // Eight upper-case hexadecimal digits, as the "Page at :" field shows them.
    std::optional<QString> At;
    // An item of "Width" and of "Height"; a height that is no preset goes
    // to "Custom" with CustomHeight.
    std::optional<int> WidthItem;
    std::optional<int> HeightItem;
    std::optional<int> CustomHeight;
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

// Reads the arguments, the program's name first. Needs the application's
// name and version set.
CommandLine ParseCommandLine(const QStringList& arguments);

// Opens the file as Open does, the "Page at :" field holding the start
// address, then sets the geometry controls as a user would. False when no
// file is given or it cannot be opened (reported as Open reports it).
bool ApplyStartOptions(TForm1& form, const StartOptions& options);

} // namespace kavrel
