#pragma once

#include "core/glyphs/glyphmodel.h"
#include "pictures/glyphrender.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

#include <optional>

namespace kavrel {

// The typeface the render tests draw with; the README's set-up installs it.
inline QString TestFamily()
{
    return QStringLiteral("DejaVu Sans Mono");
}

inline RenderOptions TestOptions(int pixelSize, int baseline)
{
    RenderOptions options;
    options.Family = TestFamily();
    options.PixelSize = pixelSize;
    options.Baseline = baseline;
    return options;
}

// A code the test font lacks right after one it has, so a range of the two
// mixes a drawn and a missing character.
inline std::optional<char32_t> FirstGapAfter(char32_t from)
{
    const QFontMetrics metrics(RenderFont(TestFamily(), 13, false));
    for (char32_t code = from + 1; code < 0x3000; ++code) {
        if (!metrics.inFontUcs4(code) && metrics.inFontUcs4(code - 1))
            return code;
    }
    return std::nullopt;
}

inline int InkCount(const GlyphBitmap& bitmap)
{
    int count = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x)
            count += bitmap.Pixel(x, y) ? 1 : 0;
    }
    return count;
}

} // namespace kavrel
