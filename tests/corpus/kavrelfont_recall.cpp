// Prints how well the font finder finds the fonts of the corpus, part by
// part, and writes the same as data to fit on.
#include "corpusfile.h"
#include "recall.h"
#include "recalltable.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

using namespace kavrel::corpus;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The font finder's recall on the corpus."));
    parser.addHelpOption();
    const QCommandLineOption cache(QStringLiteral("cache"), QStringLiteral("The folder fetch.py fills."),
                                   QStringLiteral("folder"), DefaultCacheFolder());
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("A truth list of real files (repeatable; default every "
                                                 "tests/corpus/realfirmware-*.json)."),
                                  QStringLiteral("file"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Write every font and find as JSON."),
                                  QStringLiteral("file"));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("Write PREFIX-fonts.csv and PREFIX-finds.csv."),
                                 QStringLiteral("prefix"));
    parser.addOptions({cache, list, json, csv});
    parser.process(app);

    QStringList lists = parser.values(list);
    if (lists.isEmpty()) {
        const QDir folder(QStringLiteral(KAVREL_CORPUS_FOLDER));
        for (const QString& name : folder.entryList({QStringLiteral("realfirmware-*.json")}, QDir::Files, QDir::Name))
            lists << folder.filePath(name);
    }

    QList<CorpusFile> files;
    for (const QString& path : lists) {
        const QList<CorpusFile> listed = LoadTruthList(path, parser.value(cache));
        if (listed.isEmpty()) {
            QTextStream(stderr) << QStringLiteral("%1 lists no files\n").arg(path);
            return 2;
        }
        files += listed;
    }

    QTextStream out(stdout);
    std::vector<FileResult> results;
    for (const CorpusFile& file : files)
        results.push_back(file.Missing.isEmpty() ? ScanAndEvaluate(file) : Evaluate(file, {}));
    PrintTable(out, results);

    if (parser.isSet(json) && !WriteJson(parser.value(json), results)) {
        QTextStream(stderr) << QStringLiteral("could not write %1\n").arg(parser.value(json));
        return 1;
    }
    if (parser.isSet(csv) && !WriteCsv(parser.value(csv), results)) {
        QTextStream(stderr) << QStringLiteral("could not write %1-*.csv\n").arg(parser.value(csv));
        return 1;
    }
    return 0;
}
