// Measures the editor's commands as a user triggers them on the real main
// window, repaints included, on a small and two large images.
//   kavrelfont_bench [benchmark options]
#include "benchharness.h"
#include "commandbenchmarks.h"
#include "medianreporter.h"
#include "peakmemory.h"
#include "sheetbenchmarks.h"
#include "renderbenchmarks.h"
#include "summary.h"
#include "undobenchmarks.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// Returns true when any argument begins with `option`, so both "--benchmark_min_time=1" and a bare
// flag count as given. Null entries are skipped.
bool HasOption(const std::vector<char*>& arguments, std::string_view option)
{
    for (const char* argument : arguments) {
        if (argument && std::string_view(argument).starts_with(option))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // The window's pictures, as the program's start-up registers them.
    Q_INIT_RESOURCE(kavrelfont);
    // The offscreen platform lets the window run without a display, and a platform the caller
    // already set is left alone.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // A peak-memory child is recognised only when the flag is the sole argument. The rest of that
    // argument is the image path, and the child never touches the benchmark library.
    if (argc == 2 && std::string_view(argv[1]).starts_with(kavrel::PeakMemoryChildFlag)) {
        QApplication application(argc, argv);
        return kavrel::RunPeakMemoryChild(QString::fromLocal8Bit(argv[1] + std::strlen(kavrel::PeakMemoryChildFlag)));
    }

    // Medians need repetitions; the console then shows only the aggregates.
    // A quarter second per repetition keeps a full run to about two minutes.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char minimumTime[] = "--benchmark_min_time=0.25";
    static char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    // Each default is added only when the caller gave no such option, so a value from the command
    // line always wins. The arrays are static so their writable pointers stay valid for the
    // library.
    std::vector<char*> arguments(argv, argv + argc);
    if (!HasOption(arguments, "--benchmark_repetitions"))
        arguments.push_back(repetitions);
    if (!HasOption(arguments, "--benchmark_min_time"))
        arguments.push_back(minimumTime);
    // Either aggregates option counts as the caller's choice.
    if (!HasOption(arguments, "--benchmark_display_aggregates_only") && !HasOption(arguments, "--benchmark_report_aggregates_only"))
        arguments.push_back(aggregatesOnly);
    const bool listOnly = HasOption(arguments, "--benchmark_list_tests");
    // The count leaves out the terminating null pointer that follows, as the argv convention
    // requires.
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);

    // Initialize removes the flags it recognises and lowers count, and QApplication may take its
    // own. Whatever remains is reported as unrecognised, and the program exits with 1.
    benchmark::Initialize(&count, arguments.data());
    QApplication application(count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;

    kavrel::BenchHarness harness;
    if (!harness.Error().isEmpty()) {
        std::cerr << "kavrelfont_bench: " << qPrintable(harness.Error()) << "\n";
        return 1;
    }
    // The registered list is kept for PrintSummary after the run.
    const std::vector<kavrel::RegisteredBenchmark> registered = kavrel::RegisterBenchmarks(harness);
    const kavrel::UndoBenchmarks undoBenchmarks(harness);
    if (!undoBenchmarks.Error().isEmpty()) {
        std::cerr << "kavrelfont_bench: " << qPrintable(undoBenchmarks.Error()) << "\n";
        return 1;
    }
    if (!kavrel::RegisterSheetBenchmarks()) {
        std::cerr << "kavrelfont_bench: the font sheet files cannot be set up\n";
        return 1;
    }
    kavrel::RegisterRenderBenchmarks();
    // Default output options go to a terminal, and the tabular layout goes to a pipe or a file.
    kavrel::MedianReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                            : benchmark::ConsoleReporter::OO_Tabular);
    // When tests are only listed, nothing is warmed up or measured, and the program ends right
    // after listing.
    if (!listOnly)
        kavrel::WarmUp(harness);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The window is closed before the children start, since MeasurePeakMemory needs the image not
    // to be open in this process.
    harness.CloseWindow();
    if (listOnly) {
        benchmark::Shutdown();
        return 0;
    }

    // Small images against the largest, each in a process of its own.
    std::vector<kavrel::ImagePeakMemory> peaks;
    // The tiny image and the first and last of Images() are measured, each in its own child
    // process.
    const std::vector<const kavrel::ImageSpec*> measured{&harness.TinyImage(), &harness.Images().front(),
                                                         &harness.Images().back()};
    for (const kavrel::ImageSpec* image : measured)
        peaks.push_back({image->Label, kavrel::MeasurePeakMemory(image->Path)});

    kavrel::PrintSummary(std::cout, registered, reporter, peaks);
    undoBenchmarks.PrintSummary(std::cout, reporter);
    kavrel::PrintSheetSummary(std::cout, reporter);
    kavrel::PrintRenderSummary(std::cout, reporter);
    benchmark::Shutdown();

    // The exit code is 1 when any benchmark failed or any image's peak could not be measured.
    bool failed = !reporter.Failures().empty();
    for (const kavrel::ImagePeakMemory& peak : peaks)
        failed |= !peak.Peak.Measured;
    return failed ? 1 : 0;
}
