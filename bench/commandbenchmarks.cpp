#include "commandbenchmarks.h"

#include "benchharness.h"
#include "core/image/filedescriptor.h"
#include "core/image/imagestream.h"
#include "ui/radiogroup.h"
#include "views/imagecontrol.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <fcntl.h>
#include <unistd.h>

namespace kavrel {

const char* const PaintCounters[4] = {"paint_mem", "paint_prev", "paint_grid", "paint_readout"};

namespace {

// Commands that move the page or the glyph return to the default address
// this often, outside the measured time, so the views stay on the bytes
// the images hold.
constexpr std::int64_t ReturnInterval = 32;
constexpr std::int64_t FullPageBytes = 96 * 42;
constexpr int MemoryViewWidth = 128;
constexpr int MemoryViewHeight = 261;
constexpr std::int64_t DefaultPageOffset = 0x60F00;

// A cell of the memory view (column 3, row 2 at height 20) and two pixel
// squares of the grid, each point inside a square, off the grid lines.
constexpr QPoint MemoryViewCell(28, 50);
constexpr QPoint GridPixel(12, 20);
constexpr QPoint OtherGridPixel(44, 100);

struct Command {
    const char* Id;
    const char* Caption;
    unsigned Redraws = 0;
    // Image calls the command needs beyond one read per view it redraws.
    int ExtraReads = 0;
    int Writes = 0;
    bool Flushes = false;
    // Open replaces the image object, whose counts start again at 0.
    bool ReplacesImage = false;
    void (*Setup)(BenchHarness&) = nullptr;
    void (*Run)(BenchHarness&, const ImageSpec&, std::int64_t iteration) = nullptr;
    // Brings the window back to where the command started, outside the
    // measured time, before every `RestoreInterval`-th iteration (never at 0).
    void (*Restore)(BenchHarness&) = nullptr;
    std::int64_t RestoreInterval = 0;
};

void MovePointer(QWidget* widget, QPoint position)
{
    QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Chooses the group's next preset, after the last the first again.
template <RadioGroup* TForm1::* Group>
void ChooseNextPreset(BenchHarness& harness, const ImageSpec&, std::int64_t)
{
    RadioGroup& group = *(harness.Form().*Group);
    group.SetItemIndex((group.ItemIndex() + 1) % 4);
}

// A command that is one click on a button of the window.
template <QPushButton* TForm1::* Button>
void PressButton(BenchHarness& harness, const ImageSpec&, std::int64_t)
{
    (harness.Form().*Button)->click();
}

void ClickSubTitle(BenchHarness& harness, const ImageSpec&, std::int64_t)
{
    harness.Form().CheckBox1->click();
}

void ChooseCustomHeight(BenchHarness& harness)
{
    harness.Form().RadioGroup2->SetItemIndex(4);
    BenchHarness::ProcessPendingEvents();
}

void PointAtGridPixel(BenchHarness& harness)
{
    MovePointer(harness.Form().Image3, GridPixel);
}

void ReturnToDefaultAddress(BenchHarness& harness)
{
    harness.ReturnToDefaultAddress();
}

// Unchecked with the preset height 20, as after Open with the defaults.
void LeaveSubtitleLayout(BenchHarness& harness)
{
    TForm1& form = harness.Form();
    if (form.CheckBox1->isChecked())
        form.CheckBox1->click();
    form.RadioGroup2->SetItemIndex(1);
    BenchHarness::ProcessPendingEvents();
}

constexpr unsigned AllViews = MemoryViewWidget | PreviewWidget | GridWidget;
constexpr unsigned GlyphViews = PreviewWidget | GridWidget;

const std::vector<Command>& Commands()
{
    static const std::vector<Command> commands{
        {.Id = "Open", .Caption = "Open", .Redraws = AllViews, .ReplacesImage = true,
         .Run = [](BenchHarness& h, const ImageSpec& image, std::int64_t) {
             h.Dialogs().OpenAnswers.enqueue(image.Path);
             h.Form().Button1->click();
         }},
        {.Id = "Set", .Caption = "Set", .Redraws = MemoryViewWidget,
         .Run = PressButton<&TForm1::Button2>},
        {.Id = "PagePlus", .Caption = "+", .Redraws = MemoryViewWidget,
         .Run = PressButton<&TForm1::Button3>,
         .Restore = ReturnToDefaultAddress, .RestoreInterval = ReturnInterval},
        {.Id = "BytePlus", .Caption = "+1", .Redraws = AllViews,
         .Run = PressButton<&TForm1::Button5>,
         .Restore = ReturnToDefaultAddress, .RestoreInterval = ReturnInterval},
        {.Id = "MemoryViewClick", .Caption = "memory-view click", .Redraws = GlyphViews,
         .Setup = [](BenchHarness& h) { MovePointer(h.Form().Image1, MemoryViewCell); },
         .Run = [](BenchHarness& h, const ImageSpec&, std::int64_t) {
             QTest::mouseClick(h.Form().Image1, Qt::LeftButton, {}, MemoryViewCell);
         }},
        // Alternates between two pixels, so every move changes the read-out.
        {.Id = "GridMove", .Caption = "grid pointer move", .Redraws = ReadoutWidget,
         .Setup = PointAtGridPixel,
         .Run = [](BenchHarness& h, const ImageSpec&, std::int64_t iteration) {
             MovePointer(h.Form().Image3, iteration % 2 == 0 ? OtherGridPixel : GridPixel);
         }},
        // Each click flips the pixel back: set and clear alternate. The byte
        // is read by the toggle and again by the undo history, which keeps it.
        {.Id = "GridClick", .Caption = "grid click (toggle)", .Redraws = GlyphViews, .ExtraReads = 2, .Writes = 1,
         .Setup = PointAtGridPixel,
         .Run = [](BenchHarness& h, const ImageSpec&, std::int64_t) {
             QTest::mouseClick(h.Form().Image3, Qt::LeftButton, {}, GridPixel);
         }},
        // Cycles 8, 16, 24, 32 pixels.
        {.Id = "Width", .Caption = "Width", .Redraws = GlyphViews,
         .Run = ChooseNextPreset<&TForm1::RadioGroup1>},
        // Cycles the preset heights 19, 20, 24, 34.
        {.Id = "Height", .Caption = "Height", .Redraws = AllViews,
         .Run = ChooseNextPreset<&TForm1::RadioGroup2>},
        {.Id = "CustomHeightEnter", .Caption = "Custom height Enter", .Redraws = AllViews,
         .Setup = ChooseCustomHeight,
         .Run = [](BenchHarness& h, const ImageSpec&, std::int64_t) { QTest::keyClick(h.Form().Edit2, Qt::Key_Return); }},
        // Checked and unchecked alternate with "Custom" already chosen, so
        // each click runs the Height handler once.
        {.Id = "SubTitle", .Caption = "SubTitle on/off", .Redraws = AllViews,
         .Setup = ChooseCustomHeight,
         .Run = ClickSubTitle},
        // Checking from a preset height: choosing "Custom" runs the Height
        // handler, then the check box runs it again, so each view is drawn twice.
        {.Id = "SubTitleFromPreset", .Caption = "SubTitle on (ht 20)", .Redraws = AllViews, .ExtraReads = 3,
         .Run = ClickSubTitle,
         .Restore = LeaveSubtitleLayout, .RestoreInterval = 1},
        {.Id = "GlyphBack", .Caption = "<<", .Redraws = GlyphViews,
         .Run = PressButton<&TForm1::Button7>,
         .Restore = ReturnToDefaultAddress, .RestoreInterval = ReturnInterval},
        {.Id = "GlyphOn", .Caption = ">>", .Redraws = GlyphViews,
         .Run = PressButton<&TForm1::Button8>,
         .Restore = ReturnToDefaultAddress, .RestoreInterval = ReturnInterval},
        {.Id = "ColumnBack", .Caption = "<", .Redraws = GlyphViews,
         .Run = PressButton<&TForm1::Button9>,
         .Restore = ReturnToDefaultAddress, .RestoreInterval = ReturnInterval},
        {.Id = "ColumnOn", .Caption = ">", .Redraws = GlyphViews,
         .Run = PressButton<&TForm1::Button10>,
         .Restore = ReturnToDefaultAddress, .RestoreInterval = ReturnInterval},
        {.Id = "SaveBlock", .Caption = "Save Block", .ExtraReads = 1, .Flushes = true,
         .Run = [](BenchHarness& h, const ImageSpec&, std::int64_t) {
             h.Dialogs().SaveAnswers.enqueue(h.SaveTarget());
             h.Form().Button11->click();
         }},
        // The undo history reads the bytes the block replaces.
        {.Id = "MergeBlock", .Caption = "Merge Block", .Redraws = AllViews, .ExtraReads = 1, .Writes = 1, .Flushes = true,
         .Run = [](BenchHarness& h, const ImageSpec&, std::int64_t) {
             h.Dialogs().OpenAnswers.enqueue(h.MergeSource());
             h.Form().Button12->click();
         }},
    };
    return commands;
}

// Opens the image afresh and sets the window up for the command.
void PrepareCommand(BenchHarness& harness, const Command& command, const ImageSpec& image)
{
    harness.Prepare(image);
    if (command.Setup)
        command.Setup(harness);
}

struct ImageCalls {
    std::uint64_t Reads = 0;
    std::uint64_t Writes = 0;
};

ImageCalls ImageCallsOf(const TForm1& form)
{
    const ImageStream* image = form.State().ImageStream.get();
    return image ? ImageCalls{image->ReadCalls(), image->WriteCalls()} : ImageCalls{};
}

// Process-wide system calls and repaints, summed over the measured stretches
// of a run only.
class Tally {
public:
    explicit Tally(BenchHarness& harness)
        : m_harness(harness)
    {
    }

    void Start()
    {
        for (int i = 0; i < WatchedWidgetCount; ++i)
            m_paintsAtStart[i] = m_harness.Paints(i);
        m_syscallsAtStart = m_harness.Syscalls().Take();
    }
    void Stop()
    {
        const SyscallCounter::Sample now = m_harness.Syscalls().Take();
        const SyscallCounter::Sample made = m_harness.Syscalls().Between(m_syscallsAtStart, now);
        m_reads += made.Reads;
        m_writes += made.Writes;
        for (int i = 0; i < WatchedWidgetCount; ++i)
            m_paints[i] += m_harness.Paints(i) - m_paintsAtStart[i];
    }
    void Report(benchmark::State& state) const
    {
        state.counters[ProcessReadsCounter] = PerIteration(m_reads);
        state.counters[ProcessWritesCounter] = PerIteration(m_writes);
        for (int i = 0; i < WatchedWidgetCount; ++i)
            state.counters[PaintCounters[i]] = PerIteration(m_paints[i]);
    }
    std::uint64_t Paints(int index) const { return m_paints[index]; }

    static benchmark::Counter PerIteration(std::uint64_t total)
    {
        return benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
    }

private:
    BenchHarness& m_harness;
    SyscallCounter::Sample m_syscallsAtStart;
    std::array<std::uint64_t, WatchedWidgetCount> m_paintsAtStart{};
    std::array<std::uint64_t, WatchedWidgetCount> m_paints{};
    std::uint64_t m_reads = 0;
    std::uint64_t m_writes = 0;
};

const char* WidgetName(int index)
{
    static const char* const names[WatchedWidgetCount] = {"memory view", "preview", "editor grid", "pointer read-out"};
    return names[index];
}

void MeasureCommand(benchmark::State& state, BenchHarness& harness, const Command& command, const ImageSpec& image)
{
    PrepareCommand(harness, command, image);
    TForm1& form = harness.Form();
    ImageCalls imageTotal;
    Tally tally(harness);
    std::int64_t iteration = 0;
    tally.Start();
    for (auto _ : state) {
        if (command.Restore && iteration > 0 && iteration % command.RestoreInterval == 0) {
            state.PauseTiming();
            tally.Stop();
            command.Restore(harness);
            tally.Start();
            state.ResumeTiming();
        }
        const ImageCalls before = ImageCallsOf(form);
        command.Run(harness, image, iteration);
        BenchHarness::ProcessPendingEvents();
        const ImageCalls after = ImageCallsOf(form);
        imageTotal.Reads += command.ReplacesImage ? after.Reads : after.Reads - before.Reads;
        imageTotal.Writes += command.ReplacesImage ? after.Writes : after.Writes - before.Writes;
        ++iteration;
    }
    tally.Stop();

    state.counters[ImageReadsCounter] = Tally::PerIteration(imageTotal.Reads);
    state.counters[ImageWritesCounter] = Tally::PerIteration(imageTotal.Writes);
    tally.Report(state);

    const ScriptedDialogs& dialogs = harness.Dialogs();
    if (!dialogs.Warnings.isEmpty() || !dialogs.ErrorReports.isEmpty()) {
        const QString shown = dialogs.Warnings.isEmpty() ? dialogs.ErrorReports.first() : dialogs.Warnings.first();
        state.SkipWithError(QStringLiteral("the editor reported: %1").arg(shown).toStdString().c_str());
        return;
    }
    for (int i = 0; i < WatchedWidgetCount; ++i) {
        if ((command.Redraws & (1u << i)) && tally.Paints(i) == 0) {
            state.SkipWithError((std::string("no paint event reached the ") + WidgetName(i)).c_str());
            return;
        }
    }
}

// The least any page redraw has to do: one positioned read of a full page
// (96 cells of the greatest height) and filling a bitmap of the memory
// view's size.
void MeasureFloor(benchmark::State& state, BenchHarness& harness, const ImageSpec& image)
{
    const FileDescriptor file(::open(QFile::encodeName(image.Path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.IsValid()) {
        state.SkipWithError("cannot open the image");
        return;
    }
    std::vector<std::uint8_t> page(FullPageBytes);
    QImage bitmap(MemoryViewWidth, MemoryViewHeight, QImage::Format_RGB32);
    Tally tally(harness);
    bool failed = false;
    tally.Start();
    for (auto _ : state) {
        failed |= ::pread(file.Get(), page.data(), page.size(), DefaultPageOffset) != FullPageBytes;
        bitmap.fill(0xFFFFFFFFu);
        benchmark::DoNotOptimize(page.data());
        benchmark::DoNotOptimize(bitmap.constBits());
    }
    tally.Stop();
    tally.Report(state);
    if (failed)
        state.SkipWithError("the page could not be read in full");
}

// What Save Block cannot do with less: the block's bytes into a new file,
// flushed to the disk. The previous file goes first, as a save's rename
// drops the file it replaces.
void MeasureBareWrite(benchmark::State& state, BenchHarness& harness)
{
    const std::string path = QFile::encodeName(harness.ScratchFile()).toStdString();
    const std::vector<std::uint8_t> block(static_cast<std::size_t>(BenchHarness::BlockBytes), 0x5A);
    Tally tally(harness);
    bool failed = false;
    tally.Start();
    for (auto _ : state) {
        ::unlink(path.c_str());
        FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        failed |= !file.IsValid() || !WriteFully(file.Get(), 0, block) || ::fsync(file.Get()) != 0 || !file.Reset();
    }
    tally.Stop();
    tally.Report(state);
    ::unlink(path.c_str());
    if (failed)
        state.SkipWithError("the bare write failed");
}

benchmark::internal::Benchmark* Configured(benchmark::internal::Benchmark* benchmark)
{
    // Real time, so waiting for the disk counts.
    return benchmark->UseRealTime()->Unit(benchmark::kMicrosecond);
}

} // namespace

void WarmUp(BenchHarness& harness)
{
    constexpr std::int64_t Rounds = 8;
    for (const ImageSpec& image : harness.Images()) {
        for (const Command& command : Commands()) {
            PrepareCommand(harness, command, image);
            for (std::int64_t iteration = 0; iteration < Rounds; ++iteration) {
                if (command.Restore)
                    command.Restore(harness);
                command.Run(harness, image, iteration);
                BenchHarness::ProcessPendingEvents();
            }
        }
    }
    harness.Dialogs().Warnings.clear();
    harness.Dialogs().ErrorReports.clear();
}

std::vector<RegisteredBenchmark> RegisterBenchmarks(BenchHarness& harness)
{
    std::vector<RegisteredBenchmark> registered;
    for (const ImageSpec& image : harness.Images()) {
        const std::string name = std::string("Floor/") + image.Label;
        Configured(benchmark::RegisterBenchmark(name.c_str(), [&harness, &image](benchmark::State& state) {
            MeasureFloor(state, harness, image);
        }));
        registered.push_back({name, "floor (pread + fill)", image.Label, BenchmarkKind::Floor, 0, 1, 0, false});
    }
    for (const Command& command : Commands()) {
        if (std::string_view(command.Id) == "SaveBlock") {
            const std::string name = BareWriteBenchmark;
            Configured(benchmark::RegisterBenchmark(name.c_str(), [&harness](benchmark::State& state) {
                MeasureBareWrite(state, harness);
            }));
            registered.push_back({name, "bare write + fsync", {}, BenchmarkKind::BareWrite, 0, 0, 0, true});
        }
        for (const ImageSpec& image : harness.Images()) {
            const std::string name = std::string(command.Id) + "/" + image.Label;
            Configured(benchmark::RegisterBenchmark(name.c_str(), [&harness, &command, &image](benchmark::State& state) {
                MeasureCommand(state, harness, command, image);
            }));
            const int viewReads = std::popcount(command.Redraws & AllViews);
            registered.push_back({name, command.Caption, image.Label, BenchmarkKind::Command, command.Redraws,
                                  viewReads + command.ExtraReads, command.Writes, command.Flushes});
        }
    }
    return registered;
}

} // namespace kavrel
