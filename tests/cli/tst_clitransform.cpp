// kavrelfont-cli transform, run as a separate program.

#include "support/testimage.h"

#include "support/testfiles.h"
#include "support/toolrun.h"

#include "core/glyphs/glyphops.h"

#include <QTest>

#include <memory>

using namespace kavrel;

// Registering GlyphGeometry here, and the step vector under its alias below, lets QTest data
// columns hold them and QFETCH read them back by the same type name.
Q_DECLARE_METATYPE(kavrel::GlyphGeometry)
using RunSteps = std::vector<kavrel::RunStep>;
Q_DECLARE_METATYPE(RunSteps)

namespace {

// The test image and every baseline are PatternBytes of this size, so the file built in init and
// the contents rebuilt in each test match byte for byte before the tool runs.
constexpr int ImageSize = 4096;

using test::Run;

// Copies the vector that ApplyRunSteps returns into a QByteArray, so it can be spliced into the
// expected image.
QByteArray Bytes(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Only a view of the array's bytes, with no copy: it holds only while `bytes` lives unchanged, as
// `covered` does in the test.
std::span<const std::uint8_t> Span(const QByteArray& bytes)
{
    return std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

} // namespace

// Each row runs the transform subcommand on a fresh pattern file, then checks the file and the
// summary line against the same steps applied in process by ApplyRunSteps.
class CliTransformTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init before every data row, so no row sees another row's writes.
    void init();
    void cleanup();

    void transformWritesTheRun_data();
    void transformWritesTheRun();
    void transformRefuses_data();
    void transformRefuses();

private:
    Run Cli(const QStringList& arguments);

    std::unique_ptr<TestImage> m_file;
};

void CliTransformTest::init()
{
    m_file = std::make_unique<TestImage>(test::PatternBytes(ImageSize));
    // A failed check here ends the row before the tool is run.
    QVERIFY(m_file->IsValid());
}

void CliTransformTest::cleanup()
{
    m_file.reset();
}

Run CliTransformTest::Cli(const QStringList& arguments)
{
    // Every row's arguments follow the subcommand and the image path.
    return test::RunTool(QStringLiteral(KAVREL_CLI), QStringList{QStringLiteral("transform"), m_file->Path()} + arguments);
}

void CliTransformTest::transformWritesTheRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("count");
    QTest::addColumn<GlyphGeometry>("geometry");
    QTest::addColumn<RunSteps>("steps");
    // What the summary calls the run.
    QTest::addColumn<QString>("changed");
    // One byte column of 16 rows gives 16 bytes a glyph, matching "--width 8 --height 16".
    const auto ord8x16 = GlyphGeometry::Ordinary(1, 16);
    const RunStep down{GlyphOp{GlyphOpKind::ShiftDown, 1}};
    const RunStep bold{GlyphOp{GlyphOpKind::Bold}};
    // Addresses are given in hex: "--at 100" is expected as 0x100.
    QTest::newRow("64 glyphs one row down, then bold")
        << QStringList{QStringLiteral("--at"), QStringLiteral("100"), QStringLiteral("--width"), QStringLiteral("8"),
                       QStringLiteral("--height"), QStringLiteral("16"), QStringLiteral("--count"), QStringLiteral("64"),
                       QStringLiteral("shift-down"), QStringLiteral("bold")}
        << 0x100 << 64 << ord8x16 << std::vector<RunStep>{down, bold} << QStringLiteral("64 glyphs");
    QTest::newRow("order matters: bold, then down")
        << QStringList{QStringLiteral("--at"), QStringLiteral("100"), QStringLiteral("--width"), QStringLiteral("8"),
                       QStringLiteral("--height"), QStringLiteral("16"), QStringLiteral("--count"), QStringLiteral("64"),
                       QStringLiteral("bold"), QStringLiteral("shift-down")}
        << 0x100 << 64 << ord8x16 << std::vector<RunStep>{bold, down} << QStringLiteral("64 glyphs");
    // Without --count the run is one glyph, and the summary uses the singular.
    QTest::newRow("one glyph, by default")
        << QStringList{QStringLiteral("--at"), QStringLiteral("100"), QStringLiteral("--width"), QStringLiteral("8"),
                       QStringLiteral("--height"), QStringLiteral("16"), QStringLiteral("invert")}
        << 0x100 << 1 << ord8x16 << std::vector<RunStep>{RunStep{GlyphOp{GlyphOpKind::Invert}}} << QStringLiteral("1 glyph");
    // "shift-left=3" gives an amount of 3, and --wrap sets the op's third field.
    QTest::newRow("subtitle, wrapped left 3")
        << QStringList{QStringLiteral("--at"), QStringLiteral("24"), QStringLiteral("--subtitle"), QStringLiteral("--count"),
                       QStringLiteral("3"), QStringLiteral("--wrap"), QStringLiteral("shift-left=3")}
        << 0x24 << 3 << GlyphGeometry::Subtitle()
        << std::vector<RunStep>{RunStep{GlyphOp{GlyphOpKind::ShiftLeft, 3, true}}} << QStringLiteral("3 glyphs");
    // Four glyphs of 2 × 20 = 40 bytes span 160 bytes from 0x200, so a move to 0x210 lands over
    // its own source; the move is the step with no GlyphOp and target 0x210.
    QTest::newRow("move over itself, then invert the moved run")
        << QStringList{QStringLiteral("--at"), QStringLiteral("200"), QStringLiteral("--width"), QStringLiteral("16"),
                       QStringLiteral("--height"), QStringLiteral("20"), QStringLiteral("--count"), QStringLiteral("4"),
                       QStringLiteral("move-to=210"), QStringLiteral("invert")}
        << 0x200 << 4 << GlyphGeometry::Ordinary(2, 20)
        << std::vector<RunStep>{RunStep{std::nullopt, 0x210, true}, RunStep{GlyphOp{GlyphOpKind::Invert}}}
        << QStringLiteral("4 glyphs");
}

void CliTransformTest::transformWritesTheRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, at);
    QFETCH(int, count);
    QFETCH(GlyphGeometry, geometry);
    QFETCH(RunSteps, steps);
    QFETCH(QString, changed);
    const Run run = Cli(arguments);
    QVERIFY2(run.Status == 0, qPrintable(run.Error));

    const QByteArray original = test::PatternBytes(ImageSize);
    // The span can reach past the run itself, as a move's target does. Only the covered bytes are
    // transformed in process and put back in place, and the rest of the image stays as the
    // pattern.
    const ByteSpan span = RunStepsSpan(at, std::int64_t{count} * geometry.ByteCount(), steps);
    const QByteArray covered = original.mid(span.Offset, span.Length);
    QByteArray expected = original;
    expected.replace(span.Offset, span.Length, Bytes(ApplyRunSteps(geometry, count, at, Span(covered), steps)));
    // This makes sure every row changes the image, so a tool that wrote nothing could not pass.
    QVERIFY(expected != original);
    QCOMPARE(m_file->Contents(), expected);
    // The address is upper-case hex padded to 8 digits, so 0x24 reads "00000024". The first arg
    // fills %1 and %2, the second fills %3 with the span's length.
    QCOMPARE(run.Out, QStringLiteral("Changed %1 at %2 (%3 bytes written).\n")
                          .arg(changed, QString::number(at, 16).toUpper().rightJustified(8, u'0'))
                          .arg(span.Length));
}

void CliTransformTest::transformRefuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    const QStringList run{QStringLiteral("--at"), QStringLiteral("100"), QStringLiteral("--width"), QStringLiteral("8"),
                          QStringLiteral("--height"), QStringLiteral("16")};
    // Rows the tool cannot parse expect exit status 2; rows that parse but reach beyond the
    // 4096-byte image expect 1.
    QTest::newRow("unknown operation") << run + QStringList{QStringLiteral("rotate")} << 2;
    QTest::newRow("no operation") << run << 2;
    QTest::newRow("shift of 0") << run + QStringList{QStringLiteral("shift-up=0")} << 2;
    QTest::newRow("copy to no address") << run + QStringList{QStringLiteral("copy-to=zz")} << 2;
    QTest::newRow("no address") << QStringList{QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"),
                                               QStringLiteral("16"), QStringLiteral("invert")}
                                << 2;
    QTest::newRow("no geometry") << QStringList{QStringLiteral("--at"), QStringLiteral("100"), QStringLiteral("invert")} << 2;
    // 250 glyphs of 16 bytes from 0x100 end at 256 + 4000 = 4256, past 4096.
    QTest::newRow("run past the end") << run + QStringList{QStringLiteral("--count"), QStringLiteral("250"), QStringLiteral("invert")}
                                      << 1;
    // One glyph moved to 0xFF8 would end at 0xFF8 + 16 = 0x1008, past the image's 0x1000 bytes.
    QTest::newRow("move past the end") << run + QStringList{QStringLiteral("move-to=FF8"), QStringLiteral("invert")} << 1;
    QTest::newRow("copy too far away") << run + QStringList{QStringLiteral("copy-to=7FFFFF00")} << 1;
}

// Each refusal must write an error message and leave the file exactly as init made it.
void CliTransformTest::transformRefuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    const Run run = Cli(arguments);
    QCOMPARE(run.Status, status);
    QVERIFY(!run.Error.isEmpty());
    QCOMPARE(m_file->Contents(), test::PatternBytes(ImageSize));
}

QTEST_GUILESS_MAIN(CliTransformTest)
#include "tst_clitransform.moc"
