#pragma once

class QWidget;

namespace kavrel {

// Places a window's client area at the centre of the screen it is on.
void CentreOnScreen(QWidget& window);

} // namespace kavrel
