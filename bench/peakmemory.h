#pragma once

#include <QString>

namespace kavrel {

// The peak memory of a fresh editor process that opens an image and steps
// through SteppedPages pages with "+", each figure from that process alone.
inline constexpr int SteppedPages = 10000;
inline constexpr const char* PeakMemoryChildFlag = "--kavrel_peak_memory_of=";

struct PeakMemory {
    bool Measured = false;
    QString Error;
    long StartKiB = 0;   // peak with the window shown, nothing open
    long OpenKiB = 0;    // peak after Open
    long SteppedKiB = 0; // peak after the steps
    long ImageReads = 0; // read calls of the image over Open and the steps
};

// Runs in the child process, with a QApplication already made: prints the
// figures on standard output and returns the process's exit code.
int RunPeakMemoryChild(const QString& imagePath);

// Starts this program again as a child for `imagePath` and collects what it
// printed. The image must not be open in this process.
PeakMemory MeasurePeakMemory(const QString& imagePath);

} // namespace kavrel
