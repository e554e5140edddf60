#pragma once

#include <QObject>

class QAction;
class QWidget;

namespace kavrel {

class UndoHistory;

// Undo, Redo and Revert to Opened as actions of the main window, for its
// Edit and File menus and its keys: Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y. Their
// texts name the entry they act on ("Undo Pixel at 00060F05 bit 3") and
// they are enabled only when there is something to do. A focused edit
// field keeps these keys for its own text.
class UndoActions : public QObject {
    Q_OBJECT
public:
    UndoActions(const UndoHistory& history, QWidget& window);

    QAction* Undo = nullptr;
    QAction* Redo = nullptr;
    QAction* Revert = nullptr;

    // Texts and enabled states again from the history.
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const UndoHistory& m_history;
};

} // namespace kavrel
