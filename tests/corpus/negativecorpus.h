#pragma once

#include "corpusfile.h"

#include <QSet>
#include <QStringList>

namespace kavrel::corpus {

// Every regular file under `folders` (each once, whatever links lead to it),
// as negatives: no font the editor could show is known to be in them.
// Font files themselves are left out, and so is every path in `holdingFonts`.
QList<CorpusFile> MachineFiles(const QStringList& folders, const QSet<QString>& holdingFonts = {});

// The files the machine has installed from `packages`: a package known to
// carry a font in one file may well carry it in others.
QSet<QString> InstalledFiles(const QStringList& packages);

// Writes negatives made at test time into `folder`: the machine's texts in
// several encodings, compressed streams, and tables of pointers, offsets,
// floats and records.
QList<CorpusFile> MadeNegatives(const QString& folder);

} // namespace kavrel::corpus
