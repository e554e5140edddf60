#include "ui/mainwindow.h"

#include "ui/dialogs.h"
#include "ui/kavrelfont.h"
#include "ui/mainmenu.h"
#include "ui/tools/charmapchoice.h"
#include "ui/statusline.h"
#include "ui/tools/sheetcommands.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace kavrel {

namespace {

const QString OpenFolderKey = QStringLiteral("dialogs/openFolder");
const QString SaveFolderKey = QStringLiteral("dialogs/saveFolder");

// The one local file of a drop, or nothing: several files, a folder and
// anything that is no local file are refused.
QString DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return {};
    const QString path = urls.constFirst().toLocalFile();
    return path.isEmpty() || QFileInfo(path).isDir() ? QString() : path;
}

// The folder of a name a dialog last took, which is itself a folder when
// it came from the settings and no dialog took a name since.
QString FolderOf(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QFileInfo info(name);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

} // namespace

MainWindow::MainWindow(Dialogs& dialogs, QSettings& settings, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
    , m_dialogs(dialogs)
    , m_settings(settings)
    , m_recent(settings)
    , m_form(new TForm1(dialogs))
    , m_menu(new MainMenu(*m_form))
    , m_status(new StatusLine)
{
    setMenuBar(m_menu);
    m_form->CharacterMaps()->UseSettings(&m_settings);
    m_form->UseSettings(&m_settings);
    setStatusBar(m_status);
    // The classic window's font, as fitted to its captions.
    m_status->setFont(m_form->font());
    // Its texts never change the window's height.
    m_status->setFixedHeight(m_status->sizeHint().height());
    connect(m_form, &TForm1::PlaceChanged, m_status,
            [this] { m_status->ShowPlace(PlaceOf(m_form->State(), m_form->ChosenFont())); });
    m_status->SetCharacterLookup([maps = m_form->CharacterMaps()](const FoundFont& font, std::int64_t index) {
        const std::optional<std::int64_t> first = FirstCodeOf(font);
        return first ? maps->Current().CharacterAt(index, *first) : std::nullopt;
    });
    connect(m_form->CharacterMaps(), &CharacterMapChoice::Changed, m_status,
            [this] { m_status->ShowPlace(PlaceOf(m_form->State(), m_form->ChosenFont())); });
    connect(m_form, &TForm1::CommandDone, m_status, &StatusLine::ShowResult);
    connect(m_form->Sheets(), &SheetCommands::CommandDone, m_status, &StatusLine::ShowResult);
    for (QLineEdit* field : m_form->findChildren<QLineEdit*>())
        field->installEventFilter(this);
    setCentralWidget(m_form);
    setWindowTitle(m_form->windowTitle());
    connect(m_form, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    connect(m_form, &TForm1::ImageOpened, this, &MainWindow::AddRecent);
    // Filled as it opens, so it always shows the list as it is now.
    connect(m_menu->RecentMenu(), &QMenu::aboutToShow, this, &MainWindow::FillRecentMenu);
    FillRecentMenu();
    RestoreDialogFolders();
    setAcceptDrops(true);
    // The client area has a fixed size, so the window has one too: the
    // client area's plus the menu bar's and the status line's height.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();
    CentreOnScreen(*this);
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The client area closes the image and the About window.
    if (!m_form->close()) {
        event->ignore();
        return;
    }
    StoreDialogFolders();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (DroppedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opened after the drop has ended: a failure report must not hold up the
    // program the file came from.
    QTimer::singleShot(0, m_form, [form = m_form, path] { form->OpenImageFile(path); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The field takes the keys before the menu's Copy Glyph can see them.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        const auto* field = static_cast<QLineEdit*>(watched);
        m_status->ShowResult(field->hasSelectedText() ? tr("Copied the field's text, not the glyph")
                                                      : tr("The glyph was not copied: a field has the keyboard focus"));
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (m_painted)
        return;
    m_painted = true;
    // After this frame has gone out.
    QTimer::singleShot(0, this, [this] {
        for (const QString& path : std::exchange(m_pendingRecent, {}))
            m_recent.Add(path);
    });
}

void MainWindow::AddRecent(const QString& path)
{
    if (m_painted && m_pendingRecent.isEmpty())
        m_recent.Add(path);
    else
        m_pendingRecent.append(path);
}

void MainWindow::FillRecentMenu()
{
    QMenu* menu = m_menu->RecentMenu();
    menu->clear();
    const QStringList paths = m_recent.Paths();
    // A deep path is shortened in its middle, keeping the file's name, so
    // the menu stays within half the screen; the full path is its tip.
    const int widest = menu->screen()->availableGeometry().width() / 2
        - menu->fontMetrics().horizontalAdvance(QStringLiteral("&8 "));
    menu->setToolTipsVisible(true);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QString shown = menu->fontMetrics().elidedText(paths.at(i), Qt::ElideMiddle, widest);
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* item = menu->addAction(tr("&%1 %2").arg(i + 1).arg(shown));
        item->setData(paths.at(i));
        item->setToolTip(paths.at(i));
        connect(item, &QAction::triggered, this, [this, path = paths.at(i)] { OpenRecent(path); });
    }
    menu->addSeparator();
    QAction* clear = menu->addAction(tr("&Clear"));
    clear->setObjectName(QStringLiteral("actionClearRecent"));
    clear->setEnabled(!paths.isEmpty());
    connect(clear, &QAction::triggered, this, [this] { m_recent.Clear(); });
}

void MainWindow::OpenRecent(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        m_recent.Remove(path);
        m_dialogs.ShowWarning(tr("%1 no longer exists; it is taken off the recent images.").arg(path));
        return;
    }
    m_form->OpenImageFile(path);
}

void MainWindow::RestoreDialogFolders()
{
    m_form->SetDialogNames(m_settings.value(OpenFolderKey).toString(), m_settings.value(SaveFolderKey).toString());
}

void MainWindow::StoreDialogFolders()
{
    m_settings.setValue(OpenFolderKey, FolderOf(m_form->OpenDialogName()));
    m_settings.setValue(SaveFolderKey, FolderOf(m_form->SaveDialogName()));
}

} // namespace kavrel
