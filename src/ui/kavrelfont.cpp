/*
 * Builds and drives the editor's main window: a fixed-size form of hand-placed controls, a memory
 * view of one page of the image, a preview of one glyph and an editable pixel grid, all drawing
 * from the shared state m_state. Buttons, radio groups and the SubTitle box change the page
 * address, glyph address or glyph geometry in m_state and then redraw the views that depend on it.
 * Button2Click redraws the memory view from the address field, and DrawPreview and DrawEditor
 * redraw the glyph. Writes go through the undo history, and its ImageChanged signal and the
 * checksum guard's Wrote signal lead back to the same redraws. Opening an image restarts the
 * history, offers journal recovery and starts the file watch, and closing stops the watch before
 * the image is closed.
 */
#include "ui/kavrelfont.h"

#include "core/image/blocktransfer.h"
#include "core/image/imageedit.h"
#include "core/editorlayout.h"
#include "core/glyphs/hexaddress.h"
#include "core/glyphs/wrappedaddress.h"
#include "ui/about.h"
#include "ui/blockprogress.h"
#include "ui/checksumguard.h"
#include "ui/tools/checksumwindow.h"
#include "ui/dialogs.h"
#include "ui/tools/charmapchoice.h"
#include "ui/tools/fontfinderwindow.h"
#include "ui/iconimage.h"
#include "ui/imagewarnings.h"
#include "ui/imagewatcher.h"
#include "ui/interruptedwrite.h"
#include "ui/radiogroup.h"
#include "ui/statusline.h"
#include "ui/toolwindow.h"
#include "ui/undoactions.h"
#include "ui/undohistory.h"
#include "ui/tools/sheetcommands.h"
#include "ui/tools/glyphopsdialog.h"
#include "ui/tools/renderdialog.h"
#include "ui/tools/textpreviewwindow.h"
#include "ui/windowfont.h"
#include "ui/windowplacement.h"
#include "views/editorgrid.h"
#include "views/glyphpreview.h"
#include "views/imagecontrol.h"
#include "views/memoryview.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <array>

namespace kavrel {

namespace {

// "Height" lists the presets, then "Custom".
constexpr int CustomHeightItem = static_cast<int>(PresetHeights.size());
// Put into both the custom height field and m_state when a typed custom height fails
// IsGlyphHeight.
constexpr std::int32_t ReplacementHeight = 26;

QLabel* MakeLabel(QWidget* parent, QAnyStringView name, const QString& text, int left, int top)
{
    // Only the top-left corner is fixed; adjustSize sizes the label to its text, so a longer
    // translation grows it to the right.
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPushButton* MakeButton(QWidget* parent, QAnyStringView name, const QString& caption, QRect geometry, bool enabled)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setEnabled(enabled);
    // Turned off so that no button becomes the default button when it takes the focus.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* MakeEdit(QWidget* parent, QAnyStringView name, const QString& text, QRect geometry)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    // Every line edit starts disabled; EnableAllControls turns it on once an image is open.
    edit->setEnabled(false);
    return edit;
}

ImageControl* MakeImage(QWidget* parent, QAnyStringView name, QRect geometry, bool enabled)
{
    // The control starts with no surface; the constructor attaches each view's surface after it
    // creates the view.
    auto* image = new ImageControl(parent);
    image->setObjectName(name);
    image->setGeometry(geometry);
    image->setEnabled(enabled);
    return image;
}

void SetCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    // Without adjustSize the label would keep its old size and clip a longer caption.
    label->adjustSize();
}

// The points of the client area the preview and the grid are centred on.
constexpr QPoint PreviewCentre(72, 68);
constexpr QPoint GridCentre(132, 280);

// Half the size, truncated, to the left and above.
QRect CentredOn(QPoint centre, QSize size)
{
    // For a 33 by 42 preview centred on (72, 68), the top-left corner is (72 - 16, 68 - 21) = (56,
    // 47).
    return QRect(centre - QPoint(size.width() / 2, size.height() / 2), size);
}

// A view's control shows just the part of its surface that was drawn.
void Place(ImageControl* control, const QRect& geometry)
{
    // update schedules a repaint, so a control whose geometry did not change still shows the newly
    // drawn surface.
    control->setGeometry(geometry);
    control->update();
}

} // namespace

// Order matters here: the controls exist before the views attach their surfaces, the history
// exists before UndoActions and ChecksumGuard take it, and ConnectHandlers needs both
// m_undoActions and m_history.
TForm1::TForm1(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
    , m_dialogs(dialogs)
{
    setObjectName("Form1");
    setWindowTitle(tr("Kavrel Font Editor"));
    setFont(WindowFont());
    setFixedSize(412, 473);
    CreateControls();
    FitCaptions(*this, {Label1, Label2, Label4, Label3, Label5, Label6});
    m_memoryView = std::make_unique<MemoryView>(m_state);
    Image1->SetSurface(&m_memoryView->Surface());
    m_preview = std::make_unique<GlyphPreview>(m_state);
    Image2->SetSurface(&m_preview->Surface());
    m_grid = std::make_unique<EditorGrid>(m_state);
    Image3->SetSurface(&m_grid->Surface());
    // The history is given the per-user cache location; OfferRecovery later looks for journals in
    // m_history->CacheFolder().
    m_history = std::make_unique<UndoHistory>(m_state, QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    m_undoActions = new UndoActions(*m_history, *this);
    m_checksums = new ChecksumGuard(m_state, *m_history, m_dialogs, this);
    connect(m_checksums, &ChecksumGuard::Wrote, this, &TForm1::RedrawAfterWrite);
    ConnectHandlers();
    SetTabOrder();
    m_watcher = new ImageWatcher(this);
    connect(m_watcher, &ImageWatcher::ChangedElsewhere, this, &TForm1::ImageChangedElsewhere);
    m_charMaps = new CharacterMapChoice(this);
    // The character map choice learns of each opened image through ImageOpened, which
    // OpenImageFile emits as its last step.
    connect(this, &TForm1::ImageOpened, m_charMaps, &CharacterMapChoice::ImageOpened);
    m_sheets = new SheetCommands(this, m_state, m_dialogs, *m_charMaps, *m_history);
    // FormCreate sets height 20, a width of 1 byte and ordinary layout, which match the items
    // chosen in the two groups in CreateControls.
    FormCreate();
    Form2 = new TForm2(this);
    CentreOnScreen(*this);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    m_state.GlyphHeight = 20;
    m_state.GlyphWidth = 1;
    m_state.LayoutMode = OrdinaryLayout;
}

void TForm1::CreateControls()
{
    // Every control sits at fixed pixel coordinates in the 412 by 473 client area. Open is the
    // only button enabled at start, and EnableAllControls enables the rest once an image opens.
    Image1 = MakeImage(this, "Image1", QRect(272, 44, 128, 261), false);
    Label1 = MakeLabel(this, "Label1", tr("Page at :"), 276, 308);
    // Label2 and Label4 start as runs of 15 and 9 spaces, so they already have a width before
    // their first read-out or caption.
    Label2 = MakeLabel(this, "Label2", QString(15, QLatin1Char(' ')), 8, 452);
    Image2 = MakeImage(this, "Image2", QRect(56, 48, 33, 42), true);
    Image3 = MakeImage(this, "Image3", QRect(8, 112, 256, 336), false);
    // Tab or a click gives the grid the focus for pixel editing by keys.
    Image3->setFocusPolicy(Qt::StrongFocus);
    Label4 = MakeLabel(this, "Label4", QString(9, QLatin1Char(' ')), 8, 92);
    Label3 = MakeLabel(this, "Label3", tr("Memory View"), 272, 24);

    Image4 = new IconImage(this);
    Image4->setObjectName("Image4");
    Image4->setGeometry(368, 4, 33, 33);
    Image4->setPixmap(QPixmap(QStringLiteral(":/kavrelfont/icon32.png")));

    Label5 = MakeLabel(this, "Label5", tr("From:"), 276, 400);
    Label6 = MakeLabel(this, "Label6", tr("To:"), 276, 420);
    Button1 = MakeButton(this, "Button1", tr("Open"), QRect(8, 8, 75, 25), true);
    // The first Set after Open reads this starting address, so it becomes the first page and glyph
    // shown.
    Edit1 = MakeEdit(this, "Edit1", QStringLiteral("00060F00"), QRect(276, 324, 73, 21));
    Button2 = MakeButton(this, "Button2", tr("Set"), QRect(348, 324, 49, 21), false);
    Button3 = MakeButton(this, "Button3", tr("+"), QRect(376, 352, 21, 21), false);
    Button4 = MakeButton(this, "Button4", tr("-"), QRect(376, 372, 21, 21), false);
    Button5 = MakeButton(this, "Button5", tr("+1"), QRect(276, 352, 21, 21), false);
    Button6 = MakeButton(this, "Button6", tr("-1"), QRect(276, 372, 21, 21), false);

    RadioGroup1 = new RadioGroup(tr("Width"), {tr("8"), tr("16"), tr("24"), tr("32")}, this);
    RadioGroup1->setObjectName("RadioGroup1");
    RadioGroup1->setGeometry(144, 4, 53, 77);
    RadioGroup1->SetItemIndex(0);
    RadioGroup1->setEnabled(false);
    // The item order must follow PresetHeights, because ApplyHeight maps item i to
    // PresetHeights[i] and takes the item just after the last preset as Custom.
    RadioGroup2 = new RadioGroup(tr("Height"), {tr("19"), tr("20"), tr("24"), tr("34"), tr("Custom")}, this);
    RadioGroup2->setObjectName("RadioGroup2");
    RadioGroup2->setGeometry(200, 4, 65, 77);
    RadioGroup2->SetItemIndex(1);
    RadioGroup2->setEnabled(false);

    Button7 = MakeButton(this, "Button7", tr("<<"), QRect(4, 56, 21, 25), false);
    Button8 = MakeButton(this, "Button8", tr(">>"), QRect(120, 56, 21, 25), false);
    Button9 = MakeButton(this, "Button9", tr("<"), QRect(28, 56, 25, 25), false);
    Button10 = MakeButton(this, "Button10", tr(">"), QRect(92, 56, 25, 25), false);

    // Edit2 holds the custom height that ApplyHeight reads when Custom is chosen or subtitle
    // layout is on.
    Edit2 = MakeEdit(this, "Edit2", QStringLiteral("36"), QRect(204, 84, 37, 21));
    // Keeps the digits running left to right even under a right-to-left interface language.
    Edit2->setLayoutDirection(Qt::LeftToRight);
    Edit2->setToolTip(tr("Enter value then press Enter"));

    CheckBox1 = new QCheckBox(tr("SubTitle"), this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setGeometry(196, 452, 65, 17);
    CheckBox1->setEnabled(false);

    Button11 = MakeButton(this, "Button11", tr("Save Block"), QRect(272, 444, 65, 25), false);
    Button11->setToolTip(tr("Save memory block\nFrom: position\nTo: position"));
    // Edit3 and Edit4 hold From and To. Save Block reads both, Merge Block only From, and the
    // checksum window opens on both.
    Edit3 = MakeEdit(this, "Edit3", QStringLiteral("0005D3C8"), QRect(304, 392, 69, 21));
    Edit4 = MakeEdit(this, "Edit4", QStringLiteral("0005F90C"), QRect(304, 416, 69, 21));
    Button12 = MakeButton(this, "Button12", tr("Merge Block"), QRect(340, 444, 67, 25), false);
    Button12->setToolTip(tr("Merge block from file\nand places it to current\nmemory area From: position."));
}

// Rows top to bottom, each left to right: "Open"; the steps beside the
// preview, the two groups and the custom height under them; the page
// controls; From and To; SubTitle and the block buttons at the bottom; then
// the editor grid, whose focus frames its cursor, so that tabbing through
// the fields leaves the glyph as it is shown.
void TForm1::SetTabOrder()
{
    // setTabOrder links one pair at a time, so linking each neighbouring pair builds the whole
    // chain. The radio buttons are taken from each group's children in the order findChildren
    // returns them.
    QList<QWidget*> order{Button1, Button7, Button9, Button10, Button8};
    for (const RadioGroup* group : {RadioGroup1, RadioGroup2}) {
        for (QRadioButton* item : group->findChildren<QRadioButton*>())
            order.append(item);
    }
    order += {Edit2, Edit1, Button2, Button5, Button3, Button6, Button4, Edit3, Edit4, CheckBox1, Button11, Button12, Image3};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void TForm1::ConnectHandlers()
{
    connect(Image1, &ImageControl::PointerMoved, this, &TForm1::Image1MouseMove);
    connect(Image1, &ImageControl::Clicked, this, &TForm1::Image1Click);
    connect(Image3, &ImageControl::PointerMoved, this, &TForm1::Image3MouseMove);
    connect(Image3, &ImageControl::Clicked, this, &TForm1::Image3Click);
    connect(Image3, &ImageControl::KeyPressed, this, &TForm1::Image3KeyPress);
    connect(Image4, &IconImage::Clicked, this, &TForm1::Image4Click);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
    connect(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
    connect(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
    connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
    connect(RadioGroup1, &RadioGroup::Click, this, &TForm1::RadioGroup1Click);
    connect(RadioGroup2, &RadioGroup::Click, this, &TForm1::RadioGroup2Click);
    // Enter in the address field runs "Set", as after Go to Address.
    connect(Edit1, &QLineEdit::returnPressed, this, &TForm1::Button2Click);
    connect(Edit2, &QLineEdit::returnPressed, this, &TForm1::Edit2KeyPress);
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm1::CheckBox1Click);
    connect(m_undoActions->Undo, &QAction::triggered, this, &TForm1::UndoClick);
    connect(m_undoActions->Redo, &QAction::triggered, this, &TForm1::RedoClick);
    connect(m_undoActions->Revert, &QAction::triggered, this, &TForm1::RevertClick);
    // Undo, Redo and Revert redraw through this signal rather than in their click handlers.
    connect(m_history.get(), &UndoHistory::ImageChanged, this, &TForm1::RedrawAfterUndo);
}

void TForm1::EnableAllControls()
{
    // Enables every direct child, Edit2 and the image controls included, so callers must disable
    // afterwards whatever has to stay off, as OpenImageFile does with Edit2.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setEnabled(true);
}

std::int32_t TForm1::TypedAddress(const QLineEdit* edit) const
{
    // The field's current text is read on every call, so an address typed but not yet confirmed
    // with Set still reaches the caller.
    return ParseHexAddress(edit->text().toStdString());
}

std::string TForm1::LocalPath(const QString& name)
{
    // Turns a Qt file name into the local 8-bit encoding that the core file functions take.
    return QFile::encodeName(name).toStdString();
}

void TForm1::DrawPreview()
{
    // When nothing was drawn, the control, the caption, the text preview and PlaceChanged are all
    // left alone.
    const std::optional<QRect> shown = m_preview->DrawPreview();
    if (!shown)
        return;
    NoteShownRead(m_preview->Unreadable());
    // The control is resized to the drawn area and moved, so a glyph of any size stays centred on
    // PreviewCentre.
    Place(Image2, CentredOn(PreviewCentre, shown->size()));
    SetCaption(Label4, PreviewCaption(m_state));
    // Every command that may change a glyph or the geometry redraws the preview.
    if (m_textPreview && m_textPreview->isVisible())
        m_textPreview->Redraw();
    emit PlaceChanged();
}

void TForm1::DrawEditor()
{
    // Unlike DrawPreview, this still places the cursor frame and reports the resting pointer when
    // nothing was drawn.
    if (const std::optional<QRect> shown = m_grid->DrawEditor()) {
        Place(Image3, CentredOn(GridCentre, shown->size()));
        NoteShownRead(m_grid->Unreadable());
    }
    PlaceGridCursor();
    // A click without a pointer move acts on the byte now under the pointer.
    Image3->ReportRestingPointer();
}

void TForm1::PlaceGridCursor()
{
    // Clamping pulls the cursor into the current glyph after a change to a narrower or shorter
    // geometry: if WidthPixels() is 8 and Height is 20, a cursor at (12, 25) becomes (7, 19). The
    // frame is in zoomed pixels, so square (3, 4) is framed at (3 × ZoomFactor, 4 × ZoomFactor).
    const GlyphGeometry geometry = m_state.Geometry();
    m_gridCursor.setX(std::clamp(m_gridCursor.x(), 0, geometry.WidthPixels() - 1));
    m_gridCursor.setY(std::clamp(m_gridCursor.y(), 0, geometry.Height - 1));
    Image3->SetFocusFrame(QRect(m_gridCursor * ZoomFactor, QSize(ZoomFactor, ZoomFactor)));
}

void TForm1::NoteShownRead(bool unreadable)
{
    // One warning for an image that can not be read, not one per redraw.
    if (!unreadable || m_warnedUnreadable)
        return;
    // m_warnedUnreadable is set back to false only in OpenImageFile, so each newly opened image
    // can warn once.
    m_warnedUnreadable = true;
    m_dialogs.ShowWarning(UnreadableImageWarning(ImagePath(*m_state.ImageStream)));
}

void TForm1::Button1Click()
{
    // The dialog starts from the last name that was opened, merged or set through SetDialogNames.
    const std::optional<QString> chosen = m_dialogs.ChooseOpenFile(this, m_openDialogName);
    if (chosen)
        OpenImageFile(*chosen);
}

bool TForm1::OpenImageFile(const QString& name)
{
    // The checksum guard may veto closing the current image, and then false is returned with
    // nothing else changed. Once past the veto the current image is closed even if the new one
    // then fails to open, which leaves the window with no image.
    m_openDialogName = name;
    const QString path = QFileInfo(name).absoluteFilePath();
    if (!m_checksums->MayClose())
        return false;
    CloseCurrentImage();
    if (!OpenImage(m_state, LocalPath(path))) {
        m_dialogs.ShowErrorReport(tr("Cannot open file %1").arg(path));
        RestartHistory();
        return false;
    }
    RestartHistory();
    // Comes before any drawing, so the views read the image only after any journalled bytes have
    // been put back.
    OfferRecovery(*m_state.ImageStream, m_history->CacheFolder(), m_dialogs);
    m_checksums->Recognise();
    m_warnedUnreadable = false;
    m_watcher->Watch(m_state.ImageStream.get());
    setWindowTitle(path);
    EnableAllControls();
    // EnableAllControls has just enabled the custom height field as well; it stays off until
    // Custom or SubTitle turns it on.
    Edit2->setEnabled(false);
    // Set takes the page address from Edit1 and draws the memory view. The glyph address is then
    // read from the same field, so the first glyph shown starts at the page address.
    Button2Click();
    m_state.SymbolAddress = TypedAddress(Edit1);
    DrawEditor();
    DrawPreview();
    // A finder left open looks at the new image at once.
    if (m_fontFinder && m_fontFinder->isVisible())
        FindFonts();
    emit ImageOpened(path);
    return true;
}

bool TForm1::ShowGeometry(std::int32_t address, const GlyphGeometry& geometry)
{
    // An invalid geometry changes nothing. Otherwise the window's controls are set to the
    // geometry, their handlers update m_state, and the view jumps to the address.
    if (!geometry.IsValid())
        return false;
    // "Custom" with the height in its field, or Enter in the field when
    // "Custom" is already chosen, as only a change of choice runs the
    // group's handler.
    const auto chooseCustomHeight = [this](int height) {
        Edit2->setText(QString::number(height));
        if (RadioGroup2->ItemIndex() == CustomHeightItem)
            Edit2KeyPress();
        else
            RadioGroup2->SetItemIndex(CustomHeightItem);
    };
    // Checking SubTitle while it is already checked would not fire toggled, so the height then
    // goes through Custom. Otherwise the height is put into the field first, and CheckBox1Click
    // applies it when toggled fires.
    if (geometry.Layout == GlyphLayout::Subtitle) {
        // Stepping and the memory view's cells fall on glyphs with the
        // height setting at a whole subtitle glyph.
        if (CheckBox1->isChecked()) {
            chooseCustomHeight(SettingsFor(geometry).Height);
        } else {
            Edit2->setText(QString::number(SettingsFor(geometry).Height));
            CheckBox1->setChecked(true);
        }
    } else {
        // Unchecking runs CheckBox1Click, which goes back to ordinary layout and enables both
        // groups before they are set below.
        if (CheckBox1->isChecked())
            CheckBox1->setChecked(false);
        // The width item is the byte count minus one: 2 bytes selects item 1, "16".
        RadioGroup1->SetItemIndex(geometry.WidthBytes - 1);
        if (const std::optional<int> preset = PresetHeightIndex(geometry.Height))
            RadioGroup2->SetItemIndex(*preset);
        else
            chooseCustomHeight(geometry.Height);
    }
    GoToGlyph(address);
    return true;
}

void TForm1::GoToGlyph(std::int32_t address)
{
    // Follows the user's own path: Set draws the page at the address, then a pointer at (0, 0) and
    // a click select the cell there, whose address becomes the glyph address.
    Edit1->setText(QString::fromStdString(FormatHexAddress(address)));
    Button2->click();
    Image1MouseMove(0, 0);
    Image1Click();
}

void TForm1::GoToGlyphClick()
{
    if (!m_state.ImageStream)
        return;
    // The current glyph address is offered as the default text.
    const std::optional<QString> typed = m_dialogs.AskAddress(
        this, tr("Go to Glyph"), QString::fromStdString(FormatHexAddress(m_state.SymbolAddress)));
    if (!typed)
        return;
    const std::optional<std::int32_t> address = ParseAddressArgument(typed->trimmed().toStdString());
    if (!address) {
        m_dialogs.ShowWarning(tr("\"%1\" is not an address: type up to 8 hexadecimal digits, such as 00060F00.").arg(*typed));
        return;
    }
    GoToGlyph(*address);
}

void TForm1::SetDialogNames(const QString& openName, const QString& saveName)
{
    m_openDialogName = openName;
    m_saveDialogName = saveName;
}

void TForm1::Button2Click()
{
    // Only the page address is taken from the field; the glyph address, the preview and the grid
    // are left as they are.
    m_state.PageAddress = TypedAddress(Edit1);
    // Left, top and width stay where the window put them.
    if (const std::optional<QRect> shown = m_memoryView->Draw()) {
        Place(Image1, QRect(Image1->pos(), shown->size()));
        NoteShownRead(m_memoryView->Unreadable());
    }
    // The cells under a resting pointer change with the height.
    Image1->ReportRestingPointer();
    emit PlaceChanged();
}

void TForm1::StepPage(std::int64_t delta)
{
    // The stepped address is written back to Edit1 before Set, because Button2Click reads the page
    // address from the field and would otherwise undo the step.
    m_state.PageAddress = AddWrapped(m_state.PageAddress, delta);
    Edit1->setText(QString::fromStdString(FormatHexAddress(m_state.PageAddress)));
    Button2Click();
}

void TForm1::StepByte(std::int64_t delta)
{
    // The glyph address moves by the same delta as the page, so the glyph keeps its place relative
    // to the memory view.
    m_state.SymbolAddress = AddWrapped(m_state.SymbolAddress, delta);
    StepPage(delta);
    DrawPreview();
    DrawEditor();
}

void TForm1::StepSymbol(std::int64_t delta)
{
    // Only the glyph address moves; the memory view stays on its page.
    m_state.SymbolAddress = AddWrapped(m_state.SymbolAddress, delta);
    DrawPreview();
    DrawEditor();
}

void TForm1::Button3Click()
{
    StepPage(PageStep(m_state));
}

void TForm1::Button4Click()
{
    // The step is widened to 64 bits before it is negated.
    StepPage(-std::int64_t{PageStep(m_state)});
}

void TForm1::Button5Click()
{
    StepByte(ByteStep);
}

void TForm1::Button6Click()
{
    StepByte(-ByteStep);
}

void TForm1::Button7Click()
{
    StepSymbol(-std::int64_t{GlyphStep(m_state)});
}

void TForm1::Button8Click()
{
    StepSymbol(GlyphStep(m_state));
}

void TForm1::Button9Click()
{
    StepSymbol(-std::int64_t{ColumnStep(m_state)});
}

void TForm1::Button10Click()
{
    StepSymbol(ColumnStep(m_state));
}

void TForm1::Image1MouseMove(int x, int y)
{
    // Only remembers the cell under the pointer; nothing is selected until Image1Click copies it.
    const MemoryCell hover = m_memoryView->Image1MouseMove(x, y);
    m_state.HoverColumn = hover.Column;
    m_state.HoverRow = hover.Row;
}

void TForm1::Image1Click()
{
    m_state.SelectedColumn = m_state.HoverColumn;
    m_state.SelectedRow = m_state.HoverRow;
    // Read again, so an address typed without "Set" takes effect here.
    m_state.PageAddress = TypedAddress(Edit1);
    // The page address read just above feeds CellAddress here, along with the chosen column and
    // row.
    m_state.SymbolAddress = CellAddress(m_state, m_state.SelectedColumn, m_state.SelectedRow);
    DrawPreview();
    DrawEditor();
}

void TForm1::Image3MouseMove(int x, int y)
{
    // Saves the byte, bit and pointer position under the mouse. Image3Click acts on these saved
    // values, and the Space key reuses this path with a made-up position.
    const GridPointer pointer = m_grid->Image3MouseMove(x, y);
    m_state.EditorByteAddress = pointer.Hit.ByteAddress;
    m_state.EditorBit = pointer.Hit.Bit;
    m_state.EditorPointerX = x;
    m_state.EditorPointerY = y;
    SetCaption(Label2, pointer.ReadOut);
}

void TForm1::Image3Click()
{
    // With no image open the click is refused with the same message a failed write gets.
    if (!m_state.ImageStream) {
        m_dialogs.ShowWarning(tr("Can not write."));
        return;
    }
    const GridToggle toggle = m_grid->Image3Click();
    // When the grid reports no pixel, only its repainted area and the preview are refreshed and
    // nothing is written.
    if (!toggle.OnPixel) {
        Image3->update(toggle.Repainted);
        DrawPreview();
        return;
    }
    // The keys go on from the square last toggled.
    m_gridCursor = QPoint(m_state.EditorPointerX / ZoomFactor, m_state.EditorPointerY / ZoomFactor);
    PlaceGridCursor();
    // The square the grid has just turned reaches the screen before the
    // write waits for the disk, and only that square: the whole grid takes
    // longer to draw and to send. A failed write redraws it from the file.
    Image3->repaint(toggle.Repainted);
    const std::int32_t offset = m_state.EditorByteAddress;
    // PixelEditByte works out the whole byte with the one bit changed, and that single byte is
    // written as one undo entry asking for Redraw::Glyph, which RedrawAfterUndo treats as preview
    // and grid only.
    const std::optional<std::uint8_t> value = PixelEditByte(*m_state.ImageStream, offset, m_state.EditorBit, toggle.Ink);
    const QString text = tr("Pixel at %1 bit %2").arg(QString::fromStdString(FormatHexAddress(offset))).arg(m_state.EditorBit);
    if (!value || !m_history->Write(text, offset, std::span(&*value, 1), Redraw::Glyph)) {
        m_dialogs.ShowWarning(WriteFailureWarning(*m_state.ImageStream, tr("Can not write.")));
        // Show what the file really holds, not the edit that failed.
        Button2Click();
        DrawEditor();
    }
    DrawPreview();
}

void TForm1::Image3KeyPress(int key)
{
    // Arrow keys move the cursor and reach PlaceGridCursor, which clamps it. Paging and Space
    // return early because they redraw by their own path.
    switch (key) {
    case Qt::Key_Left: m_gridCursor.rx() -= 1; break;
    case Qt::Key_Right: m_gridCursor.rx() += 1; break;
    case Qt::Key_Up: m_gridCursor.ry() -= 1; break;
    case Qt::Key_Down: m_gridCursor.ry() += 1; break;
    case Qt::Key_PageUp:
        // Page Up and Page Down act only while the matching glyph step button is enabled.
        if (Button7->isEnabled())
            Button7Click();
        return;
    case Qt::Key_PageDown:
        if (Button8->isEnabled())
            Button8Click();
        return;
    case Qt::Key_Space: {
        // The pointer's path: read-out, then the click at the square's centre.
        const QPoint centre = m_gridCursor * ZoomFactor + QPoint(ZoomFactor / 2, ZoomFactor / 2);
        Image3MouseMove(centre.x(), centre.y());
        Image3Click();
        // The made-up position is not kept as the pointer's last reported place.
        Image3->ForgetReportedPointer();
        return;
    }
    default: return;
    }
    PlaceGridCursor();
}

void TForm1::RenderFromFontClick()
{
    if (!m_state.ImageStream)
        return;
    // This dialog, like each tool window below, is created on first use with this window as parent
    // and reused afterwards.
    if (!m_renderDialog)
        m_renderDialog = new RenderDialog(m_state, m_dialogs, *m_charMaps, *m_history, this, m_settings);
    m_renderDialog->Start();
    // Modal to this window without waiting here.
    m_renderDialog->open();
}

void TForm1::GlyphOpsClick(GlyphOpChoice choice)
{
    if (!m_state.ImageStream)
        return;
    if (!m_glyphOpsDialog)
        m_glyphOpsDialog = new GlyphOpsDialog(m_state, m_dialogs, *m_history, this);
    m_glyphOpsDialog->Start(choice);
    m_glyphOpsDialog->open();
}

void TForm1::TextPreviewClick()
{
    if (!m_textPreview)
        m_textPreview = new TextPreviewWindow(m_state, m_dialogs, *m_charMaps, this);
    m_textPreview->Open();
}

void TForm1::ChecksumsClick()
{
    // The write callback records the bytes as one undo entry under the name the window gives, then
    // redraws every view whether or not the write succeeded.
    if (!m_checksumWindow)
        m_checksumWindow = new ChecksumWindow(
            m_state, *m_checksums, m_dialogs,
            [this](std::int64_t offset, std::span<const std::uint8_t> bytes, const QString& name) {
                const bool written = m_history->Write(name, offset, bytes);
                RedrawAfterWrite();
                return written;
            },
            this);
    // Opens on the From and To addresses currently typed.
    m_checksumWindow->Open(TypedAddress(Edit3), TypedAddress(Edit4));
}

void TForm1::Image4Click()
{
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}

void TForm1::RadioGroup1Click()
{
    // Item index plus one is the width in bytes: item 2, "24", gives 3.
    m_state.GlyphWidth = RadioGroup1->ItemIndex() + 1;
    DrawPreview();
    DrawEditor();
}

void TForm1::RadioGroup2Click()
{
    ApplyHeight();
}

bool TForm1::ApplyHeight()
{
    // Returns false only when the custom field holds no integer, and then m_state and the views
    // are untouched. An integer out of range is replaced by ReplacementHeight with a warning and
    // still applied. An item index outside 0 to CustomHeightItem changes no height but still
    // redraws.
    const int item = RadioGroup2->ItemIndex();
    if (item >= 0 && item < CustomHeightItem) {
        m_state.GlyphHeight = PresetHeights.at(static_cast<std::size_t>(item));
        Edit2->setEnabled(false);
    } else if (item == CustomHeightItem) {
        // In subtitle layout CheckBox1Click enables the field itself.
        if (m_state.IsOrdinaryLayout())
            Edit2->setEnabled(true);
        const QString text = Edit2->text();
        const std::optional<std::int32_t> height = ConvertInteger(text.toStdString());
        if (!height) {
            m_dialogs.ShowErrorReport(tr("'%1' is not a valid integer value").arg(text));
            return false;
        }
        m_state.GlyphHeight = *height;
        if (!IsGlyphHeight(m_state.GlyphHeight)) {
            m_dialogs.ShowWarning(tr("Value %1 is invalid.").arg(text) + QStringLiteral("\n\r")
                                  + tr("Must be between %1 and %2.").arg(MinimumHeight).arg(MaximumHeight));
            Edit2->setText(QString::number(ReplacementHeight));
            m_state.GlyphHeight = ReplacementHeight;
        }
    }
    // The glyph of the last chosen cell, for the new cell height.
    m_state.SymbolAddress = CellAddress(m_state, m_state.SelectedColumn, m_state.SelectedRow);
    Button2Click();
    DrawPreview();
    DrawEditor();
    return true;
}

void TForm1::Edit2KeyPress()
{
    // Reapplies the current height choice. The field matters only when Custom is chosen, since a
    // preset ignores it.
    RadioGroup2Click();
}

void TForm1::CheckBox1Click()
{
    if (CheckBox1->isChecked()) {
        m_state.LayoutMode = SubtitleLayout;
        // Each choice that changes runs its group's handler at once. A
        // custom height that is not a number ends the whole command there,
        // so its error is reported once.
        if (RadioGroup2->ItemIndex() != CustomHeightItem) {
            {
                // Blocked so that SetItemIndex does not run RadioGroup2Click, which leaves
                // ApplyHeight's result to decide whether to go on.
                const QSignalBlocker quiet(RadioGroup2);
                RadioGroup2->SetItemIndex(CustomHeightItem);
            }
            if (!ApplyHeight())
                return;
        }
        // While in subtitle layout, width is forced to its first item, 8, and both groups are
        // locked.
        RadioGroup1->SetItemIndex(0);
        RadioGroup1->setEnabled(false);
        RadioGroup2->setEnabled(false);
        Edit2->setEnabled(true);
    } else {
        m_state.LayoutMode = OrdinaryLayout;
        RadioGroup1->setEnabled(true);
        RadioGroup2->setEnabled(true);
    }
    // The final ApplyHeight redraws for the new layout in both branches, including when Custom was
    // already chosen.
    RadioGroup2Click();
}

void TForm1::Button11Click()
{
    if (!m_state.ImageStream) {
        m_dialogs.ShowWarning(tr("Can not save."));
        return;
    }
    // From and To are read before the save dialog opens, as typed at the click.
    const std::int32_t from = TypedAddress(Edit3);
    const std::int32_t to = TypedAddress(Edit4);
    const std::optional<QString> chosen = m_dialogs.ChooseSaveFile(this, m_saveDialogName);
    if (!chosen)
        return;
    m_saveDialogName = *chosen;
    BlockProgress progress(m_dialogs, this, tr("Saving the block..."));
    // The target name is made absolute and locally encoded. Progress goes to a dialog whose cancel
    // stops the save.
    const bool saved = SaveBlock(*m_state.ImageStream, from, to, LocalPath(QFileInfo(*chosen).absoluteFilePath()),
                                 progress.Reporter());
    progress.Close();
    // A stopped save leaves the target as it was, which the user asked for.
    if (!saved && !progress.Cancelled())
        m_dialogs.ShowWarning(tr("Can not save."));
    else if (saved)
        emit CommandDone(tr("Saved %1 to %2").arg(ByteCountText(QFileInfo(*chosen).size()), QFileInfo(*chosen).fileName()));
}

void TForm1::Button12Click()
{
    if (!m_state.ImageStream) {
        m_dialogs.ShowWarning(tr("Can not merge."));
        return;
    }
    // The open dialog of Open, with its name, titled for what it does here.
    const std::optional<QString> chosen = m_dialogs.ChooseOpenFile(this, m_openDialogName, tr("Merge Block"));
    if (!chosen)
        return;
    m_openDialogName = *chosen;
    const std::int32_t from = TypedAddress(Edit3);
    const std::string source = LocalPath(QFileInfo(*chosen).absoluteFilePath());
    BlockProgress progress(m_dialogs, this, tr("Merging the block..."));
    // Record runs the merge inside one undo entry and gives it saveReplaced, which is passed on to
    // MergeBlock.
    const EditResult merged = m_history->Record(tr("Merge Block"), [&](const SaveReplaced& saveReplaced) {
        return MergeBlock(*m_state.ImageStream, from, source, saveReplaced, progress.Reporter());
    });
    progress.Close();
    // Cancellation is checked first, so a stopped merge is reported by how far it got, whatever it
    // returned. NotKept is explained by the history's own CacheRefusal text for the total size.
    if (progress.Cancelled() && progress.Done() > 0)
        m_dialogs.ShowWarning(tr("Merge Block stopped: %1 of %2 bytes were merged. Undo takes them back.")
                                  .arg(progress.Done())
                                  .arg(progress.Total()));
    else if (progress.Cancelled())
        m_dialogs.ShowWarning(tr("Merge Block stopped: nothing was merged."));
    else if (merged == EditResult::NotKept)
        m_dialogs.ShowWarning(m_history->CacheRefusal(tr("Can not merge."), progress.Total()));
    else if (merged != EditResult::Written)
        m_dialogs.ShowWarning(WriteFailureWarning(*m_state.ImageStream, tr("Can not merge.")));
    // Redrawn after a failure too: bytes copied before it stay in the image.
    RedrawAfterWrite();
    // Success is announced only for a merge that wrote and was not cancelled.
    if (merged == EditResult::Written && !progress.Cancelled())
        emit CommandDone(tr("Merged %1 from %2 at %3")
                             .arg(ByteCountText(QFileInfo(*chosen).size()), QFileInfo(*chosen).fileName(),
                                  QString::fromStdString(FormatHexAddress(from))));
}

void TForm1::RedrawAfterWrite()
{
    // Redraws all three views: the memory page from Edit1, then the preview and the grid.
    Button2Click();
    DrawPreview();
    DrawEditor();
}

void TForm1::UndoClick()
{
    // Checking isEnabled keeps a trigger with nothing to undo from reaching the history; the
    // redraw comes through ImageChanged.
    if (m_undoActions->Undo->isEnabled() && !m_history->Undo())
        m_dialogs.ShowWarning(WriteFailureWarning(*m_state.ImageStream, tr("Can not write.")));
}

void TForm1::RedoClick()
{
    if (m_undoActions->Redo->isEnabled() && !m_history->Redo())
        m_dialogs.ShowWarning(WriteFailureWarning(*m_state.ImageStream, tr("Can not write.")));
}

void TForm1::RevertClick()
{
    if (!m_history->CanRevert())
        return;
    // The question names the bytes to be written back and the size the file will be set to; No
    // leaves everything as it is.
    const QString question = tr("Revert the image to what it was when it was opened? "
                                "%1 will be written back and its size set to %2.")
                                 .arg(ByteCountText(m_history->BytesToRevert()), ByteCountText(m_history->OpenedSize()));
    if (m_dialogs.Confirm(question) && !m_history->RevertToOpened())
        m_dialogs.ShowWarning(WriteFailureWarning(*m_state.ImageStream, tr("Can not write.")));
}

void TForm1::RedrawAfterUndo(Redraw views)
{
    // Only AllViews redraws the memory page; the other kinds redraw the preview and the grid.
    if (views == Redraw::AllViews)
        Button2Click();
    DrawPreview();
    DrawEditor();
}

void TForm1::RestartHistory()
{
    // Restart returns true when it dropped entries, and only then does the user get a warning.
    if (m_history->Restart())
        m_dialogs.ShowWarning(tr("The undo history was cleared: another image was opened."));
}

void TForm1::FormClose()
{
    // The history is cleared before the image it describes is closed.
    m_history->Clear();
    CloseCurrentImage();
}

void TForm1::CloseCurrentImage()
{
    if (!m_state.ImageStream)
        return;
    // The path is taken now for a warning, since the stream is gone after CloseImage.
    const QString path = ImagePath(*m_state.ImageStream);
    // The watch is dropped before the close, as the header requires the image to outlive it. The
    // chosen font and the finder's results also refer to the old image.
    m_watcher->Watch(nullptr);
    m_chosenFont.reset();
    if (m_fontFinder)
        m_fontFinder->Clear();
    if (!CloseImage(m_state))
        m_dialogs.ShowWarning(CloseFailedWarning(path));
    // The guard is told of the change of image after the close, as it is after an open.
    m_checksums->Recognise();
    emit PlaceChanged();
}

void TForm1::ImageChangedElsewhere(bool replaced)
{
    // Runs once per change reported by the watcher. The views are redrawn to show what the file
    // holds now, and the warning says whether the file was replaced.
    const QString path = ImagePath(*m_state.ImageStream);
    // Undoing over another program's bytes would write old bytes into them.
    const bool cleared = m_history->Clear();
    // What the checks were at Open no longer says what this program broke.
    m_checksums->Recognise();
    Button2Click();
    DrawPreview();
    DrawEditor();
    QString warning = replaced ? OrphanedImageWarning(path) : ChangedImageWarning(path);
    if (cleared)
        warning += QLatin1Char(' ') + HistoryClearedNote();
    m_dialogs.ShowWarning(warning);
}

void TForm1::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The checksum search reads up to 64 MiB: after this frame, not before it.
    if (m_checksums->RecognitionDue())
        QTimer::singleShot(0, m_checksums, &ChecksumGuard::RecogniseNow);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A veto from the checksum guard keeps the window and the image open.
    if (!m_checksums->MayClose()) {
        event->ignore();
        return;
    }
    FormClose();
    // The program ends with the main window, About window or not.
    Form2->hide();
    if (m_textPreview)
        m_textPreview->hide();
    event->accept();
}

void TForm1::FindFonts()
{
    // The finder is created once, placed beside this window and connected, so that choosing a font
    // remembers it and shows its geometry at its offset.
    if (!m_fontFinder) {
        m_fontFinder = new FontFinderWindow(this);
        connect(m_fontFinder, &FontFinderWindow::FontChosen, this, [this](const FoundFont& font) {
            m_chosenFont = font;
            ShowGeometry(static_cast<std::int32_t>(font.Offset), font.Geometry);
        });
        PlaceBeside(*m_fontFinder, *window());
    }
    // The scan reads through a stream of its own, so the views keep theirs.
    m_fontFinder->Scan(m_state.ImageStream ? m_state.ImageStream->ShareForReading() : nullptr);
    m_fontFinder->show();
    m_fontFinder->raise();
    m_fontFinder->activateWindow();
    // The results list takes the focus, so keys move through the found fonts at once.
    m_fontFinder->Results->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace kavrel
