/*
 * Scores one corpus file's finds against the fonts planted in it. ScanAndEvaluate opens the image,
 * works out for each planted font the grid shifts that show the same glyphs (EquivalentShifts),
 * scans the image, and passes the finds to Evaluate. Evaluate sorts the finds by score, labels
 * each one as the font's, as overlapping unshowable bytes, or false, and then matches every
 * planted font to its best-overlapping find on its grid. The FileResult and FontResult members
 * then count false finds and misreads, and say how each font falls short.
 */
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

// The shift of the font's grid the find lies on, if it is on one.
std::optional<std::int64_t> GridShiftOf(const FoundFont& find, const FontResult& font)
{
    if (find.Geometry != font.Truth.Geometry)
        return std::nullopt;
    const std::int64_t glyphBytes = font.Truth.Geometry.ByteCount();
    // C++ `%` keeps the sign of the dividend, so a find that starts whole glyphs before the truth
    // gives a zero remainder here too. For example, with 16-byte glyphs, a find at 96 against a
    // truth at 128 gives -32 % 16 == 0.
    if ((find.Offset - font.Truth.Offset) % glyphBytes == 0)
        return 0;
    // An off-grid find still counts if it lies on one of the shifted grids that show the same
    // glyphs. The first shift that lines up is the one returned.
    for (const std::int64_t shift : font.Shifts) {
        if ((find.Offset - font.Truth.Offset - shift) % glyphBytes == 0)
            return shift;
    }
    return std::nullopt;
}

std::int64_t OverlapBytes(std::int64_t begin, std::int64_t end, std::int64_t otherBegin, std::int64_t otherEnd)
{
    // Half-open ranges. Disjoint or merely touching ranges give 0.
    return std::max<std::int64_t>(0, std::min(end, otherEnd) - std::max(begin, otherBegin));
}

std::int64_t OverlapBytes(const FoundFont& find, const TruthFont& font, std::int64_t shift = 0)
{
    return OverlapBytes(find.Offset, FindEnd(find), font.Offset + shift, font.End() + shift);
}

FindLabel Label(const FoundFont& find, const std::vector<FontResult>& fonts, const QList<ByteRange>& unshowable)
{
    // The first font whose grid the find lies on and overlaps wins. Only finds that match no font
    // are checked against the unshowable ranges.
    for (const FontResult& font : fonts) {
        const std::optional<std::int64_t> shift = GridShiftOf(find, font);
        if (shift && OverlapBytes(find, font.Truth, *shift) > 0)
            return FindLabel::Font;
    }
    for (const ByteRange& range : unshowable) {
        if (OverlapBytes(find.Offset, FindEnd(find), range.Begin, range.End) > 0)
            return FindLabel::Unshowable;
    }
    return FindLabel::False;
}

// Expects `finds` sorted by descending score, with `labels` parallel to it as Evaluate builds
// them.
void Match(FontResult& result, const std::vector<FoundFont>& finds, const std::vector<FindLabel>& labels)
{
    const TruthFont& font = result.Truth;
    std::int64_t bestOverlap = 0;
    std::int64_t nearestOverlap = 0;
    std::size_t bestIndex = 0;
    for (std::size_t i = 0; i < finds.size(); ++i) {
        if (const std::optional<std::int64_t> shift = GridShiftOf(finds[i], result)) {
            const std::int64_t overlap = OverlapBytes(finds[i], font, *shift);
            // Strict `>`, so among equal overlaps the earlier find, which has the higher score,
            // stays best.
            if (overlap > bestOverlap) {
                bestOverlap = overlap;
                bestIndex = i;
                result.Best = finds[i];
                result.BestShift = *shift;
            }
        } else if (const std::int64_t overlap = OverlapBytes(finds[i], font); overlap > nearestOverlap) {
            nearestOverlap = overlap;
            result.Nearest = finds[i];
        }
    }
    if (!result.Best)
        return;
    result.Nearest.reset();
    const FoundFont& best = *result.Best;
    result.Exact = best.Offset == result.GridOffset();
    // Whole glyphs only. For example, 40 overlapping bytes of 16-byte glyphs give 2.
    result.Covered = bestOverlap / font.Geometry.ByteCount();
    result.Outside = best.Glyphs - result.Covered;
    // 1-based place of the best find in the score order.
    result.Rank = static_cast<int>(bestIndex) + 1;
    for (std::size_t i = 0; i < finds.size(); ++i) {
        // Ties count against the font: a false find with a score equal to the best one's is
        // counted as above it.
        if (labels[i] == FindLabel::False && finds[i].Score >= best.Score)
            ++result.FalseAbove;
    }
}

// Whether the glyph at `glyph`, read with its grid moved down by `rows`
// pixel rows (up when negative), shows all its ink and only that: the cell
// at `moved` holds the glyph's row r + rows at its row r, and the rows that
// come in from either side are blank.
bool ShowsTheSameGlyph(const GlyphGeometry& geometry, const std::uint8_t* glyph, const std::uint8_t* moved, int rows)
{
    // A row is blank when every byte column of it is zero.
    const auto rowIsBlank = [&](const std::uint8_t* cell, int row) {
        for (int column = 0; column < geometry.WidthBytes; ++column) {
            if (cell[geometry.ByteIndex(column, row)] != 0)
                return false;
        }
        return true;
    };
    for (int row = 0; row < geometry.Height; ++row) {
        const int source = row + rows;
        if (source < 0 || source >= geometry.Height) {
            // A row the moved cell takes from outside the glyph, and the
            // glyph's row that falls out of the moved cell.
            const int dropped = source < 0 ? source + geometry.Height : source - geometry.Height;
            if (!rowIsBlank(moved, row) || !rowIsBlank(glyph, dropped))
                return false;
            continue;
        }
        for (int column = 0; column < geometry.WidthBytes; ++column) {
            if (moved[geometry.ByteIndex(column, row)] != glyph[geometry.ByteIndex(column, source)])
                return false;
        }
    }
    return true;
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
    // Without a grid-aligned find, the report names the nearest off-grid overlap if there is one.
    // With one, the reasons are joined, and the result is empty when none apply.
    if (!Best) {
        if (!Nearest)
            return QStringLiteral("not found");
        return QStringLiteral("found only as %1 at %2").arg(GeometryText(Nearest->Geometry)).arg(Nearest->Offset);
    }
    QStringList missing;
    if (!Exact)
        missing << QStringLiteral("starts at glyph %1").arg((Best->Offset - GridOffset()) / Truth.Geometry.ByteCount());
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
    // Only false finds with a score strictly above LikelyScore are counted.
    for (std::size_t i = 0; i < Finds.size(); ++i)
        count += Labels[i] == FindLabel::False && Finds[i].Score > LikelyScore;
    return count;
}

int FileResult::MisreadsLikely() const
{
    int count = 0;
    for (std::size_t i = 0; i < Finds.size(); ++i) {
        // A misread is a false, likely find that still overlaps a planted font's bytes. The
        // overlap is unshifted, so it is off that font's grid or of another geometry.
        if (Labels[i] != FindLabel::False || Finds[i].Score <= LikelyScore)
            continue;
        count += std::any_of(File.Fonts.begin(), File.Fonts.end(),
                             [&](const TruthFont& font) { return OverlapBytes(Finds[i], font) > 0; });
    }
    return count;
}

double FileResult::TopFalseScore() const
{
    // Returns 0 when the file has no false find.
    double top = 0;
    for (std::size_t i = 0; i < Finds.size(); ++i) {
        if (Labels[i] == FindLabel::False)
            top = std::max(top, Finds[i].Score);
    }
    return top;
}

std::vector<std::int64_t> EquivalentShifts(const TruthFont& font, std::span<const std::uint8_t> bytes,
                                           std::int64_t bytesOffset)
{
    const GlyphGeometry& geometry = font.Geometry;
    // Bytes from a pixel row to the next: one in the ordinary layout, where
    // a byte column's rows follow each other, a whole row in the subtitle one.
    const int rowStride = geometry.ByteIndex(0, 1) - geometry.ByteIndex(0, 0);
    const std::int64_t glyphBytes = geometry.ByteCount();
    // Index of the font's first byte within `bytes`, which begins at file offset `bytesOffset`.
    const std::int64_t first = font.Offset - bytesOffset;
    std::vector<std::int64_t> shifts;
    // Every whole-row move up or down short of a full glyph height. Zero is skipped because it is
    // the font's own grid.
    for (int rows = 1 - geometry.Height; rows < geometry.Height; ++rows) {
        const std::int64_t shift = std::int64_t{rows} * rowStride;
        // Skips any shift whose reads, for the unshifted or the shifted run, would leave the bytes
        // given.
        if (rows == 0 || std::min(first, first + shift) < 0
            || std::max(first, first + shift) + font.Glyphs * glyphBytes > std::int64_t(bytes.size()))
            continue;
        bool same = true;
        // A shift is kept only if every glyph of the font looks the same read through it.
        for (std::int64_t glyph = 0; glyph < font.Glyphs && same; ++glyph) {
            const std::uint8_t* cell = bytes.data() + first + glyph * glyphBytes;
            same = ShowsTheSameGlyph(geometry, cell, cell + shift, rows);
        }
        if (same)
            shifts.push_back(shift);
    }
    return shifts;
}

FileResult Evaluate(const CorpusFile& file, std::vector<FoundFont> finds,
                    const std::vector<std::vector<std::int64_t>>& shifts)
{
    FileResult result;
    result.File = file;
    // Stable, so finds of equal score keep the scanner's order, and Rank and the tie-breaking in
    // Match stay repeatable.
    std::stable_sort(finds.begin(), finds.end(),
                     [](const FoundFont& a, const FoundFont& b) { return a.Score > b.Score; });
    result.Finds = std::move(finds);
    for (qsizetype i = 0; i < file.Fonts.size(); ++i) {
        FontResult font;
        font.Truth = file.Fonts[i];
        // A font with no entry in `shifts` is matched on its own grid alone.
        if (std::size_t(i) < shifts.size())
            font.Shifts = shifts[std::size_t(i)];
        result.Fonts.push_back(std::move(font));
    }
    // All labels must exist before Match, which counts the false finds among them.
    for (const FoundFont& find : result.Finds)
        result.Labels.push_back(Label(find, result.Fonts, file.Unshowable));
    for (FontResult& font : result.Fonts)
        Match(font, result.Finds, result.Labels);
    return result;
}

FileResult ScanAndEvaluate(const CorpusFile& file, FontScanKeep keep, unsigned threads)
{
    const auto image = ImageStream::OpenForReading(file.Path.toStdString());
    if (!image) {
        // A file that cannot be opened is scored with no finds, so every font in it reads "not
        // found".
        FileResult failed = Evaluate(file, {});
        failed.ReadFailed = true;
        return failed;
    }
    // Starting a thread a core costs more than a small file takes to scan;
    // the finds are the same on any number of threads.
    if (threads == 0 && file.Size < SmallFileBytes)
        threads = 1;
    // Each font's bytes and a glyph's worth either side, as far as the file
    // has them: all that a shift of its grid reads.
    std::vector<std::vector<std::int64_t>> shifts;
    // Falls back to the corpus's recorded size when the image gives no size.
    const std::int64_t size = image->Size().value_or(file.Size);
    for (const TruthFont& font : file.Fonts) {
        const std::int64_t begin = std::max<std::int64_t>(0, font.Offset - font.Geometry.ByteCount());
        const std::int64_t end = std::min(size, font.End() + font.Geometry.ByteCount());
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(0, end - begin)));
        // A failed read leaves the font with no equivalent shifts rather than failing the file.
        shifts.push_back(image->Read(begin, bytes) ? EquivalentShifts(font, bytes, begin) : std::vector<std::int64_t>{});
    }
    // The default stop token never asks for a stop, so the scan runs to its end unless it fails.
    FontScanResult scan = FontScanner::Scan(*image, std::stop_token{}, {}, threads, keep);
    FileResult result = Evaluate(file, std::move(scan.Fonts), shifts);
    // Any outcome other than Finished marks the result, even though its finds are still scored.
    result.ReadFailed = scan.Outcome != FontScanOutcome::Finished;
    return result;
}

} // namespace kavrel::corpus
