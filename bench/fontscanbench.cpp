// Measures the font finder against a bare sequential read of the same file
// from the page cache, on real-content and sparse images of 64 MiB and
// 2 GiB, then its peak memory in a fresh process and how soon it stops
// when cancelled, in code and in fonts back to back.
//   kavrelfont_scanbench [--kavrel_smoke] [benchmark options]
// --kavrel_smoke runs the same on images of 4 MiB, so that a test run
// writes no 2 GiB file.
#include "core/finder/fontscan.h"
#include "core/image/imagestream.h"
#include "medianreporter.h"
#include "support/fontfixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace {

using namespace kavrel;

constexpr const char* PeakChildFlag = "--kavrel_scan_peak_of=";
constexpr std::string_view SmokeFlag = "--kavrel_smoke";
constexpr std::int64_t MiB = std::int64_t{1} << 20;
// The chunk the finder reads at a time, so that the bare read is the same
// sequence of read calls.
constexpr auto ReadChunk = static_cast<std::size_t>(FontScanner::ChunkBytes);

struct ScanImage {
    std::string Label;
    std::int64_t Bytes;
    bool Sparse;
    QString Path;
};

// VmHWM, the resident set's high-water mark in KiB. Unlike getrusage's
// figure it starts afresh in a new program, not at the peak of the process
// that started it.
long PeakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(status.readAll());
    return text.section(QStringLiteral("VmHWM:"), 1).section(QStringLiteral("kB"), 0, 0).trimmed().toLong();
}

// Real content: the machine's libraries with fonts among them, repeated.
// Sparse: a hole with one font near its start.
bool CreateImage(const ScanImage& image)
{
    QFile file(image.Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(image.Bytes))
        return false;
    const test::FixtureFont font = test::ConsoleFont(QStringLiteral("Lat15-VGA16"), GlyphLayout::Ordinary, 0, 256);
    if (image.Sparse)
        return file.seek(3 * MiB + 12345) && file.write(font.Bytes) == font.Bytes.size();
    QByteArray block = test::FillerBytes(test::Filler::MachineCode, std::min(64 * MiB, image.Bytes), 1);
    block.replace(block.size() / 2 + 777, font.Bytes.size(), font.Bytes);
    for (std::int64_t at = 0; at < image.Bytes; at += block.size()) {
        if (!file.seek(at) || file.write(block.constData(), std::min<std::int64_t>(block.size(), image.Bytes - at)) < 0)
            return false;
    }
    return file.flush();
}

// Reads the image once, so that both the bare read and the scan find it in
// the page cache; a sparse file's holes are otherwise made on the first read.
bool WarmUp(const ScanImage& image)
{
    const auto stream = ImageStream::OpenForReading(image.Path.toStdString());
    std::vector<std::uint8_t> buffer(ReadChunk);
    for (std::int64_t at = 0; stream && at < image.Bytes; at += static_cast<std::int64_t>(ReadChunk)) {
        if (!stream->Read(at, buffer))
            return false;
    }
    return stream != nullptr;
}

void BareRead(benchmark::State& state, const ScanImage& image)
{
    const auto stream = ImageStream::OpenForReading(image.Path.toStdString());
    std::vector<std::uint8_t> buffer(ReadChunk);
    for (auto _ : state) {
        for (std::int64_t at = 0; at < image.Bytes; at += static_cast<std::int64_t>(ReadChunk)) {
            if (!stream || !stream->Read(at, buffer))
                state.SkipWithError("read failed");
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * image.Bytes);
}

void Scan(benchmark::State& state, const ScanImage& image)
{
    const auto stream = ImageStream::OpenForReading(image.Path.toStdString());
    std::size_t fonts = 0;
    for (auto _ : state) {
        const FontScanResult result = FontScanner::Scan(*stream, std::stop_token());
        if (result.Outcome != FontScanOutcome::Finished)
            state.SkipWithError("scan failed");
        fonts = result.Fonts.size();
    }
    state.counters["fonts"] = static_cast<double>(fonts);
    state.SetBytesProcessed(state.iterations() * image.Bytes);
}

// In a fresh process: the peak before and after a scan of the image.
int RunPeakChild(const QString& path)
{
    const long idle = PeakResidentKiB();
    const auto stream = ImageStream::OpenForReading(path.toStdString());
    if (!stream)
        return 1;
    const FontScanResult result = FontScanner::Scan(*stream, std::stop_token());
    std::cout << "idle=" << idle << " scanned=" << PeakResidentKiB() << " fonts=" << result.Fonts.size() << "\n";
    return result.Outcome == FontScanOutcome::Finished ? 0 : 1;
}

// A VGA BIOS's three fonts back to back, over and over: the slowest bytes
// for the finder, whose every chunk is fonts.
bool CreateFontsImage(const QString& path, std::int64_t bytes)
{
    QByteArray fonts;
    for (const QString& name : {QStringLiteral("Lat15-VGA8"), QStringLiteral("Lat15-VGA14"), QStringLiteral("Lat15-VGA16")})
        fonts += test::ConsoleFont(name, GlyphLayout::Ordinary, 0, 256).Bytes;
    QFile file(path);
    if (fonts.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (std::int64_t at = 0; at < bytes; at += fonts.size()) {
        if (file.write(fonts.constData(), std::min<std::int64_t>(fonts.size(), bytes - at)) < 0)
            return false;
    }
    return file.flush();
}

// Milliseconds from the stop request to the scan's return, over a few
// tries, each cancelled part way through the image: the median and the
// worst (on a loaded machine the worst is mostly a thread waiting for a
// processor).
struct CancelTimes {
    double Median = 0;
    double Worst = 0;
};

CancelTimes CancelMilliseconds(const QString& path)
{
    const auto stream = ImageStream::OpenForReading(path.toStdString());
    std::vector<double> times;
    for (int attempt = 0; attempt < 5 && stream; ++attempt) {
        std::stop_source stop;
        std::chrono::steady_clock::time_point returned;
        std::jthread scan([&] {
            FontScanner::Scan(*stream, stop.get_token());
            returned = std::chrono::steady_clock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + 40 * attempt));
        const auto requested = std::chrono::steady_clock::now();
        stop.request_stop();
        scan.join();
        // A scan that ended before the stop (a small image) took no time to stop.
        times.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(returned - requested).count()));
    }
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

double Rate(const MedianReporter& results, const std::string& name, std::int64_t bytes)
{
    const MedianReporter::Result* result = results.Find(name);
    return result && result->Microseconds > 0 ? static_cast<double>(bytes) / result->Microseconds / 1000 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]).starts_with(PeakChildFlag)) {
        QCoreApplication application(argc, argv);
        return RunPeakChild(QString::fromLocal8Bit(argv[1] + std::strlen(PeakChildFlag)));
    }
    const auto smoke = std::find(argv + 1, argv + argc, SmokeFlag);
    const bool isSmoke = smoke != argv + argc;
    if (isSmoke) {
        std::rotate(smoke, smoke + 1, argv + argc);
        --argc;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    // Fonts are rendered and read through Qt's font machinery.
    QGuiApplication application(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    QTemporaryDir folder;
    std::vector<ScanImage> images;
    if (isSmoke) {
        images = {{"real 4 MiB", 4 * MiB, false, folder.filePath(QStringLiteral("real4.img"))},
                  {"sparse 4 MiB", 4 * MiB, true, folder.filePath(QStringLiteral("sparse4.img"))}};
    } else {
        images = {{"real 64 MiB", 64 * MiB, false, folder.filePath(QStringLiteral("real64.img"))},
                  {"sparse 64 MiB", 64 * MiB, true, folder.filePath(QStringLiteral("sparse64.img"))},
                  {"real 2 GiB", 2048 * MiB, false, folder.filePath(QStringLiteral("real2g.img"))},
                  {"sparse 2 GiB", 2048 * MiB, true, folder.filePath(QStringLiteral("sparse2g.img"))}};
    }
    // The largest real-content image: the peak memory and the cancel are
    // measured on it.
    const ScanImage& largest = images[images.size() - 2];
    for (const ScanImage& image : images) {
        if (!folder.isValid() || !CreateImage(image) || !WarmUp(image)) {
            std::cerr << "kavrelfont_scanbench: cannot create " << image.Label << "\n";
            return 1;
        }
    }
    const QString fontsPath = folder.filePath(QStringLiteral("fonts.img"));
    const std::int64_t fontsBytes = (isSmoke ? 1 : 16) * MiB;
    if (!CreateFontsImage(fontsPath, fontsBytes)) {
        std::cerr << "kavrelfont_scanbench: cannot create the image of fonts back to back\n";
        return 1;
    }
    for (const ScanImage& image : images) {
        benchmark::RegisterBenchmark(("BareRead/" + image.Label).c_str(), BareRead, image)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("FontScan/" + image.Label).c_str(), Scan, image)->UseRealTime()->Unit(benchmark::kMillisecond);
    }
    MedianReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Both figures of a line come from the same minutes, so the other
    // programs running take from both alike; the load says how many did.
    double load[1] = {0};
    const int loads = ::getloadavg(load, 1);
    std::printf("\nFont finder against a bare sequential read from the page cache (target: ratio >= 0.25), %u threads, "
                "load average %.1f on %u cores\n",
                FontScanner::ThreadCount(), loads == 1 ? load[0] : 0.0,
                std::thread::hardware_concurrency());
    for (const ScanImage& image : images) {
        const double read = Rate(reporter, "BareRead/" + image.Label, image.Bytes);
        const double scan = Rate(reporter, "FontScan/" + image.Label, image.Bytes);
        if (read <= 0 || scan <= 0)
            continue;
        const double ratio = scan / read;
        std::printf("  %-14s bare read %7.2f GB/s   scan %7.2f GB/s   ratio %.2f %s\n", image.Label.c_str(), read, scan,
                    ratio, ratio >= 0.25 ? "met" : "NOT MET");
    }

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(PeakChildFlag) + largest.Path});
    child.waitForFinished(-1);
    const QString output = QString::fromLatin1(child.readAllStandardOutput());
    const long idle = output.section(QStringLiteral("idle="), 1).section(QLatin1Char(' '), 0, 0).toLong();
    const long scanned = output.section(QStringLiteral("scanned="), 1).section(QLatin1Char(' '), 0, 0).toLong();
    const double growth = (scanned - idle) / 1024.0;
    std::printf("Peak memory, scan of %s in a fresh process: idle %ld KiB, after the scan %ld KiB, growth %.1f MiB (target: <= 64) %s\n",
                largest.Label.c_str(), idle, scanned, growth, child.exitCode() == 0 && growth <= 64 ? "met" : "NOT MET");

    const auto printCancel = [](const std::string& label, const CancelTimes& cancel) {
        std::printf("Cancel: 5 stops during a scan of %s took %.1f ms in the median, %.1f ms at worst (target: <= 100) %s\n",
                    label.c_str(), cancel.Median, cancel.Worst, cancel.Worst <= 100 ? "met" : "NOT MET");
    };
    printCancel(largest.Label, CancelMilliseconds(largest.Path));
    printCancel(std::to_string(fontsBytes / MiB) + " MiB of fonts back to back", CancelMilliseconds(fontsPath));
    benchmark::Shutdown();
    return reporter.Failures().empty() ? 0 : 1;
}
