// Render from Font and Text Preview opened from the main window: the render
// lands in the image and the views as one undo entry, and the text preview
// follows every edit.

#include "windowfixture.h"

#include "support/rendertestfont.h"

#include "core/glyphs/hexaddress.h"
#include "ui/tools/renderdialog.h"
#include "ui/tools/previewwrite.h"
#include "ui/tools/textpreviewwindow.h"
#include "ui/undoactions.h"
#include "views/imagecontrol.h"
#include "pictures/textpreview.h"

#include <QAction>
#include <QFontComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace kavrel;
using namespace kavrel::uitest;

// Drives the main window through WindowTestBed, whose SetUp and TearDown bracket each test. It
// checks that a render from the font dialog changes only the two glyphs it names, and that the
// render is one entry the edit actions undo and redo. It also checks that the Text Preview window
// redraws from the file after each edit. Expected results come from the fixture's original bytes,
// its CheckViews report and an independent DrawTextPreview of the current image stream.
class RenderWindowsTest : public QObject, private WindowTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void renderWritesIntoTheImageAndRedraws();
    void renderIsOneUndoEntry();
    void textPreviewFollowsEveryEdit_data();
    void textPreviewFollowsEveryEdit();
    void textPreviewStartsAtTheCurrentGlyph();

private:
    void RenderTwoGlyphs();
};

// Renders H and I of the test font into the current glyph and the next one.
void RenderWindowsTest::RenderTwoGlyphs()
{
    m_window->RenderFromFontClick();
    RenderDialog* dialog = m_window->RenderWindow();
    QVERIFY(dialog && dialog->isVisible());
    dialog->FontBox->setCurrentFont(QFont(TestFamily()));
    dialog->SizeBox->setValue(16);
    // The current glyph itself: the range is its own code.
    Type(dialog->SymbolCodeEdit, QStringLiteral("U+0048"));
    Type(dialog->FirstEdit, QStringLiteral("U+0048"));
    Type(dialog->LastEdit, QStringLiteral("U+0049"));
    QTest::mouseClick(dialog->Panel->WriteButton, Qt::LeftButton);
    // A failing check here only returns from this helper, so callers test QTest::currentTestFailed
    // before going on.
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
}

void RenderWindowsTest::init()
{
    SetUp();
}

void RenderWindowsTest::cleanup()
{
    TearDown();
}

void RenderWindowsTest::renderWritesIntoTheImageAndRedraws()
{
    QVERIFY(QFontDatabase::hasFamily(TestFamily()));
    RenderTwoGlyphs();
    // The helper's failure is already recorded, so checking bytes of an unwritten image would only
    // add noise.
    if (QTest::currentTestFailed())
        return;

    const QByteArray bytes = m_fixture->ImageBytes();
    const QByteArray& original = m_fixture->Original;
    QCOMPARE(bytes.left(DefaultPage), original.left(DefaultPage));
    QCOMPARE(bytes.mid(DefaultPage + 40), original.mid(DefaultPage + 40));
    QVERIFY(bytes.mid(DefaultPage, 20) != original.mid(DefaultPage, 20));
    QVERIFY(bytes.mid(DefaultPage + 20, 20) != original.mid(DefaultPage + 20, 20));
    // An empty string from CheckViews means every view agrees with the image.
    QCOMPARE(m_fixture->CheckViews(), QString());
}

void RenderWindowsTest::renderIsOneUndoEntry()
{
    RenderTwoGlyphs();
    if (QTest::currentTestFailed())
        return;
    const QByteArray rendered = m_fixture->ImageBytes();
    QVERIFY(rendered != m_fixture->Original);
    const UndoActions& actions = m_window->EditActions();
    QCOMPARE(actions.Undo->text(),
             QStringLiteral("Undo Render 2 glyphs at %1").arg(QString::fromStdString(FormatHexAddress(DefaultPage))));

    actions.Undo->trigger();
    QCOMPARE(m_fixture->ImageBytes(), m_fixture->Original);
    // A single undo restores the original and leaves nothing more to undo, so the whole render was
    // one entry.
    QVERIFY(!actions.Undo->isEnabled());
    QCOMPARE(m_fixture->CheckViews(), QString());

    actions.Redo->trigger();
    QCOMPARE(m_fixture->ImageBytes(), rendered);
    QCOMPARE(m_fixture->CheckViews(), QString());
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());
}

// Each command ends with the picture drawn from what the file holds: a
// pixel click, its undo and redo, and a render over the previewed glyphs.
void RenderWindowsTest::textPreviewFollowsEveryEdit_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("changed");
    // The changed column says whether the picture must differ from the one drawn before the
    // commands. An undo brings back the first picture.
    QTest::newRow("pixel") << QStringList{QStringLiteral("click")} << true;
    QTest::newRow("undo") << QStringList{QStringLiteral("click"), QStringLiteral("undo")} << false;
    QTest::newRow("redo") << QStringList{QStringLiteral("click"), QStringLiteral("undo"), QStringLiteral("redo")}
                          << true;
    QTest::newRow("render") << QStringList{QStringLiteral("render")} << true;
    QTest::newRow("render undone") << QStringList{QStringLiteral("render"), QStringLiteral("undo")} << false;
}

void RenderWindowsTest::textPreviewFollowsEveryEdit()
{
    QFETCH(QStringList, commands);
    QFETCH(bool, changed);
    m_window->TextPreviewClick();
    TextPreviewWindow* preview = m_window->TextPreview();
    QVERIFY(preview && preview->isVisible());
    // The current glyph is code 32, so the line shows it and the next one.
    const QString text = QStringLiteral("  !");
    Type(preview->TextEdit, text);
    const QImage before = preview->Picture();
    for (const QString& command : commands) {
        // A click on a pixel of Image3 is an edit that goes through the undo stack, like the
        // render.
        if (command == QStringLiteral("click"))
            ClickAt(m_window->Image3, QPoint(12, 12));
        else if (command == QStringLiteral("undo"))
            m_window->EditActions().Undo->trigger();
        else if (command == QStringLiteral("redo"))
            m_window->EditActions().Redo->trigger();
        else
            RenderTwoGlyphs();
    }
    QCOMPARE(preview->Picture() != before, changed);
    // The reference is drawn straight from the image stream with DefaultPage as code 32. The line
    // "  !" therefore shows the glyph at DefaultPage twice and the next glyph once, and after a
    // render those are H and I.
    QCOMPARE(preview->Picture(),
             DrawTextPreview(*m_window->State().ImageStream,
                             TextPreviewFont{m_window->State().Geometry(), DefaultPage, 32}, text,
                             preview->ScaleBox->value()));
}

void RenderWindowsTest::textPreviewStartsAtTheCurrentGlyph()
{
    QTest::mouseClick(m_window->Button8, Qt::LeftButton);
    // After the Button8 click the window's current address is 00060F14. The preview opens there
    // and calls that glyph U+0020.
    m_window->TextPreviewClick();
    QCOMPARE(m_window->TextPreview()->AddressEdit->text(), QStringLiteral("00060F14"));
    QCOMPARE(m_window->TextPreview()->CodeEdit->text(), QStringLiteral("U+0020"));
}

QTEST_MAIN(RenderWindowsTest)
#include "tst_renderwindows.moc"
