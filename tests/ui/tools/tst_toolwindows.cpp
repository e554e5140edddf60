// The Tools-menu windows as desktop windows: Esc, Ctrl+W and their Close
// button close them, and they open beside or over the main window.

#include "mainwindowfixture.h"

#include "ui/kavrelfont.h"
#include "ui/toolwindow.h"
#include "ui/tools/checksumwindow.h"
#include "ui/tools/fontfinderwindow.h"
#include "ui/tools/textpreviewwindow.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::uitest;

namespace {

// Tool picks which Tools-menu window OpenTool opens; Closing picks one of the three ways of
// closing it.
enum class Tool { Finder, TextPreview, Checksums };
enum class Closing { Escape, ControlW, CloseButton };

} // namespace

// Registering both enums lets QTest data columns and QFETCH carry them.
Q_DECLARE_METATYPE(Tool)
Q_DECLARE_METATYPE(Closing)

class ToolWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void closeKeysAndButtonClose_data();
    void closeKeysAndButtonClose();
    void opensBesideOrOverTheMainWindow_data();
    void opensBesideOrOverTheMainWindow();
    void placeBeside_data();
    void placeBeside();
    void aMovedWindowStaysWhereTheUserPutIt();

private:
    QWidget* OpenTool(Tool tool);
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void ToolWindowsTest::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(QTest::qWaitForWindowExposed(m_fixture->Window.get()));
    QVERIFY(m_fixture->OpenImage());
}

void ToolWindowsTest::cleanup()
{
    m_fixture.reset();
}

// Each tool is opened through the form's own menu handler and fetched through its accessor.
// Opening the same tool again returns the same widget, which closeKeysAndButtonClose checks.
QWidget* ToolWindowsTest::OpenTool(Tool tool)
{
    TForm1* form = m_fixture->Form();
    if (tool == Tool::Finder) {
        form->FindFonts();
        return form->FontFinder();
    }
    if (tool == Tool::Checksums) {
        form->ChecksumsClick();
        return form->ChecksumTool();
    }
    form->TextPreviewClick();
    return form->TextPreview();
}

void ToolWindowsTest::closeKeysAndButtonClose_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<Closing>("closing");
    // Three tools times three ways of closing give nine rows, named like "Checksums, Ctrl+W".
    for (const auto& [toolName, tool] : {std::pair{"Find Fonts", Tool::Finder}, std::pair{"Text Preview", Tool::TextPreview},
                                     std::pair{"Checksums", Tool::Checksums}}) {
        QTest::addRow("%s, Esc", toolName) << tool << Closing::Escape;
        QTest::addRow("%s, Ctrl+W", toolName) << tool << Closing::ControlW;
        QTest::addRow("%s, Close", toolName) << tool << Closing::CloseButton;
    }
}

void ToolWindowsTest::closeKeysAndButtonClose()
{
    QFETCH(Tool, tool);
    QFETCH(Closing, closing);
    QWidget* window = OpenTool(tool);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The offscreen platform leaves activating to the test, as a window
    // manager would do it.
    QApplication::setActiveWindow(window);
    QTRY_COMPARE(QApplication::activeWindow(), window);
    // The button is found by its object name, so every tool window must keep the name
    // "closeButton" on it.
    auto* close = window->findChild<QPushButton*>(QStringLiteral("closeButton"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("&Close"));
    // From the window's first field, where the focus is after opening.
    QWidget* focus = QApplication::focusWidget();
    // On failure, the message names the focused widget's class, the window that holds it and the
    // active window, to show where the focus went instead.
    QVERIFY2(focus && focus->window() == window, qPrintable(QStringLiteral("%1 in %2, active %3").arg(focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("none"), focus ? focus->window()->objectName() : QString(), QApplication::activeWindow() ? QApplication::activeWindow()->objectName() + QString::fromLatin1(QApplication::activeWindow()->metaObject()->className()) : QStringLiteral("none"))));
    switch (closing) {
    case Closing::Escape:
        QTest::keyClick(focus, Qt::Key_Escape);
        break;
    case Closing::ControlW:
        QTest::keyClick(focus, Qt::Key_W, Qt::ControlModifier);
        break;
    case Closing::CloseButton:
        QTest::mouseClick(close, Qt::LeftButton);
        break;
    }
    // Closing only hides the tool window; the main window stays shown.
    QVERIFY(!window->isVisible());
    QVERIFY(m_fixture->Window->isVisible());
    // It opens again.
    QCOMPARE(OpenTool(tool), window);
    QVERIFY(window->isVisible());
}

void ToolWindowsTest::opensBesideOrOverTheMainWindow_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::newRow("Find Fonts") << Tool::Finder;
    QTest::newRow("Text Preview") << Tool::TextPreview;
    QTest::newRow("Checksums") << Tool::Checksums;
}

void ToolWindowsTest::opensBesideOrOverTheMainWindow()
{
    QFETCH(Tool, tool);
    QWidget* window = OpenTool(tool);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect main = m_fixture->Window->frameGeometry();
    const QRect placed = window->frameGeometry();
    // The tool's whole frame, title bar included, must fit inside the available area of its
    // screen.
    QVERIFY2(window->screen()->availableGeometry().contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
    // Touching the main window, with at most a small gap between.
    QVERIFY(placed.intersects(main.adjusted(-16, -16, 16, 16)));
}

void ToolWindowsTest::placeBeside_data()
{
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QSize>("tool");
    QTest::addColumn<QPoint>("placed");
    // On the offscreen platform's 800 x 800 screen.
    QTest::newRow("room on the right") << QRect(10, 20, 200, 150) << QSize(100, 80) << QPoint(218, 20);
    // The right side would need 790 + 8 + 100 = 898 > 800, so the tool goes left instead: 590 - 8
    // - 100 = 482.
    QTest::newRow("room only on the left") << QRect(590, 30, 200, 150) << QSize(100, 80) << QPoint(482, 30);
    // Neither side fits: 500 + 8 + 400 exceeds 800 and 300 - 8 - 400 is below 0. The tool is
    // centred over the main window: x 300 + (200 - 400) / 2 = 200, y 325 + (150 - 80) / 2 = 360.
    QTest::newRow("no room beside: over the middle") << QRect(300, 325, 200, 150) << QSize(400, 80) << QPoint(200, 360);
    // At the main window's top, y 649, the tool's bottom would reach 949, so it is lifted to 800 -
    // 300 = 500.
    QTest::newRow("bottom kept on the screen") << QRect(10, 649, 200, 150) << QSize(100, 300) << QPoint(218, 500);
    // A tool larger than the screen either way is put at the screen's top-left corner.
    QTest::newRow("larger than the screen: its top left") << QRect(50, 50, 200, 150) << QSize(850, 850) << QPoint(0, 0);
}

void ToolWindowsTest::placeBeside()
{
    QFETCH(QRect, main);
    QFETCH(QSize, tool);
    QFETCH(QPoint, placed);
    // The expected positions hold only for an 800 x 800 available area, so any other screen skips
    // the test instead of failing it.
    if (QGuiApplication::primaryScreen()->availableGeometry() != QRect(0, 0, 800, 800))
        QSKIP(qPrintable(QStringLiteral("the table is for an 800 x 800 screen, not %1 x %2").arg(QGuiApplication::primaryScreen()->availableGeometry().width()).arg(QGuiApplication::primaryScreen()->availableGeometry().height())));
    QWidget mainWindow;
    mainWindow.setGeometry(main);
    QWidget toolWindow;
    toolWindow.resize(tool);
    // The two widgets are never shown; PlaceBeside works from the geometries set above and moves
    // the tool.
    PlaceBeside(toolWindow, mainWindow);
    QCOMPARE(toolWindow.pos(), placed);
}

void ToolWindowsTest::aMovedWindowStaysWhereTheUserPutIt()
{
    QWidget* window = OpenTool(Tool::TextPreview);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The window is moved to a spot 3 and 4 pixels from the screen's corner, away from where it
    // was placed on opening.
    const QPoint moved = window->screen()->availableGeometry().topLeft() + QPoint(3, 4);
    window->move(moved);
    window->close();
    OpenTool(Tool::TextPreview);
    // Opening a moved window again keeps the user's position instead of placing it beside the main
    // window once more.
    QCOMPARE(window->pos(), moved);
}

QTEST_MAIN(ToolWindowsTest)
#include "tst_toolwindows.moc"
