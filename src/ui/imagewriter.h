#pragma once

#include <QString>

#include <cstdint>
#include <span>

namespace kavrel {

// What a command that changes the image writes through: the window's undo
// history, one entry per call, after which the window redraws its views.
// The tools windows get it from the window and never touch the image file.
class ImageWriter {
public:
    // Writes `bytes` at `offset` as one undo entry shown as `text` ("Paste
    // Glyph at 00060F00"); false when the write failed, after which the
    // image holds what it held before as far as that could be written back.
    virtual bool WriteImage(const QString& text, std::int64_t offset, std::span<const std::uint8_t> bytes) = 0;

protected:
    ~ImageWriter() = default;
};

} // namespace kavrel
