#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

namespace kavrel {

// A titled group of radio items with one choice. Click() follows every
// change of the choice, by the user or by the program, even while the group
// is disabled; choosing the item already chosen is no change.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    int ItemIndex() const;
    void SetItemIndex(int index);
    QString ItemText(int index) const;

signals:
    void Click();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceItems();

    QButtonGroup* m_buttons;
};

} // namespace kavrel
