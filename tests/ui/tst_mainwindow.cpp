// The main window as a whole: how it starts, Open and its failures, the
// About window and closing.

#include "windowfixture.h"

#include "core/image/imagestream.h"
#include "ui/about.h"
#include "ui/iconimage.h"
#include "ui/radiogroup.h"
#include "views/drawingsurface.h"
#include "views/imagecontrol.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <unistd.h>

using namespace kavrel;
using namespace kavrel::uitest;

namespace {

// Labels, buttons and line edits each keep their text behind a different getter. Any other kind of
// control gives an empty string, which fails any startTexts row that expects text.
QString TextOf(QWidget* control)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    return {};
}

// An IconImage counts as a control here even where it is also a QLabel, so labels must stay clear
// of icons just as they stay clear of buttons.
bool IsLabel(QWidget* control)
{
    return qobject_cast<QLabel*>(control) != nullptr && qobject_cast<IconImage*>(control) == nullptr;
}

// The width the style leaves for a button's text.
int TextRoom(QAbstractButton* button, QStyle::SubElement contents)
{
    // initFrom copies the button's state, font, palette and direction into the option. The text is
    // set as well, so the style can lay out the contents area the caption is measured against.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(contents, &option, button).width();
}

// Empty when the label's text shows whole inside the window without
// running into any other control, else what is wrong.
QString LabelProblem(const TForm1& window, QLabel* label)
{
    // The width the text needs in the label's own font. It is compared first with the label's
    // width, then placed at the label's position.
    const int advance = label->fontMetrics().horizontalAdvance(label->text());
    // The rectangle takes the label's position and height but the text's width, so a label that is
    // wider than its text is judged by the text alone.
    const QRect text(label->pos(), QSize(advance, label->height()));
    if (advance > label->width())
        return QStringLiteral("label \"%1\" is cut").arg(label->text());
    if (!window.rect().contains(text))
        return QStringLiteral("label \"%1\" leaves the window").arg(label->text());
    // Only direct children of the window are compared. Other labels are skipped, and so are hidden
    // controls, which nothing can run into.
    for (QWidget* other : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == label || IsLabel(other) || !other->isVisibleTo(&window))
            continue;
        if (text.intersects(other->geometry()))
            return QStringLiteral("label \"%1\" runs into a control at %2, %3").arg(label->text()).arg(other->x()).arg(other->y());
    }
    return {};
}

// The image can be taken by another editor only once this one let it go.
bool CanBeOpenedElsewhere(const QString& path)
{
    // The probe's stream is a temporary and is released at the end of the statement, so checking
    // leaves the file free or held exactly as it found it.
    return ImageStream::Open(QFile::encodeName(path).toStdString()) != nullptr;
}

} // namespace

// The base class provides m_window, m_fixture and the input helpers used below. init() and
// cleanup() bracket every slot and every data row with SetUp and TearDown.
class MainWindowTest : public QObject, private WindowTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsAsFixedWindowWithItsTitle();
    void startGeometry_data();
    void startGeometry();
    void startEnabledStates_data();
    void startEnabledStates();
    void startTexts_data();
    void startTexts();
    void startRadioGroupsAndCheckBox();
    void startToolTips_data();
    void startToolTips();
    void startState();
    void clientAreaIsCentredOnTheScreen();
    void controlsAreCreatedInTableOrder();
    void controlsCarryTheirNames();
    void aboutIconShowsItsPicture();
    void captionsFitTheirControls_data();
    void captionsFitTheirControls();
    void labelsStayInsideWindowAndClearOfControls();
    void readOutsStayInsideWindowAndClearOfControls();

    void typicalEditWritesThePixelIntoTheFile();
    void openWithDefaultsShowsTheImage();
    void cancelledOpenBeforeAnyImageChangesNothing();
    void cancelledOpenKeepsTheOpenImage();
    void failedOpenReportsTheFullPath_data();
    void failedOpenReportsTheFullPath();
    void failedFirstOpenKeepsControlsDisabled();
    void failedOpenClosesThePreviousImage();
    void afterFailedOpenWritingCommandsWarn();
    void afterFailedOpenNoControlTouchesTheClosedFile();
    void openAfterFailedOpenWorksAgain();
    void imageIsHeldWhileOpen();
    void reopeningTheOpenImageSucceeds();
    void openWhileSubtitleKeepsItAndEnablesRadioGroups();
    void secondOpenKeepsGeometryAndDisablesCustomHeight();
    void openAndMergeShareOneDialogName();
    void mergeBlockDialogIsTitledForWhatItDoes();

    void aboutIconShowsAboutWindowWithoutModality();
    void aboutOkHidesAndItCanBeShownAgain();
    void aboutCloseBoxOnlyHides();
    void aboutTextsFitTheirControls();
    void closingTheWindowClosesTheImage();
};

void MainWindowTest::init()
{
    // Each test starts with no image open, as startState checks, so any test that needs an image
    // opens one itself.
    SetUp(false);
}

void MainWindowTest::cleanup()
{
    TearDown();
}

void MainWindowTest::startsAsFixedWindowWithItsTitle()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Kavrel Font Editor"));
    // The minimum and maximum equal the size, which fixes the window at 412 by 473.
    QCOMPARE(m_window->size(), QSize(412, 473));
    QCOMPARE(m_window->minimumSize(), QSize(412, 473));
    QCOMPARE(m_window->maximumSize(), QSize(412, 473));
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_fixture->Window->About()->isVisible());

    const QScreen* screen = m_window->screen();
    QVERIFY(screen);
    // This compares the frame's centre with the centre of the available area, allowing a Manhattan
    // distance of up to 16 pixels. clientAreaIsCentredOnTheScreen checks the client area to within
    // one pixel.
    const QPoint offCentre = m_window->frameGeometry().center() - screen->availableGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 16,
             qPrintable(QStringLiteral("window centre is off the screen centre by %1, %2").arg(offCentre.x()).arg(offCentre.y())));
}

void MainWindowTest::startGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");

    const auto row = [](const char* name, int left, int top, int width, int height) {
        QTest::newRow(name) << QString::fromLatin1(name) << QRect(left, top, width, height);
    };
    // These places are the start layout, before any image is open. Open moves and resizes the
    // three views, as openWithDefaultsShowsTheImage shows.
    row("Image1", 272, 44, 128, 261);
    row("Image2", 56, 48, 33, 42);
    row("Image3", 8, 112, 256, 336);
    row("Image4", 368, 4, 33, 33);
    row("Button1", 8, 8, 75, 25);
    row("Edit1", 276, 324, 73, 21);
    row("Button2", 348, 324, 49, 21);
    row("Button3", 376, 352, 21, 21);
    row("Button4", 376, 372, 21, 21);
    row("Button5", 276, 352, 21, 21);
    row("Button6", 276, 372, 21, 21);
    row("RadioGroup1", 144, 4, 53, 77);
    row("RadioGroup2", 200, 4, 65, 77);
    row("Button7", 4, 56, 21, 25);
    row("Button8", 120, 56, 21, 25);
    row("Button9", 28, 56, 25, 25);
    row("Button10", 92, 56, 25, 25);
    row("Edit2", 204, 84, 37, 21);
    row("CheckBox1", 196, 452, 65, 17);
    row("Button11", 272, 444, 65, 25);
    row("Edit3", 304, 392, 69, 21);
    row("Edit4", 304, 416, 69, 21);
    row("Button12", 340, 444, 67, 25);
    // Labels size themselves to their text; only their place is fixed.
    row("Label1", 276, 308, 0, 0);
    row("Label2", 8, 452, 0, 0);
    row("Label4", 8, 92, 0, 0);
    row("Label3", 272, 24, 0, 0);
    row("Label5", 276, 400, 0, 0);
    row("Label6", 276, 420, 0, 0);
}

void MainWindowTest::startGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);

    QWidget* control = ControlNamed(*m_window, name);
    QVERIFY(control);
    // Every control must sit directly on the window, because the places in the table are in window
    // coordinates.
    QCOMPARE(control->parentWidget(), m_window);
    // A 0 by 0 row marks a label, whose size follows its text, so only the top-left corner is
    // compared.
    if (place.isEmpty())
        QCOMPARE(control->pos(), place.topLeft());
    else
        QCOMPARE(control->geometry(), place);
}

void MainWindowTest::startEnabledStates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");

    // At start only Open, the About icon, the preview and every label are enabled. A new control
    // in ControlNames() is expected to be disabled unless it is added here.
    const QStringList enabledAtStart{QStringLiteral("Button1"), QStringLiteral("Image4"), QStringLiteral("Image2")};
    for (const QString& name : ControlNames()) {
        const bool enabled = enabledAtStart.contains(name) || name.startsWith(QStringLiteral("Label"));
        QTest::newRow(qPrintable(name)) << name << enabled;
    }
}

void MainWindowTest::startEnabledStates()
{
    QFETCH(QString, name);
    QFETCH(bool, enabled);

    QWidget* control = ControlNamed(*m_window, name);
    QVERIFY(control);
    QCOMPARE(control->isEnabled(), enabled);
}

void MainWindowTest::startTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    const auto row = [](const char* name, const QString& text) {
        QTest::newRow(name) << QString::fromLatin1(name) << text;
    };
    row("Label1", QStringLiteral("Page at :"));
    // Label2 and Label4 start as runs of 15 and 9 spaces. The read-outs later write over them, as
    // readOutsStayInsideWindowAndClearOfControls shows.
    row("Label2", QString(15, QLatin1Char(' ')));
    row("Label4", QString(9, QLatin1Char(' ')));
    row("Label3", QStringLiteral("Memory View"));
    row("Label5", QStringLiteral("From:"));
    row("Label6", QStringLiteral("To:"));
    row("Button1", QStringLiteral("Open"));
    // Edit1, Edit3 and Edit4 each hold eight hexadecimal digits: the page at 0x60F00, and the From
    // and To addresses.
    row("Edit1", QStringLiteral("00060F00"));
    row("Button2", QStringLiteral("Set"));
    row("Button3", QStringLiteral("+"));
    row("Button4", QStringLiteral("-"));
    row("Button5", QStringLiteral("+1"));
    row("Button6", QStringLiteral("-1"));
    row("Button7", QStringLiteral("<<"));
    row("Button8", QStringLiteral(">>"));
    row("Button9", QStringLiteral("<"));
    row("Button10", QStringLiteral(">"));
    // Edit2 starts at 36, the height that applies once Custom is chosen, as
    // secondOpenKeepsGeometryAndDisablesCustomHeight shows.
    row("Edit2", QStringLiteral("36"));
    row("CheckBox1", QStringLiteral("SubTitle"));
    row("Button11", QStringLiteral("Save Block"));
    row("Edit3", QStringLiteral("0005D3C8"));
    row("Edit4", QStringLiteral("0005F90C"));
    row("Button12", QStringLiteral("Merge Block"));
}

void MainWindowTest::startTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);

    QWidget* control = ControlNamed(*m_window, name);
    QVERIFY(control);
    QCOMPARE(TextOf(control), text);
}

void MainWindowTest::startRadioGroupsAndCheckBox()
{
    QCOMPARE(m_window->RadioGroup1->title(), QStringLiteral("Width"));
    QCOMPARE(m_window->RadioGroup2->title(), QStringLiteral("Height"));

    const QStringList widths{QStringLiteral("8"), QStringLiteral("16"), QStringLiteral("24"), QStringLiteral("32")};
    const QStringList heights{QStringLiteral("19"), QStringLiteral("20"), QStringLiteral("24"), QStringLiteral("34"),
                              QStringLiteral("Custom")};
    // The counts are checked before the loops, so ItemText(i) is never asked for an index past the
    // last item.
    QCOMPARE(m_window->RadioGroup1->findChildren<QRadioButton*>().size(), widths.size());
    QCOMPARE(m_window->RadioGroup2->findChildren<QRadioButton*>().size(), heights.size());
    for (int i = 0; i < widths.size(); ++i)
        QCOMPARE(m_window->RadioGroup1->ItemText(i), widths.at(i));
    for (int i = 0; i < heights.size(); ++i)
        QCOMPARE(m_window->RadioGroup2->ItemText(i), heights.at(i));

    // Width index 0 is 8 and height index 1 is 20, which match the GlyphWidth of 1 and GlyphHeight
    // of 20 that startState expects.
    QCOMPARE(m_window->RadioGroup1->ItemIndex(), 0);
    QCOMPARE(m_window->RadioGroup2->ItemIndex(), 1);
    QVERIFY(!m_window->CheckBox1->isChecked());
    QCOMPARE(m_window->Edit2->layoutDirection(), Qt::LeftToRight);
}

void MainWindowTest::startToolTips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tip");

    QTest::newRow("Edit2") << QStringLiteral("Edit2") << QStringLiteral("Enter value then press Enter");
    QTest::newRow("Button11") << QStringLiteral("Button11")
                              << QStringLiteral("Save memory block\nFrom: position\nTo: position");
    QTest::newRow("Button12") << QStringLiteral("Button12")
                              << QStringLiteral("Merge block from file\nand places it to current\nmemory area From: position.");
}

void MainWindowTest::startToolTips()
{
    QFETCH(QString, name);
    QFETCH(QString, tip);

    QWidget* control = ControlNamed(*m_window, name);
    QVERIFY(control);
    QCOMPARE(control->toolTip(), tip);
}

void MainWindowTest::startState()
{
    const EditorState& state = m_window->State();
    // There is no stream before the first Open. The glyph sizes match the radio defaults, and
    // every address, pointer and selection starts at 0.
    QVERIFY(!state.ImageStream);
    QCOMPARE(state.GlyphHeight, 20);
    QCOMPARE(state.GlyphWidth, 1);
    QCOMPARE(state.LayoutMode, std::string("ORD"));
    QCOMPARE(state.PageAddress, 0);
    QCOMPARE(state.SymbolAddress, 0);
    QCOMPARE(state.SelectedColumn, 0);
    QCOMPARE(state.SelectedRow, 0);
    QCOMPARE(state.HoverColumn, 0);
    QCOMPARE(state.HoverRow, 0);
    QCOMPARE(state.EditorPointerX, 0);
    QCOMPARE(state.EditorPointerY, 0);
    QCOMPARE(state.EditorByteAddress, 0);
    QCOMPARE(state.EditorBit, 0);
}

// The client area, not the frame, sits at the centre of the screen.
void MainWindowTest::clientAreaIsCentredOnTheScreen()
{
    const QScreen* screen = m_window->screen();
    QVERIFY(screen);
    const QRect available = screen->availableGeometry();
    // mapToGlobal(0, 0) is the client area's top-left corner on screen, so the window frame is
    // left out.
    const QRect client(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
    // The left and right gaps may differ by at most one pixel. Across 0 to 1919, a client 412 wide
    // spanning 754 to 1165 leaves 754 pixels on each side.
    QVERIFY2(std::abs(client.left() - available.left() - (available.right() - client.right())) <= 1,
             qPrintable(QStringLiteral("client area %1 to %2 across a screen of %3 to %4")
                            .arg(client.left()).arg(client.right()).arg(available.left()).arg(available.right())));
    QVERIFY2(std::abs(client.top() - available.top() - (available.bottom() - client.bottom())) <= 1,
             qPrintable(QStringLiteral("client area %1 to %2 down a screen of %3 to %4")
                            .arg(client.top()).arg(client.bottom()).arg(available.top()).arg(available.bottom())));
}

void MainWindowTest::controlsAreCreatedInTableOrder()
{
    QStringList created;
    // Direct children come back in the order they were added, so this list is the creation order.
    // Children that are top-level windows are skipped.
    for (const QWidget* child : m_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            created.append(child->objectName());
    }
    QCOMPARE(created, ControlNames());
}

// Each control's name is the one the window's handlers are named after.
void MainWindowTest::controlsCarryTheirNames()
{
    // One control of each kind is sampled, and both forms' own names are checked after the loop.
    const QList<std::pair<QWidget*, QString>> named{
        {m_window->Image1, QStringLiteral("Image1")},       {m_window->Label2, QStringLiteral("Label2")},
        {m_window->Image3, QStringLiteral("Image3")},       {m_window->Image4, QStringLiteral("Image4")},
        {m_window->Button1, QStringLiteral("Button1")},     {m_window->Edit2, QStringLiteral("Edit2")},
        {m_window->RadioGroup2, QStringLiteral("RadioGroup2")}, {m_window->CheckBox1, QStringLiteral("CheckBox1")},
        {m_window->Button12, QStringLiteral("Button12")}};
    for (const auto& [control, name] : named)
        QCOMPARE(control->objectName(), name);
    QCOMPARE(m_window->objectName(), QStringLiteral("Form1"));
    QCOMPARE(m_window->About()->objectName(), QStringLiteral("Form2"));
}

void MainWindowTest::aboutIconShowsItsPicture()
{
    // The icon's pixmap must be 32 by 32, as loaded.
    QCOMPARE(m_window->Image4->pixmap().size(), QSize(32, 32));
    const QLabel* picture = m_window->About()->findChild<QLabel*>(QStringLiteral("Image1"));
    QVERIFY(picture);
    QVERIFY(!picture->pixmap().isNull());
}

void MainWindowTest::captionsFitTheirControls_data()
{
    QTest::addColumn<QString>("what");

    QTest::newRow("buttons") << QStringLiteral("buttons");
    QTest::newRow("check box") << QStringLiteral("check box");
    QTest::newRow("radio items") << QStringLiteral("radio items");
    QTest::newRow("group titles") << QStringLiteral("group titles");
    QTest::newRow("edit fields") << QStringLiteral("edit fields");
}

// The fallback font may be wider than the classic 8-point one; every
// caption must still show whole in its fixed-size control.
void MainWindowTest::captionsFitTheirControls()
{
    QFETCH(QString, what);

    // Room is the width the caption may take, worked out differently for each kind of control in
    // the branches below.
    struct Caption {
        QWidget* Control;
        QString Text;
        int Room;
    };
    QList<Caption> captions;
    if (what == QStringLiteral("buttons")) {
        // Only the main window's direct children are taken, so About's OK button is not measured
        // here.
        for (QPushButton* button : m_window->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            captions.append({button, button->text(), TextRoom(button, QStyle::SE_PushButtonContents)});
    } else if (what == QStringLiteral("check box")) {
        captions.append({m_window->CheckBox1, m_window->CheckBox1->text(),
                         TextRoom(m_window->CheckBox1, QStyle::SE_CheckBoxContents)});
    } else if (what == QStringLiteral("radio items")) {
        for (RadioGroup* group : {m_window->RadioGroup1, m_window->RadioGroup2}) {
            // For each radio item, right() must stay below width() - 1 and bottom() below height()
            // - 1, so the group's last column and row stay free for the frame.
            for (QRadioButton* item : group->findChildren<QRadioButton*>()) {
                // The item must not reach into its group's frame.
                QVERIFY2(item->geometry().right() < group->width() - 1 && item->geometry().bottom() < group->height() - 1,
                         qPrintable(QStringLiteral("item %1 runs into its group's frame").arg(item->text())));
                captions.append({item, item->text(), TextRoom(item, QStyle::SE_RadioButtonContents)});
            }
        }
    } else if (what == QStringLiteral("group titles")) {
        // The title sits on the frame with a few pixels of frame either side.
        for (RadioGroup* group : {m_window->RadioGroup1, m_window->RadioGroup2})
            captions.append({group, group->title(), group->width() - 8});
    } else {
        // The space left for the text is the edit's width minus the frame on both sides and Qt's
        // 2-pixel margins.
        for (QLineEdit* edit : {m_window->Edit1, m_window->Edit2, m_window->Edit3, m_window->Edit4}) {
            // With a frame width of 1, Edit2's 37 pixels leave 37 - 2 - 4 = 31 for "36".
            const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
            // Qt keeps 2 pixels of its own on either side of the text.
            captions.append({edit, edit->text(), edit->width() - 2 * frame - 4});
        }
    }
    // An empty list would let the loop pass without measuring anything, so every row must have
    // found at least one caption.
    QVERIFY(!captions.isEmpty());
    for (const Caption& caption : captions) {
        const int advance = caption.Control->fontMetrics().horizontalAdvance(caption.Text);
        QVERIFY2(advance <= caption.Room,
                 qPrintable(QStringLiteral("\"%1\" needs %2 pixels, has %3").arg(caption.Text).arg(advance).arg(caption.Room)));
    }
}

void MainWindowTest::labelsStayInsideWindowAndClearOfControls()
{
    // All six labels are checked with their start texts, before any read-out has grown.
    const QList<QLabel*> labels{m_window->Label1, m_window->Label2, m_window->Label4,
                                m_window->Label3, m_window->Label5, m_window->Label6};
    for (QLabel* label : labels) {
        const QString problem = LabelProblem(*m_window, label);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

// The two read-out labels at their longest: the widest glyph, the last
// byte column and a high address.
void MainWindowTest::readOutsStayInsideWindowAndClearOfControls()
{
    QVERIFY(m_fixture->OpenImage());
    // Item 3 in each group is the widest width, 32, and the tallest fixed height, 34. Pointing
    // near the grid's bottom-right corner picks the last byte column and the highest address the
    // read-outs can show.
    Choose(m_window->RadioGroup1, 3);
    Choose(m_window->RadioGroup2, 3);
    PointAt(m_window->Image3, QPoint(m_window->Image3->width() - 2, m_window->Image3->height() - 2));
    // The prefix checks confirm the read-outs were actually written before they are measured.
    QVERIFY(m_window->Label2->text().startsWith(QStringLiteral("Address 0x")));
    QVERIFY(m_window->Label4->text().startsWith(QStringLiteral("Symbol at : 0x")));

    for (QLabel* label : {m_window->Label2, m_window->Label4}) {
        const QString problem = LabelProblem(*m_window, label);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

// Open, choose a glyph in the memory view, point at one of its pixels and
// click: the byte in the file changes at once, and nothing else does.
void MainWindowTest::typicalEditWritesThePixelIntoTheFile()
{
    QVERIFY(m_fixture->OpenImage());

    // Cell in column 2, row 3: 15 cells of 20 bytes after the page start.
    ClickAt(m_window->Image1, QPoint(2 * 8 + 4, 3 * 20 + 5));
    // Image1 is 120 pixels tall after Open, so each column holds 6 cells of 20 pixels. Column 2,
    // row 3 is cell 2 * 6 + 3 = 15, and 397056 + 15 * 20 = 397356, shown as 0x0006102C.
    QCOMPARE(m_window->State().SymbolAddress, 397356);
    QCOMPARE(m_window->Label4->text(), QStringLiteral("Symbol at : 0x0006102C"));

    // Row 5, pixel column 3 of the glyph.
    const QPoint pixel(3 * 8 + 4, 5 * 8 + 4);
    PointAt(m_window->Image3, pixel);
    // Row 5 of a glyph one byte wide is byte 397356 + 5 = 397361, 0x00061031. Pixel column 3 is
    // bit 3, counted from the left.
    QCOMPARE(m_window->Label2->text(), QStringLiteral("Address 0x00061031 Bit - 3"));
    QCOMPARE(m_window->State().EditorByteAddress, 397361);
    QCOMPARE(m_window->State().EditorBit, 3);

    const QRgb before = Shown(m_window->Image3).pixel(pixel) & 0xFFFFFFu;
    // Bit 3 from the left has the mask 0x80 >> 3 = 0x10. A set bit shows black and a clear bit
    // white; the alpha byte is masked off before the colours are compared.
    QCOMPARE(before, (m_fixture->Original.at(397361) & 0x10) ? clBlack : clWhite);
    Click(m_window->Image3, pixel);

    QByteArray edited = m_fixture->Original;
    // The click flips only that bit, so the expected file is the original with one byte XORed with
    // 0x10.
    edited[397361] = static_cast<char>(edited.at(397361) ^ 0x10);
    const QByteArray onDisk = m_fixture->ImageBytes();
    QCOMPARE(onDisk.size(), edited.size());
    // The size and then the full contents are compared, so the click must neither grow the file
    // nor touch any other byte.
    QVERIFY(onDisk == edited);

    // The square shows the other colour inside a silver outline, and the
    // preview shows the new byte.
    const QImage grid = Shown(m_window->Image3);
    const QRgb after = grid.pixel(pixel) & 0xFFFFFFu;
    QCOMPARE(after, before == clBlack ? clWhite : clBlack);
    // (31, 44) lies on the right edge of the square covering x 24 to 31, and (28, 47) on its
    // bottom edge covering y 40 to 47. Both are outline pixels.
    QCOMPARE(grid.pixel(31, 44) & 0xFFFFFFu, clSilver);
    QCOMPARE(grid.pixel(28, 47) & 0xFFFFFFu, clSilver);
    // The preview is checked against the edited bytes from the glyph's address, using the default
    // geometry.
    const QString preview = CheckPreview(Shown(m_window->Image2), edited, 397356, Geometry{});
    QVERIFY2(preview.isEmpty(), qPrintable(preview));

    // A second click in the same square restores the byte.
    Click(m_window->Image3, pixel);
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
}

void MainWindowTest::openWithDefaultsShowsTheImage()
{
    QVERIFY(m_fixture->OpenImage());

    // After Open the title becomes the image's absolute path.
    QCOMPARE(m_window->windowTitle(), QFileInfo(m_fixture->ImagePath).absoluteFilePath());
    for (const QString& name : ControlNames()) {
        const bool enabled = ControlNamed(*m_window, name)->isEnabled();
        // Every control is enabled except Edit2, the custom height, which stays off while a fixed
        // height is chosen.
        QVERIFY2(enabled == (name != QStringLiteral("Edit2")), qPrintable(name));
    }
    // Both addresses start at 0x60F00 = 397056, the value shown in Edit1.
    QCOMPARE(m_window->State().PageAddress, 397056);
    QCOMPARE(m_window->State().SymbolAddress, 397056);
    // At width 1 and height 20, the grid is 8 by 20 squares of 8 pixels, 64 by 160, and the
    // preview uses one pixel per bit, 8 by 20.
    QCOMPARE(m_window->Image3->geometry(), QRect(100, 200, 64, 160));
    QCOMPARE(m_window->Image2->geometry(), QRect(68, 58, 8, 20));
    QCOMPARE(m_window->Image1->geometry(), QRect(272, 44, 128, 120));
    QCOMPARE(m_window->Label4->text(), QStringLiteral("Symbol at : 0x00060F00"));
    QCOMPARE(m_window->Edit1->text(), QStringLiteral("00060F00"));

    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QVERIFY(m_fixture->Dialogs.ErrorReports.isEmpty());
    // Opening writes nothing.
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
}

void MainWindowTest::cancelledOpenBeforeAnyImageChangesNothing()
{
    // The preview is captured before the press, so any repaint caused by the cancel shows up as a
    // difference.
    const QImage preview = Shown(m_window->Image2);
    Press(m_window->Button1);

    // Exactly one Open dialog was asked for. Everything checked below must still be as it was at
    // start.
    QCOMPARE(m_fixture->Dialogs.OpenStartNames.size(), 1);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Kavrel Font Editor"));
    QVERIFY(!m_window->State().ImageStream);
    QVERIFY(!m_window->Button2->isEnabled());
    QVERIFY(!m_window->Image3->isEnabled());
    QCOMPARE(m_window->Label4->text(), QString(9, QLatin1Char(' ')));
    QCOMPARE(m_window->Image2->geometry(), QRect(56, 48, 33, 42));
    QCOMPARE(Shown(m_window->Image2), preview);
    QVERIFY(m_fixture->Dialogs.ErrorReports.isEmpty());
}

void MainWindowTest::cancelledOpenKeepsTheOpenImage()
{
    QVERIFY(m_fixture->OpenImage());
    // Choosing width item 1 makes the state differ from a fresh Open's defaults, so a cancel that
    // reopened or reset the image would show here.
    Choose(m_window->RadioGroup1, 1);
    const QImage memoryView = Shown(m_window->Image1);
    const QImage preview = Shown(m_window->Image2);
    const QImage grid = Shown(m_window->Image3);
    const QRect gridPlace = m_window->Image3->geometry();

    Press(m_window->Button1);

    QCOMPARE(m_window->windowTitle(), QFileInfo(m_fixture->ImagePath).absoluteFilePath());
    QVERIFY(m_window->State().ImageStream);
    // The image must still be held after the cancel, not released.
    QVERIFY(!CanBeOpenedElsewhere(m_fixture->ImagePath));
    QCOMPARE(m_window->State().GlyphWidth, 2);
    QCOMPARE(m_window->RadioGroup1->ItemIndex(), 1);
    QCOMPARE(m_window->Image3->geometry(), gridPlace);
    QCOMPARE(Shown(m_window->Image1), memoryView);
    QCOMPARE(Shown(m_window->Image2), preview);
    QCOMPARE(Shown(m_window->Image3), grid);
    QVERIFY(m_window->Button11->isEnabled());
}

void MainWindowTest::failedOpenReportsTheFullPath_data()
{
    QTest::addColumn<QString>("why");

    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("held by another editor") << QStringLiteral("held");
    QTest::newRow("read-only file") << QStringLiteral("read-only");
    QTest::newRow("a folder") << QStringLiteral("folder");
}

void MainWindowTest::failedOpenReportsTheFullPath()
{
    QFETCH(QString, why);

    // Every case uses the same file name under the fixture's folder. The "missing" case creates
    // nothing, so that path does not exist.
    QString path = m_fixture->PathOf(QStringLiteral("other.bin"));
    std::unique_ptr<ImageStream> holder;
    if (why == QStringLiteral("held")) {
        m_fixture->MakeFile(QStringLiteral("other.bin"), PatternBytes(1000, 3));
        // holder keeps the file open for the whole test, so the window's Open meets a file that
        // another stream already holds.
        holder = ImageStream::Open(QFile::encodeName(path).toStdString());
        QVERIFY(holder);
    } else if (why == QStringLiteral("read-only")) {
        // Running as the superuser skips the read-only case, because the permission bits would not
        // stop it writing.
        if (::geteuid() == 0)
            QSKIP("the superuser may write to read-only files");
        m_fixture->MakeFile(QStringLiteral("other.bin"), PatternBytes(1000, 3));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (why == QStringLiteral("folder")) {
        QVERIFY(QDir().mkdir(path));
    }
    // The bytes are captured before the attempt, so the last check can show that the failed Open
    // wrote nothing to a path that exists.
    const QByteArray before = FileBytes(path);

    QVERIFY(!m_fixture->Open(path));

    const QString fullPath = QFileInfo(path).absoluteFilePath();
    // There must be exactly one error report, and it must name the absolute path.
    QCOMPARE(m_fixture->Dialogs.ErrorReports, QStringList{QStringLiteral("Cannot open file ") + fullPath});
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Kavrel Font Editor"));
    // A path with no file passes on the first half of the condition. Otherwise the contents must
    // be unchanged.
    QVERIFY(!QFileInfo::exists(path) || FileBytes(path) == before);
}

void MainWindowTest::failedFirstOpenKeepsControlsDisabled()
{
    QVERIFY(!m_fixture->Open(m_fixture->PathOf(QStringLiteral("missing.bin"))));

    for (const QString& name : ControlNames()) {
        const bool enabledAtStart = name == QStringLiteral("Button1") || name == QStringLiteral("Image4")
                                    || name == QStringLiteral("Image2") || name.startsWith(QStringLiteral("Label"));
        QVERIFY2(ControlNamed(*m_window, name)->isEnabled() == enabledAtStart, qPrintable(name));
    }
    // The grid keeps its start place, because a first Open that fails never lays the views out for
    // an image.
    QCOMPARE(m_window->Image3->geometry(), QRect(8, 112, 256, 336));
}

void MainWindowTest::failedOpenClosesThePreviousImage()
{
    QVERIFY(m_fixture->OpenImage());
    QVERIFY(!CanBeOpenedElsewhere(m_fixture->ImagePath));
    const QString missing = m_fixture->PathOf(QStringLiteral("missing.bin"));

    QVERIFY(!m_fixture->Open(missing));

    QCOMPARE(m_fixture->Dialogs.ErrorReports, QStringList{QStringLiteral("Cannot open file ") + missing});
    // The failed Open still drops the old stream, which frees the first image for any other
    // opener.
    QVERIFY(!m_window->State().ImageStream);
    QVERIFY(CanBeOpenedElsewhere(m_fixture->ImagePath));
    QVERIFY(!QFileInfo::exists(missing));
    // The rest of Open is skipped: the caption still names the old file,
    // and the controls an earlier Open enabled stay enabled.
    QCOMPARE(m_window->windowTitle(), QFileInfo(m_fixture->ImagePath).absoluteFilePath());
    // Apart from the stream, the controls keep the state the earlier successful Open left them in.
    for (const QString& name : ControlNames())
        QVERIFY2(ControlNamed(*m_window, name)->isEnabled() == (name != QStringLiteral("Edit2")), qPrintable(name));
}

void MainWindowTest::afterFailedOpenWritingCommandsWarn()
{
    QVERIFY(m_fixture->OpenImage());
    QVERIFY(!m_fixture->Open(m_fixture->PathOf(QStringLiteral("missing.bin"))));
    const QString block = m_fixture->MakeFile(QStringLiteral("block.bin"), PatternBytes(100, 5));
    // The Open dialog count is taken now, so the check below shows that Merge Block asked for no
    // file.
    const int openDialogs = m_fixture->Dialogs.OpenStartNames.size();
    // Answers are queued so that a command which did ask would get a usable file. The empty save
    // list and the unchanged open count then prove that none asked.
    m_fixture->Dialogs.SaveAnswers.enqueue(m_fixture->PathOf(QStringLiteral("saved.bin")));
    m_fixture->Dialogs.OpenAnswers.enqueue(block);

    // The three writing commands in order: Save Block, Merge Block, and a click on a grid pixel.
    Press(m_window->Button11);
    Press(m_window->Button12);
    ClickAt(m_window->Image3, QPoint(3 * 8 + 4, 5 * 8 + 4));

    // Each says it failed rather than doing nothing in silence, and asks
    // for no file it could not use.
    QVERIFY(m_fixture->Dialogs.SaveStartNames.isEmpty());
    QCOMPARE(m_fixture->Dialogs.OpenStartNames.size(), openDialogs);
    // One warning per command, in the same order as the presses.
    QCOMPARE(m_fixture->Dialogs.Warnings, (QStringList{QStringLiteral("Can not save."), QStringLiteral("Can not merge."),
                                                       QStringLiteral("Can not write.")}));
    QVERIFY(!QFileInfo::exists(m_fixture->PathOf(QStringLiteral("saved.bin"))));
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
}

void MainWindowTest::afterFailedOpenNoControlTouchesTheClosedFile()
{
    QVERIFY(m_fixture->OpenImage());
    QVERIFY(!m_fixture->Open(m_fixture->PathOf(QStringLiteral("missing.bin"))));

    const QPoint pixel(3 * 8 + 4, 5 * 8 + 4);
    ClickAt(m_window->Image3, pixel);
    // (4, 25) is column 0, row 1 of the memory view, a cell change that would move the glyph if a
    // stream were open.
    ClickAt(m_window->Image1, QPoint(4, 25));
    // Every button that sets or steps an address is pressed.
    for (QPushButton* button : {m_window->Button2, m_window->Button3, m_window->Button4, m_window->Button5,
                                m_window->Button6, m_window->Button7, m_window->Button8, m_window->Button9,
                                m_window->Button10})
        Press(button);
    Choose(m_window->RadioGroup1, 2);
    Choose(m_window->RadioGroup2, 4);
    Toggle(m_window->CheckBox1);
    ClickAt(m_window->Image3, pixel);

    // After every kind of input, the file must match the original byte for byte and must no longer
    // be held.
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    QVERIFY(CanBeOpenedElsewhere(m_fixture->ImagePath));
}

void MainWindowTest::openAfterFailedOpenWorksAgain()
{
    QVERIFY(m_fixture->OpenImage());
    QVERIFY(!m_fixture->Open(m_fixture->PathOf(QStringLiteral("missing.bin"))));
    QVERIFY(m_fixture->OpenImage());

    QVERIFY(!CanBeOpenedElsewhere(m_fixture->ImagePath));
    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));

    m_fixture->Dialogs.SaveAnswers.enqueue(m_fixture->PathOf(QStringLiteral("saved.bin")));
    Press(m_window->Button11);
    QCOMPARE(m_fixture->Dialogs.SaveStartNames.size(), 1);
    // Save Block writes the bytes from From up to To. Edit4's 0005F90C less Edit3's 0005D3C8 is
    // 9540, the length of the saved block.
    QCOMPARE(FileBytes(m_fixture->PathOf(QStringLiteral("saved.bin"))), m_fixture->Original.mid(DefaultFrom, 9540));
}

void MainWindowTest::imageIsHeldWhileOpen()
{
    QVERIFY(CanBeOpenedElsewhere(m_fixture->ImagePath));
    QVERIFY(m_fixture->OpenImage());
    QVERIFY(!CanBeOpenedElsewhere(m_fixture->ImagePath));
    // CanBeOpenedElsewhere gives the yes or no, and CheckFileHold reports the held state directly.
    QCOMPARE(CheckFileHold(QFile::encodeName(m_fixture->ImagePath).toStdString()), FileHold::Held);
}

void MainWindowTest::reopeningTheOpenImageSucceeds()
{
    QVERIFY(m_fixture->OpenImage());
    // (4, 25) falls in the second 20-pixel cell of column 0, so the symbol moves to 397056 + 20 =
    // 397076.
    ClickAt(m_window->Image1, QPoint(4, 25));
    QCOMPARE(m_window->State().SymbolAddress, 397076);

    QVERIFY(m_fixture->OpenImage());

    QVERIFY(m_fixture->Dialogs.ErrorReports.isEmpty());
    // Reopening puts the symbol back at the page start, not at the cell chosen before.
    QCOMPARE(m_window->State().SymbolAddress, 397056);
    QVERIFY(!CanBeOpenedElsewhere(m_fixture->ImagePath));
    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
}

void MainWindowTest::openWhileSubtitleKeepsItAndEnablesRadioGroups()
{
    QVERIFY(m_fixture->OpenImage());
    // Turning SubTitle on disables the width group. Opening a second file must enable both groups
    // again and leave the box ticked.
    Toggle(m_window->CheckBox1);
    QVERIFY(m_window->CheckBox1->isChecked());
    QVERIFY(!m_window->RadioGroup1->isEnabled());
    // The second file has the test image's size but a different pattern, so the views can be told
    // apart from the first file's.
    const QString second = m_fixture->MakeFile(QStringLiteral("second.bin"), PatternBytes(TestImageSize, 7));

    QVERIFY(m_fixture->Open(second));

    QVERIFY(m_window->CheckBox1->isChecked());
    QCOMPARE(m_window->State().LayoutMode, std::string("SUB"));
    QVERIFY(m_window->RadioGroup1->isEnabled());
    QVERIFY(m_window->RadioGroup2->isEnabled());
    QVERIFY(!m_window->Edit2->isEnabled());
    QCOMPARE(m_window->State().GlyphHeight, 36);
    // The grid is 128 by 144, which is 16 by 18 squares of 8 pixels, matching the 16 by 18
    // preview. The memory view is 216 tall, which is 6 times 36.
    QCOMPARE(m_window->Image3->geometry(), QRect(68, 208, 128, 144));
    QCOMPARE(m_window->Image2->geometry(), QRect(64, 59, 16, 18));
    QCOMPARE(m_window->Image1->geometry(), QRect(272, 44, 128, 216));
    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
    // The first image is free again.
    QVERIFY(CanBeOpenedElsewhere(m_fixture->ImagePath));
}

void MainWindowTest::secondOpenKeepsGeometryAndDisablesCustomHeight()
{
    QVERIFY(m_fixture->OpenImage());
    // Width item 1 gives GlyphWidth 2. Height item 4 is Custom, which enables Edit2, whose 36
    // becomes the height.
    Choose(m_window->RadioGroup1, 1);
    Choose(m_window->RadioGroup2, 4);
    QVERIFY(m_window->Edit2->isEnabled());

    QVERIFY(m_fixture->OpenImage());

    QCOMPARE(m_window->State().GlyphWidth, 2);
    QCOMPARE(m_window->State().GlyphHeight, 36);
    QCOMPARE(m_window->RadioGroup1->ItemIndex(), 1);
    QCOMPARE(m_window->RadioGroup2->ItemIndex(), 4);
    // Open turns Edit2 off even though Custom stays chosen.
    QVERIFY(!m_window->Edit2->isEnabled());
    // 128 by 288 is 16 columns and 36 rows of 8-pixel squares.
    QCOMPARE(m_window->Image3->geometry(), QRect(68, 136, 128, 288));
    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
}

// Open and Merge Block use one dialog, which starts from the name last
// chosen in either; Save Block's dialog keeps its own.
void MainWindowTest::openAndMergeShareOneDialogName()
{
    ScriptedDialogs& dialogs = m_fixture->Dialogs;
    // An empty block file is enough, because only the names the dialogs start from are checked.
    const QString block = m_fixture->MakeFile(QStringLiteral("block.bin"), QByteArray());
    const QString saved = m_fixture->PathOf(QStringLiteral("saved.bin"));

    QVERIFY(m_fixture->OpenImage());
    // The order of steps: a cancelled Merge, a Merge of the block, a Save, a cancelled Open, then
    // a second Save.
    dialogs.OpenAnswers.enqueue(std::nullopt);
    Press(m_window->Button12);
    dialogs.OpenAnswers.enqueue(block);
    Press(m_window->Button12);
    dialogs.SaveAnswers.enqueue(saved);
    Press(m_window->Button11);
    dialogs.OpenAnswers.enqueue(std::nullopt);
    Press(m_window->Button1);
    Press(m_window->Button11);

    // Each entry is the start name of one open dialog. The first Open starts empty. Both Merges
    // start from the image, since a cancel keeps the last name. The last Open starts from the
    // block, which the Merge chose. Save starts empty, then from its own last answer, and the
    // Opens never change it.
    const QStringList opens{QString(), m_fixture->ImagePath, m_fixture->ImagePath, block};
    QCOMPARE(dialogs.OpenStartNames, opens);
    QCOMPARE(dialogs.SaveStartNames, (QStringList{QString(), saved}));
    QVERIFY(dialogs.Warnings.isEmpty());
}

void MainWindowTest::mergeBlockDialogIsTitledForWhatItDoes()
{
    ScriptedDialogs& dialogs = m_fixture->Dialogs;
    QVERIFY(m_fixture->OpenImage());
    // The Merge press comes first. The title it asked with is all that is checked, and Open's
    // cancelled press comes after it.
    Press(m_window->Button12);
    dialogs.OpenAnswers.enqueue(std::nullopt);
    Press(m_window->Button1);
    // Open's own title is the dialog's plain "Open".
    QCOMPARE(dialogs.OpenTitles, (QStringList{QString(), QStringLiteral("Merge Block"), QString()}));
}

void MainWindowTest::aboutIconShowsAboutWindowWithoutModality()
{
    TForm2* about = m_window->About();
    QVERIFY(about);
    QVERIFY(!about->isVisible());

    // A plain left click on the icon is enough; the About window needs no open image.
    QTest::mouseClick(m_window->Image4, Qt::LeftButton);

    QVERIFY(about->isVisible());
    QVERIFY(!about->isModal());
    // No modal widget may be active, so the main window keeps taking input while About is up.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    QCOMPARE(about->size(), QSize(249, 114));
    // The main window stays usable.
    QVERIFY(m_fixture->OpenImage());
    QVERIFY(about->isVisible());
}

void MainWindowTest::aboutOkHidesAndItCanBeShownAgain()
{
    TForm2* about = m_window->About();
    QTest::mouseClick(m_window->Image4, Qt::LeftButton);
    QVERIFY(about->isVisible());
    QVERIFY(about->Button1);
    QCOMPARE(about->Button1->text(), QStringLiteral("OK"));

    QTest::mouseClick(about->Button1, Qt::LeftButton);
    QVERIFY(!about->isVisible());

    QTest::mouseClick(m_window->Image4, Qt::LeftButton);
    QVERIFY(about->isVisible());
    // The same object is shown again, not a newly created one.
    QCOMPARE(m_window->About(), about);
}

void MainWindowTest::aboutCloseBoxOnlyHides()
{
    QPointer<TForm2> about = m_window->About();
    QTest::mouseClick(m_window->Image4, Qt::LeftButton);
    // close() returns true when the close is accepted. DeferredDelete events are then flushed, so
    // a window set to delete itself on close would be gone and the QPointer null.
    QVERIFY(about->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(about);
    QVERIFY(!about->isVisible());
    QTest::mouseClick(m_window->Image4, Qt::LeftButton);
    QVERIFY(about->isVisible());
}

void MainWindowTest::aboutTextsFitTheirControls()
{
    TForm2* about = m_window->About();
    QTest::mouseClick(m_window->Image4, Qt::LeftButton);
    int texts = 0;
    for (QLabel* label : about->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        ++texts;
        const QFontMetrics metrics = label->fontMetrics();
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= label->width(),
                     qPrintable(QStringLiteral("\"%1\" needs %2 pixels, has %3").arg(line).arg(metrics.horizontalAdvance(line)).arg(label->width())));
        // The height needed is the line spacing times the number of lines: 3 lines at 15 pixels
        // need 45.
        const int height = metrics.lineSpacing() * static_cast<int>(lines.size());
        QVERIFY2(height <= label->height(), qPrintable(QStringLiteral("%1 lines need %2 pixels, have %3").arg(lines.size()).arg(height).arg(label->height())));
        // Every label with text must lie wholly inside About's client area.
        QVERIFY(about->rect().contains(label->geometry()));
    }
    QVERIFY(texts > 0);
    // The OK button's caption must also fit in the room its style leaves for contents.
    QVERIFY(about->Button1->fontMetrics().horizontalAdvance(about->Button1->text())
            <= TextRoom(about->Button1, QStyle::SE_PushButtonContents));
}

void MainWindowTest::closingTheWindowClosesTheImage()
{
    QVERIFY(m_fixture->OpenImage());
    // About is shown first, so closing the main window must hide it as well.
    QTest::mouseClick(m_window->Image4, Qt::LeftButton);
    QVERIFY(!CanBeOpenedElsewhere(m_fixture->ImagePath));

    // close() returns true when the close is accepted rather than ignored.
    QVERIFY(m_window->close());

    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_window->About()->isVisible());
    QVERIFY(!m_window->State().ImageStream);
    QVERIFY(CanBeOpenedElsewhere(m_fixture->ImagePath));
    // Closing writes nothing; the file keeps its original bytes.
    QVERIFY(m_fixture->ImageBytes() == m_fixture->Original);
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
