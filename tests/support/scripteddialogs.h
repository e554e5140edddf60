#pragma once

#include "ui/dialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace kavrel {

// Stands in for the real dialogs: answers file questions from a script and
// records every message the editor shows. An empty script answers "cancel".
class ScriptedDialogs : public Dialogs {
public:
    QQueue<std::optional<QString>> OpenAnswers;
    QQueue<std::optional<QString>> SaveAnswers;
    // The last name each dialog was started from, as the editor passed it.
    QStringList OpenStartNames;
    QStringList SaveStartNames;
    // The title each open dialog had; empty for the plain "Open".
    QStringList OpenTitles;
    // The same for the sheet's own dialogs, answered from the queues above.
    QStringList SheetOpenStartNames;
    QStringList SheetSaveStartNames;
    QStringList FontSaveStartNames;
    QList<FontFormat> FontSaveFormats;
    QStringList Warnings;
    // Address questions as "title:initial", and their answers; an empty
    // script cancels.
    QStringList AddressQuestions;
    QQueue<std::optional<QString>> AddressAnswers;
    // Answers to Confirm; an empty script answers "No".
    QQueue<bool> ConfirmAnswers;
    QStringList Questions;
    // Answers to Ask, as button indices; an empty script presses the last
    // button (Esc). The texts and buttons each question was asked with.
    QQueue<int> AskAnswers;
    QStringList AskTexts;
    QList<QStringList> AskButtons;
    QStringList ErrorReports;
    // Sheet dialog: answers, and the titles and choices it was shown with.
    QQueue<std::optional<SheetChoice>> SheetAnswers;
    QStringList SheetTitles;
    QList<SheetChoice> SheetInitials;
    // The text of each progress shown, and every report to it, in order.
    QStringList ProgressTexts;
    QList<std::int64_t> ProgressReports;
    // The user presses Cancel at the first report of at least this many
    // bytes done; never when empty.
    std::optional<std::int64_t> CancelAt;

    std::optional<QString> ChooseOpenFile(QWidget*, const QString& lastName, const QString& title) override
    {
        OpenStartNames.append(lastName);
        OpenTitles.append(title);
        return OpenAnswers.isEmpty() ? std::nullopt : OpenAnswers.dequeue();
    }
    std::optional<QString> ChooseSaveFile(QWidget*, const QString& lastName) override
    {
        SaveStartNames.append(lastName);
        return SaveAnswers.isEmpty() ? std::nullopt : SaveAnswers.dequeue();
    }
    std::optional<QString> ChooseSheetToImport(QWidget*, const QString& lastName) override
    {
        SheetOpenStartNames.append(lastName);
        return OpenAnswers.isEmpty() ? std::nullopt : OpenAnswers.dequeue();
    }
    std::optional<QString> ChooseSheetToExport(QWidget*, const QString& lastName) override
    {
        SheetSaveStartNames.append(lastName);
        return SaveAnswers.isEmpty() ? std::nullopt : SaveAnswers.dequeue();
    }
    std::optional<QString> ChooseFontToExport(QWidget*, const QString& lastName, FontFormat format) override
    {
        FontSaveStartNames.append(lastName);
        FontSaveFormats.append(format);
        return SaveAnswers.isEmpty() ? std::nullopt : SaveAnswers.dequeue();
    }
    std::optional<QString> AskAddress(QWidget*, const QString& title, const QString& initial) override
    {
        AddressQuestions.append(title + QLatin1Char(':') + initial);
        return AddressAnswers.isEmpty() ? std::nullopt : AddressAnswers.dequeue();
    }
    void ShowWarning(const QString& text) override { Warnings.append(text); }
    bool Confirm(const QString& text) override
    {
        Questions.append(text);
        return !ConfirmAnswers.isEmpty() && ConfirmAnswers.dequeue();
    }
    int Ask(const QString& text, const QStringList& buttons) override
    {
        AskTexts.append(text);
        AskButtons.append(buttons);
        return AskAnswers.isEmpty() ? static_cast<int>(buttons.size()) - 1 : AskAnswers.dequeue();
    }
    void ShowErrorReport(const QString& text) override { ErrorReports.append(text); }
    std::optional<SheetChoice> ChooseSheetLayout(QWidget*, const QString& title, const SheetChoice& initial) override
    {
        SheetTitles.append(title);
        SheetInitials.append(initial);
        return SheetAnswers.isEmpty() ? std::nullopt : SheetAnswers.dequeue();
    }
    std::unique_ptr<Progress> ShowProgress(QWidget*, const QString& text) override
    {
        ProgressTexts.append(text);
        return std::make_unique<ScriptedProgress>(*this);
    }

private:
    class ScriptedProgress : public Progress {
    public:
        explicit ScriptedProgress(ScriptedDialogs& dialogs) : m_dialogs(dialogs) {}
        bool Report(std::int64_t done, std::int64_t) override
        {
            m_dialogs.ProgressReports.append(done);
            m_cancelled = m_cancelled || (m_dialogs.CancelAt && done >= *m_dialogs.CancelAt);
            return !m_cancelled;
        }

    private:
        ScriptedDialogs& m_dialogs;
        bool m_cancelled = false;
    };
};

} // namespace kavrel
