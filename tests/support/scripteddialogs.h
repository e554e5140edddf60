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
    QStringList Warnings;
    // Answers to Confirm; an empty script answers "No".
    QQueue<bool> ConfirmAnswers;
    QStringList Questions;
    QStringList ErrorReports;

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
    void ShowWarning(const QString& text) override { Warnings.append(text); }
    bool Confirm(const QString& text) override
    {
        Questions.append(text);
        return !ConfirmAnswers.isEmpty() && ConfirmAnswers.dequeue();
    }
    void ShowErrorReport(const QString& text) override { ErrorReports.append(text); }
};

} // namespace kavrel
