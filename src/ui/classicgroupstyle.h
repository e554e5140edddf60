#pragma once

#include <QProxyStyle>

namespace kavrel {

// The classic radio group's look on top of any style: the title sits in the
// etched frame's top edge, the items fill the frame below it, and their
// indicators are small enough for five items in 77 pixels.
class ClassicGroupStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
};

} // namespace kavrel
