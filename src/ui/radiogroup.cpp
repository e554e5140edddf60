#include "ui/radiogroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QProxyStyle>
#include <QRadioButton>

namespace kavrel {

namespace {

// Five items share 77 pixels: the style's usual 13-pixel indicator would
// overlap its neighbours.
class CompactIndicatorStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight)
            return 11;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent)
    , m_buttons(new QButtonGroup(this))
{
    auto* style = new CompactIndicatorStyle;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        button->setStyle(style);
        m_buttons->addButton(button, i);
    }
    // Owned after the items, so it outlives them when the group goes.
    style->setParent(this);
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            emit Click();
    });
}

int RadioGroup::ItemIndex() const
{
    return m_buttons->checkedId();
}

void RadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* button = m_buttons->button(index))
        button->setChecked(true);
}

QString RadioGroup::ItemText(int index) const
{
    const QAbstractButton* button = m_buttons->button(index);
    return button ? button->text() : QString();
}

// The title's height, and so the items' places, follow the font.
void RadioGroup::changeEvent(QEvent* event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        PlaceItems();
}

void RadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    PlaceItems();
}

// Items share the height below the title evenly, like a classic radio group.
void RadioGroup::PlaceItems()
{
    const QList<QAbstractButton*> buttons = m_buttons->buttons();
    if (buttons.isEmpty())
        return;
    const int top = fontMetrics().height();
    const int step = (height() - top - 2) / static_cast<int>(buttons.size());
    for (QAbstractButton* button : buttons) {
        const int index = m_buttons->id(button);
        button->setGeometry(4, top + index * step, width() - 6, step);
    }
}

} // namespace kavrel
