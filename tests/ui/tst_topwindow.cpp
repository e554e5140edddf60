// The program's top-level window around the client area: its size and
// layout, its caption and closing, dropped files, the recent images and the
// dialogs' folders across runs.

#include "mainwindowfixture.h"
#include "windowfixture.h"

#include "core/image/imagestream.h"
#include "ui/about.h"
#include "ui/kavrelfont.h"
#include "ui/mainmenu.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::uitest;

namespace {

// A drag over the window and, when it was accepted, the drop; whether the
// window took it.
bool Drop(QWidget* window, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(200, 200);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // QEvent starts out accepted, so each event is set to refused before sending; afterwards
    // isAccepted() is true only if the window's handler accepted it.
    enter.setAccepted(false);
    QApplication::sendEvent(window, &enter);
    // The drop is sent even when the enter event was refused. The result needs both events
    // accepted, so a window that refuses the enter but takes the drop still counts as refusing.
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(window, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

// The paths the Open Recent menu offers as it opens, newest first.
QStringList RecentItems(const MainWindowFixture& fixture)
{
    QMenu* menu = fixture.Window->Menu()->RecentMenu();
    // Emitting aboutToShow runs whatever fills the menu on opening. The items then match the
    // current settings, as they would when a user opens the menu.
    emit menu->aboutToShow();
    QStringList paths;
    // The path is read from each action's data, not its text; the text carries a "&1 " style
    // prefix and may be shortened. Separators and the Clear item are skipped.
    for (const QAction* action : menu->actions())
        if (!action->isSeparator() && action->objectName() != QStringLiteral("actionClearRecent"))
            paths.append(action->data().toString());
    return paths;
}

QAction* RecentItem(const MainWindowFixture& fixture, const QString& path)
{
    // Returns the first action whose data equals `path`, or nullptr when no item offers it.
    QMenu* menu = fixture.Window->Menu()->RecentMenu();
    emit menu->aboutToShow();
    for (QAction* action : menu->actions())
        if (action->data().toString() == path)
            return action;
    return nullptr;
}

} // namespace

class TopWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clientAreaSitsBelowTheMenuBar();
    void captionFollowsTheClientArea();
    void closingTheWindowClosesTheImageAndAbout();
    void droppedFileOpensAsOpenDoes();
    void droppedMissingFileIsReportedAsOpenDoes();
    void refusedDrops_data();
    void refusedDrops();
    void openedImagesAreRecentAcrossRuns();
    void imageOpenedBeforeTheFirstPaintIsRecentAfterIt();
    void recentItemOpensTheImage();
    void recentItemOfAMissingImageIsRemovedWithAMessage();
    void clearEmptiesTheRecentList();
    void recentItemShortensAVeryLongPath();
    void dialogsStartInTheirLastFoldersAfterARestart();

private:
    // A fresh fixture is built in init and destroyed in cleanup, so no window or state carries
    // over from one test to the next.
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TopWindowTest::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
    // Geometry and event checks need the window to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_fixture->Window.get()));
}

void TopWindowTest::cleanup()
{
    m_fixture.reset();
}

void TopWindowTest::clientAreaSitsBelowTheMenuBar()
{
    const MainWindow* window = m_fixture->Window.get();
    // Example: with a menu bar 22 high, the form spans y 22 to 495. The window is then 412 wide
    // and 495 plus the status bar's height tall.
    const int menuHeight = window->menuBar()->height();
    QVERIFY(menuHeight > 0);
    QCOMPARE(window->menuBar(), window->Menu());
    QCOMPARE(window->menuBar()->geometry(), QRect(0, 0, 412, menuHeight));
    QCOMPARE(m_fixture->Form()->geometry(), QRect(0, menuHeight, 412, 473));
    // The status line below it.
    QCOMPARE(window->size(), QSize(412, 473 + menuHeight + window->statusBar()->height()));
    // Minimum and maximum both equal the size, so the window cannot be resized.
    QCOMPARE(window->minimumSize(), window->size());
    QCOMPARE(window->maximumSize(), window->size());
    // The controls keep their places inside the client area.
    QCOMPARE(m_fixture->Form()->Button1->geometry(), QRect(8, 8, 75, 25));
    // A button at (8, 8) inside the form lands at (8, 8 + menu height) in window coordinates.
    QCOMPARE(m_fixture->Form()->Button1->mapTo(window, QPoint(0, 0)), QPoint(8, 8 + menuHeight));
}

void TopWindowTest::captionFollowsTheClientArea()
{
    // With no image open the caption is the program's name; once an image is open it is that
    // image's absolute path.
    QCOMPARE(m_fixture->Window->windowTitle(), QStringLiteral("Kavrel Font Editor"));
    QVERIFY(m_fixture->OpenImage());
    QCOMPARE(m_fixture->Window->windowTitle(), QFileInfo(m_fixture->ImagePath).absoluteFilePath());
}

void TopWindowTest::closingTheWindowClosesTheImageAndAbout()
{
    QVERIFY(m_fixture->OpenImage());
    m_fixture->Form()->Image4Click();
    QVERIFY(m_fixture->Form()->About()->isVisible());
    // close() returning true means the close went through; it also drops the image stream and
    // hides the About box.
    QVERIFY(m_fixture->Window->close());
    QVERIFY(!m_fixture->Form()->State().ImageStream);
    QVERIFY(!m_fixture->Form()->About()->isVisible());
    // After closing, the image file can still be opened from disk.
    QVERIFY(ImageStream::Open(QFile::encodeName(m_fixture->ImagePath).toStdString()) != nullptr);
}

void TopWindowTest::droppedFileOpensAsOpenDoes()
{
    QVERIFY(Drop(m_fixture->Window.get(), {QUrl::fromLocalFile(m_fixture->ImagePath)}));
    // QTRY polls, because the dropped file may be opened later from the event loop rather than
    // inside the drop.
    QTRY_VERIFY(m_fixture->Form()->State().ImageStream);
    QCOMPARE(m_fixture->Window->windowTitle(), QFileInfo(m_fixture->ImagePath).absoluteFilePath());
    QVERIFY(m_fixture->Form()->Button11->isEnabled());
    QCOMPARE(m_fixture->Form()->State().PageAddress, DefaultPage);
    // A drop opens the file directly: no Open dialog is shown and no error is reported.
    QVERIFY(m_fixture->Dialogs.OpenStartNames.isEmpty());
    QVERIFY(m_fixture->Dialogs.ErrorReports.isEmpty());
}

void TopWindowTest::droppedMissingFileIsReportedAsOpenDoes()
{
    // The name is never created, so opening it must fail.
    const QString missing = m_fixture->PathOf(QStringLiteral("gone.bin"));
    QVERIFY(Drop(m_fixture->Window.get(), {QUrl::fromLocalFile(missing)}));
    QTRY_COMPARE(m_fixture->Dialogs.ErrorReports.size(), 1);
    QCOMPARE(m_fixture->Dialogs.ErrorReports.constFirst(), QStringLiteral("Cannot open file %1").arg(missing));
    QVERIFY(!m_fixture->Form()->State().ImageStream);
}

void TopWindowTest::refusedDrops_data()
{
    // Refused cases: more than one URL, a URL that is not a local file, a folder, and no URL at
    // all. The files in the first row need not exist.
    QTest::addColumn<QList<QUrl>>("urls");

    const QString image = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/refused.bin"));
    QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile(image), QUrl::fromLocalFile(image + QStringLiteral("2"))};
    QTest::newRow("web address") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/firmware.bin"))};
    QTest::newRow("folder") << QList<QUrl>{QUrl::fromLocalFile(QDir::tempPath())};
    QTest::newRow("no address") << QList<QUrl>{};
}

void TopWindowTest::refusedDrops()
{
    QFETCH(QList<QUrl>, urls);

    QVERIFY(!Drop(m_fixture->Window.get(), urls));
    // The short wait gives any deferred open a chance to run, so a late open would still fail the
    // checks below.
    QTest::qWait(20);
    QVERIFY(!m_fixture->Form()->State().ImageStream);
    QVERIFY(m_fixture->Dialogs.ErrorReports.isEmpty());
    QCOMPARE(m_fixture->Window->windowTitle(), QStringLiteral("Kavrel Font Editor"));
}

void TopWindowTest::openedImagesAreRecentAcrossRuns()
{
    const QString second = m_fixture->MakeFile(QStringLiteral("second.bin"), PatternBytes(4096, 1));
    // Opening image, second, image leaves the list as {image, second}. The newest is first, and a
    // reopened path moves to the top instead of appearing twice.
    QVERIFY(m_fixture->OpenImage());
    QVERIFY(m_fixture->Open(second));
    QVERIFY(m_fixture->OpenImage());
    const QString image = QFileInfo(m_fixture->ImagePath).absoluteFilePath();
    QCOMPARE(RecentItems(*m_fixture), (QStringList{image, second}));
    // After a restart the list is read back from the settings and must match.
    QVERIFY(m_fixture->Restart());
    QCOMPARE(RecentItems(*m_fixture), (QStringList{image, second}));
    // A failed open is no recent image.
    QVERIFY(!m_fixture->Open(m_fixture->PathOf(QStringLiteral("missing.bin"))));
    QCOMPARE(RecentItems(*m_fixture), (QStringList{image, second}));
}

void TopWindowTest::imageOpenedBeforeTheFirstPaintIsRecentAfterIt()
{
    // A start with a file: opened before the window has shown.
    m_fixture->Window.reset();
    // With the settings empty there is no recentImages key left from earlier runs.
    m_fixture->Settings->clear();
    m_fixture->Settings->sync();
    auto window = std::make_unique<MainWindow>(m_fixture->Dialogs, *m_fixture->Settings);
    QVERIFY(window->Form()->OpenImageFile(m_fixture->ImagePath));
    // An image opened before the window is shown does not write the list yet.
    QVERIFY(!m_fixture->Settings->contains(QStringLiteral("recentImages")));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The list is written once the window is shown; QTRY allows this to happen after exposure.
    QTRY_COMPARE(m_fixture->Settings->value(QStringLiteral("recentImages")).toStringList(),
                 QStringList{QFileInfo(m_fixture->ImagePath).absoluteFilePath()});
}

void TopWindowTest::recentItemOpensTheImage()
{
    const QString second = m_fixture->MakeFile(QStringLiteral("second.bin"), PatternBytes(4096, 1));
    QVERIFY(m_fixture->Open(second));
    QVERIFY(m_fixture->Restart());
    QAction* item = RecentItem(*m_fixture, second);
    QVERIFY(item);
    // Items are numbered with a mnemonic starting at &1; here the only entry is the second file.
    QCOMPARE(item->text(), QStringLiteral("&1 %1").arg(second));
    item->trigger();
    QVERIFY(m_fixture->Form()->State().ImageStream);
    QCOMPARE(m_fixture->Window->windowTitle(), second);
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
}

void TopWindowTest::recentItemOfAMissingImageIsRemovedWithAMessage()
{
    const QString second = m_fixture->MakeFile(QStringLiteral("second.bin"), PatternBytes(4096, 1));
    QVERIFY(m_fixture->Open(second));
    QVERIFY(m_fixture->OpenImage());
    // The window is closed before the file is deleted, so the deletion happens while the image is
    // not open.
    QVERIFY(m_fixture->Window->close());
    QVERIFY(QFile::remove(second));
    QVERIFY(m_fixture->Restart());

    RecentItem(*m_fixture, second)->trigger();
    // A missing recent image gives a warning, not an error report. Its item is removed, and only
    // the first image stays in the list.
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{QStringLiteral("%1 no longer exists; it is taken off the recent images.").arg(second)});
    QVERIFY(m_fixture->Dialogs.ErrorReports.isEmpty());
    QVERIFY(!m_fixture->Form()->State().ImageStream);
    QCOMPARE(RecentItems(*m_fixture), QStringList{QFileInfo(m_fixture->ImagePath).absoluteFilePath()});
}

void TopWindowTest::clearEmptiesTheRecentList()
{
    QVERIFY(m_fixture->OpenImage());
    QMenu* menu = m_fixture->Window->Menu()->RecentMenu();
    emit menu->aboutToShow();
    // Found by object name, the same name RecentItems leaves out.
    QAction* clear = m_fixture->Window->findChild<QAction*>(QStringLiteral("actionClearRecent"));
    QVERIFY(clear);
    // Clear is enabled while the list has entries and disabled once it is empty; the empty list
    // also survives a restart.
    QVERIFY(clear->isEnabled());
    clear->trigger();
    QCOMPARE(RecentItems(*m_fixture), QStringList());
    QVERIFY(!m_fixture->Window->findChild<QAction*>(QStringLiteral("actionClearRecent"))->isEnabled());
    QVERIFY(m_fixture->Restart());
    QCOMPARE(RecentItems(*m_fixture), QStringList());
}

// A 5000-character path once made the menu wider than the screen.
void TopWindowTest::recentItemShortensAVeryLongPath()
{
    // The path is 5000 'd' characters between "/media/dumps/" and "/firmware.bin".
    const QString path = QStringLiteral("/media/dumps/") + QString(5000, QLatin1Char('d')) + QStringLiteral("/firmware.bin");
    m_fixture->Settings->setValue(QStringLiteral("recentImages"), QStringList{path});
    QAction* item = RecentItem(*m_fixture, path);
    QVERIFY(item);
    QMenu* menu = m_fixture->Window->Menu()->RecentMenu();
    const int screenWidth = menu->screen()->availableGeometry().width();
    // The shortened text must fit in half the available screen width, and the whole menu must fit
    // in the screen.
    QVERIFY2(menu->fontMetrics().horizontalAdvance(item->text()) <= screenWidth / 2, qPrintable(item->text()));
    QVERIFY(menu->sizeHint().width() <= screenWidth);
    // Its start and its file name stay readable; the whole path is the tip
    // and what the item opens.
    QVERIFY2(item->text().startsWith(QStringLiteral("&1 /media/")) && item->text().endsWith(QStringLiteral("/firmware.bin")),
             qPrintable(item->text()));
    QCOMPARE(item->toolTip(), path);
    QCOMPARE(item->data().toString(), path);
}

void TopWindowTest::dialogsStartInTheirLastFoldersAfterARestart()
{
    // A subfolder gives the save dialog a different folder from the image's, so the two remembered
    // folders can be told apart.
    QVERIFY(QDir(m_fixture->Folder.path()).mkpath(QStringLiteral("blocks")));
    const QString block = m_fixture->PathOf(QStringLiteral("blocks/font.raw"));
    QVERIFY(m_fixture->OpenImage());
    // The queued answer is what the save dialog returns when Button11 asks for a file name.
    m_fixture->Dialogs.SaveAnswers.enqueue(block);
    Press(m_fixture->Form()->Button11);
    QVERIFY(QFileInfo::exists(block));
    QVERIFY(m_fixture->Restart());

    Press(m_fixture->Form()->Button1);
    // After the restart the Open dialog starts in the image's folder, and the Save dialog starts
    // in blocks.
    QCOMPARE(m_fixture->Dialogs.OpenStartNames.constLast(), QFileInfo(m_fixture->ImagePath).absolutePath());
    QVERIFY(m_fixture->OpenImage());
    Press(m_fixture->Form()->Button11);
    QCOMPARE(m_fixture->Dialogs.SaveStartNames.constLast(), QFileInfo(block).absolutePath());
    // A restart without any dialog keeps the folders.
    QVERIFY(m_fixture->Restart());
    QVERIFY(m_fixture->Restart());
    Press(m_fixture->Form()->Button1);
    QCOMPARE(m_fixture->Dialogs.OpenStartNames.constLast(), QFileInfo(m_fixture->ImagePath).absolutePath());
}

// QTEST_MAIN builds the application and runs each slot, with init before it and cleanup after it.
QTEST_MAIN(TopWindowTest)
#include "tst_topwindow.moc"
