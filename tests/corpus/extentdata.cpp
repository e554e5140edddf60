#include "extentdata.h"

#include "core/finder/fontdetector.h"
#include "core/image/imagestream.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>

namespace kavrel::corpus {

namespace {

// Alternatives this many glyphs or fewer from both true ends are all kept,
// and those of a count fonts hold (a multiple of RoundCount or one short of
// it); of the others one in ThinnedOut. The data so does not depend on the
// weights it is fitted for.
constexpr std::int64_t NearGlyphs = 2;
constexpr std::int64_t RoundCount = 16;
constexpr std::int64_t ThinnedOut = 23;

// The finds of other grids the scan chose the find's ends beside, as the
// scan had them: the one whose ends were chosen just before it, ending
// where its room begins, and the one whose inked glyphs end its room.
struct FindsBeside {
    const FoundFont* Before = nullptr;
    const FoundFont* After = nullptr;
};

FindsBeside FindsBesideOf(const FoundFont& find, const std::vector<FoundFont>& finds)
{
    FindsBeside beside;
    for (const FoundFont& other : finds) {
        if (other == find)
            continue;
        if (!beside.Before && other.End() == find.Lowest && other.InkedEnd <= find.InkedBegin)
            beside.Before = &other;
        if (!beside.After && other.InkedBegin == find.Highest && other.InkedBegin >= find.InkedEnd)
            beside.After = &other;
    }
    return beside;
}

// A find's grid in bytes read from `begin` on.
std::optional<GlyphGrid> GridIn(const FoundFont* find, std::int64_t begin)
{
    if (!find)
        return std::nullopt;
    const LayoutFrame frame = LayoutFrame::Of(find->Geometry);
    return GlyphGrid{frame, static_cast<std::size_t>(((find->InkedBegin - begin) % frame.GlyphBytes + frame.GlyphBytes) % frame.GlyphBytes)};
}

} // namespace

bool WriteExtentData(const QString& path, const std::vector<FileResult>& results)
{
    QByteArray data = "group,part,kind,file,truth_offset,offset,glyphs,label";
    for (int feature = 0; feature < ExtentFeatures::Count; ++feature)
        data += ',' + QByteArray(ExtentFeatures::Name(static_cast<ExtentFeatures::Index>(feature)).data());
    data += '\n';
    int group = 0;
    for (const FileResult& result : results) {
        if (result.File.FilePart == Part::Report || !result.File.Missing.isEmpty())
            continue;
        const auto image = ImageStream::OpenForReading(result.File.Path.toStdString());
        if (!image)
            continue;
        for (const FontResult& found : result.Fonts) {
            if (!found.Best)
                continue;
            const TruthFont& font = found.Truth;
            const FoundFont& find = *found.Best;
            // From a glyph before the room on, as the scan had it: glyphs
            // taken in are compared with the glyph before them.
            const std::int64_t begin = std::max<std::int64_t>(0, find.Lowest - find.Geometry.ByteCount());
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(find.Highest - begin));
            if (!image->Read(begin, bytes))
                return false;
            const LayoutFrame frame = LayoutFrame::Of(find.Geometry);
            const GlyphGrid grid{frame, static_cast<std::size_t>((find.InkedBegin - begin) % frame.GlyphBytes)};
            GridRun run;
            run.InkedBegin = static_cast<std::size_t>(find.InkedBegin - begin);
            run.InkedEnd = static_cast<std::size_t>(find.InkedEnd - begin);
            const FindsBeside beside = FindsBesideOf(find, result.Finds);
            const ExtentNeighbours neighbours{GridIn(beside.Before, begin), GridIn(beside.After, begin)};
            const std::vector<ExtentAlternative> alternatives = ExtentAlternatives(
                bytes, grid, run, static_cast<std::size_t>(find.Lowest - begin), bytes.size(), neighbours);
            const std::int64_t glyphBytes = font.Geometry.ByteCount();
            ++group;
            std::int64_t seen = 0;
            for (const ExtentAlternative& alternative : alternatives) {
                const std::int64_t offset = begin + static_cast<std::int64_t>(alternative.First);
                const std::int64_t alternativeEnd = offset + alternative.Glyphs * glyphBytes;
                // The font's ends on the grid the find is on.
                const std::int64_t fontOffset = found.GridOffset();
                const std::int64_t fontEnd = found.GridEnd();
                const bool truth = offset == fontOffset && alternativeEnd == fontEnd;
                const bool near = std::abs(offset - fontOffset) <= NearGlyphs * glyphBytes
                    && std::abs(alternativeEnd - fontEnd) <= NearGlyphs * glyphBytes;
                // Counts fonts hold are what a wrong choice mostly is.
                const bool round = alternative.Glyphs % RoundCount == 0 || (alternative.Glyphs + 1) % RoundCount == 0;
                if (!truth && !near && !round && seen++ % ThinnedOut != 0)
                    continue;
                data += QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8")
                            .arg(group)
                            .arg(PartName(result.File.FilePart), KindName(result.File.FileKind))
                            .arg(QString(result.File.Path).replace(QLatin1Char(','), QLatin1Char('_')))
                            .arg(fontOffset)
                            .arg(offset)
                            .arg(alternative.Glyphs)
                            .arg(int(truth))
                            .toUtf8();
                for (const double value : alternative.Features.Values)
                    data += ',' + QByteArray::number(value, 'f', 5);
                data += '\n';
            }
        }
    }
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(data) == data.size() && out.flush();
}

} // namespace kavrel::corpus
