/*
 * Draws a group box as an etched frame whose top edge breaks where the title sits, on top of
 * whatever style this proxies. subControlRect places the frame, the title and the contents from
 * the box's rect and the font's line height. drawComplexControl asks it for the label and frame
 * rects, clips the label out while shading the frame, then draws the title into that gap.
 * pixelMetric shrinks the radio indicators, and every other control or metric goes to the base
 * style.
 */
#include "ui/classicgroupstyle.h"

#include <QPainter>
#include <QStyleOptionGroupBox>
#include <qdrawutil.h>

namespace kavrel {

namespace {

// Width and height in pixels of a radio indicator, returned for both exclusive indicator metrics.
constexpr int IndicatorSize = 11;
// The title's offset from the box's left edge, which the items share.
constexpr int TitleLeft = 8;
// Room between the frame and the items: the items start at the title's
// left, and keep clear of the two-pixel frame on the other sides.
constexpr int ItemsLeft = 8;
constexpr int ItemsRight = 2;
constexpr int ItemsBelowTitle = 1;
constexpr int ItemsBottom = 4;

} // namespace

int ClassicGroupStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight)
        return IndicatorSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect ClassicGroupStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                        const QWidget* widget) const
{
    if (control != CC_GroupBox)
        return QProxyStyle::subControlRect(control, option, part, widget);
    const QRect box = option->rect;
    const int titleHeight = option->fontMetrics.height();
    switch (part) {
    case SC_GroupBoxFrame:
        // The frame's top sits at the middle of the title line, less one pixel, so the text
        // straddles the edge: a 13-pixel line puts it 13 / 2 - 1 = 5 pixels down.
        return box.adjusted(0, titleHeight / 2 - 1, 0, 0);
    case SC_GroupBoxLabel: {
        const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        // Without a group box option the label is zero wide, so nothing is clipped out of the
        // frame.
        const int width = group ? option->fontMetrics.horizontalAdvance(group->text) : 0;
        return {box.left() + TitleLeft, box.top(), width, titleHeight};
    }
    case SC_GroupBoxContents:
        // Example: a 100 x 77 box with a 13-pixel line gives contents 90 x 59 starting at (8, 14).
        return box.adjusted(ItemsLeft, titleHeight + ItemsBelowTitle, -ItemsRight, -ItemsBottom);
    default:
        // Any other part gets an empty rect.
        return {};
    }
}

void ClassicGroupStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                           const QWidget* widget) const
{
    const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    // Also falls back when the option is not a group box option, since the title text comes from
    // it.
    if (control != CC_GroupBox || !group) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
    // save and restore limit the clip to the frame, so the title text after them is drawn
    // unclipped.
    painter->save();
    // The frame's top edge breaks where the title is.
    painter->setClipRegion(QRegion(option->rect).subtracted(label));
    // Sunken shading of the frame rect in the palette's colours gives the etched look.
    qDrawShadeRect(painter, subControlRect(control, option, SC_GroupBoxFrame, widget), option->palette, true);
    painter->restore();
    // The enabled flag from the option state greys the title of a disabled group, and mnemonic
    // underlines are shown.
    drawItemText(painter, label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, option->palette,
                 option->state & State_Enabled, group->text, QPalette::WindowText);
}

} // namespace kavrel
