#include "ui/radiogroup.h"

#include "ui/classicgroupstyle.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QRadioButton>

namespace kavrel {

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent)
    , m_buttons(new QButtonGroup(this))
{
    auto* style = new ClassicGroupStyle;
    setStyle(style);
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

// The title's height, and so the items' places, follow the font and the
// style.
void RadioGroup::changeEvent(QEvent* event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        PlaceItems();
}

void RadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    PlaceItems();
}

// Items share the frame's inside below the title evenly, what is left over
// split above and below them, like a classic radio group.
void RadioGroup::PlaceItems()
{
    const QList<QAbstractButton*> buttons = m_buttons->buttons();
    if (buttons.isEmpty())
        return;
    const QRect inside = contentsRect();
    const int count = static_cast<int>(buttons.size());
    const int step = inside.height() / count;
    const int top = inside.top() + inside.height() % count / 2;
    for (QAbstractButton* button : buttons)
        button->setGeometry(inside.left(), top + m_buttons->id(button) * step, inside.width(), step);
}

} // namespace kavrel
