// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "core/UserInputBlockObserver.h"
#include "app/OpenFolderEventHandler.h"
#include "app/OpenPanel.h"
#include "core/AppNotification+Typed.h"
#include "engine/TransformationEventHandler.h"
#include "filetable/FileTableView.h"
#include "filetable/PreviewWindow.h"
#include "filetable/QuickLookController.h"
#include "core/DelayedUpdateWorker.h"
#include "rules/Transformers.h"
#include "ruleui/ButtonCollectionView.h"
#include "ruleui/ButtonViewController.h"
#include "ruleui/FindTextTransformerViewController.h"
#include "ruleui/SegmentedControl.h"
#include "ruleui/TransformViewController.h"
#include "ruleui/TransformViewDialogController.h"
#include "tokenui/TokenAttributePanelController.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TokenTextViewController.h"
#include "tokenui/TransformDialogTextField.h"
#include "uikit/ViewTree.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QStyleHints>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <QUrl>
#include <QWindow>

namespace {
// Builds a readable description of the keyboard focus for failure messages: every use in this file
// streams it after an assertion. With a QLineEdit named "Find" focused, it gives QLineEdit "Find";
// with no focus widget at all, it gives nothing.
QString focusName()
{
    const QWidget* focus = QApplication::focusWidget();
    // QApplication::focusWidget() is null when no window of the application is active, so the null
    // branch is a normal case here and not an error.
    return focus ? QStringLiteral("%1 \"%2\"").arg(focus->metaObject()->className(), focus->accessibleName())
                 : QStringLiteral("nothing");
}
} // namespace

// The window worked from the keyboard: where the focus goes, and which keys
// may start a rename.
class KeyboardTest : public AppTest {
protected:
    // The order matters: the base fixture first, then the window, then the shared objects, then
    // activation, and only then the rule. The tests that call shownFindTextEditor() right after
    // SetUp expect the simple rule loaded here to be shown in the dialog.
    void SetUp() override
    {
        AppTest::SetUp();
        makeWindow();
        // The three objects are fetched from the registry under the same keys each test uses again
        // for other types ("test", "test", 0). That way the test talks to the instances the window
        // itself was built with.
        transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
        ruleBar = DependencyInjectionRegistry::get<TransformViewController>("test", "test", 0);
        dialog = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
        // A fatal failure here ends SetUp, and Google Test then does not run the test body, so no
        // test dereferences a null member.
        ASSERT_TRUE(transformers && ruleBar && dialog);
        window->show();
        window->activateWindow();
        // QApplication::focusWidget() only reports widgets of the active window. Every later
        // setFocus and focus comparison therefore depends on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        Transformer rule = Transformer::newTransformer();
        rule.type = TransformerType::simple;
        transformers->load({ rule });
        transformers->selectTransformerAt(0);
        // Lets the queued work that load and selectTransformerAt trigger reach the dialog before a
        // test reads its current editor.
        TestEnvironment::drainEvents();
    }

    // Looks up a menu action by two dynamic properties on every QAction below the menu bar, and
    // returns the first match or nullptr. An action without the kind property reads as an empty
    // string, so the default empty kind matches plain commands such as "openFolder:". Passing a
    // kind, as in menuItem("addRenameAction:", "insert"), picks one entry among several that share
    // a selector.
    QAction* menuItem(const QString& selector, const QString& kind = {})
    {
        for (QAction* action : window->menuBar()->findChildren<QAction*>())
            if (action->property(MainMenu::SELECTOR_PROPERTY).toString() == selector
                && action->property(MainMenu::RULE_KIND_PROPERTY).toString() == kind)
                return action;
        return nullptr;
    }

    // Returns nullptr whenever the dialog's current editor is of another class. That happens when
    // the current rule's kind has a different editor, so callers assert on the result before using
    // it.
    FindTextTransformerViewController* shownFindTextEditor() const
    {
        return dynamic_cast<FindTextTransformerViewController*>(dialog->currentTransformerView());
    }

    // Shared with the window through the registry: loading or selecting rules here changes what
    // the window shows.
    std::shared_ptr<Transformers> transformers;
    std::shared_ptr<TransformViewController> ruleBar;
    std::shared_ptr<TransformViewDialogController> dialog;
};

// For each kind, the focus starts on Rename, the add command for that kind is triggered from the
// menu, and the focus must end up inside the dialog on a control named by the case. All three
// kinds expect "Find".
TEST_F(KeyboardTest, AddedRuleTakesTheFocusInItsFirstField)
{
    struct Case {
        QString kind;
        QString firstField;
    };
    const Case cases[] = { { "simple", "Find" }, { "insert", "Find" }, { "prefix", "Find" } };
    for (const Case& c : cases) {
        // Putting the focus on Rename first gives the wait below a clear signal: the focus has
        // moved once it is anywhere else.
        ruleBar->renameButton()->setFocus(Qt::OtherFocusReason);
        QAction* add = menuItem("addRenameAction:", c.kind);
        ASSERT_NE(add, nullptr);
        // Brings the menu's enabled states up to date with the current rules before the action is
        // triggered.
        window->validateMenuItems();
        add->trigger();
        // The first focus change may not be the last one. The wait only proves the focus left
        // Rename; drainEvents then lets later focus moves settle before the name is checked.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return QApplication::focusWidget() != ruleBar->renameButton(); }));
        TestEnvironment::drainEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << c.kind.toStdString();
        EXPECT_EQ(focus->accessibleName().toStdString(), c.firstField.toStdString())
            << c.kind.toStdString() << " " << focus->metaObject()->className();
        EXPECT_TRUE(dialog->isAncestorOf(focus)) << c.kind.toStdString();
    }
}

// Each key is pressed on the focused Rename button, and the commitChanges notifications it
// produces are counted. Only Return and keypad Enter may produce one; a mouse click afterwards
// must produce exactly one as well.
TEST_F(KeyboardTest, OnlyReturnOrEnterOnTheFocusedRenameButtonOrAClickRenames)
{
    QPushButton* rename = ruleBar->renameButton();
    rename->setEnabled(true);
    // Each key is a new intention: the interval after each run passes by hand.
    ManualClock clock;
    ruleBar->setClock(&clock);
    // The guard is declared after clock, so it is destroyed first. The rule bar gets nullptr back
    // on every way out of the test, including an ASSERT's early return, before the clock it points
    // to goes away.
    const auto restoreClock = qScopeGuard([&] { ruleBar->setClock(nullptr); });
    // The pause that separates two intentions. If the style hint reports 400, each pass moves the
    // manual clock on by 400 ms.
    const auto afterTheRun = std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const auto handler = DependencyInjectionRegistry::get<TransformationEventHandler>("test", "test", 0);
    ASSERT_TRUE(handler);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool renames;
    };
    // Space, which a plain QPushButton takes as a click, is among the keys that must not rename.
    // The keypad Enter carries KeypadModifier, as a key from a real keypad does.
    const Case cases[] = {
        { Qt::Key_Space, Qt::NoModifier, false },
        { Qt::Key_Select, Qt::NoModifier, false },
        { Qt::Key_A, Qt::NoModifier, false },
        { Qt::Key_Escape, Qt::NoModifier, false },
        { Qt::Key_Return, Qt::NoModifier, true },
        { Qt::Key_Enter, Qt::KeypadModifier, true },
    };
    for (const Case& c : cases) {
        // A new recorder per case, so each key's count starts at zero.
        NotificationRecorder recorder({ NotificationName::commitChanges });
        rename->setFocus(Qt::TabFocusReason);
        // A disabled or hidden button cannot take the focus, so the message reports both states
        // when this fails.
        ASSERT_TRUE(rename->hasFocus()) << c.key << " enabled " << rename->isEnabled() << " visible " << rename->isVisible();
        QTest::keyClick(rename, c.key, c.modifiers);
        TestEnvironment::drainEvents();
        EXPECT_EQ(recorder.received.size(), c.renames ? 1u : 0u) << c.key;
        // The run a rename started ends before the next key.
        ASSERT_TRUE(settleBackgroundWork());
        // A key that renamed nothing leaves no valid task, which !run.isValid() accepts. A key
        // that started a run must see it finish before the next case, or that run could count
        // against the next key.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
            const TaskHandle& run = handler->transformationTask();
            return !run.isValid() || run.isFinished();
        }));
        TestEnvironment::drainEvents();
        clock.advance(afterTheRun);
        // Each pass starts with Rename enabled, whatever the previous key's handling left it as.
        rename->setEnabled(true);
    }
    NotificationRecorder recorder({ NotificationName::commitChanges });
    // The click comes after all the keys, when the clock has already been moved past the last
    // run's interval.
    QTest::mouseClick(rename, Qt::LeftButton);
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.received.size(), 1u) << "a click renames";
    // EXPECT rather than ASSERT: the test only needs the run to end before the fixture tears down.
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] {
        const TaskHandle& run = handler->transformationTask();
        return !run.isValid() || run.isFinished();
    }));
    TestEnvironment::drainEvents();
}

// Every tab stop of every editor kind gets both Return and keypad Enter without a modifier. A
// single recorder spans the whole walk, so one stray rename anywhere fails the test.
TEST_F(KeyboardTest, ReturnInARuleFieldNeverRenames)
{
    ruleBar->renameButton()->setEnabled(true);
    NotificationRecorder recorder({ NotificationName::commitChanges });
    for (int kind = 0; kind < dialog->transformerViews().size(); ++kind) {
        // typeSelectorChanged() is called directly after setCurrentIndex, so switching editors
        // does not rely on which combo box signal the dialog listens to.
        dialog->typeSelector()->setCurrentIndex(kind);
        dialog->typeSelectorChanged();
        TestEnvironment::drainEvents();
        for (QWidget* control : ViewTree::tabStops(dialog.get())) {
            control->setFocus(Qt::TabFocusReason);
            // setFocus may leave the focus on a proxy or inner widget rather than the stop itself,
            // so the keys go to whatever really holds it. The stop is the fallback when nothing
            // does.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : control;
            for (Qt::Key key : { Qt::Key_Return, Qt::Key_Enter })
                QTest::keyClick(target, key);
            // A popup the key opened (a combo box's list) closes again.
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        }
    }
    // Notifications posted by the key handlers are delivered here before counting.
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.received.size(), 0u);
}

// Space on the editor's add-attribute button opens a token panel inside the main window. Space on
// the panel's Close button must then put the focus back on that same button.
TEST_F(KeyboardTest, ClosingTheTokenPanelGivesTheFocusBack)
{
    FindTextTransformerViewController* editor = shownFindTextEditor();
    ASSERT_NE(editor, nullptr);
    QPushButton* plus = editor->addAttributeButton();
    plus->setFocus(Qt::TabFocusReason);
    QTest::keyClick(plus, Qt::Key_Space);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        // The panel is recognised by where the focus goes: still in the main window, but outside
        // the dialog.
        return focus && focus->window() == window.get() && !dialog->isAncestorOf(focus);
    })) << "the panel takes the focus";
    QWidget* inPanel = QApplication::focusWidget();
    // The panel's close button, pressed with Space.
    QAbstractButton* close = nullptr;
    // Climbs from the focused panel widget's parent and stops at the first ancestor whose
    // descendants include a button named "Close". If one level holds several, the last found in
    // findChildren order is kept.
    for (QWidget* w = inPanel->parentWidget(); w && !close; w = w->parentWidget())
        for (QAbstractButton* button : w->findChildren<QAbstractButton*>())
            if (button->accessibleName() == "Close")
                close = button;
    ASSERT_NE(close, nullptr);
    close->setFocus(Qt::TabFocusReason);
    QTest::keyClick(close, Qt::Key_Space);
    // The message names the focused class, or "no focus" when the panel's closing left none.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return QApplication::focusWidget() == plus; }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
}

// Opens a folder of two files, then walks Tab forward from the rule bar's collection view and
// Backtab from the table, comparing accessible names. Arrow keys on the scope segments move both
// the focus and the choice.
TEST_F(KeyboardTest, TabReachesEveryControlInReadingOrderAndLeavesTheTable)
{
    OpenFolderEventHandler handler;
    AppNotification::OpenFolder::post({ QUrl::fromLocalFile(makeFolder({ "a.txt", "b.txt" })) }, false, FileAction::replace);
    ASSERT_TRUE(TestEnvironment::processEventsUntil(
        [&] { return dataSource->count() == 2 && !handler.openFilesTask().isValid(); }));
    TestEnvironment::drainEvents();
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    ASSERT_TRUE(table);
    QWidget* tableView = table->view()->findChild<QTableView*>();
    ASSERT_NE(tableView, nullptr);

    // Records the name of each focused control, then presses the key there, for steps stops. The
    // first name is the starting control's; the last is the control reached after steps minus one
    // presses. A control with no accessible name of its own falls back to the name its accessible
    // interface reports, such as a button's text. The file table is recorded as "<table>" whatever
    // its name.
    const auto walk = [&](QWidget* from, Qt::Key key, int steps) {
        QStringList names;
        from->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < steps; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focus);
            const QString name = focus->accessibleName().isEmpty() ? accessible->text(QAccessible::Name) : focus->accessibleName();
            names << (focus == tableView ? QStringLiteral("<table>") : name);
            QTest::keyClick(focus, key);
            // Token fields move the focus after their key event.
            TestEnvironment::drainEvents();
        }
        return names;
    };
    // Rename stays enabled once the list's validation has come in.
    ASSERT_TRUE(settleBackgroundWork());
    TestEnvironment::drainEvents();
    ruleBar->renameButton()->setEnabled(true);
    // The scopes are one group of radio buttons: Tab stops at the chosen one,
    // arrows move within. After the table Tab comes round to the first stop.
    const QStringList expected { "Rename actions", "Rename", "Kind", "Enabled", "Description", "Filename", "Find",
        "Wildcards", "Case", "First", "Replace", "Insert Token", "<table>", "Rename actions" };
    // The expected list has 14 entries, so Tab is pressed 14 times. The last recorded name is
    // reached after 13 presses and must be the first stop again.
    const QStringList forward = walk(ruleBar->buttonViewController()->collectionView(), Qt::Key_Tab, int(expected.size()));
    EXPECT_EQ(forward.join(" > ").toStdString(), expected.join(" > ").toStdString());
    // The first segment gets the focus directly, so the arrow is tested apart from where Tab would
    // land.
    SegmentedControl* scope = dialog->scopeSegmentedControl();
    scope->segment(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(scope->segment(0), Qt::Key_Right);
    TestEnvironment::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), scope->segment(1));
    EXPECT_EQ(scope->selectedSegment(), 1) << "an arrow chooses the next scope, as in any radio group";

    // Tab and Shift+Tab leave the table instead of moving between its cells.
    tableView->setFocus(Qt::TabFocusReason);
    // One Tab from the table must take the focus somewhere other than the table.
    QTest::keyClick(tableView, Qt::Key_Tab);
    TestEnvironment::drainEvents();
    EXPECT_NE(QApplication::focusWidget(), tableView);
    // Three steps from the table record the table, then the two stops reached by Backtab. They are
    // the tail of the forward order, in reverse.
    const QStringList backward = walk(tableView, Qt::Key_Backtab, 3);
    EXPECT_EQ(backward.join(" > ").toStdString(), "<table> > Insert Token > Replace");
}

// A run disables the rule's controls; whatever the editor reloads meanwhile,
// Tab goes in reading order once the run has ended, as before any run.
TEST_F(KeyboardTest, TabKeepsItsReadingOrderAfterARename)
{
    // Two passes over the same rule and files: the first walks the dialog's Tab order without a
    // run, the second walks it after a Ctrl+Return rename. Both must give the same list.
    const auto handler = DependencyInjectionRegistry::get<TransformationEventHandler>("test", "test", 0);
    ASSERT_TRUE(handler);
    OpenFolderEventHandler opener;
    ManualClock clock;
    ruleBar->setClock(&clock);
    const auto restoreClock = qScopeGuard([&] { ruleBar->setClock(nullptr); });
    // Only the dialog's part of the order: the walk starts on the kind selector, so the rule bar
    // and table stops are left out.
    const QStringList expected { "Kind", "Enabled", "Description", "Filename", "Find", "Wildcards", "Case", "First",
        "Replace", "Insert Token" };
    const auto walk = [&] {
        QStringList names;
        dialog->typeSelector()->setFocus(Qt::TabFocusReason);
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            // A lost focus ends the walk early. The shorter list then fails the comparison instead
            // of dereferencing null.
            if (!focus)
                break;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focus);
            names << (focus->accessibleName().isEmpty() ? accessible->text(QAccessible::Name) : focus->accessibleName());
            QTest::keyClick(focus, Qt::Key_Tab);
            TestEnvironment::drainEvents();
        }
        return names.join(" > ").toStdString();
    };
    for (int rename = 0; rename < 2; ++rename) {
        SCOPED_TRACE(rename == 0 ? "before a rename" : "after a rename");
        // Each pass opens a folder and waits for both files, so the second pass starts from files
        // that have not yet been renamed.
        AppNotification::OpenFolder::post({ QUrl::fromLocalFile(makeFolder({ "IMG_1.txt", "IMG_2.txt" })) }, false,
            FileAction::replace);
        ASSERT_TRUE(TestEnvironment::processEventsUntil(
            [&] { return dataSource->count() == 2 && !opener.openFilesTask().isValid(); }));
        Transformer rule = Transformer::newTransformer();
        rule.type = TransformerType::simple;
        rule.properties.simpleFindText = "IMG";
        rule.properties.simpleReplaceText = TokenString::string("IMG_");
        transformers->load({ rule });
        transformers->selectTransformerAt(0);
        ASSERT_TRUE(settleBackgroundWork());
        // Ctrl+Return from the replace field is the rename path here, after the focus has been
        // placed there.
        if (rename == 1) {
            QWidget* replace = shownFindTextEditor()->textField()->tokenTextFieldEditor();
            replace->setFocus(Qt::TabFocusReason);
            // The window held and free again.
            int changes = 0;
            // The observer's callback runs on each change of the input block, so two changes mean
            // the window was held and then let go. The wait needs both together with the run's
            // end.
            UserInputBlockObserver input([&](bool) { ++changes; });
            QTest::keySequence(replace, QKeySequence(Qt::CTRL | Qt::Key_Return));
            ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
                const TaskHandle& run = handler->transformationTask();
                return changes == 2 && (!run.isValid() || run.isFinished());
            }));
            ASSERT_TRUE(settleBackgroundWork());
            // With "IMG" replaced by "IMG_", IMG_1.txt becomes IMG__1.txt. The directory listing,
            // sorted by name, shows that file first, which proves the files on disk changed.
            ASSERT_EQ(QDir(dataSource->getAllFiles().first().source.fileInfo->path).entryList(QDir::Files).first(),
                "IMG__1.txt") << "the run renamed";
        }
        EXPECT_EQ(walk(), expected.join(" > ").toStdString());
        // Moves the rule bar's clock past the double-click interval, so nothing in the next pass
        // is taken as part of this one.
        clock.advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    }
}

// Going to another rule from the keyboard while a field of the rule editor
// has the focus: an editor of the same kind keeps the field, another kind's
// editor takes the focus in its first field. The screen reader hears where.
TEST_F(KeyboardTest, SelectingAnotherRuleKeepsTheFocusInTheRuleEditor)
{
    // Each case puts the focus in the replace field, then uses Ctrl+PageUp or Ctrl+PageDown to
    // reach a rule of the case's kind. The focus must then lie in the new editor and be reported
    // as focused to accessibility.
    struct Case {
        const char* name;
        QKeySequence key;
        TransformerType from;
        TransformerType to;
        const char* focus;
    };
    const Case cases[] = {
        { "Select Preceding, another kind", QKeySequence(Qt::CTRL | Qt::Key_PageUp), TransformerType::simple,
            TransformerType::insert, "Find" },
        { "Select Preceding, a kind whose editor starts otherwise", QKeySequence(Qt::CTRL | Qt::Key_PageUp),
            TransformerType::simple, TransformerType::trim, nullptr },
        { "Select Next, another kind", QKeySequence(Qt::CTRL | Qt::Key_PageDown), TransformerType::insert,
            TransformerType::simple, "Find" },
        { "Select Preceding, the same kind", QKeySequence(Qt::CTRL | Qt::Key_PageUp), TransformerType::simple,
            TransformerType::simple, "Replace" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first key combination's key without its modifiers: PageDown is Select Next, anything
        // else here is Select Preceding.
        const bool forward = c.key[0].key() == Qt::Key_PageDown;
        Transformer from = Transformer::newTransformer();
        from.type = c.from;
        Transformer to = Transformer::newTransformer();
        to.type = c.to;
        // Arranges the list so the target lies in the key's direction. For Select Next the order
        // is from, to, with index 0 selected. For Select Preceding it is to, from, with index 1
        // selected. Either way one key press lands on to.
        transformers->load(forward ? QList<Transformer> { from, to } : QList<Transformer> { to, from });
        transformers->selectTransformerAt(forward ? 0 : 1);
        TestEnvironment::drainEvents();
        // The focus starts in the editor's second text field.
        ASSERT_NE(shownFindTextEditor(), nullptr);
        QWidget* start = shownFindTextEditor()->textField()->tokenTextFieldEditor();
        start->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), start);
        // Updates the menu's enabled states for the loaded rules, so the shortcut's command is
        // available when the key arrives.
        window->validateMenuItems();
        QTest::keySequence(QApplication::focusWidget(), c.key);
        ASSERT_TRUE(settleBackgroundWork());
        TestEnvironment::drainEvents();
        // The id check shows the key acted before the focus is examined; a wrong focus with the
        // right rule is reported separately below.
        ASSERT_EQ(transformers->currentTransformerId(), to.id);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(dialog->currentTransformerView()->viewController()->isAncestorOf(focus)) << focusName().toStdString();
        // The new editor's tab stops in order; the first one is where another kind's editor must
        // put the focus.
        const QList<QWidget*> stops = ViewTree::tabStops(dialog->currentTransformerView()->viewController());
        ASSERT_FALSE(stops.isEmpty());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focus);
        ASSERT_NE(accessible, nullptr);
        // Screen readers learn of the focus through the accessible interface, so its focused state
        // is checked in addition to focusWidget.
        EXPECT_TRUE(accessible->state().focused) << focusName().toStdString();
        // When the kinds differ, the focus must be the first stop or lie inside it, since a stop
        // may be a composite field with an inner editor. The same-kind case instead expects the
        // field that already had the focus, "Replace".
        if (c.from != c.to)
            EXPECT_TRUE(focus == stops.first() || stops.first()->isAncestorOf(focus)) << focusName().toStdString();
        // A null name, as in the trim case, leaves the first stop's name unchecked.
        if (c.focus)
            EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), c.focus);
    }
}

// Two rule commands from the keyboard, the second pressed before the window
// caught up with the first (its preview not back, nothing delivered between
// the keys): the second acts on the rules as the first left them. It was
// lost where the first made it possible (the menu item still disabled), and
// it is refused where the first made it impossible.
TEST_F(KeyboardTest, ARuleCommandKeyRightAfterAnotherActsOnTheRulesTheFirstLeft)
{
    // The five rule commands as they reach the window from the keyboard.
    const QKeySequence next(Qt::CTRL | Qt::Key_PageDown);
    const QKeySequence preceding(Qt::CTRL | Qt::Key_PageUp);
    const QKeySequence moveRight(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown);
    const QKeySequence moveLeft(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp);
    const QKeySequence add(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
    struct Case {
        const char* name;
        // The rules "A", "B", ..., and the current one.
        int rules;
        int start;
        QKeySequence first;
        QKeySequence second;
        // The rules after both keys ("+" a new one), and the current one.
        const char* order;
        char current;
        // The keys come from the token chooser, a window of its own.
        bool inChooser = false;
    };
    // Tracing "Move Left, then Select Next": rules A and B with B current; Move Left gives B A
    // with B first; Select Next then makes A current, so "BA" and 'A'. In "Select Next at the end,
    // refused", A is current in A B: the first key moves to B, and the second finds no rule after
    // it, so B stays current.
    const Case cases[] = {
        { "Move Left, then Select Next", 2, 1, moveLeft, next, "BA", 'A' },
        { "Move Right, then Select Preceding", 2, 0, moveRight, preceding, "BA", 'B' },
        { "Select Preceding, then Move Right", 2, 1, preceding, moveRight, "BA", 'A' },
        { "Select Next, then Move Left", 3, 0, next, moveLeft, "BAC", 'B' },
        { "Add, then Move Left", 1, 0, add, moveLeft, "+A", '+' },
        { "Select Next at the end, refused", 2, 0, next, next, "AB", 'B' },
        { "Move Left to the start, then Select Preceding, refused", 2, 1, moveLeft, preceding, "BA", 'B' },
        { "Move Left, then Select Next, in the token chooser", 2, 1, moveLeft, next, "BA", 'A', true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Transformer> rules;
        for (int k = 0; k < c.rules; ++k) {
            Transformer rule = Transformer::newTransformer();
            rule.type = TransformerType::simple;
            rules << rule;
        }
        // Gives each rule the letter of its position in the list as first loaded, found by id, so
        // "B" stays B after a move. A rule not in that list, the one Add creates, gives '+'.
        const auto letter = [&](const Transformer& rule) {
            for (int k = 0; k < rules.size(); ++k)
                if (rules.at(k).id == rule.id)
                    return char('A' + k);
            return '+';
        };
        transformers->load(rules);
        transformers->selectTransformerAt(c.start);
        // The window as after the preview of a list of files: the menu
        // follows the rules.
        ASSERT_TRUE(settleBackgroundWork());
        TestEnvironment::drainEvents();
        window->validateMenuItems();
        ASSERT_NE(shownFindTextEditor(), nullptr);
        QWidget* replace = shownFindTextEditor()->textField()->tokenTextFieldEditor();
        replace->setFocus(Qt::TabFocusReason);
        if (c.inChooser) {
            // Ctrl+Shift+T from the replace field opens the token chooser. The wait requires it to
            // be the active window with its token table focused, so both keys really start from
            // the chooser.
            QTest::keySequence(replace, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
            ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
                TokenTextViewController* chooser = dialog->tokenTextViewController();
                return chooser && chooser->isVisible() && QApplication::activeWindow() == chooser
                    && qobject_cast<TokenTableView*>(QApplication::focusWidget());
            })) << focusName().toStdString();
            // The menu is revalidated with the chooser active, as it would be if the window
            // followed the activation.
            window->validateMenuItems();
        }
        // No events are processed between the two keys. Each is sent to whatever holds the focus
        // at that moment, and the rules are read right after, before any queued update can run.
        QTest::keySequence(QApplication::focusWidget(), c.first);
        QTest::keySequence(QApplication::focusWidget(), c.second);
        QString order;
        // Builds a string such as "BA" from the current list, so a wrong order shows up in one
        // readable comparison.
        for (const Transformer& rule : transformers->list())
            order += QLatin1Char(letter(rule));
        EXPECT_EQ(order.toStdString(), c.order);
        const auto current = transformers->currentTransformer();
        ASSERT_TRUE(current.has_value());
        EXPECT_EQ(letter(*current), c.current);
        // Closed here so the next case starts with the main window active, not the chooser.
        if (c.inChooser)
            dialog->tokenTextViewController()->close();
        ASSERT_TRUE(settleBackgroundWork());
        TestEnvironment::drainEvents();
    }
}

// For every editor kind, Tab from the last scope segment must walk through all of that editor's
// tab stops without leaving it, each stop after the previous one in reading order.
TEST_F(KeyboardTest, TabGoesThroughEveryEditorInReadingOrder)
{
    for (int kind = 0; kind < dialog->transformerViews().size(); ++kind) {
        dialog->typeSelector()->setCurrentIndex(kind);
        dialog->typeSelectorChanged();
        TestEnvironment::drainEvents();
        QWidget* editor = dialog->transformerViews().at(kind)->viewController();
        const QString name = dialog->typeSelector()->itemText(kind);
        // The number of presses equals the editor's stop count, so the walk neither stops short of
        // the last stop nor goes past it.
        const qsizetype stops = ViewTree::tabStops(editor).size();
        ASSERT_GT(stops, 0) << name.toStdString();
        // Tab from the last scope segment is expected to enter the editor: the first stop reached
        // is asserted to be inside it.
        QWidget* lastScope = dialog->scopeSegmentedControl()->segment(dialog->scopeSegmentedControl()->segmentCount() - 1);
        lastScope->setFocus(Qt::TabFocusReason);
        QRect previous;
        for (qsizetype i = 0; i < stops; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            TestEnvironment::drainEvents();
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus && editor->isAncestorOf(focus))
                << name.toStdString() << ": stop " << i << " is outside the editor";
            // The stop's rectangle in editor coordinates, so controls in different nested layouts
            // compare on one grid.
            const QRect here(focus->mapTo(editor, QPoint(0, 0)), focus->size());
            // Reading order: the next stop starts lower, or on the same line further right.
            const bool sameLine = here.center().y() >= previous.top() && here.center().y() <= previous.bottom();
            // For example, a previous stop at 0,0 sized 100 by 20 has bottom 19 and right 99. A
            // stop at 110,0 is on the same line and further right, so it passes. A stop at 0,25
            // starts lower, so it passes too. The first stop is not compared, since previous is
            // still an empty rectangle.
            EXPECT_TRUE(i == 0 || here.top() >= previous.bottom() || (sameLine && here.left() >= previous.right()))
                << name.toStdString() << ": " << focus->accessibleName().toStdString() << " comes after "
                << previous.x() << "," << previous.y();
            previous = here;
        }
    }
}

// A regular-expression rule with the pattern "([", whose group and bracket are never closed. The
// dialog's error label must show, every listed file must carry an error that mentions a regular
// expression, and Rename must be off.
TEST_F(KeyboardTest, AnInvalidPatternMarksItsFieldAndEveryAffectedRow)
{
    OpenFolderEventHandler handler;
    AppNotification::OpenFolder::post({ QUrl::fromLocalFile(makeFolder({ "a.txt", "b.txt" })) }, false, FileAction::replace);
    ASSERT_TRUE(TestEnvironment::processEventsUntil(
        [&] { return dataSource->count() == 2 && !handler.openFilesTask().isValid(); }));
    Transformer rule = Transformer::newTransformer();
    rule.type = TransformerType::regex;
    rule.properties.regexFindText = TokenString::string("([");
    transformers->load({ rule });
    transformers->selectTransformerAt(0);
    // The error reaches the files only through the validation that runs after the rule is loaded,
    // so background work settles first.
    ASSERT_TRUE(settleBackgroundWork());
    TestEnvironment::drainEvents();
    EXPECT_TRUE(dialog->ruleErrorLabel()->isVisible());
    for (const File& file : dataSource->getAllFiles()) {
        // An empty error list for any file stops the test and names the file, before the first
        // error is read.
        ASSERT_FALSE(file.validation.errors.isEmpty()) << file.source.fileInfo->name.toStdString();
        EXPECT_TRUE(file.validation.errors.cbegin()->contains("regular expression", Qt::CaseInsensitive));
    }
    EXPECT_FALSE(ruleBar->renameButton()->isEnabled());
}

// The list's own text says Return inserts: from the search field too, where
// the token that leads the list is the one inserted.
TEST_F(KeyboardTest, ReturnInTheTokenSearchInsertsTheFirstTokenListed)
{
    struct Case {
        const char* search;
        bool inserts;
    };
    // Two searches expected to list tokens and one expected to list none. The assertion on the
    // listed ids below checks each case's premise before Return is pressed.
    const Case cases[] = { { "date modified", true }, { "gps", true }, { "no token is called this", false } };
    FindTextTransformerViewController* editor = shownFindTextEditor();
    ASSERT_NE(editor, nullptr);
    // Space on the add-attribute button opens the token panel. The wait ends once the focus is in
    // the panel's field named "Search tokens".
    editor->addAttributeButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor->addAttributeButton(), Qt::Key_Space);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->accessibleName() == "Search tokens";
    }));
    auto* panel = window->findChild<TokenAttributePanelController*>();
    ASSERT_NE(panel, nullptr);
    QLineEdit* search = panel->searchBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        // Each case starts from an empty field, so the count after Return is the number of tokens
        // that one key inserted.
        editor->textField()->setTokenString(TokenString());
        search->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), search);
        search->clear();
        QTest::keyClicks(search, c.search);
        // Read before Return, so the expected token is the one the user saw leading the list.
        const QStringList listed = panel->shownTokenIds();
        ASSERT_EQ(listed.isEmpty(), !c.inserts);
        QTest::keyClick(search, Qt::Key_Return);
        TestEnvironment::drainEvents();
        const TokenString text = editor->textField()->tokenString();
        // With nothing listed, Return must insert nothing and leave the focus in the search field.
        if (!c.inserts) {
            EXPECT_EQ(text.count(), 0);
            EXPECT_EQ(QApplication::focusWidget(), search) << "nothing to insert: the search goes on";
            continue;
        }
        ASSERT_EQ(text.count(), 1);
        EXPECT_EQ(text.items().first().type, TokenType::ATTRIBUTE);
        // The inserted attribute token is the first id the panel listed, not just any token.
        EXPECT_EQ(text.items().first().value, listed.first());
        // Typing goes on in the field, after the token.
        EXPECT_EQ(QApplication::focusWidget(), editor->textField()->tokenTextFieldEditor()) << focusName().toStdString();
    }
}

// The token chooser stays open after Return; the keys typed next go on in the
// field after the token, the first of them too, though it comes before the
// token is in and before the field's window is active again. Keys go where
// the keyboard is: the focus of the active window.
TEST_F(KeyboardTest, TypingGoesOnInTheFieldAfterReturnInTheTokenChooser)
{
    FindTextTransformerViewController* editor = shownFindTextEditor();
    ASSERT_NE(editor, nullptr);
    QWidget* replace = editor->textField()->tokenTextFieldEditor();
    replace->setFocus(Qt::TabFocusReason);
    window->validateMenuItems();
    // Ctrl+Shift+T from the replace field opens the chooser as a window of its own. The wait
    // requires it to be active, with its token table focused, before Return.
    QTest::keySequence(replace, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    TokenTextViewController* chooser = nullptr;
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
        chooser = dialog->tokenTextViewController();
        return chooser && chooser->isVisible() && QApplication::activeWindow() == chooser
            && qobject_cast<TokenTableView*>(QApplication::focusWidget());
    })) << focusName().toStdString();
    // Sends keys to the focused widget or, when no window reports a focus, to the active window.
    const auto typed = [] { return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(); };
    // Return and "x" go back to back, with no event processing between them, so "x" arrives while
    // the insertion and the reactivation are still pending.
    QTest::keyClick(typed(), Qt::Key_Return);
    QTest::keyClicks(typed(), "x");
    TestEnvironment::drainEvents();
    QTest::keyClicks(typed(), "y");
    TestEnvironment::drainEvents();
    QTest::keyClicks(typed(), "z");
    TestEnvironment::drainEvents();
    const TokenString text = editor->textField()->tokenString();
    QStringList items;
    for (const TokenItem& item : text.items())
        items << (item.type == TokenType::ATTRIBUTE ? QStringLiteral("<%1>").arg(item.value) : item.value);
    // Exactly two items: the inserted attribute token and one string holding all three letters. A
    // lost "x" would leave "yz", and text typed before the token would put the string first.
    ASSERT_EQ(text.items().size(), 2) << items.join(" ").toStdString();
    EXPECT_EQ(text.items().first().type, TokenType::ATTRIBUTE);
    EXPECT_EQ(text.items().last().value, "xyz") << items.join(" ").toStdString();
    EXPECT_TRUE(chooser->isVisible()) << "the chooser stays open";
    EXPECT_EQ(QApplication::focusWidget(), replace) << focusName().toStdString();
}

// Tab from the token field must reach the add-attribute button. Space opens the panel, a search
// and a Tab reach the token list, and Return there inserts into the field the panel was opened
// from.
TEST_F(KeyboardTest, TheTokenPanelInsertsWithReturnIntoTheFieldItWasOpenedFrom)
{
    FindTextTransformerViewController* editor = shownFindTextEditor();
    ASSERT_NE(editor, nullptr);
    editor->textField()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    TestEnvironment::drainEvents();
    ASSERT_EQ(QApplication::focusWidget(), editor->addAttributeButton());
    QTest::keyClick(editor->addAttributeButton(), Qt::Key_Space);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->accessibleName() == "Search tokens";
    }));
    QTest::keyClicks(QApplication::focusWidget(), "date modified");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    TestEnvironment::drainEvents();
    ASSERT_EQ(QApplication::focusWidget()->accessibleName().toStdString(), "Tokens");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The insert is waited for, since Return in the list may take effect only after queued events.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !editor->textField()->tokenString().isEmpty(); }));
    // The focus goes to the field, so typing goes on after the token.
    EXPECT_EQ(QApplication::focusWidget(), editor->textField()->tokenTextFieldEditor());
    QTest::keyClicks(QApplication::focusWidget(), "x");
    TestEnvironment::drainEvents();
    const TokenString text = editor->textField()->tokenString();
    // Two items in order, the attribute token then the string "x", show the focus was returned
    // after the token and not before it.
    ASSERT_EQ(text.count(), 2);
    EXPECT_EQ(text.items().first().type, TokenType::ATTRIBUTE);
    EXPECT_EQ(text.items().last().type, TokenType::STRING);
    EXPECT_EQ(text.items().last().value, "x");
}

// Once the dialog has closed and the files are in, the window is active, the
// control that had the focus has it again, and Tab moves on from there.
TEST_F(KeyboardTest, OpenFolderIntoAnEmptyListGivesTheFocusBack)
{
    // The Find field is the control that must get the focus back; its editor is looked up once,
    // before both roads.
    FindTextTransformerViewController* editor = shownFindTextEditor();
    ASSERT_NE(editor, nullptr);
    QWidget* find = editor->findTextField()->tokenTextFieldEditor();
    struct Road {
        const char* name;
        bool keyboard;
    };
    for (const Road road : { Road { "keyboard", true }, Road { "mouse", false } }) {
        SCOPED_TRACE(road.name);
        // Each road starts from an empty list, which is the case this test is about.
        dataSource->replaceFilesNoUndo({}, FileAction::replace, false);
        OpenFolderEventHandler handler;
        const QString folder = makeFolder({ "a.txt", "b.txt" });
        find->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), find);
        if (road.keyboard) {
            // Ctrl+Shift+O from the Find field opens the folder dialog by key; the mouse road
            // triggers the same command from its menu item.
            QTest::keySequence(find, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
        } else {
            window->validateMenuItems();
            menuItem("openFolder:")->trigger();
        }
        // The QPointer turns null when the dialog object is destroyed, which the wait below uses
        // to know the dialog is gone.
        QPointer<OpenPanel> panel = window->findChild<OpenPanel*>();
        ASSERT_NE(panel, nullptr);
        // The dialog shows the folder's parent, so typing the folder's own name picks it.
        panel->setDirectory(QFileInfo(folder).path());
        TestEnvironment::drainEvents();
        // Looked up by the object names the file dialog gives its file name field and button box.
        auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // A popup still up when the dialog goes, as its name completion may
        // be: the activation the desktop gives the window meanwhile is lost.
        QMenu popup;
        popup.addAction(QStringLiteral("completion"));
        // The popup is the connection's context object, so the connection ends when the popup is
        // destroyed at the end of the iteration.
        QObject::connect(panel, &QDialog::finished, &popup, [&popup] { popup.popup(QPoint(0, 0)); });
        if (road.keyboard) {
            ASSERT_EQ(QApplication::focusWidget(), name);
            QTest::keyClicks(name, QFileInfo(folder).fileName());
            QTest::keyClick(name, Qt::Key_Return);
        } else {
            name->setText(QFileInfo(folder).fileName());
            auto* buttons = panel->findChild<QDialogButtonBox*>("buttonBox");
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
        }
        ASSERT_TRUE(TestEnvironment::processEventsUntil(
            [&] { return panel.isNull() && dataSource->count() == 2 && !handler.openFilesTask().isValid(); }));
        // Proves the finished handler ran, so the popup really was up while the dialog went away.
        ASSERT_TRUE(popup.isVisible());
        popup.close();
        ASSERT_TRUE(settleBackgroundWork());
        EXPECT_EQ(QApplication::activeWindow(), window.get());
        EXPECT_EQ(QApplication::focusWidget(), find) << focusName().toStdString();
        // Sent to the window handle, not to a widget, so the key takes the application's normal
        // path to whatever holds the focus.
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        TestEnvironment::drainEvents();
        EXPECT_NE(QApplication::focusWidget(), find) << "Tab moves on";
        EXPECT_NE(QApplication::focusWidget(), nullptr);
    }
}

// A rename run disables the rule's controls and Rename while it runs; after
// it the focus is where it was, or on the renamed files where that control
// stays disabled, never on the next control that happened to be enabled.
TEST_F(KeyboardTest, ARenameGivesTheFocusBack)
{
    // Three ways to start a rename; after each, the focus must land on the case's expected
    // control.
    const auto handler = DependencyInjectionRegistry::get<TransformationEventHandler>("test", "test", 0);
    ASSERT_TRUE(handler);
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    ASSERT_TRUE(table);
    OpenFolderEventHandler opener;
    // Each key is a new intention: the interval after each run passes by hand.
    ManualClock clock;
    ruleBar->setClock(&clock);
    const auto restoreClock = qScopeGuard([&] { ruleBar->setClock(nullptr); });
    struct Case {
        const char* name;
        // The control that has the focus, and the key that renames from there.
        std::function<QWidget*()> control;
        QKeySequence key;
        // Whether the rule still renames after the run.
        bool renamesAgain;
        std::function<QWidget*()> expected;
    };
    const auto replaceField = [&]() -> QWidget* {
        FindTextTransformerViewController* editor = shownFindTextEditor();
        return editor ? editor->textField()->tokenTextFieldEditor() : nullptr;
    };
    const auto rename = [&]() -> QWidget* { return ruleBar->renameButton(); };
    const auto fileTable = [&]() -> QWidget* { return table->fileTableView(); };
    // In the first case the field keeps the focus even though Rename ends disabled. Only when the
    // focused control is Rename itself and it stays disabled does the focus go to the file table.
    const Case cases[] = {
        { "Ctrl+Return in the rule's field", replaceField, QKeySequence(Qt::CTRL | Qt::Key_Return), false, replaceField },
        { "Return on Rename, renaming again", rename, QKeySequence(Qt::Key_Return), true, rename },
        { "Return on Rename, nothing left", rename, QKeySequence(Qt::Key_Return), false, fileTable },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppNotification::OpenFolder::post({ QUrl::fromLocalFile(makeFolder({ "IMG_1.txt", "IMG_2.txt" })) }, false,
            FileAction::replace);
        ASSERT_TRUE(TestEnvironment::processEventsUntil(
            [&] { return dataSource->count() == 2 && !opener.openFilesTask().isValid(); }));
        Transformer rule = Transformer::newTransformer();
        rule.type = TransformerType::simple;
        // "IMG" to "IMG_" renames every time; "IMG" to "Pic" once.
        rule.properties.simpleFindText = "IMG";
        rule.properties.simpleReplaceText = TokenString::string(c.renamesAgain ? "IMG_" : "Pic");
        transformers->load({ rule });
        transformers->selectTransformerAt(0);
        ASSERT_TRUE(settleBackgroundWork());
        // Both file names contain "IMG", so every case starts with Rename available.
        ASSERT_TRUE(ruleBar->renameButton()->isEnabled());
        QWidget* control = c.control();
        ASSERT_NE(control, nullptr);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), control);
        // The window held and free again.
        int changes = 0;
        UserInputBlockObserver input([&](bool) { ++changes; });
        // keySequence presses and releases the whole combination on the control, the Return-only
        // cases included.
        QTest::keySequence(control, c.key);
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
            const TaskHandle& run = handler->transformationTask();
            return changes == 2 && (!run.isValid() || run.isFinished());
        }));
        ASSERT_TRUE(settleBackgroundWork());
        // After a run, IMG_1.txt has become IMG__1.txt, which still contains "IMG", so Rename
        // stays on. With "Pic", the files become Pic_1.txt and Pic_2.txt, so nothing is left to
        // rename and Rename turns off.
        ASSERT_EQ(ruleBar->renameButton()->isEnabled(), c.renamesAgain);
        EXPECT_EQ(QApplication::focusWidget(), c.expected()) << focusName().toStdString();
        // The next case's key must not be taken as part of this run's intention.
        clock.advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    }
}

// The rule bar's own keys are plain ones. With a modifier they belong to the
// window's commands, and where such a command is off (Rename with no file
// listed) the key does nothing: it neither adds nor deletes a rule.
TEST_F(KeyboardTest, TheRuleBarsOwnKeysActOnlyWithoutAModifier)
{
    // The rule bar's button collection, found as a child of the rule bar.
    auto* bar = ruleBar->findChild<ButtonCollectionView*>();
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* name;
        // The key that puts the focus on "Add" (End) or on the first rule (Home).
        Qt::Key to;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        qsizetype rules;
    };
    // Each case starts from two rules. A key that adds leaves three, one that deletes leaves one,
    // and every key with a modifier must leave two.
    const Case cases[] = {
        { "Ctrl+Return on Add", Qt::Key_End, Qt::Key_Return, Qt::ControlModifier, 2 },
        { "Ctrl+Enter of the keypad on Add", Qt::Key_End, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, 2 },
        { "Shift+Return on Add", Qt::Key_End, Qt::Key_Return, Qt::ShiftModifier, 2 },
        { "Ctrl+Space on Add", Qt::Key_End, Qt::Key_Space, Qt::ControlModifier, 2 },
        { "Ctrl+Delete on a rule", Qt::Key_Home, Qt::Key_Delete, Qt::ControlModifier, 2 },
        { "Shift+Delete on a rule", Qt::Key_Home, Qt::Key_Delete, Qt::ShiftModifier, 2 },
        { "Ctrl+Backspace on a rule", Qt::Key_Home, Qt::Key_Backspace, Qt::ControlModifier, 2 },
        { "Alt+Backspace on a rule", Qt::Key_Home, Qt::Key_Backspace, Qt::AltModifier, 2 },
        { "Return on Add adds", Qt::Key_End, Qt::Key_Return, Qt::NoModifier, 3 },
        { "Enter of the keypad on Add adds", Qt::Key_End, Qt::Key_Enter, Qt::KeypadModifier, 3 },
        { "Delete on a rule deletes it", Qt::Key_Home, Qt::Key_Delete, Qt::NoModifier, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Transformer> rules;
        for (int k = 0; k < 2; ++k) {
            Transformer rule = Transformer::newTransformer();
            rule.type = TransformerType::simple;
            rules << rule;
        }
        transformers->load(rules);
        transformers->selectTransformerAt(0);
        ASSERT_TRUE(settleBackgroundWork());
        TestEnvironment::drainEvents();
        window->validateMenuItems();
        // No folder is opened in this test, so the window's Rename command is off. That is the
        // state in which a modified key must do nothing at all.
        ASSERT_FALSE(menuItem("renameFiles:")->isEnabled()) << "no file listed";
        bar->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(bar->hasFocus());
        // End puts the focus on Add, Home on the first rule; then the case's key is pressed there.
        QTest::keyClick(bar, c.to);
        QTest::keyClick(bar, c.key, c.modifiers);
        TestEnvironment::drainEvents();
        EXPECT_EQ(transformers->count(), c.rules);
    }
}

// Alt+E gives the focus to the menu bar while its menu shows: the Edit
// menu's text commands are still the focused field's, as when it is clicked.
TEST_F(KeyboardTest, TheEditMenuOpenedByItsKeyActsOnTheFocusedField)
{
    // Text is typed into the Find field first, so Select All has something to select and the Cut
    // and Copy items have text to act on.
    ASSERT_NE(shownFindTextEditor(), nullptr);
    auto* find = shownFindTextEditor()->findTextField()->tokenTextFieldEditor();
    find->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), find);
    QTest::keyClicks(find, QStringLiteral("abc"));
    QTest::keyClick(find, Qt::Key_E, Qt::AltModifier);
    QMenu* edit = nullptr;
    // Alt+E is pressed in the field; the wait ends once the active popup is the menu titled
    // "&Edit".
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
        edit = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return edit && edit->title() == QStringLiteral("&Edit");
    }));
    // The four text commands must be enabled, which shows the menu still acts on the field with
    // text, not on the menu bar that holds the focus.
    for (const QString& title : { QStringLiteral("Cu&t"), QStringLiteral("&Copy"), QStringLiteral("&Paste"),
             QStringLiteral("Select &All") }) {
        QAction* item = nullptr;
        // The menu's actions are matched by their text, mnemonic included; if two match, the last
        // one is kept.
        for (QAction* action : edit->actions())
            if (action->text() == title)
                item = action;
        ASSERT_NE(item, nullptr) << title.toStdString();
        EXPECT_TRUE(item->isEnabled()) << title.toStdString();
    }
    // Select All by its letter, from the keyboard as the menu was opened.
    QTest::keyClick(edit, Qt::Key_A);
    // Choosing the item closes the menu, so the wait ends once no popup is left.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !QApplication::activePopupWidget(); }));
    TestEnvironment::drainEvents();
    // The window's focus goes back to the field (the offscreen platform may
    // not give the window its activation back after a popup).
    EXPECT_EQ(window->focusWidget(), find);
    // "abc" selected proves Select All reached the Find field.
    EXPECT_EQ(find->textCursor().selectedText(), QStringLiteral("abc"));
}

// Keys sent back to back, within the pause that makes one step of typing:
// after the selection is deleted or typed over, Ctrl+Z brings it back in the
// field, even where the field then holds what it held before the typing. It
// never takes back an older step of another control and moves the focus there.
TEST_F(KeyboardTest, UndoInAFieldFirstTakesBackWhatWasJustDoneInIt)
{
    // Each key replaces or removes the selected "abc" in the Find field. One Undo must bring "abc"
    // back, both in the field and in the rule, and a second Undo must empty the field. The earlier
    // "xyz" step in the replace field must stay in place.
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        { "Delete", Qt::Key_Delete, Qt::NoModifier },
        { "Backspace", Qt::Key_Backspace, Qt::NoModifier },
        { "Cut", Qt::Key_X, Qt::ControlModifier },
        { "typing over it", Qt::Key_Q, Qt::NoModifier },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transformer rule = Transformer::newTransformer();
        rule.type = TransformerType::simple;
        transformers->load({ rule });
        transformers->selectTransformerAt(0);
        ASSERT_TRUE(settleBackgroundWork());
        TestEnvironment::drainEvents();
        // The undo stack is emptied, so the count asserted below is made only by this case's keys.
        window->undoManager().removeAllActions();
        FindTextTransformerViewController* editor = shownFindTextEditor();
        ASSERT_NE(editor, nullptr);
        // An older step of another control.
        auto* replace = editor->textField()->tokenTextFieldEditor();
        replace->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(replace, QStringLiteral("xyz"));
        // Forces the pending delayed update to be saved now, which turns the typing in the replace
        // field into the single undo step counted next.
        DelayedUpdateWorker::saveNow();
        TestEnvironment::drainEvents();
        ASSERT_EQ(window->undoManager().undoCount(), 1);

        auto* find = editor->findTextField()->tokenTextFieldEditor();
        find->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), find);
        QTest::keyClicks(find, QStringLiteral("abc"));
        // Select All, the key and Undo are sent back to back with no event processing between
        // them, within the pause in which they count as one step of typing.
        QTest::keySequence(find, QKeySequence::SelectAll);
        QTest::keyClick(find, c.key, c.modifiers);
        QTest::keySequence(find, QKeySequence::Undo);
        TestEnvironment::drainEvents();
        EXPECT_EQ(find->toPlainText(), QStringLiteral("abc"));
        // The rule's stored find text must match the field, so Undo restores the rule's state and
        // not only the text the field shows.
        EXPECT_EQ(transformers->currentTransformer()->properties.simpleFindText.value_or(QString()), QStringLiteral("abc"));
        EXPECT_EQ(replace->toPlainText(), QStringLiteral("xyz")) << "the older step stays";
        EXPECT_EQ(QApplication::focusWidget(), find) << focusName().toStdString();
        // The next Undo takes back the typing, the one after the other control's step.
        QTest::keySequence(find, QKeySequence::Undo);
        TestEnvironment::drainEvents();
        EXPECT_EQ(find->toPlainText(), QString());
        EXPECT_EQ(replace->toPlainText(), QStringLiteral("xyz"));
        // Saves what is still pending before the next case reloads the rule.
        DelayedUpdateWorker::saveNow();
        TestEnvironment::drainEvents();
    }
}

// The preview window shows one file: the window's commands, which act on the
// rules and the list it hides, take no key there.
TEST_F(KeyboardTest, KeysInQuickLookDoNotActOnTheRules)
{
    // One listed file and two rules. Quick Look on the file's row makes the preview window active,
    // and four window command keys sent there must leave the rules, their order and the current
    // rule unchanged.
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    ASSERT_TRUE(table);
    const QString folder = makeFolder({ "a.txt" });
    dataSource->replaceFiles({ File(QUrl::fromLocalFile(folder + "/a.txt"), false) }, FileAction::replace);
    QList<Transformer> rules;
    for (int k = 0; k < 2; ++k) {
        Transformer rule = Transformer::newTransformer();
        rule.type = TransformerType::simple;
        rules << rule;
    }
    transformers->load(rules);
    transformers->selectTransformerAt(0);
    ASSERT_TRUE(settleBackgroundWork());
    TestEnvironment::drainEvents();
    FileTableView* view = table->fileTableView();
    view->setFocus(Qt::TabFocusReason);
    // Not selectRow: it reads the modifiers the application thinks are held.
    view->selectionModel()->setCurrentIndex(view->model()->index(0, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The table's Quick Look, as its Space key gives it.
    table->quickLookAction(nullptr);
    PreviewWindow* preview = nullptr;
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
        preview = QuickLookController::shared().previewWindow();
        return preview && preview->isVisible();
    })) << "preview " << (preview ? "hidden" : "none");
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return QApplication::activeWindow() == preview; }))
        << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    // The preview comes from QuickLookController::shared(), so it is hidden however the test ends.
    const auto hidePreview = qScopeGuard([&] {
        if (PreviewWindow* shown = QuickLookController::shared().previewWindow())
            shown->hide();
    });
    window->validateMenuItems();
    // Three of these are the add, move-right and select-next keys used by the rule-command test
    // above.
    const QKeySequence keys[] = { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown),
        QKeySequence(Qt::CTRL | Qt::Key_PageDown) };
    for (const QKeySequence& key : keys) {
        // Each key goes to the preview's focused widget, or to the preview itself when nothing
        // reports a focus.
        QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : preview, key);
        TestEnvironment::drainEvents();
    }
    QStringList ids;
    for (const Transformer& rule : transformers->list())
        ids << rule.id;
    EXPECT_EQ(ids, QStringList({ rules.at(0).id, rules.at(1).id }));
    EXPECT_EQ(transformers->currentTransformer()->id, rules.at(0).id);
    // The preview is still showing, so the keys were sent while it was the window in front.
    EXPECT_TRUE(preview->isVisible());
}

// Enter of the keypad is the Return of the main block: Ctrl with either renames.
TEST_F(KeyboardTest, CtrlEnterOfTheKeypadRenamesAsCtrlReturnDoes)
{
    // Both key combinations must rename the two files, checked on disk after each run.
    const auto handler = DependencyInjectionRegistry::get<TransformationEventHandler>("test", "test", 0);
    ASSERT_TRUE(handler);
    OpenFolderEventHandler opener;
    ManualClock clock;
    ruleBar->setClock(&clock);
    const auto restoreClock = qScopeGuard([&] { ruleBar->setClock(nullptr); });
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        { "Ctrl+Return", Qt::Key_Return, Qt::ControlModifier },
        { "Ctrl+Enter of the keypad", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case, so each case renames IMG_1.txt and IMG_2.txt afresh.
        const QString folder = makeFolder({ "IMG_1.txt", "IMG_2.txt" });
        AppNotification::OpenFolder::post({ QUrl::fromLocalFile(folder) }, false, FileAction::replace);
        ASSERT_TRUE(TestEnvironment::processEventsUntil(
            [&] { return dataSource->count() == 2 && !opener.openFilesTask().isValid(); }));
        Transformer rule = Transformer::newTransformer();
        rule.type = TransformerType::simple;
        rule.properties.simpleFindText = "IMG";
        rule.properties.simpleReplaceText = TokenString::string("Pic");
        transformers->load({ rule });
        transformers->selectTransformerAt(0);
        ASSERT_TRUE(settleBackgroundWork());
        ASSERT_TRUE(ruleBar->renameButton()->isEnabled());
        QWidget* field = shownFindTextEditor()->textField()->tokenTextFieldEditor();
        field->setFocus(Qt::TabFocusReason);
        int changes = 0;
        UserInputBlockObserver input([&](bool) { ++changes; });
        QTest::keyClick(field, c.key, c.modifiers);
        // The window held and free again.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
            const TaskHandle& run = handler->transformationTask();
            return changes == 2 && (!run.isValid() || run.isFinished());
        }));
        ASSERT_TRUE(settleBackgroundWork());
        // The directory is read directly and sorted. "IMG" replaced by "Pic" turns IMG_1.txt into
        // Pic_1.txt, and likewise for the second file.
        QStringList names = QDir(folder).entryList(QDir::Files);
        names.sort();
        EXPECT_EQ(names, QStringList({ "Pic_1.txt", "Pic_2.txt" }));
        clock.advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    }
}

// Reload lists the files anew: the selection stays with the files it held,
// and Delete then takes those off the list, never the file now at their row.
TEST_F(KeyboardTest, AfterReloadTheSelectionStaysWithItsFiles)
{
    // Three files are listed and the middle one, c.txt, is selected. A fourth, b.txt, is added on
    // disk ahead of it and the list is reloaded with Ctrl+R. The selection must follow c.txt to
    // its new row, and Delete must take only c.txt off the list.
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    ASSERT_TRUE(table);
    OpenFolderEventHandler opener;
    const QString folder = makeFolder({ "a.txt", "c.txt", "d.txt" });
    // Sets the file's modification and access times to 30 days before now. It returns false if the
    // file cannot be opened or either time cannot be set. ReadWrite opens the file without
    // truncating it.
    const auto age = [](const QString& path) {
        QFile file(path);
        const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-30);
        return file.open(QIODevice::ReadWrite) && file.setFileTime(past, QFileDevice::FileModificationTime)
            && file.setFileTime(past, QFileDevice::FileAccessTime);
    };
    for (const char* name : { "a.txt", "c.txt", "d.txt" })
        ASSERT_TRUE(age(folder + "/" + name));
    AppNotification::OpenFolder::post({ QUrl::fromLocalFile(folder) }, false, FileAction::replace);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return dataSource->count() == 3 && !opener.openFilesTask().isValid(); }));
    ASSERT_TRUE(settleBackgroundWork());
    const auto listed = [&] {
        QStringList names;
        for (const File& file : dataSource->getAllFiles())
            names << QFileInfo(file.source.fullPath()).fileName();
        return names;
    };
    ASSERT_EQ(listed(), QStringList({ "a.txt", "c.txt", "d.txt" }));
    FileTableView* view = table->fileTableView();
    view->setFocus(Qt::TabFocusReason);
    // Row 1 is c.txt. The current index is set through the selection model with ClearAndSelect on
    // the whole row.
    view->selectionModel()->setCurrentIndex(view->model()->index(1, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    TestEnvironment::drainEvents();
    ASSERT_EQ(view->selectionModel()->selectedRows().size(), 1);
    ASSERT_EQ(view->selectionModel()->selectedRows().first().row(), 1);
    // Another program adds a file before the selected one.
    {
        QFile added(folder + "/b.txt");
        ASSERT_TRUE(added.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(age(folder + "/b.txt"));
    window->validateMenuItems();
    // Ctrl+R goes to the table after the menu's enabled states have been updated.
    QTest::keySequence(view, QKeySequence(Qt::CTRL | Qt::Key_R));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return dataSource->count() == 4 && !opener.openFilesTask().isValid(); }));
    ASSERT_TRUE(settleBackgroundWork());
    TestEnvironment::drainEvents();
    // b.txt is listed at row 1, which moves c.txt from row 1 to row 2.
    ASSERT_EQ(listed(), QStringList({ "a.txt", "b.txt", "c.txt", "d.txt" }));
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    // Row 2 now holds c.txt, the file that was selected. Row 1 would mean the selection stayed
    // with the row instead of the file.
    EXPECT_EQ(selected.first().row(), 2);
    EXPECT_EQ(view->selectionModel()->currentIndex().row(), 2);
    // Delete on the table acts on the selected row, c.txt.
    QTest::keyClick(view, Qt::Key_Delete);
    TestEnvironment::drainEvents();
    EXPECT_EQ(listed(), QStringList({ "a.txt", "b.txt", "d.txt" }));
    QStringList onDisk = QDir(folder).entryList(QDir::Files);
    onDisk.sort();
    EXPECT_EQ(onDisk, QStringList({ "a.txt", "b.txt", "c.txt", "d.txt" })) << "Delete only takes rows off the list";
}
