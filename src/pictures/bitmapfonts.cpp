/*
 * Lists the bitmap fonts installed under the font folders and loads the one picked.
 * FindBitmapFaces walks each folder and its subfolders for PCF, BDF and OTB files, gzipped ones
 * included, and hands each distinct real file to BitmapFacesOf. BitmapFacesOf reads only the
 * names: an OTB gives one face per strike, while a PCF or BDF gives one face and must have a
 * charset CharacterMap knows. The gathered faces then lose their non-Unicode twins and are sorted.
 * LoadBitmapFace later reads the chosen file again and decodes its glyphs, an OTB by the strike's
 * pixel size and the others with the Unicode map.
 */
#include "pictures/bitmapfonts.h"

#include "pictures/formats/bdf.h"
#include "pictures/formats/otb.h"
#include "pictures/formats/pcf.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <map>
#include <tuple>

namespace kavrel {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("BitmapFonts", text);
}

// The X charset of a Unicode font; a face in this charset pushes the same face in other charsets
// out of the list.
const QString UnicodeCharset = QStringLiteral("ISO10646-1");

// Splits at the last dash, so "IBM-CP437" is asked for as registry "IBM" and encoding "CP437"; a
// charset with no dash, or only a leading one, counts as unknown.
bool IsKnownCharset(const QString& charset)
{
    const qsizetype dash = charset.lastIndexOf(QLatin1Char('-'));
    return dash > 0 && CharacterMap::FromXCharset(charset.left(dash), charset.mid(dash + 1)).has_value();
}

} // namespace

QString BitmapFace::Title() const
{
    // The space is added only with a style, so a face without one reads "Family 13 px (file)" with
    // no double space.
    const QString style = Names.Style.isEmpty() ? QString() : QLatin1Char(' ') + Names.Style;
    // The file tells faces of one name apart (misc-fixed 6x13 and 7x13).
    return Tr("%1%2 %3 px (%4)").arg(Names.Family, style).arg(Names.PixelSize).arg(QFileInfo(Path).fileName());
}

QStringList BitmapFontFolders()
{
    // XDG data folders come first, in the order QStandardPaths gives them, then ~/.fonts;
    // removeDuplicates keeps the first of any repeated folder.
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(QDir(data).filePath(QStringLiteral("fonts")));
    folders.append(QDir::home().filePath(QStringLiteral(".fonts")));
    folders.removeDuplicates();
    return folders;
}

std::vector<BitmapFace> BitmapFacesOf(const QString& path, QString* error)
{
    const std::optional<QByteArray> bytes = LoadFontBytes(path, error);
    if (!bytes)
        return {};
    BitmapFace face;
    face.Path = path;
    // An OTB yields one face per pixel size, each a copy that differs only in PixelSize; an OTB
    // with no strikes yields an empty list with `error` left as it was.
    if (IsSfnt(*bytes)) {
        const std::optional<OtbFace> otb = ReadOtbFace(*bytes, error);
        if (!otb)
            return {};
        face.Format = QStringLiteral("OTB");
        face.Names = otb->Names;
        std::vector<BitmapFace> strikes;
        for (const int size : otb->PixelSizes) {
            face.Names.PixelSize = size;
            strikes.push_back(face);
        }
        return strikes;
    }
    std::optional<FontNames> names;
    if (IsPcf(*bytes)) {
        face.Format = QStringLiteral("PCF");
        names = ReadPcfNames(*bytes, error);
    } else if (bytes->startsWith("STARTFONT ")) {
        face.Format = QStringLiteral("BDF");
        names = ReadBdfNames(*bytes);
    } else {
        *error = Tr("%1 is not a PCF, BDF or OpenType bitmap font.").arg(path);
    }
    if (!names)
        return {};
    if (!IsKnownCharset(names->Charset)) {
        *error = Tr("%1: the font's charset %2 is not Unicode or a code page known here.").arg(path, names->Charset);
        return {};
    }
    face.Names = *names;
    // A file that gives no pixel size has the height of its glyphs.
    if (face.Names.PixelSize <= 0) {
        // The whole font is decoded, with the Unicode map, only to learn its glyph height.
        const std::optional<FontFile> font = ReadFontFile(*bytes, CharacterMap(), error);
        if (!font)
            return {};
        face.Names.PixelSize = font->Height;
    }
    // completeBaseName strips only the last suffix, so "fixed.pcf.gz" gives the family
    // "fixed.pcf".
    if (face.Names.Family.isEmpty())
        face.Names.Family = QFileInfo(path).completeBaseName();
    return {face};
}

std::vector<BitmapFace> FindBitmapFaces(const QStringList& folders)
{
    std::vector<BitmapFace> faces;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        QDirIterator files(folder,
                           {QStringLiteral("*.pcf"), QStringLiteral("*.pcf.gz"), QStringLiteral("*.bdf"),
                            QStringLiteral("*.bdf.gz"), QStringLiteral("*.otb")},
                           QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (files.hasNext()) {
            // A file reached by two paths is listed once.
            const QString path = files.next();
            if (const QString real = QFileInfo(path).canonicalFilePath(); !seen.contains(real)) {
                seen.insert(real);
                // The reason a file is refused is dropped, so a damaged or foreign file just adds
                // no face.
                QString error;
                for (BitmapFace& face : BitmapFacesOf(path, &error))
                    faces.push_back(std::move(face));
            }
        }
    }
    // Family and style are compared without case, so "Fixed" and "fixed" at one size and width are
    // one face.
    const auto key = [](const BitmapFace& face) {
        return std::make_tuple(face.Names.Family.toLower(), face.Names.Style.toLower(), face.Names.PixelSize, face.Names.Width);
    };
    // The faces that have a Unicode file.
    std::map<std::tuple<QString, QString, int, int>, bool> unicode;
    // An OR over every file of a key, so the key is marked once any one of its files is Unicode.
    for (const BitmapFace& face : faces)
        unicode[key(face)] = unicode[key(face)] || face.Names.Charset == UnicodeCharset;
    // Only faces whose key has a Unicode file lose their other charsets; a face found only in,
    // say, KOI8-R stays.
    std::erase_if(faces, [&](const BitmapFace& face) {
        return face.Names.Charset != UnicodeCharset && unicode[key(face)];
    });
    // Format, charset and path break ties so the order stays the same from run to run; files of
    // one key list BDF before OTB before PCF.
    std::ranges::sort(faces, [&](const BitmapFace& a, const BitmapFace& b) {
        return std::make_tuple(key(a), a.Format, a.Names.Charset, a.Path) < std::make_tuple(key(b), b.Format, b.Names.Charset, b.Path);
    });
    return faces;
}

std::optional<FontFile> LoadBitmapFace(const BitmapFace& face, QString* error)
{
    const std::optional<QByteArray> bytes = LoadFontBytes(face.Path, error);
    if (!bytes)
        return std::nullopt;
    // The face's format is trusted here and not sniffed again; PCF and BDF go through ReadFontFile
    // with the Unicode map.
    std::optional<FontFile> font = face.Format == QLatin1String("OTB") ? ReadOtbStrike(*bytes, face.Names.PixelSize, error)
                                                                        : ReadFontFile(*bytes, CharacterMap(), error);
    // The reader's own message gains the file's path as a prefix.
    if (!font)
        *error = Tr("%1: %2").arg(face.Path, *error);
    return font;
}

} // namespace kavrel
