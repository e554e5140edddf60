/*
 * Runs a font scan over a given image stream on a jthread and lists the fonts it finds in a table.
 * Scan stops any earlier scan, takes a new generation number and starts the thread; the thread
 * stores its done and total counts in atomics, which a timer turns into the progress bar, and at
 * the end queues Finish onto the window's thread with its generation. Finish joins the thread,
 * fills the table and emits ScanFinished, and choosing a row emits FontChosen. Stop must run
 * before the stream is replaced or reset, since the thread reads it through a raw pointer.
 */
#include "ui/tools/fontfinderwindow.h"

#include "core/glyphs/glyphmodel.h"
#include "core/glyphs/hexaddress.h"
#include "core/image/imagestream.h"
#include "pictures/counttext.h"
#include "ui/toolwindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kavrel {

namespace {

// The bar counts in thousandths of the scan, so done over total maps onto 0 to 1000.
constexpr int ProgressSteps = 1000;
// How often, in milliseconds, the timer copies the atomic counts into the bar while a scan runs.
constexpr int ProgressIntervalMs = 50;

// Table columns in display order; the picture is last so the stretched last section holds it, and
// ColumnCount sizes the table to the seven header labels.
enum Column { OffsetColumn, LayoutColumn, WidthColumn, HeightColumn, GlyphsColumn, ScoreColumn, PictureColumn, ColumnCount };

} // namespace

FontFinderWindow::FontFinderWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FontFinder"));
    setWindowTitle(tr("Find Fonts"));
    Status = new QLabel(this);
    Status->setWordWrap(true);
    Progress = new QProgressBar(this);
    Progress->setRange(0, ProgressSteps);
    CancelButton = new QPushButton(tr("Ca&ncel"), this);
    CancelButton->setEnabled(false);
    Results = new QTableWidget(0, ColumnCount, this);
    Results->setHorizontalHeaderLabels({tr("Offset"), tr("Layout"), tr("Width"), tr("Height"), tr("Glyphs"), tr("Score"), tr("First glyphs")});
    Results->setSelectionBehavior(QAbstractItemView::SelectRows);
    Results->setSelectionMode(QAbstractItemView::SingleSelection);
    Results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Results->verticalHeader()->hide();
    Results->horizontalHeader()->setStretchLastSection(true);

    auto* bar = new QHBoxLayout;
    bar->addWidget(Progress, 1);
    bar->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Status);
    layout->addLayout(bar);
    layout->addWidget(Results, 1);
    CloseButton = AddCloseControls(*this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);
    resize(560, 360);

    connect(CancelButton, &QPushButton::clicked, this, &FontFinderWindow::Cancel);
    // Both a click and an activation of any cell choose that cell's row.
    connect(Results, &QTableWidget::cellClicked, this, [this](int row, int) { ChooseRow(row); });
    connect(Results, &QTableWidget::cellActivated, this, [this](int row, int) { ChooseRow(row); });
    m_progressTimer.setInterval(ProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &FontFinderWindow::ShowProgress);
}

FontFinderWindow::~FontFinderWindow()
{
    // Joins a running scan so the thread does not outlive the window and stream it uses.
    Stop();
}

void FontFinderWindow::Scan(std::unique_ptr<ImageStream> image)
{
    // Must come first: the running thread reads the old stream through a raw pointer, so it is
    // joined before m_image is replaced.
    Stop();
    m_image = std::move(image);
    m_fonts.clear();
    Results->setRowCount(0);
    // With total back at 0, ShowProgress draws nothing of the old scan until the new one reports.
    m_done = 0;
    m_total = 0;
    Progress->setValue(0);
    // A null stream starts no thread and emits no ScanFinished; the Cancel button stays disabled.
    if (!m_image) {
        Status->setText(tr("The image cannot be read."));
        return;
    }
    Status->setText(tr("Scanning..."));
    CancelButton->setEnabled(true);
    // The thread gets the raw stream, which stays valid because Scan, Clear and the destructor all
    // join the thread before m_image changes.
    ImageStream* stream = m_image.get();
    // Each scan gets a new number; Finish ignores a queued result whose number no longer matches,
    // such as one from a scan Stop ended before this one.
    const int generation = ++m_generation;
    m_scan = std::jthread([this, stream, generation](std::stop_token stop) {
        // This callback runs on the scan thread and only stores into the atomics, which the timer
        // reads on the window's thread.
        FontScanResult result = FontScanner::Scan(*stream, stop, [this](std::int64_t done, std::int64_t total) {
            m_total = total;
            m_done = done;
        });
        // Back on the window's thread; dropped if the window has gone.
        QMetaObject::invokeMethod(this, [this, generation, result = std::move(result)]() mutable { Finish(generation, std::move(result)); },
                                  Qt::QueuedConnection);
    });
    m_progressTimer.start();
}

void FontFinderWindow::Clear()
{
    // Joined first so the thread never reads a stream that is being reset.
    Stop();
    // The stream shares the editor's open file and so its lock.
    m_image.reset();
    m_fonts.clear();
    Results->setRowCount(0);
    Progress->setValue(0);
    Status->clear();
}

void FontFinderWindow::Cancel()
{
    // Only asks the scan to stop, without joining, so the window stays responsive; the generation
    // is kept, so the scan's result still arrives through Finish, which joins and shows its
    // outcome.
    m_scan.request_stop();
    CancelButton->setEnabled(false);
    Status->setText(tr("Cancelling..."));
}

void FontFinderWindow::Stop()
{
    // joinable is false before any scan and after a join, so a second Stop leaves the thread alone
    // and only resets the timer and button.
    if (m_scan.joinable()) {
        m_scan.request_stop();
        m_scan.join();
    }
    m_progressTimer.stop();
    CancelButton->setEnabled(false);
}

void FontFinderWindow::ShowProgress()
{
    // Total is read once so the check and the division use the same value, and 0 is skipped to
    // avoid dividing by it. Example: done 250 of 1000 gives 250 * 1000 / 1000 = 250 steps, a
    // quarter of the bar.
    const std::int64_t total = m_total;
    if (total > 0)
        Progress->setValue(static_cast<int>(m_done * ProgressSteps / total));
}

void FontFinderWindow::Finish(int generation, FontScanResult result)
{
    // A result queued by a scan that was stopped and replaced since is dropped here.
    if (generation != m_generation)
        return;
    // Queuing this call is the thread's last act, so the join waits only for it to exit.
    if (m_scan.joinable())
        m_scan.join();
    m_progressTimer.stop();
    CancelButton->setEnabled(false);
    switch (result.Outcome) {
    case FontScanOutcome::Finished:
        // Snaps the bar to full, since the timer may have last drawn an earlier fraction.
        Progress->setValue(ProgressSteps);
        m_fonts = std::move(result.Fonts);
        Status->setText(m_fonts.empty() ? tr("No fonts found: nothing in this image looks like 1-bit glyphs %1 to %2 rows high. "
                                             "A font may still be in it compressed or stored another way; "
                                             "look through the Memory View.")
                                              .arg(MinimumHeight)
                                              .arg(MaximumHeight)
                                        : CountText(static_cast<std::int64_t>(m_fonts.size()), tr("%1 font found."), tr("%1 fonts found.")));
        FillResults();
        break;
    case FontScanOutcome::Cancelled:
        Status->setText(tr("Cancelled."));
        break;
    case FontScanOutcome::ReadFailed:
        Status->setText(tr("The image could not be read."));
        break;
    }
    // Emitted for every outcome of the current scan, including a cancel or a failed read.
    emit ScanFinished();
}

void FontFinderWindow::FillResults()
{
    // One row per found font, in the order the scanner returned them.
    Results->setRowCount(static_cast<int>(m_fonts.size()));
    for (int row = 0; row < Results->rowCount(); ++row) {
        const FoundFont& font = m_fonts[static_cast<std::size_t>(row)];
        const QStringList texts{
            QString::fromStdString(FormatImageOffset(font.Offset)),
            QLatin1String(LayoutName(font.Geometry.Layout)),
            QString::number(SettingsFor(font.Geometry).WidthPixels),
            QString::number(SettingsFor(font.Geometry).Height),
            QString::number(font.Glyphs),
            QString::number(font.Score, 'f', 2),
        };
        // The six text columns first; the picture goes into PictureColumn as a decoration rather
        // than text.
        for (int column = 0; column < texts.size(); ++column)
            Results->setItem(row, column, new QTableWidgetItem(texts[column]));
        auto* picture = new QTableWidgetItem;
        picture->setData(Qt::DecorationRole, FirstGlyphs(font));
        Results->setItem(row, PictureColumn, picture);
    }
    Results->resizeColumnsToContents();
    Results->resizeRowsToContents();
}

// The first glyphs as the preview draws them, black on white at true size.
QPixmap FontFinderWindow::FirstGlyphs(const FoundFont& font) const
{
    const GlyphGeometry& geometry = font.Geometry;
    // At most PictureGlyphs glyphs, fewer when the font has fewer. Each takes WidthPixels + 1
    // columns, the extra one a white gap: eight 8-pixel glyphs make a 72-pixel-wide picture.
    const int glyphs = static_cast<int>(std::min<std::int64_t>(PictureGlyphs, font.Glyphs));
    QImage picture(glyphs * (geometry.WidthPixels() + 1), geometry.Height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(geometry.ByteCount()));
    for (int glyph = 0; glyph < glyphs; ++glyph) {
        // Glyph n starts n * ByteCount bytes after the font's offset; a failed read stops drawing
        // and leaves the rest of the picture white.
        if (!m_image->Read(font.Offset + std::int64_t{glyph} * geometry.ByteCount(), bytes))
            break;
        const GlyphBitmap bitmap = DecodeGlyph(geometry, bytes);
        for (int y = 0; y < bitmap.Height(); ++y) {
            for (int x = 0; x < bitmap.Width(); ++x) {
                // Only set pixels are painted, black on the white fill.
                if (bitmap.Pixel(x, y))
                    picture.setPixel(glyph * (geometry.WidthPixels() + 1) + x, y, qRgb(0, 0, 0));
            }
        }
    }
    return QPixmap::fromImage(picture);
}

void FontFinderWindow::ChooseRow(int row)
{
    // Row indexes outside the list, such as -1, choose nothing.
    if (row < 0 || row >= static_cast<int>(m_fonts.size()))
        return;
    const FoundFont& font = m_fonts[static_cast<std::size_t>(row)];
    // The editor's addresses are signed 32-bit offsets.
    if (font.Offset > INT32_MAX) {
        Status->setText(tr("This font lies beyond the first 2 GiB, which the editor cannot address."));
        return;
    }
    // Only fonts within signed 32-bit offsets reach the main window.
    emit FontChosen(font);
}

void FontFinderWindow::closeEvent(QCloseEvent* event)
{
    // Closing forgets the scan, stream and results as Clear does, so none of them outlives the
    // window's visibility.
    Clear();
    event->accept();
}

} // namespace kavrel
