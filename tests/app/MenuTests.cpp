// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "app/OpenDocumentMenuAction.h"
#include "app/OpenFolderEventHandler.h"
#include "app/OpenPanel.h"
#include "core/AppNotification+Typed.h"
#include "core/UndoManager+perform.h"
#include "filetable/FileTableModel.h"
#include "filetable/FileTablePasteboard.h"
#include "rules/Transformers.h"
#include "ruleui/TransformViewDialogController.h"
#include "tokenui/TokenTextViewController.h"
#include "platform/NotificationCenter.h"

#include <QAction>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

// Each test gets a fresh window from makeWindow after the base set-up, and the helpers below read
// its file list through `dataSource`. `item` finds a menu action by its selector. `openFiles`
// fills the list and waits until it has settled. `post` sends a bare notification. `names` reads
// the listed names in order.
class MenuTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        makeWindow();
    }

    // findChildren searches recursively by default, so actions inside submenus are found too. The
    // first action whose selector property matches is returned, and nullptr when none does.
    // Several tests pass the result straight to sendAction or validateMenuItem.
    QAction* item(const QString& selector)
    {
        for (QAction* action : window->menuBar()->findChildren<QAction*>())
            if (action->property(MainMenu::SELECTOR_PROPERTY).toString() == selector)
                return action;
        return nullptr;
    }

    // Builds a folder holding exactly `names` and posts an open request that replaces the list
    // without asking. The wait ends only when the list holds that many files and the handler's
    // open task is no longer valid. The final drain runs whatever that open queued. For example,
    // openFiles({ "a.txt" }) waits for a count of 1.
    void openFiles(const QStringList& names)
    {
        OpenFolderEventHandler handler;
        AppNotification::OpenFolder::post({ QUrl::fromLocalFile(makeFolder(names)) }, false, FileAction::replace);
        ASSERT_TRUE(TestEnvironment::processEventsUntil(
            [&] { return dataSource->count() == names.size() && !handler.openFilesTask().isValid(); }));
        TestEnvironment::drainEvents();
    }

    // Only the name is set; the other two fields stay empty. Callers check the window right after
    // posting, without running the event loop, so the window must react while the post is
    // delivered.
    void post(const QString& name) { NotificationCenter::defaultCenter().post({ name, {}, {} }); }

    // The listed files' names, in the list's order.
    QStringList names() const
    {
        // The listed name has no extension: "a1.txt" is listed as "a1", which is why expected
        // lists elsewhere read { "a1", "a2", "a3" }.
        QStringList list;
        for (const File& file : dataSource->getAllFiles())
            list << file.source.fileInfo->name;
        return list;
    }
};

// All sort items must be disabled with an empty list, enabled once a file is listed, disabled
// again while user input is blocked, and enabled after it is unblocked.
TEST_F(MenuTest, SortItemsNeedFilesAndUnblockedInput)
{
    // Maps each sort item's numeric tag to its menu action, in the order allSortMenuItems gives.
    const QList<QAction*> sortItems = [&] {
        QList<QAction*> items;
        for (SortMenuItem each : MainMenu::allSortMenuItems())
            items << MainMenu::menuItem(static_cast<int>(each));
        return items;
    }();
    // Pins the number of sort items. The tags used below lie between 200 and 215, with 199 and 216
    // rejected by MainMenuTags.
    ASSERT_EQ(sortItems.size(), 16);
    for (QAction* sortItem : sortItems) {
        // menuItem yields null for a tag that has no action in the menu, so this is checked before
        // validating.
        ASSERT_NE(sortItem, nullptr);
        EXPECT_FALSE(window->validateMenuItem(sortItem)) << sortItem->text().toStdString();
    }
    openFiles({ "a.txt" });
    for (QAction* sortItem : sortItems)
        EXPECT_TRUE(window->validateMenuItem(sortItem)) << sortItem->text().toStdString();
    // Checked right after the post, with no event processing, so disabling must take effect during
    // the post itself.
    post(NotificationName::disableUserInput);
    for (QAction* sortItem : sortItems)
        EXPECT_FALSE(window->validateMenuItem(sortItem)) << sortItem->text().toStdString();
    post(NotificationName::enableUserInput);
    // Only the first item is rechecked after input is unblocked.
    EXPECT_TRUE(window->validateMenuItem(sortItems.first()));
}

TEST_F(MenuTest, ASortIsOneUndoStepAndMovesTheCheckMark)
{
    openFiles({ "b.txt", "a.txt", "c.txt" });
    // Drops the open's step, so the sort is the only step and one undo returns to the default
    // order.
    window->undoManager().removeAllActions();
    QAction* pathDescending = MainMenu::menuItem(207);
    ASSERT_NE(pathDescending, nullptr);
    EXPECT_EQ(pathDescending->property(MainMenu::SELECTOR_PROPERTY).toString(), "sortByPathDescending:");
    // sendAction returns true only when some target answered the selector.
    ASSERT_TRUE(window->sendAction("sortByPathDescending:", pathDescending));
    // The sort order may change after sendAction returns, so the test waits for it before reading
    // the undo name.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return dataSource->sortOrder() == FileSortOrder::byPathDescending; }));
    TestEnvironment::drainEvents();
    EXPECT_EQ(window->undoManager().undoActionName(), "Sort by path descending");
    // Exactly one item carries the check mark: tag 207, the one just chosen.
    for (SortMenuItem each : MainMenu::allSortMenuItems())
        EXPECT_EQ(MainMenu::menuItem(static_cast<int>(each))->isChecked(), static_cast<int>(each) == 207);

    // Undo restores the default order, whose item is tag 201, and the check mark moves back to it.
    window->undoManager().undo();
    TestEnvironment::drainEvents();
    EXPECT_EQ(dataSource->sortOrder(), FileSortOrder::defaultSort);
    EXPECT_TRUE(MainMenu::menuItem(201)->isChecked());
    EXPECT_FALSE(MainMenu::menuItem(207)->isChecked());
}

// Clearing an empty list adds no undo step. Clearing three files adds one step, named after the
// count.
TEST_F(MenuTest, ClearIsOneNamedStepAndNothingOnAnEmptyList)
{
    window->sendAction("clearFileListAction:", item("clearFileListAction:"));
    TestEnvironment::drainEvents();
    // Zero steps: the clear on an empty list was not recorded at all.
    EXPECT_EQ(window->undoManager().undoCount(), 0);

    openFiles({ "a.txt", "b.txt", "c.txt" });
    window->sendAction("clearFileListAction:", item("clearFileListAction:"));
    TestEnvironment::drainEvents();
    EXPECT_EQ(dataSource->count(), 0);
    EXPECT_EQ(window->undoManager().undoActionName(), "Clear 3 files");
    // Refreshes the menu items as opening a menu would; the undo action's text is "Undo " followed
    // by the step's name.
    window->validateMenuItems();
    EXPECT_EQ(window->undoAction()->text(), "Undo Clear 3 files");
    // The undo runs within trigger, since the count is read with no event processing in between.
    window->undoAction()->trigger();
    EXPECT_EQ(dataSource->count(), 3);
}

// Reload is enabled only when files are listed and input is not blocked. While blocked, sendAction
// also refuses it.
TEST_F(MenuTest, ReloadReopensTheLastOpenedLocations)
{
    QAction* reload = item("reloadFileList:");
    ASSERT_NE(reload, nullptr);
    EXPECT_FALSE(window->validateMenuItem(reload));
    openFiles({ "a.txt" });
    EXPECT_TRUE(window->validateMenuItem(reload));
    post(NotificationName::disableUserInput);
    EXPECT_FALSE(window->validateMenuItem(reload));
    EXPECT_FALSE(window->sendAction("reloadFileList:", reload));
    post(NotificationName::enableUserInput);

    // The recorder is made after the earlier open, so the single notification counted here is
    // reload's own.
    NotificationRecorder recorder({ NotificationName::openFolder });
    EXPECT_TRUE(window->sendAction("reloadFileList:", reload));
    ASSERT_EQ(recorder.received.size(), 1u);
    const auto request = AppNotification::OpenFolder::get(recorder.received[0]);
    // Reload reopens the URLs the list last opened, replacing the list without asking.
    EXPECT_EQ(request.urls, dataSource->openedUrls);
    EXPECT_FALSE(request.ask);
    EXPECT_EQ(request.action, FileAction::replace);
}

// postNotification: posts the notification named by the sender's objectName.
TEST_F(MenuTest, ItemsNamingANotificationPostIt)
{
    NotificationRecorder recorder({ NotificationName::applyChanges });
    QAction named(QStringLiteral("Refresh"));
    named.setObjectName(NotificationName::applyChanges);
    QAction unnamed(QStringLiteral("Nothing"));
    // An action with no objectName posts nothing, yet sendAction still reports the command as
    // answered.
    EXPECT_TRUE(window->sendAction("postNotification:", &unnamed));
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::applyChanges), 0);
    EXPECT_TRUE(window->sendAction("postNotification:", &named));
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::applyChanges), 1);
}

// A selector that no target answers is disabled and logged with "nil". A known one logs the class
// of the global action that took it.
TEST_F(MenuTest, CommandsWithoutATargetAreDisabledAndLogNil)
{
    LogCapture log;
    QAction unanswered;
    unanswered.setProperty(MainMenu::SELECTOR_PROPERTY, QStringLiteral("noSuchCommand:"));
    // A bare QAction carrying an unknown selector stands in for a menu item.
    EXPECT_FALSE(window->validateMenuItem(&unanswered));
    QAction* preferences = item("preferencesAction:");
    ASSERT_NE(preferences, nullptr);
    EXPECT_TRUE(window->validateMenuItem(preferences));
    EXPECT_EQ(preferences->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_FALSE(window->sendAction("noSuchCommand:", nullptr));
    EXPECT_TRUE(log.contains("MainWindow.supplementalTarget noSuchCommand: -> nil"));
    EXPECT_TRUE(window->validateMenuItem(item("openDocument:")));
    // The sender may be null; only the log line naming OpenDocumentMenuAction as target is
    // checked.
    window->sendAction("openDocument:", nullptr);
    EXPECT_TRUE(log.contains("MainWindow.supplementalTarget openDocument: -> OpenDocumentMenuAction"));
}

// Each open command shows a window-modal panel in its own mode. Choosing through the panel posts
// one open request that asks before replacing.
TEST_F(MenuTest, TheOpenDialogsChooseFilesOrAFolderAndAskBeforeReplacing)
{
    const QString folder = makeFolder({ "one.txt", "two.txt" });
    struct Case {
        const char* selector;
        OpenPanel::Mode mode;
        QStringList picks;
    };
    const QList<Case> cases {
        { "openDocument:", OpenPanel::Mode::files, { folder + "/one.txt", folder + "/two.txt" } },
        { "openFolder:", OpenPanel::Mode::folder, { folder } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        NotificationRecorder recorder({ NotificationName::openFolder });
        ASSERT_TRUE(window->validateMenuItem(item(c.selector)));
        ASSERT_TRUE(window->sendAction(c.selector, item(c.selector)));
        // A QPointer is used so the panel's deletion after it answers can be seen at the end of
        // each case.
        QPointer<OpenPanel> panel = window->findChild<OpenPanel*>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->mode(), c.mode);
        EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
        // In files mode the panel shows the folder itself. In folder mode it shows the parent, so
        // the folder can be picked by its own name.
        panel->setDirectory(c.mode == OpenPanel::Mode::files ? folder : QFileInfo(folder).path());
        TestEnvironment::drainEvents();
        // The picks go in through the name field, as typed or clicked; the
        // dialog's own button must then be enabled and take them.
        QStringList quoted;
        // Several picks are typed as quoted names separated by spaces, for example "one.txt"
        // "two.txt"; a single pick is typed bare.
        for (const QString& pick : c.picks)
            quoted << (c.picks.size() > 1 ? "\"" + QFileInfo(pick).fileName() + "\"" : QFileInfo(pick).fileName());
        // The name field and button box are found by object name in the panel's widget tree.
        auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(quoted.join(' '));
        TestEnvironment::drainEvents();
        auto* buttons = panel->findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_NE(buttons, nullptr);
        QPushButton* choose = qobject_cast<QPushButton*>(buttons->button(QDialogButtonBox::Open));
        ASSERT_NE(choose, nullptr);
        ASSERT_TRUE(choose->isEnabled());
        // A real mouse click on the Open button, as a user would make, rather than calling accept
        // directly.
        QTest::mouseClick(choose, Qt::LeftButton);
        TestEnvironment::drainEvents();
        // Exactly one open request is expected: the picks as file URLs, ask set, and the replace
        // action.
        ASSERT_EQ(recorder.received.size(), 1u);
        const auto request = AppNotification::OpenFolder::get(recorder.received[0]);
        QList<QUrl> expected;
        for (const QString& pick : c.picks)
            expected << QUrl::fromLocalFile(pick);
        EXPECT_EQ(request.urls, expected);
        EXPECT_TRUE(request.ask);
        EXPECT_EQ(request.action, FileAction::replace);
        // Once it has answered, the panel must be deleted, not just hidden.
        EXPECT_TRUE(panel.isNull()) << "the dialog is gone once it has answered";
    }
}

// The window asks the global menu actions in this order; the first that
// answers a command takes it.
TEST(MainMenuActions, TheGlobalActionsInTheOrderTheyAreAsked)
{
    // Collects the class names of the global menu actions, in the order the window asks them.
    QStringList classes;
    for (const QObject* action : MainMenu::globalMenuActions())
        classes << action->metaObject()->className();
    EXPECT_EQ(classes,
        (QStringList { "ClearFileListMenuAction", "ClearRecentRecipeMenuAction", "NewDocumentMenuAction",
            "NotificationMenuAction", "OpenDocumentMenuAction", "ReloadFileListMenuAction", "OpenRecentRecipeMenuAction",
            "OpenRecipeMenuAction", "SaveRecipeMenuAction", "SortMenuAction", "PreferencesWindowController" }));
}

// scanMenuItems maps each action's numeric data to the action. It looks inside submenus, but never
// records a submenu's own action, and it skips a tag of 0.
TEST(MainMenuScan, NestedItemsAreFoundAndSubmenuItemsNever)
{
    QMenu top;
    QMenu* sub = top.addMenu(QStringLiteral("Sub"));
    sub->menuAction()->setData(205);
    QAction* nested = sub->addAction(QStringLiteral("Nested"));
    nested->setData(204);
    QAction* zero = top.addAction(QStringLiteral("Zero"));
    zero->setData(0);
    QAction* later = top.addAction(QStringLiteral("Later"));
    later->setData(204);
    // The scanned list is [Sub's action, Zero, Later]. "Nested" (204) is reached through Sub
    // first, and "Later" (204) comes after it, so the later one is kept for 204.
    const QHash<int, QAction*> found = MainMenu::scanMenuItems(top.actions());
    EXPECT_EQ(found.value(204), later);
    EXPECT_FALSE(found.contains(205));
    EXPECT_FALSE(found.contains(0));
    // An empty action list gives an empty map.
    EXPECT_EQ(MainMenu::scanMenuItems({}).size(), 0);
}

// Tags and sort orders pair by name: sortMenuItem and windowMenuItem reject numbers outside their
// item sets. The loop checks that fileSortOrder maps back to the same item for every sort item.
TEST(MainMenuTags, SortItemsPairByNameNotPosition)
{
    EXPECT_EQ(MainMenu::fileSortOrder(SortMenuItem::noSort), FileSortOrder::none);
    EXPECT_EQ(MainMenu::fileSortOrder(*MainMenu::sortMenuItem(207)), FileSortOrder::byPathDescending);
    EXPECT_EQ(MainMenu::selector(*MainMenu::sortMenuItem(208)), "sortByDateAscending:");
    EXPECT_EQ(MainMenu::fileSortOrder(*MainMenu::sortMenuItem(212)), FileSortOrder::byNumericTransformedNameAscending);
    // 199 and 216 lie just outside the sort items' tags, and 303 lies outside the window menu's,
    // so each lookup comes back empty.
    EXPECT_FALSE(MainMenu::sortMenuItem(199));
    EXPECT_FALSE(MainMenu::sortMenuItem(216));
    EXPECT_FALSE(MainMenu::windowMenuItem(303));
    EXPECT_EQ(MainMenu::windowMenuItem(302), MainMenu::WindowMenuItem::hideHiddenFiles);
    for (SortMenuItem each : MainMenu::allSortMenuItems())
        EXPECT_EQ(sortMenuItem(MainMenu::fileSortOrder(each)), each);
}

TEST_F(MenuTest, NewDocumentIsOneUndoStepThatRestoresFilesAndRules)
{
    // A fresh Transformers is registered, so New and its undo act on rules this test can read.
    auto transformers = std::make_shared<Transformers>();
    DependencyInjectionRegistry::shared().registerInstance(transformers);
    transformers->reset();
    transformers->reset();
    openFiles({ "a.txt", "b.txt" });
    const QList<Transformer> rules = transformers->list();
    // Clears the history so New's step is the only one; hence the undo count of 1.
    window->undoManager().removeAllActions();

    ASSERT_TRUE(window->sendAction("newDocument:", item("newDocument:")));
    // New empties the list after sendAction returns, so the test waits for a count of 0.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return dataSource->count() == 0; }));
    TestEnvironment::drainEvents();
    // New leaves a single rule, and its id differs from the first rule kept before New.
    EXPECT_EQ(transformers->count(), 1);
    EXPECT_NE(transformers->list().first().id, rules.first().id);
    EXPECT_EQ(window->undoManager().undoActionName(), "New");
    EXPECT_EQ(window->undoManager().undoCount(), 1);

    // One undo brings back both the two files and the whole rule list, checked by count and by the
    // first rule's id.
    window->undoManager().undo();
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return dataSource->count() == 2; }));
    TestEnvironment::drainEvents();
    ASSERT_EQ(transformers->count(), rules.size());
    EXPECT_EQ(transformers->list().first().id, rules.first().id);
}

// New and its undo lay the list out again; the steps before it must still
// take back their own files, whatever order the rows were put in meanwhile.
TEST_F(MenuTest, UndoAfterNewTakesBackTheFilesOfEachStep)
{
    window->show();
    DependencyInjectionRegistry::shared().registerInstance(std::make_shared<Transformers>());
    // Fetches the window's file table controller, used here to drop rows into it.
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    ASSERT_TRUE(table);
    struct Case {
        const char* what;
        std::function<void()> reorder;
        QStringList reordered;
    };
    const QList<Case> cases {
        { "sort", [&] { window->sendAction("sortByNameDescending:", item("sortByNameDescending:")); },
            { "b2", "b1", "a3", "a2", "a1" } },
        { "drag",
            [&] {
                // The drag carries row index 4 (b2, the last row). Dropping it at row 0 moves it
                // to the top: b2, a1, a2, a3, b1.
                QMimeData rows;
                rows.setData(FileTablePasteboard::fileTableViewRowIndexType, "4");
                table->acceptDrop(rows, 0);
            },
            { "b2", "a1", "a2", "a3", "b1" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty history, so its steps are open, append, reorder and New.
        window->undoManager().removeAllActions();
        openFiles({ "a1.txt", "a2.txt", "a3.txt" });
        OpenFolderEventHandler handler;
        AppNotification::OpenFolder::post({ QUrl::fromLocalFile(makeFolder({ "b1.txt", "b2.txt" })) }, false,
            FileAction::append);
        ASSERT_TRUE(TestEnvironment::processEventsUntil(
            [&] { return dataSource->count() == 5 && !handler.openFilesTask().isValid(); }));
        TestEnvironment::drainEvents();
        // The reorder is its own undo step between the append and New.
        c.reorder();
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return names() == c.reordered; }));

        ASSERT_TRUE(window->sendAction("newDocument:", item("newDocument:")));
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return dataSource->count() == 0; }));
        TestEnvironment::drainEvents();
        // The first undo takes back New and must restore the reordered list, not the original
        // order.
        window->undoManager().undo();
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return names() == c.reordered; }));
        // This takes back the reorder; its result is not checked, and the next undo takes back the
        // append.
        window->undoManager().undo();
        TestEnvironment::drainEvents();
        window->undoManager().undo();
        TestEnvironment::drainEvents();
        // With the append undone, only the opened files remain, whatever order the rows had
        // meanwhile.
        EXPECT_EQ(names(), (QStringList { "a1", "a2", "a3" }));
        // Redoing the append puts b1 and b2 back after the a-files, in their first order.
        window->undoManager().redo();
        TestEnvironment::drainEvents();
        EXPECT_EQ(names(), (QStringList { "a1", "a2", "a3", "b1", "b2" }));
    }
}

// The window's history holds at most 500,000 file records: a list step counts
// the records it keeps, and one record beyond the bound drops the oldest step.
TEST_F(MenuTest, TheWindowKeepsAtMostHalfAMillionFileRecordsOfUndo)
{
    // The opened three files count 3 records. "Held" is charged 500,000 − 3 = 499,997, so the two
    // steps fill the bound exactly.
    UndoManager& history = window->undoManager();
    history.removeAllActions();
    openFiles({ "a.txt", "b.txt", "c.txt" });
    // Steps that keep the rest of the bound, without building their files.
    UndoManagerHelpers::perform("Held", [] {}, [] {});
    history.addActionCost(500000 - 3);
    ASSERT_EQ(history.undoCount(), 2);

    // Opening d.txt adds a step with at least one record, which takes the total past 500,000. The
    // oldest step, the three-file open, is dropped, so there are still two steps.
    openFiles({ "d.txt" });
    ASSERT_EQ(history.undoCount(), 2);
    history.undo();
    TestEnvironment::drainEvents();
    // Undoing d's open restores the three files its step kept.
    EXPECT_EQ(dataSource->count(), 3);
    EXPECT_EQ(history.undoActionName(), "Held");
    // The open of the three files went: nothing is left to empty the list.
    history.undo();
    EXPECT_FALSE(history.canUndo());
}

// New's step keeps the whole list it emptied: it counts those records in the
// window's bound like a list step, and goes with the oldest once beyond it.
TEST_F(MenuTest, NewCountsTheFilesItKeepsInTheWindowsBound)
{
    DependencyInjectionRegistry::shared().registerInstance(std::make_shared<Transformers>());
    UndoManager& history = window->undoManager();
    history.removeAllActions();
    openFiles({ "a.txt", "b.txt", "c.txt" });
    ASSERT_TRUE(window->sendAction("newDocument:", item("newDocument:")));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return history.undoActionName() == "New"; }));
    TestEnvironment::drainEvents();
    // The open, New and this step: the whole bound.
    UndoManagerHelpers::perform("Held", [] {}, [] {});
    history.addActionCost(500000 - 3 - 3);
    ASSERT_EQ(history.undoCount(), 3);

    UndoManagerHelpers::perform("One more", [] {}, [] {});
    history.addActionCost(1);
    EXPECT_EQ(history.undoCount(), 3);
    UndoManagerHelpers::perform("And another", [] {}, [] {});
    history.addActionCost(3);
    EXPECT_EQ(history.undoCount(), 3);
    // Undo names must follow the newest-first order of the three steps left.
    for (const char* name : { "And another", "One more", "Held" }) {
        EXPECT_EQ(history.undoActionName(), name);
        history.undo();
    }
    EXPECT_FALSE(history.canUndo());
}

// Two presses of the undo or redo key handled in one turn of the event loop,
// the one key after New's step and the other at a list step: New's undo or redo
// runs later, queued, and the list step must wait for it. Afterwards the list
// is what the history says is in effect.
TEST_F(MenuTest, TwoUndosOrRedosInOneTurnAroundNewLeaveTheListTheHistoryNames)
{
    window->show();
    window->activateWindow();
    // Waits until the window is active, so the key presses below reach it as they would from a
    // user.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    DependencyInjectionRegistry::shared().registerInstance(std::make_shared<Transformers>());
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    ASSERT_TRUE(table);
    // An append adds files after the current ones; the wait is only for the open task to finish.
    const auto appendFiles = [&](const QStringList& files) {
        OpenFolderEventHandler handler;
        AppNotification::OpenFolder::post({ QUrl::fromLocalFile(makeFolder(files)) }, false, FileAction::append);
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !handler.openFilesTask().isValid(); }));
        TestEnvironment::drainEvents();
    };
    const auto newDocument = [&] {
        // New is reached through its Ctrl+N key, not through sendAction.
        QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return dataSource->count() == 0; }));
        TestEnvironment::drainEvents();
    };
    // Both presses reach the window before it handles anything they set off.
    const auto pressTwice = [&](Qt::KeyboardModifiers modifiers) {
        table->fileTableView()->setFocus();
        QTest::keyClick(window.get(), Qt::Key_Z, modifiers);
        QTest::keyClick(window.get(), Qt::Key_Z, modifiers);
        ASSERT_TRUE(settleBackgroundWork());
    };
    struct Case {
        const char* what;
        std::function<void()> steps;
        QStringList undone;
        QString undoneName;
        QStringList redone;
        QString redoneName;
    };
    const QList<Case> cases {
        // Undo: New's step first, then the append's.
        { "New last",
            [&] {
                openFiles({ "a1.txt", "a2.txt", "a3.txt" });
                appendFiles({ "b1.txt", "b2.txt" });
                newDocument();
            },
            { "a1", "a2", "a3" }, "Open 3 files", {}, "New" },
        // Redo: New's step first, then the open's.
        { "New between",
            [&] {
                openFiles({ "a1.txt", "a2.txt", "a3.txt" });
                newDocument();
                openFiles({ "c1.txt", "c2.txt" });
            },
            { "a1", "a2", "a3" }, "Open 3 files", { "c1", "c2" }, "Open 2 files" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->undoManager().removeAllActions();
        c.steps();
        // Each case's three steps are the only ones, after the history was cleared at the start of
        // the round.
        ASSERT_EQ(window->undoManager().undoCount(), 3);

        pressTwice(Qt::ControlModifier);
        EXPECT_EQ(names(), c.undone);
        EXPECT_EQ(window->undoManager().undoActionName(), c.undoneName);
        EXPECT_EQ(window->undoManager().redoCount(), 2);

        pressTwice(Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(names(), c.redone);
        EXPECT_EQ(window->undoManager().undoActionName(), c.redoneName);
        EXPECT_EQ(window->undoManager().redoCount(), 0);
    }
}

// "delete:" is answered by the file table's deleteFiles: enabled with a selected
// row, it removes the selected files as one undo step.
TEST_F(MenuTest, DeleteReachesTheFileTableAndRemovesTheSelectedRows)
{
    window->show();
    openFiles({ "a.txt", "b.txt", "c.txt" });
    QAction* remove = item("delete:");
    ASSERT_NE(remove, nullptr);
    // With no row selected, delete is disabled.
    EXPECT_FALSE(window->validateMenuItem(remove));

    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->numberOfRows(), 3);
    FileTableView* view = table->fileTableView();
    // Clicks the centre of row 1, column 1, selecting b, the middle file.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(table->model()->index(1, 1)).center());
    LogCapture log;
    // As opening the menu does.
    window->validateMenuItems();
    EXPECT_TRUE(remove->isEnabled());
    remove->trigger();
    // The log shows the file table controller took the command.
    EXPECT_TRUE(log.contains("MainWindow.supplementalTarget delete: -> TableViewController"));
    // The removal is waited for, since it may complete after trigger returns.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return dataSource->count() == 2; }));
    QStringList names;
    for (const File& file : dataSource->getAllFiles())
        names << file.source.fileInfo->name;
    EXPECT_EQ(names, QStringList({ "a", "c" }));
}

// With the file table focused, Edit ▸ Select All and Copy act on its rows, by
// the menu and by their keys; Copy takes the names of every selected row.
TEST_F(MenuTest, SelectAllAndCopyActOnTheFileTable)
{
    window->show();
    window->activateWindow();
    openFiles({ "a.txt", "b.txt", "c.txt" });
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    ASSERT_TRUE(table);
    FileTableView* view = table->fileTableView();
    QAction* selectAll = nullptr;
    QAction* copy = nullptr;
    // The Edit actions are found by their menu text, mnemonic ampersands included.
    for (QAction* action : window->menuBar()->findChildren<QAction*>()) {
        if (action->text() == "Select &All")
            selectAll = action;
        else if (action->text() == "&Copy")
            copy = action;
    }
    ASSERT_TRUE(selectAll && copy);
    const auto copied = [] { return QApplication::clipboard()->text(); };
    // clickRow clicks the centre of a row's column-1 cell. With Ctrl held, it adds the row to the
    // selection.
    const auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(table->model()->index(row, 1)).center());
    };

    clickRow(0);
    // The view must hold the focus for the Edit commands to act on the table.
    ASSERT_EQ(QApplication::focusWidget(), view);
    // As opening the menu does.
    window->validateMenuItems();
    EXPECT_TRUE(selectAll->isEnabled());
    EXPECT_TRUE(copy->isEnabled());

    // Two rows picked by the mouse: both names, in the table's order.
    clickRow(2, Qt::ControlModifier);
    // The clipboard is cleared first, so the text read afterwards comes only from this copy.
    QApplication::clipboard()->clear();
    copy->trigger();
    // Rows 0 and 2 give their full file names, extensions included, one per line in table order.
    EXPECT_EQ(copied(), "a.txt\nc.txt");

    // By the keys, as the window gets them.
    QApplication::clipboard()->clear();
    // Keys are sent to the view itself: Ctrl+A selects all three rows, then Ctrl+C copies all
    // three names.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 3);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copied(), "a.txt\nb.txt\nc.txt");

    // Nothing selected: the clipboard keeps what it had.
    view->clearSelection();
    // The clipboard is filled beforehand, so an empty copy would show up as a change.
    QApplication::clipboard()->setText("kept");
    copy->trigger();
    EXPECT_EQ(copied(), "kept");
}

TEST_F(MenuTest, TheWindowMenuFiltersReachTheFileTable)
{
    openFiles({ "a.txt" });
    QAction* hideHidden = item("hideHiddenFilesMenuHandler:");
    ASSERT_NE(hideHidden, nullptr);
    EXPECT_TRUE(window->validateMenuItem(hideHidden));
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    const bool before = table->filter().hiddenFiles;
    hideHidden->trigger();
    // Only a change in the hidden-files filter is checked, not which way it went.
    EXPECT_NE(table->filter().hiddenFiles, before);
}

// The token chooser is the rule editor's: its command opens it, and the
// rule editor keeps it for the next time.
TEST_F(MenuTest, TheTokenChooserCommandOpensTheChooser)
{
    const auto transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
    ASSERT_TRUE(transformers);
    // One rule is loaded and selected, so the rule editor shows a field the chooser can attach to.
    transformers->load({ Transformer::newTransformer() });
    transformers->selectTransformerAt(0);
    window->show();
    TestEnvironment::drainEvents();
    QAction* chooser = item("showTokenChooser:");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    EXPECT_TRUE(window->validateMenuItem(chooser));
    LogCapture log;
    chooser->trigger();
    EXPECT_TRUE(log.contains("MainWindow.supplementalTarget showTokenChooser: -> TransformViewDialogController"));
    const auto dialog = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
    ASSERT_TRUE(dialog);
    ASSERT_NE(dialog->tokenTextViewController(), nullptr);
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return dialog->tokenTextViewController()->isVisible(); }));
    // The chooser is a separate top-level window, yet the main window is its parent.
    EXPECT_EQ(dialog->tokenTextViewController()->window(), dialog->tokenTextViewController());
    EXPECT_EQ(dialog->tokenTextViewController()->parentWidget(), window.get());

    // Placed by the shown rule's field, on screen, not over it.
    const QWidget* target = dialog->tokenTextViewController()->targetTextField();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->isVisible());
    EXPECT_NE(target, window.get());
    EXPECT_NE(target, dialog.get());
    const QRect frame = dialog->tokenTextViewController()->frameGeometry();
    // The field's area is taken in global coordinates, the same space as the chooser's frame
    // geometry. The chooser must lie within the field's screen's available area without
    // overlapping the field.
    const QRect targetArea(target->mapToGlobal(QPoint(0, 0)), target->size());
    EXPECT_TRUE(target->screen()->availableGeometry().contains(frame));
    EXPECT_FALSE(frame.intersects(targetArea));
}
