// The program's top-level window around the client area: its size and
// layout, its caption and closing.

#include "mainwindowfixture.h"
#include "windowfixture.h"

#include "core/imagestream.h"
#include "ui/about.h"
#include "ui/kavrelfont.h"
#include "ui/mainmenu.h"

#include <QFileInfo>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::uitest;

class TopWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clientAreaSitsBelowTheMenuBar();
    void captionFollowsTheClientArea();
    void closingTheWindowClosesTheImageAndAbout();

private:
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TopWindowTest::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(QTest::qWaitForWindowExposed(m_fixture->Window.get()));
}

void TopWindowTest::cleanup()
{
    m_fixture.reset();
}

void TopWindowTest::clientAreaSitsBelowTheMenuBar()
{
    const MainWindow* window = m_fixture->Window.get();
    const int menuHeight = window->menuBar()->height();
    QVERIFY(menuHeight > 0);
    QCOMPARE(window->menuBar(), window->Menu());
    QCOMPARE(window->menuBar()->geometry(), QRect(0, 0, 412, menuHeight));
    QCOMPARE(m_fixture->Form()->geometry(), QRect(0, menuHeight, 412, 473));
    QCOMPARE(window->size(), QSize(412, 473 + menuHeight));
    QCOMPARE(window->minimumSize(), window->size());
    QCOMPARE(window->maximumSize(), window->size());
    // The controls keep their places inside the client area.
    QCOMPARE(m_fixture->Form()->Button1->geometry(), QRect(8, 8, 75, 25));
    QCOMPARE(m_fixture->Form()->Button1->mapTo(window, QPoint(0, 0)), QPoint(8, 8 + menuHeight));
}

void TopWindowTest::captionFollowsTheClientArea()
{
    QCOMPARE(m_fixture->Window->windowTitle(), QStringLiteral("Kavrel Font Editor"));
    QVERIFY(m_fixture->OpenImage());
    QCOMPARE(m_fixture->Window->windowTitle(), QFileInfo(m_fixture->ImagePath).absoluteFilePath());
}

void TopWindowTest::closingTheWindowClosesTheImageAndAbout()
{
    QVERIFY(m_fixture->OpenImage());
    m_fixture->Form()->Image4Click();
    QVERIFY(m_fixture->Form()->About()->isVisible());
    QVERIFY(m_fixture->Window->close());
    QVERIFY(!m_fixture->Form()->State().ImageStream);
    QVERIFY(!m_fixture->Form()->About()->isVisible());
    QVERIFY(ImageStream::Open(QFile::encodeName(m_fixture->ImagePath).toStdString()) != nullptr);
}

QTEST_MAIN(TopWindowTest)
#include "tst_topwindow.moc"
