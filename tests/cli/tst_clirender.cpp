// kavrelfont-cli render and preview, run as a separate program without a
// display.

#include "support/rendertestfont.h"
#include "support/testimage.h"

#include "support/scratchdevices.h"
#include "support/testfiles.h"
#include "support/toolrun.h"

#include "core/image/imagestream.h"
#include "pictures/renderbatch.h"
#include "pictures/textpreview.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kavrel;

namespace {

// Size of the pattern image made for each test: 16384 bytes, so glyphs written from offset 0x100
// fit and a range ending at U+0FFF does not.
constexpr int ImageSize = 16 * 1024;

using test::Run;

} // namespace

// Runs the built command-line tool as a child process against a fresh pattern image and checks its
// exit status, its output streams and the exact bytes it leaves in the image or the PNG it writes.
class CliRenderTest : public QObject {
    Q_OBJECT

private slots:
    // Fails the test up front when the test font family is not installed, then writes a new image
    // of pattern bytes so that each test starts from the same known contents.
    void init();
    // Drops the image made by init, so no test sees bytes left by the one before.
    void cleanup();

    void renderWritesTheRange();
    void renderRefuses_data();
    void renderRefuses();
    void failedRenderLeavesTheImageAsItWas();
    void previewWritesThePicture();
    void renderInACodePageTakesItsCodes();
    void previewInACodePage();
    void qtNotesStayOffStandardError_data();
    void qtNotesStayOffStandardError();

private:
    // The child is run with the listed environment variables removed; every other argument goes
    // through unchanged apart from "@IMAGE".
    Run Cli(QStringList arguments, const QStringList& unset = {});

    // Owned by the fixture; made in init and released in cleanup, so it is valid only while a test
    // runs.
    std::unique_ptr<TestImage> m_file;
};

void CliRenderTest::init()
{
    QVERIFY(QFontDatabase::hasFamily(TestFamily()));
    m_file = std::make_unique<TestImage>(test::PatternBytes(ImageSize));
    QVERIFY(m_file->IsValid());
}

void CliRenderTest::cleanup()
{
    m_file.reset();
}

// "@IMAGE" stands for the test image.
Run CliRenderTest::Cli(QStringList arguments, const QStringList& unset)
{
    // The replacement works on substrings, so "@IMAGE" is replaced inside any argument, not only
    // where it is a whole argument.
    arguments.replaceInStrings(QStringLiteral("@IMAGE"), m_file->Path());
    return test::RunTool(QStringLiteral(KAVREL_CLI), arguments, unset);
}

void CliRenderTest::renderWritesTheRange()
{
    // "--at 100" is read as hex 0x100, as the byte checks below show; "--last 67" is the decimal
    // code of "C", so U+0041 to 67 covers A, B and C.
    const Run run = Cli({QStringLiteral("render"), QStringLiteral("@IMAGE"), QStringLiteral("--font"), TestFamily(),
                         QStringLiteral("--size"), QStringLiteral("13"), QStringLiteral("--at"), QStringLiteral("100"),
                         QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("16"),
                         QStringLiteral("--first"), QStringLiteral("U+0041"), QStringLiteral("--last"),
                         QStringLiteral("67"), QStringLiteral("--baseline"), QStringLiteral("12")});
    QVERIFY2(run.Status == 0, qPrintable(run.Error));
    // The tool reports how many characters it rendered on standard output.
    QVERIFY(run.Out.contains(QStringLiteral("characters: 3,")));

    const QByteArray original = test::PatternBytes(ImageSize);
    const QByteArray written = m_file->Contents();
    // Three 16-byte glyphs fill 0x100 to 0x12F; every byte before and after that span must still
    // match the pattern.
    QCOMPARE(written.left(0x100), original.left(0x100));
    QCOMPARE(written.mid(0x130), original.mid(0x130));
    // Renders the expected glyphs in this process with the same size 13 and baseline 12, so the
    // test compares bytes without having to know the glyph shapes.
    GlyphRenderer renderer(TestOptions(13, 12), GlyphGeometry::Ordinary(1, 16));
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::uint8_t> glyph =
            EncodeGlyph(GlyphGeometry::Ordinary(1, 16), renderer.Render(char32_t(U'A' + i)).Bitmap);
        // Glyph i starts at 0x100 + 16 * i, for example "C" at 0x120.
        QCOMPARE(written.mid(0x100 + 16 * i, 16), QByteArray(reinterpret_cast<const char*>(glyph.data()), 16));
    }
}

// Exit status 2 marks arguments rejected before any work starts; status 1 marks failures found
// while running, such as a missing font or characters that do not fit.
void CliRenderTest::renderRefuses_data()
{
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<int>("status");
    QTest::newRow("font not installed") << QStringList{QStringLiteral("--font"), QStringLiteral("No Such Font Family")}
                                        << 1;
    // U+0041 to U+0FFF is 4031 glyphs, or 64496 bytes from 0x100, far past the 16384-byte image.
    QTest::newRow("past the end") << QStringList{QStringLiteral("--last"), QStringLiteral("U+0FFF")} << 1;
    QTest::newRow("bad code") << QStringList{QStringLiteral("--last"), QStringLiteral("Z")} << 2;
    // "--chars" together with the "--first"/"--last" range is refused, because "--last" is still
    // added by default.
    QTest::newRow("range and text") << QStringList{QStringLiteral("--chars"), QStringLiteral("AB")} << 2;
    // A cell 16 rows high has rows 0 to 15, so baseline 16 lies outside it.
    QTest::newRow("baseline outside the cell") << QStringList{QStringLiteral("--baseline"), QStringLiteral("16")} << 2;
    QTest::newRow("unknown code page") << QStringList{QStringLiteral("--charmap"), QStringLiteral("IBM999")} << 2;
    QTest::newRow("threshold 0") << QStringList{QStringLiteral("--threshold"), QStringLiteral("0")} << 2;
    QTest::newRow("threshold not a number") << QStringList{QStringLiteral("--threshold"), QStringLiteral("half")} << 2;
    // The empty word after "--last" removes "--last", so only "--chars" picks the characters, and
    // neither of them has a code in IBM866.
    QTest::newRow("none of the characters in the page")
        << QStringList{QStringLiteral("--charmap"), QStringLiteral("IBM866"), QStringLiteral("--chars"),
                       QStringLiteral("éü"), QStringLiteral("--last"), QString()}
        << 1;
}

void CliRenderTest::renderRefuses()
{
    QFETCH(QStringList, changes);
    QFETCH(int, status);
    QStringList arguments{QStringLiteral("render"), QStringLiteral("@IMAGE"), QStringLiteral("--at"), QStringLiteral("100"),
                          QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("16"),
                          QStringLiteral("--first"), QStringLiteral("65"), QStringLiteral("--size"), QStringLiteral("13")};
    // The default font and last code are added only when the row does not give its own, so each
    // row changes exactly one thing.
    if (!changes.contains(QStringLiteral("--font")))
        arguments << QStringLiteral("--font") << TestFamily();
    if (!changes.contains(QStringLiteral("--last")))
        arguments << QStringLiteral("--last") << QStringLiteral("66");
    arguments << changes;
    // An empty word drops the option before it.
    for (qsizetype i = arguments.indexOf(QString()); i > 0; i = arguments.indexOf(QString()))
        arguments.remove(i - 1, 2);
    // Every refusal must print a message on standard error and leave all bytes of the image
    // unchanged.
    const Run run = Cli(arguments);
    QCOMPARE(run.Status, status);
    QVERIFY(!run.Error.isEmpty());
    QCOMPARE(m_file->Contents(), test::PatternBytes(ImageSize));
}

// The glyphs run from written bytes into a hole of the image on a full file
// system: the write stops part way, and what it wrote is put back.
void CliRenderTest::failedRenderLeavesTheImageAsItWas()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A tiny file system mounted in the folder makes it possible to run out of space; without root
    // it cannot be made, so the test is skipped.
    const test::SmallFileSystem small(folder.path(), 128);
    if (!small.IsReady())
        QSKIP("no small file system can be mounted here (needs root)");
    const QString image = folder.filePath(QStringLiteral("sparse.bin"));
    // Writes 0x8000 real bytes, then extends the file to 0x10000 without writing, leaving the
    // upper half as a hole that needs new blocks once it is written.
    QVERIFY(test::WriteFileBytes(image, test::PatternBytes(0x8000, 5)));
    QVERIFY(QFile::resize(image, 0x10000));
    // Read after the resize, so the expected contents include the zero bytes of the hole.
    const QByteArray original = test::FileBytes(image);
    QFile filler(folder.filePath(QStringLiteral("filler.bin")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    // Writes and flushes blocks until one of them fails, using up every free block so that writing
    // into the hole must fail.
    while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {
    }
    filler.close();

    // 32 glyphs of 16 bytes from 7F00 on: half in written bytes, half in the hole.
    const QStringList arguments{QStringLiteral("render"), image, QStringLiteral("--font"), TestFamily(),
                                QStringLiteral("--size"), QStringLiteral("13"), QStringLiteral("--at"),
                                QStringLiteral("7F00"), QStringLiteral("--width"), QStringLiteral("8"),
                                QStringLiteral("--height"), QStringLiteral("16"), QStringLiteral("--first"),
                                QStringLiteral("U+0041"), QStringLiteral("--last"), QStringLiteral("U+0060")};
    const Run run = Cli(arguments);
    QCOMPARE(run.Status, 1);
    // Qt may warn about its runtime folder first.
    QVERIFY2(run.Error.endsWith(QStringLiteral("kavrelfont-cli: Writing the image failed; it holds what it held before.\n")),
             qPrintable(run.Error));
    // The bytes written before the failure, from 0x7F00 to 0x7FFF, must have been put back.
    QVERIFY(test::FileBytes(image) == original);

    // With room again the same render goes through.
    QVERIFY(QFile::remove(filler.fileName()));
    // Once the filler is gone the hole can get blocks, so the same arguments succeed and the file
    // changes.
    QCOMPARE(Cli(arguments).Status, 0);
    QVERIFY(test::FileBytes(image) != original);
}

void CliRenderTest::qtNotesStayOffStandardError_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("render") << QStringList{QStringLiteral("render"), QStringLiteral("@IMAGE"), QStringLiteral("--font"),
                                           TestFamily(), QStringLiteral("--size"), QStringLiteral("13"),
                                           QStringLiteral("--at"), QStringLiteral("100"), QStringLiteral("--width"),
                                           QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("16"),
                                           QStringLiteral("--first"), QStringLiteral("U+0041"), QStringLiteral("--last"),
                                           QStringLiteral("U+0043")};
    // "@OUT" is not replaced by Cli; the test puts a path in a temporary folder in its place.
    QTest::newRow("preview") << QStringList{QStringLiteral("preview"), QStringLiteral("@IMAGE"), QStringLiteral("@OUT"),
                                            QStringLiteral("--at"), QStringLiteral("200"), QStringLiteral("--first"),
                                            QStringLiteral("0x20"), QStringLiteral("--text"), QStringLiteral("Hi"),
                                            QStringLiteral("--subtitle")};
}

// Without XDG_RUNTIME_DIR Qt would warn of it on every run.
void CliRenderTest::qtNotesStayOffStandardError()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    arguments.replaceInStrings(QStringLiteral("@OUT"), folder.filePath(QStringLiteral("line.png")));
    const Run run = Cli(arguments, {QStringLiteral("XDG_RUNTIME_DIR")});
    QCOMPARE(run.Status, 0);
    // Standard error must be empty, not just free of errors, with XDG_RUNTIME_DIR removed from the
    // child's environment.
    QCOMPARE(run.Error, QString());
    // Each row also checks its own result, so a run that prints nothing because it did nothing
    // cannot pass.
    if (arguments.constFirst() == QStringLiteral("render"))
        QVERIFY(run.Out.contains(QStringLiteral("characters: 3,")));
    else
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("line.png"))));
}

void CliRenderTest::previewWritesThePicture()
{
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("line.png"));
    const Run run = Cli({QStringLiteral("preview"), QStringLiteral("@IMAGE"), out, QStringLiteral("--at"),
                         QStringLiteral("200"), QStringLiteral("--subtitle"), QStringLiteral("--first"),
                         QStringLiteral("0x20"), QStringLiteral("--text"), QStringLiteral("Hello!"),
                         QStringLiteral("--scale"), QStringLiteral("2")});
    QVERIFY2(run.Status == 0, qPrintable(run.Error));
    // The PNG must load; a missing or broken file gives a null picture.
    const QImage picture(out, "PNG");
    QVERIFY(!picture.isNull());
    // Opens the image the tool read, so the expected picture is drawn from the same bytes.
    auto image = ImageStream::Open(m_file->Path().toStdString());
    QVERIFY(image);
    // The expected picture uses the subtitle geometry, glyphs from 0x200 starting at code 32 (the
    // "--first 0x20"), and scale 2; the loaded PNG is converted to RGB32 so both are compared in
    // one pixel format.
    QCOMPARE(picture.convertToFormat(QImage::Format_RGB32),
             DrawTextPreview(*image, TextPreviewFont{GlyphGeometry::Subtitle(), 0x200, 32}, QStringLiteral("Hello!"), 2));
}

void CliRenderTest::renderInACodePageTakesItsCodes()
{
    // Glyph 0 of an IBM866 font at 100: codes 80 to 82 are "А", "Б", "В".
    const Run run = Cli({QStringLiteral("render"), QStringLiteral("@IMAGE"), QStringLiteral("--font"), TestFamily(),
                         QStringLiteral("--size"), QStringLiteral("13"), QStringLiteral("--at"), QStringLiteral("100"),
                         QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("16"),
                         QStringLiteral("--charmap"), QStringLiteral("cp866"), QStringLiteral("--first"),
                         QStringLiteral("0"), QStringLiteral("--chars"), QStringLiteral("БАé"),
                         QStringLiteral("--baseline"), QStringLiteral("12")});
    QVERIFY2(run.Status == 0, qPrintable(run.Error));
    QVERIFY2(run.Out.contains(QStringLiteral("not in the code page: 1")), qPrintable(run.Out));
    const QByteArray original = test::PatternBytes(ImageSize);
    const QByteArray written = m_file->Contents();
    // With "--first 0" glyph 0 is code 0, so code 0x80 starts at 0x100 + 0x80 * 16 = 0x900.
    const int first = 0x100 + 0x80 * 16;
    QCOMPARE(written.left(first), original.left(first));
    // Only "А" and "Б" are in the page, so exactly 32 bytes from 0x900 change; "é" is counted as
    // left out.
    QCOMPARE(written.mid(first + 32), original.mid(first + 32));
    GlyphRenderer renderer(TestOptions(13, 12), GlyphGeometry::Ordinary(1, 16));
    // The order in the image follows the codes, not the order in "--chars": "А" at 0x900 and "Б"
    // at 0x910.
    for (const auto& [character, at] : {std::pair{U'А', first}, std::pair{U'Б', first + 16}}) {
        const std::vector<std::uint8_t> glyph =
            EncodeGlyph(GlyphGeometry::Ordinary(1, 16), renderer.Render(character).Bitmap);
        QCOMPARE(written.mid(at, 16), QByteArray(reinterpret_cast<const char*>(glyph.data()), 16));
    }
}

void CliRenderTest::previewInACodePage()
{
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("line.png"));
    const Run run = Cli({QStringLiteral("preview"), QStringLiteral("@IMAGE"), out, QStringLiteral("--at"),
                         QStringLiteral("100"), QStringLiteral("--width"), QStringLiteral("8"),
                         QStringLiteral("--height"), QStringLiteral("16"), QStringLiteral("--first"),
                         QStringLiteral("0"), QStringLiteral("--charmap"), QStringLiteral("IBM866"),
                         QStringLiteral("--text"), QStringLiteral("ПРИВЕТ, мир")});
    QVERIFY2(run.Status == 0, qPrintable(run.Error));
    const QImage picture(out, "PNG");
    auto image = ImageStream::Open(m_file->Path().toStdString());
    QVERIFY(image);
    // The expected picture maps the text through IBM866 with glyphs from 0x100 starting at code 0,
    // at scale 1, matching the tool's arguments.
    QCOMPARE(picture.convertToFormat(QImage::Format_RGB32),
             DrawTextPreview(*image,
                             TextPreviewFont{GlyphGeometry::Ordinary(1, 16), 0x100, 0,
                                             *CharacterMap::FromName(QStringLiteral("IBM866"))},
                             QStringLiteral("ПРИВЕТ, мир"), 1));
}

// Creates the application object the GUI and font classes need, then runs each private slot in
// turn as a test.
QTEST_MAIN(CliRenderTest)
#include "tst_clirender.moc"
