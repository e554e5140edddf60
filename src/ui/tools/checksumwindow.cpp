#include "ui/tools/checksumwindow.h"

#include "core/glyphs/hexaddress.h"
#include "pictures/checksumtexts.h"
#include "pictures/counttext.h"
#include "ui/checksumguard.h"
#include "ui/dialogs.h"
#include "ui/imagewarnings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kavrel {

namespace {

QString Address(std::int64_t offset)
{
    return QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(offset)));
}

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
    , m_guard(guard)
    , m_dialogs(dialogs)
    , m_write(std::move(write))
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
    ByteOrderBox->addItem(tr("Little-endian"), false);
    ByteOrderBox->addItem(tr("Big-endian"), true);
    StoreButton = MakeButton(tr("Store"), this);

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

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(structures, 1);
    layout->addWidget(calculator);

    connect(&m_guard, &ChecksumGuard::Changed, this, &ChecksumWindow::ShowStructures);
    connect(StructureList, &QTreeWidget::currentItemChanged, this, [this] { ShowStructures(); });
    connect(FixButton, &QPushButton::clicked, this, &ChecksumWindow::FixClick);
    connect(ComputeButton, &QPushButton::clicked, this, &ChecksumWindow::ComputeClick);
    connect(StoreButton, &QPushButton::clicked, this, &ChecksumWindow::StoreClick);
    connect(AlgorithmBox, &QComboBox::currentIndexChanged, this, [this] {
        ResultEdit->clear();
        ShowWidths();
    });
    ShowWidths();
}

void ChecksumWindow::Open(std::int32_t from, std::int32_t to)
{
    if (!m_opened) {
        FromEdit->setText(Address(from));
        ToEdit->setText(Address(to));
        StoreAtEdit->setText(Address(to));
        m_opened = true;
    }
    m_guard.RecheckAll();
    show();
    raise();
    activateWindow();
}

const CalculatorAlgorithm& ChecksumWindow::ChosenAlgorithm() const
{
    return *CalculatorAlgorithmNamed(AlgorithmBox->currentData().toString());
}

void ChecksumWindow::ShowWidths()
{
    const CalculatorAlgorithm& algorithm = ChosenAlgorithm();
    const QList<int> widths = algorithm.IsDigest() ? QList<int>{algorithm.Width} : QList<int>{1, 2, 4};
    WidthBox->clear();
    for (const int width : widths)
        WidthBox->addItem(CountText(width, tr("%1 byte"), tr("%1 bytes")), width);
    WidthBox->setCurrentIndex(static_cast<int>(widths.indexOf(std::min(algorithm.Width, widths.constLast()))));
    // A digest's bytes have one order only.
    ByteOrderBox->setEnabled(!algorithm.IsDigest());
}

void ChecksumWindow::ShowStructures()
{
    const int current = StructureList->currentIndex().row();
    const std::vector<ChecksumWatch::Entry>& entries = m_guard.Watch().Entries();
    {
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
    FixButton->setEnabled(chosen >= 0 && chosen < static_cast<int>(entries.size())
                          && !entries[static_cast<std::size_t>(chosen)].ValidNow());
}

void ChecksumWindow::FixClick()
{
    const int chosen = StructureList->currentIndex().row();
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
    const auto value = Calculate(*m_state.ImageStream, ChosenAlgorithm(), *range);
    if (!value) {
        m_dialogs.ShowWarning(tr("The image cannot be read."));
        return;
    }
    ResultEdit->setText(ValueText(*value));
}

void ChecksumWindow::StoreClick()
{
    const auto range = TypedRange();
    if (!range)
        return;
    const CalculatorAlgorithm& algorithm = ChosenAlgorithm();
    const StoreRequest request{ParseHexAddress(StoreAtEdit->text().toStdString()), WidthBox->currentData().toInt(),
                               ByteOrderBox->currentData().toBool()};
    QString error;
    const auto bytes = PlanStore(*m_state.ImageStream, algorithm, *range, request, &error);
    if (!bytes) {
        m_dialogs.ShowWarning(error);
        return;
    }
    const auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes->constData()), static_cast<std::size_t>(bytes->size()));
    if (!m_write(request.At, data, tr("Store %1 at %2").arg(algorithm.Title, Address(request.At)))) {
        m_dialogs.ShowWarning(WriteFailureWarning(*m_state.ImageStream, tr("Can not write.")));
        return;
    }
    ResultEdit->setText(ValueText(*bytes));
}

} // namespace kavrel
