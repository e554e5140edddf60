/*
 * Keeps the window's Undo, Redo and Revert actions in step with the UndoHistory. Refresh runs on
 * every index change of the history's stack and once at construction. An application-wide event
 * filter lets a line edit take the Undo and Redo keys for its own text.
 */
#include "ui/undoactions.h"

#include "ui/undohistory.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace kavrel {

UndoActions::UndoActions(const UndoHistory& history, QWidget& window)
    : QObject(&window)
    , Undo(new QAction(&window))
    , Redo(new QAction(&window))
    , Revert(new QAction(tr("Re&vert to Opened..."), &window))
    , m_history(history)
{
    Undo->setObjectName(QStringLiteral("actionUndo"));
    Redo->setObjectName(QStringLiteral("actionRedo"));
    Revert->setObjectName(QStringLiteral("actionRevert"));
    Undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // Added to the window so their shortcuts work without a menu being open.
    window.addActions({Undo, Redo, Revert});
    connect(&m_history.Stack(), &QUndoStack::indexChanged, this, &UndoActions::Refresh);
    // A line edit claims only the keys of the desktop's own bindings for its
    // text undo (some have no Ctrl+Y); every field keeps all three here.
    qApp->installEventFilter(this);
    Refresh();
}

void UndoActions::Refresh()
{
    const QUndoStack& stack = m_history.Stack();
    Undo->setEnabled(stack.canUndo());
    Undo->setText(stack.canUndo() ? tr("Undo %1").arg(stack.undoText()) : tr("Undo"));
    Redo->setEnabled(stack.canRedo());
    Redo->setText(stack.canRedo() ? tr("Redo %1").arg(stack.redoText()) : tr("Redo"));
    Revert->setEnabled(m_history.CanRevert());
}

bool UndoActions::eventFilter(QObject* watched, QEvent* event)
{
    // Accepting the override makes a line edit receive any of Undo's or Redo's shortcuts as an
    // ordinary key press instead of triggering the window's action.
    if (event->type() == QEvent::ShortcutOverride && qobject_cast<QLineEdit*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* action : {Undo, Redo}) {
            if (action->shortcuts().contains(pressed))
                key->accept();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kavrel
