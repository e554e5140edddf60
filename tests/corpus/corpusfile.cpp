/*
 * Reads a JSON truth list into CorpusFile records, and holds the helpers those records need for
 * part and kind names, the split and the cache folder. LoadTruthList parses the list's top-level
 * "files" array and passes each entry to ReadEntry. ReadEntry resolves the file's path, either
 * against the list's own folder or inside the cache folder's unpacked package. It then converts
 * each font's layout and size through TruthGeometry, and at the end checks that the file exists
 * and matches any listed sha256. A problem is recorded in the entry's Missing text instead of
 * dropping the entry, so the caller still gets one record per listed entry.
 */
#include "corpusfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kavrel::corpus {

QString PartName(Part part)
{
    // A value outside the three enumerators falls through the switch to the empty string below.
    switch (part) {
    case Part::Dev: return QStringLiteral("dev");
    case Part::Tune: return QStringLiteral("tune");
    case Part::Report: return QStringLiteral("report");
    }
    return {};
}

QString KindName(Kind kind)
{
    switch (kind) {
    case Kind::Real: return QStringLiteral("real");
    case Kind::Planted: return QStringLiteral("planted");
    case Kind::Negative: return QStringLiteral("negative");
    }
    return {};
}

std::optional<Part> PartFromName(const QString& name)
{
    // Inverts PartName by trying each part in turn; the comparison is case-sensitive, so "Dev"
    // gives nullopt.
    for (Part part : {Part::Dev, Part::Tune, Part::Report}) {
        if (PartName(part) == name)
            return part;
    }
    return std::nullopt;
}

Part SplitPart(const QString& key)
{
    // The salt keeps the split from lining up with any other use of these hashes.
    const QByteArray digest = QCryptographicHash::hash("kavrelfont corpus split\n" + key.toUtf8(),
                                                       QCryptographicHash::Sha256);
    // Only the low bit of the first digest byte decides, so a key always lands in the same part
    // and never in Dev, which comes only from a list's part field.
    return (static_cast<unsigned char>(digest[0]) & 1) ? Part::Report : Part::Tune;
}

QString DefaultCacheFolder()
{
    // An explicit setting wins outright; an empty value counts as unset.
    const QString configured = qEnvironmentVariable("KAVRELFONT_CORPUS_CACHE");
    if (!configured.isEmpty())
        return configured;
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/kavrelfont-corpus");
}

std::optional<GlyphGeometry> TruthGeometry(const QString& layout, int widthPixels, int height)
{
    const auto named = LayoutNamed(layout.toStdString());
    if (named == GlyphLayout::Subtitle)
        return GlyphGeometry::Subtitle();
    // The width is in pixels and must fill whole bytes: 16 becomes 2 bytes a row, while 12 is
    // refused.
    if (!named || widthPixels % 8 != 0)
        return std::nullopt;
    const GlyphGeometry geometry = GlyphGeometry::Ordinary(widthPixels / 8, height);
    // A width and height that pass the multiple-of-8 test can still be refused by IsValid.
    if (!geometry.IsValid())
        return std::nullopt;
    return geometry;
}

namespace {

// Where fetch.py unpacks a package; an epoch's colon is spelt as apt does.
QString PackageFolder(const QString& cacheFolder, const QString& package, const QString& version)
{
    QString folderVersion = version;
    // An epoch is kept in the folder name in escaped form: package foo at 1:2.0 is looked for in
    // CACHE/packages/foo_1%3a2.0.
    folderVersion.replace(QLatin1Char(':'), QLatin1String("%3a"));
    return QStringLiteral("%1/packages/%2_%3").arg(cacheFolder, package, folderVersion);
}

QString ShortName(const QString& member)
{
    return QFileInfo(member).fileName();
}

QString FileSha256(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty string, which is never equal to a listed digest; toHex
    // gives lowercase, so listed digests must be lowercase to match.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

CorpusFile ReadEntry(const QJsonObject& entry, const QString& listFolder, const QString& cacheFolder)
{
    CorpusFile file;
    // Entries start as Real, and only an explicit kind field changes that.
    file.FileKind = Kind::Real;
    const QString member = entry.value(QLatin1String("member")).toString();
    file.Package = entry.value(QLatin1String("package")).toString();
    if (entry.contains(QLatin1String("path"))) {
        // A "path" entry is resolved against the list's own folder, so it works from any working
        // directory; Name then comes from that path.
        file.Path = QDir(listFolder).absoluteFilePath(entry.value(QLatin1String("path")).toString());
        file.Name = ShortName(file.Path);
    } else {
        // Otherwise the file lies in the unpacked package: member usr/lib/x.bin of foo 1.0 becomes
        // CACHE/packages/foo_1.0/usr/lib/x.bin, with Name x.bin.
        file.Path = PackageFolder(cacheFolder, entry.value(QLatin1String("package")).toString(),
                                  entry.value(QLatin1String("version")).toString())
            + QLatin1Char('/') + member;
        file.Name = ShortName(member);
    }
    // Any kind text other than "planted", including "real" or a misspelling, becomes Negative.
    if (entry.contains(QLatin1String("kind")))
        file.FileKind = entry.value(QLatin1String("kind")).toString() == QLatin1String("planted") ? Kind::Planted
                                                                                                   : Kind::Negative;
    // A missing part means dev; an unknown name also falls back to Dev but marks the file Missing,
    // so it is never measured under a part it was not given.
    const QString partName = entry.value(QLatin1String("part")).toString(QStringLiteral("dev"));
    file.FilePart = PartFromName(partName).value_or(Part::Dev);
    if (!PartFromName(partName))
        file.Missing = QStringLiteral("unknown part \"%1\"").arg(partName);

    for (const QJsonValue& value : entry.value(QLatin1String("fonts")).toArray()) {
        const QJsonObject font = value.toObject();
        const auto geometry = TruthGeometry(font.value(QLatin1String("layout")).toString(),
                                            font.value(QLatin1String("width")).toInt(),
                                            font.value(QLatin1String("height")).toInt());
        // A font with an unusable geometry is left out and flags the file, but later fonts are
        // still read; the message names the file, not the font.
        if (!geometry) {
            file.Missing = QStringLiteral("a font of %1 has a geometry the editor has not").arg(file.Name);
            continue;
        }
        file.Fonts.append({font.value(QLatin1String("name")).toString(),
                           font.value(QLatin1String("offset")).toInteger(), *geometry,
                           font.value(QLatin1String("glyphs")).toInteger()});
    }
    for (const QJsonValue& value : entry.value(QLatin1String("not_showable")).toArray()) {
        const QJsonObject font = value.toObject();
        const std::int64_t begin = font.value(QLatin1String("offset")).toInteger();
        // The range runs glyphs times bytes_per_glyph from the offset: offset 100, 2 bytes, 256
        // glyphs gives 100 up to 612.
        file.Unshowable.append({begin, begin
                                           + font.value(QLatin1String("bytes_per_glyph")).toInteger()
                                               * font.value(QLatin1String("glyphs")).toInteger()});
    }

    const QFileInfo info(file.Path);
    // Once a problem is recorded, the file is neither sized nor hashed.
    if (!file.Missing.isEmpty())
        return file;
    if (!info.isFile()) {
        file.Missing = QStringLiteral("not fetched (python3 tests/corpus/fetch.py)");
        return file;
    }
    file.Size = info.size();
    const QString expected = entry.value(QLatin1String("sha256")).toString();
    // An absent or empty sha256 skips the check; otherwise the whole file is read and hashed.
    if (!expected.isEmpty() && FileSha256(file.Path) != expected)
        file.Missing = QStringLiteral("its sha256 is not the one listed");
    return file;
}

} // namespace

QList<CorpusFile> LoadTruthList(const QString& listPath, const QString& cacheFolder)
{
    QList<CorpusFile> files;
    QFile list(listPath);
    // An unreadable list gives an empty result; so do invalid JSON and a missing "files" array,
    // which the caller cannot tell apart from a list with no entries.
    if (!list.open(QIODevice::ReadOnly))
        return files;
    const QString listFolder = QFileInfo(listPath).absolutePath();
    const QJsonArray entries = QJsonDocument::fromJson(list.readAll()).object().value(QLatin1String("files")).toArray();
    for (const QJsonValue& entry : entries)
        files.append(ReadEntry(entry.toObject(), listFolder, cacheFolder));
    return files;
}

} // namespace kavrel::corpus
