/*
 * Turns the per-file results of a recall run into three outputs: a fixed-width table for a person,
 * an indented JSON document, and two CSV files for fitting the score. Each output walks the
 * FileResult list in the order given. The table and the JSON both call Totals, which places each
 * result in one or two numbered rows through TotalsRow and BothKindsRow and adds it up with Add. A
 * file whose source is missing or unreadable is counted but adds nothing else. Files are written
 * through WriteWhole, so a failed write returns false instead of leaving a half-written target.
 */
#include "recalltable.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <map>

namespace kavrel::corpus {

namespace {

// The rows of the totals: the development set, then for tune and report the
// real fonts, the planted ones and both together, then the negatives.
int TotalsRow(Part part, Kind kind)
{
    // Every development file lands in row 0, whatever its kind; only tune and report files are
    // split by kind.
    if (part == Part::Dev)
        return 0;
    // Tune and report each own three font rows, 1 to 3 and 4 to 6, and partBase picks the block:
    // report planted is 2 + 3 = 5. Negatives sit after both blocks in rows 7 and 8, so they come
    // last when the rows are walked in order.
    const int partBase = part == Part::Tune ? 0 : 1;
    switch (kind) {
    case Kind::Real: return 1 + 3 * partBase;
    case Kind::Planted: return 2 + 3 * partBase;
    case Kind::Negative: return 7 + partBase;
    }
    return 0;
}

// The row that adds up the real and planted files of one part, placed right after that part's two
// single-kind rows.
int BothKindsRow(Part part)
{
    return part == Part::Tune ? 3 : 6;
}

QString TotalsName(int row)
{
    // Indexed by the row numbers from TotalsRow and BothKindsRow, so this order must stay in step
    // with those numbers.
    static const char* const names[] = {"dev set",       "tune real",      "tune planted",
                                        "tune fonts",    "report real",    "report planted",
                                        "report fonts",  "tune negatives", "report negatives"};
    return QString::fromLatin1(names[row]);
}

void Add(PartTotals& totals, const FileResult& result)
{
    ++totals.Files;
    // An unmeasured file still counts in Files, so the measured count printed is Files minus
    // Unmeasured. Its size, fonts and finds are left out, so the rates speak only of files that
    // were scanned.
    if (!result.File.Missing.isEmpty() || result.ReadFailed) {
        ++totals.Unmeasured;
        return;
    }
    totals.Bytes += result.File.Size;
    for (const FontResult& font : result.Fonts) {
        ++totals.Fonts;
        // The bools add as 0 or 1, counting fonts found exactly and fonts that met every target.
        totals.Exact += font.Exact;
        totals.Met += font.Met();
        totals.Glyphs += font.Truth.Glyphs;
        totals.Covered += font.Covered;
        totals.Outside += font.Outside;
    }
    const int falseLikely = result.FalseFindsLikely();
    totals.FalseLikely += falseLikely;
    totals.MisreadsLikely += result.MisreadsLikely();
    // Counts files, not finds: a file with three likely false finds adds 1 here and 3 to
    // FalseLikely.
    totals.FilesWithFalseLikely += falseLikely > 0;
    // A row keeps only the single highest false score seen in any of its files.
    totals.TopFalseScore = std::max(totals.TopFalseScore, result.TopFalseScore());
}

QString Percent(std::int64_t part, std::int64_t whole)
{
    // One decimal with a percent sign, so 49 of 50 gives 98.0%. A zero whole gives a dash instead
    // of a division by zero.
    return whole > 0 ? QString::number(100.0 * double(part) / double(whole), 'f', 1) + QLatin1Char('%')
                     : QStringLiteral("-");
}

QString Hex(std::int64_t offset)
{
    // Zero-padded to eight hex digits and upper-cased, so 0x1a2b prints as 00001A2B and the
    // offsets line up in their column.
    return QStringLiteral("%1").arg(offset, 8, 16, QLatin1Char('0')).toUpper();
}

QString LabelName(FindLabel label)
{
    switch (label) {
    case FindLabel::Font: return QStringLiteral("font");
    case FindLabel::Unshowable: return QStringLiteral("unshowable");
    case FindLabel::False: return QStringLiteral("false");
    }
    return {};
}

QString LayoutText(const GlyphGeometry& geometry)
{
    return QString::fromLatin1(LayoutName(geometry.Layout));
}

QJsonObject FindObject(const FoundFont& find)
{
    // Offsets and glyph counts are cast to qint64 to pick QJsonValue's 64-bit integer constructor.
    // The same keys describe a find wherever it appears: as a font's best, as its nearest, or in
    // the file's list.
    return {{QStringLiteral("offset"), qint64(find.Offset)},
            {QStringLiteral("layout"), LayoutText(find.Geometry)},
            {QStringLiteral("width"), find.Geometry.WidthPixels()},
            {QStringLiteral("height"), find.Geometry.Height},
            {QStringLiteral("glyphs"), qint64(find.Glyphs)},
            {QStringLiteral("score"), find.Score}};
}

QString Csv(QString text)
{
    // Quotes a field only when it holds a comma or a double quote, and doubles each quote inside
    // it, so a"b,c becomes "a""b,c".
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')))
        return QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return text;
}

bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. The && chain
    // stops at the first step that fails, and an uncommitted QSaveFile is discarded when it goes
    // out of scope.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

std::vector<PartTotals> Totals(const std::vector<FileResult>& results)
{
    // The std::map keeps rows in ascending order, which is the order the totals come out in. A row
    // that no file reaches is never created, so it is never shown.
    std::map<int, PartTotals> byRow;
    std::map<int, int> kindsInRow; // a both-kinds row is shown only when it adds up two
    for (const FileResult& result : results) {
        const int row = TotalsRow(result.File.FilePart, result.File.FileKind);
        Add(byRow[row], result);
        // Real and planted files of tune and report are added a second time to their part's
        // both-kinds row, and the bit for their kind is set there.
        if (result.File.FilePart != Part::Dev && result.File.FileKind != Kind::Negative) {
            Add(byRow[BothKindsRow(result.File.FilePart)], result);
            kindsInRow[BothKindsRow(result.File.FilePart)] |= 1 << int(result.File.FileKind);
        }
    }
    std::vector<PartTotals> totals;
    for (auto& [row, part] : byRow) {
        // A both-kinds row with only one kind's bit set would repeat that kind's own row number
        // for number, so it is dropped. For example, if every tune file is real, row 3 holds only
        // the Real bit and only row 1 is shown. Rows absent from kindsInRow are dev or single-kind
        // rows and are always kept.
        if (kindsInRow.count(row) && kindsInRow[row] != ((1 << int(Kind::Real)) | (1 << int(Kind::Planted))))
            continue;
        part.Name = TotalsName(row);
        totals.push_back(part);
    }
    return totals;
}

void PrintTable(QTextStream& out, const std::vector<FileResult>& results)
{
    // Negative field widths left-align the text columns and positive ones right-align the numbers;
    // the header uses the same widths as the rows below it.
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10\n")
               .arg(QStringLiteral("part"), -7)
               .arg(QStringLiteral("file"), -28)
               .arg(QStringLiteral("offset"), -8)
               .arg(QStringLiteral("geometry"), -10)
               .arg(QStringLiteral("exact"), -5)
               .arg(QStringLiteral("covered"), 7)
               .arg(QStringLiteral("outside"), 7)
               .arg(QStringLiteral("rank"), 4)
               .arg(QStringLiteral("false above"), 11)
               .arg(QStringLiteral("font, and what is missing"));
    for (const FileResult& result : results) {
        // A file that was not measured gets a single line saying why, with no font rows and no
        // false-find line.
        if (!result.File.Missing.isEmpty() || result.ReadFailed) {
            out << QStringLiteral("%1 %2 not measured: %3\n")
                       .arg(PartName(result.File.FilePart), -7)
                       .arg(result.File.Name.left(28), -28)
                       .arg(result.ReadFailed ? QStringLiteral("the finder could not read it") : result.File.Missing);
            continue;
        }
        // One row per truth font; Rank and FalseAbove show a dash when there was no Best to rank.
        for (const FontResult& font : result.Fonts) {
            const QString shortfall = font.Shortfall();
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10\n")
                       .arg(PartName(result.File.FilePart), -7)
                       .arg(result.File.Name.left(28), -28)
                       .arg(Hex(font.Truth.Offset), -8)
                       .arg(GeometryText(font.Truth.Geometry), -10)
                       .arg(font.Exact ? QStringLiteral("yes") : QStringLiteral("no"), -5)
                       .arg(Percent(font.Covered, font.Truth.Glyphs), 7)
                       .arg(font.Outside, 7)
                       .arg(font.Rank ? QString::number(font.Rank) : QStringLiteral("-"), 4)
                       .arg(font.Best ? QString::number(font.FalseAbove) : QStringLiteral("-"), 11)
                       .arg(font.Truth.Name + (shortfall.isEmpty() ? QString() : QStringLiteral(": ") + shortfall));
        }
        const int falseLikely = result.FalseFindsLikely();
        // The false-find line is printed when the file has likely false finds. It is also printed
        // for every non-negative dev file, so that file's top false score shows even when no find
        // passes LikelyScore.
        if (falseLikely > 0 || (result.File.FileKind != Kind::Negative && result.File.FilePart == Part::Dev)) {
            out << QStringLiteral("%1 %2 false finds above %3: %4 (top score %5)\n")
                       .arg(PartName(result.File.FilePart), -7)
                       .arg(result.File.Name.left(28), -28)
                       .arg(LikelyScore)
                       .arg(falseLikely)
                       .arg(result.TopFalseScore(), 0, 'f', 2);
        }
    }
    // In the false column, each totals row shows the likely false finds, then in brackets the
    // files with any, the top false score, and how many of them were misreads on a font's bytes.
    out << QStringLiteral("\n%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
               .arg(QStringLiteral("totals"), -16)
               .arg(QStringLiteral("files"), 6)
               .arg(QStringLiteral("bytes"), 12)
               .arg(QStringLiteral("fonts"), 6)
               .arg(QStringLiteral("exact"), 13)
               .arg(QStringLiteral("met targets"), 13)
               .arg(QStringLiteral("glyphs covered"), 14)
               .arg(QStringLiteral("outside"), 8)
               .arg(QStringLiteral("false>0.5 (files, top; on fonts)"));
    for (const PartTotals& totals : Totals(results)) {
        // The files column is the measured count; any unmeasured files are reported on their own
        // line below the row.
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                   .arg(totals.Name, -16)
                   .arg(totals.Files - totals.Unmeasured, 6)
                   .arg(totals.Bytes, 12)
                   .arg(totals.Fonts, 6)
                   .arg(QStringLiteral("%1 %2").arg(totals.Exact).arg(Percent(totals.Exact, totals.Fonts), 6), 13)
                   .arg(QStringLiteral("%1 %2").arg(totals.Met).arg(Percent(totals.Met, totals.Fonts), 6), 13)
                   .arg(Percent(totals.Covered, totals.Glyphs), 14)
                   .arg(totals.Outside, 8)
                   .arg(QStringLiteral("%1 (%2, %3; %4)")
                            .arg(totals.FalseLikely)
                            .arg(totals.FilesWithFalseLikely)
                            .arg(totals.TopFalseScore, 0, 'f', 2)
                            .arg(totals.MisreadsLikely));
        if (totals.Unmeasured > 0)
            out << QStringLiteral("%1 %2 files not measured\n").arg(QString(), -16).arg(totals.Unmeasured, 6);
    }
    // Flushed so the whole table reaches the stream's device before returning.
    out.flush();
}

bool WriteJson(const QString& path, const std::vector<FileResult>& results)
{
    QJsonArray files;
    for (const FileResult& result : results) {
        QJsonArray fonts;
        for (const FontResult& font : result.Fonts) {
            QJsonObject object{{QStringLiteral("name"), font.Truth.Name},
                               {QStringLiteral("offset"), qint64(font.Truth.Offset)},
                               {QStringLiteral("layout"), LayoutText(font.Truth.Geometry)},
                               {QStringLiteral("width"), font.Truth.Geometry.WidthPixels()},
                               {QStringLiteral("height"), font.Truth.Geometry.Height},
                               {QStringLiteral("glyphs"), qint64(font.Truth.Glyphs)},
                               {QStringLiteral("exact"), font.Exact},
                               {QStringLiteral("covered"), qint64(font.Covered)},
                               {QStringLiteral("outside"), qint64(font.Outside)},
                               {QStringLiteral("rank"), font.Rank},
                               {QStringLiteral("false_above"), font.FalseAbove},
                               {QStringLiteral("met"), font.Met()}};
            // The best and nearest keys appear only when that find exists, so a reader must treat
            // them as optional.
            if (font.Best)
                object.insert(QStringLiteral("best"), FindObject(*font.Best));
            if (font.Nearest)
                object.insert(QStringLiteral("nearest"), FindObject(*font.Nearest));
            fonts.append(object);
        }
        QJsonArray finds;
        // Labels run parallel to Finds, one label for the find at the same index.
        for (std::size_t i = 0; i < result.Finds.size(); ++i) {
            QJsonObject object = FindObject(result.Finds[i]);
            object.insert(QStringLiteral("label"), LabelName(result.Labels[i]));
            finds.append(object);
        }
        // The missing key reads unreadable for a file the finder could not read. Otherwise it
        // holds the file's own Missing text, which is empty for a measured file.
        files.append(QJsonObject{{QStringLiteral("name"), result.File.Name},
                                 {QStringLiteral("path"), result.File.Path},
                                 {QStringLiteral("part"), PartName(result.File.FilePart)},
                                 {QStringLiteral("kind"), KindName(result.File.FileKind)},
                                 {QStringLiteral("size"), qint64(result.File.Size)},
                                 {QStringLiteral("missing"), result.ReadFailed ? QStringLiteral("unreadable")
                                                                               : result.File.Missing},
                                 {QStringLiteral("fonts"), fonts},
                                 {QStringLiteral("finds"), finds}});
    }
    QJsonArray totals;
    for (const PartTotals& part : Totals(results)) {
        totals.append(QJsonObject{{QStringLiteral("name"), part.Name},
                                  {QStringLiteral("files"), part.Files - part.Unmeasured},
                                  {QStringLiteral("unmeasured"), part.Unmeasured},
                                  {QStringLiteral("bytes"), qint64(part.Bytes)},
                                  {QStringLiteral("fonts"), part.Fonts},
                                  {QStringLiteral("exact"), part.Exact},
                                  {QStringLiteral("met"), part.Met},
                                  {QStringLiteral("glyphs"), qint64(part.Glyphs)},
                                  {QStringLiteral("covered"), qint64(part.Covered)},
                                  {QStringLiteral("outside"), qint64(part.Outside)},
                                  {QStringLiteral("false_likely"), part.FalseLikely},
                                  {QStringLiteral("misreads_likely"), part.MisreadsLikely},
                                  {QStringLiteral("top_false_score"), part.TopFalseScore}});
    }
    // The thresholds go into the document so a reader knows which cut-offs the counts were made
    // with.
    const QJsonObject root{{QStringLiteral("likely_score"), LikelyScore},
                           {QStringLiteral("covered_share"), CoveredShare},
                           {QStringLiteral("totals"), totals},
                           {QStringLiteral("files"), files}};
    return WriteWhole(path, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

bool WriteCsv(const QString& prefix, const std::vector<FileResult>& results)
{
    // Each find's features too, for the score's fit (tools/fitfontscore.py).
    QByteArray finds = "part,kind,file,offset,layout,width,height,glyphs,score,label";
    // Adds one column per finder feature, named in FontFeatures index order; each row below
    // appends its Values in that same order.
    for (int feature = 0; feature < FontFeatures::Count; ++feature)
        finds += ',' + QByteArray(FontFeatures::Name(static_cast<FontFeatures::Index>(feature)).data());
    finds += '\n';
    QByteArray fonts = "part,kind,file,name,offset,layout,width,height,glyphs,exact,covered,outside,rank,"
                       "false_above,met\n";
    for (const FileResult& result : results) {
        // Part, kind and the quoted path, shared as the first three columns of both CSV files.
        const QString file = QStringLiteral("%1,%2,%3").arg(PartName(result.File.FilePart),
                                                            KindName(result.File.FileKind), Csv(result.File.Path));
        for (std::size_t i = 0; i < result.Finds.size(); ++i) {
            const FoundFont& find = result.Finds[i];
            // One arg() for all: a path may hold "%3" (a Debian epoch, escaped).
            finds += QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8")
                         .arg(file, QString::number(find.Offset), LayoutText(find.Geometry),
                              QString::number(find.Geometry.WidthPixels()), QString::number(find.Geometry.Height),
                              QString::number(find.Glyphs), QString::number(find.Score, 'f', 4),
                              LabelName(result.Labels[i]))
                         .toUtf8();
            // Each feature value gets five decimals; the score column before them uses four.
            for (const double value : find.Features.Values)
                finds += ',' + QByteArray::number(value, 'f', 5);
            finds += '\n';
        }
        for (const FontResult& font : result.Fonts) {
            // Booleans are written as 0 or 1, and a font without Best keeps rank 0, as in the
            // struct.
            fonts += QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13\n")
                         .arg(file, Csv(font.Truth.Name), QString::number(font.Truth.Offset),
                              LayoutText(font.Truth.Geometry), QString::number(font.Truth.Geometry.WidthPixels()),
                              QString::number(font.Truth.Geometry.Height), QString::number(font.Truth.Glyphs),
                              QString::number(int(font.Exact)), QString::number(font.Covered),
                              QString::number(font.Outside), QString::number(font.Rank),
                              QString::number(font.FalseAbove), QString::number(int(font.Met())))
                         .toUtf8();
        }
    }
    // The fonts file is written only if the finds file was; either failure returns false.
    return WriteWhole(prefix + QStringLiteral("-finds.csv"), finds)
        && WriteWhole(prefix + QStringLiteral("-fonts.csv"), fonts);
}

} // namespace kavrel::corpus
