// Prints how well the font finder finds the fonts of the corpus, part by
// part, and writes the same as data to fit on.
#include "corpusfile.h"
#include "extentdata.h"
#include "negativecorpus.h"
#include "plantedcorpus.h"
#include "recall.h"
#include "recalltable.h"
#include "sourcefonts.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

using namespace kavrel::corpus;

// Gathers the corpus from truth lists, planted fonts and negatives, keeps the chosen parts, and
// scans every file on a pool of threads. It then prints the table and writes any requested JSON,
// CSV or extent data. Exit code 2 means bad input and 1 means a failed write.
int main(int argc, char* argv[])
{
    // Fonts are rendered for the planted corpus; no screen is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The font finder's recall on the corpus."));
    parser.addHelpOption();
    const QCommandLineOption cache(QStringLiteral("cache"), QStringLiteral("The folder fetch.py fills."),
                                   QStringLiteral("folder"), DefaultCacheFolder());
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("A truth list of real files (repeatable; default every "
                                                 "tests/corpus/realfirmware-*.json)."),
                                  QStringLiteral("file"));
    const QCommandLineOption machine(QStringLiteral("machine"),
                                     QStringLiteral("A folder whose files are negatives (repeatable; default /usr/bin "
                                                    "and /usr/lib)."),
                                     QStringLiteral("folder"));
    const QCommandLineOption noPlanted(QStringLiteral("no-planted"), QStringLiteral("Leave out the planted fonts."));
    const QCommandLineOption noNegatives(QStringLiteral("no-negatives"), QStringLiteral("Leave out the negatives."));
    // The value is read with toUInt below, so text that is not a number becomes seed 0.
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("The planted corpus's seed."),
                                  QStringLiteral("number"), QStringLiteral("23"));
    const QCommandLineOption keep(QStringLiteral("keep"),
                                  QStringLiteral("Write the planted images and made negatives here, with their truth "
                                                 "list planted.json, instead of a temporary folder."),
                                  QStringLiteral("folder"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Write every font and find as JSON."),
                                  QStringLiteral("file"));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("Write PREFIX-fonts.csv and PREFIX-finds.csv."),
                                 QStringLiteral("prefix"));
    const QCommandLineOption everyCandidate(
        QStringLiteral("every-candidate"),
        QStringLiteral("List every candidate the scan looked at, also those scoring low or covered by a better one: "
                       "the data the score is fitted on (tools/fitfontscore.py); the totals then count them all."));
    const QCommandLineOption part(QStringLiteral("part"),
                                  QStringLiteral("Measure only the files of this part: dev, tune or report "
                                                 "(repeatable; default all)."),
                                  QStringLiteral("name"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("Scan this many files at once, each on one thread (default 4)."),
                                  QStringLiteral("count"), QStringLiteral("4"));
    const QCommandLineOption extents(
        QStringLiteral("extents"),
        QStringLiteral("Write the ends each found font's run could have, with their features, for the tune part and "
                       "the development set: the data the extent model is fitted on (tools/fitrunextent.py)."),
        QStringLiteral("file"));
    parser.addOptions({cache, list, machine, noPlanted, noNegatives, seed, keep, json, csv, everyCandidate, part, jobs, extents});
    parser.process(app);
    QTextStream err(stderr);
    QElapsedTimer clock;
    clock.start();

    QStringList lists = parser.values(list);
    // Without --list, every realfirmware-*.json in the corpus folder is read, in name order.
    if (lists.isEmpty()) {
        const QDir folder(QStringLiteral(KAVREL_CORPUS_FOLDER));
        for (const QString& name : folder.entryList({QStringLiteral("realfirmware-*.json")}, QDir::Files, QDir::Name))
            lists << folder.filePath(name);
        // The development set first: its rows are the ones read most.
        std::stable_partition(lists.begin(), lists.end(),
                              [](const QString& path) { return path.endsWith(QLatin1String("-dev.json")); });
    }
    QList<CorpusFile> files;
    for (const QString& path : lists) {
        const QList<CorpusFile> listed = LoadTruthList(path, parser.value(cache));
        // A list that yields no files (unreadable, not JSON, or empty) ends the run rather than
        // quietly shrinking the corpus.
        if (listed.isEmpty()) {
            err << QStringLiteral("%1 lists no files\n").arg(path);
            return 2;
        }
        files += listed;
    }

    // The temporary folder lives until main returns, so planted and made files stay readable
    // through the scan and are removed afterwards; with --keep they stay.
    QTemporaryDir temporary;
    const QString madeFolder = parser.isSet(keep) ? parser.value(keep) : temporary.path();
    if (!QDir().mkpath(madeFolder)) {
        err << QStringLiteral("cannot make %1\n").arg(madeFolder);
        return 2;
    }
    if (!parser.isSet(noPlanted)) {
        const QList<CorpusFile> planted = PlantCorpus(AllSourceFonts(), madeFolder, parser.value(seed).toUInt());
        // The planted truth list is written only with --keep, since a temporary folder's copy
        // would vanish with it; failing to write it only warns.
        if (parser.isSet(keep) && !WriteTruthList(QDir(madeFolder).filePath(QStringLiteral("planted.json")), planted))
            err << QStringLiteral("could not write planted.json\n");
        files += planted;
    }
    if (!parser.isSet(noNegatives)) {
        // The made negatives go into the same folder as the planted images.
        files += MadeNegatives(madeFolder);
        const QStringList folders = parser.isSet(machine)
            ? parser.values(machine)
            : QStringList{QStringLiteral("/usr/bin"), QStringLiteral("/usr/lib")};
        // Packages that carry truth fonts are gathered so their installed files are kept out of
        // the machine negatives; this must come after the real and planted files are added.
        QStringList packages;
        for (const CorpusFile& file : files) {
            if (!file.Package.isEmpty() && !file.Fonts.isEmpty() && !packages.contains(file.Package))
                packages << file.Package;
        }
        files += MachineFiles(folders, InstalledFiles(packages));
    }

    // The part filter runs after every source is gathered, so it applies alike to real, planted
    // and negative files; an unknown part name ends the run.
    if (parser.isSet(part)) {
        QList<Part> parts;
        for (const QString& name : parser.values(part)) {
            const std::optional<Part> named = PartFromName(name);
            if (!named) {
                err << QStringLiteral("no part %1: dev, tune or report\n").arg(name);
                return 2;
            }
            parts << *named;
        }
        files.removeIf([&](const CorpusFile& file) { return !parts.contains(file.FilePart); });
    }
    // A jobs value of 0, or one that is not a number, becomes 1.
    const unsigned jobCount = std::max(1u, parser.value(jobs).toUInt());

    err << QStringLiteral("%1 files ready in %2 s\n").arg(files.size()).arg(clock.elapsed() / 1000.0) << Qt::flush;
    clock.restart();
    // Files are scanned side by side, each on one thread: most are far
    // smaller than what a scan on every core pays for its threads.
    const kavrel::FontScanKeep finds = parser.isSet(everyCandidate) ? kavrel::FontScanKeep::Every : kavrel::FontScanKeep::Likely;
    // Results are indexed like files, so each thread writes only the slots it claimed, and the
    // output keeps file order whichever thread finishes first.
    std::vector<FileResult> results(static_cast<std::size_t>(files.size()));
    std::atomic<qsizetype> next = 0;
    std::atomic<qsizetype> done = 0;
    std::mutex errMutex;
    const auto work = [&] {
        // Each pass claims the next unclaimed index atomically; an index past the end stops that
        // thread.
        for (qsizetype i = next++; i < files.size(); i = next++) {
            const CorpusFile& file = files[i];
            // Files already marked Missing are not scanned but are still evaluated with no finds,
            // so they still reach the table; each scan is given one thread.
            results[static_cast<std::size_t>(i)] = file.Missing.isEmpty() ? ScanAndEvaluate(file, finds, 1) : Evaluate(file, {});
            // Progress is printed every thousand files; the mutex keeps lines from two threads
            // from mixing.
            if (++done % 1000 == 0) {
                const std::lock_guard lock(errMutex);
                err << QStringLiteral("%1 of %2 files\n").arg(done.load()).arg(files.size()) << Qt::flush;
            }
        }
    };
    {
        // jobCount − 1 helper threads and the main thread share the work; leaving this block joins
        // the jthreads, so every result is written before the table is printed.
        std::vector<std::jthread> helpers;
        for (unsigned i = 1; i < jobCount; ++i)
            helpers.emplace_back(work);
        work();
    }
    err << QStringLiteral("scanned in %1 s\n").arg(clock.elapsed() / 1000.0) << Qt::flush;
    QTextStream out(stdout);
    PrintTable(out, results);

    // The outputs are written in this order, and the first failure ends the run, leaving the later
    // ones unwritten.
    if (parser.isSet(json) && !WriteJson(parser.value(json), results)) {
        err << QStringLiteral("could not write %1\n").arg(parser.value(json));
        return 1;
    }
    if (parser.isSet(csv) && !WriteCsv(parser.value(csv), results)) {
        err << QStringLiteral("could not write %1-*.csv\n").arg(parser.value(csv));
        return 1;
    }
    if (parser.isSet(extents) && !WriteExtentData(parser.value(extents), results)) {
        err << QStringLiteral("could not write %1\n").arg(parser.value(extents));
        return 1;
    }
    return 0;
}
