#include "renderbenchmarks.h"

#include "support/scripteddialogs.h"
#include "ui/textpreviewwindow.h"
#include "views/renderbatch.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace kavrel {

namespace {

constexpr qint64 ImageBytes = 64 * 1024;
constexpr int RenderedCharacters = 256;
constexpr int LineLength = 80;

// An image of pattern bytes in a folder of its own, open in a state.
class BenchImage {
public:
    BenchImage()
    {
        const QString path = m_folder.filePath(QStringLiteral("image.bin"));
        QFile file(path);
        QByteArray bytes(ImageBytes, '\0');
        for (qint64 i = 0; i < ImageBytes; ++i)
            bytes[i] = char(i * 37 + 11);
        m_ready = file.open(QIODevice::WriteOnly) && file.write(bytes) == ImageBytes;
        file.close();
        m_ready = m_ready && OpenImage(State, QFile::encodeName(path).toStdString());
    }
    bool Ready() const { return m_ready; }

    EditorState State;

private:
    QTemporaryDir m_folder;
    bool m_ready = false;
};

void RenderGlyphs(benchmark::State& run, GlyphGeometry geometry, int pixelSize)
{
    BenchImage image;
    if (!image.Ready()) {
        run.SkipWithError("cannot make the image");
        return;
    }
    RenderRequest request;
    request.Geometry = geometry;
    request.SymbolCode = 32;
    request.Characters = CharacterRange(32, 32 + RenderedCharacters - 1);
    request.Options.Family = QStringLiteral("DejaVu Sans Mono");
    request.Options.PixelSize = pixelSize;
    request.Options.Baseline = DefaultBaseline(RenderFont(request.Options.Family, pixelSize, false), geometry.Height);
    for (auto _ : run) {
        const RenderBatch batch = PlanRender(*image.State.ImageStream, request);
        if (batch.Problem != RenderProblem::None) {
            run.SkipWithError("render refused");
            return;
        }
        benchmark::DoNotOptimize(batch.After.data());
    }
    run.SetItemsProcessed(run.iterations() * RenderedCharacters);
}

void PreviewLine(benchmark::State& run)
{
    BenchImage image;
    if (!image.Ready()) {
        run.SkipWithError("cannot make the image");
        return;
    }
    image.State.GlyphHeight = 16;
    ScriptedDialogs dialogs;
    TextPreviewWindow window(image.State, dialogs);
    window.Open();
    const QString lines[] = {QString(LineLength, QLatin1Char('A')).replace(3, 20, QStringLiteral("Hello, firmware font")),
                             QString(LineLength, QLatin1Char('z')).replace(5, 10, QStringLiteral("0123456789"))};
    int which = 0;
    for (auto _ : run) {
        window.TextEdit->setText(lines[which]);
        which = 1 - which;
        window.PictureLabel->repaint();
    }
}

} // namespace

void RegisterRenderBenchmarks()
{
    benchmark::RegisterBenchmark("Render256/8x16", RenderGlyphs, GlyphGeometry::Ordinary(1, 16), 13)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Render256/32x42", RenderGlyphs, GlyphGeometry::Ordinary(4, 42), 38)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TextPreview80", PreviewLine)->Unit(benchmark::kMicrosecond);
}

} // namespace kavrel
