#pragma once

#include "ui/dialogs.h"

#include <QQueue>
#include <QStringList>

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
    // The same for the sheet's own dialogs, answered from the queues above.
    QStringList SheetOpenStartNames;
    QStringList SheetSaveStartNames;
    QStringList Warnings;
    // Answers to Confirm; an empty script answers "No".
    QQueue<bool> ConfirmAnswers;
    QStringList Questions;
    QStringList ErrorReports;
    // Sheet dialog: answers, and the titles and choices it was shown with.
    QQueue<std::optional<SheetChoice>> SheetAnswers;
    QStringList SheetTitles;
    QList<SheetChoice> SheetInitials;

    std::optional<QString> ChooseOpenFile(QWidget*, const QString& lastName) override
    {
        OpenStartNames.append(lastName);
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
    void ShowWarning(const QString& text) override { Warnings.append(text); }
    bool Confirm(const QString& text) override
    {
        Questions.append(text);
        return !ConfirmAnswers.isEmpty() && ConfirmAnswers.dequeue();
    }
    void ShowErrorReport(const QString& text) override { ErrorReports.append(text); }
    std::optional<SheetChoice> ChooseSheetLayout(QWidget*, const QString& title, const SheetChoice& initial) override
    {
        SheetTitles.append(title);
        SheetInitials.append(initial);
        return SheetAnswers.isEmpty() ? std::nullopt : SheetAnswers.dequeue();
    }
};

} // namespace kavrel
