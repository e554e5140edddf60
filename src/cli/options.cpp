/*
 * Reads subcommand command lines strictly and opens and writes the image for the subcommands.
 * Arguments wraps a QCommandLineParser: the Add calls declare positionals and options, and Parse
 * must run before Positional or any value getter. Each getter returns empty for an option not
 * given, and throws UsageError for text that does not convert or falls outside its range. Opening
 * an image checks that it exists, that no other program holds it and whether a crash journal waits
 * in CacheFolder. Writes go through ImageEdit with a cache in that same folder, and WriteOrPutBack
 * turns the edit's result into a CommandFailure, true, or false after a printed error.
 */
#include "cli/options.h"

#include "core/glyphs/codepoint.h"
#include "core/glyphs/hexaddress.h"
#include "core/image/imageedit.h"
#include "core/image/journal.h"
#include "pictures/inkthreshold.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

namespace kavrel::cli {

namespace {

// Each name is shared by the method that declares the option and the one that reads it, so the two
// cannot drift apart.
const QString WidthOption = QStringLiteral("width");
const QString HeightOption = QStringLiteral("height");
const QString SubtitleOption = QStringLiteral("subtitle");
const QString CharMapOption = QStringLiteral("charmap");
const QString DiscardJournalOption = QStringLiteral("discard-journal");
const QString ThresholdOption = QStringLiteral("threshold");

} // namespace

QString Tr(const char* text)
{
    // Every text is translated in one fixed context, whichever command uses it.
    return QCoreApplication::translate("kavrelfont-cli", text);
}

Arguments::Arguments(const QString& command, const QString& description)
    : m_command(command)
{
    // The description heads the output of --help.
    m_parser.setApplicationDescription(description);
    // Not addHelpOption(): its --help-all lists Qt's own options, which
    // this tool does not pass on.
    m_parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, Tr("Shows this help.")));
    // The command's own name comes first, so the usage line shows it.
    m_parser.addPositionalArgument(command, QString(), command);
}

void Arguments::AddPositional(const QString& name, const QString& description)
{
    // The names are kept in order so that Parse can say which trailing positionals are missing.
    m_positionalNames.append(name);
    m_parser.addPositionalArgument(name, description);
}

void Arguments::AddRepeatedPositional(const QString& name, const QString& description)
{
    AddPositional(name, description);
    // Only the last positional may repeat; this flag lets Parse accept words beyond the named
    // ones.
    m_repeatsLast = true;
}

void Arguments::AddValueOption(const QString& name, const QString& valueName, const QString& description)
{
    m_parser.addOption(QCommandLineOption(name, description, valueName));
}

void Arguments::AddFlag(const QString& name, const QString& description)
{
    m_parser.addOption(QCommandLineOption(name, description));
}

void Arguments::AddGeometryOptions()
{
    // The width is given in pixels but must be a whole number of bytes; Geometry enforces this.
    AddValueOption(WidthOption, QStringLiteral("8|16|24|32"), Tr("Glyph width in pixels."));
    AddValueOption(HeightOption, QStringLiteral("N"), Tr("Glyph height in rows, %1 to %2.").arg(MinimumHeight).arg(MaximumHeight));
    AddFlag(SubtitleOption, Tr("The 16 x 18 subtitle layout, stored row by row."));
}

void Arguments::AddCharMapOption()
{
    // The list drops the first entry of CharacterMap::Names(), and the text names Unicode
    // separately.
    AddValueOption(CharMapOption, QStringLiteral("NAME"),
                   Tr("How the glyphs are laid out: Unicode (the default: codes are code points) or a code page, "
                      "one of %1; codes are then the page's.")
                       .arg(CharacterMap::Names().mid(1).join(QStringLiteral(", "))));
}

CharacterMap Arguments::CharMap() const
{
    // With no --charmap, a default-constructed CharacterMap is returned.
    if (!m_parser.isSet(CharMapOption))
        return CharacterMap();
    const QString name = m_parser.value(CharMapOption);
    const auto map = CharacterMap::FromName(name);
    if (!map)
        throw UsageError(Tr("--charmap \"%1\" is not Unicode or one of %2.")
                             .arg(name, CharacterMap::Names().mid(1).join(QStringLiteral(", "))));
    return *map;
}

void Arguments::AddThresholdOption(const QString& description)
{
    AddValueOption(ThresholdOption, QStringLiteral("T"),
                   description + QLatin1Char(' ')
                       + Tr("A pixel is ink when its darkness (0 white to 255 black, over white where it is "
                            "transparent) is T or more; T is %1 to %2.")
                             .arg(LowestInkThreshold)
                             .arg(HighestInkThreshold));
}

std::optional<int> Arguments::Threshold() const
{
    // The same strict digit check as any Number, bounded by the ink threshold's range.
    return Number(ThresholdOption, LowestInkThreshold, HighestInkThreshold);
}

void Arguments::AddJournalOption()
{
    AddFlag(DiscardJournalOption, Tr("Drops the journal of a write that was cut off and keeps the image as it is."));
}

bool Arguments::DiscardsJournal() const
{
    return m_parser.isSet(DiscardJournalOption);
}

bool Arguments::Parse(const QStringList& words)
{
    // QCommandLineParser::parse takes the first word as the program's name, so the file path goes
    // first. The command's name then becomes the first positional, matching the one declared in
    // the constructor.
    if (!m_parser.parse(QStringList{QCoreApplication::applicationFilePath(), m_command} + words))
        throw UsageError(m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        // Help goes to standard output, and the caller ends with status 0 without reading any
        // other value.
        std::fputs(qPrintable(m_parser.helpText()), stdout);
        return false;
    }
    // Drops the command's own name, so index 0 is the first declared positional.
    m_positionals = m_parser.positionalArguments().mid(1);
    // For example, with IMAGE and FILE declared and one word given, the message reads "import
    // needs FILE."
    if (m_positionals.size() < m_positionalNames.size())
        throw UsageError(Tr("%1 needs %2.").arg(m_command, m_positionalNames.mid(m_positionals.size()).join(QLatin1Char(' '))));
    // Extra words are refused unless the last positional repeats.
    if (!m_repeatsLast && m_positionals.size() > m_positionalNames.size())
        throw UsageError(Tr("Unexpected argument \"%1\".").arg(m_positionals.at(m_positionalNames.size())));
    return true;
}

std::optional<std::int32_t> Arguments::Address(const QString& name) const
{
    if (!m_parser.isSet(name))
        return std::nullopt;
    const QString text = m_parser.value(name);
    const auto address = ParseAddressArgument(text.toStdString());
    if (!address)
        throw UsageError(Tr("--%1 \"%2\" is not a hexadecimal address.").arg(name, text));
    return address;
}

std::optional<int> Arguments::Number(const QString& name, int lowest, int highest) const
{
    if (!m_parser.isSet(name))
        return std::nullopt;
    const QString text = m_parser.value(name);
    // Only ASCII digits pass, so "-1", "+5", " 5" and "0x10" are refused. toInt then clears ok for
    // a value too big for int, such as "99999999999". Leading zeros pass: "007" reads as 7.
    bool ok = !text.isEmpty() && std::ranges::all_of(text, [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int value = ok ? text.toInt(&ok) : 0;
    // Out of range is a usage error, not a clamp: --count 0 with a lowest of 1 is refused.
    if (!ok || value < lowest || value > highest)
        throw UsageError(Tr("--%1 \"%2\" is not a number from %3 to %4.").arg(name, text).arg(lowest).arg(highest));
    return value;
}

std::optional<double> Arguments::Decimal(const QString& name, double lowest, double highest) const
{
    if (!m_parser.isSet(name))
        return std::nullopt;
    const QString text = m_parser.value(name);
    // Accepts "1", "1.", ".5" and "1.25"; refuses an empty value, ".", "-1" and "1e3".
    static const QRegularExpression decimal(QStringLiteral("^([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    bool ok = decimal.match(text).hasMatch();
    const double value = ok ? text.toDouble(&ok) : 0;
    if (!ok || value < lowest || value > highest)
        throw UsageError(Tr("--%1 \"%2\" is not a number from %3 to %4.").arg(name, text).arg(lowest).arg(highest));
    return value;
}

std::optional<char32_t> Arguments::Code(const QString& name) const
{
    if (!m_parser.isSet(name))
        return std::nullopt;
    const QString text = m_parser.value(name);
    const auto code = ParseCodePoint(text.toStdString());
    if (!code)
        throw UsageError(Tr("--%1 \"%2\" is not a character code (U+0041, 0x41 or 65).").arg(name, text));
    return code;
}

std::optional<GlyphGeometry> Arguments::Geometry() const
{
    // The range is in pixels, eight per byte. A width such as 12 falls within the range but is
    // refused by the multiple-of-8 check below.
    const auto width = Number(WidthOption, 8 * MinimumWidthBytes, 8 * MaximumWidthBytes);
    if (width && *width % 8 != 0)
        throw UsageError(Tr("--width \"%1\" is not 8, 16, 24 or 32.").arg(*width));
    const auto height = Number(HeightOption, MinimumHeight, MaximumHeight);
    // --subtitle wins over the other options, but a --width or --height given beside it must match
    // the subtitle's settings.
    if (m_parser.isSet(SubtitleOption)) {
        // The settings the editor takes with it, as find lists them, may be given.
        const GlyphSettings settings = SettingsFor(GlyphGeometry::Subtitle());
        if ((width && *width != settings.WidthPixels) || (height && *height != settings.Height))
            throw UsageError(Tr("--subtitle shows its 16 x 18 glyphs with --width %1 and --height %2, and takes no other.")
                                 .arg(settings.WidthPixels)
                                 .arg(settings.Height));
        return GlyphGeometry::Subtitle();
    }
    // Neither option given means no geometry; just one of them given is an error.
    if (!width && !height)
        return std::nullopt;
    if (!width || !height)
        throw UsageError(Tr("The glyph geometry needs both --width and --height, or --subtitle."));
    // Ordinary takes the width in bytes, so --width 16 becomes 2.
    return GlyphGeometry::Ordinary(*width / 8, *height);
}

std::unique_ptr<ImageStream> OpenImageFile(const QString& path, bool discardJournal)
{
    // This call already refuses a missing image or one held by another program.
    auto image = OpenImageAsItIs(path);
    const std::string folder = CacheFolder();
    const std::optional<InterruptedWrite> interrupted = Journal::Find(*image, folder);
    if (!interrupted)
        return image;
    // The message names the journal and its byte count so that recover or --discard-journal can be
    // chosen.
    if (!discardJournal)
        throw CommandFailure(Tr("A write into %1 was cut off; its journal %2 holds the %3 bytes it replaced. "
                                "Run \"%4 recover %1\" to put them back, or give --discard-journal to keep "
                                "the image as it is.")
                                 .arg(path, QString::fromStdString(interrupted->Path))
                                 .arg(interrupted->Bytes)
                                 .arg(QString::fromLatin1(ProgramName)));
    // The journal is dropped only after the image is open, and a failure to drop it ends the
    // command.
    if (!Journal::Discard(*image, folder))
        throw CommandFailure(Tr("The journal %1 cannot be removed.").arg(QString::fromStdString(interrupted->Path)));
    return image;
}

std::unique_ptr<ImageStream> OpenImageAsItIs(const QString& path)
{
    const std::string native = NativePath(path);
    // Existence is checked on the QString path, while opening uses the file-system encoding of the
    // same path.
    if (!QFileInfo::exists(path))
        throw CommandFailure(Tr("The image %1 does not exist.").arg(path));
    // A hold by another program is refused before the image is opened.
    if (CheckFileHold(native) == FileHold::Held)
        throw CommandFailure(Tr("The image %1 is held by another program; close it there first.").arg(path));
    auto image = ImageStream::Open(native);
    if (!image)
        throw CommandFailure(Tr("The image %1 cannot be opened for reading and writing.").arg(path));
    return image;
}

std::unique_ptr<ImageStream> OpenImageForReading(const QString& path)
{
    // Only existence is checked here; no hold check is made, since reading does not take the lock.
    if (!QFileInfo::exists(path))
        throw CommandFailure(Tr("The image %1 does not exist.").arg(path));
    auto image = ImageStream::OpenForReading(NativePath(path));
    if (!image)
        throw CommandFailure(Tr("The image %1 cannot be opened for reading.").arg(path));
    return image;
}

namespace {

EditResult WriteThroughEdit(ImageStream& image, std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    // The tool holds the new bytes in memory already; the old ones stay
    // there beside them.
    const EditCache cache{CacheFolder(), static_cast<std::int64_t>(bytes.size())};
    // Only the edit's Result is used.
    return ImageEdit::Write(image, cache, offset, bytes).Result;
}

} // namespace

bool WriteFollowingBytes(ImageStream& image, std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    // Only Written counts as success; PutBack, NotKept and Damaged all give false, with no
    // message.
    return WriteThroughEdit(image, offset, bytes) == EditResult::Written;
}

bool WriteOrPutBack(ImageStream& image, std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    // NotKept and PutBack throw because the image still holds what it held before, which is what
    // status 1 promises. Damaged cannot keep that promise, so it is printed and returned as false.
    switch (WriteThroughEdit(image, offset, bytes)) {
    case EditResult::Written:
        return true;
    case EditResult::NotKept:
        throw CommandFailure(Tr("The image cannot be read."));
    case EditResult::PutBack:
        throw CommandFailure(Tr("Writing the image failed; it holds what it held before."));
    case EditResult::Damaged:
        break;
    }
    PrintError(Tr("Writing the image failed, and so did putting back what it held; "
                  "its bytes from %1 on may be partly written.")
                   .arg(QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(offset)))));
    return false;
}

// The same folder is given to ImageEdit's cache and searched for crash journals, so journals
// written by the tool are found again by later runs.
std::string CacheFolder()
{
    // The editor's own cache folder, where it keeps its undo copies.
    return NativePath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                      + QStringLiteral("/Kavrel/kavrelfont"));
}

void PrintError(const QString& message)
{
    // qPrintable converts through the local 8-bit encoding.
    std::fprintf(stderr, "%s: %s\n", ProgramName, qPrintable(message));
}

std::string NativePath(const QString& path)
{
    // QFile::encodeName gives the path's bytes in the file system's encoding, for the std::string
    // file calls.
    return QFile::encodeName(path).toStdString();
}

} // namespace kavrel::cli
