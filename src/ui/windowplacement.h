#pragma once

class QWidget;

namespace kavrel {

// Places a window's client area at the centre of the screen it is on.
void CentreOnScreen(QWidget& window);

// How wide a window must be for a window manager to show its whole title
// beside its icon and buttons, in a title font up to a quarter larger and
// bold.
int TitleWidth(const QWidget& window);
// Keeps a window at least that wide.
void LeaveRoomForTitle(QWidget& window);

} // namespace kavrel
