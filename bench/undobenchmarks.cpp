/*
 * Registers Google Benchmark runs that drive undo and redo through the editor's main window,
 * together with the floors they are compared with, and prints that comparison. A pixel toggle's
 * undo and redo on the first image are set against one byte rewritten and flushed in that image. A
 * Merge Block's undo and redo on a 256 MiB image in a temporary folder are set against a plain 256
 * MiB file copy with one flush. Each measured action alternates with its opposite outside the
 * timed part.
 */
#include "undobenchmarks.h"

#include "benchharness.h"
#include "core/image/filedescriptor.h"
#include "core/image/imagestream.h"
#include "ui/undoactions.h"
#include "ui/undohistory.h"
#include "views/imagecontrol.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace kavrel {

namespace {

constexpr std::int64_t LargeBytes = std::int64_t{256} << 20;
constexpr std::int64_t ChunkBytes = std::int64_t{1} << 20;
// The offset in the first image where MeasureDurableByte reads one byte and writes it back.
constexpr std::int64_t TogglePage = 0x60F00;
// The point in Image3 that MeasureToggle moves to and clicks to make the toggle.
constexpr QPoint GridPixel(12, 20);
// The counter under which MeasureMerge records peak memory growth and UndoHistoryLine prints it.
constexpr const char* GrowthCounter = "peak_growth_KiB";

constexpr const char* UndoToggle = "UndoToggle/512KiB";
constexpr const char* RedoToggle = "RedoToggle/512KiB";
constexpr const char* DurableByte = "DurableByteWrite/512KiB";
constexpr const char* UndoMerge = "UndoMerge/256MiB";
constexpr const char* RedoMerge = "RedoMerge/256MiB";
constexpr const char* BareCopy = "BareCopy/256MiB";

std::string LocalPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Every byte differs from its neighbours, so no part of the copy is free.
bool CreateFilledFile(const QString& path, std::uint8_t seed)
{
    const FileDescriptor file(::open(LocalPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(ChunkBytes));
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<std::uint8_t>(i * 131 + seed);
    for (std::int64_t done = 0; file.IsValid() && done < LargeBytes; done += ChunkBytes) {
        // The first byte of each chunk is its offset in MiB, so the chunk at 2 MiB starts with 2
        // and no two chunks of one file are equal.
        chunk[0] = static_cast<std::uint8_t>(done >> 20);
        if (!WriteFully(file.Get(), done, chunk))
            return false;
    }
    return file.IsValid();
}

long StatusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch match =
        QRegularExpression(QLatin1String(field) + QStringLiteral(":\\s*(\\d+)")).match(QString::fromLatin1(status.readAll()));
    // -1 stands for an unreadable status file or a missing field; the match takes the first number
    // after the field name and colon, in KiB.
    return match.hasMatch() ? match.captured(1).toLong() : -1;
}

// Starts the peak resident set again from the present one.
bool ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing "5" to clear_refs resets the peak resident set size; the result is true
    // only when that one byte was written.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

benchmark::internal::Benchmark* Configured(benchmark::internal::Benchmark* benchmark)
{
    // Iterations are timed by wall-clock time, not CPU time, so waits on the disk and the event
    // loop count; results are in microseconds.
    return benchmark->UseRealTime()->Unit(benchmark::kMicrosecond);
}

// Runs `measured` in every iteration and `between` outside the measured
// time after it, so undo and redo alternate and the history stays as it was.
void Alternate(benchmark::State& state, BenchHarness& harness, QAction* measured, QAction* between)
{
    for (auto _ : state) {
        measured->trigger();
        // Events are processed inside the timed part, so the repaints and work the action queues
        // count towards it.
        BenchHarness::ProcessPendingEvents();
        state.PauseTiming();
        between->trigger();
        BenchHarness::ProcessPendingEvents();
        state.ResumeTiming();
    }
    // A warning recorded by the harness's dialogs turns the whole benchmark into an error instead
    // of a time.
    if (!harness.Dialogs().Warnings.isEmpty())
        state.SkipWithError(("the editor reported: " + harness.Dialogs().Warnings.first().toStdString()).c_str());
}

void MeasureToggle(benchmark::State& state, BenchHarness& harness, bool undo)
{
    harness.Prepare(harness.Images().front());
    TForm1& form = harness.Form();
    QTest::mouseMove(form.Image3, GridPixel);
    QTest::mouseClick(form.Image3, Qt::LeftButton, {}, GridPixel);
    BenchHarness::ProcessPendingEvents();
    const UndoActions& actions = form.EditActions();
    // Without an enabled Undo after the click, no toggle was recorded and there would be nothing
    // to alternate.
    if (!actions.Undo->isEnabled()) {
        state.SkipWithError("the toggle left nothing to undo");
        return;
    }
    // For redo, one undo is done first, so Redo is enabled when the loop starts with it.
    if (!undo) {
        actions.Undo->trigger();
        BenchHarness::ProcessPendingEvents();
    }
    Alternate(state, harness, undo ? actions.Undo : actions.Redo, undo ? actions.Redo : actions.Undo);
}

// The least a durable toggle can cost: one byte written back where it was
// and flushed.
void MeasureDurableByte(benchmark::State& state, BenchHarness& harness)
{
    const FileDescriptor file(::open(LocalPath(harness.Images().front().Path).c_str(), O_RDWR | O_CLOEXEC));
    std::uint8_t value = 0;
    // The byte is read once and the same value is written each time, so the image's contents do
    // not change; failures are gathered with |= and reported once after the loop.
    bool failed = !file.IsValid() || ::pread(file.Get(), &value, 1, TogglePage) != 1;
    for (auto _ : state)
        failed |= ::pwrite(file.Get(), &value, 1, TogglePage) != 1 || ::fdatasync(file.Get()) != 0;
    if (failed)
        state.SkipWithError("the durable byte write failed");
}

void MeasureMerge(benchmark::State& state, BenchHarness& harness, const ImageSpec& image, const QString& block, bool undo)
{
    harness.Prepare(image);
    TForm1& form = harness.Form();
    // The merge is set up by entering "00000000" in Edit3 and queueing the block's path as the
    // next answer of an open dialog before Button12 is clicked.
    form.Edit3->setText(QStringLiteral("00000000"));
    harness.Dialogs().OpenAnswers.enqueue(block);
    form.Button12->click();
    BenchHarness::ProcessPendingEvents();
    const UndoActions& actions = form.EditActions();
    if (!actions.Undo->isEnabled() || !harness.Dialogs().Warnings.isEmpty()) {
        state.SkipWithError("the merge left nothing to undo");
        return;
    }
    if (!undo) {
        actions.Undo->trigger();
        BenchHarness::ProcessPendingEvents();
    }
    // The resident size before the loop is the base: a VmRSS of 80000 KiB and a VmHWM of 95000 KiB
    // afterwards record 15000 KiB of growth.
    const long before = StatusKiB("VmRSS");
    const bool reset = ResetPeakMemory();
    Alternate(state, harness, undo ? actions.Undo : actions.Redo, undo ? actions.Redo : actions.Undo);
    // When the peak could not be reset, no growth counter is recorded, so the summary prints no
    // memory figure for this run.
    if (reset)
        state.counters[GrowthCounter] = static_cast<double>(StatusKiB("VmHWM") - before);
    form.History().Clear();
}

// What the undo of a merge cannot do with less: the block's bytes copied
// into the image's place and flushed.
void MeasureBareCopy(benchmark::State& state, const QString& block, const QString& target)
{
    const FileDescriptor source(::open(LocalPath(block).c_str(), O_RDONLY | O_CLOEXEC));
    const FileDescriptor copy(::open(LocalPath(target).c_str(), O_WRONLY | O_CLOEXEC));
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(ChunkBytes));
    bool failed = !source.IsValid() || !copy.IsValid();
    for (auto _ : state) {
        // A failure ends the chunk loop at once, though fdatasync still runs once per iteration.
        for (std::int64_t done = 0; !failed && done < LargeBytes; done += ChunkBytes)
            failed |= ReadFully(source.Get(), done, chunk) != ChunkBytes || !WriteFully(copy.Get(), done, chunk);
        failed |= ::fdatasync(copy.Get()) != 0;
    }
    if (failed)
        state.SkipWithError("the bare copy failed");
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

} // namespace

UndoBenchmarks::UndoBenchmarks(BenchHarness& harness)
{
    const QString image = m_folder.filePath(QStringLiteral("image-256MiB.bin"));
    const QString block = m_folder.filePath(QStringLiteral("block-256MiB.bin"));
    const QString copy = m_folder.filePath(QStringLiteral("copy-256MiB.bin"));
    // If any of the three files cannot be made, m_error is set and no benchmark is registered.
    if (!m_folder.isValid() || !CreateFilledFile(image, 1) || !CreateFilledFile(block, 2) || !CreateFilledFile(copy, 3)) {
        m_error = QStringLiteral("cannot make the 256 MiB files in %1").arg(m_folder.path());
        return;
    }
    // large is static, so the merge lambdas can use it without capturing it; its path is set to
    // this folder's image each time the constructor runs.
    static ImageSpec large{"256MiB", LargeBytes, false, {}};
    large.Path = image;

    Configured(benchmark::RegisterBenchmark(UndoToggle, [&harness](benchmark::State& state) {
        MeasureToggle(state, harness, true);
    }));
    Configured(benchmark::RegisterBenchmark(RedoToggle, [&harness](benchmark::State& state) {
        MeasureToggle(state, harness, false);
    }));
    Configured(benchmark::RegisterBenchmark(DurableByte, [&harness](benchmark::State& state) {
        MeasureDurableByte(state, harness);
    }));
    // Seconds each: a few single runs are enough.
    for (const auto& [name, undo] : {std::pair{UndoMerge, true}, std::pair{RedoMerge, false}}) {
        Configured(benchmark::RegisterBenchmark(name, [&harness, block, undo](benchmark::State& state) {
            MeasureMerge(state, harness, large, block, undo);
        }))->Iterations(1)->Repetitions(3);
    }
    Configured(benchmark::RegisterBenchmark(BareCopy, [block, copy](benchmark::State& state) {
        MeasureBareCopy(state, block, copy);
    }))->Iterations(1)->Repetitions(3);
}

void UndoHistoryLine(std::ostream& out, const MedianReporter& results, const char* name, const char* floorName)
{
    const MedianReporter::Result* result = results.Find(name);
    const MedianReporter::Result* floor = results.Find(floorName);
    // A line is printed only when both results exist and the floor is above zero; a 1200 us undo
    // over a 400 us floor shows 3.00x.
    if (!result || !floor || floor->Microseconds <= 0)
        return;
    out << Format("  %-20s %12.1f us %8.2fx %s", name, result->Microseconds, result->Microseconds / floor->Microseconds,
                  floorName);
    const auto growth = result->Counters.find(GrowthCounter);
    if (growth != result->Counters.end())
        out << Format("   peak memory +%.0f KiB", growth->second);
    out << "\n";
}

void UndoBenchmarks::PrintSummary(std::ostream& out, const MedianReporter& results) const
{
    out << "\nA durable pixel edit (grid click with its repaints) against a bare pwrite + fdatasync of one byte:\n";
    UndoHistoryLine(out, results, "GridClick/512KiB", DurableByte);
    out << "\nUndo and redo (medians), against the least the same write can cost:\n";
    for (const char* toggle : {UndoToggle, RedoToggle})
        UndoHistoryLine(out, results, toggle, DurableByte);
    for (const char* merge : {UndoMerge, RedoMerge})
        UndoHistoryLine(out, results, merge, BareCopy);
    out << "  toggles include their repaints; the merge's undo and redo keep the bytes they replace in the\n"
           "  cache folder, so they copy twice what the bare copy does. Peak memory: growth of the resident\n"
           "  set's high-water mark over the measured undos and redos.\n";
}

} // namespace kavrel
