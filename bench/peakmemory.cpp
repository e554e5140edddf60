/*
 * Measures peak resident memory by running this same program again as a child for one image, with
 * the child flag followed by the image path. The child shows the main window and opens the image
 * with a click on Button1. It then clicks Button3 SteppedPages times and prints one line of
 * key=value figures. The parent reads those figures back by name.
 */
#include "peakmemory.h"

#include "support/scripteddialogs.h"
#include "ui/kavrelfont.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>

namespace kavrel {

namespace {

// VmHWM: the resident set's high-water mark, in KiB.
long PeakResidentKiB()
{
    // This reads the Linux /proc file, so the result is -1 when the file cannot be read or has no
    // VmHWM line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(status.readAll());
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("VmHWM:\\s*(\\d+)")).match(text);
    return match.hasMatch() ? match.captured(1).toLong() : -1;
}

// Finds "name=<integer>" in the child's output, with an optional minus sign, and gives -1 when the
// field is absent.
long Field(const QString& output, const QString& name)
{
    const QRegularExpressionMatch match = QRegularExpression(name + QStringLiteral("=(-?\\d+)")).match(output);
    return match.hasMatch() ? match.captured(1).toLong() : -1;
}

} // namespace

int RunPeakMemoryChild(const QString& imagePath)
{
    ScriptedDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    // Waiting for exposure means the start figure already includes a shown, painted window.
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "the main window was never exposed\n");
        return 1;
    }
    QCoreApplication::processEvents();
    const long start = PeakResidentKiB();

    // The path is queued before the click so the scripted dialogs have an answer ready. No
    // ImageStream afterwards means the open did not happen.
    dialogs.OpenAnswers.enqueue(imagePath);
    form.Button1->click();
    QCoreApplication::processEvents();
    if (!form.State().ImageStream) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(imagePath));
        return 1;
    }
    const long opened = PeakResidentKiB();

    // Events are processed after each of the 10000 clicks, so every step's work and repaint falls
    // inside the stepped peak.
    for (int page = 0; page < SteppedPages; ++page) {
        form.Button3->click();
        QCoreApplication::processEvents();
    }
    const long stepped = PeakResidentKiB();
    const auto reads = static_cast<long>(form.State().ImageStream->ReadCalls());
    // Any warning or error report makes the child exit with 1, which the parent records as not
    // measured.
    if (!dialogs.Warnings.isEmpty() || !dialogs.ErrorReports.isEmpty()) {
        std::fprintf(stderr, "the editor reported a failure\n");
        return 1;
    }
    std::printf("start_kib=%ld open_kib=%ld stepped_kib=%ld image_reads=%ld\n", start, opened, stepped, reads);
    return 0;
}

PeakMemory MeasurePeakMemory(const QString& imagePath)
{
    PeakMemory peak;
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QLatin1String(PeakMemoryChildFlag) + imagePath});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    // Only a guard against a hung child, never a measurement.
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        peak.Error = QStringLiteral("the measuring process failed (%1)").arg(child.errorString());
        return peak;
    }
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    peak.StartKiB = Field(output, QStringLiteral("start_kib"));
    peak.OpenKiB = Field(output, QStringLiteral("open_kib"));
    peak.SteppedKiB = Field(output, QStringLiteral("stepped_kib"));
    peak.ImageReads = Field(output, QStringLiteral("image_reads"));
    // All three memory figures must be positive, and a missing field reads as -1, which fails the
    // check. The image_reads figure is not part of the check.
    peak.Measured = peak.StartKiB > 0 && peak.OpenKiB > 0 && peak.SteppedKiB > 0;
    if (!peak.Measured)
        peak.Error = QStringLiteral("unexpected output: %1").arg(output);
    return peak;
}

} // namespace kavrel
