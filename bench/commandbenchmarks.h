#pragma once

#include <string>
#include <vector>

namespace kavrel {

class BenchHarness;

enum class BenchmarkKind {
    Command,   // a command of the main window, with its repaints
    Floor,     // one page read plus filling a bitmap of the memory view's size
    BareWrite, // the block's bytes written to a new file and flushed
};

struct RegisteredBenchmark {
    std::string Name;
    std::string Caption;
    std::string Image; // label of the image size; empty where none is used
    BenchmarkKind Kind = BenchmarkKind::Command;
    unsigned Redraws = 0; // WatchedWidget bits the command must repaint
    // The most image calls the command should make: one read per view it
    // redraws, plus the pixel or block it reads or writes itself.
    int TargetImageReads = 0;
    int TargetImageWrites = 0;
    bool Flushes = false; // waits for fsync, so the disk sets its pace
};

// Registers the floor of every image, every command on every image and the
// bare write, in the order they run; `harness` must outlive the run.
std::vector<RegisteredBenchmark> RegisterBenchmarks(BenchHarness& harness);

// Runs every command a few times on every image, unmeasured, so that the
// first benchmarks do not pay for filling caches (fonts, style pixmaps, the
// page cache) that the later ones find full.
void WarmUp(BenchHarness& harness);

inline constexpr const char* BareWriteBenchmark = "WriteFsync";

// Names of the per-iteration counters every benchmark reports.
inline constexpr const char* ImageReadsCounter = "img_reads";
inline constexpr const char* ImageWritesCounter = "img_writes";
inline constexpr const char* ProcessReadsCounter = "all_reads";
inline constexpr const char* ProcessWritesCounter = "all_writes";
extern const char* const PaintCounters[4];

} // namespace kavrel
