// The windows' font: the classic font or its stand-in where present, the
// desktop's sans-serif otherwise, and captions fitted to fixed-size controls.

#include "ui/windowfont.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

using namespace kavrel;

namespace {

// The family is compared both with what was asked for and with what the font system actually
// resolved, so a substitute under another name counts as missing.
const QString ClassicFamily = QStringLiteral("MS Sans Serif");

bool ClassicFontIsInstalled()
{
    // QFontInfo reports the family that was really matched. When the classic family is absent, the
    // database substitutes another face and the names differ.
    return QFontInfo(QFont(ClassicFamily)).family() == ClassicFamily;
}

// Builds the desktop's general sans-serif at an exact pixel size, the face WindowFont must fall
// back to. The fitting test measures captions with it at several sizes.
QFont Fallback(int pixels)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    return font;
}

int Advance(const QFont& font, const QString& text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

// Gets the width the style leaves for a push button's caption after its own margins, from
// SE_PushButtonContents for the button's current size and text.
int TextRoom(const QPushButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

} // namespace

class WindowFontTest : public QObject {
    Q_OBJECT

private slots:
    // Runs first, before the stand-in is loaded into this process.
    void fallbackWhereTheClassicFontIsMissing();
    void standInIsUsedAtTheClassicSize();
    // Each _data slot supplies the rows that the slot of the same name runs once per row.
    void denserScreensTakeAScalableFont_data();
    void denserScreensTakeAScalableFont();
    void fittingShrinksUntilCaptionsFit_data();
    void fittingShrinksUntilCaptionsFit();
};

void WindowFontTest::fallbackWhereTheClassicFontIsMissing()
{
    if (ClassicFontIsInstalled())
        QSKIP("the classic font is installed on this machine");

    // The path does not exist, so loading fails; the fallback must still come at the classic 11
    // pixels.
    const QFont font = WindowFont(QStringLiteral("/nonexistent/ms_sans_serif.ttf"));

    QVERIFY(font.family() != ClassicFamily);
    QCOMPARE(font.pixelSize(), 11);
    // A failed load must not have made the family known to this process either.
    QVERIFY(!ClassicFontIsInstalled());
}

void WindowFontTest::standInIsUsedAtTheClassicSize()
{
    if (!ClassicFontIsInstalled() && !QFile::exists(QString::fromLatin1(ClassicFontStandIn)))
        QSKIP("neither the classic font nor its stand-in (Debian's fonts-wine) is on this machine");

    const QFont font = WindowFont();

    QCOMPARE(font.family(), ClassicFamily);
    // The resolved family is checked as well as the requested one, so a substitution under the
    // classic name still fails.
    QCOMPARE(QFontInfo(font).family(), ClassicFamily);
    // Height -11: the 8-point face, whose lines are 13 pixels apart.
    QCOMPARE(font.pixelSize(), 11);
    QCOMPARE(QFontMetrics(font).height(), 13);
}

void WindowFontTest::denserScreensTakeAScalableFont_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1.25") << qreal(1.25);
    QTest::newRow("1.5") << qreal(1.5);
    QTest::newRow("2") << qreal(2);
    QTest::newRow("3") << qreal(3);
}

void WindowFontTest::denserScreensTakeAScalableFont()
{
    QFETCH(qreal, ratio);
    const QFont font = WindowFont(QString::fromLatin1(ClassicFontStandIn), ratio);
    QVERIFY(font.family() != ClassicFamily);
    QVERIFY(QFontInfo(font).family() != ClassicFamily);
    QVERIFY(QFontDatabase::isSmoothlyScalable(QFontInfo(font).family()));
    QCOMPARE(font.pixelSize(), 11);
    // One device pixel per pixel keeps the classic face where it is there.
    if (QFile::exists(QString::fromLatin1(ClassicFontStandIn)))
        QCOMPARE(WindowFont(QString::fromLatin1(ClassicFontStandIn), 1.0).family(), ClassicFamily);
}

void WindowFontTest::fittingShrinksUntilCaptionsFit_data()
{
    QTest::addColumn<QString>("what");
    // Each row builds one control arrangement; fitsAt11 says whether the caption already fits at
    // the starting 11 pixels.
    QTest::addColumn<bool>("fitsAt11");

    QTest::newRow("everything fits") << QStringLiteral("fits") << true;
    QTest::newRow("button caption too wide") << QStringLiteral("button") << false;
    QTest::newRow("sized label runs into a control") << QStringLiteral("sized label") << false;
    QTest::newRow("fixed label too small") << QStringLiteral("fixed label") << false;
}

void WindowFontTest::fittingShrinksUntilCaptionsFit()
{
    QFETCH(QString, what);
    QFETCH(bool, fitsAt11);

    const QString caption = QStringLiteral("Merge Block");
    // Room for the caption at 9 pixels but not at 11.
    const int room = (Advance(Fallback(9), caption) + Advance(Fallback(10), caption)) / 2;
    // Guards the premise: if the desktop font fitted the caption at 11 pixels, the shrinking rows
    // would prove nothing.
    QVERIFY(room < Advance(Fallback(11), caption));

    QWidget window;
    window.setFont(Fallback(11));
    window.resize(300, 100);
    QList<QLabel*> sized;
    QWidget* check = nullptr;
    if (what == QStringLiteral("button")) {
        auto* button = new QPushButton(caption, &window);
        // A first width of 100 measures the margins. If TextRoom then gives 88, the margins are
        // 12, and a width of room + 12 leaves exactly room for the caption.
        button->setGeometry(0, 0, 100, 25);
        // The style's margins come on top of the text's room.
        button->setGeometry(0, 0, room + 100 - TextRoom(*button), 25);
        QCOMPARE(TextRoom(*button), room);
        check = button;
    } else if (what == QStringLiteral("sized label")) {
        auto* label = new QLabel(caption, &window);
        label->move(0, 0);
        // adjustSize makes the label as wide as its caption at 11 pixels, so it reaches past x =
        // room, where the "+" button begins. The label is handed to FitCaptions in `sized`; the
        // fixed label's geometry is set directly.
        label->adjustSize();
        auto* beside = new QPushButton(QStringLiteral("+"), &window);
        beside->setGeometry(room, 0, 21, 21);
        sized.append(label);
        check = label;
    } else if (what == QStringLiteral("fixed label")) {
        auto* label = new QLabel(caption, &window);
        label->setGeometry(0, 0, room, 30);
        check = label;
    } else {
        auto* button = new QPushButton(caption, &window);
        // At 200 pixels wide the caption fits at 11, so the font must stay unchanged.
        button->setGeometry(0, 0, 200, 25);
        check = button;
    }

    // The chosen size is read back from the window's font, which every child here inherits because
    // none sets its own.
    FitCaptions(window, sized);

    const int pixels = window.font().pixelSize();
    if (fitsAt11) {
        QCOMPARE(pixels, 11);
        return;
    }
    QVERIFY2(pixels < 11 && pixels >= 8, qPrintable(QString::number(pixels)));
    const int advance = check->fontMetrics().horizontalAdvance(caption);
    QVERIFY2(advance <= room, qPrintable(QStringLiteral("needs %1, has %2").arg(advance).arg(room)));
    // Made no smaller than it had to be.
    QVERIFY(Advance(Fallback(pixels + 1), caption) > room);
}

// QTEST_MAIN supplies main() and the application. QtTest runs the slots in declaration order,
// which the first test relies on.
QTEST_MAIN(WindowFontTest)
#include "tst_windowfont.moc"
