#pragma once

#include <QFont>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

namespace kavrel {

// Where Debian's fonts-wine keeps its free stand-in for "MS Sans Serif", in
// a folder fontconfig does not search.
inline constexpr char ClassicFontStandIn[] = "/usr/share/wine/fonts/ms_sans_serif.ttf";

// The windows' font: the classic 8-point "MS Sans Serif" where its stand-in
// at `standIn` can be loaded (straight from the file, without a search of
// the installed fonts) or it is installed, else the desktop's sans-serif at
// the same 11-pixel size. The classic font is only drawn in bitmaps of a few
// sizes, so on a screen of more than one device pixel per pixel (the
// primary screen's when no ratio is given) the sans-serif takes its place:
// its captions grow with the window.
QFont WindowFont(const QString& standIn = QString::fromLatin1(ClassicFontStandIn),
                 std::optional<qreal> devicePixelRatio = std::nullopt);

// Makes the window's font smaller, down to 8 pixels, until every button
// caption shows whole in its control, every other label's text inside its
// label, and no label of `sizedLabels` (labels that size themselves to their
// text) runs into a control beside it.
void FitCaptions(QWidget& window, const QList<QLabel*>& sizedLabels = {});

} // namespace kavrel
