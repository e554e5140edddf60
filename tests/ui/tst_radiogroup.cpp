// The classic radio group's look: the title in the frame's top edge, the
// items evenly inside the frame below it.

#include "ui/radiogroup.h"
#include "ui/windowfont.h"

#include <QImage>
#include <QPixmap>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>

using namespace kavrel;

namespace {

// Builds the style option the way the group would for painting, with its title and both the frame
// and label parts. It then asks the group's style where the given part lies, in the group's own
// coordinates.
QRect Part(const RadioGroup& group, QStyle::SubControl part)
{
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return group.style()->subControlRect(QStyle::CC_GroupBox, &option, part, &group);
}

// One of the window's groups at its fixed size, in a window with the
// window's font.
struct GroupInWindow {
    // The Width group gets four items and is 53 pixels wide; any other name gets five items and a
    // width of 65. Both are 77 high at (4, 4) in a 100 by 100 window. Choosing item 0 and showing
    // the window lay the group out before a test reads it.
    explicit GroupInWindow(const QString& which)
    {
        const bool width = which == QStringLiteral("Width");
        Window.setFont(WindowFont());
        Window.resize(100, 100);
        Group = new RadioGroup(
            which,
            width ? QStringList{QStringLiteral("8"), QStringLiteral("16"), QStringLiteral("24"), QStringLiteral("32")}
                  : QStringList{QStringLiteral("19"), QStringLiteral("20"), QStringLiteral("24"), QStringLiteral("34"),
                                QStringLiteral("Custom")},
            &Window);
        Group->setGeometry(4, 4, width ? 53 : 65, 77);
        Group->SetItemIndex(0);
        Window.show();
    }

    QWidget Window;
    RadioGroup* Group = nullptr;
};

// Drops the alpha byte, so colours compare by red, green and blue alone.
QRgb RgbAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFFu;
}

} // namespace

class RadioGroupTest : public QObject {
    Q_OBJECT

private slots:
    void titleSitsInTheFramesTopEdge_data();
    void titleSitsInTheFramesTopEdge();
    void itemsShareTheFrameEvenly_data();
    void itemsShareTheFrameEvenly();

private:
    static void AddGroups();
};

void RadioGroupTest::AddGroups()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("Width") << QStringLiteral("Width");
    QTest::newRow("Height") << QStringLiteral("Height");
}

void RadioGroupTest::titleSitsInTheFramesTopEdge_data()
{
    AddGroups();
}

void RadioGroupTest::titleSitsInTheFramesTopEdge()
{
    QFETCH(QString, which);
    const GroupInWindow made(which);
    RadioGroup* group = made.Group;
    const QRect frame = Part(*group, QStyle::SC_GroupBoxFrame);
    const QRect title = Part(*group, QStyle::SC_GroupBoxLabel);

    // The title's rows straddle the frame's top line, and the title starts and ends more than two
    // pixels inside the frame's sides.
    QVERIFY2(title.top() < frame.top() && frame.top() < title.bottom(),
             qPrintable(QStringLiteral("title rows %1 to %2, frame top %3").arg(title.top()).arg(title.bottom()).arg(frame.top())));
    QVERIFY(title.left() > frame.left() + 2 && title.right() < frame.right() - 2);

    // The frame's top line runs up to the title on both sides and breaks
    // where the title is.
    const QImage shown = group->grab().toImage();
    // A sample of the top line three pixels in from the frame's left is taken as the line's
    // colour.
    const QRgb line = RgbAt(shown, frame.left() + 3, frame.top());
    QCOMPARE(RgbAt(shown, title.left() - 1, frame.top()), line);
    QCOMPARE(RgbAt(shown, title.right() + 1, frame.top()), line);
    int onLine = 0;
    for (int x = title.left(); x <= title.right(); ++x)
        onLine += RgbAt(shown, x, frame.top()) == line ? 1 : 0;
    // At least one column under the title is not the line's colour, so the line breaks there.
    QVERIFY2(onLine < title.width(), "the frame runs through the title");
    // And the title's text is drawn there.
    bool inked = false;
    for (int y = title.top(); y <= title.bottom() && !inked; ++y) {
        for (int x = title.left(); x <= title.right() && !inked; ++x)
            inked = RgbAt(shown, x, y) != RgbAt(shown, 1, 1) && RgbAt(shown, x, y) != line;
    }
    QVERIFY(inked);
}

void RadioGroupTest::itemsShareTheFrameEvenly_data()
{
    AddGroups();
}

void RadioGroupTest::itemsShareTheFrameEvenly()
{
    QFETCH(QString, which);
    const GroupInWindow made(which);
    RadioGroup* group = made.Group;
    // Inside the frame's two-pixel lines and below the title.
    const QRect title = Part(*group, QStyle::SC_GroupBoxLabel);
    // Moving in by two pixels keeps the items off the frame's lines; the top is then moved below
    // the title's last row.
    QRect inside = Part(*group, QStyle::SC_GroupBoxFrame).adjusted(2, 2, -2, -2);
    inside.setTop(title.bottom() + 1);

    QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
    QVERIFY(items.size() >= 4);
    // The items are sorted by their top, since findChildren does not promise layout order.
    std::sort(items.begin(), items.end(), [](const QRadioButton* a, const QRadioButton* b) { return a->y() < b->y(); });
    const int height = items.constFirst()->height();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QRect place = items.at(i)->geometry();
        QVERIFY2(inside.contains(place), qPrintable(QStringLiteral("item %1 at %2, %3, %4 x %5 leaves %6, %7, %8 x %9")
                                                       .arg(items.at(i)->text())
                                                       .arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())
                                                       .arg(inside.x()).arg(inside.y()).arg(inside.width()).arg(inside.height())));
        QCOMPARE(place.height(), height);
        QCOMPARE(place.left(), items.constFirst()->x());
        // Each item starts on the row right after the one above ends. So the items touch with no
        // gap, share one height and share one left edge.
        if (i > 0)
            QCOMPARE(place.top(), items.at(i - 1)->geometry().bottom() + 1);
    }
    // What is left over goes above and below the items alike.
    const int above = items.constFirst()->y() - inside.top();
    const int below = inside.bottom() - items.constLast()->geometry().bottom();
    // A difference of up to two pixels allows for a leftover that does not split evenly.
    QVERIFY2(std::abs(above - below) <= 2, qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
    // The indicator shows whole in its item.
    QVERIFY(group->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, items.constFirst()) <= height);
}

QTEST_MAIN(RadioGroupTest)
#include "tst_radiogroup.moc"
