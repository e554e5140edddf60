#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

namespace kavrel {

// A PNG from outside, decoded only once its chunks and its size have been
// checked, so that a hostile file cannot make the decoder allocate what its
// chunks or header claim.
struct DecodedPng {
    QImage Picture;
    // The colours of the picture's table that are real: those the file's
    // palette gives (Qt pads a short palette, so indices past these are not
    // colours at all), or for a grey picture all of the table Qt makes.
    int PaletteColours = 0;
    // The size the header declares, read before decoding.
    QSize Size;
    // Refused for its size alone (Error says so too); callers name their
    // own bound.
    bool TooLarge = false;
    QString Error;
};

// Walks the chunk list (a chunk longer than the rest of the file, or a file
// that does not end with IEND, is refused), reads the size from IHDR and
// refuses a picture wider or taller than `largest` or of more than
// `largestPixels` pixels, and only then decodes.
DecodedPng DecodePng(const QByteArray& png, QSize largest, std::int64_t largestPixels);

} // namespace kavrel
