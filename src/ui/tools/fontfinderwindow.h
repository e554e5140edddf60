#pragma once

#include "core/finder/fontscan.h"

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace kavrel {

class ImageStream;

// Tools > Find Fonts...: scans an image on a thread of its own, so the
// editor stays usable, and lists what it finds with a picture of the first
// glyphs. Choosing a row asks the main window to show that font. It reads
// the image only through the stream it is given, never the editor's.
class FontFinderWindow : public QWidget {
    Q_OBJECT
public:
    explicit FontFinderWindow(QWidget* parent = nullptr);
    ~FontFinderWindow() override;

    // Stops a running scan, then scans `image` from the start.
    void Scan(std::unique_ptr<ImageStream> image);
    // Stops a running scan and forgets the image and its results: they
    // belong to a file the editor no longer has open.
    void Clear();
    bool IsScanning() const { return m_scan.joinable(); }
    const std::vector<FoundFont>& Fonts() const { return m_fonts; }

    QLabel* Status = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* CancelButton = nullptr;
    QTableWidget* Results = nullptr;
    QPushButton* CloseButton = nullptr;

    // Glyphs shown in the picture column.
    static constexpr int PictureGlyphs = 8;

signals:
    void FontChosen(const kavrel::FoundFont& font);
    void ScanFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Cancel();
    void Stop();
    void ShowProgress();
    void Finish(int generation, FontScanResult result);
    void FillResults();
    QPixmap FirstGlyphs(const FoundFont& font) const;
    void ChooseRow(int row);

    std::unique_ptr<ImageStream> m_image;
    std::jthread m_scan;
    std::atomic<std::int64_t> m_done = 0;
    std::atomic<std::int64_t> m_total = 0;
    QTimer m_progressTimer;
    std::vector<FoundFont> m_fonts;
    // Tells the result of the current scan from one stopped before it.
    int m_generation = 0;
};

} // namespace kavrel
