#pragma once

class QPushButton;
class QWidget;

namespace kavrel {

// What the Tools-menu windows share with the desktop's own: Esc and Ctrl+W
// close them as their Close button does, and they open beside the main
// window rather than wherever the window system puts a new window.

// Makes Esc and Ctrl+W close `window`, and returns its "Close" button.
QPushButton* AddCloseControls(QWidget& window);

// Places `tool` on the screen right of `main`, else left of it, else over
// its middle; always wholly on the screen.
void PlaceBeside(QWidget& tool, const QWidget& main);

} // namespace kavrel
