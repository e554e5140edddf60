// The PCF reader against Debian's installed X fonts, with pcf2bdf (an
// independent reader) as the oracle, against every layout bdftopcf can
// write, and against files cut or damaged to break it.

#include "support/testfiles.h"
#include "support/toolrun.h"

#include "pictures/formats/bdf.h"
#include "pictures/formats/pcf.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace kavrel;

namespace {

const QString MiscFonts = QStringLiteral("/usr/share/fonts/X11/misc/");

struct Placed {
    GlyphBitmap Bitmap;
    int Left = 0;
    int Bottom = 0;
    bool operator==(const Placed&) const = default;
};

// Each character's glyph with where it sits, as a font file gives it.
std::map<char32_t, Placed> ByCharacter(const FontFile& font)
{
    std::map<char32_t, Placed> glyphs;
    for (const FontGlyph& glyph : font.Glyphs) {
        for (const char32_t character : glyph.Characters)
            glyphs.emplace(character, Placed{glyph.Bitmap, glyph.Left, glyph.Bottom});
    }
    return glyphs;
}

// The program's output; empty, with the reason in `error`, when it failed.
QByteArray Output(const QString& program, const QStringList& arguments, QString* error)
{
    const test::Run run = test::RunTool(program, arguments);
    if (run.Status != 0) {
        *error = program + QStringLiteral(" failed (is it installed?): ") + run.Error;
        return QByteArray();
    }
    return run.OutBytes;
}

// A small PCF made by bdftopcf from a BDF of three glyphs, one of them
// wider than a byte and reaching below the baseline.
QByteArray SmallBdf()
{
    return "STARTFONT 2.1\nFONT -test-tiny-medium-r-normal--10-100-75-75-c-100-iso10646-1\nSIZE 10 75 75\n"
           "FONTBOUNDINGBOX 10 10 0 -2\nSTARTPROPERTIES 4\nFONT_ASCENT 8\nFONT_DESCENT 2\n"
           "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS 3\n"
           "STARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 10 0\nBBX 10 3 0 0\nBITMAP\nFFC0\n8040\nC0C0\nENDCHAR\n"
           "STARTCHAR g\nENCODING 103\nSWIDTH 1000 0\nDWIDTH 10 0\nBBX 3 4 1 -2\nBITMAP\nE0\nA0\n20\nE0\nENDCHAR\n"
           "STARTCHAR Zhe\nENCODING 1046\nSWIDTH 1000 0\nDWIDTH 10 0\nBBX 5 2 2 5\nBITMAP\nA8\n70\nENDCHAR\n"
           "ENDFONT\n";
}

} // namespace

class PcfTest : public QObject {
    Q_OBJECT

private slots:
    void readsDebianFontsAsPcf2BdfDoes_data();
    void readsDebianFontsAsPcf2BdfDoes();
    void readsEveryLayoutBdfToPcfWrites_data();
    void readsEveryLayoutBdfToPcfWrites();
    void namesTheFace();
    void refusesDamagedFiles_data();
    void refusesDamagedFiles();
    void everyCutIsRefusedOrReadWhole();

private:
    QByteArray SmallPcf(const QStringList& options = {});
    QTemporaryDir m_folder;
};

QByteArray PcfTest::SmallPcf(const QStringList& options)
{
    const QString bdf = m_folder.filePath(QStringLiteral("tiny.bdf"));
    const QString pcf = m_folder.filePath(QStringLiteral("tiny.pcf"));
    if (!test::WriteFileBytes(bdf, SmallBdf()))
        return QByteArray();
    QString error;
    Output(QStringLiteral("bdftopcf"), options + QStringList{QStringLiteral("-o"), pcf, bdf}, &error);
    return error.isEmpty() ? test::FileBytes(pcf) : QByteArray();
}

void PcfTest::readsDebianFontsAsPcf2BdfDoes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("leastGlyphs");
    // Terminus (xfonts-terminus) in Unicode and in a code page, and the X
    // misc fonts (xfonts-base): Unicode, Latin-1, KOI8-R.
    QTest::newRow("Terminus 8x16 Unicode") << QStringLiteral("ter-u16n_unicode.pcf.gz") << 1000;
    QTest::newRow("Terminus 8x16 bold KOI8-R") << QStringLiteral("ter-u16b_koi8-r.pcf.gz") << 200;
    QTest::newRow("Terminus 16x32") << QStringLiteral("ter-u32n_unicode.pcf.gz") << 1000;
    QTest::newRow("misc-fixed 6x13 Unicode") << QStringLiteral("6x13.pcf.gz") << 1000;
    QTest::newRow("misc-fixed 10x20 KOI8-R") << QStringLiteral("10x20-KOI8-R.pcf.gz") << 200;
    QTest::newRow("misc-fixed 5x8 Latin-1") << QStringLiteral("5x8-ISO8859-1.pcf.gz") << 190;
}

void PcfTest::readsDebianFontsAsPcf2BdfDoes()
{
    QFETCH(QString, file);
    QFETCH(int, leastGlyphs);
    const QString path = MiscFonts + file;
    QVERIFY2(QFile::exists(path), qPrintable(path + QStringLiteral(" is missing: install xfonts-base and xfonts-terminus")));
    QString error;
    const std::optional<FontFile> pcf = LoadFontFile(path, CharacterMap(), &error);
    QVERIFY2(pcf, qPrintable(error));
    QCOMPARE(pcf->Format, QStringLiteral("PCF"));

    const QString unpacked = m_folder.filePath(QStringLiteral("font.pcf"));
    QVERIFY(test::WriteFileBytes(unpacked, Output(QStringLiteral("gzip"), {QStringLiteral("-dc"), path}, &error)));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QByteArray bdfText = Output(QStringLiteral("pcf2bdf"), {unpacked}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const std::optional<FontFile> bdf = ReadBdf(bdfText, &error);
    QVERIFY2(bdf, qPrintable(error));

    const auto read = ByCharacter(*pcf);
    const auto expected = ByCharacter(*bdf);
    QVERIFY2(std::ssize(expected) >= leastGlyphs, qPrintable(QString::number(expected.size())));
    QCOMPARE(read.size(), expected.size());
    QCOMPARE(pcf->Ascent, bdf->Ascent);
    QCOMPARE(pcf->Height, bdf->Height);
    for (const auto& [character, glyph] : expected) {
        const auto found = read.find(character);
        QVERIFY2(found != read.end(), qPrintable(QString::number(character, 16)));
        // pcf2bdf writes each glyph's ink box; the reader keeps the stored
        // box, which may hold blank rows and columns around it: compare
        // where each ink pixel sits against the pen and the baseline.
        const auto inkOf = [](const Placed& placed) {
            std::vector<std::pair<int, int>> ink;
            for (int y = 0; y < placed.Bitmap.Height(); ++y)
                for (int x = 0; x < placed.Bitmap.Width(); ++x)
                    if (placed.Bitmap.Pixel(x, y))
                        ink.emplace_back(placed.Left + x, placed.Bottom + placed.Bitmap.Height() - 1 - y);
            return ink;
        };
        QVERIFY2(inkOf(found->second) == inkOf(glyph), qPrintable(QString::number(character, 16)));
    }
}

void PcfTest::readsEveryLayoutBdfToPcfWrites_data()
{
    QTest::addColumn<QStringList>("options");
    // bdftopcf's units of more than a byte in a byte order other than the
    // bit order come out with their rows shuffled; the reader refuses them.
    QTest::addColumn<bool>("readable");
    QTest::newRow("defaults") << QStringList{} << true;
    // -p8 is accepted by bdftopcf and writes blank bitmaps.
    for (const char* pad : {"-p1", "-p2", "-p4"})
        for (const char* unit : {"-u1", "-u2", "-u4"})
            for (const char* bits : {"-m", "-l"})
                for (const char* bytes : {"-M", "-L"}) {
                    const QStringList options{QLatin1String(pad), QLatin1String(unit), QLatin1String(bits), QLatin1String(bytes)};
                    const bool sameOrder = (bits[1] == 'm') == (bytes[1] == 'M');
                    QTest::newRow(qPrintable(options.join(QLatin1Char(' ')))) << options << (sameOrder || unit[2] == '1');
                }
    QTest::newRow("terminal font, compressed metrics") << QStringList{QStringLiteral("-t")} << true;
}

void PcfTest::readsEveryLayoutBdfToPcfWrites()
{
    QFETCH(QStringList, options);
    QFETCH(bool, readable);
    const QByteArray pcf = SmallPcf(options);
    QVERIFY(!pcf.isEmpty());
    QString error;
    const std::optional<FontFile> font = ReadPcf(pcf, &error);
    if (!readable) {
        QVERIFY(!font);
        QVERIFY2(error.contains(QStringLiteral("another byte order than bit order")), qPrintable(error));
        return;
    }
    QVERIFY2(font, qPrintable(error));
    const std::optional<FontFile> source = ReadBdf(SmallBdf(), &error);
    QVERIFY2(source, qPrintable(error));
    const auto read = ByCharacter(*font);
    QCOMPARE(read.size(), std::size_t{3});
    // Without -t the boxes are the BDF's own; with it they may grow to the
    // cell, so compare the ink against pen and baseline.
    for (const auto& [character, glyph] : ByCharacter(*source)) {
        const Placed& got = read.at(character);
        for (int y = -4; y < 12; ++y) {
            for (int x = -2; x < 12; ++x) {
                // Pixels outside a bitmap read as blank.
                const bool want = glyph.Bitmap.Pixel(x - glyph.Left, glyph.Bottom + glyph.Bitmap.Height() - 1 - y);
                const bool have = got.Bitmap.Pixel(x - got.Left, got.Bottom + got.Bitmap.Height() - 1 - y);
                QVERIFY2(want == have, qPrintable(QStringLiteral("U+%1 at %2,%3").arg(character, 4, 16).arg(x).arg(y)));
            }
        }
    }
    QCOMPARE(font->Ascent, 8);
    QCOMPARE(font->Height, 10);
}

void PcfTest::namesTheFace()
{
    QString error;
    const QString unpacked = m_folder.filePath(QStringLiteral("bold.pcf"));
    QVERIFY(test::WriteFileBytes(unpacked, Output(QStringLiteral("gzip"), {QStringLiteral("-dc"), MiscFonts + QStringLiteral("ter-u16b_unicode.pcf.gz")}, &error)));
    const std::optional<FontNames> names = ReadPcfNames(test::FileBytes(unpacked), &error);
    QVERIFY2(names, qPrintable(error));
    QCOMPARE(names->Family, QStringLiteral("Terminus"));
    QCOMPARE(names->Style, QStringLiteral("Bold"));
    QCOMPARE(names->PixelSize, 16);
    QCOMPARE(names->Charset, QStringLiteral("ISO10646-1"));
}

void PcfTest::refusesDamagedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    const QByteArray pcf = SmallPcf();
    QVERIFY(!pcf.isEmpty());
    const auto patched = [&pcf](qsizetype at, const QByteArray& bytes) {
        QByteArray copy = pcf;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    // The directory: count at 4, then 16 bytes a table (type, format, size, offset).
    QTest::newRow("magic only") << pcf.left(4) << "table directory";
    QTest::newRow("no tables") << patched(4, QByteArray(4, '\0')) << "claims 0 tables";
    QTest::newRow("a million tables") << patched(4, QByteArray("\x40\x42\x0f\x00", 4)) << "claims 1000000 tables";
    QTest::newRow("directory cut in its first entry") << pcf.left(20) << "cut short";
    QTest::newRow("directory cut after its first entry") << pcf.left(30) << "outside the file";
    QTest::newRow("table past the end") << patched(8 + 12, QByteArray("\xff\xff\xff\x7f", 4)) << "outside the file";
    QTest::newRow("file cut in the tables") << pcf.left(pcf.size() / 2) << "outside the file";
    // Tables' contents, found through the directory.
    const auto tableOffset = [&pcf](std::uint32_t type) -> qsizetype {
        const int count = static_cast<std::uint8_t>(pcf[4]);
        for (int index = 0; index < count; ++index) {
            const qsizetype entry = 8 + 16 * index;
            if (static_cast<std::uint8_t>(pcf[entry]) == type)
                return static_cast<std::uint8_t>(pcf[entry + 12]) | static_cast<std::uint8_t>(pcf[entry + 13]) << 8 |
                       static_cast<std::uint8_t>(pcf[entry + 14]) << 16;
        }
        return -1;
    };
    const qsizetype properties = tableOffset(1);
    const qsizetype metrics = tableOffset(4);
    const qsizetype bitmaps = tableOffset(8);
    const qsizetype encodings = tableOffset(32);
    QVERIFY(properties > 0 && metrics > 0 && bitmaps > 0 && encodings > 0);
    // Counts and offsets are in the table's order, big-endian here (bdftopcf's default).
    QTest::newRow("properties count huge") << patched(properties + 4, QByteArray("\x7f\xff\xff\xff", 4)) << "properties table is damaged";
    QTest::newRow("property name outside the strings") << patched(properties + 8, QByteArray("\x7f\xff\xff\xff", 4)) << "outside its strings";
    QTest::newRow("metrics count huge") << patched(metrics + 4, QByteArray("\x7f\xff", 2)) << "metrics table is cut short";
    QTest::newRow("metrics of an unknown kind") << patched(metrics + 1, QByteArray("\x07", 1)) << "unknown kind";
    QTest::newRow("bitmap count differs") << patched(bitmaps + 4, QByteArray("\x00\x00\x00\x09", 4)) << "9 bitmaps for 3 glyphs";
    QTest::newRow("bitmap offset outside") << patched(bitmaps + 8, QByteArray("\x7f\xff\xff\x00", 4)) << "outside its table";
    QTest::newRow("encoding points past the glyphs") << patched(encodings + 14, QByteArray("\x00\x63", 2)) << "point to glyph 99";
    QTest::newRow("encoding rows reversed") << patched(encodings + 8, QByteArray("\x00\x09", 2)) << "encodings table is damaged";
    QTest::newRow("unknown charset")
        << [&] {
               QByteArray copy = pcf;
               const qsizetype at = copy.indexOf("ISO10646");
               copy.replace(at, 8, "ADOBEXXX");
               return copy;
           }()
        << "ADOBEXXX-1";
}

void PcfTest::refusesDamagedFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!ReadPcf(file, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// Cut anywhere, the font is refused with a reason, or, where only tables
// the reader does not need (glyph names, widths, accelerators) were cut,
// read whole.
void PcfTest::everyCutIsRefusedOrReadWhole()
{
    const QByteArray pcf = SmallPcf();
    QVERIFY(!pcf.isEmpty());
    QString error;
    const std::optional<FontFile> whole = ReadPcf(pcf, &error);
    QVERIFY2(whole, qPrintable(error));
    int refused = 0;
    for (qsizetype length = 0; length < pcf.size(); ++length) {
        error.clear();
        const std::optional<FontFile> font = ReadPcf(pcf.left(length), &error);
        if (font) {
            QVERIFY2(ByCharacter(*font) == ByCharacter(*whole), qPrintable(QString::number(length)));
        } else {
            QVERIFY2(!error.isEmpty(), qPrintable(QString::number(length)));
            ++refused;
        }
    }
    QVERIFY2(refused > pcf.size() / 2, qPrintable(QString::number(refused)));
}

QTEST_GUILESS_MAIN(PcfTest)
#include "tst_pcf.moc"
