#include "benchharness.h"

#include "core/image/filedescriptor.h"
#include "core/image/imagestream.h"
#include "ui/radiogroup.h"
#include "views/imagecontrol.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace kavrel {

namespace {

// The bytes around the default page, glyph and block of a sparse image;
// wide enough for every command that moves the page between two returns to
// the default address.
constexpr std::int64_t DataStart = 0x50000;
constexpr std::int64_t DataEnd = 0x80000;

// Random bytes set about half of all pixels, so drawing costs what dense
// glyph data costs; a fixed seed keeps runs comparable.
std::vector<std::uint8_t> PatternBytes(std::int64_t count, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

std::string LocalPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

BenchHarness::BenchHarness()
{
    // The small image is the smallest power of two that holds the default
    // page (from 0x60F00 = 397056) and block (0x5D3C8 to 0x5F90C), so every
    // command sees real bytes on every image. On 64 KiB the views would
    // show only bytes past the end, Save Block would fail, and Merge Block
    // and a pixel set would grow the file.
    m_images = {
        {"512KiB", std::int64_t{512} << 10, false, {}},
        {"64MiB", std::int64_t{64} << 20, true, {}},
        {"2GiB", std::int64_t{2} << 30, true, {}},
    };
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder: %1").arg(m_folder.errorString());
        return;
    }
    for (ImageSpec* image : {&m_images[0], &m_images[1], &m_images[2], &m_tinyImage}) {
        image->Path = m_folder.filePath(QStringLiteral("image-%1.bin").arg(QLatin1String(image->Label)));
        if (!CreateImage(*image))
            return;
    }
    m_mergeSource = m_folder.filePath(QStringLiteral("merge-source.bin"));
    m_saveTarget = m_folder.filePath(QStringLiteral("saved-block.bin"));
    m_scratchFile = m_folder.filePath(QStringLiteral("bare-write.bin"));
    if (!CreateFileWithBytes(m_mergeSource, BlockBytes))
        return;
    if (!m_syscalls.IsAvailable()) {
        m_error = QStringLiteral("/proc/self/io cannot be read");
        return;
    }

    m_form = std::make_unique<TForm1>(m_dialogs);
    m_paints = std::make_unique<PaintCounter>(
        QList<QWidget*>{m_form->Image1, m_form->Image2, m_form->Image3, m_form->Label2});
    m_form->show();
    if (!QTest::qWaitForWindowExposed(m_form.get()))
        m_error = QStringLiteral("the main window was never exposed");
    ProcessPendingEvents();
}

BenchHarness::~BenchHarness() = default;

bool BenchHarness::CreateImage(const ImageSpec& image)
{
    const FileDescriptor file(::open(LocalPath(image.Path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.IsValid() || ::ftruncate(file.Get(), static_cast<off_t>(image.Bytes)) != 0) {
        m_error = QStringLiteral("cannot create %1").arg(image.Path);
        return false;
    }
    const std::int64_t start = image.Sparse ? DataStart : 0;
    const std::int64_t end = image.Sparse ? std::min(DataEnd, image.Bytes) : image.Bytes;
    const std::vector<std::uint8_t> bytes = PatternBytes(end - start, 1);
    if (!WriteFully(file.Get(), start, bytes)) {
        m_error = QStringLiteral("cannot write %1").arg(image.Path);
        return false;
    }
    return true;
}

bool BenchHarness::CreateFileWithBytes(const QString& path, std::int64_t bytes)
{
    const FileDescriptor file(::open(LocalPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.IsValid() || !WriteFully(file.Get(), 0, PatternBytes(bytes, 2))) {
        m_error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    return true;
}

void BenchHarness::Prepare(const ImageSpec& image)
{
    TForm1& form = *m_form;
    if (form.CheckBox1->isChecked())
        form.CheckBox1->click();
    form.RadioGroup1->SetItemIndex(0);
    form.RadioGroup2->SetItemIndex(1);
    form.Edit1->setText(QLatin1String(DefaultPage));
    form.Edit2->setText(QStringLiteral("36"));
    form.Edit3->setText(QLatin1String(DefaultFrom));
    form.Edit4->setText(QLatin1String(DefaultTo));
    m_dialogs.OpenAnswers.enqueue(image.Path);
    form.Button1->click();
    // The first cell chosen, as after a fresh start.
    form.Image1MouseMove(0, 0);
    form.Image1Click();
    ProcessPendingEvents();
    m_dialogs.Warnings.clear();
    m_dialogs.ErrorReports.clear();
}

void BenchHarness::ReturnToDefaultAddress()
{
    TForm1& form = *m_form;
    form.Edit1->setText(QLatin1String(DefaultPage));
    form.Button2Click();
    form.Image1MouseMove(0, 0);
    form.Image1Click();
    ProcessPendingEvents();
}

void BenchHarness::ProcessPendingEvents()
{
    QCoreApplication::processEvents();
}

void BenchHarness::CloseWindow()
{
    m_paints.reset();
    m_form.reset();
}

} // namespace kavrel
