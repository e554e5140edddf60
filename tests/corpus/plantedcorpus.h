#pragma once

#include "corpusfile.h"
#include "sourcefonts.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace kavrel::corpus {

// Glyphs `first` to `first + count - 1` of `font` in the editor's bytes for
// `geometry`, each picture moved down `top` rows and right `left` pixels in
// its cell; what does not fit is cut off.
QByteArray PlacedGlyphs(const SourceFont& font, const GlyphGeometry& geometry, int first, int count, int top = 0,
                        int left = 0);

// Writes images into `folder`, each some of the source fonts among other
// data, and returns them with the fonts each holds. The same sources and
// seed give the same files. Every font is planted: unpadded in its own
// height, in the subtitle layout where it fits, back to back with others of
// its part, two of one geometry with blank glyphs between them, and for
// each height from 6 to 42 some font of each part padded to it; fonts
// start with blank glyphs, line drawing and upper halves where the font
// has them.
QList<CorpusFile> PlantCorpus(const std::vector<SourceFont>& sources, const QString& folder, std::uint32_t seed);

// The planted images as a truth list fetch-free readers take, with paths
// relative to the list.
bool WriteTruthList(const QString& path, const QList<CorpusFile>& files);

} // namespace kavrel::corpus
