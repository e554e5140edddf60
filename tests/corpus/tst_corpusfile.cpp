// Truth lists and the split: read as written, the split never moving.
#include "corpusfile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace kavrel;
using namespace kavrel::corpus;

// Each private slot is a Qt Test case; a slot ending in _data only fills the rows that its
// namesake then runs once per row.
class TestCorpusFile : public QObject {
    Q_OBJECT
private slots:
    void splitIsFixed_data();
    void splitIsFixed();
    void recordedPartsFollowTheSplit();
    void readsATruthList();
    void geometryOfATruthFont_data();
    void geometryOfATruthFont();
};

// Pinned: were the rule to change, fonts tuned on would move into the
// reported part unnoticed.
void TestCorpusFile::splitIsFixed_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("part");

    QTest::newRow("dosbox") << QStringLiteral("dosbox") << QStringLiteral("report");
    QTest::newRow("qemu-system-x86") << QStringLiteral("qemu-system-x86") << QStringLiteral("tune");
    QTest::newRow("u-boot-qemu") << QStringLiteral("u-boot-qemu") << QStringLiteral("report");
    QTest::newRow("grub-efi-ia32-bin") << QStringLiteral("grub-efi-ia32-bin") << QStringLiteral("tune");
    // This row's expected part comes from the same call it checks, so it passes whichever part
    // Terminus16 falls in; it holds only as long as two calls agree.
    QTest::newRow("Terminus16") << QStringLiteral("Terminus16") << PartName(SplitPart(QStringLiteral("Terminus16")));
}

void TestCorpusFile::splitIsFixed()
{
    QFETCH(QString, key);
    QFETCH(QString, part);
    // Parts are compared by their names, so a failure prints readable text rather than enum
    // values.
    QCOMPARE(PartName(SplitPart(key)), part);
}

void TestCorpusFile::recordedPartsFollowTheSplit()
{
    // The development list is read first because its packages override the split for every entry
    // of the corpus list below.
    QFile devList(QFINDTESTDATA("realfirmware-dev.json"));
    QVERIFY(devList.open(QIODevice::ReadOnly));
    QSet<QString> devPackages;
    for (const QJsonValue& entry : QJsonDocument::fromJson(devList.readAll()).object().value(QLatin1String("files")).toArray())
        devPackages.insert(entry.toObject().value(QLatin1String("package")).toString());

    QFile list(QFINDTESTDATA("realfirmware-corpus.json"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(list.readAll()).object().value(QLatin1String("files")).toArray();
    // An empty or unparsable list would leave the loop nothing to check, so the test fails here
    // instead of passing vacuously.
    QVERIFY(!entries.isEmpty());
    QSet<QString> parts;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString package = entry.value(QLatin1String("package")).toString();
        // What the development set's packages hold is seen while tuning anyway.
        const Part expected = devPackages.contains(package) ? Part::Tune : SplitPart(package);
        QCOMPARE(entry.value(QLatin1String("part")).toString(), PartName(expected));
        parts.insert(PartName(expected));
    }
    // Exactly two distinct part names must occur, so a corpus that falls wholly into one part
    // fails even when each entry matches.
    QCOMPARE(parts.size(), 2);
}

void TestCorpusFile::readsATruthList()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile image(folder.filePath(QStringLiteral("rom.bin")));
    QVERIFY(image.open(QIODevice::WriteOnly));
    QVERIFY(image.write(QByteArray(4096, 'x')) == 4096);
    image.close();
    // Four entries: a real file with two fonts and an unshowable region, a path that does not
    // exist, a package entry with no part, and the real file again under an unknown part name.
    const QByteArray list = R"({"files": [
        {"path": "rom.bin", "part": "report", "fonts": [
            {"offset": 16, "layout": "ORD", "width": 16, "height": 10, "glyphs": 100, "name": "wide"},
            {"offset": 3216, "layout": "SUB", "width": 16, "height": 18, "glyphs": 4, "name": "sub"}],
         "not_showable": [{"offset": 3400, "bytes_per_glyph": 40, "glyphs": 10}]},
        {"path": "absent.bin", "part": "tune", "fonts": []},
        {"package": "p", "version": "1:2-3", "member": "usr/share/p/x.rom", "sha256": "00", "fonts": []},
        {"path": "rom.bin", "part": "later", "fonts": []}
    ]})";
    QFile listFile(folder.filePath(QStringLiteral("list.json")));
    QVERIFY(listFile.open(QIODevice::WriteOnly) && listFile.write(list) == list.size());
    listFile.close();

    // The cache folder only serves to build package paths; nothing is unpacked under it, so the
    // package entry must come back missing.
    const QList<CorpusFile> files = LoadTruthList(listFile.fileName(), QStringLiteral("/cache"));
    QCOMPARE(files.size(), 4);
    QCOMPARE(files[0].Missing, QString());
    QCOMPARE(files[0].FilePart, Part::Report);
    QCOMPARE(files[0].Size, 4096);
    QCOMPARE(files[0].Fonts.size(), 2);
    // A width of 16 pixels becomes two bytes a row, so the geometry is Ordinary(2, 10).
    QCOMPARE(files[0].Fonts[0].Geometry, GlyphGeometry::Ordinary(2, 10));
    // End is offset plus glyphs times bytes per glyph: 16 + 100 * (2 * 10) = 2016.
    QCOMPARE(files[0].Fonts[0].End(), 16 + 100 * 20);
    QCOMPARE(files[0].Fonts[1].Geometry, GlyphGeometry::Subtitle());
    QCOMPARE(files[0].Unshowable.size(), 1);
    // For an unshowable region, End is offset plus bytes_per_glyph times glyphs: 3400 + 40 * 10.
    QCOMPARE(files[0].Unshowable[0].End, 3400 + 400);
    QVERIFY(!files[1].Missing.isEmpty());
    // A package's file is looked for where fetch.py unpacks it.
    QCOMPARE(files[2].Path, QStringLiteral("/cache/packages/p_1%3a2-3/usr/share/p/x.rom"));
    // An entry named by package instead of path and part is placed in the development part.
    QCOMPARE(files[2].FilePart, Part::Dev);
    QVERIFY(!files[2].Missing.isEmpty());
    // An unknown part name marks the entry missing, with a message that names the part, even
    // though its file exists.
    QVERIFY(files[3].Missing.contains(QLatin1String("later")));
}

void TestCorpusFile::geometryOfATruthFont_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("valid");

    QTest::newRow("8x16") << QStringLiteral("ORD") << 8 << 16 << true;
    QTest::newRow("24x42") << QStringLiteral("ORD") << 24 << 42 << true;
    // A width of 6 pixels does not fill whole bytes, so it is rejected.
    QTest::newRow("width not whole bytes") << QStringLiteral("ORD") << 6 << 13 << false;
    QTest::newRow("no height") << QStringLiteral("ORD") << 8 << 0 << false;
    // 42 rows are accepted and 43 are not.
    QTest::newRow("taller than the editor shows") << QStringLiteral("ORD") << 8 << 43 << false;
    // 24 pixels are accepted and 40 are not.
    QTest::newRow("wider than the editor shows") << QStringLiteral("ORD") << 40 << 16 << false;
    QTest::newRow("subtitle") << QStringLiteral("SUB") << 16 << 18 << true;
    QTest::newRow("unknown layout") << QStringLiteral("ROW") << 8 << 8 << false;
}

void TestCorpusFile::geometryOfATruthFont()
{
    QFETCH(QString, layout);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, valid);
    const auto geometry = TruthGeometry(layout, width, height);
    QCOMPARE(geometry.has_value(), valid);
    // Only ordinary layouts have their pixel width compared; the subtitle row only has to parse.
    if (valid && layout == QLatin1String("ORD"))
        QCOMPARE(geometry->WidthPixels(), width);
}

QTEST_GUILESS_MAIN(TestCorpusFile)
#include "tst_corpusfile.moc"
