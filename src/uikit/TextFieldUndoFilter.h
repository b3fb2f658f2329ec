// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

// Undo and Redo pressed in a text field. In a window that keeps one history
// (the main window: typing is a step of the window's, like every other edit)
// the fields keep none of their own: the keys, and a key the window's
// shortcuts miss, are the window's Undo and Redo, and the fields' context
// menus offer no Undo or Redo. Elsewhere a field takes the key only while it
// has a step of its own, else the key reaches the window's commands.
class TextFieldUndoFilter : public QObject {
    Q_OBJECT
public:
    using UndoOrRedo = std::function<void(bool redo)>;

    // The text fields of `window` keep no undo history: `undoOrRedo` runs the
    // window's Undo or Redo for a key its shortcuts did not take. Ends with the window.
    static void keepOneHistory(QWidget* window, UndoOrRedo undoOrRedo);
    // A field of such a window whose text is no part of the document (a
    // search box): its typing is no step of the window's, so it keeps its own
    // undo, and the keys reach the window's once it has nothing to undo.
    static void keepOwnHistory(QWidget* field);

    // What the Edit menu calls a field's own step ("Undo Typing").
    static inline const QString OWN_STEP_NAME = QStringLiteral("Typing");
    // `focus` when it is a field that takes Undo (or Redo) itself: it keeps its
    // own history and has a step of its own. Null when the key is the window's.
    static QWidget* fieldWithOwnStep(QWidget* focus, bool redo);
    // Undoes (or redoes) the own step of such a field, as its key does.
    static void undoOrRedoIn(QWidget* field, bool redo);
    // Before a field of a window of one history deletes or replaces its
    // selection (a key, Cut, Paste): the typing before is saved as a step of
    // its own, even within the burst that makes one step of typing, so that
    // Undo brings the selected text back, also where the field ends as it began.
    static void saveTypingBeforeSelectionEdit(const QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    // Watches the whole application; a second call does nothing.
    static void install();
    // Whether the widget is a text field (or a spin box or combo box with one)
    // that has its own typing to undo, or to redo.
    static bool hasOwnStep(const QWidget* widget, bool redo);
    // Whether the widget is a field that keeps its own history and has such a step.
    static bool takesOwnStep(const QWidget* widget, bool redo);
    // Whether the widget is such a field in a window that keeps one history.
    static bool keepsNoHistory(const QWidget* widget);
    static void disableUndoItems(QMenu& menu);
};
