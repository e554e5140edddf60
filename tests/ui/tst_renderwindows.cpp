// Render from Font and Text Preview opened from the main window: the render
// lands in the image and the views, and the text preview follows edits.

#include "windowfixture.h"

#include "../views/rendertestfont.h"

#include "ui/renderdialog.h"
#include "ui/textpreviewwindow.h"
#include "views/imagecontrol.h"
#include "views/textpreview.h"

#include <QFontComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace kavrel;
using namespace kavrel::uitest;

class RenderWindowsTest : public QObject, private WindowTestBed {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void renderWritesIntoTheImageAndRedraws();
    void textPreviewFollowsAGridEdit();
    void textPreviewStartsAtTheCurrentGlyph();
};

void RenderWindowsTest::init()
{
    // Each test starts from WindowTestBed's SetUp, and cleanup ends it with TearDown.
    SetUp();
}

void RenderWindowsTest::cleanup()
{
    TearDown();
}

void RenderWindowsTest::renderWritesIntoTheImageAndRedraws()
{
    // The render needs the test font installed; without it the test stops here.
    QVERIFY(QFontDatabase::hasFamily(TestFamily()));
    m_window->RenderFromFontClick();
    RenderDialog* dialog = m_window->RenderWindow();
    QVERIFY(dialog && dialog->isVisible());
    dialog->FontBox->setCurrentFont(QFont(TestFamily()));
    dialog->SizeBox->setValue(16);
    // The current glyph itself: the range is its own code.
    Type(dialog->SymbolCodeEdit, QStringLiteral("U+0048"));
    Type(dialog->FirstEdit, QStringLiteral("U+0048"));
    Type(dialog->LastEdit, QStringLiteral("U+0049"));
    QTest::mouseClick(dialog->WriteButton, Qt::LeftButton);
    QCOMPARE(m_fixture->Dialogs.Warnings, QStringList());

    const QByteArray bytes = m_fixture->ImageBytes();
    const QByteArray& original = m_fixture->Original;
    // The two rendered glyphs take the forty bytes from the page on, twenty bytes each, and both
    // differ from before. Every byte before the page and after those forty is unchanged.
    QCOMPARE(bytes.left(DefaultPage), original.left(DefaultPage));
    QCOMPARE(bytes.mid(DefaultPage + 40), original.mid(DefaultPage + 40));
    QVERIFY(bytes.mid(DefaultPage, 20) != original.mid(DefaultPage, 20));
    QVERIFY(bytes.mid(DefaultPage + 20, 20) != original.mid(DefaultPage + 20, 20));
    QCOMPARE(m_fixture->CheckViews(), QString());
}

void RenderWindowsTest::textPreviewFollowsAGridEdit()
{
    m_window->TextPreviewClick();
    TextPreviewWindow* preview = m_window->TextPreview();
    QVERIFY(preview && preview->isVisible());
    Type(preview->TextEdit, QStringLiteral("  !"));
    const QImage before = preview->Picture();
    // A click in the glyph grid edits the image, and the open preview redraws on its own.
    ClickAt(m_window->Image3, QPoint(12, 12));
    QVERIFY(preview->Picture() != before);
    // The preview's picture equals one drawn afresh from the edited image at the page, with the
    // typed text and the preview's scale.
    QCOMPARE(preview->Picture(),
             DrawTextPreview(*m_window->State().ImageStream,
                             TextPreviewFont{GlyphGeometry::FromState(m_window->State()), DefaultPage, 32},
                             QStringLiteral("  !"), preview->ScaleBox->value()));
}

void RenderWindowsTest::textPreviewStartsAtTheCurrentGlyph()
{
    // One step moves the glyph from 00060F00 to 00060F14, twenty bytes on, and the preview opens
    // there.
    QTest::mouseClick(m_window->Button8, Qt::LeftButton);
    m_window->TextPreviewClick();
    QCOMPARE(m_window->TextPreview()->AddressEdit->text(), QStringLiteral("00060F14"));
    QCOMPARE(m_window->TextPreview()->CodeEdit->text(), QStringLiteral("U+0020"));
}

QTEST_MAIN(RenderWindowsTest)
#include "tst_renderwindows.moc"
