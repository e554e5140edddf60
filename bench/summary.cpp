/*
 * Builds the closing summary of a benchmark run from the medians and counters in a MedianReporter,
 * walking the registered benchmarks in their order. PrintSummary calls the command table, the
 * block comparison, the Open comparison and the peak memory table in that order. All but the Open
 * comparison add a line to one shared list for each target not met. The reporter's failures join
 * that list last, and the list closes the output.
 */
#include "summary.h"

#include "benchharness.h"

#include <cstdarg>
#include <cstdio>

namespace kavrel {

namespace {

// The per-command budget of 1 ms: a command whose median is below it is marked "yes" in the "<1
// ms" column.
constexpr double CommandBudgetMicroseconds = 1000;
// Save Block and Merge Block meet their target only at no more than twice the bare write's median,
// so a ratio of exactly 2.00 still passes.
constexpr double BlockBudgetRatio = 2;

// The printf format attribute lets GCC and Clang check each call's arguments against its format
// string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    // vsnprintf cuts longer output to 511 characters and ends the buffer with a terminator.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

const char* YesNo(bool value)
{
    return value ? "yes" : "NO";
}

// A command's floor is found under "Floor/" and its image name, so a command on "512KiB" is
// compared with "Floor/512KiB".
std::string FloorName(const std::string& image)
{
    return "Floor/" + image;
}

void PrintCommandTable(std::ostream& out, const std::vector<RegisteredBenchmark>& benchmarks,
                       const MedianReporter& results, std::vector<std::string>& misses)
{
    out << Format("%-22s %-7s %10s %8s %8s %7s %7s %7s %7s  %-16s %-6s %s\n", "command", "image", "median us",
                  "x floor", "cpu us", "img rd", "img wr", "all rd", "all wr", "repaints M/P/G/R", "<1 ms", "calls ok");
    for (const RegisteredBenchmark& benchmark : benchmarks) {
        const MedianReporter::Result* result = results.Find(benchmark.Name);
        // A benchmark the reporter has no result for gets no row.
        if (!result)
            continue;
        const MedianReporter::Result* floor = results.Find(FloorName(benchmark.Image));
        // With no floor, or a floor of zero, the column shows "-" instead of a quotient; a 450 us
        // command over a 150 us floor shows 3.0.
        const std::string ratio = floor && floor->Microseconds > 0
            ? Format("%8.1f", result->Microseconds / floor->Microseconds)
            : Format("%8s", "-");
        const auto counter = [&](const char* name) { return results.Counter(benchmark.Name, name); };
        const double imageReads = counter(ImageReadsCounter);
        const double imageWrites = counter(ImageWritesCounter);
        std::string repaints;
        // The paint counters are joined with slashes in PaintCounters' order, each printed with
        // %.2g, so counts of 1, 0.5, 0 and 2 print as "1/0.5/0/2".
        for (const char* name : PaintCounters)
            repaints += Format("%s%.2g", repaints.empty() ? "" : "/", counter(name));
        const bool isCommand = benchmark.Kind == BenchmarkKind::Command;
        const bool fast = result->Microseconds < CommandBudgetMicroseconds;
        // Save and Merge wait for fsync; where the disk alone takes longer
        // than the budget, the comparison with the bare write is the measure.
        const MedianReporter::Result* bare = results.Find(BareWriteBenchmark);
        // diskBound needs a benchmark that flushes and a bare write of at least 1000 us; it only
        // turns "NO" into "NO*" and adds the bare time to the miss, so a slow flushing command is
        // still listed.
        const bool diskBound = benchmark.Flushes && bare && bare->Microseconds >= CommandBudgetMicroseconds;
        // The 1e-9 slack keeps floating-point rounding in the per-command counters from failing a
        // read or write target that is met exactly.
        const bool callsOk = imageReads <= benchmark.TargetImageReads + 1e-9
            && imageWrites <= benchmark.TargetImageWrites + 1e-9;
        out << Format("%-22s %-7s %10.1f %s %8.1f %7.2f %7.2f %7.2f %7.2f  %-16s %-6s %s\n", benchmark.Caption.c_str(),
                      benchmark.Image.empty() ? "-" : benchmark.Image.c_str(), result->Microseconds, ratio.c_str(),
                      result->CpuMicroseconds, imageReads, imageWrites, counter(ProcessReadsCounter), counter(ProcessWritesCounter),
                      repaints.c_str(), isCommand ? (fast ? "yes" : diskBound ? "NO*" : "NO") : "",
                      isCommand ? Format("%s (<=%d/%d)", YesNo(callsOk), benchmark.TargetImageReads,
                                         benchmark.TargetImageWrites).c_str()
                                : "");
        // A command misses its time target at 1000 us or more; a call-count miss is recorded
        // separately below, so one command can add two lines.
        if (isCommand && !fast)
            misses.push_back(Format("%s on %s takes %.0f us (over 1 ms)%s", benchmark.Caption.c_str(),
                                    benchmark.Image.c_str(), result->Microseconds,
                                    diskBound ? Format("; the bare write + fsync alone takes %.0f us",
                                                       bare->Microseconds).c_str()
                                              : ""));
        if (isCommand && !callsOk)
            misses.push_back(Format("%s on %s makes %.2f image reads and %.2f writes (target %d and %d)",
                                    benchmark.Caption.c_str(), benchmark.Image.c_str(), imageReads, imageWrites,
                                    benchmark.TargetImageReads, benchmark.TargetImageWrites));
    }
    out << "median us: median real time over the repetitions; x floor: that over the floor of the same image;\n"
           "cpu us: median CPU time, the part of it spent in this process (the machine is shared).\n"
           "NO*: over 1 ms, but the bare write + fsync alone takes longer than 1 ms on this disk.\n"
           "img rd/wr: read and write calls on the image (ImageStream) per command; all rd/wr: every read and\n"
           "write system call of the process per command (block files and the event loop's wake-ups included).\n"
           "repaints: paint events per command reaching the memory view, preview, grid and pointer read-out.\n";
}

void PrintBlockComparison(std::ostream& out, const std::vector<RegisteredBenchmark>& benchmarks,
                          const MedianReporter& results, std::vector<std::string>& misses)
{
    // Without the bare write there is nothing to divide by, so the whole section is left out.
    const MedianReporter::Result* bare = results.Find(BareWriteBenchmark);
    if (!bare)
        return;
    out << Format("\nBlock commands against a bare write of the %lld-byte block to a new file + fsync "
                  "(median %.1f us):\n",
                  static_cast<long long>(BenchHarness::BlockBytes), bare->Microseconds);
    out << Format("  %-7s %14s %8s %14s %8s  %s\n", "image", "Save Block us", "ratio", "Merge Block us", "ratio",
                  "both within 2x");
    for (const RegisteredBenchmark& benchmark : benchmarks) {
        // Rows follow the Save Block benchmarks: for "SaveBlock/512KiB" the partner is
        // "MergeBlock/512KiB", and an image lacking either result gets no row.
        if (benchmark.Name.rfind("SaveBlock/", 0) != 0)
            continue;
        const MedianReporter::Result* save = results.Find(benchmark.Name);
        const MedianReporter::Result* merge = results.Find("MergeBlock/" + benchmark.Image);
        if (!save || !merge)
            continue;
        const double saveRatio = save->Microseconds / bare->Microseconds;
        const double mergeRatio = merge->Microseconds / bare->Microseconds;
        // With a bare write of 5000 us, Save at 8000 us gives 1.60 and Merge at 11000 us gives
        // 2.20, so the row shows NO and one miss names both ratios.
        const bool within = saveRatio <= BlockBudgetRatio && mergeRatio <= BlockBudgetRatio;
        out << Format("  %-7s %14.1f %8.2f %14.1f %8.2f  %s\n", benchmark.Image.c_str(), save->Microseconds,
                      saveRatio, merge->Microseconds, mergeRatio, YesNo(within));
        if (!within)
            misses.push_back(Format("block commands on %s: Save %.2fx, Merge %.2fx the bare write", benchmark.Image.c_str(),
                                    saveRatio, mergeRatio));
    }
}

void PrintOpenComparison(std::ostream& out, const std::vector<RegisteredBenchmark>& benchmarks,
                         const MedianReporter& results)
{
    std::vector<const RegisteredBenchmark*> opens;
    for (const RegisteredBenchmark& benchmark : benchmarks) {
        if (benchmark.Name.rfind("Open/", 0) == 0 && results.Find(benchmark.Name))
            opens.push_back(&benchmark);
    }
    // A single Open has nothing to be compared with, so the line needs at least two.
    if (opens.size() < 2)
        return;
    // The base of the ratios is the first Open in registration order, whatever its time: with 2000
    // us first and 3000 us next, the line shows 1.00x and 1.50x.
    const double smallest = results.Find(opens.front()->Name)->Microseconds;
    out << "\nOpen by image size:";
    for (const RegisteredBenchmark* open : opens) {
        const double median = results.Find(open->Name)->Microseconds;
        out << Format("  %s %.1f us (%.2fx)", open->Image.c_str(), median, median / smallest);
    }
    out << "\n";
}

void PrintPeakMemory(std::ostream& out, const std::vector<ImagePeakMemory>& peaks, std::vector<std::string>& misses)
{
    if (peaks.empty())
        return;
    out << Format("\nPeak memory (VmHWM, KiB), each image in a fresh process:\n");
    out << Format("  %-7s %13s %11s %18s %10s %12s\n", "image", "window shown", "after Open",
                  Format("after %d x \"+\"", SteppedPages).c_str(), "growth", "image reads");
    for (const ImagePeakMemory& entry : peaks) {
        // An image whose peak could not be measured prints its error in place of the figures and
        // counts as a miss.
        if (!entry.Peak.Measured) {
            out << Format("  %-7s not measured: %s\n", entry.Image.c_str(), qPrintable(entry.Peak.Error));
            misses.push_back("peak memory of " + entry.Image + " not measured");
            continue;
        }
        // Growth is the stepped peak minus the peak with the window shown, printed with its sign:
        // 52000 KiB and then 53500 KiB shows +1500.
        out << Format("  %-7s %13ld %11ld %18ld %+10ld %12ld\n", entry.Image.c_str(), entry.Peak.StartKiB,
                      entry.Peak.OpenKiB, entry.Peak.SteppedKiB, entry.Peak.SteppedKiB - entry.Peak.StartKiB,
                      entry.Peak.ImageReads);
    }
    out << "  growth: after the steps minus with the window shown, in the same process; the processes'\n"
           "  own starting peaks differ by some 100 KiB from run to run. 64KiB ends before the default\n"
           "  page, so its steps show only bytes past the end.\n";
}

} // namespace

void PrintSummary(std::ostream& out, const std::vector<RegisteredBenchmark>& benchmarks, const MedianReporter& results,
                  const std::vector<ImagePeakMemory>& peaks)
{
    std::vector<std::string> misses;
    out << "\n==== Summary (medians; ratios within this run) ====\n"
           "The small image is 512KiB, the least that holds the default page and block; the large ones are sparse.\n";
    PrintCommandTable(out, benchmarks, results, misses);
    PrintBlockComparison(out, benchmarks, results, misses);
    PrintOpenComparison(out, benchmarks, results);
    PrintPeakMemory(out, peaks, misses);
    for (const std::string& failure : results.Failures())
        misses.push_back("failed: " + failure);
    // An empty list prints "Targets missed: none"; otherwise the heading is followed by one
    // indented line per miss.
    out << "\nTargets missed: " << (misses.empty() ? "none" : "") << "\n";
    for (const std::string& miss : misses)
        out << "  " << miss << "\n";
    out.flush();
}

} // namespace kavrel
