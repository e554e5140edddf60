#pragma once

#include "core/finder/fontdetector.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

namespace kavrel {

class ImageStream;

enum class FontScanOutcome {
    Finished,
    Cancelled,
    ReadFailed,
};

// Which finds a scan returns: those likely to be fonts, each bytes once;
// or every candidate it looked at, for fitting the score on.
enum class FontScanKeep {
    Likely,
    Every,
};

struct FontScanResult {
    FontScanOutcome Outcome = FontScanOutcome::Finished;
    std::vector<FoundFont> Fonts; // best first
};

// Scans a whole image for fonts. The image is read front to back in chunks
// of a fixed size, each chunk looked at by whichever worker thread is free,
// so memory stays the same for an image of any size. While it runs no other
// thread may use `image`; the editor gives it a stream of its own.
class FontScanner {
public:
    // Called from the scanning threads, one call at a time, with the bytes
    // looked at so far and the image's size.
    using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

    // Fonts scoring below this are dropped as noise.
    static constexpr double MinScore = 0.2;
    // The image is read this much at a time (and a little more on either
    // side): small enough to be looked at while it is still in the
    // processor's cache after the read.
    static constexpr std::int64_t ChunkBytes = std::int64_t{256} << 10;

    // More threads only wait for the reads.
    static constexpr unsigned MaxThreads = 8;
    // The threads a scan asked for `threads` runs on: 0 takes one per core.
    static unsigned ThreadCount(unsigned threads = 0);

    static FontScanResult Scan(ImageStream& image, std::stop_token stop, const Progress& progress = {},
                               unsigned threads = 0, FontScanKeep keep = FontScanKeep::Likely);
};

} // namespace kavrel
