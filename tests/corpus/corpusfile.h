#pragma once

#include "core/glyphs/glyphmodel.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kavrel::corpus {

// Which part of the corpus a file belongs to: the development set is the
// one the targets are set on, the finder is tuned on Tune and only ever
// measured on Report.
enum class Part {
    Dev,
    Tune,
    Report,
};

enum class Kind {
    Real,     // a file from a Debian package, its fonts located by hand
    Planted,  // fonts from Debian's bitmap fonts placed among other data
    Negative, // no font the editor could show
};

QString PartName(Part part);
QString KindName(Kind kind);
std::optional<Part> PartFromName(const QString& name);

// The split is decided once, by a key of each source (a package, a font
// design, a path), so that a font never sits in both parts.
Part SplitPart(const QString& key);

struct TruthFont {
    QString Name;
    std::int64_t Offset = 0; // glyph 0, also when it is blank
    GlyphGeometry Geometry;
    std::int64_t Glyphs = 0;

    std::int64_t End() const { return Offset + Glyphs * Geometry.ByteCount(); }
};

// Bytes of a font stored in a way the editor cannot show whole (rows of two
// bytes and more): a find there is neither a font found nor a false find.
struct ByteRange {
    std::int64_t Begin = 0;
    std::int64_t End = 0;
};

struct CorpusFile {
    QString Name; // short, for the table
    QString Path;
    QString Package; // the Debian package it comes from, when known
    Part FilePart = Part::Dev;
    Kind FileKind = Kind::Real;
    std::int64_t Size = 0;
    QList<TruthFont> Fonts;
    QList<ByteRange> Unshowable;
    QString Missing; // why the file cannot be measured, empty when it can
};

// ${KAVRELFONT_CORPUS_CACHE}, else ${XDG_CACHE_HOME:-~/.cache}/kavrelfont-corpus,
// the folder tests/corpus/fetch.py fills.
QString DefaultCacheFolder();

// The geometry a truth list names: "ORD" with a width in pixels (a multiple
// of 8) and a height, or "SUB".
std::optional<GlyphGeometry> TruthGeometry(const QString& layout, int widthPixels, int height);

// The files of a truth list such as realfirmware-dev.json, found in the
// cache (or, for entries with a "path", where it says). A list without
// "part" entries is the development set.
QList<CorpusFile> LoadTruthList(const QString& listPath, const QString& cacheFolder);

} // namespace kavrel::corpus
