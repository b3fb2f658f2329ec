// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QWidget;

// Undo and Redo pressed in a text field: the field takes the key only while it
// has a step of its own (what the user typed there since its text was put in);
// else the key reaches the window's Undo and Redo, the steps the Edit menu
// names. Without this, a field would take the key and do nothing.
class TextFieldUndoFilter : public QObject {
    Q_OBJECT
public:
    // Watches the whole application; a second call does nothing.
    static void install();
    // Whether the widget is a text field (or a spin box or combo box with one)
    // that has its own typing to undo, or to redo.
    static bool hasOwnStep(const QWidget* widget, bool redo);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
