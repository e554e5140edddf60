// BDF and PSF written from a run of glyphs and read back, and the readers
// against files made to break them.

#include "support/testfiles.h"

#include "pictures/formats/bdf.h"
#include "pictures/formats/csource.h"
#include "pictures/formats/psf.h"

#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

using namespace kavrel;

// Registering both types lets QTest::addColumn and QFETCH carry them in the data-driven tests
// below.
Q_DECLARE_METATYPE(kavrel::GlyphGeometry)
Q_DECLARE_METATYPE(kavrel::FontFormat)

namespace {

// Builds a run of count glyphs filled with test::PatternBytes, so 256 glyphs of an 8x16 cell take
// 256 * 16 = 4096 bytes. The map name must be one CharacterMap::FromName finds, because its result
// is dereferenced directly.
FontRun PatternRun(const GlyphGeometry& geometry, int count, const QString& map, std::int64_t first)
{
    FontRun run;
    run.Geometry = geometry;
    // Widening count to qsizetype before multiplying keeps the product in the wider type.
    const QByteArray bytes = test::PatternBytes(qsizetype{count} * geometry.ByteCount(), 3);
    run.Bytes.assign(bytes.begin(), bytes.end());
    run.Map = *CharacterMap::FromName(map);
    run.FirstCode = first;
    // This name shows up in the BDF FONT line that bdfNamesItsCodingAndSize checks.
    run.Name = QStringLiteral("Test Font");
    return run;
}

// The glyph of each character, as a font file gives it.
std::map<char32_t, GlyphBitmap> ByCharacter(const FontFile& font)
{
    // Several characters may point at one glyph, and each gets its own entry. std::map::emplace
    // keeps the first bitmap given for a character, so a later glyph naming the same character
    // does not replace it.
    std::map<char32_t, GlyphBitmap> glyphs;
    for (const FontGlyph& glyph : font.Glyphs) {
        for (const char32_t character : glyph.Characters)
            glyphs.emplace(character, glyph.Bitmap);
    }
    return glyphs;
}

// Gzip-packs bytes in memory for tests of the reader's gzip path.
QByteArray Gzip(const QByteArray& bytes)
{
    // compressBound sizes for the zlib wrapper, and the extra 64 bytes leave room for the gzip
    // header and trailer. With that room, the single deflate call with Z_FINISH completes.
    QByteArray packed(static_cast<qsizetype>(compressBound(static_cast<uLong>(bytes.size()))) + 64, '\0');
    z_stream stream{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip wrapper instead of a zlib one.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    // The buffer is cut to the bytes deflate actually produced.
    packed.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return packed;
}

// Writes the lowest byte first, so 32 becomes 20 00 00 00.
QByteArray Little32(std::uint32_t value)
{
    QByteArray bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(static_cast<char>(value >> shift));
    return bytes;
}

// Lays out a PSF 2 header as the magic, a version of 0 and six 32-bit fields. That is 4 + 7 * 4 =
// 32 bytes, which matches the headerSize of 32 that most tests pass.
QByteArray Psf2Header(std::uint32_t headerSize, std::uint32_t flags, std::uint32_t length, std::uint32_t charSize,
                      std::uint32_t height, std::uint32_t width)
{
    return QByteArray("\x72\xb5\x4a\x86", 4) + Little32(0) + Little32(headerSize) + Little32(flags) +
           Little32(length) + Little32(charSize) + Little32(height) + Little32(width);
}

} // namespace

class FontFormatsTest : public QObject {
    Q_OBJECT

private slots:
    void writtenFontsReadBackGlyphForGlyph_data();
    void writtenFontsReadBackGlyphForGlyph();
    void gzippedFontsRead();
    void bdfNamesItsCodingAndSize();
    void bdfBaselineFromInkOrTheUser();
    void psf1TakesOnly8PixelFontsOf256Or512();
    void psfWithoutTableTakesTheGivenMap();
    void brokenFilesAreRefused_data();
    void brokenFilesAreRefused();
    void filesThatAreNoRegularFileAreRefused();
    void cSourceHasACommentPerGlyph();
    void formatsByNameAndSuffix_data();
    void formatsByNameAndSuffix();
};

void FontFormatsTest::writtenFontsReadBackGlyphForGlyph_data()
{
    QTest::addColumn<FontFormat>("format");
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("map");
    QTest::addColumn<qint64>("first");
    // Ordinary(1, 16) is one byte column of 16 rows, an 8x16 cell. Ordinary(3, 34) is three byte
    // columns, giving 24 pixels wide.
    QTest::newRow("bdf 8x16 866") << FontFormat::Bdf << GlyphGeometry::Ordinary(1, 16) << 256 << "IBM866" << qint64{0};
    QTest::newRow("bdf 24x34 unicode") << FontFormat::Bdf << GlyphGeometry::Ordinary(3, 34) << 40 << "Unicode"
                                       << qint64{0x410};
    QTest::newRow("bdf subtitle") << FontFormat::Bdf << GlyphGeometry::Subtitle() << 95 << "Unicode" << qint64{32};
    QTest::newRow("psf2 32x42 unicode") << FontFormat::Psf2 << GlyphGeometry::Ordinary(4, 42) << 30 << "Unicode"
                                        << qint64{0x1F600};
    QTest::newRow("psf2 8x20 koi8") << FontFormat::Psf2 << GlyphGeometry::Ordinary(1, 20) << 256 << "KOI8-R"
                                    << qint64{0};
    // The PSF 1 rows keep one byte column and 256 or 512 glyphs, the only fonts WritePsf1 accepts.
    QTest::newRow("psf1 8x16 437") << FontFormat::Psf1 << GlyphGeometry::Ordinary(1, 16) << 256 << "IBM437"
                                   << qint64{0};
    QTest::newRow("psf1 8x8 512 unicode") << FontFormat::Psf1 << GlyphGeometry::Ordinary(1, 8) << 512 << "Unicode"
                                          << qint64{0};
}

// Writes each run in its format, reads it back with an empty CharacterMap, and checks the size and
// count. It then checks each glyph twice: by character through ByCharacter, and by position in the
// file.
void FontFormatsTest::writtenFontsReadBackGlyphForGlyph()
{
    QFETCH(FontFormat, format);
    QFETCH(GlyphGeometry, geometry);
    QFETCH(int, count);
    QFETCH(QString, map);
    QFETCH(qint64, first);
    const FontRun run = PatternRun(geometry, count, map, first);
    QString error;
    const std::optional<QByteArray> file = WriteFontFile(format, run, &error);
    QVERIFY2(file, qPrintable(error));
    const std::optional<FontFile> font = ReadFontFile(*file, CharacterMap(), &error);
    QVERIFY2(font, qPrintable(error));
    QCOMPARE(font->Width, geometry.WidthPixels());
    QCOMPARE(font->Height, geometry.Height);
    QCOMPARE(int(font->Glyphs.size()), count);
    const auto glyphs = ByCharacter(*font);
    int compared = 0;
    for (int index = 0; index < count; ++index) {
        const std::optional<char32_t> character = run.Character(index);
        // Glyphs with no character cannot be looked up by character and are skipped.
        if (!character)
            continue;
        QVERIFY2(glyphs.contains(*character), qPrintable(QString::number(index)));
        QCOMPARE(glyphs.at(*character), run.Glyph(index));
        // The glyph's box is the cell, standing on the cell's baseline.
        QCOMPARE(font->Glyphs[std::size_t(index)].Bitmap, run.Glyph(index));
        ++compared;
    }
    // At most one glyph may go uncompared, so 256 glyphs need at least 255 matches.
    QVERIFY(compared >= count - 1);
}

void FontFormatsTest::gzippedFontsRead()
{
    // Ordinary(2, 24) is a 16x24 cell: 64 glyphs starting at code 32.
    const FontRun run = PatternRun(GlyphGeometry::Ordinary(2, 24), 64, QStringLiteral("Unicode"), 32);
    const QByteArray psf = WritePsf2(run);
    QString error;
    // ReadFontFile is given gzip bytes directly and must unpack them itself.
    const auto font = ReadFontFile(Gzip(psf), CharacterMap(), &error);
    QVERIFY2(font, qPrintable(error));
    QCOMPARE(font->Glyphs.size(), std::size_t{64});
    QCOMPARE(font->Glyphs[5].Bitmap, run.Glyph(5));
    // Cut short, and packed twice.
    QVERIFY(!ReadFontFile(Gzip(psf).left(100), CharacterMap(), &error));
    QVERIFY(error.contains(QStringLiteral("gzip")));
    // Only one gzip layer is unpacked, so a doubly packed file is refused.
    QVERIFY(!ReadFontFile(Gzip(Gzip(psf)), CharacterMap(), &error));
}

void FontFormatsTest::bdfNamesItsCodingAndSize()
{
    const QByteArray bdf = WriteBdf(PatternRun(GlyphGeometry::Ordinary(1, 16), 256, QStringLiteral("IBM866"), 0));
    QVERIFY(bdf.startsWith("STARTFONT 2.1\n"));
    QVERIFY(bdf.contains("\nCHARSET_REGISTRY \"IBM\"\n"));
    QVERIFY(bdf.contains("\nCHARSET_ENCODING \"CP866\"\n"));
    // In this name, 16 is the pixel size, 160 the point size in tenths at 72 by 72 dpi, and 80 the
    // average width in tenths of a pixel, i.e. 8 pixels.
    QVERIFY(bdf.contains("\nFONT -Kavrel-Test Font-Medium-R-Normal--16-160-72-72-C-80-IBM-CP866\n"));
    QVERIFY(bdf.contains("\nSIZE 16 72 72\n"));
    QCOMPARE(bdf.count("\nSTARTCHAR "), 256);
    // Every glyph's box is the full 8x16 cell at x offset 0.
    QCOMPARE(bdf.count("\nBBX 8 16 0 "), 256);
    // Codes are the page's: "Я" is 9F in CP866.
    QVERIFY(bdf.contains("\nSTARTCHAR uni042F\nENCODING 159\n"));
    QVERIFY(bdf.endsWith("ENDFONT\n"));
    // With the Unicode map, ENCODING is the code point itself: 0x42F is 1071.
    const QByteArray unicode = WriteBdf(PatternRun(GlyphGeometry::Ordinary(1, 16), 4, QStringLiteral("Unicode"), 0x42F));
    QVERIFY(unicode.contains("\nSTARTCHAR uni042F\nENCODING 1071\n"));
    QVERIFY(unicode.contains("\nCHARSET_REGISTRY \"ISO10646\"\n"));
}

void FontFormatsTest::bdfBaselineFromInkOrTheUser()
{
    // "H" at code 48 stands on row 13 of 20; "g" below it reaches row 17.
    FontRun run;
    run.Geometry = GlyphGeometry::Ordinary(1, 20);
    run.FirstCode = U'H';
    // Two glyphs of 20 one-byte rows, all blank except the two rows set below.
    run.Bytes.assign(2 * 20, 0);
    run.Bytes[13] = 0x81; // glyph 0 ("H"), row 13
    run.Bytes[20 + 17] = 0x3C; // glyph 1 ("I"), row 17
    // With ink at row 13, the ascent is 14 rows (0 to 13) and the descent is 20 - 14 = 6. Glyph
    // 1's ink at row 17 therefore falls within the descent, and each box starts 6 rows below the
    // baseline.
    QVERIFY(WriteBdf(run).contains("\nFONT_ASCENT 14\nFONT_DESCENT 6\n"));
    QVERIFY(WriteBdf(run).contains("\nBBX 8 20 0 -6\n"));
    // A baseline given by the user overrides the inked one: ascent 15 + 1 = 16, descent 20 - 16 =
    // 4.
    run.Baseline = 15;
    QVERIFY(WriteBdf(run).contains("\nFONT_ASCENT 16\nFONT_DESCENT 4\n"));
    // Read back, the glyph stands where it stood.
    QString error;
    const auto font = ReadBdf(WriteBdf(run), &error);
    QVERIFY2(font, qPrintable(error));
    QCOMPARE(font->Ascent, 16);
    QCOMPARE(font->Glyphs[0].Bottom, -4);
}

void FontFormatsTest::psf1TakesOnly8PixelFontsOf256Or512()
{
    QString error;
    QVERIFY(!WritePsf1(PatternRun(GlyphGeometry::Ordinary(1, 16), 255, QStringLiteral("IBM437"), 0), &error));
    // The refusal points the user at PSF 2.
    QVERIFY(error.contains(QStringLiteral("PSF 2")));
    QVERIFY(!WritePsf1(PatternRun(GlyphGeometry::Ordinary(2, 16), 256, QStringLiteral("IBM437"), 0), &error));
    const auto psf = WritePsf1(PatternRun(GlyphGeometry::Ordinary(1, 14), 512, QStringLiteral("Unicode"), 0), &error);
    QVERIFY(psf);
    QCOMPARE(psf->left(4), QByteArray("\x36\x04\x03\x0e", 4));
    // The size is a 4-byte header, 512 glyphs of 14 one-byte rows (7168 bytes), and 4 further
    // bytes per glyph (2048).
    QCOMPARE(psf->size(), 4 + 512 * 14 + 512 * 4);
}

void FontFormatsTest::psfWithoutTableTakesTheGivenMap()
{
    // A PSF 2 of four 8x8 glyphs without a table.
    QByteArray file = Psf2Header(32, 0, 4, 8, 8, 8) + test::PatternBytes(32, 9);
    QString error;
    const auto font = ReadPsf(file, *CharacterMap::FromName(QStringLiteral("IBM437")), &error);
    QVERIFY2(font, qPrintable(error));
    QCOMPARE(font->Glyphs[1].Characters, std::vector<char32_t>{U'☺'});
    QCOMPARE(font->Glyphs[3].Characters, std::vector<char32_t>{U'♥'});
    // With an empty map, a glyph's index becomes its character, so glyph 3 is U+0003.
    const auto unicode = ReadPsf(file, CharacterMap(), &error);
    QCOMPARE(unicode->Glyphs[3].Characters, std::vector<char32_t>{3});
}

void FontFormatsTest::brokenFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    // Four 8-row glyphs of one byte per row, the body that the PSF 2 headers below promise.
    const QByteArray glyphs = test::PatternBytes(4 * 8, 2);
    QTest::newRow("empty") << QByteArray() << "not a BDF, PCF or PSF";
    QTest::newRow("text") << QByteArray("hello\n") << "not a BDF, PCF or PSF";
    QTest::newRow("psf2 header cut") << Psf2Header(32, 0, 4, 8, 8, 8).left(20) << "header";
    // Four glyphs need 32 bytes, and only 20 are given.
    QTest::newRow("psf2 glyphs cut") << Psf2Header(32, 0, 4, 8, 8, 8) + glyphs.left(20) << "The file ends before its 4 glyphs.";
    // The message uses the singular for a count of one.
    QTest::newRow("psf2 its one glyph cut") << Psf2Header(32, 0, 1, 8, 8, 8) + glyphs.left(5)
                                            << "The file ends before its 1 glyph.";
    QTest::newRow("psf2 huge count") << Psf2Header(32, 0, 0xFFFFFFFF, 8, 8, 8) + glyphs << "claims";
    QTest::newRow("psf2 zero width") << Psf2Header(32, 0, 4, 8, 8, 0) + glyphs << "pixels";
    QTest::newRow("psf2 huge glyphs") << Psf2Header(32, 0, 4, 0x7FFFFFFF, 0x7FFFFFFF, 8) + glyphs << "pixels";
    // An 8x8 glyph of one byte per row is 8 bytes, not 9.
    QTest::newRow("psf2 wrong char size") << Psf2Header(32, 0, 4, 9, 8, 8) + glyphs << "glyph size";
    QTest::newRow("psf2 header past the file") << Psf2Header(0x7FFFFFFF, 0, 4, 8, 8, 8) + glyphs << "header size";
    // Flags 1 asks for a table. The literal is split after \xff so that B is not read as another
    // hexadecimal digit of that escape.
    QTest::newRow("psf2 table without end") << Psf2Header(32, 1, 4, 8, 8, 8) + glyphs + "A\xff" "B" << "table";
    QTest::newRow("psf1 no height") << QByteArray("\x36\x04\x00\x00", 4) << "height";
    QTest::newRow("psf1 glyphs cut") << QByteArray("\x36\x04\x00\x10", 4) + QByteArray(100, 'x') << "ends before";
    QTest::newRow("psf1 table cut") << QByteArray("\x36\x04\x02\x01", 4) + QByteArray(256, '\0') + "\x41\x00"
                                    << "table";
    // A box 8 wide and 2 high, so each glyph needs exactly two rows of two hexadecimal digits.
    const QByteArray head = "STARTFONT 2.1\nFONTBOUNDINGBOX 8 2 0 0\nCHARS 1\n";
    QTest::newRow("bdf no box") << QByteArray("STARTFONT 2.1\nCHARS 0\nENDFONT\n") << "FONTBOUNDINGBOX";
    QTest::newRow("bdf huge box") << QByteArray("STARTFONT 2.1\nFONTBOUNDINGBOX 99999 8 0 0\n") << "FONTBOUNDINGBOX";
    QTest::newRow("bdf huge BBX") << head + "STARTCHAR a\nENCODING 65\nBBX 8 2147483647 0 0\nBITMAP\n" << "BBX";
    // A width of 16 needs four hexadecimal digits per row, and FF gives only one byte.
    QTest::newRow("bdf short rows") << head + "STARTCHAR a\nENCODING 65\nBBX 16 2 0 0\nBITMAP\nFF\nFF\nENDCHAR\n"
                                    << "fewer";
    QTest::newRow("bdf not hex") << head + "STARTCHAR a\nENCODING 65\nBITMAP\nZZ\nFF\nENDCHAR\n" << "hexadecimal";
    QTest::newRow("bdf rows cut") << head + "STARTCHAR a\nENCODING 65\nBITMAP\nFF\n" << "fewer";
    // A third row stands where the two-row box expects ENDCHAR.
    QTest::newRow("bdf no ENDCHAR") << head + "STARTCHAR a\nENCODING 65\nBITMAP\nFF\nFF\nFF\nENDCHAR\n" << "ENDCHAR";
    QTest::newRow("bdf no BITMAP") << head + "STARTCHAR a\nENCODING 65\nENDCHAR\n" << "BITMAP";
    // CHARS promises one glyph, but ENDFONT follows at once.
    QTest::newRow("bdf count differs") << head + "ENDFONT\n" << "CHARS says 1 glyph, the file holds 0.";
    QTest::newRow("bdf bad encoding") << head + "STARTCHAR a\nENCODING x\nBITMAP\nFF\nFF\nENDCHAR\n" << "ENCODING";
    QTest::newRow("bdf unknown charset")
        << QByteArray("STARTFONT 2.1\nFONTBOUNDINGBOX 8 2 0 0\nSTARTPROPERTIES 2\nCHARSET_REGISTRY \"ADOBE\"\n"
                      "CHARSET_ENCODING \"FONTSPECIFIC\"\nENDPROPERTIES\nCHARS 0\nENDFONT\n")
        << "ADOBE-FONTSPECIFIC";
}

// Every row must be refused, with an error that contains the row's reason text.
void FontFormatsTest::brokenFilesAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!ReadFontFile(file, CharacterMap(), &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void FontFormatsTest::filesThatAreNoRegularFileAreRefused()
{
    QTemporaryDir folder;
    QString error;
    // A directory and a character device both fail the regular-file check before any reading,
    // while a missing path gets its own message.
    QVERIFY(!LoadFontFile(folder.path(), CharacterMap(), &error));
    QVERIFY2(error.contains(QStringLiteral("not a regular file")), qPrintable(error));
    QVERIFY(!LoadFontFile(QStringLiteral("/dev/zero"), CharacterMap(), &error));
    QVERIFY2(error.contains(QStringLiteral("not a regular file")), qPrintable(error));
    QVERIFY(!LoadFontFile(folder.filePath(QStringLiteral("none.bdf")), CharacterMap(), &error));
    QVERIFY2(error.contains(QStringLiteral("does not exist")), qPrintable(error));
}

void FontFormatsTest::cSourceHasACommentPerGlyph()
{
    FontRun run = PatternRun(GlyphGeometry::Ordinary(1, 8), 256, QStringLiteral("IBM437"), 0);
    run.Name = QStringLiteral("8x8 font");
    const QByteArray source = WriteCSource(run);
    // The array name comes from run.Name, with the space replaced, and is sized glyphs times rows.
    QVERIFY(source.contains("\nconst unsigned char font_8x8_font[256 * 8] = {\n"));
    // Each glyph comment gives the index, the code in hexadecimal, the code point, and the
    // character in UTF-8.
    QVERIFY(source.contains("\n    /* 1: code 0x1, U+263A '\xE2\x98\xBA' */\n"));
    QVERIFY(source.contains("\n    /* 201: code 0xC9, U+2554 '\xE2\x95\x94' */\n"));
    // Characters that would end the comment are named only by code.
    QVERIFY(source.contains("\n    /* 42: code 0x2A, U+002A */\n"));
    QVERIFY(source.contains("\n    /* 47: code 0x2F, U+002F */\n"));
    // One comment per glyph gives 256, plus one more elsewhere in the source.
    QCOMPARE(source.count("/*"), 257);
    QVERIFY(source.endsWith("};\n"));
}

void FontFormatsTest::formatsByNameAndSuffix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format");
    // Suffixes match regardless of case, as the upper-case BDF shows.
    QTest::newRow("bdf") << "out/font.BDF" << int(FontFormat::Bdf);
    QTest::newRow("psf") << "font.psf" << int(FontFormat::Psf2);
    QTest::newRow("psfu") << "font.psfu" << int(FontFormat::Psf2);
    QTest::newRow("c") << "font.c" << int(FontFormat::CSource);
    QTest::newRow("h") << "font.h" << int(FontFormat::CSource);
    QTest::newRow("png is no font format") << "font.png" << -1;
    QTest::newRow("no suffix") << "font" << -1;
}

void FontFormatsTest::formatsByNameAndSuffix()
{
    QFETCH(QString, path);
    QFETCH(int, format);
    const auto found = FontFormatFromPath(path);
    // -1 stands for no format found, so an empty optional fits the int column.
    QCOMPARE(found ? int(*found) : -1, format);
    QCOMPARE(FontFormatFromName(QStringLiteral("psf1")), std::optional(FontFormat::Psf1));
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(FontFormatsTest)
#include "tst_fontformats.moc"
