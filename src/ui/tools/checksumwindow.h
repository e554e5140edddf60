#pragma once

#include "core/editorstate.h"
#include "pictures/checksumcalculator.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <thread>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace kavrel {

class ChecksumGuard;
class Dialogs;

// Tools > Checksums...: the open image's structures with the state of
// their checks, and a calculator over a range of bytes that can store its
// value at an address. Every write goes through the undo history. The
// calculator reads a stream of its own on a thread, so the editor stays
// usable; a long calculation shows its progress and can be cancelled, and
// one that a write or another image overtook is dropped. The controls are
// public so tests can drive them like a user.
class ChecksumWindow : public QWidget {
    Q_OBJECT
public:
    // Writes `bytes` at `offset` as one undo entry named `name` and redraws
    // the views; false when the write failed.
    using WriteBytes = std::function<bool(std::int64_t offset, std::span<const std::uint8_t> bytes, const QString& name)>;

    ChecksumWindow(const EditorState& state, ChecksumGuard& guard, Dialogs& dialogs, WriteBytes write,
                   QWidget* parent = nullptr);
    ~ChecksumWindow() override;

    // Shows the window; on its first opening the range is the main
    // window's From and To.
    void Open(std::int32_t from, std::int32_t to);

    QTreeWidget* StructureList = nullptr;
    QPushButton* FixButton = nullptr;
    QComboBox* AlgorithmBox = nullptr;
    QLineEdit* FromEdit = nullptr;
    QLineEdit* ToEdit = nullptr;
    QPushButton* ComputeButton = nullptr;
    QLineEdit* ResultEdit = nullptr;
    QLineEdit* StoreAtEdit = nullptr;
    QComboBox* WidthBox = nullptr;
    QComboBox* ByteOrderBox = nullptr;
    QPushButton* StoreButton = nullptr;
    // Shown while a calculation has run for a while.
    QProgressBar* Progress = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QLabel* Status = nullptr;

    bool IsCalculating() const { return m_calculation.joinable(); }

public slots:
    void ShowStructures();
    void FixClick();
    void ComputeClick();
    void StoreClick();
    void CancelClick();

private:
    // What a calculation on the thread gives: the value, or why there is none.
    struct Calculated {
        std::optional<QByteArray> Value;
        QString Error;
    };
    using Calculation = std::function<Calculated(const ImageStream& image, const CopyProgress& progress)>;
    using Finish = std::function<void(const QByteArray& value)>;

    const CalculatorAlgorithm& ChosenAlgorithm() const;
    // The range the fields give; empty after a warning.
    std::optional<ByteSpan> TypedRange();
    void ShowWidths();
    // Runs `calculation` on a stream of its own off the window's thread;
    // `finish` takes its value on the window's thread.
    void Start(Calculation calculation, Finish finish);
    void Finished(int generation, Calculated calculated);
    // Stops a running calculation and forgets it, saying why.
    void Stop(const QString& why);
    void ShowProgress();
    void ShowCalculating(bool calculating);

    const EditorState& m_state;
    WriteBytes m_write;
    ChecksumGuard& m_guard;
    Dialogs& m_dialogs;
    bool m_opened = false;

    std::unique_ptr<ImageStream> m_reading;
    std::jthread m_calculation;
    std::atomic<std::int64_t> m_done = 0;
    std::atomic<std::int64_t> m_total = 0;
    QTimer m_progressTimer;
    QElapsedTimer m_running;
    Finish m_finish;
    // Tells a finished calculation from the ones stopped since.
    int m_generation = 0;
};

} // namespace kavrel
