#include "recall.h"

#include "core/finder/fontscan.h"
#include "core/image/imagestream.h"

#include <QStringList>

#include <algorithm>

namespace kavrel::corpus {

namespace {

constexpr std::int64_t SmallFileBytes = 4 * FontScanner::ChunkBytes;

std::int64_t FindEnd(const FoundFont& find)
{
    return find.Offset + find.Glyphs * find.Geometry.ByteCount();
}

bool OnGrid(const FoundFont& find, const TruthFont& font)
{
    const std::int64_t glyphBytes = font.Geometry.ByteCount();
    return find.Geometry == font.Geometry && (find.Offset - font.Offset) % glyphBytes == 0;
}

std::int64_t OverlapBytes(std::int64_t begin, std::int64_t end, std::int64_t otherBegin, std::int64_t otherEnd)
{
    return std::max<std::int64_t>(0, std::min(end, otherEnd) - std::max(begin, otherBegin));
}

std::int64_t OverlapBytes(const FoundFont& find, const TruthFont& font)
{
    return OverlapBytes(find.Offset, FindEnd(find), font.Offset, font.End());
}

FindLabel Label(const FoundFont& find, const CorpusFile& file)
{
    for (const TruthFont& font : file.Fonts) {
        if (OnGrid(find, font) && OverlapBytes(find, font) > 0)
            return FindLabel::Font;
    }
    for (const ByteRange& range : file.Unshowable) {
        if (OverlapBytes(find.Offset, FindEnd(find), range.Begin, range.End) > 0)
            return FindLabel::Unshowable;
    }
    return FindLabel::False;
}

FontResult Match(const TruthFont& font, const std::vector<FoundFont>& finds, const std::vector<FindLabel>& labels)
{
    FontResult result;
    result.Truth = font;
    std::int64_t bestOverlap = 0;
    std::int64_t nearestOverlap = 0;
    std::size_t bestIndex = 0;
    for (std::size_t i = 0; i < finds.size(); ++i) {
        const std::int64_t overlap = OverlapBytes(finds[i], font);
        if (overlap == 0)
            continue;
        if (OnGrid(finds[i], font)) {
            if (overlap > bestOverlap) {
                bestOverlap = overlap;
                bestIndex = i;
                result.Best = finds[i];
            }
        } else if (overlap > nearestOverlap) {
            nearestOverlap = overlap;
            result.Nearest = finds[i];
        }
    }
    if (!result.Best)
        return result;
    result.Nearest.reset();
    const FoundFont& best = *result.Best;
    const std::int64_t glyphBytes = font.Geometry.ByteCount();
    result.Exact = best.Offset == font.Offset;
    result.Covered = bestOverlap / glyphBytes;
    result.Outside = best.Glyphs - result.Covered;
    result.Rank = static_cast<int>(bestIndex) + 1;
    for (std::size_t i = 0; i < finds.size(); ++i) {
        if (labels[i] == FindLabel::False && finds[i].Score >= best.Score)
            ++result.FalseAbove;
    }
    return result;
}

} // namespace

QString GeometryText(const GlyphGeometry& geometry)
{
    return QStringLiteral("%1 %2x%3")
        .arg(QString::fromLatin1(LayoutName(geometry.Layout)))
        .arg(geometry.WidthPixels())
        .arg(geometry.Height);
}

QString FontResult::Shortfall() const
{
    if (!Best) {
        if (!Nearest)
            return QStringLiteral("not found");
        return QStringLiteral("found only as %1 at %2").arg(GeometryText(Nearest->Geometry)).arg(Nearest->Offset);
    }
    QStringList missing;
    if (!Exact)
        missing << QStringLiteral("starts at glyph %1").arg((Best->Offset - Truth.Offset) / Truth.Geometry.ByteCount());
    if (Coverage() < CoveredShare)
        missing << QStringLiteral("covers %1 of %2").arg(Covered).arg(Truth.Glyphs);
    if (Outside > 0)
        missing << QStringLiteral("%1 outside").arg(Outside);
    if (FalseAbove > 0)
        missing << QStringLiteral("%1 false above it").arg(FalseAbove);
    return missing.join(QStringLiteral(", "));
}

int FileResult::FalseFindsLikely() const
{
    int count = 0;
    for (std::size_t i = 0; i < Finds.size(); ++i)
        count += Labels[i] == FindLabel::False && Finds[i].Score > LikelyScore;
    return count;
}

int FileResult::MisreadsLikely() const
{
    int count = 0;
    for (std::size_t i = 0; i < Finds.size(); ++i) {
        if (Labels[i] != FindLabel::False || Finds[i].Score <= LikelyScore)
            continue;
        count += std::any_of(File.Fonts.begin(), File.Fonts.end(),
                             [&](const TruthFont& font) { return OverlapBytes(Finds[i], font) > 0; });
    }
    return count;
}

double FileResult::TopFalseScore() const
{
    double top = 0;
    for (std::size_t i = 0; i < Finds.size(); ++i) {
        if (Labels[i] == FindLabel::False)
            top = std::max(top, Finds[i].Score);
    }
    return top;
}

FileResult Evaluate(const CorpusFile& file, std::vector<FoundFont> finds)
{
    FileResult result;
    result.File = file;
    std::stable_sort(finds.begin(), finds.end(),
                     [](const FoundFont& a, const FoundFont& b) { return a.Score > b.Score; });
    result.Finds = std::move(finds);
    for (const FoundFont& find : result.Finds)
        result.Labels.push_back(Label(find, file));
    for (const TruthFont& font : file.Fonts)
        result.Fonts.push_back(Match(font, result.Finds, result.Labels));
    return result;
}

FileResult ScanAndEvaluate(const CorpusFile& file, FontScanKeep keep, unsigned threads)
{
    const auto image = ImageStream::OpenForReading(file.Path.toStdString());
    if (!image) {
        FileResult failed = Evaluate(file, {});
        failed.ReadFailed = true;
        return failed;
    }
    // Starting a thread a core costs more than a small file takes to scan;
    // the finds are the same on any number of threads.
    if (threads == 0 && file.Size < SmallFileBytes)
        threads = 1;
    FontScanResult scan = FontScanner::Scan(*image, std::stop_token{}, {}, threads, keep);
    FileResult result = Evaluate(file, std::move(scan.Fonts));
    result.ReadFailed = scan.Outcome != FontScanOutcome::Finished;
    return result;
}

} // namespace kavrel::corpus
