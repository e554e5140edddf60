/*
 * Builds the negative part of the corpus: files meant to hold no font the editor can show.
 * MachineFiles walks folders of the machine and skips font files, files installed by packages that
 * carry truth fonts (listed through dpkg-query by InstalledFiles), and repeated hard links.
 * MadeNegatives writes made-up data into a folder from a fixed seed: text in many encodings,
 * compressed machine code, pointer and number tables, and counter records. Every negative takes
 * its part from SplitPart on a key that stays the same from run to run.
 */
#include "negativecorpus.h"

#include "support/fontfixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace kavrel::corpus {

namespace {

// 2 shifted left by 20 is 2 × 1,048,576 bytes, the size most made files are built up to.
constexpr qsizetype MadeBytes = qsizetype{2} << 20;

bool IsFontFile(const QString& path)
{
    // The compressed endings are listed whole, since ".pcf" alone would not match "x.pcf.gz";
    // matching ignores case.
    static const QStringList fontEndings = {QStringLiteral(".pcf"), QStringLiteral(".pcf.gz"), QStringLiteral(".psf"),
                                            QStringLiteral(".psf.gz"), QStringLiteral(".psfu.gz"), QStringLiteral(".bdf"),
                                            QStringLiteral(".hex"), QStringLiteral(".pf2"), QStringLiteral(".fnt")};
    return std::any_of(fontEndings.begin(), fontEndings.end(),
                       [&](const QString& ending) { return path.endsWith(ending, Qt::CaseInsensitive); });
}

// A machine file is split by its path, a made one by its name: the folder it is made in changes from run to run.
CorpusFile Negative(const QString& name, const QString& path, const QString& splitKey, qint64 size)
{
    CorpusFile file;
    file.Name = name;
    file.Path = path;
    file.FileKind = Kind::Negative;
    // The part comes from hashing the split key, so a negative lands in Tune or Report, never in
    // Dev.
    file.FilePart = SplitPart(splitKey);
    file.Size = size;
    return file;
}

// The translated strings of the machine's message catalogues for `language`.
QString Translations(const QString& language)
{
    QString text;
    QDirIterator catalogues(QStringLiteral("/usr/share/locale/%1/LC_MESSAGES").arg(language), {QStringLiteral("*.mo")},
                            QDir::Files);
    // Stops taking further catalogues once the text reaches MadeBytes characters; the last
    // catalogue can run past that, and Encoded cuts the bytes later.
    while (catalogues.hasNext() && text.size() < MadeBytes) {
        QFile file(catalogues.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
        // Files shorter than the 28-byte header read here, or not starting with the expected
        // little-endian word, are skipped.
        if (bytes.size() < 28 || qFromLittleEndian<quint32>(data) != 0x950412deu)
            continue;
        // The word at byte 8 is the string count and the one at byte 16 the table's offset; each
        // table entry is 8 bytes, a length and then an offset.
        const quint32 count = qFromLittleEndian<quint32>(data + 8);
        const quint32 table = qFromLittleEndian<quint32>(data + 16);
        // The loop stops at the count or at the first entry that would run past the file, so a
        // large count cannot read beyond the data.
        for (quint32 i = 0; i < count && table + 8 * (i + 1) <= quint32(bytes.size()); ++i) {
            const quint32 length = qFromLittleEndian<quint32>(data + table + 8 * i);
            const quint32 offset = qFromLittleEndian<quint32>(data + table + 8 * i + 4);
            // Offset plus length is summed in 64 bits so that a huge offset cannot wrap around and
            // pass the check.
            if (quint64{offset} + length <= quint64(bytes.size()))
                text += QString::fromUtf8(bytes.mid(offset, length)) + QLatin1Char('\n');
        }
    }
    return text;
}

QByteArray Encoded(const QString& text, const char* encoding)
{
    QStringEncoder encoder(encoding, QStringEncoder::Flag::Stateless);
    // An encoding name Qt does not know gives an empty array, which callers take as leaving that
    // text out.
    if (!encoder.isValid())
        return {};
    QByteArray bytes = encoder.encode(text);
    // The cut at MadeBytes bytes can split a multi-byte character at the end.
    return bytes.left(MadeBytes);
}

QByteArray Compressed(const QStringList& command, const QByteArray& input)
{
    // Pipes the input through the external command and returns its output, or an empty array if it
    // does not start within 5 s or exits non-zero; callers drop empty results, so a tool that is
    // not installed just leaves its file out.
    QProcess process;
    process.start(command.front(), command.mid(1));
    if (!process.waitForStarted(5000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

template <typename Value>
void Append(QByteArray& bytes, Value value)
{
    char raw[sizeof value];
    // Copies the value's bytes as they lie in memory, so the byte order is the machine's own.
    std::memcpy(raw, &value, sizeof value);
    bytes.append(raw, sizeof value);
}

// Pointers into a few regions, as a program's tables and vtables hold them,
// with a zero between some.
QByteArray Pointers64(std::uint64_t base, std::mt19937& engine)
{
    QByteArray bytes;
    std::uint64_t next = base;
    while (bytes.size() < MadeBytes) {
        // Each pointer moves 8 to 512 bytes past the last; about one in seven is written as zero,
        // and about a quarter of the rest are pushed up by 0x10000 times 0 to 15, as if in another
        // region.
        next += 8 * (1 + engine() % 64);
        Append<std::uint64_t>(bytes, engine() % 7 == 0 ? 0 : next + (engine() % 4 == 0 ? 0x10000 * (engine() % 16) : 0));
    }
    return bytes;
}

QByteArray Table(const char* kind, std::mt19937& engine)
{
    QByteArray bytes;
    const std::string name = kind;
    int i = 0;
    // Each pass appends one element of the chosen kind until MadeBytes is reached; a kind matching
    // none of the names gives records.
    while (bytes.size() < MadeBytes) {
        if (name == "pointers32")
            Append<std::uint32_t>(bytes, 0x08048000u + 4 * (i + engine() % 8) * 16);
        else if (name == "offsets32")
            Append<std::uint32_t>(bytes, 0x100u * i + engine() % 0x100);
        else if (name == "offsets16")
            Append<std::uint16_t>(bytes, std::uint16_t(12 * i + engine() % 12));
        else if (name == "floats")
            Append<float>(bytes, float(std::sin(i * 0.001) * 100.0 + (engine() % 1000) * 1e-3));
        else if (name == "doubles")
            Append<double>(bytes, std::exp(-(i % 4096) / 512.0) * (1 + (engine() % 100) * 1e-4));
        else { // records: an id, flags, a length, a short name and a pointer
            // Each record is 24 bytes: a 4-byte id, a 2-byte single-bit flag, a 2-byte length, an
            // 8-byte label and an 8-byte pointer.
            Append<std::uint32_t>(bytes, std::uint32_t(i));
            Append<std::uint16_t>(bytes, std::uint16_t(1u << (engine() % 6)));
            Append<std::uint16_t>(bytes, std::uint16_t(engine() % 512));
            char label[8] = {};
            // R%05d gives six characters, so the 8-byte label ends in two zero bytes; i modulo
            // 100000 keeps it to five digits.
            std::snprintf(label, sizeof label, "R%05d", i % 100000);
            bytes.append(label, sizeof label);
            Append<std::uint64_t>(bytes, 0x555555554000ull + 32ull * (engine() % 65536));
        }
        ++i;
    }
    return bytes;
}

// Records of `size` bytes each filled with one small counter, counting
// down from record to record, a zero or two at either end and now and then
// a field one less or zero: the delay and state tables a compiler's
// scheduler keeps (gcc's cc1 and f951 hold them), whose records drawn as
// glyphs are one row repeated.
QByteArray Counters(int size, std::mt19937& engine)
{
    QByteArray bytes;
    int value = 0;
    while (bytes.size() < MadeBytes) {
        // A counter that has reached zero starts again at a random 1 to 40.
        if (value == 0)
            value = 1 + static_cast<int>(engine() % 40);
        const int lead = static_cast<int>(engine() % 3);
        const int trail = static_cast<int>(engine() % 3);
        const bool mixed = engine() % 4 == 0;
        for (int field = 0; field < size; ++field) {
            // lead and trail are each 0 to 2: size 8, lead 1, trail 2 and value 5 give 0 5 5 5 5 5
            // 0 0.
            int here = field < lead || field >= size - trail ? 0 : value;
            if (mixed && here != 0 && engine() % 5 == 0)
                here = std::max(0, here - 1 - static_cast<int>(engine() % 2) * here);
            bytes.append(static_cast<char>(here));
        }
        // The next record holds one less, so the records count down.
        --value;
    }
    return bytes;
}

} // namespace

QSet<QString> InstalledFiles(const QStringList& packages)
{
    // Asks dpkg-query for each package's file list; a package that is not installed, or a query
    // not finished within 30 s, adds nothing.
    QSet<QString> paths;
    for (const QString& package : packages) {
        QProcess query;
        query.start(QStringLiteral("dpkg-query"), {QStringLiteral("-L"), package});
        if (!query.waitForFinished(30000) || query.exitCode() != 0)
            continue; // not installed here
        for (const QByteArray& line : query.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                paths.insert(QFile::decodeName(line));
        }
    }
    return paths;
}

QList<CorpusFile> MachineFiles(const QStringList& folders, const QSet<QString>& holdingFonts)
{
    // Walked in name order, so that of several links to one file the same is taken on every machine.
    QStringList paths;
    for (const QString& folder : folders) {
        QDirIterator walk(folder, QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System,
                          QDirIterator::Subdirectories);
        while (walk.hasNext())
            paths << walk.next();
    }
    paths.sort();
    QList<CorpusFile> files;
    QSet<QPair<quint64, quint64>> seen;
    for (const QString& path : paths) {
        struct stat status = {};
        // lstat does not follow symbolic links; empty files, font files and files of font-carrying
        // packages are left out.
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)
            || status.st_size == 0 || IsFontFile(path) || holdingFonts.contains(path))
            continue;
        // Device and inode identify the file, so the second and later hard links to one file, in
        // sorted order, are skipped.
        const QPair<quint64, quint64> identity{quint64(status.st_dev), quint64(status.st_ino)};
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        // The full path is the split key, so a file keeps its part as long as it keeps its path.
        files.append(Negative(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), path, path, status.st_size));
    }
    return files;
}

QList<CorpusFile> MadeNegatives(const QString& folder)
{
    // One engine with a fixed seed is shared by every generator below, so the made tables are the
    // same in each run only while they are made in this order.
    std::mt19937 engine(23);
    QList<QPair<QString, QByteArray>> made;

    // The filler English is decoded and then encoded again, so the same text exists in each
    // Unicode encoding.
    const QString english = QString::fromUtf8(test::FillerBytes(test::Filler::Utf8Text, MadeBytes));
    made.append({QStringLiteral("text UTF-8 English"), english.toUtf8().left(MadeBytes)});
    made.append({QStringLiteral("text UTF-16LE English"), Encoded(english, "UTF-16LE")});
    made.append({QStringLiteral("text UTF-16BE English"), Encoded(english, "UTF-16BE")});
    made.append({QStringLiteral("text UTF-32LE English"), Encoded(english, "UTF-32LE")});
    const struct {
        const char* Language;
        const char* Encoding;
    } translations[] = {{"de", "UTF-8"},  {"de", "ISO-8859-1"},  {"ru", "UTF-8"},     {"ru", "KOI8-R"},
                        {"ru", "windows-1251"}, {"el", "ISO-8859-7"}, {"ja", "UTF-8"}, {"ja", "Shift_JIS"},
                        {"ja", "EUC-JP"}, {"zh_CN", "GB18030"}, {"zh_TW", "Big5"}, {"ar", "UTF-8"},
                        {"ar", "windows-1256"}, {"he", "UTF-16LE"}};
    for (const auto& [language, encoding] : translations) {
        const QByteArray bytes = Encoded(Translations(QString::fromLatin1(language)), encoding);
        // Languages without catalogues on this machine, or encodings Qt lacks, give empty bytes
        // and are skipped, so the set of text files depends on the machine.
        if (!bytes.isEmpty())
            made.append({QStringLiteral("text %1 %2").arg(QString::fromLatin1(encoding), QString::fromLatin1(language)),
                         bytes});
    }

    const QByteArray code = test::FillerBytes(test::Filler::MachineCode, 2 * MadeBytes);
    made.append({QStringLiteral("zlib of code"), test::FillerBytes(test::Filler::Compressed, MadeBytes)});
    // Each tool compresses the same code, so these files differ only by the compressor used.
    for (const QStringList& command : {QStringList{QStringLiteral("gzip"), QStringLiteral("-9c")},
                                       QStringList{QStringLiteral("xz"), QStringLiteral("-c")},
                                       QStringList{QStringLiteral("bzip2"), QStringLiteral("-c")}}) {
        const QByteArray bytes = Compressed(command, code);
        if (!bytes.isEmpty())
            made.append({QStringLiteral("%1 of code").arg(command.front()), bytes});
    }

    made.append({QStringLiteral("pointers64 user"), Pointers64(0x000055d4c3a00000ull, engine)});
    made.append({QStringLiteral("pointers64 kernel"), Pointers64(0xffffffff81000000ull, engine)});
    for (const char* kind : {"pointers32", "offsets32", "offsets16", "floats", "doubles", "records"})
        made.append({QString::fromLatin1(kind), Table(kind, engine)});
    // One counter file each for records of 8, 16 and 32 bytes.
    for (const int size : {8, 16, 32})
        made.append({QStringLiteral("counters %1").arg(size), Counters(size, engine)});

    QList<CorpusFile> files;
    for (const auto& [name, bytes] : made) {
        QString fileName = name;
        // Spaces become dashes only in the file name: "text UTF-16LE English" is written as
        // text-UTF-16LE-English.bin, while Name keeps the spaces.
        fileName.replace(QLatin1Char(' '), QLatin1Char('-'));
        CorpusFile file = Negative(name, QDir(folder).filePath(fileName + QStringLiteral(".bin")), name, bytes.size());
        QSaveFile out(file.Path);
        // QSaveFile writes to a temporary file and only replaces the target on commit, so a failed
        // write leaves no partial file; the entry is still listed, marked Missing.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            file.Missing = QStringLiteral("could not be written: %1").arg(out.errorString());
        files.append(file);
    }
    return files;
}

} // namespace kavrel::corpus
