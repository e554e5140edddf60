#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QLabel;
class QWidget;

namespace kavrel {

// Where Debian's fonts-wine keeps its free stand-in for "MS Sans Serif", in
// a folder fontconfig does not search.
inline constexpr char ClassicFontStandIn[] = "/usr/share/wine/fonts/ms_sans_serif.ttf";

// The windows' font: the classic 8-point "MS Sans Serif" where it is
// installed or its stand-in at `standIn` can be loaded, else the desktop's
// sans-serif at the same 11-pixel size.
QFont WindowFont(const QString& standIn = QString::fromLatin1(ClassicFontStandIn));

// Makes the window's font smaller, down to 8 pixels, until every button
// caption shows whole in its control, every other label's text inside its
// label, and no label of `sizedLabels` (labels that size themselves to their
// text) runs into a control beside it.
void FitCaptions(QWidget& window, const QList<QLabel*>& sizedLabels = {});

} // namespace kavrel
