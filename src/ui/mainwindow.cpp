#include "ui/mainwindow.h"

#include "ui/kavrelfont.h"
#include "ui/mainmenu.h"
#include "ui/windowplacement.h"

#include <QCloseEvent>
#include <QLayout>
#include <QSettings>

namespace kavrel {

MainWindow::MainWindow(Dialogs& dialogs, QSettings& settings, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
    , m_dialogs(dialogs)
    , m_settings(settings)
    , m_form(new TForm1(dialogs))
    , m_menu(new MainMenu(*m_form))
{
    setMenuBar(m_menu);
    setCentralWidget(m_form);
    setWindowTitle(m_form->windowTitle());
    connect(m_form, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    // The client area has a fixed size, so the window has one too: the
    // client area's plus the menu bar's height.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();
    CentreOnScreen(*this);
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The client area closes the image and the About window.
    if (m_form->close())
        event->accept();
    else
        event->ignore();
}

} // namespace kavrel
