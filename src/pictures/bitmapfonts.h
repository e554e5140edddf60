#pragma once

#include "pictures/formats/fontfile.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kavrel {

// A bitmap font installed on the machine, at one of its pixel sizes: a PCF
// or BDF file (plain or gzipped, one size each) or one strike of an OTB
// file. Render from Font draws these from their own bitmaps, unscaled, so
// their pixels land as the font's designer drew them; Qt draws some of them
// only at other sizes, and fontconfig may not list them at all.
struct BitmapFace {
    // Names.PixelSize is the strike's.
    FontNames Names;
    QString Path;
    // "PCF", "BDF" or "OTB".
    QString Format;

    // "Terminus Bold 16 px (terminus-bold.otb)".
    QString Title() const;
    bool operator==(const BitmapFace&) const = default;
};

// The folders fonts are installed in: "fonts" in each XDG data folder, and
// ~/.fonts.
QStringList BitmapFontFolders();

// Every bitmap face in the folders and below, by family, style, size and
// width. Of the files of one face in several charsets, only the Unicode
// one is listed when there is one. Damaged files and charsets no map here knows
// are left out.
std::vector<BitmapFace> FindBitmapFaces(const QStringList& folders);

// The faces of one file (an OTB has one a strike); empty, with the reason
// in `error`, for what is no bitmap font this program reads.
std::vector<BitmapFace> BitmapFacesOf(const QString& path, QString* error);

// The face's glyphs, each with the characters it draws.
std::optional<FontFile> LoadBitmapFace(const BitmapFace& face, QString* error);

} // namespace kavrel
