/*
 * Implements the shared preview-and-write panel: a scrolled picture, a result line and three
 * buttons, driven by a planner the owning dialog supplies. PreviewClick and WriteClick both call
 * that planner anew, so a write uses bytes planned from the image at that click rather than those
 * shown by an earlier preview. Show draws the batch at the preview scale; WriteClick hands the
 * bytes to the ImageWriter and, when that succeeds, shows the result and emits Written for the
 * owner.
 */
#include "ui/tools/previewwrite.h"

#include "ui/dialogs.h"
#include "ui/imagewarnings.h"
#include "ui/imagewriter.h"
#include "views/renderpreview.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kavrel {

namespace {

// The scale DrawRenderPreview draws each batch at.
constexpr int PreviewScale = 2;

} // namespace

PreviewWritePanel::PreviewWritePanel(const EditorState& state, Dialogs& dialogs, ImageWriter& writer, Planner plan,
                                     QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_dialogs(dialogs)
    , m_writer(writer)
    , m_plan(std::move(plan))
{
    PreviewPicture = new QLabel(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(PreviewPicture);
    scroll->setMinimumSize(360, 200);
    ResultLabel = new QLabel(this);
    ResultLabel->setWordWrap(true);

    PreviewButton = new QPushButton(tr("&Preview"), this);
    WriteButton = new QPushButton(tr("&Write"), this);
    CloseButton = new QPushButton(tr("&Close"), this);
    auto* buttons = new QDialogButtonBox(this);
    // An accept button would become the default one, and Enter would write.
    buttons->addButton(PreviewButton, QDialogButtonBox::ActionRole);
    buttons->addButton(WriteButton, QDialogButtonBox::ActionRole);
    buttons->addButton(CloseButton, QDialogButtonBox::RejectRole);
    // With auto-default off, focusing Write or Close does not make it the default button, so Enter
    // stays with Preview.
    for (QPushButton* button : {PreviewButton, WriteButton, CloseButton})
        button->setAutoDefault(false);
    PreviewButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll, 1);
    layout->addWidget(ResultLabel);
    layout->addWidget(buttons);

    connect(PreviewButton, &QPushButton::clicked, this, &PreviewWritePanel::PreviewClick);
    connect(WriteButton, &QPushButton::clicked, this, &PreviewWritePanel::WriteClick);
    connect(CloseButton, &QPushButton::clicked, this, &PreviewWritePanel::CloseClicked);
}

void PreviewWritePanel::Clear()
{
    PreviewPicture->clear();
    // adjustSize shrinks the label to its empty content, so the scroll area no longer keeps the
    // old picture's extent.
    PreviewPicture->adjustSize();
    ResultLabel->clear();
}

void PreviewWritePanel::Show(const RenderBatch& glyphs, const QString& result)
{
    PreviewPicture->setPixmap(QPixmap::fromImage(DrawRenderPreview(glyphs, PreviewScale)));
    PreviewPicture->adjustSize();
    // When the batch holds more glyphs than RenderPreviewLimit, the line says the picture shows
    // only the first of them.
    ResultLabel->setText(glyphs.Items.size() > RenderPreviewLimit
                             ? tr("%1; the preview shows the first %2").arg(result).arg(RenderPreviewLimit)
                             : result);
}

bool PreviewWritePanel::PreviewClick()
{
    const std::optional<PlannedWrite> planned = m_plan();
    if (planned)
        Show(planned->Glyphs, tr("Preview: %1").arg(planned->Summary));
    return planned.has_value();
}

void PreviewWritePanel::WriteClick()
{
    const std::optional<PlannedWrite> planned = m_plan();
    if (!planned)
        return;
    // On a failed write the picture keeps the last preview and Written is not emitted.
    if (!m_writer.WriteImage(planned->Entry, planned->Offset, planned->Bytes)) {
        m_dialogs.ShowWarning(WriteFailureWarning(*m_state.ImageStream, tr("Can not write.")));
        return;
    }
    // The planned glyphs are shown again, now labelled Written; the signal lets the owner redraw
    // them from the image.
    Show(planned->Glyphs, tr("Written: %1").arg(planned->Summary));
    emit Written(*planned);
}

} // namespace kavrel
