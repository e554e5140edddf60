/*
 * Builds the Checksums tool window: a list of the structures a ChecksumGuard recognises, with a
 * Fix button, and a calculator that computes a checksum over a typed hex range or stores it into
 * the image. Computing and storing run on a worker thread that reads a shared read-only stream of
 * the image; Start launches it, the worker posts its result back with a queued call to Finished,
 * and Stop cancels and joins it. A generation counter lets Finished drop results of a run that was
 * stopped or replaced, and a timer polls the worker's progress counts.
 */
#include "ui/tools/checksumwindow.h"

#include "core/glyphs/hexaddress.h"
#include "pictures/checksumtexts.h"
#include "pictures/counttext.h"
#include "ui/checksumguard.h"
#include "ui/dialogs.h"
#include "ui/imagewarnings.h"
#include "ui/toolwindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kavrel {

namespace {

QString Address(std::int64_t offset)
{
    return QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(offset)));
}

// The progress bar runs from 0 to this many steps, finer than whole percents.
constexpr int ProgressSteps = 1000;
// How often the timer copies the worker's progress into the bar.
constexpr int ProgressIntervalMs = 100;
// A calculation shorter than this shows no progress.
constexpr qint64 QuietMs = 300;

QPushButton* MakeButton(const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setAutoDefault(false);
    return button;
}

} // namespace

ChecksumWindow::ChecksumWindow(const EditorState& state, ChecksumGuard& guard, Dialogs& dialogs, WriteBytes write,
                               QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_state(state)
    , m_write(std::move(write))
    , m_guard(guard)
    , m_dialogs(dialogs)
{
    setWindowTitle(tr("Checksums"));
    StructureList = new QTreeWidget(this);
    StructureList->setHeaderLabels({tr("Structure"), tr("State")});
    StructureList->setRootIsDecorated(false);
    StructureList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    StructureList->setMinimumSize(520, 100);
    FixButton = MakeButton(tr("Fix"), this);

    AlgorithmBox = new QComboBox(this);
    for (const CalculatorAlgorithm& algorithm : CalculatorAlgorithms())
        AlgorithmBox->addItem(algorithm.Title, algorithm.Name);
    FromEdit = new QLineEdit(this);
    ToEdit = new QLineEdit(this);
    ComputeButton = MakeButton(tr("Compute"), this);
    ResultEdit = new QLineEdit(this);
    ResultEdit->setReadOnly(true);
    StoreAtEdit = new QLineEdit(this);
    WidthBox = new QComboBox(this);
    ByteOrderBox = new QComboBox(this);
    // The item data is the big-endian flag that StoreClick passes on.
    ByteOrderBox->addItem(tr("Little-endian"), false);
    ByteOrderBox->addItem(tr("Big-endian"), true);
    StoreButton = MakeButton(tr("Store"), this);
    Progress = new QProgressBar(this);
    Progress->setRange(0, ProgressSteps);
    CancelButton = MakeButton(tr("Cancel"), this);
    Status = new QLabel(this);

    auto* structures = new QGroupBox(tr("Recognised structures"), this);
    auto* structureLayout = new QVBoxLayout(structures);
    structureLayout->addWidget(StructureList);
    auto* fixRow = new QHBoxLayout;
    fixRow->addStretch();
    fixRow->addWidget(FixButton);
    structureLayout->addLayout(fixRow);

    auto* calculator = new QGroupBox(tr("Calculator"), this);
    auto* form = new QFormLayout(calculator);
    form->addRow(tr("Algorithm:"), AlgorithmBox);
    form->addRow(tr("From:"), FromEdit);
    form->addRow(tr("To:"), ToEdit);
    auto* computeRow = new QHBoxLayout;
    computeRow->addWidget(ResultEdit, 1);
    computeRow->addWidget(ComputeButton);
    form->addRow(tr("Value:"), computeRow);
    auto* storeRow = new QHBoxLayout;
    storeRow->addWidget(StoreAtEdit, 1);
    storeRow->addWidget(WidthBox);
    storeRow->addWidget(ByteOrderBox);
    storeRow->addWidget(StoreButton);
    form->addRow(tr("Store at:"), storeRow);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(Progress, 1);
    progressRow->addWidget(CancelButton);
    form->addRow(progressRow);
    form->addRow(Status);
    // Hides the progress bar and Cancel button from the start.
    ShowCalculating(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(structures, 1);
    layout->addWidget(calculator);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    CloseButton = AddCloseControls(*this);
    closeRow->addWidget(CloseButton);
    layout->addLayout(closeRow);

    connect(&m_guard, &ChecksumGuard::Changed, this, &ChecksumWindow::ShowStructures);
    // Changing the chosen row reruns ShowStructures only to update the Fix button; the rebuild
    // blocks this signal so it does not recurse.
    connect(StructureList, &QTreeWidget::currentItemChanged, this, [this] { ShowStructures(); });
    connect(FixButton, &QPushButton::clicked, this, &ChecksumWindow::FixClick);
    connect(ComputeButton, &QPushButton::clicked, this, &ChecksumWindow::ComputeClick);
    connect(StoreButton, &QPushButton::clicked, this, &ChecksumWindow::StoreClick);
    connect(CancelButton, &QPushButton::clicked, this, &ChecksumWindow::CancelClick);
    // A value of bytes that have changed since would be wrong, and a stream
    // of the image that was closed would keep its file.
    connect(&m_guard, &ChecksumGuard::ImageChanged, this, [this] {
        if (IsCalculating())
            Stop(tr("The image changed during the calculation; compute again."));
    });
    m_progressTimer.setInterval(ProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &ChecksumWindow::ShowProgress);
    // A value of the old algorithm is cleared, and the widths are offered anew for the new one.
    connect(AlgorithmBox, &QComboBox::currentIndexChanged, this, [this] {
        ResultEdit->clear();
        ShowWidths();
    });
    // Fills the widths for the first algorithm, before any change signal has fired.
    ShowWidths();
}

ChecksumWindow::~ChecksumWindow()
{
    // Joining the worker here means it no longer touches the window's counters once the window is
    // gone.
    Stop(QString());
}

void ChecksumWindow::Open(std::int32_t from, std::int32_t to)
{
    // Only the first opening fills the fields and places the window; later openings keep what the
    // user typed.
    if (!m_opened) {
        FromEdit->setText(Address(from));
        ToEdit->setText(Address(to));
        StoreAtEdit->setText(Address(to));
        m_opened = true;
        if (parentWidget())
            PlaceBeside(*this, *parentWidget()->window());
    }
    // Rechecking would read the image beside a calculation, and tell it
    // that the image changed.
    if (!IsCalculating())
        m_guard.RecheckAll();
    show();
    raise();
    activateWindow();
}

const CalculatorAlgorithm& ChecksumWindow::ChosenAlgorithm() const
{
    // The box's data holds the names added from CalculatorAlgorithms, which this looks up again.
    return *CalculatorAlgorithmNamed(AlgorithmBox->currentData().toString());
}

void ChecksumWindow::ShowWidths()
{
    const CalculatorAlgorithm& algorithm = ChosenAlgorithm();
    // A digest offers only its own width; other algorithms offer 1, 2 or 4 bytes.
    const QList<int> widths = algorithm.IsDigest() ? QList<int>{algorithm.Width} : QList<int>{1, 2, 4};
    WidthBox->clear();
    for (const int width : widths)
        WidthBox->addItem(CountText(width, tr("%1 byte"), tr("%1 bytes")), width);
    // Preselects the algorithm's width capped at the last offered one: width 2 selects 2 bytes,
    // width 8 falls to 4 bytes, and a digest selects its only entry.
    WidthBox->setCurrentIndex(static_cast<int>(widths.indexOf(std::min(algorithm.Width, widths.constLast()))));
    // A digest's bytes have one order only.
    ByteOrderBox->setEnabled(!algorithm.IsDigest());
}

void ChecksumWindow::ShowStructures()
{
    // The row chosen before the rebuild is kept if it still exists, else the first row is chosen.
    const int current = StructureList->currentIndex().row();
    const std::vector<ChecksumWatch::Entry>& entries = m_guard.Watch().Entries();
    {
        // Blocking keeps clear and the new rows from firing currentItemChanged, which would call
        // back into this method.
        const QSignalBlocker quiet(StructureList);
        StructureList->clear();
        for (const ChecksumWatch::Entry& entry : entries)
            new QTreeWidgetItem(StructureList, {StructureText(entry.Structure), StateText(entry)});
        if (entries.empty())
            new QTreeWidgetItem(StructureList, {tr("No option ROM or U-Boot image recognised.")});
        if (current >= 0 && current < static_cast<int>(entries.size()))
            StructureList->setCurrentItem(StructureList->topLevelItem(current));
        else if (!entries.empty())
            StructureList->setCurrentItem(StructureList->topLevelItem(0));
    }
    const int chosen = StructureList->currentIndex().row();
    // Fix is offered only for a real entry whose checksum is not valid now.
    FixButton->setEnabled(chosen >= 0 && chosen < static_cast<int>(entries.size())
                          && !entries[static_cast<std::size_t>(chosen)].ValidNow());
}

void ChecksumWindow::FixClick()
{
    const int chosen = StructureList->currentIndex().row();
    // The row is checked against the entries again, since the placeholder row or no row may be
    // current.
    if (chosen >= 0 && chosen < static_cast<int>(m_guard.Watch().Entries().size()))
        m_guard.Fix(static_cast<std::size_t>(chosen));
}

std::optional<ByteSpan> ChecksumWindow::TypedRange()
{
    if (!m_state.ImageStream)
        return std::nullopt;
    const std::int32_t from = ParseHexAddress(FromEdit->text().toStdString());
    const std::int32_t to = ParseHexAddress(ToEdit->text().toStdString());
    QString error;
    // An image whose size cannot be read is taken as 0 bytes long when the range is checked.
    const auto range = CalculatorRange(from, to, m_state.ImageStream->Size().value_or(0), &error);
    if (!range)
        m_dialogs.ShowWarning(error);
    return range;
}

void ChecksumWindow::ComputeClick()
{
    ResultEdit->clear();
    const auto range = TypedRange();
    if (!range)
        return;
    const CalculatorAlgorithm& algorithm = ChosenAlgorithm();
    Start(
        [algorithm, range = *range, unreadable = tr("The image cannot be read.")](const ImageStream& image,
                                                                                 const CopyProgress& progress) {
            // Calculated pairs the value with the message shown when there is no value.
            return Calculated{Calculate(image, algorithm, range, std::nullopt, progress), unreadable};
        },
        [this](const QByteArray& value) { ResultEdit->setText(ValueText(value)); });
}

void ChecksumWindow::StoreClick()
{
    const auto range = TypedRange();
    if (!range)
        return;
    const CalculatorAlgorithm& algorithm = ChosenAlgorithm();
    const StoreRequest request{ParseHexAddress(StoreAtEdit->text().toStdString()), WidthBox->currentData().toInt(),
                               ByteOrderBox->currentData().toBool()};
    Start(
        [algorithm, range = *range, request](const ImageStream& image, const CopyProgress& progress) {
            Calculated calculated;
            // Unlike Compute, the error text comes from PlanStore through calculated.Error.
            calculated.Value = PlanStore(image, algorithm, range, request, &calculated.Error, progress);
            return calculated;
        },
        [this, title = algorithm.Title, at = request.At](const QByteArray& bytes) {
            const auto data =
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
            // On a failed write the value field is left as it was.
            if (!m_write(at, data, tr("Store %1 at %2").arg(title, Address(at)))) {
                m_dialogs.ShowWarning(WriteFailureWarning(*m_state.ImageStream, tr("Can not write.")));
                return;
            }
            ResultEdit->setText(ValueText(bytes));
        });
}

void ChecksumWindow::CancelClick()
{
    Stop(tr("Cancelled."));
}

void ChecksumWindow::Start(Calculation calculation, Finish finish)
{
    // Only one calculation runs at a time: a running one is cancelled first, without a status
    // text.
    Stop(QString());
    // The worker reads through this shared stream, released in Finished or Stop, not through the
    // editor's stream.
    m_reading = m_state.ImageStream->ShareForReading();
    if (!m_reading) {
        m_dialogs.ShowWarning(tr("The image cannot be read."));
        return;
    }
    m_finish = std::move(finish);
    // The worker writes these counts and the timer reads them; resetting them keeps a new run's
    // bar from starting at the last run's counts.
    m_done = 0;
    m_total = 0;
    // Each run gets a new generation number, which its result must still match in Finished.
    const int generation = ++m_generation;
    const ImageStream* image = m_reading.get();
    m_calculation = std::jthread([this, image, generation, calculation = std::move(calculation)](std::stop_token stop) {
        Calculated calculated = calculation(*image, [this, stop](std::int64_t done, std::int64_t total) {
            m_done = done;
            m_total = total;
            // The callback records the counts for ShowProgress and returns false once Stop has
            // requested a stop.
            return !stop.stop_requested();
        });
        // Back on the window's thread; the window joins this thread before it goes.
        QMetaObject::invokeMethod(
            this, [this, generation, calculated = std::move(calculated)]() mutable { Finished(generation, std::move(calculated)); },
            Qt::QueuedConnection);
    });
    // The elapsed time decides when the progress bar and Cancel button appear.
    m_running.start();
    m_progressTimer.start();
    Status->clear();
    ShowCalculating(true);
}

void ChecksumWindow::Finished(int generation, Calculated calculated)
{
    if (generation != m_generation)
        return;
    // The worker has already posted its result, so joining here waits at most for its last steps.
    m_calculation.join();
    m_reading.reset();
    m_progressTimer.stop();
    ShowCalculating(false);
    // The finish callback is taken out first, so it is cleared even when the result is an error.
    const Finish finish = std::exchange(m_finish, {});
    if (!calculated.Value) {
        m_dialogs.ShowWarning(calculated.Error);
        return;
    }
    finish(*calculated.Value);
}

void ChecksumWindow::Stop(const QString& why)
{
    // When no calculation runs, Stop does nothing and leaves the status text unchanged.
    if (!IsCalculating())
        return;
    // Its result, still on its way, is dropped.
    ++m_generation;
    m_calculation.request_stop();
    // Joined before the stream is released, so the worker never reads a released stream.
    m_calculation.join();
    m_reading.reset();
    m_finish = {};
    m_progressTimer.stop();
    ShowCalculating(false);
    Status->setText(why);
}

void ChecksumWindow::ShowProgress()
{
    const std::int64_t total = m_total;
    // The total is copied once so the check and the division use the same value; 1000 of 4000
    // bytes done sets the bar to 1000 * 1000 / 4000 = 250 steps.
    if (total > 0)
        Progress->setValue(static_cast<int>(m_done * ProgressSteps / total));
    // Runs that end sooner never show the bar or the Cancel button.
    if (m_running.elapsed() >= QuietMs) {
        Progress->setVisible(true);
        CancelButton->setVisible(true);
    }
}

void ChecksumWindow::ShowCalculating(bool calculating)
{
    ComputeButton->setEnabled(!calculating);
    StoreButton->setEnabled(!calculating);
    // Resetting to 0 here means each new run starts with an empty bar.
    Progress->setValue(0);
    // Shown only once the calculation has taken a while.
    if (!calculating) {
        Progress->setVisible(false);
        CancelButton->setVisible(false);
    }
}

} // namespace kavrel
