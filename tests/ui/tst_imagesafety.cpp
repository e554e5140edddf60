// The window when writing into the image goes wrong: a flush or close that
// fails, an image removed or replaced while open, and an image changed by
// another program, and an image that can not be read.

#include "windowfixture.h"

#include "support/injectedfailure.h"
#include "core/image/journal.h"
#include "ui/imagewarnings.h"
#include "ui/undohistory.h"
#include "views/drawingsurface.h"
#include "views/imagecontrol.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace kavrel;
using namespace kavrel::test;
using namespace kavrel::uitest;

class ImageSafetyTest : public QObject, private WindowTestBed {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failedFlushOfAPixelEditWarnsAndRedraws();
    void failedCloseWarns_data();
    void failedCloseWarns();
    void removedOrReplacedImageWarnsAndCanBeRescued_data();
    void removedOrReplacedImageWarnsAndCanBeRescued();
    void changeByAnotherProgramRedrawsAndWarnsOnce();
    void unreadableImageDrawsBlankAndWarnsOnce();
    void aCutOffWriteIsOfferedBackOnOpen_data();
    void aCutOffWriteIsOfferedBackOnOpen();

private:
    QTemporaryDir m_cache;
};

namespace {

// Row 5, bit 3 of the glyph shown.
const QPoint Pixel(3 * 8 + 4, 5 * 8 + 4);

} // namespace

void ImageSafetyTest::initTestCase()
{
    // Journals go beside the undo cache: a temporary one, not the user's.
    QVERIFY(m_cache.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
}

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

    QCOMPARE(m_window->History().Stack().count(), 1);

    // Another program cuts the image short past the lock, as cp does first.
    QVERIFY(QFile::resize(m_fixture->ImagePath, DefaultPage + 10));
    const QString warning = ChangedImageWarning(m_fixture->ImagePath) + QLatin1Char(' ') + HistoryClearedNote();
    QTRY_COMPARE(m_fixture->Dialogs.Warnings, QStringList{warning});
    // Undoing the pixel now would write its old byte over the other
    // program's bytes.
    QCOMPARE(m_window->History().Stack().count(), 0);
    const QByteArray changed = m_fixture->ImageBytes();
    QVERIFY(!m_window->History().Undo());
    QCOMPARE(m_fixture->ImageBytes(), changed);
    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
    // Once per change.
    QTest::qWait(200);
    QCOMPARE(m_fixture->Dialogs.Warnings.size(), 1);
}

namespace {

// The first pixel of `shown` that is not white, as a text; empty when all are.
QString NonWhitePixel(const QImage& shown)
{
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if ((shown.pixel(x, y) & 0xFFFFFFu) != clWhite)
                return QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(shown.pixel(x, y) & 0xFFFFFFu, 6, 16);
        }
    }
    return {};
}

} // namespace

// A read that fails must not pass for a blank part of the file: the views
// go blank, without their lines, and the user is told once.
void ImageSafetyTest::unreadableImageDrawsBlankAndWarnsOnce()
{
    {
        const InjectedFailure failure(SystemCall::Read, m_fixture->ImagePath);
        QVERIFY(failure.IsArmed());
        Press(m_window->Button2);
        Press(m_window->Button8);
        Press(m_window->Button3);
        for (QWidget* view : {static_cast<QWidget*>(m_window->Image1), static_cast<QWidget*>(m_window->Image2),
                              static_cast<QWidget*>(m_window->Image3)}) {
            const QString problem = NonWhitePixel(Shown(view));
            QVERIFY2(problem.isEmpty(), qPrintable(view->objectName() + QLatin1Char(' ') + problem));
        }
        QCOMPARE(m_fixture->Dialogs.Warnings, QStringList{UnreadableImageWarning(m_fixture->ImagePath)});

        // The blank grid is not the file's glyph: a click writes nothing.
        ClickAt(m_window->Image3, Pixel);
        QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    }
    Press(m_window->Button2);
    Press(m_window->Button7);
    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));
    QCOMPARE(m_fixture->Dialogs.Warnings.first(), UnreadableImageWarning(m_fixture->ImagePath));
    QVERIFY(!m_fixture->Dialogs.Warnings.mid(1).contains(UnreadableImageWarning(m_fixture->ImagePath)));
}

void ImageSafetyTest::aCutOffWriteIsOfferedBackOnOpen_data()
{
    QTest::addColumn<bool>("putBack");
    QTest::newRow("Yes puts the old bytes back") << true;
    QTest::newRow("No keeps the image as it is") << false;
}

// A journal left as a kill in the middle of a write leaves it: the next
// Open of the image asks, through the dialogs, and does as answered.
void ImageSafetyTest::aCutOffWriteIsOfferedBackOnOpen()
{
    QFETCH(bool, putBack);
    const std::string folder = QFile::encodeName(m_window->History().CacheFolder()).toStdString();
    QVERIFY(Journal::Begin(*m_window->State().ImageStream, folder, {{0x1000, 0x2000}}));
    const QByteArray cutOff = m_fixture->Scramble(0x1000, 0x800);

    m_fixture->Dialogs.ConfirmAnswers.enqueue(putBack);
    QVERIFY(m_fixture->OpenImage());
    QCOMPARE(m_fixture->Dialogs.Questions.size(), 1);
    const QString& question = m_fixture->Dialogs.Questions.constFirst();
    QVERIFY2(question.contains(QStringLiteral("was cut off")) && question.contains(QStringLiteral("8192 bytes from 00001000")),
             qPrintable(question));
    QVERIFY(m_fixture->ImageBytes() == (putBack ? m_fixture->Original : cutOff));
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
    // The views show the bytes as the answer left them.
    const QString views = m_fixture->CheckViews();
    QVERIFY2(views.isEmpty(), qPrintable(views));

    // Either way the journal is gone: the next Open asks nothing.
    QVERIFY(m_fixture->OpenImage());
    QCOMPARE(m_fixture->Dialogs.Questions.size(), 1);
}

QTEST_MAIN(ImageSafetyTest)
#include "tst_imagesafety.moc"
