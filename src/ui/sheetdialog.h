#pragma once

#include <QDialog>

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
};

} // namespace kavrel
