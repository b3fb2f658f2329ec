// SPDX-License-Identifier: GPL-3.0-or-later
#include "uikit/TextFieldUndoFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {
// The line a spin box or an editable combo box edits in.
const QLineEdit* lineOf(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return line;
    if (qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget))
        return widget->findChild<const QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}
} // namespace

void TextFieldUndoFilter::install()
{
    static QPointer<TextFieldUndoFilter> installed;
    if (installed || !qApp)
        return;
    installed = new TextFieldUndoFilter(qApp);
    qApp->installEventFilter(installed);
}

bool TextFieldUndoFilter::hasOwnStep(const QWidget* widget, bool redo)
{
    if (const QLineEdit* line = lineOf(widget))
        return !line->isReadOnly() && (redo ? line->isRedoAvailable() : line->isUndoAvailable());
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly()
            && (redo ? text->document()->isRedoAvailable() : text->document()->isUndoAvailable());
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly()
            && (redo ? plain->document()->isRedoAvailable() : plain->document()->isUndoAvailable());
    return false;
}

bool TextFieldUndoFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Before a key press, the focused widget is asked whether it takes the
    // key itself; text fields say yes to Undo and Redo whatever they hold.
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool undo = key->matches(QKeySequence::Undo);
    const bool redo = !undo && key->matches(QKeySequence::Redo);
    if (!undo && !redo)
        return false;
    const auto* widget = static_cast<const QWidget*>(watched);
    const bool textField = lineOf(widget) || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
    if (!textField || hasOwnStep(widget, redo))
        return false;
    event->ignore();
    return true;
}
