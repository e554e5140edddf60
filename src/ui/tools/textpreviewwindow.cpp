/*
 * A tool window that draws the typed text with glyphs read from the image, and saves the drawing
 * as a PNG. Any change to the text, the glyph address, its code, the scale or the shared code page
 * calls Redraw. Redraw rebuilds the picture from the editor state and enables Save only when there
 * is a picture. Open fills the address from the current glyph only the first time, so later
 * openings keep what the user typed.
 */
#include "ui/tools/textpreviewwindow.h"

#include "core/glyphs/codepoint.h"
#include "core/glyphs/hexaddress.h"
#include "ui/dialogs.h"
#include "ui/tools/charmapchoice.h"
#include "ui/toolwindow.h"
#include "pictures/savepng.h"
#include "pictures/textpreview.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kavrel {

TextPreviewWindow::TextPreviewWindow(const EditorState& state, Dialogs& dialogs, CharacterMapChoice& charMaps,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_state(state)
    , m_dialogs(dialogs)
    , m_charMaps(charMaps)
{
    setWindowTitle(tr("Text Preview"));
    TextEdit = new QLineEdit(tr("The quick brown fox jumps over the lazy dog"), this);
    // Caps the text at LongestPreviewText characters.
    TextEdit->setMaxLength(LongestPreviewText);
    AddressEdit = new QLineEdit(this);
    // U+0020 is code 32, the code given to the glyph whose address Open puts in the address field.
    CodeEdit = new QLineEdit(QStringLiteral("U+0020"), this);
    // The box comes from the shared choice, so a change here reaches the other tools and comes
    // back as Changed.
    CharMapBox = m_charMaps.CreateBox(this);
    ScaleBox = new QSpinBox(this);
    ScaleBox->setRange(MinimumPreviewScale, MaximumPreviewScale);
    ScaleBox->setValue(2);
    ScaleBox->setPrefix(tr("x"));
    PictureLabel = new QLabel(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(PictureLabel);
    scroll->setMinimumSize(400, 120);
    SaveButton = new QPushButton(tr("&Save PNG..."), this);
    // Not auto-default, so pressing Enter in a field does not open the save dialog.
    SaveButton->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(tr("&Text:"), TextEdit);
    form->addRow(tr("&Glyph at:"), AddressEdit);
    form->addRow(tr("C&ode of that glyph:"), CodeEdit);
    form->addRow(tr("Co&de page:"), CharMapBox);
    form->addRow(tr("Sc&ale:"), ScaleBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveButton);
    CloseButton = AddCloseControls(*this);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);

    // Each keystroke in any of the three fields redraws at once.
    for (QLineEdit* edit : {TextEdit, AddressEdit, CodeEdit})
        connect(edit, &QLineEdit::textChanged, this, &TextPreviewWindow::Redraw);
    connect(ScaleBox, &QSpinBox::valueChanged, this, &TextPreviewWindow::Redraw);
    connect(&m_charMaps, &CharacterMapChoice::Changed, this, &TextPreviewWindow::Redraw);
    connect(SaveButton, &QPushButton::clicked, this, &TextPreviewWindow::SaveClick);
}

void TextPreviewWindow::Open()
{
    // Only the first opening sets the address and the place beside the main window.
    if (!m_opened) {
        m_opened = true;
        AddressEdit->setText(QString::fromStdString(FormatHexAddress(m_state.SymbolAddress)));
        if (parentWidget())
            PlaceBeside(*this, *parentWidget()->window());
    }
    Redraw();
    show();
    raise();
    activateWindow();
    TextEdit->setFocus(Qt::ActiveWindowFocusReason);
}

void TextPreviewWindow::Redraw()
{
    // A code that does not parse leaves the picture null, which clears the preview and disables
    // Save.
    const std::optional<char32_t> code = ParseCodePoint(CodeEdit->text().trimmed().toStdString());
    m_picture = QImage();
    if (m_state.ImageStream && code) {
        const TextPreviewFont font{m_state.Geometry(),
                                   ParseHexAddress(AddressEdit->text().toStdString()), *code,
                                   m_charMaps.Current()};
        m_picture = DrawTextPreview(*m_state.ImageStream, font, TextEdit->text(), ScaleBox->value());
    }
    PictureLabel->setPixmap(QPixmap::fromImage(m_picture));
    // Resized to the new picture so the scroll area's range follows it.
    PictureLabel->adjustSize();
    SaveButton->setEnabled(!m_picture.isNull());
}

void TextPreviewWindow::SaveClick()
{
    if (m_picture.isNull() || !m_state.ImageStream)
        return;
    // The PNG save dialog of the font sheets: a name without a suffix gets ".png".
    const std::optional<QString> chosen = m_dialogs.ChooseSheetToExport(this, m_saveName);
    if (!chosen)
        return;
    // Kept before saving, so the next dialog starts at this name even when the save fails.
    m_saveName = *chosen;
    QString error;
    if (!SavePng(m_picture, *chosen, *m_state.ImageStream, &error))
        m_dialogs.ShowWarning(error);
}

} // namespace kavrel
