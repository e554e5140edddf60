#pragma once

#include "ui/sheetdialog.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace kavrel {

// What the user sees of one long copy while it runs.
class Progress {
public:
    virtual ~Progress() = default;
    // `done` of `total` bytes are copied; false once the user asked to stop.
    virtual bool Report(std::int64_t done, std::int64_t total) = 0;
};

// Every question and message the editor puts to the user goes through here,
// so tests can answer them without a person.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The open dialog shared by Open and Merge Block. It starts from the
    // last name chosen (or in a folder) and accepts any typed name, also of
    // a missing file. Titled `title`, or "Open" when that is empty.
    virtual std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& lastName,
                                                  const QString& title = {}) = 0;
    // The save dialog; an existing file is replaced without asking.
    virtual std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& lastName) = 0;
    // The same two for a font sheet: PNG pictures listed first, any file a
    // choice away, and a saved name without a suffix gets ".png".
    virtual std::optional<QString> ChooseSheetToImport(QWidget* parent, const QString& lastName) = 0;
    virtual std::optional<QString> ChooseSheetToExport(QWidget* parent, const QString& lastName) = 0;
    // The save dialog for a font file: its format's files listed first, and
    // a name without a suffix gets the format's.
    virtual std::optional<QString> ChooseFontToExport(QWidget* parent, const QString& lastName, FontFormat format) = 0;
    // A modal question for an address, titled `title`, starting from
    // `initial`; empty when cancelled.
    virtual std::optional<QString> AskAddress(QWidget* parent, const QString& title, const QString& initial) = 0;
    // A modal "Warning" box with one "OK" button.
    virtual void ShowWarning(const QString& text) = 0;
    // A modal question with "Yes" and "No"; true for "Yes". Esc answers "No".
    virtual bool Confirm(const QString& text) = 0;
    // A modal question with one button for each of `buttons`, the first the
    // default; returns the index of the one pressed. Esc presses the last.
    virtual int Ask(const QString& text, const QStringList& buttons) = 0;
    // The report of an error no command catches, captioned with the
    // application's title.
    virtual void ShowErrorReport(const QString& text) = 0;
    // The font sheet's glyph count, columns and scale.
    virtual std::optional<SheetChoice> ChooseSheetLayout(QWidget* parent, const QString& title,
                                                         const SheetChoice& initial) = 0;
    // A progress dialog with Cancel for a copy described by `text`. It
    // appears only once the copy has taken half a second, and goes when
    // the returned object goes.
    virtual std::unique_ptr<Progress> ShowProgress(QWidget* parent, const QString& text) = 0;
};

// The real dialogs: Qt's file dialogs and message boxes.
class QtDialogs : public Dialogs {
public:
    std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& lastName, const QString& title) override;
    std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& lastName) override;
    std::optional<QString> ChooseSheetToImport(QWidget* parent, const QString& lastName) override;
    std::optional<QString> ChooseSheetToExport(QWidget* parent, const QString& lastName) override;
    std::optional<QString> ChooseFontToExport(QWidget* parent, const QString& lastName, FontFormat format) override;
    std::optional<QString> AskAddress(QWidget* parent, const QString& title, const QString& initial) override;
    void ShowWarning(const QString& text) override;
    bool Confirm(const QString& text) override;
    int Ask(const QString& text, const QStringList& buttons) override;
    void ShowErrorReport(const QString& text) override;
    std::optional<SheetChoice> ChooseSheetLayout(QWidget* parent, const QString& title,
                                                 const SheetChoice& initial) override;
    std::unique_ptr<Progress> ShowProgress(QWidget* parent, const QString& text) override;
};

// The error report's text: a full stop is added when the last character
// sorts after ".".
QString ErrorReportText(const QString& text);

} // namespace kavrel
