/*
 * Runs the Render from Font dialog: it turns the controls into a RenderRequest, plans the render
 * from an installed typeface or a chosen bitmap font into the glyphs from the current one, and
 * packs the result as a PlannedWrite for the preview panel. The constructor builds the controls
 * and restores the last choices; Start, called on each opening, fits size and baseline to the
 * editor's geometry and lists bitmap faces the first time. Each Preview or Write runs Plan,
 * Prepare, Request and PlanBatch in that order, and Prepare stores the choices once the input has
 * parsed. After a write, ShowWritten plans again so the picture's image side shows the new glyphs.
 */
#include "ui/tools/renderdialog.h"

#include "core/glyphs/codepoint.h"
#include "core/glyphs/hexaddress.h"
#include "pictures/counttext.h"
#include "pictures/fontimport.h"
#include "ui/dialogs.h"
#include "ui/tools/charmapchoice.h"
#include "ui/tools/previewwrite.h"
#include "ui/tools/thresholdbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace kavrel {

namespace {

// The settings keys under which the dialog keeps its last choices between openings and runs.
const QString FamilyKey = QStringLiteral("render/family");
const QString SizeKey = QStringLiteral("render/pixelSize");
const QString BoldKey = QStringLiteral("render/bold");
const QString PlacementKey = QStringLiteral("render/placement");
const QString ThresholdKey = QStringLiteral("render/threshold");
const QString RangeKey = QStringLiteral("render/range");
const QString FirstKey = QStringLiteral("render/first");
const QString LastKey = QStringLiteral("render/last");
const QString CharactersKey = QStringLiteral("render/characters");
const QString BitmapKey = QStringLiteral("render/bitmap");
const QString BitmapFaceKey = QStringLiteral("render/bitmapFace");

// A face as the settings keep it: its file and size.
QString FaceKey(const BitmapFace& face)
{
    // Keying a face by its file and pixel size, not by its listed title, lets StoreChoices and
    // ListBitmapFaces find the same face again.
    return face.Path + QLatin1Char('@') + QString::number(face.Names.PixelSize);
}

// The smallest size the size box allows, and the floor of the size fitted to a short cell in
// Start.
constexpr int SmallestPixelSize = 4;

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets)
{
    // The controls side by side with a stretch after them, so they keep their width at the left of
    // the row.
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets)
        row->addWidget(widget);
    row->addStretch();
    return row;
}

} // namespace

RenderDialog::RenderDialog(const EditorState& state, Dialogs& dialogs, CharacterMapChoice& charMaps, ImageWriter& writer,
                           QWidget* parent, QSettings* settings)
    : QDialog(parent)
    , m_state(state)
    , m_dialogs(dialogs)
    , m_charMaps(charMaps)
    , m_writer(writer)
    , m_settings(settings)
{
    setWindowTitle(tr("Render from Font"));
    CreateControls();
    RestoreChoices();
    // Any change of typeface, size, bold or bitmap face sets the baseline again to suit it, over a
    // baseline typed by hand.
    connect(FontBox, &QFontComboBox::currentFontChanged, this, &RenderDialog::FontChanged);
    connect(SizeBox, &QSpinBox::valueChanged, this, &RenderDialog::FontChanged);
    connect(BoldBox, &QCheckBox::toggled, this, &RenderDialog::FontChanged);
    connect(BitmapBox, &QCheckBox::toggled, this, &RenderDialog::BitmapChoiceChanged);
    connect(BitmapFontBox, &QComboBox::currentIndexChanged, this, &RenderDialog::FontChanged);
    // Only the chosen way of naming the characters can be edited.
    connect(RangeChoice, &QRadioButton::toggled, this, [this](bool range) {
        FirstEdit->setEnabled(range);
        LastEdit->setEnabled(range);
        CharactersEdit->setEnabled(!range);
    });
    // After each successful write the picture is planned again from the image.
    connect(Panel, &PreviewWritePanel::Written, this, &RenderDialog::ShowWritten);
    connect(Panel, &PreviewWritePanel::CloseClicked, this, &QDialog::reject);
}

void RenderDialog::CreateControls()
{
    FontBox = new QFontComboBox(this);
    // The system's fixed-pitch font is the start until RestoreChoices puts back a kept family.
    FontBox->setCurrentFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    SizeBox = new QSpinBox(this);
    SizeBox->setRange(SmallestPixelSize, MaximumRenderPixelSize);
    SizeBox->setSuffix(tr(" px"));
    BoldBox = new QCheckBox(tr("&Bold"), this);

    RangeChoice = new QRadioButton(tr("C&odes"), this);
    FirstEdit = new QLineEdit(QStringLiteral("U+0020"), this);
    LastEdit = new QLineEdit(QStringLiteral("U+007E"), this);
    TextChoice = new QRadioButton(tr("C&haracters"), this);
    CharactersEdit = new QLineEdit(this);
    // Disabled to match RangeChoice, which is checked just below.
    CharactersEdit->setEnabled(false);
    RangeChoice->setChecked(true);

    SymbolLabel = new QLabel(this);
    SymbolCodeEdit = new QLineEdit(QStringLiteral("U+0020"), this);
    CharMapBox = m_charMaps.CreateBox(this);
    BaselineBox = new QSpinBox(this);
    PlacementBox = new QComboBox(this);
    // Request reads index 1 as Centred and any other index as Left, so this order must stay.
    PlacementBox->addItems({tr("Left"), tr("Centred")});

    BitmapBox = new QCheckBox(tr("Bitmap fo&nt:"), this);
    BitmapFontBox = new QComboBox(this);
    // Enabled only while BitmapBox is checked, by BitmapChoiceChanged.
    BitmapFontBox->setEnabled(false);

    Panel = new PreviewWritePanel(m_state, m_dialogs, m_writer, [this] { return Plan(); }, this);

    auto* form = new QFormLayout;
    // A row of several controls gets no buddy from the form.
    auto* fontLabel = new QLabel(tr("&Font:"), this);
    fontLabel->setBuddy(FontBox);
    form->addRow(fontLabel, Row({FontBox, SizeBox, BoldBox}));
    form->addRow(BitmapBox, BitmapFontBox);
    form->addRow(RangeChoice, Row({FirstEdit, new QLabel(tr("to"), this), LastEdit}));
    form->addRow(TextChoice, CharactersEdit);
    form->addRow(SymbolLabel, SymbolCodeEdit);
    form->addRow(tr("Co&de page:"), CharMapBox);
    form->addRow(tr("Base&line row:"), BaselineBox);
    form->addRow(tr("Pl&acement:"), PlacementBox);
    ThresholdBox = AddThresholdRow(form, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Panel, 1);
}

void RenderDialog::Start()
{
    const GlyphGeometry geometry = m_state.Geometry();
    SymbolLabel->setText(tr("Code of the glyph at %1:")
                             .arg(QString::fromStdString(FormatHexAddress(m_state.SymbolAddress))));
    // The baseline is a row of the cell: 0 to 15 for a 16-row cell.
    BaselineBox->setRange(0, geometry.Height - 1);
    // The size used last, or one that fills the cell's height; with the
    // baseline that goes with it.
    const int fitting = std::max(geometry.Height - 3, SmallestPixelSize);
    SizeBox->setValue(m_settings ? m_settings->value(SizeKey, fitting).toInt() : fitting);
    // Faces are listed only on the first opening.
    ListBitmapFaces();
    // Called directly because setValue emits nothing when the size is unchanged, yet the current
    // geometry's height still needs its baseline.
    FontChanged();
    Panel->Clear();
}

void RenderDialog::ListBitmapFaces()
{
    // Fonts are searched for once for each dialog, so fonts installed later appear only in a new
    // dialog.
    if (m_facesListed)
        return;
    m_facesListed = true;
    m_faces = FindBitmapFaces(BitmapFontFolders());
    const QString kept = m_settings ? m_settings->value(BitmapFaceKey).toString() : QString();
    // Signals are blocked so that filling and selecting call FontChanged only once the check state
    // is settled, at the end.
    const QSignalBlocker blocker(BitmapFontBox);
    for (const BitmapFace& face : m_faces)
        BitmapFontBox->addItem(face.Title());
    // The face kept in the settings is chosen again by file and size; when it is not found, the
    // first face added stays current.
    const auto found = std::ranges::find_if(m_faces, [&](const BitmapFace& face) { return FaceKey(face) == kept; });
    if (found != m_faces.end())
        BitmapFontBox->setCurrentIndex(static_cast<int>(found - m_faces.begin()));
    // With no faces the box shows a placeholder at index 0, which ChosenBitmapFont rejects because
    // it lies past m_faces.
    if (m_faces.empty()) {
        BitmapFontBox->addItem(tr("none installed"));
        BitmapBox->setEnabled(false);
    }
    const QSignalBlocker checkBlocker(BitmapBox);
    // Checked only when faces exist, settings exist and the last stored run used a bitmap font;
    // blocked so that BitmapChoiceChanged runs once, just below.
    BitmapBox->setChecked(!m_faces.empty() && m_settings && m_settings->value(BitmapKey, false).toBool());
    BitmapChoiceChanged();
}

void RenderDialog::BitmapChoiceChanged()
{
    // A bitmap font has its own size, its own bold face and no grey.
    const bool bitmap = BitmapBox->isChecked();
    // The typeface controls and the threshold go grey while a bitmap font draws.
    for (QWidget* typeface : std::initializer_list<QWidget*>{FontBox, SizeBox, BoldBox, ThresholdBox})
        typeface->setEnabled(!bitmap);
    BitmapFontBox->setEnabled(bitmap);
    FontChanged();
}

const FontFile* RenderDialog::ChosenBitmapFont()
{
    const int index = BitmapFontBox->currentIndex();
    // Rejects no selection (-1) and the placeholder item shown when no faces exist.
    if (index < 0 || index >= std::ssize(m_faces))
        return nullptr;
    // The font file is loaded only when the choice changes; a failure sets m_loadedFace to -1, so
    // the next call tries again and warns again.
    if (index != m_loadedFace) {
        QString error;
        m_bitmapFont = LoadBitmapFace(m_faces[static_cast<std::size_t>(index)], &error);
        m_loadedFace = m_bitmapFont ? index : -1;
        if (!m_bitmapFont) {
            m_dialogs.ShowWarning(error);
            return nullptr;
        }
    }
    return &*m_bitmapFont;
}

std::optional<RenderBatch> RenderDialog::PlanBatch(const RenderRequest& request)
{
    // Without a bitmap font the typeface options in the request draw the glyphs.
    if (!BitmapBox->isChecked())
        return PlanRender(*m_state.ImageStream, request);
    const FontFile* font = ChosenBitmapFont();
    if (!font)
        return std::nullopt;
    return PlanFontFileRender(*m_state.ImageStream, *font, request);
}

void RenderDialog::FontChanged()
{
    // A bitmap font's own metrics give the baseline; when it cannot be read, the baseline is left
    // as it is.
    if (BitmapBox->isChecked()) {
        if (const FontFile* font = ChosenBitmapFont())
            BaselineBox->setValue(DefaultImportBaseline(*font, m_state.Geometry().Height));
        return;
    }
    // The default baseline comes from the typeface at the chosen size and weight, measured against
    // the cell height.
    const QFont font = RenderFont(FontBox->currentFont().family(), SizeBox->value(), BoldBox->isChecked());
    BaselineBox->setValue(DefaultBaseline(font, m_state.Geometry().Height));
}

std::optional<char32_t> RenderDialog::TypedCode(const QLineEdit* edit)
{
    // Spaces around the code are ignored; the warning quotes the text as typed.
    const std::optional<char32_t> code = ParseCodePoint(edit->text().trimmed().toStdString());
    if (!code)
        m_dialogs.ShowWarning(tr("\"%1\" is not a character code: type U+0041, 0x41 or 65.").arg(edit->text()));
    return code;
}

std::optional<RenderBatch> RenderDialog::Prepare()
{
    const std::optional<RenderRequest> request = Request();
    if (!request)
        return std::nullopt;
    // Stored once the codes parse and before planning, so choices that the render then refuses are
    // still kept.
    StoreChoices();
    std::optional<RenderBatch> planned = PlanBatch(*request);
    if (!planned)
        return std::nullopt;
    RenderBatch batch = std::move(*planned);
    // A problem reported by the planner stops Preview and Write after its warning.
    if (batch.Problem != RenderProblem::None) {
        m_dialogs.ShowWarning(RenderProblemText(batch.Problem));
        return std::nullopt;
    }
    return batch;
}

std::optional<RenderRequest> RenderDialog::Request()
{
    // With no image open there is nothing to plan, and no warning is shown.
    if (!m_state.ImageStream)
        return std::nullopt;
    RenderRequest request;
    request.Geometry = m_state.Geometry();
    request.SymbolAddress = m_state.SymbolAddress;
    // The symbol code is parsed first and a failure returns at once, so each call shows at most
    // one warning about codes.
    const std::optional<char32_t> symbolCode = TypedCode(SymbolCodeEdit);
    if (!symbolCode)
        return std::nullopt;
    request.SymbolCode = *symbolCode;
    request.Map = m_charMaps.Current();
    if (RangeChoice->isChecked()) {
        const std::optional<char32_t> first = TypedCode(FirstEdit);
        // The last code is parsed only when the first one parsed, so a bad first code gives one
        // warning, not two.
        const std::optional<char32_t> last = first ? TypedCode(LastEdit) : std::nullopt;
        if (!last)
            return std::nullopt;
        // In a code page the range is of its codes.
        request.Characters = CharacterRange(request.Map, *first, *last);
    } else {
        request.Characters = CharactersOf(CharactersEdit->text());
    }
    // The typeface options are filled even when a bitmap font draws; PlanFontFileRender receives
    // the same request.
    request.Options.Family = FontBox->currentFont().family();
    request.Options.PixelSize = SizeBox->value();
    request.Options.Baseline = BaselineBox->value();
    request.Options.Horizontal = PlacementBox->currentIndex() == 1 ? Placement::Centred : Placement::Left;
    request.Options.Bold = BoldBox->isChecked();
    request.Options.Threshold = ThresholdBox->value();
    return request;
}

void RenderDialog::RestoreChoices()
{
    if (!m_settings)
        return;
    // An empty kept family leaves the system's fixed-pitch font in place.
    if (const QString family = m_settings->value(FamilyKey).toString(); !family.isEmpty())
        FontBox->setCurrentFont(QFont(family));
    BoldBox->setChecked(m_settings->value(BoldKey, false).toBool());
    // A kept index outside the list is clamped: 5 with two items gives 1.
    PlacementBox->setCurrentIndex(std::clamp(m_settings->value(PlacementKey, 0).toInt(), 0, PlacementBox->count() - 1));
    ThresholdBox->setValue(m_settings->value(ThresholdKey, ThresholdBox->value()).toInt());
    // A missing key keeps the text the control already has.
    FirstEdit->setText(m_settings->value(FirstKey, FirstEdit->text()).toString());
    LastEdit->setText(m_settings->value(LastKey, LastEdit->text()).toString());
    CharactersEdit->setText(m_settings->value(CharactersKey).toString());
    (m_settings->value(RangeKey, true).toBool() ? RangeChoice : TextChoice)->setChecked(true);
}

// Kept when they were used, in a preview or a write.
void RenderDialog::StoreChoices() const
{
    // Without settings, the choices last only as long as the dialog's controls.
    if (!m_settings)
        return;
    m_settings->setValue(FamilyKey, FontBox->currentFont().family());
    m_settings->setValue(SizeKey, SizeBox->value());
    m_settings->setValue(BoldKey, BoldBox->isChecked());
    m_settings->setValue(PlacementKey, PlacementBox->currentIndex());
    m_settings->setValue(ThresholdKey, ThresholdBox->value());
    m_settings->setValue(RangeKey, RangeChoice->isChecked());
    m_settings->setValue(FirstKey, FirstEdit->text());
    m_settings->setValue(LastKey, LastEdit->text());
    m_settings->setValue(CharactersKey, CharactersEdit->text());
    m_settings->setValue(BitmapKey, BitmapBox->isChecked());
    // The face is stored only while the box holds a real face, so the placeholder never replaces
    // the kept one.
    if (const int index = BitmapFontBox->currentIndex(); index >= 0 && index < std::ssize(m_faces))
        m_settings->setValue(BitmapFaceKey, FaceKey(m_faces[static_cast<std::size_t>(index)]));
}

std::optional<PlannedWrite> RenderDialog::Plan()
{
    std::optional<RenderBatch> batch = Prepare();
    if (!batch)
        return std::nullopt;
    // Narrowed to 32 bits only for the undo entry's text; Offset keeps 64 bits.
    const QString place = QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(batch->Offset)));
    PlannedWrite planned;
    planned.Offset = batch->Offset;
    // One entry covers the whole run, so a single Undo takes the render back.
    planned.Entry = tr("Render %1 at %2").arg(GlyphCountText(static_cast<std::int64_t>(batch->Items.size())), place);
    planned.Summary = RenderSummaryText(*batch);
    // The write's bytes are the batch's After; they are taken out before the batch moves into
    // Glyphs.
    planned.Bytes = std::move(batch->After);
    planned.Glyphs = std::move(*batch);
    return planned;
}

void RenderDialog::ShowWritten(const PlannedWrite& written)
{
    // Planned once more, so the image's side of the preview shows what it
    // holds now: the rendered glyphs.
    const std::optional<RenderRequest> request = Request();
    // When the request cannot be built, the picture keeps what WriteClick drew.
    if (!request)
        return;
    const std::optional<RenderBatch> now = PlanBatch(*request);
    // A failed plan or a reported problem leaves WriteClick's picture as it is, with no warning
    // about the problem.
    if (now && now->Problem == RenderProblem::None)
        Panel->Show(*now, tr("Written: %1").arg(written.Summary));
}

} // namespace kavrel
