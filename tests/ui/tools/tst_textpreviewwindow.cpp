// The Text Preview window: typed text in the image's own glyphs, redrawn
// on demand, saved as PNG.

#include "support/testimage.h"

#include "support/scripteddialogs.h"
#include "ui/tools/charmapchoice.h"
#include "ui/tools/textpreviewwindow.h"
#include "pictures/textpreview.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kavrel;

namespace {

// Size in bytes of the pattern image that init() opens for every test; Symbol lies well inside it.
constexpr int ImageSize = 8192;
// Address of the glyph that the window takes as the space on its first opening. It appears as the
// eight hex digits "00000200" in the address field.
constexpr std::int32_t Symbol = 0x200;

} // namespace

// init() builds a fresh image, state and window for each test function, so nothing typed in one
// test carries over into the next.
class TextPreviewWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstOpeningTakesTheCurrentGlyphAsSpace();
    void showsTheTextInTheImageGlyphs_data();
    void showsTheTextInTheImageGlyphs();
    void redrawShowsWhatTheFileHoldsNow();
    void codePageChosenRedrawsInItsCodes();
    void savesThePictureAsPng();
    void cancelledSaveWritesNothing();
    void failedSaveWarns();
    void refusesToSaveOverTheImage_data();
    void refusesToSaveOverTheImage();
    void nothingToSaveWithoutText();

private:
    void Type(QLineEdit* edit, const QString& text);
    QImage Expected(const QString& text, int scale);

    // Answers the window's save dialog from queued replies and records the warnings it shows, so
    // the tests can read them back.
    ScriptedDialogs m_dialogs;
    EditorState m_state;
    std::unique_ptr<TestImage> m_file;
    // The character-map choice is shared with the window. A change made through it from outside
    // must show in the window too.
    std::unique_ptr<CharacterMapChoice> m_charMaps;
    std::unique_ptr<TextPreviewWindow> m_window;
    QTemporaryDir m_folder;
};

// The glyph height and symbol address are set before the window is built, because the window's
// first Open() takes its address field from SymbolAddress.
void TextPreviewWindowTest::init()
{
    m_dialogs = ScriptedDialogs();
    m_state = EditorState();
    m_file = std::make_unique<TestImage>(test::PatternBytes(ImageSize));
    QVERIFY(m_file->OpenInto(m_state));
    m_state.GlyphHeight = 16;
    m_state.SymbolAddress = Symbol;
    m_charMaps = std::make_unique<CharacterMapChoice>();
    m_window = std::make_unique<TextPreviewWindow>(m_state, m_dialogs, *m_charMaps);
    m_window->Open();
}

// The window is destroyed first, then the stream it draws from, then the test image that backs the
// stream.
void TextPreviewWindowTest::cleanup()
{
    m_window.reset();
    m_state.ImageStream.reset();
    m_file.reset();
}

// Selecting everything first makes the typed text replace what the field held instead of being
// inserted into it.
void TextPreviewWindowTest::Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Draws the reference picture apart from the window, with the glyph at Symbol as code 32. That is
// the font the window sets up on its first opening.
QImage TextPreviewWindowTest::Expected(const QString& text, int scale)
{
    return DrawTextPreview(*m_state.ImageStream, TextPreviewFont{m_state.Geometry(), Symbol, 32},
                           text, scale);
}

void TextPreviewWindowTest::firstOpeningTakesTheCurrentGlyphAsSpace()
{
    QCOMPARE(m_window->AddressEdit->text(), QStringLiteral("00000200"));
    QCOMPARE(m_window->CodeEdit->text(), QStringLiteral("U+0020"));
    QVERIFY(m_window->isVisible());
    // A later opening keeps the user's choice.
    Type(m_window->AddressEdit, QStringLiteral("300"));
    // Moving the current glyph and opening again must leave the typed "300" in place.
    m_state.SymbolAddress = 0x1000;
    m_window->Open();
    QCOMPARE(m_window->AddressEdit->text(), QStringLiteral("300"));
}

void TextPreviewWindowTest::showsTheTextInTheImageGlyphs_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("1") << 1;
    QTest::newRow("4") << 4;
}

void TextPreviewWindowTest::showsTheTextInTheImageGlyphs()
{
    QFETCH(int, scale);
    Type(m_window->TextEdit, QStringLiteral("Hi, there"));
    // The scale is changed after typing, so the picture must be redrawn for each of the two
    // changes.
    m_window->ScaleBox->setValue(scale);
    const QImage expected = Expected(QStringLiteral("Hi, there"), scale);
    QCOMPARE(m_window->Picture(), expected);
    // The label's pixmap is converted to RGB32 before comparing, because QImage equality treats a
    // different format as a difference.
    QCOMPARE(m_window->PictureLabel->pixmap().toImage().convertToFormat(QImage::Format_RGB32), expected);
    // The picture is one 8-pixel-wide, 16-pixel-high cell per character, scaled. "Hi, there" has 9
    // characters, so at scale 4 it is 288 x 64.
    QCOMPARE(expected.size(), QSize(9 * 8 * scale, 16 * scale));
}

void TextPreviewWindowTest::codePageChosenRedrawsInItsCodes()
{
    // Typed as an input method would put it in: keyClicks takes Latin-1 only.
    m_window->TextEdit->setText(QStringLiteral("ПРИВЕТ, мир"));
    // Code 0 at Symbol is used both before and after the map is chosen, so the only difference
    // between the two pictures is the character map.
    Type(m_window->CodeEdit, QStringLiteral("0"));
    const QImage unicode = m_window->Picture();
    m_window->CharMapBox->setCurrentText(QStringLiteral("IBM866"));
    const TextPreviewFont font{m_state.Geometry(), Symbol, 0,
                               *CharacterMap::FromName(QStringLiteral("IBM866"))};
    const QImage expected = DrawTextPreview(*m_state.ImageStream, font, QStringLiteral("ПРИВЕТ, мир"),
                                            m_window->ScaleBox->value());
    QCOMPARE(m_window->Picture(), expected);
    // The Cyrillic letters map to different codes under IBM866 than under Unicode, so the two
    // pictures cannot match.
    QVERIFY(expected != unicode);
    // A choice made elsewhere (the render dialog shares it) shows here too.
    m_charMaps->Choose(CharacterMap());
    // A default-built CharacterMap shows in the box as "Unicode", and choosing it brings back the
    // picture drawn before IBM866 was chosen.
    QCOMPARE(m_window->CharMapBox->currentText(), QStringLiteral("Unicode"));
    QCOMPARE(m_window->Picture(), unicode);
}

void TextPreviewWindowTest::redrawShowsWhatTheFileHoldsNow()
{
    Type(m_window->TextEdit, QStringLiteral("!"));
    const QImage before = m_window->Picture();
    // These 16 bytes follow the space glyph at Symbol. '!' is code 33, one past 32, so they are
    // the bytes its cell is drawn from.
    const std::vector<std::uint8_t> solid(16, 0xFF);
    QVERIFY(m_state.ImageStream->Write(Symbol + 16, solid));
    // Redraw reads the stream again; the picture must follow the bytes now in the file.
    m_window->Redraw();
    QVERIFY(m_window->Picture() != before);
    QCOMPARE(m_window->Picture(), Expected(QStringLiteral("!"), m_window->ScaleBox->value()));
}

void TextPreviewWindowTest::savesThePictureAsPng()
{
    const QString path = m_folder.filePath(QStringLiteral("line.png"));
    // The queued path is the answer the scripted save dialog gives when the button is clicked.
    m_dialogs.SaveAnswers.enqueue(path);
    QTest::mouseClick(m_window->SaveButton, Qt::LeftButton);
    QCOMPARE(m_dialogs.Warnings, QStringList());
    const QImage saved(path, "PNG");
    QVERIFY(!saved.isNull());
    // The file read back from disk must hold exactly the picture that is on screen.
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), m_window->Picture());
}

void TextPreviewWindowTest::cancelledSaveWritesNothing()
{
    const QStringList before = QDir(m_folder.path()).entryList(QDir::Files);
    QTest::mouseClick(m_window->SaveButton, Qt::LeftButton);
    // No answer is queued, so the dialog opens once and returns no path, and nothing new appears
    // in the folder.
    QCOMPARE(m_dialogs.SheetSaveStartNames.size(), 1);
    QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files), before);
}

void TextPreviewWindowTest::failedSaveWarns()
{
    // The "missing" subfolder does not exist, so the write fails and the system's reason appears
    // in the warning.
    const QString path = m_folder.filePath(QStringLiteral("missing/line.png"));
    m_dialogs.SaveAnswers.enqueue(path);
    QTest::mouseClick(m_window->SaveButton, Qt::LeftButton);
    QCOMPARE(m_dialogs.Warnings, QStringList{QStringLiteral("Cannot write %1: No such file or directory.").arg(path)});
}

void TextPreviewWindowTest::refusesToSaveOverTheImage_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("its own path") << false;
    QTest::newRow("a symbolic link to it") << true;
}

void TextPreviewWindowTest::refusesToSaveOverTheImage()
{
    QFETCH(bool, throughLink);
    QString target = m_file->Path();
    if (throughLink) {
        target = m_folder.filePath(QStringLiteral("link-to-image.png"));
        // The link lives in the temporary folder; the refusal must see through it to the image
        // file.
        QVERIFY(QFile::link(m_file->Path(), target));
    }
    const QByteArray before = m_file->Contents();
    m_dialogs.SaveAnswers.enqueue(target);
    QTest::mouseClick(m_window->SaveButton, Qt::LeftButton);
    QCOMPARE(m_dialogs.Warnings,
             QStringList{QStringLiteral("Cannot write %1: it is the open image itself, which the file would replace.").arg(target)});
    QVERIFY(!m_dialogs.Warnings.constFirst().contains(QStringLiteral("another program")));
    // The image file on disk keeps every byte it had before the click.
    QCOMPARE(m_file->Contents(), before);
}

void TextPreviewWindowTest::nothingToSaveWithoutText()
{
    m_window->TextEdit->clear();
    // An empty text gives a null picture, and with nothing to save the Save button is disabled.
    QVERIFY(m_window->Picture().isNull());
    QVERIFY(!m_window->SaveButton->isEnabled());
}

QTEST_MAIN(TextPreviewWindowTest)
#include "tst_textpreviewwindow.moc"
