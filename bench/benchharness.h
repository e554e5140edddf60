#pragma once

#include "paintcounter.h"
#include "syscallcounter.h"
#include "support/scripteddialogs.h"
#include "ui/kavrelfont.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <vector>

namespace kavrel {

// One test image: a label for the report, its size, and whether it is made
// sparse (only the region the editor shows by default holds bytes).
struct ImageSpec {
    const char* Label;
    std::int64_t Bytes;
    bool Sparse;
    QString Path;
};

// The views whose repaints are counted, as bits of a mask.
enum WatchedWidget : unsigned {
    MemoryViewWidget = 1u << 0,
    PreviewWidget = 1u << 1,
    GridWidget = 1u << 2,
    ReadoutWidget = 1u << 3, // Label2, the grid's pointer read-out
};
inline constexpr int WatchedWidgetCount = 4;

// Everything the benchmarks drive: the images and block files in a
// temporary folder (gone when the harness goes), and the shown main window
// with scripted dialogs.
class BenchHarness {
public:
    // The window's own default field texts.
    static constexpr const char* DefaultPage = "00060F00";
    static constexpr const char* DefaultFrom = "0005D3C8";
    static constexpr const char* DefaultTo = "0005F90C";
    static constexpr std::int64_t BlockBytes = 0x5F90C - 0x5D3C8;

    BenchHarness();
    ~BenchHarness();

    // Empty when every file and the window are ready, else what failed.
    QString Error() const { return m_error; }

    // The images every command is measured on, smallest first.
    std::vector<ImageSpec>& Images() { return m_images; }
    // An image that ends before the default page, only for the peak memory
    // figures: those need no bytes to show.
    const ImageSpec& TinyImage() const { return m_tinyImage; }
    QString MergeSource() const { return m_mergeSource; }
    QString SaveTarget() const { return m_saveTarget; }
    QString ScratchFile() const { return m_scratchFile; }

    TForm1& Form() { return *m_form; }
    ScriptedDialogs& Dialogs() { return m_dialogs; }
    const SyscallCounter& Syscalls() const { return m_syscalls; }
    std::uint64_t Paints(int widgetIndex) const { return m_paints->Count(widgetIndex); }

    // Defaults of geometry and fields, then Open of `image`, all repainted.
    void Prepare(const ImageSpec& image);
    // Page and glyph back at the default address, for commands that move them.
    void ReturnToDefaultAddress();
    // Delivers what the last command asked to be repainted.
    static void ProcessPendingEvents();
    // Closes the window and its image, so that other processes can open it.
    void CloseWindow();

private:
    bool CreateImage(const ImageSpec& image);
    bool CreateFileWithBytes(const QString& path, std::int64_t bytes);

    QTemporaryDir m_folder;
    std::vector<ImageSpec> m_images;
    ImageSpec m_tinyImage{"64KiB", std::int64_t{64} << 10, false, {}};
    QString m_mergeSource;
    QString m_saveTarget;
    QString m_scratchFile;
    QString m_error;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<PaintCounter> m_paints;
    SyscallCounter m_syscalls;
};

} // namespace kavrel
