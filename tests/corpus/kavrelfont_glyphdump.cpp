// Draws glyphs of an image as text, for locating a font by eye:
//   kavrelfont_glyphdump IMAGE OFFSET WIDTH HEIGHT [COUNT] [--sub]
// OFFSET in decimal or 0x hex; WIDTH in pixels (a multiple of 8). Glyphs are
// drawn eight a row with their index and offset above each.
#include "core/glyphs/glyphmodel.h"
#include "core/image/imagestream.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kavrel;

// Reads COUNT consecutive glyphs from OFFSET and prints them in rows of up to eight, each glyph as
// a grid of '#' and '.'.
int main(int argc, char* argv[])
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s IMAGE OFFSET WIDTH HEIGHT [COUNT] [--sub]\n", argv[0]);
        return 2;
    }
    // --sub is only recognised as the last argument; with it, WIDTH and HEIGHT are still parsed
    // but not used.
    const bool subtitle = std::string(argv[argc - 1]) == "--sub";
    // Base 0 lets strtoll take decimal, 0x hex or leading-0 octal; any trailing text is ignored.
    const std::int64_t offset = std::strtoll(argv[2], nullptr, 0);
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    // COUNT defaults to 16, and a fifth argument of --sub is not read as a count.
    const int count = argc > 5 && std::string(argv[5]) != "--sub" ? std::atoi(argv[5]) : 16;
    if (!subtitle && (width <= 0 || width % 8 != 0 || width > 32 || height <= 0 || height > 64)) {
        std::fprintf(stderr, "WIDTH is 8, 16, 24 or 32 and HEIGHT 1 to 64\n");
        return 2;
    }
    const GlyphGeometry geometry = subtitle ? GlyphGeometry::Subtitle() : GlyphGeometry::Ordinary(width / 8, height);
    const auto image = ImageStream::OpenForReading(argv[1]);
    if (!image) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    constexpr int PerRow = 8;
    for (int first = 0; first < count; first += PerRow) {
        std::vector<GlyphBitmap> glyphs;
        for (int i = first; i < count && i < first + PerRow; ++i) {
            std::vector<std::uint8_t> bytes(geometry.ByteCount());
            // Glyph i starts at OFFSET + i × ByteCount: with 16-byte glyphs, glyph 3 is read at
            // OFFSET + 48.
            image->Read(offset + std::int64_t{i} * geometry.ByteCount(), bytes);
            glyphs.push_back(DecodeGlyph(geometry, bytes));
        }
        // Each label is index@offset, cut to one character less than the glyph width and padded to
        // width plus 2, so it sits above its glyph and the two-space gap.
        for (std::size_t g = 0; g < glyphs.size(); ++g)
            std::printf("%-*s", geometry.WidthPixels() + 2,
                        (std::to_string(first + g) + "@" +
                         std::to_string(offset + std::int64_t(first + g) * geometry.ByteCount()))
                            .substr(0, geometry.WidthPixels() + 1)
                            .c_str());
        std::printf("\n");
        for (int y = 0; y < geometry.Height; ++y) {
            for (const GlyphBitmap& glyph : glyphs) {
                for (int x = 0; x < geometry.WidthPixels(); ++x)
                    std::putchar(glyph.Pixel(x, y) ? '#' : '.');
                std::printf("  ");
            }
            std::printf("\n");
        }
        std::printf("\n");
    }
    return 0;
}
