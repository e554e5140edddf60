// kavrelfont-cli export and import of BDF, PSF and C source, checked by the
// tools that read those files: bdftopcf, psfxtable, the C++ compiler, iconv
// for the code page, and a VGA BIOS's own font.

#include "support/testfiles.h"
#include "support/testimage.h"
#include "support/toolrun.h"

#include "core/glyphs/glyphmodel.h"
#include "core/image/imagestream.h"
#include "pictures/charmap.h"
#include "pictures/textpreview.h"

#include <QFile>
#include <QtEndian>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

#include <sys/stat.h>

using namespace kavrel;

namespace {

// A 64 KiB image. Every test starts from the same pattern of this size, and checks against
// PatternBytes(ImageSize, 4) that bytes outside its run were left alone.
constexpr int ImageSize = 64 * 1024;
// Offset of the 8 x 16 run that Geometry8x16 gives; its 256 glyphs of 16 bytes fill 0x1000 to
// 0x2000.
constexpr int RunAt = 0x1000;
// A gzipped PSF console font. The tool imports this path as it is, while the test unpacks a copy
// of its own with zcat.
const QString ConsoleFont = QStringLiteral("/usr/share/consolefonts/CyrSlav-VGA16.psf.gz");
// The same SeaBIOS ROM the checksum tests use; the test that reads it is skipped when it is
// missing.
const QString VgaBios = QStringLiteral("/usr/share/seabios/vgabios-stdvga.bin");

using test::Run;
using test::RunTool;

// Runs the tool whose path the build defines as KAVREL_CLI.
Run Cli(const QStringList& arguments)
{
    return RunTool(QStringLiteral(KAVREL_CLI), arguments);
}

// psfxtable's table: the characters of each glyph.
std::map<char32_t, int> PsfxTable(const QString& psf, QString* error)
{
    // The table is written into a throwaway folder that is removed when the function returns; only
    // the parsed map is kept.
    QTemporaryDir folder;
    const QString table = folder.filePath(QStringLiteral("table.txt"));
    // psfxtable reads the PSF given with -i and writes its Unicode table as text to the file given
    // with -ot.
    const Run run = RunTool(QStringLiteral("psfxtable"), {QStringLiteral("-i"), psf, QStringLiteral("-ot"), table});
    std::map<char32_t, int> glyphs;
    // When psfxtable fails, the map stays empty and its stderr is handed back, so callers check
    // the map's size and print the error.
    if (run.Status != 0) {
        *error = run.Error;
        return glyphs;
    }
    // A table line is a hex glyph number, a tab, then that glyph's characters separated by spaces.
    static const QRegularExpression line(QStringLiteral("^0x([0-9a-f]+)\\t(.*)$"));
    for (const QByteArray& text : test::FileBytes(table).split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromLatin1(text));
        // Lines of any other form are skipped.
        if (!match.hasMatch())
            continue;
        const int glyph = match.captured(1).toInt(nullptr, 16);
        // SkipEmptyParts drops empty pieces from doubled spaces; only single U+ entries are kept.
        for (const QString& code : match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // emplace does not overwrite, so a character listed for two glyphs keeps the first
            // glyph number.
            if (code.startsWith(QStringLiteral("U+")))
                glyphs.emplace(code.mid(2).toUInt(nullptr, 16), glyph);
        }
    }
    return glyphs;
}

// The character iconv gives a byte of a code page.
std::optional<char32_t> IconvCharacter(const QString& page, int code)
{
    // One byte goes in and UTF-32LE comes out, so a byte that maps to one character yields exactly
    // four output bytes.
    QProcess process;
    process.start(QStringLiteral("iconv"), {QStringLiteral("-f"), page, QStringLiteral("-t"), QStringLiteral("UTF-32LE")});
    // The int is cut to its low byte, so callers pass codes from 0 to 255.
    process.write(QByteArray(1, static_cast<char>(code)));
    // Closing stdin ends the input, so iconv can finish.
    process.closeWriteChannel();
    // A timeout of 10 seconds or a nonzero exit gives no character.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return std::nullopt;
    const QByteArray out = process.readAllStandardOutput();
    // Any output other than one UTF-32 unit counts as no answer.
    if (out.size() != 4)
        return std::nullopt;
    return qFromLittleEndian<quint32>(out.constData());
}

QByteArray Unpacked(const QString& packed)
{
    // zcat writes the unpacked file to stdout, which is returned as raw bytes.
    return RunTool(QStringLiteral("zcat"), {packed}).OutBytes;
}

// A BDF as pcf2bdf writes it, read here on its own: each code's ink
// pixels, as columns from the pen and rows above the baseline.
using Ink = std::vector<std::pair<int, int>>;
std::map<int, Ink> BdfInk(const QByteArray& bdf)
{
    std::map<int, Ink> glyphs;
    // code stays -1 until the first ENCODING line is seen.
    int code = -1;
    // row is -1 outside a BITMAP block and counts hex lines inside one; left and bottom are the
    // BBX offsets from the pen.
    int width = 0, height = 0, left = 0, bottom = 0, row = -1;
    Ink ink;
    for (const QByteArray& raw : bdf.split('\n')) {
        // simplified() collapses runs of whitespace, so split(' ') yields clean words.
        const QList<QByteArray> words = raw.simplified().split(' ');
        if (words.first() == "ENCODING") {
            // value(1) returns an empty array, and so a code of 0, when the line has no number.
            code = words.value(1).toInt();
        } else if (words.first() == "BBX" && words.size() == 5) {
            width = words[1].toInt();
            height = words[2].toInt();
            left = words[3].toInt();
            bottom = words[4].toInt();
        } else if (words.first() == "BITMAP") {
            // Starts the rows of a new glyph and drops the ink of the one before.
            row = 0;
            ink.clear();
        } else if (words.first() == "ENDCHAR") {
            // A second glyph with the same ENCODING replaces the first.
            glyphs[code] = ink;
            row = -1;
        } else if (row >= 0) {
            // Each bitmap line is one row in hex, with the leftmost pixel in the top bit of the
            // first byte.
            const QByteArray bits = QByteArray::fromHex(words.first());
            for (int x = 0; x < width; ++x)
                if (static_cast<std::uint8_t>(bits.at(x / 8)) & (0x80 >> (x % 8)))
                    ink.emplace_back(left + x, bottom + height - 1 - row);
            ++row;
        }
    }
    return glyphs;
}

QStringList Geometry8x16()
{
    // --at is read as hex, so 0x1000 is passed as "1000".
    return {QStringLiteral("--at"), QString::number(RunAt, 16), QStringLiteral("--width"), QStringLiteral("8"),
            QStringLiteral("--height"), QStringLiteral("16")};
}

} // namespace

// All tests share one folder for side files. init gives each test function and each data row a
// fresh pattern image in m_file, so each can check that bytes outside its run were left alone.
class CliFontsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void consoleFontLandsWherePsfxtableSaysItsCharactersAre();
    void exportedBdfIsReadByBdftopcfAndImportsToTheSameBytes_data();
    void exportedBdfIsReadByBdftopcfAndImportsToTheSameBytes();
    void exportedPsfHasTheTablePsfxtableReads_data();
    void exportedPsfHasTheTablePsfxtableReads();
    void cSourceCompilesToTheImagesBytes();
    void ibm437PutsItsSymbolsWhereAVgaBiosDrawsThem();
    void bitmapFontRendersAsItsConsoleTwinDraws();
    void bitmapFontFileRendersPixelForPixel_data();
    void bitmapFontFileRendersPixelForPixel();
    void bitmapFontFileRefusals_data();
    void bitmapFontFileRefusals();
    void refusesWhatItCannotDo_data();
    void refusesWhatItCannotDo();

private:
    // Made once for the whole class, so files written by one test are still there in the next.
    QTemporaryDir m_folder;
    // Rebuilt in init and dropped in cleanup.
    std::unique_ptr<TestImage> m_file;
};

void CliFontsTest::initTestCase()
{
    // A missing tool fails initTestCase, which stops the run before any test.
    for (const char* tool : {"psfxtable", "bdftopcf", "iconv", "zcat"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
    QVERIFY2(QFile::exists(ConsoleFont), "console-setup-linux is not installed");
}

void CliFontsTest::init()
{
    // Every check on untouched bytes rebuilds this same PatternBytes(ImageSize, 4).
    m_file = std::make_unique<TestImage>(test::PatternBytes(ImageSize, 4));
    QVERIFY(m_file->IsValid());
}

void CliFontsTest::cleanup()
{
    // Releases the image file before the next init makes a new one.
    m_file.reset();
}

void CliFontsTest::consoleFontLandsWherePsfxtableSaysItsCharactersAre()
{
    // An unpacked copy, for psfxtable to read.
    const QString psf = m_folder.filePath(QStringLiteral("console.psf"));
    const QByteArray font = Unpacked(ConsoleFont);
    QVERIFY(test::WriteFileBytes(psf, font));
    QCOMPARE(font.left(4), QByteArray("\x36\x04\x02\x10", 4)); // PSF 1, 256 glyphs of 16 rows, with a table
    QString error;
    const std::map<char32_t, int> table = PsfxTable(psf, &error);
    // There are more entries than glyphs, because the table lists several characters for some
    // glyphs.
    QVERIFY2(table.size() > 256, qPrintable(error));

    // The gzipped font is imported into the run, with IBM866 deciding which code each character's
    // glyph goes to.
    const Run run = Cli(QStringList{QStringLiteral("import"), m_file->Path(), ConsoleFont} + Geometry8x16() +
                        QStringList{QStringLiteral("--charmap"), QStringLiteral("IBM866")});
    QVERIFY2(run.Status == 0, qPrintable(run.Error));
    // The tool's summary line counts the characters it placed.
    QVERIFY2(run.OutBytes.contains("characters: 256,"), run.OutBytes.constData());

    const QByteArray original = test::PatternBytes(ImageSize, 4);
    const QByteArray image = m_file->Contents();
    // Nothing before the run, and nothing after its 4096 bytes, changes.
    QCOMPARE(image.left(RunAt), original.left(RunAt));
    QCOMPARE(image.mid(RunAt + 256 * 16), original.mid(RunAt + 256 * 16));
    int placed = 0;
    for (int code = 0; code < 256; ++code) {
        // iconv knows the page's letters; the symbols at 00-1F and 7F are the PC's own.
        const std::optional<char32_t> character = code < 0x20 || code == 0x7F
                                                      ? CharacterMap::FromName(QStringLiteral("IBM866"))->CharacterOf(code)
                                                      : IconvCharacter(QStringLiteral("CP866"), code);
        QVERIFY(character);
        const auto glyph = table.find(*character);
        // A code whose character the font lacks keeps the image's pattern bytes. Otherwise it
        // holds the PSF glyph, found after the 4-byte PSF 1 header at 16 bytes per earlier glyph.
        const QByteArray expected = glyph == table.end() ? original.mid(RunAt + code * 16, 16)
                                                         : font.mid(4 + glyph->second * 16, 16);
        // A failure names the code in hex.
        QVERIFY2(image.mid(RunAt + code * 16, 16) == expected, qPrintable(QString::number(code, 16)));
        placed += glyph == table.end() ? 0 : 1;
    }
    // Every Cyrillic letter of the page is in the font.
    QVERIFY2(placed >= 200, qPrintable(QString::number(placed)));

    // Text Preview in the page shows the font's own glyphs of the text.
    const QString text = QStringLiteral("ПРИВЕТ, мир");
    const QString png = m_folder.filePath(QStringLiteral("line.png"));
    // --first 0 makes code 0 the run's first glyph, so each character's glyph is found through
    // IBM866.
    const Run preview = Cli(QStringList{QStringLiteral("preview"), m_file->Path(), png} + Geometry8x16() +
                            QStringList{QStringLiteral("--first"), QStringLiteral("0"), QStringLiteral("--charmap"),
                                        QStringLiteral("IBM866"), QStringLiteral("--text"), text});
    QVERIFY2(preview.Status == 0, qPrintable(preview.Error));
    // The expected picture is built straight from the PSF: one 8 x 16 cell per character, black
    // ink on white.
    QImage assembled(8 * int(text.size()), 16, QImage::Format_RGB32);
    assembled.fill(Qt::white);
    for (int i = 0; i < text.size(); ++i) {
        // Every character of the text, comma and space included, must be in psfxtable's table, or
        // at() throws.
        const int glyph = table.at(text.at(i).unicode());
        for (int y = 0; y < 16; ++y) {
            const auto row = static_cast<std::uint8_t>(font.at(4 + glyph * 16 + y));
            for (int x = 0; x < 8; ++x) {
                // 0x80 is the leftmost pixel of a row.
                if (row & (0x80 >> x))
                    assembled.setPixel(i * 8 + x, y, qRgb(0, 0, 0));
            }
        }
    }
    // Both pictures are compared as RGB32, so the format the PNG was stored in does not matter.
    QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32), assembled);
}

void CliFontsTest::exportedBdfIsReadByBdftopcfAndImportsToTheSameBytes_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("bytes");
    // bytes is the run's length: 256 glyphs of 16 one-byte rows.
    QTest::newRow("8x16 IBM437") << (Geometry8x16() + QStringList{QStringLiteral("--charmap"), QStringLiteral("IBM437")})
                                 << 256 * 16;
    // 16 pixels wide means 2 bytes a row, so 96 glyphs of 2 * 20 = 40 bytes.
    QTest::newRow("16x20 Unicode Cyrillic")
        << QStringList{QStringLiteral("--at"), QStringLiteral("2000"), QStringLiteral("--width"), QStringLiteral("16"),
                       QStringLiteral("--height"), QStringLiteral("20"), QStringLiteral("--first"),
                       QStringLiteral("U+0400"), QStringLiteral("--count"), QStringLiteral("96")}
        << 96 * 40;
    // The byte count for the subtitle geometry is 36 per glyph, as the row gives it.
    QTest::newRow("subtitle KOI8-U")
        << QStringList{QStringLiteral("--at"), QStringLiteral("2000"), QStringLiteral("--subtitle"),
                       QStringLiteral("--charmap"), QStringLiteral("KOI8-U"), QStringLiteral("--count"),
                       QStringLiteral("256")}
        << 256 * 36;
    // 24 pixels is 3 bytes a row, times 34 rows = 102 bytes per glyph; --baseline 26 affects only
    // the export.
    QTest::newRow("24x34 windows-1251 with a baseline")
        << QStringList{QStringLiteral("--at"), QStringLiteral("0"), QStringLiteral("--width"), QStringLiteral("24"),
                       QStringLiteral("--height"), QStringLiteral("34"), QStringLiteral("--charmap"),
                       QStringLiteral("windows-1251"), QStringLiteral("--count"), QStringLiteral("200"),
                       QStringLiteral("--baseline"), QStringLiteral("26")}
        << 200 * 102;
}

void CliFontsTest::exportedBdfIsReadByBdftopcfAndImportsToTheSameBytes()
{
    QFETCH(QStringList, options);
    QFETCH(int, bytes);
    const QString bdf = m_folder.filePath(QStringLiteral("font.bdf"));
    const Run exported = Cli(QStringList{QStringLiteral("export"), m_file->Path(), bdf} + options);
    QVERIFY2(exported.Status == 0, qPrintable(exported.Error));

    // bdftopcf is the reader here: it must accept the file without a word on stderr.
    const Run pcf = RunTool(QStringLiteral("bdftopcf"), {QStringLiteral("-o"), m_folder.filePath(QStringLiteral("font.pcf")), bdf});
    QVERIFY2(pcf.Status == 0 && pcf.Error.isEmpty(), qPrintable(pcf.Error));
    // The PCF must be larger than the run's raw bytes.
    QVERIFY(QFile(m_folder.filePath(QStringLiteral("font.pcf"))).size() > bytes);

    // Into a blank image at the same place, the same bytes come back; the
    // baseline option is the export's, the import centres the font's rows.
    const TestImage blank(QByteArray(ImageSize, '\0'));
    // The import is run into a blank image of zeros at the same place.
    QStringList importOptions = options;
    // The import takes no --baseline; remove(at, 2) drops the option and its value.
    if (const qsizetype at = importOptions.indexOf(QStringLiteral("--baseline")); at >= 0)
        importOptions.remove(at, 2);
    const Run imported = Cli(QStringList{QStringLiteral("import"), blank.Path(), bdf} + importOptions);
    QVERIFY2(imported.Status == 0, qPrintable(imported.Error));
    // The --at value is hex, so "2000" gives 0x2000 = 8192.
    const qsizetype at = options.at(options.indexOf(QStringLiteral("--at")) + 1).toInt(nullptr, 16);
    // The bytes come back as the pattern image held them before the export.
    QCOMPARE(blank.Contents().mid(at, bytes), test::PatternBytes(ImageSize, 4).mid(at, bytes));
    // The zeros before the run stay zero, so the import wrote nothing earlier in the image.
    QCOMPARE(blank.Contents().left(at), QByteArray(at, '\0'));
}

void CliFontsTest::exportedPsfHasTheTablePsfxtableReads_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("map");
    QTest::addColumn<int>("count");
    // Each row gives the format name, the run's options, the character map to check against and
    // the glyph count.
    QTest::newRow("psf2 8x16 IBM866") << "psf" << (Geometry8x16() + QStringList{QStringLiteral("--charmap"), QStringLiteral("IBM866")})
                                      << "IBM866" << 256;
    QTest::newRow("psf1 8x16 IBM437") << "psf1" << (Geometry8x16() + QStringList{QStringLiteral("--charmap"), QStringLiteral("IBM437")})
                                      << "IBM437" << 256;
    // For Unicode the run starts at U+0410, which the test passes as first.
    QTest::newRow("psf2 32x42 Unicode")
        << "psf"
        << QStringList{QStringLiteral("--at"), QStringLiteral("0"), QStringLiteral("--width"), QStringLiteral("32"),
                       QStringLiteral("--height"), QStringLiteral("42"), QStringLiteral("--count"),
                       QStringLiteral("64"), QStringLiteral("--first"), QStringLiteral("U+0410")}
        << "Unicode" << 64;
}

void CliFontsTest::exportedPsfHasTheTablePsfxtableReads()
{
    QFETCH(QString, format);
    QFETCH(QStringList, options);
    QFETCH(QString, map);
    QFETCH(int, count);
    // The name's .out suffix leaves --format to choose between PSF 1 and PSF 2.
    const QString psf = m_folder.filePath(QStringLiteral("font.out"));
    const Run exported = Cli(QStringList{QStringLiteral("export"), m_file->Path(), psf, QStringLiteral("--format"), format} +
                             options);
    QVERIFY2(exported.Status == 0, qPrintable(exported.Error));
    QString error;
    const std::map<char32_t, int> table = PsfxTable(psf, &error);
    // An empty table means psfxtable failed or listed nothing; its error text is shown.
    QVERIFY2(!table.empty(), qPrintable(error));
    const CharacterMap characters = *CharacterMap::FromName(map);
    // The Unicode map counts from the row's U+0410, the code pages from 0.
    const std::int64_t first = map == QStringLiteral("Unicode") ? 0x410 : 0;
    int listed = 0;
    for (int index = 0; index < count; ++index) {
        const std::optional<char32_t> character = characters.CharacterAt(index, first);
        // An index with no character, or with U+0000, need not appear in the table.
        if (!character || *character == 0)
            continue;
        QVERIFY2(table.contains(*character), qPrintable(QString::number(index)));
        // Each character must sit on the glyph whose number is its index in the run.
        QCOMPARE(table.at(*character), index);
        ++listed;
    }
    // At most one index may be missing from the table.
    QVERIFY(listed >= count - 1);
    // The table lists nothing else.
    QVERIFY(int(table.size()) <= count);
}

void CliFontsTest::cSourceCompilesToTheImagesBytes()
{
    // The space in the name tests the quoted #include below.
    const QString source = m_folder.filePath(QStringLiteral("vga font.c"));
    const Run exported = Cli(QStringList{QStringLiteral("export"), m_file->Path(), source} + Geometry8x16() +
                             QStringList{QStringLiteral("--charmap"), QStringLiteral("IBM437")});
    QVERIFY2(exported.Status == 0, qPrintable(exported.Error));
    const QString program = m_folder.filePath(QStringLiteral("main.cpp"));
    // The program includes the exported source and writes its vga_font array to stdout. sizeof
    // must give the array's full length for the byte comparison to hold.
    QVERIFY(test::WriteFileBytes(program, "#include <cstdio>\n#include \"vga font.c\"\n"
                                          "int main() { std::fwrite(vga_font, 1, sizeof vga_font, stdout); }\n"));
    const QString binary = m_folder.filePath(QStringLiteral("font-bytes"));
    // KAVREL_CXX is the compiler the build names; -Wall -Werror makes any warning in the generated
    // source fail the compile.
    const Run compiled = RunTool(QStringLiteral(KAVREL_CXX), {QStringLiteral("-Wall"), QStringLiteral("-Werror"),
                                                              QStringLiteral("-o"), binary, program});
    QVERIFY2(compiled.Status == 0, qPrintable(compiled.Error));
    const Run bytes = RunTool(binary, {});
    QCOMPARE(bytes.Status, 0);
    // The array holds exactly the run's 4096 bytes.
    QCOMPARE(bytes.OutBytes, test::PatternBytes(ImageSize, 4).mid(RunAt, 256 * 16));
}

void CliFontsTest::ibm437PutsItsSymbolsWhereAVgaBiosDrawsThem()
{
    const QByteArray rom = test::FileBytes(VgaBios);
    // Without the ROM the test is skipped, not failed.
    if (rom.isEmpty())
        QSKIP("seabios is not installed");
    // The 8 x 16 font of the ROM, found by its "A".
    const QByteArray letterA("\0\0\x10\x38\x6c\xc6\xc6\xfe\xc6\xc6\xc6\xc6\0\0\0\0", 16);
    // The font starts 0x41 glyphs of 16 bytes before "A". If "A" is not found, indexOf gives -1
    // and the offset is negative.
    const qsizetype font = rom.indexOf(letterA) - 0x41 * 16;
    QVERIFY(font >= 0);
    const CharacterMap cp437 = *CharacterMap::FromName(QStringLiteral("IBM437"));
    // Returns the 16 bytes the ROM draws for a character, found through its CP437 code; a
    // character with no code gives an empty array.
    auto glyph = [&](char32_t character) {
        const auto code = cp437.CodeOf(character);
        return code ? rom.mid(font + *code * 16, 16) : QByteArray();
    };
    QCOMPARE(glyph(U'☺'), QByteArray("\0\0\x7e\x81\xa5\x81\x81\xbd\x99\x81\x81\x7e\0\0\0\0", 16));
    QCOMPARE(glyph(U'☻'), QByteArray("\0\0\x7e\xff\xdb\xff\xff\xc3\xe7\xff\xff\x7e\0\0\0\0", 16));
    // The full block is 16 rows of 0xFF.
    QCOMPARE(glyph(U'█'), QByteArray(16, '\xff'));
    // A line across the whole cell, and one down its middle.
    QVERIFY(glyph(U'─').contains('\xff'));
    // One row holds the line and the other 15 are blank.
    QCOMPARE(glyph(U'─').count('\0'), 15);
    // 0x18 inks the middle two columns on every row.
    QCOMPARE(glyph(U'│'), QByteArray(16, '\x18'));
    // Fifteen rows carry the vertical stroke; the remaining row is where the horizontal crosses
    // it.
    QCOMPARE(glyph(U'┼').count('\x18'), 15);
    // The double horizontal is two full rows.
    QCOMPARE(glyph(U'═').count('\xff'), 2);
    // 0x36 inks two pairs of columns, the double vertical.
    QCOMPARE(glyph(U'║'), QByteArray(16, '\x36'));
    // The corners open towards the side their name says.
    QCOMPARE(glyph(U'┌').left(7), QByteArray(7, '\0'));
    QCOMPARE(glyph(U'┌').right(8), QByteArray(8, '\x18'));
    // ┘ mirrors it: the stroke runs on rows 0-6 and the cell is blank from row 8.
    QCOMPARE(glyph(U'┘').left(7), QByteArray(7, '\x18'));
    QCOMPARE(glyph(U'┘').right(8), QByteArray(8, '\0'));
}

// Terminus as OTB through Qt at its own size, against the same design as a
// console font read straight from its file.
void CliFontsTest::bitmapFontRendersAsItsConsoleTwinDraws()
{
    // The same design as a console font, imported for the comparison.
    const QString twin = QStringLiteral("/usr/share/consolefonts/Lat15-Terminus12x6.psf.gz");
    // fc-list lists the files of Terminus faces of TrueType format; with no .otb among them the
    // test is skipped.
    const Run probe = RunTool(QStringLiteral("fc-list"), {QStringLiteral("Terminus:fontformat=TrueType"), QStringLiteral("file")});
    if (!probe.OutBytes.contains(".otb"))
        QSKIP("fonts-terminus-otb is not installed");
    // Run options shared by both images: at 0, 8 x 12, IBM437.
    const QStringList run{QStringLiteral("--at"), QStringLiteral("0"), QStringLiteral("--width"), QStringLiteral("8"),
                          QStringLiteral("--height"), QStringLiteral("12"), QStringLiteral("--charmap"),
                          QStringLiteral("IBM437")};
    const TestImage rendered(QByteArray(ImageSize, '\0'));
    // Renders codes 0 to 255 of Terminus at 12 pixels into one blank image.
    const Run render = RunTool(QStringLiteral(KAVREL_CLI),
                               QStringList{QStringLiteral("render"), rendered.Path(), QStringLiteral("--font"),
                                           QStringLiteral("Terminus"), QStringLiteral("--size"), QStringLiteral("12"),
                                           QStringLiteral("--first"), QStringLiteral("0"), QStringLiteral("--last"),
                                           QStringLiteral("255")} + run);
    QVERIFY2(render.Status == 0, qPrintable(render.Error));
    const TestImage imported(QByteArray(ImageSize, '\0'));
    // Imports the console twin into a second blank image with the same run.
    const Run import = Cli(QStringList{QStringLiteral("import"), imported.Path(), twin} + run);
    QVERIFY2(import.Status == 0, qPrintable(import.Error));
    // Every printable ASCII glyph is pixel for pixel the same.
    QCOMPARE(rendered.Contents().mid(0x21 * 12, 94 * 12), imported.Contents().mid(0x21 * 12, 94 * 12));
    // The range is not all blank, so the comparison cannot pass with two empty results.
    QVERIFY(rendered.Contents().mid(0x21 * 12, 94 * 12) != QByteArray(94 * 12, '\0'));

    // At a size the OTB has but Qt does not draw, the render is refused.
    const Run other = RunTool(QStringLiteral(KAVREL_CLI),
                              QStringList{QStringLiteral("render"), rendered.Path(), QStringLiteral("--font"),
                                          QStringLiteral("Terminus"), QStringLiteral("--size"), QStringLiteral("16"),
                                          QStringLiteral("--first"), QStringLiteral("65"), QStringLiteral("--last"),
                                          QStringLiteral("66"), QStringLiteral("--at"), QStringLiteral("0"),
                                          QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"),
                                          QStringLiteral("16")});
    QCOMPARE(other.Status, 1);
    QVERIFY2(other.Error.contains(QStringLiteral("bitmap font")), qPrintable(other.Error));
}

void CliFontsTest::bitmapFontFileRendersPixelForPixel_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QStringList>("options");
    // The PCF whose pcf2bdf text is the oracle.
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    const QString misc = QStringLiteral("/usr/share/fonts/X11/misc/");
    const QString otb = QStringLiteral("/usr/share/fonts/opentype/terminus/");
    // Terminus 8x16 from its OTB strike, which Qt does not draw at 16.
    QTest::newRow("Terminus OTB 16 px") << otb + QStringLiteral("terminus-normal.otb") << QStringList{QStringLiteral("--size"), QStringLiteral("16")}
                                         << misc + QStringLiteral("ter-u16n_unicode.pcf.gz") << 16 << 0x20 << 0x17F - 0x20;
    // The same PCF serves as both the font and the oracle.
    QTest::newRow("Terminus PCF 16 px Cyrillic") << misc + QStringLiteral("ter-u16b_unicode.pcf.gz") << QStringList{}
                                                 << misc + QStringLiteral("ter-u16b_unicode.pcf.gz") << 16 << 0x400 << 0x60;
    // A 13-pixel font in a 19-row cell, codes 0x20 to 0x7E.
    QTest::newRow("misc-fixed 6x13 PCF") << misc + QStringLiteral("6x13.pcf.gz") << QStringList{}
                                         << misc + QStringLiteral("6x13.pcf.gz") << 19 << 0x20 << 0x5F;
    // A PCF in KOI8-R into a run in KOI8-R: the oracle's codes are the run's.
    QTest::newRow("misc-fixed 10x20 KOI8-R") << misc + QStringLiteral("10x20-KOI8-R.pcf.gz")
                                             << QStringList{QStringLiteral("--charmap"), QStringLiteral("KOI8-R"),
                                                            QStringLiteral("--width"), QStringLiteral("16")}
                                             << misc + QStringLiteral("10x20-KOI8-R.pcf.gz") << 24 << 0xC0 << 0x40;
    // The oracle's own BDF text, rendered as a BDF font file.
    QTest::newRow("BDF of Terminus 8x16") << QStringLiteral("@BDF") << QStringList{}
                                          << misc + QStringLiteral("ter-u16n_unicode.pcf.gz") << 16 << 0x20 << 0x5F;
}

// The font's bitmaps land in the run as drawn, baseline on the row given:
// checked against pcf2bdf's text of the same font, read by the test alone.
void CliFontsTest::bitmapFontFileRendersPixelForPixel()
{
    QFETCH(QString, font);
    QFETCH(QStringList, options);
    QFETCH(QString, oracle);
    QFETCH(int, height);
    QFETCH(int, first);
    QFETCH(int, count);
    // A missing oracle means a font package is absent; the message names the packages.
    QVERIFY2(QFile::exists(oracle), "install xfonts-base, xfonts-terminus and fonts-terminus-otb");
    const QString pcf = m_folder.filePath(QStringLiteral("oracle.pcf"));
    // pcf2bdf reads an unpacked copy.
    QVERIFY(test::WriteFileBytes(pcf, Unpacked(oracle)));
    // pcf2bdf writes the BDF text to stdout.
    const Run bdf = RunTool(QStringLiteral("pcf2bdf"), {pcf});
    QVERIFY2(bdf.Status == 0 && !bdf.OutBytes.isEmpty(), qPrintable(bdf.Error));
    // For the @BDF row the oracle's own text is rendered.
    if (font == QLatin1String("@BDF")) {
        font = m_folder.filePath(QStringLiteral("oracle.bdf"));
        QVERIFY(test::WriteFileBytes(font, bdf.OutBytes));
    }
    // Expected ink per code, parsed by BdfInk.
    const std::map<int, Ink> expected = BdfInk(bdf.OutBytes);
    // More than 90 glyphs are required, so a failed parse cannot pass with a near-empty map.
    QVERIFY(expected.size() > 90);

    // Only the KOI8-R row passes --width, and it passes 16.
    const int width = options.contains(QStringLiteral("--width")) ? 16 : 8;
    // The baseline is five rows above the bottom: 11 for 16 rows, 14 for 19 and 19 for 24.
    const int baseline = height - 5;
    // --last is inclusive, hence first + count - 1.
    QStringList arguments{QStringLiteral("render"), m_file->Path(), QStringLiteral("--font-file"), font,
                          QStringLiteral("--at"), QStringLiteral("0"), QStringLiteral("--height"), QString::number(height),
                          QStringLiteral("--first"), QString::number(first), QStringLiteral("--last"),
                          QString::number(first + count - 1), QStringLiteral("--baseline"), QString::number(baseline)};
    // The width is 8 unless the row gives its own.
    if (!options.contains(QStringLiteral("--width")))
        arguments << QStringLiteral("--width") << QStringLiteral("8");
    // The row's options come last.
    const Run render = Cli(arguments + options);
    QVERIFY2(render.Status == 0, qPrintable(render.Error));
    const QByteArray image = m_file->Contents();
    const GlyphGeometry geometry = GlyphGeometry::Ordinary(width / 8, height);
    int inked = 0;
    for (int index = 0; index < count; ++index) {
        const int code = first + index;
        const auto found = expected.find(code);
        // The run starts at 0, so glyph index sits at index * ByteCount.
        const QByteArray bytes = image.mid(qsizetype{index} * geometry.ByteCount(), geometry.ByteCount());
        const GlyphBitmap glyph = DecodeGlyph(geometry, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                                   static_cast<std::size_t>(bytes.size())));
        if (found == expected.end()) {
            // A code the font lacks keeps its bytes.
            QVERIFY2(bytes == test::PatternBytes(ImageSize, 4).mid(bytes.size() * index, bytes.size()), qPrintable(QString::number(code, 16)));
            continue;
        }
        // want starts blank and receives only the oracle's ink.
        GlyphBitmap want(geometry.WidthPixels(), height);
        // Each BDF pixel (x, up) lands on row baseline - up. With 16 rows and baseline 11, up 0
        // goes to row 11, up -4 to row 15 and up 11 to row 0.
        for (const auto& [x, up] : found->second)
            want.SetPixel(x, baseline - up, true);
        // A failure names the code in hex.
        QVERIFY2(glyph == want, qPrintable(QStringLiteral("code %1").arg(code, 0, 16)));
        // Only glyphs with ink are counted, so blank ones such as space add nothing.
        inked += !found->second.empty();
    }
    // More than half of the run must carry ink, so a run of blank glyphs cannot pass.
    QVERIFY2(inked > count / 2, qPrintable(QString::number(inked)));
}

void CliFontsTest::bitmapFontFileRefusals_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString otb = QStringLiteral("/usr/share/fonts/opentype/terminus/terminus-normal.otb");
    // Usage errors exit 2 and problems with the font file exit 1; message is a piece of stderr.
    QTest::newRow("OTB without --size") << QStringList{QStringLiteral("--font-file"), otb} << 2 << "has several sizes (12, 14, 16";
    QTest::newRow("OTB at a size it lacks") << QStringList{QStringLiteral("--font-file"), otb, QStringLiteral("--size"), QStringLiteral("15")}
                                            << 1 << "has no 15-pixel size";
    QTest::newRow("PCF at another size") << QStringList{QStringLiteral("--font-file"), QStringLiteral("/usr/share/fonts/X11/misc/6x13.pcf.gz"),
                                                        QStringLiteral("--size"), QStringLiteral("16")}
                                         << 1 << "has no 16-pixel size; it has 13";
    QTest::newRow("a typeface") << QStringList{QStringLiteral("--font-file"), QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
                                               QStringLiteral("--size"), QStringLiteral("16")}
                                << 1 << "it is a typeface";
    // @TEXT and @CUT are replaced in the test by files it writes.
    QTest::newRow("a text file") << QStringList{QStringLiteral("--font-file"), QStringLiteral("@TEXT")} << 1 << "not a PCF, BDF or OpenType";
    // The cut PCF is the first 3000 bytes of 6x13, so its tables point past the end of the file.
    QTest::newRow("a cut PCF") << QStringList{QStringLiteral("--font-file"), QStringLiteral("@CUT")} << 1 << "outside the file";
    QTest::newRow("a device") << QStringList{QStringLiteral("--font-file"), QStringLiteral("/dev/zero")} << 1 << "is a character device";
    // Only one of the two ways to name a font may be given.
    QTest::newRow("both --font and --font-file") << QStringList{QStringLiteral("--font-file"), otb, QStringLiteral("--font"), QStringLiteral("Terminus")}
                                                  << 2 << "--font and --size, or --font-file";
    QTest::newRow("bold bitmap") << QStringList{QStringLiteral("--font-file"), otb, QStringLiteral("--size"), QStringLiteral("16"), QStringLiteral("--bold")}
                                 << 2 << "a file of its own";
    QTest::newRow("threshold for a bitmap") << QStringList{QStringLiteral("--font-file"), otb, QStringLiteral("--size"), QStringLiteral("16"),
                                                           QStringLiteral("--threshold"), QStringLiteral("100")}
                                            << 2 << "ink or blank already";
}

void CliFontsTest::bitmapFontFileRefusals()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString text = m_folder.filePath(QStringLiteral("notes.txt"));
    QVERIFY(test::WriteFileBytes(text, "not a font\n"));
    const QString cut = m_folder.filePath(QStringLiteral("cut.pcf"));
    // Writes only the first 3000 bytes of the unpacked font.
    QVERIFY(test::WriteFileBytes(cut, Unpacked(QStringLiteral("/usr/share/fonts/X11/misc/6x13.pcf.gz")).left(3000)));
    options.replaceInStrings(QStringLiteral("@TEXT"), text);
    options.replaceInStrings(QStringLiteral("@CUT"), cut);
    // Renders codes 65 to 70 ('A' to 'F') with Geometry8x16, followed by the row's options.
    const Run run = Cli(QStringList{QStringLiteral("render"), m_file->Path(), QStringLiteral("--first"), QStringLiteral("65"),
                                    QStringLiteral("--last"), QStringLiteral("70")} +
                        Geometry8x16() + options);
    QCOMPARE(run.Status, status);
    QVERIFY2(run.Error.contains(message), qPrintable(run.Error));
    // No refusal writes to the image.
    QCOMPARE(m_file->Contents(), test::PatternBytes(ImageSize, 4));
}

void CliFontsTest::refusesWhatItCannotDo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QStringList run = Geometry8x16();
    // "@IMAGE" and "@OUT" are replaced in the test; "@OUT.psf" becomes out.psf in the folder.
    QTest::newRow("psf1 of 100 glyphs") << (QStringList{QStringLiteral("export"), QStringLiteral("@IMAGE"), QStringLiteral("@OUT.psf"),
                                                        QStringLiteral("--format"), QStringLiteral("psf1"),
                                                        QStringLiteral("--count"), QStringLiteral("100")} + run)
                                        << 1 << "PSF 1 holds 256 or 512";
    // .fnt is a suffix the tool does not map to a format.
    QTest::newRow("unknown suffix") << (QStringList{QStringLiteral("export"), QStringLiteral("@IMAGE"), QStringLiteral("@OUT.fnt")} + run)
                                    << 2 << "give --format";
    // pcf is not one of the export formats.
    QTest::newRow("unknown format") << (QStringList{QStringLiteral("export"), QStringLiteral("@IMAGE"), QStringLiteral("@OUT.bdf"),
                                                    QStringLiteral("--format"), QStringLiteral("pcf")} + run)
                                    << 2 << "--format \"pcf\"";
    // A file that is not a picture or a known font is refused as a PNG.
    QTest::newRow("import of a text file") << (QStringList{QStringLiteral("import"), QStringLiteral("@IMAGE"), QStringLiteral("@TEXT")} + run)
                                           << 1 << "not a PNG picture";
    // A device is refused before any read.
    QTest::newRow("import of a device") << (QStringList{QStringLiteral("import"), QStringLiteral("@IMAGE"), QStringLiteral("/dev/zero")} + run)
                                        << 1 << "/dev/zero is a character device, not a regular file";
    // Without geometry these once went to the font path and were told "needs --at".
    QTest::newRow("import of a device without geometry") << QStringList{QStringLiteral("import"), QStringLiteral("@IMAGE"), QStringLiteral("/dev/zero")}
                                                         << 1 << "/dev/zero is a character device, not a regular file";
    // A FIFO is refused the same way with or without geometry.
    QTest::newRow("import of a FIFO without geometry") << QStringList{QStringLiteral("import"), QStringLiteral("@IMAGE"), QStringLiteral("@FIFO")}
                                                       << 1 << "is a FIFO (named pipe), not a regular file";
    QTest::newRow("import of a FIFO") << (QStringList{QStringLiteral("import"), QStringLiteral("@IMAGE"), QStringLiteral("@FIFO")} + run)
                                      << 1 << "is a FIFO (named pipe), not a regular file";
    // Without geometry, a real font file needs --at.
    QTest::newRow("import without geometry") << QStringList{QStringLiteral("import"), QStringLiteral("@IMAGE"), ConsoleFont}
                                             << 2 << "needs --at";
    // 0xFF00 + 256 * 16 = 0x10F00, past the end of the 0x10000-byte image.
    QTest::newRow("import past the end") << QStringList{QStringLiteral("import"), QStringLiteral("@IMAGE"), ConsoleFont,
                                                        QStringLiteral("--at"), QStringLiteral("FF00"), QStringLiteral("--width"),
                                                        QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("16"),
                                                        QStringLiteral("--count"), QStringLiteral("256")}
                                         << 1 << "past the end";
}

void CliFontsTest::refusesWhatItCannotDo()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString text = m_folder.filePath(QStringLiteral("notes.txt"));
    // Starts with "STARTFONT", the word a BDF opens with, yet holds no font.
    QVERIFY(test::WriteFileBytes(text, "STARTFONTS are not fonts\n"));
    arguments.replaceInStrings(QStringLiteral("@IMAGE"), m_file->Path());
    // "@OUT" is a prefix, so "@OUT.psf" keeps its suffix.
    arguments.replaceInStrings(QStringLiteral("@OUT"), m_folder.filePath(QStringLiteral("out")));
    arguments.replaceInStrings(QStringLiteral("@TEXT"), text);
    // A real FIFO without a writer: reading it would wait for ever.
    const QString fifo = m_folder.filePath(QStringLiteral("font.fifo"));
    if (arguments.contains(QStringLiteral("@FIFO"))) {
        // mkfifo with mode 0600; nothing ever opens it for writing.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        arguments.replaceInStrings(QStringLiteral("@FIFO"), fifo);
    }
    const Run run = Cli(arguments);
    // Removed right after the run, so the FIFO does not linger in the shared folder.
    QFile::remove(fifo);
    QCOMPARE(run.Status, status);
    QVERIFY2(run.Error.contains(message), qPrintable(run.Error));
    // The image keeps its pattern bytes after every refusal.
    QCOMPARE(m_file->Contents(), test::PatternBytes(ImageSize, 4));
    // No refused export leaves out.psf behind.
    QVERIFY(!QFile::exists(m_folder.filePath(QStringLiteral("out.psf"))));
}

// Runs the tests under a QCoreApplication; QImage is used here without a window system.
QTEST_GUILESS_MAIN(CliFontsTest)
#include "tst_clifonts.moc"
