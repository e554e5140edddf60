/*
 * Registers Google Benchmark cases that time Render from Font planning and the Text Preview
 * repaint, each beside a floor that does only the unavoidable reading or drawing. Every benchmark
 * builds its own BenchImage in a temporary folder, so no case depends on another's files. The
 * preview cases build a real TextPreviewWindow and time only after it is exposed.
 * PrintRenderSummary later looks results up in the reporter by the very names that Name builds at
 * registration.
 */
#include "renderbenchmarks.h"

#include "support/scripteddialogs.h"
#include "ui/tools/charmapchoice.h"
#include "ui/tools/textpreviewwindow.h"
#include "pictures/renderbatch.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kavrel {

namespace {

constexpr qint64 ImageBytes = 64 * 1024;
constexpr int RenderedCharacters = 256;
constexpr int LineLength = 80;

// An image of pattern bytes in a folder of its own, open in a state.
class BenchImage {
public:
    // Each BenchImage object owns its own temporary folder, and the file inside it goes with the
    // folder when the object is destroyed.
    BenchImage()
    {
        const QString path = m_folder.filePath(QStringLiteral("image.bin"));
        QFile file(path);
        QByteArray bytes(ImageBytes, '\0');
        // Byte i holds the low eight bits of i * 37 + 11. For example, byte 1 is 48, and byte 7 is
        // 270, which wraps to 14.
        for (qint64 i = 0; i < ImageBytes; ++i)
            bytes[i] = char(i * 37 + 11);
        m_ready = file.open(QIODevice::WriteOnly) && file.write(bytes) == ImageBytes;
        file.close();
        // The short-circuit means OpenImage is never tried after a failed or short write, and
        // m_ready stays false.
        m_ready = m_ready && OpenImage(State, QFile::encodeName(path).toStdString());
    }
    bool Ready() const { return m_ready; }

    EditorState State;

private:
    QTemporaryDir m_folder;
    bool m_ready = false;
};

struct RenderCase {
    const char* Label;
    GlyphGeometry Geometry;
    int PixelSize;
};

// Each case pairs a glyph geometry with the font pixel size drawn into it. Its label becomes the
// suffix of the benchmark names, as in Render256/8x16.
const std::array RenderCases{RenderCase{"8x16", GlyphGeometry::Ordinary(1, 16), 13},
                             RenderCase{"32x42", GlyphGeometry::Ordinary(4, 42), 38}};

// Name("Render256", case) gives "Render256/8x16". The summary finds its rows only under these
// exact names.
std::string Name(const char* what, const RenderCase& renderCase)
{
    return std::string(what) + "/" + renderCase.Label;
}

void RenderGlyphs(benchmark::State& run, const RenderCase& renderCase)
{
    const GlyphGeometry geometry = renderCase.Geometry;
    const int pixelSize = renderCase.PixelSize;
    BenchImage image;
    if (!image.Ready()) {
        run.SkipWithError("cannot make the image");
        return;
    }
    RenderRequest request;
    request.Geometry = geometry;
    request.SymbolCode = 32;
    // Character codes 32 through 32 + 256 - 1 = 287, which makes 256 characters.
    request.Characters = CharacterRange(CharacterMap(), 32, 32 + RenderedCharacters - 1);
    request.Options.Family = QStringLiteral("DejaVu Sans Mono");
    request.Options.PixelSize = pixelSize;
    // The font and baseline are worked out once, outside the timed loop, so only PlanRender is
    // measured.
    request.Options.Baseline = DefaultBaseline(RenderFont(request.Options.Family, pixelSize, false), geometry.Height);
    for (auto _ : run) {
        const RenderBatch batch = PlanRender(*image.State.ImageStream, request);
        // A refused plan skips the benchmark with an error, which MedianReporter records as a
        // failure.
        if (batch.Problem != RenderProblem::None) {
            run.SkipWithError("render refused");
            return;
        }
        benchmark::DoNotOptimize(batch.After.data());
    }
    // Reporting 256 items per iteration lets the library show characters per second.
    run.SetItemsProcessed(run.iterations() * RenderedCharacters);
}

// The least a render can cost: one read of the glyphs' bytes, and Qt drawing
// each character, in the same font, into an image of the cell's size.
void RenderFloor(benchmark::State& run, const RenderCase& renderCase)
{
    BenchImage image;
    if (!image.Ready()) {
        run.SkipWithError("cannot make the image");
        return;
    }
    const QFont font = RenderFont(QStringLiteral("DejaVu Sans Mono"), renderCase.PixelSize, false);
    const int baseline = DefaultBaseline(font, renderCase.Geometry.Height);
    QImage cell(renderCase.Geometry.WidthPixels(), renderCase.Geometry.Height, QImage::Format_RGB32);
    // The buffer holds all 256 glyphs, so the single ReadExactly at offset 0 stands for the one
    // read a render needs.
    std::vector<std::uint8_t> bytes(std::size_t(renderCase.Geometry.ByteCount()) * RenderedCharacters);
    for (auto _ : run) {
        if (!image.State.ImageStream->ReadExactly(0, bytes)) {
            run.SkipWithError("read failed");
            return;
        }
        // Each character gets a freshly cleared cell and its own painter. The painter ends when it
        // goes out of scope at the end of each pass.
        for (char32_t character = 32; character < 32 + RenderedCharacters; ++character) {
            cell.fill(Qt::white);
            QPainter painter(&cell);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(0, baseline + 1), QString::fromUcs4(&character, 1));
        }
        benchmark::DoNotOptimize(cell.constBits());
    }
    run.SetItemsProcessed(run.iterations() * RenderedCharacters);
}

// Runs `measure` on a Text Preview window over an 8 x 16 test image, once
// the window is exposed, since repaints reach the screen only then.
template <typename Measure>
void WithShownPreview(benchmark::State& run, const Measure& measure)
{
    BenchImage image;
    if (!image.Ready()) {
        run.SkipWithError("cannot make the image");
        return;
    }
    // The glyph height is set before the window is built, so the preview uses the 8 x 16 layout.
    image.State.GlyphHeight = 16;
    ScriptedDialogs dialogs;
    CharacterMapChoice charMaps;
    TextPreviewWindow window(image.State, dialogs, charMaps);
    window.Open();
    if (!QTest::qWaitForWindowExposed(&window)) {
        run.SkipWithError("the window is not shown");
        return;
    }
    // The image, dialogs and window stay alive only during this call and are destroyed when
    // WithShownPreview returns.
    measure(window);
}

void PreviewLine(benchmark::State& run)
{
    WithShownPreview(run, [&run](TextPreviewWindow& window) {
        // Both lines stay 80 characters long, because each replacement string is exactly as long
        // as the span it replaces (20 and 10 characters). Alternating the two makes every setText
        // a real change.
        const QString lines[] = {QString(LineLength, QLatin1Char('A')).replace(3, 20, QStringLiteral("Hello, firmware font")),
                                 QString(LineLength, QLatin1Char('z')).replace(5, 10, QStringLiteral("0123456789"))};
        int which = 0;
        for (auto _ : run) {
            window.TextEdit->setText(lines[which]);
            which = 1 - which;
            // repaint() paints at once rather than scheduling an update, so each iteration's time
            // includes the paint.
            window.PictureLabel->repaint();
        }
    });
}

// The least a preview can cost: a ready picture of the same size shown in a
// label and repainted.
void PreviewFloor(benchmark::State& run)
{
    WithShownPreview(run, [&run](TextPreviewWindow& window) {
        window.TextEdit->setText(QString(LineLength, QLatin1Char('A')));
        // Both pixmaps are converted before the loop, so only setPixmap and the repaint are timed.
        // The mirrored copy makes each setPixmap a change of picture.
        const std::array pictures{QPixmap::fromImage(window.Picture()), QPixmap::fromImage(window.Picture().mirrored())};
        int which = 0;
        for (auto _ : run) {
            window.PictureLabel->setPixmap(pictures[which]);
            which = 1 - which;
            window.PictureLabel->repaint();
        }
    });
}

} // namespace

void RegisterRenderBenchmarks()
{
    for (const RenderCase& renderCase : RenderCases) {
        // All cases use real time, so waiting counts as well as CPU time. Render cases report in
        // milliseconds and preview cases in microseconds.
        benchmark::RegisterBenchmark(Name("RenderFloor", renderCase).c_str(), RenderFloor, renderCase)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(Name("Render256", renderCase).c_str(), RenderGlyphs, renderCase)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("TextPreviewFloor", PreviewFloor)->UseRealTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("TextPreview80", PreviewLine)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

void PrintRenderSummary(std::ostream& out, const MedianReporter& results)
{
    out << "\nRender from Font of " << RenderedCharacters << " characters and Text Preview of a " << LineLength
        << "-character line, median real time against the floor:\n";
    // Each row holds the command's benchmark name, its floor's name, and the words that describe
    // the floor.
    std::vector<std::array<std::string, 3>> rows;
    for (const RenderCase& renderCase : RenderCases)
        rows.push_back({Name("Render256", renderCase), Name("RenderFloor", renderCase),
                        "one read, Qt drawing each character in a cell"});
    rows.push_back({"TextPreview80", "TextPreviewFloor", "a ready picture shown and repainted"});
    char line[200];
    for (const auto& [command, floor, meaning] : rows) {
        const MedianReporter::Result* measured = results.Find(command);
        const MedianReporter::Result* base = results.Find(floor);
        // A row is dropped silently when either result is missing, for example because it failed
        // or was filtered out. It is also dropped when the floor is not positive, so the division
        // below never sees zero.
        if (!measured || !base || base->Microseconds <= 0)
            continue;
        // The ratio is the measured median over the floor median. For example, 5000 us against
        // 1000 us prints 5.0.
        std::snprintf(line, sizeof line, "  %-16s %10.1f us  floor (%s) %9.1f us  ratio %6.1f\n", command.c_str(),
                      measured->Microseconds, meaning.c_str(), base->Microseconds,
                      measured->Microseconds / base->Microseconds);
        out << line;
    }
}

} // namespace kavrel
