#pragma once

#include "recall.h"

#include <QString>
#include <QTextStream>

#include <vector>

namespace kavrel::corpus {

// What one part of the corpus adds up to.
struct PartTotals {
    QString Name;
    int Files = 0;
    int Unmeasured = 0; // files not fetched or not readable
    std::int64_t Bytes = 0;
    int Fonts = 0;
    int Exact = 0;
    int Met = 0;
    std::int64_t Glyphs = 0;
    std::int64_t Covered = 0;
    std::int64_t Outside = 0;
    int FalseLikely = 0;         // false finds above LikelyScore
    int MisreadsLikely = 0;      // of them, on a font's bytes at another geometry or off its grid
    int FilesWithFalseLikely = 0;
    double TopFalseScore = 0;
};

// Totals for the development set, the fonts of the tune and report parts,
// and the negatives of each, in that order; parts without files left out.
std::vector<PartTotals> Totals(const std::vector<FileResult>& results);

// The table a person reads: each font with how it was found, each file with
// false finds above LikelyScore or that could not be measured, then the totals.
void PrintTable(QTextStream& out, const std::vector<FileResult>& results);

// The same as data to fit on: every truth font and every find with its label.
bool WriteJson(const QString& path, const std::vector<FileResult>& results);
// One row a find and one row a truth font: PREFIX-finds.csv, PREFIX-fonts.csv.
bool WriteCsv(const QString& prefix, const std::vector<FileResult>& results);

} // namespace kavrel::corpus
