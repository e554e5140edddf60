#include "ui/tools/fontimportdialog.h"

#include "core/glyphs/codepoint.h"
#include "core/glyphs/hexaddress.h"
#include "ui/dialogs.h"
#include "ui/imagewarnings.h"
#include "ui/imagewriter.h"
#include "pictures/counttext.h"
#include "pictures/fontsheet.h"
#include "views/renderpreview.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace kavrel {

namespace {

constexpr int PreviewScale = 2;
constexpr int CentredRows = -1;

// The code a run usually starts with: the space in Unicode, a code page's 0.
QString FirstCodeText(const CharacterMap& map)
{
    return map.IsUnicode() ? QString::fromStdString(FormatCodePoint(U' ')) : QStringLiteral("0x00");
}

} // namespace

FontImportDialog::FontImportDialog(const EditorState& state, Dialogs& dialogs, ImageWriter& writer, FontFile font,
                                   const CharacterMap& map, const QString& fontName, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_dialogs(dialogs)
    , m_writer(writer)
    , m_font(std::move(font))
    , m_map(map)
    , m_fontName(fontName)
{
    setWindowTitle(tr("Import Glyphs from Font"));
    CreateControls();
    connect(PreviewButton, &QPushButton::clicked, this, &FontImportDialog::PreviewClick);
    connect(WriteButton, &QPushButton::clicked, this, &FontImportDialog::WriteClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void FontImportDialog::CreateControls()
{
    SymbolLabel = new QLabel(this);
    SymbolCodeEdit = new QLineEdit(this);
    CountBox = new QSpinBox(this);
    BaselineBox = new QSpinBox(this);
    BaselineBox->setSpecialValueText(tr("rows centred"));
    PlacementBox = new QComboBox(this);
    PlacementBox->addItems({tr("Left"), tr("Centred")});

    PreviewPicture = new QLabel(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(PreviewPicture);
    scroll->setMinimumSize(360, 200);
    ResultLabel = new QLabel(this);
    ResultLabel->setWordWrap(true);

    PreviewButton = new QPushButton(tr("&Preview"), this);
    WriteButton = new QPushButton(tr("&Write"), this);
    CancelButton = new QPushButton(tr("Cancel"), this);
    auto* buttons = new QDialogButtonBox(this);
    // Enter previews: writing into the image takes Write itself, so no
    // button that accepts the dialog may become the default.
    buttons->addButton(PreviewButton, QDialogButtonBox::ActionRole);
    buttons->addButton(WriteButton, QDialogButtonBox::ActionRole);
    buttons->addButton(CancelButton, QDialogButtonBox::RejectRole);
    for (QPushButton* button : {PreviewButton, WriteButton, CancelButton})
        button->setAutoDefault(false);
    PreviewButton->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(tr("Font:"), new QLabel(tr("%1 (%2, %3 glyphs), in %4")
                                             .arg(m_fontName, m_font.Format)
                                             .arg(m_font.Glyphs.size())
                                             .arg(m_map.Name()),
                                         this));
    form->addRow(SymbolLabel, SymbolCodeEdit);
    form->addRow(tr("&Glyphs:"), CountBox);
    form->addRow(tr("Base&line row:"), BaselineBox);
    form->addRow(tr("Pl&acement:"), PlacementBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(scroll, 1);
    layout->addWidget(ResultLabel);
    layout->addWidget(buttons);
}

void FontImportDialog::Start(int available)
{
    const GlyphGeometry geometry = GlyphGeometry::FromState(m_state);
    SymbolLabel->setText(tr("Code of the glyph at %1:")
                             .arg(QString::fromStdString(FormatHexAddress(m_state.SymbolAddress))));
    SymbolCodeEdit->setText(FirstCodeText(m_map));
    CountBox->setRange(1, std::max(1, std::min<int>(available, static_cast<int>(MaximumRenderGlyphs))));
    CountBox->setValue(std::min(CountBox->maximum(), FontSheet::DefaultCount));
    BaselineBox->setRange(CentredRows, geometry.Height - 1);
    BaselineBox->setValue(CentredRows);
    PreviewClick();
}

std::optional<RenderBatch> FontImportDialog::Prepare()
{
    if (!m_state.ImageStream)
        return std::nullopt;
    const std::optional<char32_t> code = ParseCodePoint(SymbolCodeEdit->text().trimmed().toStdString());
    if (!code) {
        m_dialogs.ShowWarning(tr("\"%1\" is not a character code: type U+0041, 0x41 or 65.").arg(SymbolCodeEdit->text()));
        return std::nullopt;
    }
    FontImportRequest request;
    request.Geometry = GlyphGeometry::FromState(m_state);
    request.SymbolAddress = m_state.SymbolAddress;
    request.SymbolCode = *code;
    request.Count = CountBox->value();
    request.Map = m_map;
    if (BaselineBox->value() != CentredRows)
        request.Baseline = BaselineBox->value();
    request.Horizontal = PlacementBox->currentIndex() == 1 ? Placement::Centred : Placement::Left;
    RenderBatch batch = PlanFontImport(*m_state.ImageStream, m_font, request);
    if (batch.Problem != RenderProblem::None) {
        m_dialogs.ShowWarning(RenderProblemText(batch.Problem));
        return std::nullopt;
    }
    return batch;
}

void FontImportDialog::ShowBatch(const RenderBatch& batch, const QString& result)
{
    PreviewPicture->setPixmap(QPixmap::fromImage(DrawRenderPreview(batch, PreviewScale)));
    PreviewPicture->adjustSize();
    ResultLabel->setText(batch.Items.size() > RenderPreviewLimit
                             ? tr("%1; the preview shows the first %2").arg(result).arg(RenderPreviewLimit)
                             : result);
}

void FontImportDialog::PreviewClick()
{
    if (const std::optional<RenderBatch> batch = Prepare())
        ShowBatch(*batch, tr("Preview: %1").arg(RenderSummaryText(*batch)));
}

void FontImportDialog::WriteClick()
{
    // Planned again, so the bytes kept for undo are the ones in the file now.
    const std::optional<RenderBatch> batch = Prepare();
    if (!batch)
        return;
    const QString at = QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(batch->Offset)));
    const int count = static_cast<int>(batch->Items.size());
    const QString name = tr("Import %1 at %2").arg(GlyphCountText(count), at);
    if (!m_writer.WriteImage(name, batch->Offset, batch->After)) {
        m_dialogs.ShowWarning(WriteFailureWarning(*m_state.ImageStream, tr("Cannot write the glyphs into the image.")));
        return;
    }
    emit Imported(tr("Imported %1 from %2").arg(GlyphCountText(count), m_fontName));
    accept();
}

} // namespace kavrel
