/*
 * Builds the Import Glyphs dialog and turns its fields into a planned write for PreviewWritePanel.
 * The panel gets its writes from Plan, which parses the starting code and reads the count,
 * baseline and placement, has PlanFontImport lay the font's glyphs over the image from the current
 * glyph, and packs the resulting bytes and before-and-after glyphs into a PlannedWrite. Start must
 * run before the first preview, as it sets the fields' ranges from the current geometry. When the
 * panel reports a finished write, the dialog emits Imported and accepts.
 */
#include "ui/tools/fontimportdialog.h"

#include "core/glyphs/codepoint.h"
#include "core/glyphs/hexaddress.h"
#include "ui/dialogs.h"
#include "ui/tools/previewwrite.h"
#include "pictures/counttext.h"
#include "pictures/fontsheet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace kavrel {

namespace {

// BaselineBox's lowest value, shown as "rows centred"; Plan then leaves request.Baseline unset.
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
    // Only a finished write closes the dialog; the count is taken from the glyphs actually
    // written.
    connect(Panel, &PreviewWritePanel::Written, this, [this](const PlannedWrite& written) {
        emit Imported(tr("Imported %1 from %2").arg(GlyphCountText(std::ssize(written.Glyphs.Items)), m_fontName));
        accept();
    });
    connect(Panel, &PreviewWritePanel::CloseClicked, this, &QDialog::reject);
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

    // The panel gets its write by calling this lambda, so each preview plans again from the fields
    // and the image as they are then.
    Panel = new PreviewWritePanel(m_state, m_dialogs, m_writer, [this] { return Plan(); }, this);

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
    layout->addWidget(Panel, 1);
}

void FontImportDialog::Start(int available)
{
    const GlyphGeometry geometry = m_state.Geometry();
    SymbolLabel->setText(tr("Code of the glyph at %1:")
                             .arg(QString::fromStdString(FormatHexAddress(m_state.SymbolAddress))));
    SymbolCodeEdit->setText(FirstCodeText(m_map));
    // From 1 to the smaller of available and MaximumRenderGlyphs, never below 1: available 0 still
    // offers one glyph, and available above the limit offers the limit.
    CountBox->setRange(1, std::max(1, std::min<int>(available, static_cast<int>(MaximumRenderGlyphs))));
    // FontSheet's default count, cut down to the box's maximum.
    CountBox->setValue(std::min(CountBox->maximum(), FontSheet::DefaultCount));
    // From CentredRows, -1, up to the cell's last row: a 16-row cell allows -1 to 15.
    BaselineBox->setRange(CentredRows, geometry.Height - 1);
    BaselineBox->setValue(CentredRows);
    // Shows a first preview at once with these defaults.
    Panel->PreviewClick();
}

std::optional<PlannedWrite> FontImportDialog::Plan()
{
    // With no open image there is nothing to plan and no warning is shown.
    if (!m_state.ImageStream)
        return std::nullopt;
    // Surrounding spaces are dropped before the code is parsed; the warning still quotes the text
    // as typed.
    const std::optional<char32_t> code = ParseCodePoint(SymbolCodeEdit->text().trimmed().toStdString());
    if (!code) {
        m_dialogs.ShowWarning(tr("\"%1\" is not a character code: type U+0041, 0x41 or 65.").arg(SymbolCodeEdit->text()));
        return std::nullopt;
    }
    FontImportRequest request;
    request.Geometry = m_state.Geometry();
    request.SymbolAddress = m_state.SymbolAddress;
    request.SymbolCode = *code;
    request.Count = CountBox->value();
    request.Map = m_map;
    if (BaselineBox->value() != CentredRows)
        request.Baseline = BaselineBox->value();
    // Index 1 is "Centred" as added in CreateControls; any other index is Left.
    request.Horizontal = PlacementBox->currentIndex() == 1 ? Placement::Centred : Placement::Left;
    RenderBatch batch = PlanFontImport(*m_state.ImageStream, m_font, request);
    // A planning problem is shown as a warning and nothing is written.
    if (batch.Problem != RenderProblem::None) {
        m_dialogs.ShowWarning(RenderProblemText(batch.Problem));
        return std::nullopt;
    }
    const QString at = QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(batch.Offset)));
    PlannedWrite planned;
    planned.Offset = batch.Offset;
    planned.Entry = tr("Import %1 at %2").arg(GlyphCountText(std::ssize(batch.Items)), at);
    planned.Summary = RenderSummaryText(batch);
    // Bytes takes batch.After before the batch itself moves into Glyphs; after that move the batch
    // is not read again.
    planned.Bytes = std::move(batch.After);
    planned.Glyphs = std::move(batch);
    return planned;
}

} // namespace kavrel
