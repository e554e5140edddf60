#include "ui/radiogroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QRadioButton>

namespace kavrel {

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent)
    , m_buttons(new QButtonGroup(this))
{
    for (int i = 0; i < items.size(); ++i)
        m_buttons->addButton(new QRadioButton(items.at(i), this), i);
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
