// The negatives: each machine file once, no font files, the made ones there.
#include "negativecorpus.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace kavrel;
using namespace kavrel::corpus;

namespace {

// True only when the file opened and all bytes were written; an empty array still gives a
// zero-length file.
bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestNegativeCorpus : public QObject {
    Q_OBJECT
private slots:
    void takesEachMachineFileOnce();
    void makesEachKindOfNegative();
    void splitsMadeNegativesByNameWhereverMade();
};

void TestNegativeCorpus::takesEachMachineFileOnce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // This makes both lib and lib/sub in one call.
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("lib/sub")));
    const QString program = folder.filePath(QStringLiteral("lib/program"));
    QVERIFY(Write(program, QByteArray(100, 'p')));
    QVERIFY(Write(folder.filePath(QStringLiteral("lib/sub/library.so")), QByteArray(200, 'l')));
    // A console font file, named as one, is expected to be left out of the negatives.
    QVERIFY(Write(folder.filePath(QStringLiteral("lib/sub/console.psf.gz")), QByteArray(300, 'f')));
    // An empty file is expected to be left out.
    QVERIFY(Write(folder.filePath(QStringLiteral("lib/empty")), QByteArray()));
    // This file is passed to MachineFiles as an exclusion, so it must not appear.
    QVERIFY(Write(folder.filePath(QStringLiteral("lib/emulator")), QByteArray(400, 'e')));
    // A hard link to program whose name sorts last; it is the same file under a second name and
    // must not be taken twice.
    QVERIFY(::link(QFile::encodeName(program).constData(),
                   QFile::encodeName(folder.filePath(QStringLiteral("lib/zz-hard-link"))).constData()) == 0);
    // A symbolic link to program, also expected to be left out.
    QVERIFY(QFile::link(program, folder.filePath(QStringLiteral("lib/symbolic-link"))));

    const QList<CorpusFile> files = MachineFiles({folder.filePath(QStringLiteral("lib"))},
                                                 {folder.filePath(QStringLiteral("lib/emulator"))});
    QStringList names;
    for (const CorpusFile& file : files) {
        names << file.Name;
        QCOMPARE(file.FileKind, Kind::Negative);
        QVERIFY(file.Fonts.isEmpty());
        QVERIFY(file.FilePart == Part::Tune || file.FilePart == Part::Report);
    }
    // Only these two names remain, in this order; every other file written above is dropped.
    QCOMPARE(names, (QStringList{QStringLiteral("program"), QStringLiteral("library.so")}));
    // Size is the byte count written for library.so.
    QCOMPARE(files[1].Size, 200);
}

void TestNegativeCorpus::makesEachKindOfNegative()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QList<CorpusFile> files = MadeNegatives(folder.path());
    QSet<QString> names;
    for (const CorpusFile& file : files) {
        QVERIFY2(file.Missing.isEmpty(), qPrintable(file.Missing));
        // Each made file must be larger than 4096 bytes, and its recorded size must equal the size
        // on disk.
        QVERIFY2(file.Size > 4096, qPrintable(file.Name));
        QCOMPARE(QFileInfo(file.Path).size(), file.Size);
        names.insert(file.Name);
    }
    for (const char* name : {"text UTF-8 English", "text UTF-16LE English", "zlib of code", "pointers64 kernel",
                             "pointers32", "offsets16", "floats", "doubles", "records", "counters 16"})
        QVERIFY2(names.contains(QString::fromLatin1(name)), name);
    // Legacy encodings come from ICU; Debian's Qt has it.
    QVERIFY(names.contains(QStringLiteral("text KOI8-R ru")));
    QVERIFY(names.contains(QStringLiteral("text Shift_JIS ja")));
}

void TestNegativeCorpus::splitsMadeNegativesByNameWhereverMade()
{
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());
    // Two separate folders show that the name and part of each made file do not depend on where it
    // is written.
    const QList<CorpusFile> here = MadeNegatives(first.path());
    const QList<CorpusFile> there = MadeNegatives(second.path());
    QCOMPARE(here.size(), there.size());
    bool bothParts[2] = {false, false};
    for (qsizetype i = 0; i < here.size(); ++i) {
        QCOMPARE(here[i].Name, there[i].Name);
        QCOMPARE(here[i].FilePart, SplitPart(here[i].Name));
        QCOMPARE(there[i].FilePart, here[i].FilePart);
        // The index is 0 for the tune part and 1 for the report part.
        bothParts[here[i].FilePart == Part::Report] = true;
    }
    QVERIFY2(bothParts[0] && bothParts[1], "the made negatives fall into both parts");
}

QTEST_GUILESS_MAIN(TestNegativeCorpus)
#include "tst_negativecorpus.moc"
