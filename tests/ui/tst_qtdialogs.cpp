// The real message boxes: what a person sees of a warning and of the error
// report; the real progress dialog of a long copy.

#include "ui/dialogs.h"
#include "ui/sheetdialog.h"
#include "ui/windowplacement.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTemporaryDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace kavrel;

namespace {

// What a person sees of a message box.
struct ShownBox {
    QString Caption;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    qsizetype Buttons = 0;
    QString Text;
    // The box's width, and the width its caption needs.
    int Width = 0;
    int CaptionWidth = 0;
    // Heights of the box's text label at its width: with the text it
    // shows, and with two and three lines of the expected text.
    int Height = 0;
    int TwoLines = 0;
    int ThreeLines = 0;
};

// The height the label needs at its width for `text`.
int TextHeight(QLabel& label, const QString& text)
{
    // Saves the shown text so the box is left as it was once the trial text has been measured; the
    // label keeps its current width, so every height is taken at the same width.
    const QString shown = label.text();
    label.setText(text);
    const int height = label.heightForWidth(label.width());
    label.setText(shown);
    return height;
}

// Records the next message box once it is shown, then closes it with its OK
// button, as a person would.
void AnswerNextBox(ShownBox& seen, const QString& first, const QString& second)
{
    // A box opened by the dialogs runs its own modal loop and does not return until it is closed,
    // so a 10 ms timer, which keeps firing inside that loop, looks for it. The timer has no parent
    // and deletes itself once it has found a box.
    auto* poll = new QTimer;
    // The timer is the connection's context, so the lambda never runs after the timer is gone.
    // `seen` is captured by reference and must outlive the box; each caller keeps it on its stack
    // across the Show call.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, first, second] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks that come before the box is modal find nothing and wait for the next one.
        if (!box)
            return;
        poll->stop();
        poll->deleteLater();
        seen.Caption = box->windowTitle();
        seen.Icon = box->icon();
        seen.Buttons = box->buttons().size();
        seen.Width = box->width();
        seen.CaptionWidth = TitleWidth(*box);
        // Qt's message box names its text label qt_msgbox_label. If no such label is found, the
        // text stays empty and the heights stay zero, so the tests that compare them fail.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen.Text = label->text();
            seen.Height = label->heightForWidth(label->width());
            // The same label is measured with the two expected lines joined by one line feed, then
            // by two. TwoLines is below ThreeLines only when a blank line adds height, which lets
            // a test tell one break from two.
            seen.TwoLines = TextHeight(*label, first + QLatin1Char('\n') + second);
            seen.ThreeLines = TextHeight(*label, first + QStringLiteral("\n\n") + second);
        }
        // Clicking OK ends the box's modal loop, so the Show call under test returns and the test
        // goes on.
        box->button(QMessageBox::Ok)->click();
    });
    poll->start(10);
}

// What a person sees of a file dialog.
struct ShownFileDialog {
    QFileDialog::AcceptMode Mode = QFileDialog::AcceptOpen;
    QStringList Filters;
    QString Suffix;
};

// Records the next file dialog once it is shown, then types `name` into it
// and accepts it.
void AnswerNextFileDialog(ShownFileDialog& seen, const QString& name)
{
    // Polls for the modal file dialog the same way AnswerNextBox polls for a box.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, name] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        seen.Mode = dialog->acceptMode();
        seen.Filters = dialog->nameFilters();
        seen.Suffix = dialog->defaultSuffix();
        // Selecting the full path and invoking accept makes the dialog return as if the name had
        // been typed and confirmed. Whatever the dialog adds on accepting, such as a default
        // suffix, shows up in the answer.
        dialog->selectFile(name);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    poll->start(10);
}

} // namespace

class QtDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void warningShowsEachLineBreakOnce_data();
    void warningShowsEachLineBreakOnce();
    void errorReportAddsAFullStopAfterLaterCharacters_data();
    void errorReportAddsAFullStopAfterLaterCharacters();
    void errorReportIsCaptionedWithTheProgramsFileName();
    void sheetDialogsListPngPictures_data();
    void sheetDialogsListPngPictures();
    void fontExportListsItsFormat_data();
    void fontExportListsItsFormat();
    void progressOfAQuickCopyStaysHidden();
    void progressAppearsAfterHalfASecondAndCancelStopsTheCopy();
    void progressCountsLargeCopiesInThousandths();
    void shortMessagesLeaveRoomForTheirCaption_data();
    void shortMessagesLeaveRoomForTheirCaption();
    void sheetDialogLeavesRoomForItsTitle_data();
    void sheetDialogLeavesRoomForItsTitle();
};

void QtDialogsTest::shortMessagesLeaveRoomForTheirCaption_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("warning") << false << QStringLiteral("Can not save.");
    QTest::newRow("one-word warning") << false << QStringLiteral("No.");
    QTest::newRow("error report") << true << QStringLiteral("x");
}

void QtDialogsTest::shortMessagesLeaveRoomForTheirCaption()
{
    QFETCH(bool, error);
    QFETCH(QString, text);
    ShownBox seen;
    // Both expected lines are the text itself, since this test checks only the widths.
    AnswerNextBox(seen, text, text);
    if (error)
        QtDialogs().ShowErrorReport(text);
    else
        QtDialogs().ShowWarning(text);
    // Makes sure the caption's width was really measured before the box's width is compared with
    // it.
    QVERIFY(seen.CaptionWidth > 120);
    QVERIFY2(seen.Width >= seen.CaptionWidth, qPrintable(QStringLiteral("%1 < %2").arg(seen.Width).arg(seen.CaptionWidth)));
}

void QtDialogsTest::sheetDialogLeavesRoomForItsTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("export") << QStringLiteral("Export Glyphs as PNG");
    QTest::newRow("import") << QStringLiteral("Import Glyphs from PNG");
}

void QtDialogsTest::sheetDialogLeavesRoomForItsTitle()
{
    QFETCH(QString, title);
    // A sheet dialog with every choice at 1. Waiting until it is exposed makes its width the one
    // on screen.
    SheetDialog dialog(nullptr, title, SheetChoice{1, 1, 1, 1});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), title);
    QVERIFY(dialog.width() >= TitleWidth(dialog));
}

void QtDialogsTest::warningShowsEachLineBreakOnce_data()
{
    QTest::addColumn<QString>("separator");

    // Each row joins the two lines with a different break; the box must show a single line feed
    // whatever the break.
    QTest::newRow("LF then CR") << QStringLiteral("\n\r");
    QTest::newRow("CR then LF") << QStringLiteral("\r\n");
    QTest::newRow("LF") << QStringLiteral("\n");
    QTest::newRow("CR") << QStringLiteral("\r");
}

void QtDialogsTest::warningShowsEachLineBreakOnce()
{
    QFETCH(QString, separator);

    const QString first = QStringLiteral("Value 5 is invalid.");
    const QString second = QStringLiteral("Must be between 6 and 42.");
    ShownBox seen;
    AnswerNextBox(seen, first, second);

    QtDialogs().ShowWarning(first + separator + second);

    QCOMPARE(seen.Caption, QStringLiteral("Warning"));
    QCOMPARE(seen.Icon, QMessageBox::Warning);
    QCOMPARE(seen.Buttons, 1);
    // Shows that a blank line makes the label taller at this width, so the next comparison can
    // tell one break from two.
    QVERIFY(seen.TwoLines < seen.ThreeLines);
    // The label is as tall as two lines, so a CR LF or LF CR pair was not shown as two breaks.
    QCOMPARE(seen.Height, seen.TwoLines);
    QCOMPARE(seen.Text, first + QLatin1Char('\n') + second);
}

void QtDialogsTest::errorReportAddsAFullStopAfterLaterCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The rows show the rule. A full stop is added when the last character's code comes after that
    // of '.', as with a letter, a digit or '/'. After '.' itself, '-' or a quote, nothing is
    // added.
    QTest::newRow("a letter") << QStringLiteral("Cannot open file /tmp/image") << QStringLiteral("Cannot open file /tmp/image.");
    QTest::newRow("the integer error") << QStringLiteral("'x' is not a valid integer value")
                                       << QStringLiteral("'x' is not a valid integer value.");
    QTest::newRow("a slash sorts after") << QStringLiteral("Cannot open file /tmp/")
                                         << QStringLiteral("Cannot open file /tmp/.");
    QTest::newRow("a digit") << QStringLiteral("Cannot open file /tmp/7") << QStringLiteral("Cannot open file /tmp/7.");
    QTest::newRow("a full stop already") << QStringLiteral("Cannot open file /tmp/a.") << QStringLiteral("Cannot open file /tmp/a.");
    QTest::newRow("a hyphen sorts before") << QStringLiteral("Cannot open file /tmp/a-")
                                           << QStringLiteral("Cannot open file /tmp/a-");
    QTest::newRow("a quote sorts before") << QStringLiteral("'x'") << QStringLiteral("'x'");
}

void QtDialogsTest::errorReportAddsAFullStopAfterLaterCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    ShownBox seen;
    // The first expected line is the shown text; only the text is compared.
    AnswerNextBox(seen, shown, QString());

    QtDialogs().ShowErrorReport(text);

    QCOMPARE(seen.Text, shown);
}

void QtDialogsTest::errorReportIsCaptionedWithTheProgramsFileName()
{
    ShownBox seen;
    AnswerNextBox(seen, QString(), QString());

    QtDialogs().ShowErrorReport(QStringLiteral("Cannot open file /tmp/image"));

    // The caption is the program's file name without its folder, and the icon is the critical one
    // rather than a warning.
    QCOMPARE(seen.Caption, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    QCOMPARE(seen.Icon, QMessageBox::Critical);
    QCOMPARE(seen.Buttons, 1);
}

void QtDialogsTest::sheetDialogsListPngPictures_data()
{
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    // Export gives the dialog a default suffix of png, so a typed name without a suffix gets .png
    // and a name with any suffix keeps it. Import has no default suffix and takes the name as
    // typed.
    QTest::newRow("export gets the suffix") << true << QStringLiteral("font") << QStringLiteral("font.png");
    QTest::newRow("export keeps a suffix") << true << QStringLiteral("font.sheet") << QStringLiteral("font.sheet");
    QTest::newRow("import takes the name") << false << QStringLiteral("font.png") << QStringLiteral("font.png");
}

void QtDialogsTest::sheetDialogsListPngPictures()
{
    QFETCH(bool, exporting);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    // Each row gets a fresh temporary folder, so the chosen path lies in an empty folder that
    // exists and is removed afterwards.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ShownFileDialog seen;
    AnswerNextFileDialog(seen, folder.filePath(typed));

    QtDialogs dialogs;
    // Both choices start in the folder and return the chosen path, or no value.
    // AnswerNextFileDialog answers the dialog.
    const std::optional<QString> answer = exporting ? dialogs.ChooseSheetToExport(nullptr, folder.path())
                                                    : dialogs.ChooseSheetToImport(nullptr, folder.path());

    QCOMPARE(answer, std::optional<QString>(folder.filePath(chosen)));
    QCOMPARE(seen.Mode, exporting ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An import takes a font too.
    const QStringList filters =
        exporting ? QStringList{QStringLiteral("PNG pictures (*.png)"), QStringLiteral("All files (*)")}
                  : QStringList{QStringLiteral("PNG pictures (*.png)"),
                                QStringLiteral("BDF and PSF fonts (*.bdf *.psf *.psfu *.psf.gz *.psfu.gz)"),
                                QStringLiteral("All files (*)")};
    QCOMPARE(seen.Filters, filters);
    QCOMPARE(seen.Suffix, exporting ? QStringLiteral("png") : QString());
}

void QtDialogsTest::fontExportListsItsFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("chosen");
    // Every format is typed as the bare name font and comes back with its own suffix. Both PSF
    // versions share one filter and the .psf suffix.
    QTest::newRow("bdf") << int(FontFormat::Bdf) << QStringLiteral("BDF fonts (*.bdf)") << QStringLiteral("font.bdf");
    QTest::newRow("psf 2") << int(FontFormat::Psf2) << QStringLiteral("PSF console fonts (*.psf *.psfu)")
                           << QStringLiteral("font.psf");
    QTest::newRow("psf 1") << int(FontFormat::Psf1) << QStringLiteral("PSF console fonts (*.psf *.psfu)")
                           << QStringLiteral("font.psf");
    QTest::newRow("c") << int(FontFormat::CSource) << QStringLiteral("C source (*.c *.h)") << QStringLiteral("font.c");
}

void QtDialogsTest::fontExportListsItsFormat()
{
    QFETCH(int, format);
    QFETCH(QString, filter);
    QFETCH(QString, chosen);
    QTemporaryDir folder;
    ShownFileDialog seen;
    AnswerNextFileDialog(seen, folder.filePath(QStringLiteral("font")));
    const std::optional<QString> answer = QtDialogs().ChooseFontToExport(nullptr, folder.path(), FontFormat(format));
    QCOMPARE(answer, std::optional<QString>(folder.filePath(chosen)));
    QCOMPARE(seen.Mode, QFileDialog::AcceptSave);
    QCOMPARE(seen.Filters, (QStringList{filter, QStringLiteral("All files (*)")}));
}

void QtDialogsTest::progressOfAQuickCopyStaysHidden()
{
    QWidget window;
    window.show();
    // The progress dialog is made as a child of the window, which is why findChild finds it.
    std::unique_ptr<Progress> progress = QtDialogs().ShowProgress(&window, QStringLiteral("Copying"));
    auto* dialog = window.findChild<QProgressDialog*>();
    QVERIFY(dialog);
    // The dialog waits 500 ms before it shows itself.
    QCOMPARE(dialog->minimumDuration(), 500);

    // Reports in quick succession, with less than the minimum duration gone by, leave the dialog
    // hidden. Each returns true because nothing was cancelled.
    QVERIFY(progress->Report(0, 3000));
    QVERIFY(progress->Report(1000, 3000));
    QVERIFY(progress->Report(3000, 3000));
    QVERIFY(!dialog->isVisible());

    // Destroying the Progress removes its dialog from the window, as the null result of findChild
    // shows.
    progress.reset();
    QVERIFY(!window.findChild<QProgressDialog*>());
}

// The copy keeps the thread busy between reports, as a real one does.
void QtDialogsTest::progressAppearsAfterHalfASecondAndCancelStopsTheCopy()
{
    QWidget window;
    window.show();
    const std::unique_ptr<Progress> progress = QtDialogs().ShowProgress(&window, QStringLiteral("Copying"));
    auto* dialog = window.findChild<QProgressDialog*>();
    QVERIFY(dialog);
    QVERIFY(progress->Report(0, 100));

    // Sleeps past the 500 ms minimum duration without running the event loop, as a busy copy
    // would. The next report is what shows the dialog.
    QThread::msleep(600);
    QVERIFY(progress->Report(20, 100));
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog->labelText(), QStringLiteral("Copying"));
    // The dialog counts in thousandths: 20 of 100 is 200 of 1000.
    QCOMPARE(dialog->value(), 200);

    auto* cancel = dialog->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    // After Cancel, every later report returns false, and that is what stops the copy.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!progress->Report(40, 100));
    QVERIFY(!progress->Report(60, 100));
}

void QtDialogsTest::progressCountsLargeCopiesInThousandths()
{
    QWidget window;
    const std::unique_ptr<Progress> progress = QtDialogs().ShowProgress(&window, QStringLiteral("Copying"));
    auto* dialog = window.findChild<QProgressDialog*>();
    QVERIFY(dialog);
    // Total is 6 GiB, more than an int can hold, so the dialog gets a scaled value: three quarters
    // of Total becomes 750 of a maximum of 1000.
    constexpr std::int64_t Total = std::int64_t{6} << 30;

    QVERIFY(progress->Report(Total / 4 * 3, Total));
    QCOMPARE(dialog->maximum(), 1000);
    QCOMPARE(dialog->value(), 750);
    QVERIFY(progress->Report(Total, Total));
    QCOMPARE(dialog->value(), 1000);
}

QTEST_MAIN(QtDialogsTest)
#include "tst_qtdialogs.moc"
