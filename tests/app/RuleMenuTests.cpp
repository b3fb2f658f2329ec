// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "ManualAnimationDriver.h"
#include "engine/TransformationEventHandler.h"
#include "core/AppNotification+Typed.h"
#include "filetable/FileTableHeaderView.h"
#include "platform/DefaultsStore.h"
#include "rules/RuleBounds.h"
#include "rules/Transformers.h"
#include "ruleui/ButtonCollectionView.h"
#include "ruleui/ButtonCollectionViewItem.h"
#include "ruleui/ButtonViewController.h"
#include "ruleui/ButtonViewDelegate.h"
#include "ruleui/SelectorLineView.h"
#include "ruleui/TransformViewController.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

// The rule bar's commands as the main menu and the keyboard reach them, in a
// shown, active window.
class RuleMenuTest : public AppTest {
protected:
    // Builds the window and fetches the shared rule list and rule bar from the registry. It then
    // shows and activates the window, so that menu validation, focus and shortcuts behave as they
    // do in use. Every test then starts from one simple rule, selected, with an empty history.
    void SetUp() override
    {
        AppTest::SetUp();
        makeWindow();
        transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
        ruleBar = DependencyInjectionRegistry::get<TransformViewController>("test", "test", 0);
        // Both objects are required, so a missing registration stops the test here instead of
        // failing later on a null pointer.
        ASSERT_TRUE(transformers && ruleBar);
        window->show();
        window->activateWindow();
        // The desktop may activate a window some time after it is asked to. The focus and shortcut
        // checks below need the window active, so the activation is awaited.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        load({ TransformerType::simple });
    }

    // Replaces the whole list with one fresh rule per kind, in the given order, and selects the
    // first. For example, load({simple, prefix, suffix}) leaves three rules with current() == 0.
    void load(const QList<TransformerType>& kinds)
    {
        QList<Transformer> rules;
        for (TransformerType kind : kinds) {
            Transformer rule = Transformer::newTransformer();
            rule.type = kind;
            rules << rule;
        }
        transformers->load(rules);
        transformers->selectTransformerAt(0);
        // Queued work is drained before the history is cleared. Whatever the load queued has then
        // run, and undo checks see only the test's own steps.
        TestEnvironment::drainEvents();
        window->undoManager().removeAllActions();
    }

    // Finds the first menu bar action whose selector and rule-kind properties both equal the
    // arguments, or returns null. An empty kind matches actions with no kind property, because an
    // unset QVariant converts to an empty string.
    QAction* item(const QString& selector, const QString& kind = {})
    {
        for (QAction* action : window->menuBar()->findChildren<QAction*>())
            if (action->property(MainMenu::SELECTOR_PROPERTY).toString() == selector
                && action->property(MainMenu::RULE_KIND_PROPERTY).toString() == kind)
                return action;
        return nullptr;
    }

    // Chooses the item as the menu or its shortcut does: validated, then sent.
    void choose(const QString& selector, const QString& kind = {})
    {
        QAction* action = item(selector, kind);
        ASSERT_NE(action, nullptr) << selector.toStdString();
        // Enabled states are computed only when the items are validated, so the enabled check must
        // come after this call.
        window->validateMenuItems();
        // Asserting here makes a disabled command fail the test, instead of letting trigger() pass
        // silently as a no-op.
        ASSERT_TRUE(action->isEnabled()) << selector.toStdString();
        action->trigger();
        // Draining lets the command's queued handling finish before the caller inspects the
        // result.
        TestEnvironment::drainEvents();
    }

    // Gives the rule kinds in list order, so that tests can compare the whole list at once.
    QList<TransformerType> kinds() const
    {
        QList<TransformerType> list;
        for (const Transformer& rule : transformers->list())
            list << rule.type;
        return list;
    }
    // Gives the index of the current rule, or -1 when the lookup yields no index, for example once
    // the list has been cleared.
    int current() const { return int(transformers->indexOf(transformers->currentTransformerId()).value_or(-1)); }
    // Holds one button per rule followed by the Add button. With two rules it has three items, and
    // Add is last.
    ButtonCollectionView* buttons() const { return ruleBar->buttonViewController()->collectionView(); }

    // These are the same registry objects that the window uses, so changes made through them show
    // in the window.
    std::shared_ptr<Transformers> transformers;
    std::shared_ptr<TransformViewController> ruleBar;
};

// Each rule command from the menu is checked to add exactly one undo step, or none for a
// selection. The test then walks the whole history back and one step forward.
TEST_F(RuleMenuTest, EveryRuleCommandOfTheMenuIsOneUndoStep)
{
    using T = TransformerType;
    // The insert rule is added after the simple one, and the new rule becomes current at index 1.
    choose("addRenameAction:", "insert");
    EXPECT_EQ(kinds(), (QList<T> { T::simple, T::insert }));
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(window->undoAction()->text(), "Undo Add Rename Action");

    // Moving left swaps the two rules, and the selection follows the moved rule to index 0.
    choose("moveRenameActionLeft:");
    EXPECT_EQ(kinds(), (QList<T> { T::insert, T::simple }));
    EXPECT_EQ(current(), 0);
    window->validateMenuItems();
    EXPECT_FALSE(item("moveRenameActionLeft:")->isEnabled()) << "the first rule moves no further left";
    EXPECT_FALSE(item("selectPrecedingTransformer:")->isEnabled());

    // The four undos below expect only the adds, the move and the delete in the history. So these
    // selection commands must leave no undo step.
    choose("selectNextTransformer:");
    EXPECT_EQ(current(), 1);
    choose("selectPrecedingTransformer:");
    EXPECT_EQ(current(), 0);
    choose("addRenameAction:");
    EXPECT_EQ(kinds(), (QList<T> { T::insert, T::simple, T::simple }));
    // Two actions share the selectTransformer: selector. The one carrying data is taken as "select
    // the first rule", and the untagged one as "select the last rule".
    QAction* selectFirst = nullptr;
    QAction* selectLast = nullptr;
    for (QAction* action : window->menuBar()->findChildren<QAction*>())
        if (action->property(MainMenu::SELECTOR_PROPERTY).toString() == "selectTransformer:")
            (action->data().isValid() ? selectFirst : selectLast) = action;
    ASSERT_TRUE(selectFirst && selectLast);
    selectLast->trigger();
    TestEnvironment::drainEvents();
    EXPECT_EQ(current(), 2) << "an untagged Select chooses the last rule";
    selectFirst->trigger();
    TestEnvironment::drainEvents();
    EXPECT_EQ(current(), 0);
    // Selecting the last rule again makes the delete remove the third rule, a simple one, which
    // leaves {insert, simple}.
    selectLast->trigger();
    TestEnvironment::drainEvents();

    choose("deleteRenameAction:");
    EXPECT_EQ(kinds(), (QList<T> { T::insert, T::simple }));
    EXPECT_EQ(window->undoAction()->text(), "Undo Delete Replace Action");

    // Back through every step, then forward again.
    const QList<QList<T>> history {
        { T::insert, T::simple, T::simple },
        { T::insert, T::simple },
        { T::simple, T::insert },
        { T::simple },
    };
    // Each undo reverses one step, in this order: the delete, the second add, the move, then the
    // first add.
    for (const auto& expected : history) {
        window->undoAction()->trigger();
        TestEnvironment::drainEvents();
        EXPECT_EQ(kinds(), expected);
    }
    // Redo reapplies the first add, which puts the insert rule back after the simple one.
    window->redoAction()->trigger();
    TestEnvironment::drainEvents();
    EXPECT_EQ(kinds(), (QList<T> { T::simple, T::insert }));

    // Once the list is empty, every command that needs a rule must be off, while Add stays on.
    choose("clearRenamingActions:");
    EXPECT_TRUE(transformers->isEmpty());
    window->validateMenuItems();
    for (const char* selector : { "deleteRenameAction:", "clearRenamingActions:", "selectNextTransformer:",
             "moveRenameActionRight:", "moveRenameActionLeft:" })
        EXPECT_FALSE(item(selector)->isEnabled()) << selector;
    EXPECT_TRUE(item("addRenameAction:")->isEnabled());
}

// For every kind, its Add item is on exactly when a rule of that kind yields an implementation.
// Blocking user input then turns off adding, deleting and renaming.
TEST_F(RuleMenuTest, KindsWithoutAnImplementationCannotBeAddedAndInputBlockingDisablesAll)
{
    window->validateMenuItems();
    for (TransformerType kind : allTransformerTypes()) {
        // A default rule with only its type set is enough to ask whether the kind has an
        // implementation.
        Transformer probe;
        probe.type = kind;
        QAction* add = item("addRenameAction:", rawValue(kind));
        ASSERT_NE(add, nullptr) << rawValue(kind).toStdString();
        EXPECT_EQ(add->isEnabled(), probe.transformer() != nullptr) << rawValue(kind).toStdString();
    }
    NotificationCenter::defaultCenter().post({ NotificationName::disableUserInput, {}, std::nullopt });
    window->validateMenuItems();
    for (const char* selector : { "addRenameAction:", "deleteRenameAction:", "renameFiles:" })
        EXPECT_FALSE(item(selector)->isEnabled()) << selector;
    // The notification center is shared, so input is unblocked again to keep later tests from
    // starting blocked.
    NotificationCenter::defaultCenter().post({ NotificationName::enableUserInput, {}, std::nullopt });
}

// The new rule's first save in the rule editor reloads the bar while the new
// button grows: it goes on growing, and no frame shows it at full width at once.
TEST_F(RuleMenuTest, AnAddedRuleGrowsIntoItsPlaceInTheWindow)
{
    ManualAnimationDriver driver;
    ManualClock clock;
    ButtonViewDelegate* delegate = ruleBar->buttonViewController()->delegate();
    ButtonCollectionView* bar = ruleBar->buttonViewController()->collectionView();
    // With the manual driver and clock, the growth advances only when the test advances it, so
    // widths can be checked at fixed points.
    delegate->setClock(clock);
    clock.advance(std::chrono::milliseconds(301));
    choose("addRenameAction:");
    ASSERT_EQ(transformers->count(), 2);
    EXPECT_FALSE(transformers->list().at(1).needsInitialSave) << "the rule editor saved the new rule";
    ButtonCollectionViewItem* added = bar->item(1);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(bar->itemAnimation(), nullptr);
    // At the start of the animation the new button is allowed no width at all.
    EXPECT_EQ(added->maximumWidth(), 0);
    // Halfway through, its width lies strictly between 0 and its full size hint.
    driver.advanceBy(ButtonCollectionView::ITEM_ANIMATION_MILLISECONDS / 2);
    EXPECT_GT(added->maximumWidth(), 0);
    EXPECT_LT(added->maximumWidth(), added->sizeHint().width());
    // Advancing one more full duration passes the end. The animation object is then gone and the
    // button has its full width.
    driver.advanceBy(ButtonCollectionView::ITEM_ANIMATION_MILLISECONDS);
    TestEnvironment::drainEvents();
    EXPECT_EQ(bar->itemAnimation(), nullptr);
    EXPECT_EQ(added->width(), added->sizeHint().width());
    // Puts the system clock back before the local ManualClock is destroyed.
    delegate->setClock(Clock::system());
}

// The Rename menu item is enabled exactly when the Rename button is, and it carries the
// Ctrl+Return shortcut.
TEST_F(RuleMenuTest, RenameInTheMenuFollowsTheRenameButton)
{
    window->validateMenuItems();
    EXPECT_FALSE(item("renameFiles:")->isEnabled());
    EXPECT_EQ(item("renameFiles:")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    ruleBar->renameButton()->setEnabled(true);
    // A Rename renames only once the list shows the preview of the rules.
    ASSERT_TRUE(settleBackgroundWork());
    // Records commitChanges notifications, so the test can check that one Rename posts exactly
    // one.
    NotificationRecorder recorder({ NotificationName::commitChanges });
    choose("renameFiles:");
    EXPECT_EQ(recorder.received.size(), 1u);
    // The run it started must end before the test takes the stores away.
    const auto handler = DependencyInjectionRegistry::get<TransformationEventHandler>("test", "test", 0);
    ASSERT_TRUE(handler);
    // Waits until no run exists or the run has finished, as the comment above requires.
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] {
        const TaskHandle& run = handler->transformationTask();
        return !run.isValid() || run.isFinished();
    }));
    TestEnvironment::drainEvents();
}

// Three rules plus the Add button give focus indices 0 to 3. Arrows move both focus and selection,
// but End lands on Add, which selects nothing.
TEST_F(RuleMenuTest, AFocusedRuleButtonTakesArrowsDeleteAndTheContextMenu)
{
    using T = TransformerType;
    load({ T::simple, T::prefix, T::suffix });
    EXPECT_EQ(buttons()->focusPolicy(), Qt::TabFocus) << "Tab reaches the buttons, a click does not focus them";
    buttons()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(buttons()->hasFocus());
    EXPECT_EQ(buttons()->focusIndex(), 0);

    QTest::keyClick(buttons(), Qt::Key_Right);
    TestEnvironment::drainEvents();
    EXPECT_EQ(current(), 1);
    QTest::keyClick(buttons(), Qt::Key_End);
    TestEnvironment::drainEvents();
    EXPECT_EQ(buttons()->focusIndex(), 3) << "End reaches the Add button";
    EXPECT_EQ(current(), 1) << "the Add button selects no rule";
    // Space on the Add button appends a simple rule at index 3, and selection and focus both move
    // to it.
    QTest::keyClick(buttons(), Qt::Key_Space);
    TestEnvironment::drainEvents();
    EXPECT_EQ(kinds(), (QList<T> { T::simple, T::prefix, T::suffix, T::simple }));
    EXPECT_EQ(current(), 3);
    EXPECT_EQ(buttons()->focusIndex(), 3) << "the focus follows the new rule";
    // The new rule's first field has the keyboard; Tab and Shift+Tab lead back.
    buttons()->setFocus(Qt::BacktabFocusReason);
    ASSERT_TRUE(buttons()->hasFocus());

    // From focus index 3, Left selects the suffix rule at index 2. Delete then removes it as one
    // named undo step.
    QTest::keyClick(buttons(), Qt::Key_Left);
    TestEnvironment::drainEvents();
    EXPECT_EQ(current(), 2);
    QTest::keyClick(buttons(), Qt::Key_Delete);
    TestEnvironment::drainEvents();
    EXPECT_EQ(kinds(), (QList<T> { T::simple, T::prefix, T::simple }));
    EXPECT_EQ(window->undoManager().undoActionName(), "Delete Suffix Action");

    // Edit ▸ Delete goes to the focused rule, not to the file table.
    window->validateMenuItems();
    // With the buttons focused, Edit ▸ Delete removes a rule, and the count drops from 3 to 2.
    QAction* editDelete = item("delete:");
    ASSERT_TRUE(editDelete->isEnabled());
    editDelete->trigger();
    TestEnvironment::drainEvents();
    EXPECT_EQ(transformers->count(), 2);

    // The menu key opens the context menu of the focused rule.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), buttons()->mapToGlobal(QPoint()));
    QApplication::sendEvent(buttons(), &menuKey);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            titles << action->text();
    EXPECT_EQ(titles, (QStringList { "Move Left", "Move Right", "Delete" }));
    const int before = current();
    // "Move Left" moves the current rule one place left, and the selection follows it, so
    // current() becomes before - 1.
    menu->actions().at(0)->trigger();
    menu->close();
    TestEnvironment::drainEvents();
    EXPECT_EQ(current(), before - 1);
    EXPECT_EQ(window->undoManager().undoActionName(), "Move Rename Action");
}

// Accessible names follow the pattern "Kind position of count, scope", with ", disabled" appended
// when the rule is off. The description is kept separately, and the Add button gets its own name.
TEST_F(RuleMenuTest, RuleButtonsHaveAccessibleNames)
{
    using T = TransformerType;
    load({ T::simple, T::insert });
    Transformer described = transformers->list().at(1);
    described.description = QStringLiteral("puts the date in front");
    described.disabled = true;
    // The copy keeps the rule's id, so this call replaces rule 1 in place instead of adding a
    // third rule.
    transformers->addOrReplaceTransformer(described);
    TestEnvironment::drainEvents();
    ASSERT_EQ(buttons()->numberOfItems(), 3);
    EXPECT_EQ(buttons()->item(0)->accessibleName(), "Replace 1 of 2, File");
    EXPECT_EQ(buttons()->item(1)->accessibleName(), "Insert 2 of 2, File, disabled");
    EXPECT_EQ(buttons()->item(1)->accessibleDescription(), "puts the date in front");
    EXPECT_EQ(buttons()->item(2)->accessibleName(), "Add Rename Action");
    // A screen reader meets buttons in a list, named as above.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(buttons());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::List);
    ASSERT_EQ(row->childCount(), 3);
    EXPECT_EQ(row->child(0)->role(), QAccessible::Button);
    EXPECT_EQ(row->child(0)->text(QAccessible::Name), "Replace 1 of 2, File");
}

// Twenty rules at a width of 1024 must not raise the window's minimum width. The bar scrolls
// instead, and Rename stays inside the window.
TEST_F(RuleMenuTest, TwentyRulesScrollInsteadOfWideningTheWindow)
{
    load(QList<TransformerType>(20, TransformerType::simple));
    window->resize(1024, 600);
    TestEnvironment::drainEvents();
    EXPECT_LE(window->minimumSizeHint().width(), 1024);
    const QRect rename(ruleBar->renameButton()->mapTo(window.get(), QPoint()), ruleBar->renameButton()->size());
    EXPECT_TRUE(window->rect().contains(rename)) << "Rename stays on screen";
    QScrollBar* scroll = ruleBar->buttonScrollArea()->horizontalScrollBar();
    EXPECT_GT(scroll->maximum(), 0);

    // Choosing the last rule scrolls its button into sight, and the notch follows it.
    transformers->selectTransformerAt(19);
    NotificationCenter::defaultCenter().post({ NotificationName::transformButtonUpdated, {}, std::nullopt });
    TestEnvironment::drainEvents();
    ButtonCollectionViewItem* last = buttons()->item(19);
    const QRect shown(last->mapTo(ruleBar->buttonScrollArea()->viewport(), QPoint()), last->size());
    EXPECT_TRUE(ruleBar->buttonScrollArea()->viewport()->rect().contains(shown));
    EXPECT_GT(scroll->value(), 0);
    // The expected notch position is the button's left edge in selector-line coordinates, plus 16.
    // Mapping through global coordinates includes the scroll offset.
    const auto notchAt = [&](int index) {
        ButtonCollectionViewItem* button = buttons()->item(index);
        return ruleBar->selectorLine()->mapFromGlobal(button->mapToGlobal(QPoint())).x() + 16;
    };
    ASSERT_TRUE(ruleBar->selectorLine()->notchX());
    EXPECT_EQ(*ruleBar->selectorLine()->notchX(), notchAt(19)) << "the notch points at the selected rule";

    // After a move the notch follows the button to its new place.
    choose("moveRenameActionLeft:");
    EXPECT_EQ(current(), 18);
    ASSERT_TRUE(ruleBar->selectorLine()->notchX());
    EXPECT_EQ(*ruleBar->selectorLine()->notchX(), notchAt(18));
}

// The label counts only renameCount, singular at exactly 1. Rename is enabled exactly when that
// count is above 0, whatever the totals and errors; for example {1, 12, 3} gives "1 file" and
// Rename on.
TEST_F(RuleMenuTest, TheCountSaysHowManyFilesARenameWouldChange)
{
    struct Case {
        qint64 rename, total, errors;
        QString text;
        bool renameEnabled;
    };
    const Case cases[] = {
        { 0, 12, 12, "0 files", false },
        { 1, 1, 0, "1 file", true },
        { 1, 12, 3, "1 file", true },
        { 2, 12, 1, "2 files", true },
        { 25, 25, 0, "25 files", true },
        { 0, 0, 0, "0 files", false },
    };
    for (const Case& c : cases) {
        auto result = std::make_shared<FileValidationResult>();
        result->renameCount = c.rename;
        result->totalCount = c.total;
        result->errorCount = c.errors;
        AppNotification::ValidationResult::post(result);
        TestEnvironment::drainEvents();
        EXPECT_EQ(ruleBar->fileCountLabel()->text(), c.text);
        EXPECT_EQ(ruleBar->renameButton()->isEnabled(), c.renameEnabled) << c.text.toStdString();
    }
}

TEST_F(RuleMenuTest, PathColumnsShowWhileARuleEditsPathsAndHideAfterANewDocument)
{
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    ASSERT_TRUE(table);
    FileTableHeaderView* header = table->fileTableHeaderView();
    ASSERT_NE(header, nullptr);
    // With only the simple rule loaded, the original-path column starts collapsed.
    ASSERT_TRUE(header->isCollapsed(FileTableColumn::originalPath));

    Transformer fullPath = Transformer::newTransformer();
    // A rule with full-path scope edits paths, so both path columns must come out of collapse.
    fullPath.transformScope = TransformScope::fullPath;
    transformers->load({ fullPath });
    TestEnvironment::drainEvents();
    EXPECT_FALSE(header->isCollapsed(FileTableColumn::originalPath)) << "a full-path rule edits the path";
    EXPECT_FALSE(header->isCollapsed(FileTableColumn::transformedPath));

    ScriptedAlertPresenter alerts;
    alerts.answer = 1; // Don't Save: these rules never had a file
    choose("newDocument:");
    // The test waits until the new document's rules have no path scope, and then both columns must
    // collapse again.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !transformers->hasPathScope(); }));
    TestEnvironment::drainEvents();
    EXPECT_TRUE(header->isCollapsed(FileTableColumn::originalPath));
    EXPECT_TRUE(header->isCollapsed(FileTableColumn::transformedPath));

    // The View menu shows and hides them from the keyboard too.
    for (QAction* action : window->menuBar()->findChildren<QAction*>())
        if (action->objectName() == NotificationName::uncollapsePathColumns)
            action->trigger();
    // The uncollapse action is found by its object name and triggered, which shows the columns
    // again without any path rule.
    TestEnvironment::drainEvents();
    EXPECT_FALSE(header->isCollapsed(FileTableColumn::originalPath));
}

TEST_F(RuleMenuTest, TheWindowKeepsItsFrameAndTellsAboutItself)
{
    window->setGeometry(60, 70, 900, 580);
    TestEnvironment::drainEvents();
    // The frame is saved here and restored into a second window, which must come back at the same
    // size.
    window->saveFrame();
    MainWindow second;
    second.restoreFrame();
    EXPECT_EQ(second.size(), QSize(900, 580));
    // The saved frame is removed so that windows in later tests do not restore it.
    DefaultsStore::standard().remove(MainWindow::FRAME_KEY);

    const QString version = QApplication::applicationVersion();
    // The version is set only while the about text is built, then restored at once. The text must
    // contain the application name followed by that version, plus the credit and licence lines.
    QApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    const QString about = MainWindow::aboutText();
    QApplication::setApplicationVersion(version);
    EXPECT_TRUE(about.contains("Brackenfold 1.2.3"));
    EXPECT_TRUE(about.contains("OpenStreetMap contributors"));
    EXPECT_TRUE(about.contains("GNU General Public License, version 3 or (at your option) any later version"));
    EXPECT_TRUE(about.contains("Open Database License"));
}

// A run that renamed every file says so on a line that stops nobody.
TEST_F(RuleMenuTest, TheStatusLineShowsAMessageWithANameAndGoesWithIt)
{
    // While a message is shown, the status bar is visible, named "Status" and described by the
    // message. Clearing the message hides the bar.
    window->show();
    window->showStatusMessage(QStringLiteral("Renamed 3 files."));
    QStatusBar* line = window->statusBar();
    EXPECT_TRUE(line->isVisibleTo(window.get()));
    EXPECT_EQ(line->currentMessage(), QStringLiteral("Renamed 3 files."));
    EXPECT_EQ(line->accessibleName(), QStringLiteral("Status"));
    EXPECT_EQ(line->accessibleDescription(), QStringLiteral("Renamed 3 files."));
    line->clearMessage();
    EXPECT_FALSE(line->isVisibleTo(window.get())) << "no empty bar is left";
}

// In the window, a full list shows its add items off with the reason, and
// neither their shortcut nor the Add button's keys add a rule.
TEST_F(RuleMenuTest, AFullListTakesNoRuleFromTheMenuTheShortcutOrTheAddButton)
{
    ScriptedAlertPresenter alerts;
    const QString reason = QStringLiteral("A list holds at most 1000 rules.");
    // Collects the plain Add item plus one Add item for each kind that has an implementation.
    QList<QAction*> addItems { item("addRenameAction:") };
    for (TransformerType kind : allTransformerTypes()) {
        Transformer probe;
        probe.type = kind;
        if (probe.transformer())
            addItems << item("addRenameAction:", rawValue(kind));
    }
    ASSERT_GT(addItems.size(), 1);
    // Each item's menu must show tooltips, since a disabled item gives its reason in its tip. The
    // cast assumes the item's parent widget is a QMenu.
    for (QAction* add : addItems)
        EXPECT_TRUE(add->parentWidget() && static_cast<QMenu*>(add->parentWidget())->toolTipsVisible()) << add->text().toStdString();

    struct Road {
        const char* name;
        std::function<void()> take;
        // Whether a refusal says why: a menu item that is off says it in its tip.
        bool tells;
    };
    const Road roads[] = {
        { "the shortcut", [&] { QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier); }, false },
        { "Space on the Add button", [&] {
             buttons()->setFocus(Qt::TabFocusReason);
             QTest::keyClick(buttons(), Qt::Key_End);
             QTest::keyClick(buttons(), Qt::Key_Space);
         },
            true },
        { "a kind from the menu", [&] { addItems.last()->trigger(); }, false },
    };
    for (const Road& road : roads) {
        // Each road is tried one rule below the limit and again at the limit. Below it, the road
        // adds one rule and one undo step. At it, nothing changes and the items are off with the
        // reason as their tip.
        for (const qsizetype before : { RuleBounds::MAX_RULES - 1, RuleBounds::MAX_RULES }) {
            SCOPED_TRACE(testing::Message() << road.name << " with " << before << " rules");
            load(QList<TransformerType>(before, TransformerType::prefix));
            // Notices are cleared for each case, so the count below covers only this road.
            alerts.notices.clear();
            const bool full = before == RuleBounds::MAX_RULES;
            window->validateMenuItems();
            for (QAction* add : addItems) {
                EXPECT_EQ(add->isEnabled(), !full) << add->text().toStdString();
                EXPECT_EQ(add->toolTip() == reason, full) << add->text().toStdString();
            }
            road.take();
            TestEnvironment::drainEvents();
            // Both cases end at MAX_RULES: one below plus the added rule, or the full list
            // unchanged.
            EXPECT_EQ(transformers->count(), RuleBounds::MAX_RULES);
            EXPECT_EQ(window->undoManager().canUndo(), !full);
            // Only the Add button road reports a refusal, and only when the list is full. The menu
            // roads say why through the disabled item's tip instead.
            ASSERT_EQ(alerts.notices.size(), full && road.tells ? 1u : 0u);
            if (!alerts.notices.empty())
                EXPECT_EQ(alerts.notices[0].informativeText, reason);
        }
    }
}
