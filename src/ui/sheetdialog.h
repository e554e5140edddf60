#pragma once

#include "pictures/formats/fontfile.h"

#include <QDialog>

#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace kavrel {

// What the sheet dialog asks: how many glyphs, in how many columns, at
// which scale. MaxCount bounds the count (the glyphs up to the end of the
// image).
struct SheetChoice {
    int Count = 256;
    int MaxCount = 256;
    int Columns = 16;
    int Scale = 1;
    // Export: the format, a PNG sheet when empty, and the code of the first
    // glyph for a font file.
    bool OffersFormats = false;
    std::optional<FontFormat> Font{};
    std::int64_t FirstCode = 0;
    // A PNG sheet with each glyph's code and character above it.
    bool Labels = false;

    bool operator==(const SheetChoice&) const = default;
};

// The small dialog of the sheet export and import commands.
class SheetDialog : public QDialog {
    Q_OBJECT
public:
    SheetDialog(QWidget* parent, const QString& title, const SheetChoice& initial);

    SheetChoice Choice() const;

    QSpinBox* CountBox = nullptr;
    QSpinBox* ColumnsBox = nullptr;
    QSpinBox* ScaleBox = nullptr;
    // Shown when the choice offers formats.
    QComboBox* FormatBox = nullptr;
    QSpinBox* FirstCodeBox = nullptr;
    QCheckBox* LabelsBox = nullptr;

private:
    bool m_offersFormats = false;
};

} // namespace kavrel
