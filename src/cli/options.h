#pragma once

#include "core/glyphs/glyphmodel.h"
#include "core/image/imagestream.h"
#include "pictures/charmap.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

namespace kavrel::cli {

inline constexpr char ProgramName[] = "kavrelfont-cli";

// The tool's texts, translated in its own context.
QString Tr(const char* text);

enum ExitStatus : int {
    ExitDone = 0,
    ExitFailed = 1, // the command could not be done and wrote nothing
    ExitUsage = 2,  // the command line is wrong
};

// A command line that is wrong: an unknown option, a missing argument or a
// value that is not a valid number, address or geometry. Ends with status 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A command that cannot be done. Thrown only before anything is written;
// ends with status 1.
class CommandFailure : public std::runtime_error {
public:
    explicit CommandFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// One subcommand's command line, parsed strictly: every value given must
// convert, where the editor's own fields would read bad text as 0.
class Arguments {
public:
    Arguments(const QString& command, const QString& description);

    void AddPositional(const QString& name, const QString& description);
    // The words after the named positionals, one or more (transform's
    // operations); read with PositionalsFrom.
    void AddRepeatedPositional(const QString& name, const QString& description);
    void AddValueOption(const QString& name, const QString& valueName, const QString& description);
    void AddFlag(const QString& name, const QString& description);
    // --width, --height and --subtitle, read by Geometry().
    void AddGeometryOptions();
    // --charmap, read by CharMap().
    void AddCharMapOption();
    // --threshold, read by Threshold(); `description` says what it turns
    // into ink.
    void AddThresholdOption(const QString& description);
    // --discard-journal, for every command that writes into the image.
    void AddJournalOption();
    bool DiscardsJournal() const;

    // Takes the words after the subcommand's name. False when --help was
    // asked for, after printing the help. Throws UsageError.
    bool Parse(const QStringList& words);

    QString Command() const { return m_command; }
    QString Positional(int index) const { return m_positionals.value(index); }
    QStringList PositionalsFrom(int index) const { return m_positionals.mid(index); }
    bool IsSet(const QString& name) const { return m_parser.isSet(name); }
    // Empty when the option is not given.
    std::optional<std::int32_t> Address(const QString& name) const;
    std::optional<int> Number(const QString& name, int lowest, int highest) const;
    // Plain decimal text such as "0.5" or "1"; no sign, exponent or name.
    std::optional<double> Decimal(const QString& name, double lowest, double highest) const;
    // The option's text as given; empty when it is not given.
    QString Value(const QString& name) const { return m_parser.value(name); }
    // A character code (U+0041, 0x41 or 65); empty when not given.
    std::optional<char32_t> Code(const QString& name) const;
    // Empty when none of the geometry options is given; throws UsageError
    // for an incomplete or invalid one.
    std::optional<GlyphGeometry> Geometry() const;
    // Unicode when --charmap is not given; throws UsageError for a name
    // that is no map.
    CharacterMap CharMap() const;
    // Empty when --threshold is not given; throws UsageError for a value
    // outside the ink threshold's range.
    std::optional<int> Threshold() const;

private:
    QString m_command;
    QCommandLineParser m_parser;
    QStringList m_positionalNames;
    QStringList m_positionals;
    bool m_repeatsLast = false;
};

// Opens the image as the editor does, with its lock; an image held by
// another editor or tool is refused, and so is one that a write was cut
// off in (it has a crash journal) unless `discardJournal`, which drops the
// journal and keeps the image as it is. Throws CommandFailure.
std::unique_ptr<ImageStream> OpenImageFile(const QString& path, bool discardJournal = false);
// OpenImageFile without the journal's refusal, for recover.
std::unique_ptr<ImageStream> OpenImageAsItIs(const QString& path);
// Opens the image for reading only, without the lock, for commands that
// only look at it; it may be open in the editor meanwhile. Throws
// CommandFailure.
std::unique_ptr<ImageStream> OpenImageForReading(const QString& path);

// Writes `bytes` at `offset` durably through ImageEdit. A write that fails
// part way is undone by writing back what the run held, so that status 1
// still means nothing written: throws CommandFailure when the image holds
// that again (or nothing was written); returns false, after saying so,
// when even putting it back failed.
bool WriteOrPutBack(ImageStream& image, std::int64_t offset, std::span<const std::uint8_t> bytes);
// The same write, journaled and put back on a failure, for a write that
// follows others (a checksum fix) and reports its own outcome: true when
// every byte reached the disk.
bool WriteFollowingBytes(ImageStream& image, std::int64_t offset, std::span<const std::uint8_t> bytes);

// The folder where the editor keeps its undo copies and crash journals.
std::string CacheFolder();

// "kavrelfont-cli: message" on standard error.
void PrintError(const QString& message);

std::string NativePath(const QString& path);

} // namespace kavrel::cli
