// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedRun.h"

#include "core/AppNotification.h"
#include "core/DelayedUpdateWorker.h"
#include "core/DependencyInjectionRegistry.h"
#include "core/UserInputBlockObserver.h"
#include "engine/TransformationEventHandler.h"
#include "files/FileDataSource.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationQueue.h"
#include "rules/Transformers.h"
#include "ruleui/ButtonViewController.h"
#include "ruleui/FindTextTransformerViewController.h"
#include "ruleui/NumberingTransformerViewController.h"
#include "ruleui/TransformViewController.h"
#include "ruleui/TransformViewDialogController.h"
#include "uikit/IntegerField.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TransformDialogTextField.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "Palettes.h"

namespace {

// Time between two steps, and between two tries of a step that is still waiting.
constexpr int TICK_MS = 50;
// 60 * 1000 / 50 = 1200 tries in a row, a minute of ticks, before a waiting step is given up.
constexpr int GIVE_UP_TICKS = 60 * 1000 / TICK_MS;
// Passed with every registry lookup as the caller's file name.
const QString FILE_NAME = QStringLiteral("Brackenfold/ScriptedRun");

// Every lookup passes the same file name, label and line of this template, so all steps are tagged
// alike.
template <typename T>
std::shared_ptr<T> lookUp()
{
    return DependencyInjectionRegistry::get<T>(FILE_NAME, QStringLiteral("step"), __LINE__);
}

// The dialog's current editor as a find-text editor, or null when there is no dialog or it shows
// another kind.
FindTextTransformerViewController* shownFindTextEditor()
{
    const auto dialog = lookUp<TransformViewDialogController>();
    return dialog ? dynamic_cast<FindTextTransformerViewController*>(dialog->currentTransformerView()) : nullptr;
}

NumberingTransformerViewController* shownNumberingEditor()
{
    const auto dialog = lookUp<TransformViewDialogController>();
    return dialog ? dynamic_cast<NumberingTransformerViewController*>(dialog->currentTransformerView()) : nullptr;
}

// Sends the press and release straight to widget with sendEvent, so both are handled before this
// returns, bypassing the focus and the event queue.
void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Key presses as the keyboard sends them, one character at a time.
void typeText(QWidget* widget, const QString& text)
{
    widget->setFocus(Qt::OtherFocusReason);
    // The key code is the upper-case character's code, which for letters matches Qt's key values:
    // a gives 0x41, Qt::Key_A, while the event text stays a.
    for (const QChar character : text)
        pressKey(widget, character.toUpper().unicode(), Qt::NoModifier, QString(character));
}

// Replaces a field's text as a user does: select all, type, Return.
void typeOver(QWidget* widget, const QString& text)
{
    widget->setFocus(Qt::OtherFocusReason);
    // Ctrl+A selects all first, so the typed text replaces the old value; Return then commits it.
    pressKey(widget, Qt::Key_A, Qt::ControlModifier);
    typeText(widget, text);
    pressKey(widget, Qt::Key_Return);
}

void click(QWidget* widget)
{
    // The press reports the left button as held and the release as none held, the button states a
    // real click has at the centre point.
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Keys go to the focused control of the active window, as from a keyboard.
QWidget* keyTarget(QWidget* window)
{
    // The window is activated if needed before each key step picks its target; the focus widget is
    // read after that, and the window itself takes the keys when nothing has focus.
    if (!window->isActiveWindow()) {
        window->activateWindow();
        // Without a window manager nothing activates the window.
        if (!window->isActiveWindow())
            QApplication::setActiveWindow(window);
    }
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : window;
}

} // namespace

// Does nothing without the variable or a window. The run is a child of the window, so it is
// deleted with it; the first step is tried one tick after start-up.
void ScriptedRun::installFromEnvironment(QWidget* window)
{
    const QString path = qEnvironmentVariable("BRACKENFOLD_SCRIPT");
    if (path.isEmpty() || !window)
        return;
    auto* run = new ScriptedRun(window, window);
    if (!run->load(path)) {
        // Exit only once the event loop runs.
        QTimer::singleShot(0, run, [run, path] { run->fail(QStringLiteral("the script %1 cannot be read").arg(path)); });
        return;
    }
    QTimer::singleShot(TICK_MS, run, &ScriptedRun::tick);
}

ScriptedRun::ScriptedRun(QWidget* window, QObject* parent)
    : QObject(parent)
    , m_window(window)
{
    // Each applyChanges notification bumps a counter and each validationResult copies it: after
    // apply, apply, validation both are 2, and a third apply leaves 3 against 2 until the next
    // validation, which wait-preview waits for.
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, NotificationName::applyChanges, [this](const Notification&) { ++m_applyChanges; });
    center.addObserver(this, NotificationName::validationResult,
        [this](const Notification&) { m_validatedAfterApply = m_applyChanges; });
    // The window held and free again, however many requests held it.
    new UserInputBlockObserver(
        [this](bool blocked) {
            // m_renameReleased only becomes true on an unblock that follows a block seen since the
            // rename step cleared both flags.
            if (blocked)
                m_renameBlocked = true;
            else
                m_renameReleased = m_renameBlocked;
        },
        this);
}

bool ScriptedRun::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Split on newlines alone, with trailing carriage returns chopped below, so files with either
    // line ending load alike.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        // Spaces after the verb's argument belong to it (a separator may be one).
        QString line = raw;
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Only leading white space is stripped: for the line "number-separator _ " the argument
        // after the first space is "_ ".
        while (!line.isEmpty() && line.front().isSpace())
            line.remove(0, 1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The verb ends at the first space; a line without one, such as quit, is a verb with an
        // empty argument.
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString verb = space < 0 ? line : line.left(space);
        const QString argument = space < 0 ? QString() : line.mid(space + 1);
        // The first unknown line stops the load with failure; steps appended before it stay in the
        // list but are never run.
        if (!appendSteps(verb, argument)) {
            Log::error(Log::Category::ui, "Scripted run: unknown step %{public}s", line);
            return false;
        }
    }
    return true;
}

bool ScriptedRun::appendSteps(const QString& verb, const QString& argument)
{
    // A verb may append several steps, all under this name, which the log and the give-up message
    // show; the closures only run when tick reaches them.
    const QString name = verb + QLatin1Char(' ') + argument;
    if (verb == QLatin1String("wait-files")) {
        // toInt gives 0 for an argument that is not a number, so such a step waits for an empty
        // file list.
        const int count = argument.toInt();
        m_steps.append({ name, [count] {
                            const auto files = lookUp<FileDataSource>();
                            return files && files->count() == count;
                        } });
    } else if (verb == QLatin1String("add-rule")) {
        const auto kind = transformerTypeFromRawValue(argument);
        // An unknown kind makes the line an unknown step.
        if (!kind)
            return false;
        // Answers true at once, so the add action runs a single time.
        m_steps.append({ name, [] {
                            if (const auto bar = lookUp<TransformViewController>())
                                bar->buttonViewController()->addRenameAction();
                            return true;
                        } });
        // The editor shows the new rule once the rule list's update reaches it.
        m_steps.append({ name, [] {
                            const auto transformers = lookUp<Transformers>();
                            const auto dialog = lookUp<TransformViewDialogController>();
                            return transformers && dialog && dialog->isVisible()
                                && transformers->currentTransformerId() == dialog->currentTransformerId();
                        } });
        // Picks the first editor view whose kind matches in the type selector and calls the
        // dialog's change handler directly; a kind with no view ends the run.
        m_steps.append({ name, [this, kind] {
                            const auto dialog = lookUp<TransformViewDialogController>();
                            if (!dialog)
                                return false;
                            for (int i = 0; i < dialog->transformerViews().size(); ++i)
                                if (dialog->transformerViews().at(i)->transformViewInfo().transformerType == *kind) {
                                    dialog->typeSelector()->setCurrentIndex(i);
                                    dialog->typeSelectorChanged();
                                    return true;
                                }
                            fail(QStringLiteral("no editor for the kind"));
                            return false;
                        } });
    } else if (verb == QLatin1String("find-text") || verb == QLatin1String("replace-text")) {
        const bool find = verb == QLatin1String("find-text");
        m_steps.append({ name, [this, find, argument] {
                            FindTextTransformerViewController* editor = shownFindTextEditor();
                            if (!editor) {
                                fail(QStringLiteral("the shown editor has no find and text fields"));
                                return false;
                            }
                            // The text is typed after whatever the field already holds, without
                            // selecting it first.
                            typeText((find ? editor->findTextField() : editor->textField())->tokenTextFieldEditor(), argument);
                            return true;
                        } });
    } else if (verb == QLatin1String("number-digits") || verb == QLatin1String("number-separator")) {
        const bool digits = verb == QLatin1String("number-digits");
        m_steps.append({ name, [this, digits, argument] {
                            NumberingTransformerViewController* editor = shownNumberingEditor();
                            if (!editor) {
                                fail(QStringLiteral("the shown editor is not the Numbering editor"));
                                return false;
                            }
                            // The cast gives both branches of the condition the same QWidget
                            // pointer type.
                            typeOver(digits ? static_cast<QWidget*>(editor->numberDigits()) : editor->numberSeparatorText(), argument);
                            return true;
                        } });
    } else if (verb == QLatin1String("wait-preview")) {
        m_steps.append({ name, [this] {
                            const auto bar = lookUp<TransformViewController>();
                            // Rename refuses until the preview's task has ended,
                            // which comes after its counts reach the window.
                            const auto previews = lookUp<TransformationEventHandler>();
                            // Waits until no preview, delayed update or queued notification is
                            // pending, at least one apply has happened and was validated after the
                            // last one, and Rename is enabled.
                            return bar && previews && !previews->isPreviewPending() && !DelayedUpdateWorker::isPending()
                                && NotificationQueue::defaultQueue().pendingCount() == 0 && m_applyChanges > 0
                                && m_validatedAfterApply == m_applyChanges && bar->renameButton()->isEnabled();
                        } });
    } else if (verb == QLatin1String("rename")) {
        m_steps.append({ name, [this] {
                            const auto bar = lookUp<TransformViewController>();
                            if (!bar || !bar->renameButton()->isEnabled()) {
                                fail(QStringLiteral("the Rename button is not enabled"));
                                return false;
                            }
                            // Cleared before the click so a block from an earlier run cannot
                            // satisfy wait-rename.
                            m_renameBlocked = m_renameReleased = false;
                            click(bar->renameButton());
                            return true;
                        } });
    } else if (verb == QLatin1String("wait-rename")) {
        m_steps.append({ name, [this] { return m_renameReleased; } });
    } else if (verb == QLatin1String("key")) {
        // Text that yields an empty sequence makes the line an unknown step.
        const QKeySequence sequence(argument);
        if (sequence.isEmpty())
            return false;
        m_steps.append({ name, [this, sequence] {
                            QTest::keySequence(keyTarget(m_window), sequence);
                            return true;
                        } });
    } else if (verb == QLatin1String("type")) {
        m_steps.append({ name, [this, argument] {
                            // keyClicks sends each character of the argument to the control chosen
                            // by keyTarget.
                            QTest::keyClicks(keyTarget(m_window), argument);
                            return true;
                        } });
    } else if (verb == QLatin1String("tab-to")) {
        // One press a tick: fields move the focus after their key event.
        auto visited = std::make_shared<QStringList>();
        // visited is held by a shared pointer because the stored step is called through a const
        // function object; the list it points to lasts across ticks. Each tick either finds the
        // named control focused or presses Tab once and waits.
        m_steps.append({ name, [this, argument, visited] {
                            QWidget* focus = keyTarget(m_window);
                            if (focus->accessibleName() == argument)
                                return true;
                            visited->append(QStringLiteral("%1 \"%2\"").arg(focus->metaObject()->className(), focus->accessibleName()));
                            // After 61 controls without the name the run ends, naming each
                            // distinct control visited.
                            if (visited->size() > 60) {
                                visited->removeDuplicates();
                                fail(QStringLiteral("Tab never reached \"%1\", only %2").arg(argument, visited->join(QStringLiteral(", "))));
                                return false;
                            }
                            QTest::keyClick(focus, Qt::Key_Tab);
                            return false;
                        } });
    } else if (verb == QLatin1String("expect-focus")) {
        // Waits until the control named `argument` has the keyboard focus.
        m_steps.append({ name, [argument] {
                            const QWidget* focus = QApplication::focusWidget();
                            return focus && focus->accessibleName() == argument;
                        } });
    } else if (verb == QLatin1String("expect-rules") || verb == QLatin1String("expect-current")) {
        const bool count = verb == QLatin1String("expect-rules");
        const int expected = argument.toInt();
        m_steps.append({ name, [count, expected] {
                            const auto transformers = lookUp<Transformers>();
                            if (!transformers)
                                return false;
                            // indexOf gives no value when the current rule is not in the list, and
                            // the expect-current check then keeps waiting.
                            const auto current = transformers->indexOf(transformers->currentTransformerId());
                            return count ? transformers->count() == expected : current && int(*current) == expected;
                        } });
    } else if (verb == QLatin1String("palette")) {
        // Any argument other than dark gives the style's standard palette.
        const bool dark = argument == QLatin1String("dark");
        m_steps.append({ name, [dark] {
                            QApplication::setPalette(dark ? Palettes::dark() : QApplication::style()->standardPalette());
                            return true;
                        } });
    } else if (verb == QLatin1String("screenshot")) {
        m_steps.append({ name, [this, argument] {
                            // m_window is a guarded pointer, null once the window is gone.
                            if (m_window && m_window->grab().save(argument, "PNG"))
                                return true;
                            fail(QStringLiteral("the window picture cannot be written"));
                            return false;
                        } });
    } else if (verb == QLatin1String("quit")) {
        m_steps.append({ name, [] {
                            // Answers true so tick advances; QApplication::exit ends the event
                            // loop with status 0.
                            QApplication::exit(0);
                            return true;
                        } });
    } else {
        return false;
    }
    return true;
}

// Runs at most one step per call: a step that answers false is retried one tick later, and one
// that answers true is logged and followed by the next a tick later. Once the last step is past,
// no tick is scheduled any more, so the application keeps running unless a quit step ended it.
void ScriptedRun::tick()
{
    while (m_current < m_steps.size()) {
        const auto& [name, step] = m_steps.at(m_current);
        if (!step()) {
            // The count resets after each step that succeeds, so the minute applies to one step at
            // a time.
            if (++m_waitedTicks > GIVE_UP_TICKS)
                return fail(QStringLiteral("gave up waiting at \"%1\"").arg(name));
            QTimer::singleShot(TICK_MS, this, &ScriptedRun::tick);
            return;
        }
        Log::info(Log::Category::ui, "Scripted run: %{public}s", name);
        ++m_current;
        m_waitedTicks = 0;
        // Let the event loop deliver what the step started before the next one.
        QTimer::singleShot(TICK_MS, this, &ScriptedRun::tick);
        return;
    }
}

// Moving m_current past the end stops further steps; a tick already inside a step that calls this
// still schedules one more, which then finds nothing to run.
void ScriptedRun::fail(const QString& reason)
{
    Log::error(Log::Category::ui, "Scripted run failed: %{public}s", reason);
    m_current = int(m_steps.size());
    QApplication::exit(2);
}
