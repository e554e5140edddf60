// libFuzzer entry for the sheet decoder: any bytes, as a sheet file or a
// clipboard picture could hold them, read with and without a fallback
// geometry. run-sheet-fuzzer.sh builds it with clang and runs it.

#include "pictures/boundedpng.h"
#include "pictures/fontsheet.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray png(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const kavrel::FontSheet fallback{kavrel::GlyphGeometry::Ordinary(1, 16), 0, 4, 2, 2};
    for (const auto& sheet : {std::optional<kavrel::FontSheet>(), std::optional<kavrel::FontSheet>(fallback)}) {
        const kavrel::SheetContents contents = kavrel::ReadSheetPng(png, sheet);
        // A sheet that reads holds exactly the bytes its layout says.
        if (contents.IsValid() && static_cast<std::int64_t>(contents.Bytes.size()) != contents.Sheet.ByteCount())
            __builtin_trap();
    }
    // Paste's bound: one glyph at the largest scale.
    const kavrel::DecodedPng pasted = kavrel::DecodePng(png, QSize(256, 336), 256 * 336);
    if (pasted.Error.isEmpty() && (pasted.Picture.width() > 256 || pasted.Picture.height() > 336))
        __builtin_trap();
    if (pasted.Error.isEmpty()) {
        QString error;
        kavrel::ReadGlyphPicture(pasted.Picture, &error);
    }
    return 0;
}
