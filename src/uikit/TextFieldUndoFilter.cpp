// SPDX-License-Identifier: GPL-3.0-or-later
#include "uikit/TextFieldUndoFilter.h"

#include "core/DelayedUpdateWorker.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <utility>
#include <vector>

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

bool isTextField(const QWidget* widget)
{
    return lineOf(widget) || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

bool hasEditableSelection(const QWidget* widget)
{
    if (const QLineEdit* line = lineOf(widget))
        return !line->isReadOnly() && line->hasSelectedText();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly() && text->textCursor().hasSelection();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly() && plain->textCursor().hasSelection();
    return false;
}

// Whether the key deletes or replaces a selection.
bool editsSelection(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Delete || key.key() == Qt::Key_Backspace || key.matches(QKeySequence::Cut)
        || key.matches(QKeySequence::Paste) || (!key.text().isEmpty() && key.text().at(0).isPrint());
}

struct OneHistoryWindow {
    QPointer<QWidget> window;
    TextFieldUndoFilter::UndoOrRedo undoOrRedo;
};

std::vector<OneHistoryWindow>& oneHistoryWindows()
{
    static std::vector<OneHistoryWindow> windows;
    return windows;
}

constexpr const char* OWN_HISTORY = "brackenfoldOwnUndoHistory";

// The window of one history a field belongs to; none for a field that keeps its own.
const OneHistoryWindow* oneHistoryWindowOf(const QWidget* widget)
{
    if (!widget || widget->property(OWN_HISTORY).toBool())
        return nullptr;
    const QWidget* window = widget->window();
    for (const OneHistoryWindow& entry : oneHistoryWindows())
        if (entry.window && entry.window == window)
            return &entry;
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

void TextFieldUndoFilter::keepOneHistory(QWidget* window, UndoOrRedo undoOrRedo)
{
    install();
    auto& windows = oneHistoryWindows();
    std::erase_if(windows, [window](const OneHistoryWindow& entry) { return !entry.window || entry.window == window; });
    windows.push_back({ window, std::move(undoOrRedo) });
}

void TextFieldUndoFilter::keepOwnHistory(QWidget* field)
{
    field->setProperty(OWN_HISTORY, true);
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

bool TextFieldUndoFilter::takesOwnStep(const QWidget* widget, bool redo)
{
    return widget && isTextField(widget) && !oneHistoryWindowOf(widget) && hasOwnStep(widget, redo);
}

QWidget* TextFieldUndoFilter::fieldWithOwnStep(QWidget* focus, bool redo)
{
    return takesOwnStep(focus, redo) ? focus : nullptr;
}

void TextFieldUndoFilter::undoOrRedoIn(QWidget* field, bool redo)
{
    // A spin box or a combo box has no undo of its own: its line has.
    QObject* editor = const_cast<QLineEdit*>(lineOf(field));
    QMetaObject::invokeMethod(editor ? editor : field, redo ? "redo" : "undo", Qt::DirectConnection);
}

void TextFieldUndoFilter::saveTypingBeforeSelectionEdit(const QWidget* field)
{
    if (keepsNoHistory(field) && hasEditableSelection(field))
        DelayedUpdateWorker::saveNow();
}

bool TextFieldUndoFilter::keepsNoHistory(const QWidget* widget)
{
    return widget && isTextField(widget) && oneHistoryWindowOf(widget);
}

void TextFieldUndoFilter::disableUndoItems(QMenu& menu)
{
    // A text edit names its items; a line edit only titles them.
    const QString undo = QLineEdit::tr("&Undo");
    const QString redo = QLineEdit::tr("&Redo");
    for (QAction* item : menu.actions()) {
        const QString title = item->text().section(QLatin1Char('\t'), 0, 0);
        if (item->objectName() == QLatin1String("edit-undo") || item->objectName() == QLatin1String("edit-redo")
            || title == undo || title == redo)
            item->setEnabled(false);
    }
}

bool TextFieldUndoFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    const auto* widget = static_cast<const QWidget*>(watched);
    // A field's context menu (its parent is the field, or the line inside a
    // spin box) is filled before it shows.
    if (event->type() == QEvent::Show) {
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && keepsNoHistory(menu->parentWidget()))
            disableUndoItems(*menu);
        return false;
    }
    // Before a key press, the focused widget is asked whether it takes the
    // key itself; text fields say yes to Undo and Redo whatever they hold.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyPress && editsSelection(*key))
        saveTypingBeforeSelectionEdit(widget);
    const bool undo = key->matches(QKeySequence::Undo);
    const bool redo = !undo && key->matches(QKeySequence::Redo);
    if ((!undo && !redo) || !isTextField(widget))
        return false;
    if (event->type() == QEvent::KeyPress) {
        // No shortcut of the window took the key (its item is off, or the
        // desktop's key for Redo is another): the field must not have it.
        const OneHistoryWindow* oneHistory = oneHistoryWindowOf(widget);
        if (!oneHistory)
            return false;
        if (oneHistory->undoOrRedo)
            oneHistory->undoOrRedo(redo);
        return true;
    }
    if (takesOwnStep(widget, redo))
        return false;
    event->ignore();
    return true;
}
