/*
 * Builds the Paste Glyph dialog for a clipboard picture and plans its paste for the shared preview
 * panel. Start keeps the picture and, when it is already 1-bit, its exact glyphs, then asks the
 * panel for a first preview. The panel calls Plan on every Preview and every Write, so each click
 * reads the image and the threshold afresh. Plan turns the picture into one glyph bitmap, lets
 * PlanPicturePaste lay it over the run from the current glyph, and packs the result as a
 * PlannedWrite.
 */
#include "ui/tools/pastepicturedialog.h"

#include "core/glyphs/hexaddress.h"
#include "pictures/counttext.h"
#include "pictures/fontsheet.h"
#include "pictures/picturepaste.h"
#include "ui/dialogs.h"
#include "ui/tools/previewwrite.h"
#include "ui/tools/thresholdbox.h"

#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kavrel {

PastePictureDialog::PastePictureDialog(const EditorState& state, Dialogs& dialogs, ImageWriter& writer, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_dialogs(dialogs)
{
    setWindowTitle(tr("Paste Glyph"));
    PictureLabel = new QLabel(this);
    PictureLabel->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(PictureLabel);
    ThresholdBox = AddThresholdRow(form, this);
    // The panel calls back into Plan at each Preview and each Write, so nothing planned is kept
    // between clicks.
    Panel = new PreviewWritePanel(state, dialogs, writer, [this] { return Plan(); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Panel, 1);
    // Each change of the threshold previews again at once; PreviewClick's bool result is dropped
    // here.
    connect(ThresholdBox, &QSpinBox::valueChanged, Panel, &PreviewWritePanel::PreviewClick);
    connect(Panel, &PreviewWritePanel::CloseClicked, this, &QDialog::reject);
}

bool PastePictureDialog::Start(const QImage& picture, const std::optional<GlyphBitmap>& exact)
{
    m_picture = picture;
    m_exact = exact;
    const GlyphGeometry geometry = m_state.Geometry();
    // The size shown is that of the exact glyphs when there are any, else the picture's own pixel
    // size.
    const QSize size = exact ? QSize(exact->Width(), exact->Height()) : picture.size();
    QString text = tr("A picture of %1 × %2 pixels into the glyphs of %3 × %4 from %5.")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(geometry.WidthPixels())
                       .arg(geometry.Height)
                       .arg(QString::fromStdString(FormatHexAddress(m_state.SymbolAddress)));
    if (exact)
        text += QLatin1Char(' ') + tr("Its pixels are all clearly ink or blank, so the threshold does not apply.");
    PictureLabel->setText(text);
    // Exact glyphs skip ReadGlyphPicture, so the threshold would change nothing and is greyed out.
    ThresholdBox->setEnabled(!exact);
    // Cleared first, so a preview that fails leaves no picture from an earlier opening; Start
    // returns whether the new one succeeded.
    Panel->Clear();
    return Panel->PreviewClick();
}

std::optional<PlannedWrite> PastePictureDialog::Plan()
{
    if (!m_state.ImageStream)
        return std::nullopt;
    QString error;
    // Exact glyphs are reused as they are; otherwise the picture is read again at the current
    // threshold, and `error` holds the reason when that fails.
    const std::optional<GlyphBitmap> picture = m_exact ? m_exact : ReadGlyphPicture(m_picture, &error, ThresholdBox->value());
    if (!picture) {
        m_dialogs.ShowWarning(error);
        return std::nullopt;
    }
    PicturePaste paste = PlanPicturePaste(*m_state.ImageStream, *picture, m_state.Geometry(),
                                          m_state.SymbolAddress);
    // A problem reported by the planner stops the plan after its warning, so neither Preview nor
    // Write goes on.
    if (paste.Batch.Problem != RenderProblem::None) {
        m_dialogs.ShowWarning(RenderProblemText(paste.Batch.Problem));
        return std::nullopt;
    }
    // FormatHexAddress takes 32 bits, so the offset is narrowed only for the text; Offset itself
    // keeps 64 bits.
    const QString place = QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(paste.Batch.Offset)));
    const auto count = static_cast<std::int64_t>(paste.Batch.Items.size());
    PlannedWrite planned;
    planned.Offset = paste.Batch.Offset;
    // One glyph is named as the plain paste names it.
    planned.Entry = count == 1 ? tr("Paste Glyph at %1").arg(place) : tr("Paste %1 at %2").arg(GlyphCountText(count), place);
    planned.Summary = PicturePasteSummary(paste);
    // The write's bytes are the batch's After; they are taken out before the batch itself moves
    // into Glyphs.
    planned.Bytes = std::move(paste.Batch.After);
    planned.Glyphs = std::move(paste.Batch);
    return planned;
}

} // namespace kavrel
