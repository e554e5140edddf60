#include "plantedcorpus.h"

#include "recall.h"

#include "support/fontfixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <random>

namespace kavrel::corpus {

namespace {

constexpr int GlyphsInCodePage = 256;
constexpr int BackToBackImagesPerPart = 12;
// Two fonts of one geometry with blank glyphs between them, as many as a
// font's own blank places take (the C1 controls of Latin-1 are 33) and up
// to twice that: what tells them from one font is their glyphs alone.
constexpr int ApartImagesPerPart = 12;
constexpr int MaxBlanksBetween = 64;
constexpr int ZeroFilledImagesPerPart = 12;

const test::Filler Fillers[] = {test::Filler::MachineCode, test::Filler::Compressed, test::Filler::Utf8Text,
                                test::Filler::Utf16Text,   test::Filler::NumberTable, test::Filler::ZeroFill,
                                test::Filler::OnesFill};

// Drawn from std::mt19937's raw output only, which the standard fixes, so
// the corpus is the same with every compiler.
class Dice {
public:
    Dice(std::uint32_t seed, const QString& key)
        : m_engine(seed ^ qFromLittleEndian<std::uint32_t>(
                              QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).constData()))
    {
    }
    int Below(int bound) { return bound > 0 ? static_cast<int>(m_engine() % static_cast<std::uint32_t>(bound)) : 0; }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    std::mt19937 m_engine;
};

// Which glyphs of a font one placement holds: whole code pages start with
// the blank and control glyphs and run through line drawing and the upper
// half; the others test the ends.
struct GlyphRange {
    int First = 0;
    int Count = 0;
};

bool IsBlank(const GlyphBitmap& glyph)
{
    for (int y = 0; y < glyph.Height(); ++y) {
        for (int x = 0; x < glyph.Width(); ++x) {
            if (glyph.Pixel(x, y))
                return false;
        }
    }
    return true;
}

// Code pages are laid out in rows of 32 codes (controls, digits, capitals,
// small letters, each half again in the upper half).
constexpr int CodePageRow = 32;

// The part of `range` that is knowably the font's: codes past the row of
// the font's last inked glyph are none of it (the clean X fonts stop at
// 127), and neither are blank rows before its first (Latin-1's upper half
// begins with 33 blank glyphs: its first row is blank but for the
// no-break space): zeros there are as much the fill around a font as
// places of it. Blank glyphs in the row of an inked one are the font's (a
// blank glyph 0, the space, DEL). Empty when the range holds no ink.
GlyphRange Knowable(const SourceFont& font, GlyphRange range)
{
    const int end = std::min<int>(range.First + range.Count, static_cast<int>(font.Glyphs.size()));
    int firstInked = range.First;
    while (firstInked < end && IsBlank(font.Glyphs[firstInked]))
        ++firstInked;
    if (firstInked == end)
        return {range.First, 0};
    int lastInked = end - 1;
    while (IsBlank(font.Glyphs[lastInked]))
        --lastInked;
    const int first = std::max(range.First, firstInked / CodePageRow * CodePageRow);
    const int last = std::min(end - 1, (lastInked / CodePageRow + 1) * CodePageRow - 1);
    return {first, last - first + 1};
}

GlyphRange WholeRange(const SourceFont& font)
{
    return Knowable(font, {0, std::min<int>(GlyphsInCodePage, static_cast<int>(font.Glyphs.size()))});
}

GlyphRange PickRange(Dice& dice, const SourceFont& font)
{
    const GlyphRange whole = WholeRange(font);
    if (whole.First + whole.Count < GlyphsInCodePage)
        return whole;
    GlyphRange picked = whole;
    switch (dice.Below(5)) {
    case 0: picked = {0, 128}; break;
    case 1: picked = {32, 96}; break;
    case 2: picked = {128, 128}; break;
    default: break;
    }
    picked = Knowable(font, picked);
    return picked.Count > 0 ? picked : whole;
}

enum class Side {
    Before,
    After,
};

// Filler of 00 or FF next to a glyph whose outer row is made of the same
// bytes would leave where the font begins or ends unknowable even by hand,
// however the finder works; one other byte at the seam keeps it knowable.
QByteArray FillerNextTo(Dice& dice, const QByteArray& edgeGlyph, Side side)
{
    const test::Filler kind = Fillers[dice.Below(std::size(Fillers))];
    const int size = 256 + dice.Below(24 << 10);
    QByteArray filler = test::FillerBytes(kind, size, dice.Below(1000));
    const qsizetype seam = side == Side::Before ? filler.size() - 1 : 0;
    const char outerRow = side == Side::Before ? edgeGlyph.front() : edgeGlyph.back();
    if ((kind == test::Filler::ZeroFill || kind == test::Filler::OnesFill) && filler[seam] == outerRow)
        filler[seam] = '\xa5';
    return filler;
}

// What lies on both sides of an image's fonts: filler of every kind, or
// zeros alone, as ROMs pad around theirs.
enum class Surround {
    Filler,
    Zeros,
};

struct Placement {
    const SourceFont* Font = nullptr;
    GlyphGeometry Geometry;
    GlyphRange Range;
    int Top = 0;
    int Left = 0;
    int BlanksBefore = 0; // blank glyphs between it and the placement before
    char Blank = '\0';   // their bytes
};

QString Describe(const Placement& placement)
{
    QString text = QStringLiteral("%1 %2 glyphs %3-%4")
                       .arg(placement.Font->Name, GeometryText(placement.Geometry))
                       .arg(placement.Range.First)
                       .arg(placement.Range.First + placement.Range.Count - 1);
    if (placement.Top > 0 || placement.Geometry.Height != placement.Font->Height)
        text += QStringLiteral(" padded");
    return text;
}

class Planter {
public:
    Planter(QString folder, std::uint32_t seed)
        : m_folder(std::move(folder))
        , m_seed(seed)
    {
    }

    // Writes one image of the placements back to back between fillers.
    void Plant(const QString& key, Part part, const std::vector<Placement>& placements,
               Surround surround = Surround::Filler)
    {
        Dice dice(m_seed, key);
        CorpusFile file;
        file.FileKind = Kind::Planted;
        file.FilePart = part;
        file.Name = QStringLiteral("planted-%1").arg(m_files.size() + 1, 4, 10, QLatin1Char('0'));
        file.Path = QDir(m_folder).filePath(file.Name + QStringLiteral(".bin"));

        QList<QByteArray> runs;
        for (const Placement& placement : placements)
            runs.append(PlacedGlyphs(*placement.Font, placement.Geometry, placement.Range.First, placement.Range.Count,
                                     placement.Top, placement.Left));
        const GlyphGeometry& firstGeometry = placements.front().Geometry;
        const GlyphGeometry& lastGeometry = placements.back().Geometry;
        const auto zeros = [&dice] { return QByteArray(256 + dice.Below(24 << 10), '\0'); };
        QByteArray image = surround == Surround::Zeros
            ? zeros()
            : FillerNextTo(dice, runs.front().left(firstGeometry.ByteCount()), Side::Before);
        for (std::size_t i = 0; i < placements.size(); ++i) {
            image += QByteArray(placements[i].BlanksBefore * placements[i].Geometry.ByteCount(), placements[i].Blank);
            const QString among = surround == Surround::Zeros ? QStringLiteral(" among zeros") : QString();
            file.Fonts.append({Describe(placements[i]) + among, image.size(), placements[i].Geometry,
                               runs[int(i)].size() / placements[i].Geometry.ByteCount()});
            image += runs[int(i)];
        }
        image += surround == Surround::Zeros ? zeros()
                                             : FillerNextTo(dice, runs.back().right(lastGeometry.ByteCount()), Side::After);

        QSaveFile out(file.Path);
        if (!out.open(QIODevice::WriteOnly) || out.write(image) != image.size() || !out.commit())
            file.Missing = QStringLiteral("could not be written: %1").arg(out.errorString());
        file.Size = image.size();
        m_files.append(file);
    }

    QList<CorpusFile> Files() const { return m_files; }

private:
    QString m_folder;
    std::uint32_t m_seed;
    QList<CorpusFile> m_files;
};

std::optional<GlyphGeometry> NativeGeometry(const SourceFont& font)
{
    const int widthBytes = (font.Width + 7) / 8;
    if (!IsGlyphWidth(widthBytes) || !IsGlyphHeight(font.Height))
        return std::nullopt;
    return GlyphGeometry::Ordinary(widthBytes, font.Height);
}

// The 96 printable ASCII glyphs alone, as receivers, cameras and LCD
// controllers hold their fonts of 5 x 7 and 6 x 8 pixels: planted for
// every font whose 96 glyphs take at most this much, so that the small
// fonts are as many in the corpus as a font of each height.
constexpr int MaxSmallFontBytes = 1024;
constexpr int PrintableAsciiCodes = 96;

// The font's glyphs of the printable ASCII codes, from the space on.
GlyphRange PrintableAscii(const SourceFont& font)
{
    const int space = std::max(0, ' ' - font.FirstCode);
    return Knowable(font, {space, PrintableAsciiCodes});
}

bool IsSmall(const GlyphGeometry& geometry)
{
    return PrintableAsciiCodes * geometry.ByteCount() <= MaxSmallFontBytes;
}

bool FitsSubtitle(const SourceFont& font)
{
    const GlyphGeometry subtitle = GlyphGeometry::Subtitle();
    return font.Width <= subtitle.WidthPixels() && font.Height <= subtitle.Height;
}

} // namespace

QByteArray PlacedGlyphs(const SourceFont& font, const GlyphGeometry& geometry, int first, int count, int top, int left)
{
    QByteArray bytes;
    for (int code = first; code < first + count && code < static_cast<int>(font.Glyphs.size()); ++code) {
        const GlyphBitmap& source = font.Glyphs[code];
        GlyphBitmap cell(geometry.WidthPixels(), geometry.Height);
        for (int y = 0; y < source.Height(); ++y) {
            for (int x = 0; x < source.Width(); ++x)
                cell.SetPixel(x + left, y + top, source.Pixel(x, y));
        }
        const std::vector<std::uint8_t> glyph = EncodeGlyph(geometry, cell);
        bytes.append(reinterpret_cast<const char*>(glyph.data()), static_cast<qsizetype>(glyph.size()));
    }
    return bytes;
}

QList<CorpusFile> PlantCorpus(const std::vector<SourceFont>& sources, const QString& folder, std::uint32_t seed)
{
    Planter planter(folder, seed);
    std::map<Part, std::vector<const SourceFont*>> byPart;

    for (const SourceFont& font : sources) {
        const auto native = NativeGeometry(font);
        if (!native || WholeRange(font).Count == 0)
            continue;
        const Part part = SplitPart(font.Design);
        byPart[part].push_back(&font);
        Dice dice(seed, font.Name);
        planter.Plant(font.Name, part, {{&font, *native, PickRange(dice, font), 0, 0}});
        if (FitsSubtitle(font)) {
            const GlyphGeometry subtitle = GlyphGeometry::Subtitle();
            planter.Plant(font.Name + QStringLiteral(" SUB"), part,
                          {{&font, subtitle, PickRange(dice, font), dice.Below(subtitle.Height - font.Height + 1),
                            dice.Below(subtitle.WidthPixels() - font.Width + 1)}});
        }
    }

    for (auto& [part, fonts] : byPart) {
        Dice dice(seed, PartName(part));
        for (int height = MinimumHeight; height <= MaximumHeight; ++height) {
            std::vector<const SourceFont*> shorter;
            for (const SourceFont* font : fonts) {
                if (font->Height < height)
                    shorter.push_back(font);
            }
            if (shorter.empty())
                continue;
            const SourceFont* font = shorter[dice.Below(int(shorter.size()))];
            const GlyphGeometry padded = GlyphGeometry::Ordinary(NativeGeometry(*font)->WidthBytes, height);
            planter.Plant(QStringLiteral("%1 padded to %2").arg(font->Name).arg(height), part,
                          {{font, padded, WholeRange(*font), dice.Below(height - font->Height + 1), 0}});
        }
        // As VGA BIOSes store theirs: whole code pages of different heights
        // one after another, nothing between them.
        for (int image = 0; image < BackToBackImagesPerPart && fonts.size() >= 2; ++image) {
            std::vector<Placement> placements;
            const int count = 2 + dice.Below(2);
            for (int tries = 0; int(placements.size()) < count && tries < 50; ++tries) {
                const SourceFont* font = fonts[dice.Below(int(fonts.size()))];
                const bool sameHeight = std::any_of(placements.begin(), placements.end(), [&](const Placement& p) {
                    return p.Geometry.Height == font->Height;
                });
                if (!sameHeight)
                    placements.push_back({font, *NativeGeometry(*font), WholeRange(*font), 0, 0});
            }
            std::sort(placements.begin(), placements.end(),
                      [](const Placement& a, const Placement& b) { return a.Geometry.Height < b.Geometry.Height; });
            planter.Plant(QStringLiteral("%1 back to back %2").arg(PartName(part)).arg(image), part, placements);
        }
    }

    // After all the others, so that adding them left the others' names as they were.
    for (const SourceFont& font : sources) {
        const auto native = NativeGeometry(font);
        const GlyphRange printable = PrintableAscii(font);
        if (native && IsSmall(*native) && printable.Count > 0)
            planter.Plant(font.Name + QStringLiteral(" printable"), SplitPart(font.Design), {{&font, *native, printable, 0, 0}});
    }
    // After those too, for the same reason.
    for (auto& [part, fonts] : byPart) {
        Dice dice(seed, PartName(part) + QStringLiteral(" apart by blanks"));
        for (int image = 0; image < ApartImagesPerPart; ++image) {
            const SourceFont* first = fonts[dice.Below(int(fonts.size()))];
            const GlyphGeometry geometry = *NativeGeometry(*first);
            std::vector<const SourceFont*> others;
            for (const SourceFont* font : fonts) {
                if (font->Design != first->Design && *NativeGeometry(*font) == geometry)
                    others.push_back(font);
            }
            if (others.empty())
                continue;
            const SourceFont* second = others[dice.Below(int(others.size()))];
            const int blanks = 1 + dice.Below(MaxBlanksBetween);
            const char blank = dice.Chance(25) ? '\xff' : '\0';
            planter.Plant(QStringLiteral("%1 apart by blanks %2").arg(PartName(part)).arg(image), part,
                          {{first, geometry, WholeRange(*first), 0, 0}, {second, geometry, WholeRange(*second), 0, 0, blanks, blank}});
        }
    }
    // As ROMs often pad around theirs: a font with zeros on both sides, where
    // only its glyphs and its count tell where it begins and ends, a blank
    // glyph 0 or 255 included.
    for (auto& [part, fonts] : byPart) {
        Dice dice(seed, PartName(part) + QStringLiteral(" among zeros"));
        for (int image = 0; image < ZeroFilledImagesPerPart; ++image) {
            const SourceFont* font = fonts[dice.Below(int(fonts.size()))];
            planter.Plant(QStringLiteral("%1 among zeros %2").arg(PartName(part)).arg(image), part,
                          {{font, *NativeGeometry(*font), WholeRange(*font), 0, 0}}, Surround::Zeros);
        }
    }
    return planter.Files();
}

bool WriteTruthList(const QString& path, const QList<CorpusFile>& files)
{
    const QDir base = QFileInfo(path).absoluteDir();
    QJsonArray entries;
    for (const CorpusFile& file : files) {
        QJsonArray fonts;
        for (const TruthFont& font : file.Fonts) {
            fonts.append(QJsonObject{
                {QStringLiteral("name"), font.Name},
                {QStringLiteral("offset"), qint64(font.Offset)},
                {QStringLiteral("layout"), QString::fromLatin1(LayoutName(font.Geometry.Layout))},
                {QStringLiteral("width"), font.Geometry.WidthPixels()},
                {QStringLiteral("height"), font.Geometry.Height},
                {QStringLiteral("glyphs"), qint64(font.Glyphs)}});
        }
        entries.append(QJsonObject{{QStringLiteral("path"), base.relativeFilePath(file.Path)},
                                   {QStringLiteral("part"), PartName(file.FilePart)},
                                   {QStringLiteral("kind"), KindName(file.FileKind)},
                                   {QStringLiteral("size"), qint64(file.Size)},
                                   {QStringLiteral("fonts"), fonts}});
    }
    QSaveFile out(path);
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("files"), entries}}).toJson();
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

} // namespace kavrel::corpus
