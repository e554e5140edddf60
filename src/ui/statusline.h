#pragma once

#include "core/editorstate.h"
#include "core/finder/fontdetector.h"

#include <QStatusBar>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;

namespace kavrel {

// What the status line says about where the user is: the page and the
// current glyph against the image's end, the glyph's number within the font
// chosen in Find Fonts and the character it draws. It only reads.
struct StatusPlace {
    // The file name the texts mention ("fw.bin").
    QString FileName;
    std::optional<std::int64_t> ImageSize;
    std::int32_t PageAddress = 0;
    std::int32_t SymbolAddress = 0;
    GlyphGeometry Geometry;
    std::optional<FoundFont> ChosenFont;
};

// The place the editor shows now; empty while no image is open.
std::optional<StatusPlace> PlaceOf(const EditorState& state, const std::optional<FoundFont>& chosenFont);

// The character glyph `index` of the chosen font draws under the image's
// character map; empty when that is not known.
using CharacterLookup = std::function<std::optional<char32_t>(const FoundFont& font, std::int64_t index)>;

// The code of a found font's first glyph where its size says it: a whole
// code page (256 glyphs) starts at 0, its printable part (224, 96 or 95
// glyphs) at the space, 32; empty for any other size.
std::optional<std::int64_t> FirstCodeOf(const FoundFont& font);

// "Page 00060F00 lies beyond the end of fw.bin (39,936 bytes)", or the
// glyph and its place in the chosen font; before an image is open, how to
// open one.
QString PlaceText(const std::optional<StatusPlace>& place, const CharacterLookup& characterOf = {});
// "524,288 bytes"; empty before an image is open.
QString SizeText(const std::optional<StatusPlace>& place);
// A count of bytes with the locale's digit groups, also in the C locale.
QString GroupedNumber(std::int64_t number);
// "1 byte", "9,540 bytes": the grouped count with its noun.
QString ByteCountText(std::int64_t number);

// The status bar below the client area: the place on the left, the image's
// size on the right, and the last command's result over the place until
// the place changes.
class StatusLine : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    void ShowPlace(const std::optional<StatusPlace>& place);
    // A command's result that nothing else shows ("Saved 9,540 bytes to block.bin").
    void ShowResult(const QString& text);
    // Where the character of a glyph comes from once the image has a
    // character map.
    void SetCharacterLookup(CharacterLookup lookup);

    // What the line shows now: the result while one shows, else the place.
    QString ShownText() const;
    QString ShownSize() const;

private:
    QLabel* m_place;
    QLabel* m_size;
    CharacterLookup m_characterOf;
    std::optional<StatusPlace> m_last;
};

} // namespace kavrel
