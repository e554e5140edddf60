#include "ui/toolwindow.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

namespace kavrel {

namespace {

// Between the two windows' frames.
constexpr int Gap = 8;

} // namespace

QPushButton* AddCloseControls(QWidget& window)
{
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, &window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &window, &QWidget::close);
    }
    auto* close = new QPushButton(QCoreApplication::translate("ToolWindow", "&Close"), &window);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, &window, &QWidget::close);
    return close;
}

void PlaceBeside(QWidget& tool, const QWidget& main)
{
    const QScreen* screen = main.screen() ? main.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Placed before its first showing: the size its layout will give it.
    if (!tool.testAttribute(Qt::WA_Resized))
        tool.adjustSize();
    const QRect free = screen->availableGeometry();
    const QRect beside = main.frameGeometry();
    // The frame's size once shown: the client area's and the main
    // window's own frame around it.
    const QSize frame = tool.size() + (beside.size() - main.size());
    QRect placed(QPoint(beside.right() + 1 + Gap, beside.top()), frame);
    if (placed.right() > free.right())
        placed.moveRight(beside.left() - 1 - Gap);
    if (placed.left() < free.left())
        placed.moveCenter(beside.center());
    placed.moveLeft(std::clamp(placed.left(), free.left(), std::max(free.left(), free.right() - frame.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), free.top(), std::max(free.top(), free.bottom() - frame.height() + 1)));
    tool.move(placed.topLeft());
}

} // namespace kavrel
