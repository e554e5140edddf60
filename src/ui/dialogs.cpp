#include "ui/dialogs.h"

#include <QCoreApplication>
#include "ui/windowplacement.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QProgressDialog>

namespace kavrel {

namespace {

// Qt's own dialog, not the desktop's: native open dialogs refuse names of
// files that do not exist.
// `filters` and `suffix` as QFileDialog takes them; empty for any file.
std::optional<QString> ChooseFile(QWidget* parent, const QString& lastName, QFileDialog::AcceptMode mode,
                                  const QStringList& filters = {}, const QString& suffix = {}, const QString& title = {})
{
    QFileDialog dialog(parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffix);
    // A folder comes from the last run, a file name from this one.
    if (QFileInfo(lastName).isDir())
        dialog.setDirectory(lastName);
    else if (!lastName.isEmpty())
        dialog.selectFile(lastName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

QStringList SheetFilters()
{
    return {QCoreApplication::translate("Dialogs", "PNG pictures (*.png)"),
            QCoreApplication::translate("Dialogs", "All files (*)")};
}

// A message's text as the box shows it: each line break of the text, LF, CR,
// or the two together in either order, ends one line. The box's text control
// would take LF followed by CR for two breaks.
QString ShownLines(QString text)
{
    return text.replace(QLatin1String("\n\r"), QLatin1String("\n"))
        .replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// A message box sizes itself to its text and ignores a minimum width: a
// row across its grid keeps it wide enough for its caption.
void LeaveRoomForCaption(QMessageBox& box)
{
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(TitleWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
}

void ShowMessage(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    // No parent, so the box is centred on the screen.
    QMessageBox box(icon, caption, ShownLines(text), QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    LeaveRoomForCaption(box);
    box.exec();
}

// Qt's progress dialog, which shows itself once the copy has taken half a
// second (or looks as if it will), and while shown takes the pending events
// at each report, so that Cancel is seen. Application-modal, so no window
// starts other work on the image meanwhile.
class DialogProgress : public Progress {
public:
    DialogProgress(QWidget* parent, const QString& text)
        : m_dialog(text, QCoreApplication::translate("Dialogs", "Cancel"), 0, Steps, parent)
    {
        m_dialog.setWindowTitle(QCoreApplication::applicationName());
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setMinimumDuration(500);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setValue(0);
        LeaveRoomForTitle(m_dialog);
    }

    bool Report(std::int64_t done, std::int64_t total) override
    {
        // Steps of a thousandth: the bar's int cannot count bytes of large files.
        m_dialog.setValue(total > 0 ? static_cast<int>(done * Steps / total) : Steps);
        return !m_dialog.wasCanceled();
    }

private:
    static constexpr int Steps = 1000;
    QProgressDialog m_dialog;
};

} // namespace

std::optional<QString> QtDialogs::ChooseOpenFile(QWidget* parent, const QString& lastName, const QString& title)
{
    return ChooseFile(parent, lastName, QFileDialog::AcceptOpen, {}, {}, title);
}

std::optional<QString> QtDialogs::ChooseSaveFile(QWidget* parent, const QString& lastName)
{
    return ChooseFile(parent, lastName, QFileDialog::AcceptSave);
}

std::optional<QString> QtDialogs::ChooseSheetToImport(QWidget* parent, const QString& lastName)
{
    QStringList filters = SheetFilters();
    filters.insert(1, QCoreApplication::translate("Dialogs", "BDF and PSF fonts (*.bdf *.psf *.psfu *.psf.gz *.psfu.gz)"));
    return ChooseFile(parent, lastName, QFileDialog::AcceptOpen, filters);
}

std::optional<QString> QtDialogs::ChooseFontToExport(QWidget* parent, const QString& lastName, FontFormat format)
{
    const char* suffix = "bdf";
    const char* filter = QT_TRANSLATE_NOOP("Dialogs", "BDF fonts (*.bdf)");
    if (format == FontFormat::Psf1 || format == FontFormat::Psf2) {
        suffix = "psf";
        filter = QT_TRANSLATE_NOOP("Dialogs", "PSF console fonts (*.psf *.psfu)");
    } else if (format == FontFormat::CSource) {
        suffix = "c";
        filter = QT_TRANSLATE_NOOP("Dialogs", "C source (*.c *.h)");
    }
    return ChooseFile(parent, lastName, QFileDialog::AcceptSave,
                      {QCoreApplication::translate("Dialogs", filter),
                       QCoreApplication::translate("Dialogs", "All files (*)")},
                      QLatin1String(suffix));
}

std::optional<QString> QtDialogs::ChooseSheetToExport(QWidget* parent, const QString& lastName)
{
    return ChooseFile(parent, lastName, QFileDialog::AcceptSave, SheetFilters(), QStringLiteral("png"));
}

std::optional<QString> QtDialogs::AskAddress(QWidget* parent, const QString& title, const QString& initial)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(QCoreApplication::translate("Dialogs", "&Address (hexadecimal):"));
    dialog.setTextValue(initial);
    dialog.setOkButtonText(QCoreApplication::translate("Dialogs", "&Go"));
    dialog.setCancelButtonText(QCoreApplication::translate("Dialogs", "Cancel"));
    LeaveRoomForTitle(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void QtDialogs::ShowWarning(const QString& text)
{
    ShowMessage(QMessageBox::Warning, QCoreApplication::translate("Dialogs", "Warning"), text);
}

bool QtDialogs::Confirm(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("Dialogs", "Confirm"), text,
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    LeaveRoomForCaption(box);
    return box.exec() == QMessageBox::Yes;
}

int QtDialogs::Ask(const QString& text, const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("Dialogs", "Confirm"), text);
    QList<QAbstractButton*> shown;
    for (const QString& caption : buttons)
        shown.append(box.addButton(caption, QMessageBox::ActionRole));
    if (shown.isEmpty())
        return -1;
    box.setDefaultButton(qobject_cast<QPushButton*>(shown.constFirst()));
    box.setEscapeButton(shown.constLast());
    box.exec();
    const auto pressed = shown.indexOf(box.clickedButton());
    return pressed < 0 ? static_cast<int>(shown.size()) - 1 : static_cast<int>(pressed);
}

void QtDialogs::ShowErrorReport(const QString& text)
{
    ShowMessage(QMessageBox::Critical, QCoreApplication::applicationName(), ErrorReportText(text));
}

std::unique_ptr<Progress> QtDialogs::ShowProgress(QWidget* parent, const QString& text)
{
    return std::make_unique<DialogProgress>(parent, text);
}

QString ErrorReportText(const QString& text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

std::optional<SheetChoice> QtDialogs::ChooseSheetLayout(QWidget* parent, const QString& title,
                                                        const SheetChoice& initial)
{
    SheetDialog dialog(parent, title, initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

} // namespace kavrel
