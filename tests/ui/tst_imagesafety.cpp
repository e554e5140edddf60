// The window when writing into the image goes wrong: a flush or close that
// fails, an image removed or replaced while open, and an image changed by
// another program.

#include "windowfixture.h"

#include "support/injectedfailure.h"
#include "ui/imagewarnings.h"
#include "views/imagecontrol.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>

using namespace kavrel;
using namespace kavrel::test;
using namespace kavrel::uitest;

class ImageSafetyTest : public QObject, private WindowTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void failedFlushOfAPixelEditWarnsAndRedraws();
    void failedCloseWarns_data();
    void failedCloseWarns();
    void removedOrReplacedImageWarnsAndCanBeRescued_data();
    void removedOrReplacedImageWarnsAndCanBeRescued();
    void changeByAnotherProgramRedrawsAndWarnsOnce();
};

namespace {

// Row 5, bit 3 of the glyph shown.
const QPoint Pixel(3 * 8 + 4, 5 * 8 + 4);

} // namespace

void ImageSafetyTest::init()
{
    SetUp();
}

void ImageSafetyTest::cleanup()
{
    TearDown();
}

void ImageSafetyTest::failedFlushOfAPixelEditWarnsAndRedraws()
{
    {
        const InjectedFailure failure(SystemCall::Sync, m_fixture->ImagePath);
        QVERIFY(failure.IsArmed());
        ClickAt(m_window->Image3, Pixel);
    }
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{QStringLiteral("Can not write.")});
    // The views show what the file holds, whatever the click drew.
    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
}

void ImageSafetyTest::failedCloseWarns_data()
{
    QTest::addColumn<bool>("reopen");

    QTest::newRow("window closed") << false;
    QTest::newRow("another Open") << true;
}

void ImageSafetyTest::failedCloseWarns()
{
    QFETCH(bool, reopen);
    const QString second = m_fixture->MakeFile(QStringLiteral("second.bin"), PatternBytes(1000, 3));
    {
        const InjectedFailure failure(SystemCall::Close, m_fixture->ImagePath);
        QVERIFY(failure.IsArmed());
        if (reopen)
            QVERIFY(m_fixture->Open(second));
        else
            m_window->close();
    }
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{CloseFailedWarning(m_fixture->ImagePath)});
}

void ImageSafetyTest::removedOrReplacedImageWarnsAndCanBeRescued_data()
{
    QTest::addColumn<bool>("replaced");

    QTest::newRow("removed") << false;
    QTest::newRow("replaced by rename") << true;
}

// Edits into a file that is gone would vanish with it: nothing more is
// written, the user hears why, and Save Block with From equal to To brings
// back what the editor still has open.
void ImageSafetyTest::removedOrReplacedImageWarnsAndCanBeRescued()
{
    QFETCH(bool, replaced);
    const QString path = m_fixture->ImagePath;
    if (replaced) {
        const QString other = m_fixture->MakeFile(QStringLiteral("other.bin"), PatternBytes(1000, 4));
        QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
    } else {
        QVERIFY(QFile::remove(path));
    }
    const QString warning = OrphanedImageWarning(path);
    QTRY_COMPARE(m_fixture->Dialogs.Warnings, QStringList{warning});

    ClickAt(m_window->Image3, Pixel);
    QCOMPARE(m_fixture->Dialogs.Warnings, (QStringList{warning, warning}));

    Type(m_window->Edit3, QStringLiteral("0"));
    Type(m_window->Edit4, QStringLiteral("0"));
    m_fixture->Dialogs.SaveAnswers.enqueue(path);
    Press(m_window->Button11);
    QCOMPARE(m_fixture->Dialogs.Warnings.size(), 2);
    QCOMPARE(FileBytes(path), m_fixture->Original);
}

void ImageSafetyTest::changeByAnotherProgramRedrawsAndWarnsOnce()
{
    // The editor's own write is no change by another program.
    ClickAt(m_window->Image3, Pixel);
    QTest::qWait(200);
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());

    // Another program cuts the image short past the lock, as cp does first.
    QVERIFY(QFile::resize(m_fixture->ImagePath, DefaultPage + 10));
    QTRY_COMPARE(m_fixture->Dialogs.Warnings, QStringList{ChangedImageWarning(m_fixture->ImagePath)});
    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
    // Once per change.
    QTest::qWait(200);
    QCOMPARE(m_fixture->Dialogs.Warnings.size(), 1);
}

QTEST_MAIN(ImageSafetyTest)
#include "tst_imagesafety.moc"
