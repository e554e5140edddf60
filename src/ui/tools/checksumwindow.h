#pragma once

#include "core/editorstate.h"
#include "pictures/checksumcalculator.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace kavrel {

class ChecksumGuard;
class Dialogs;

// Tools > Checksums...: the open image's structures with the state of
// their checks, and a calculator over a range of bytes that can store its
// value at an address. Every write goes through the undo history. The
// controls are public so tests can drive them like a user.
class ChecksumWindow : public QWidget {
    Q_OBJECT
public:
    // Writes `bytes` at `offset` as one undo entry named `name` and redraws
    // the views; false when the write failed.
    using WriteBytes = std::function<bool(std::int64_t offset, std::span<const std::uint8_t> bytes, const QString& name)>;

    ChecksumWindow(const EditorState& state, ChecksumGuard& guard, Dialogs& dialogs, WriteBytes write,
                   QWidget* parent = nullptr);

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

public slots:
    void ShowStructures();
    void FixClick();
    void ComputeClick();
    void StoreClick();

private:
    const CalculatorAlgorithm& ChosenAlgorithm() const;
    // The range the fields give; empty after a warning.
    std::optional<ByteSpan> TypedRange();
    void ShowWidths();

    const EditorState& m_state;
    WriteBytes m_write;
    ChecksumGuard& m_guard;
    Dialogs& m_dialogs;
    bool m_opened = false;
};

} // namespace kavrel
