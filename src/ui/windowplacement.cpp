#include "ui/windowplacement.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kavrel {

namespace {

// An icon and three buttons, and the margins around them.
constexpr int TitleBarControls = 120;

} // namespace

int TitleWidth(const QWidget& window)
{
    QFont title = window.font();
    title.setBold(true);
    return QFontMetrics(title).horizontalAdvance(window.windowTitle()) * 5 / 4 + TitleBarControls;
}

void LeaveRoomForTitle(QWidget& window)
{
    window.setMinimumWidth(std::max(window.minimumWidth(), TitleWidth(window)));
}

void CentreOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // QStyle::alignedRect would round an odd margin the other way, one pixel
    // lower than the classic window on a 768-pixel screen.
    QRect placed(QPoint(0, 0), window.size());
    placed.moveCenter(screen->availableGeometry().center());
    // A window's geometry is its client area; move() would place the frame there.
    window.setGeometry(placed);
}

} // namespace kavrel
