// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "core/UndoManager+perform.h"
#include "core/UndoableActionManager.h"
#include "platform/MainWindowLocator.h"
#include "platform/UndoManager.h"

#include <QTimer>

#include <gtest/gtest.h>

// Fixture: its UndoManager is the one MainWindowLocator hands out, so the perform helpers register
// steps on it. The list `ran` logs every action in the order it ran.
class UndoTest : public ::testing::Test {
protected:
    void SetUp() override { MainWindowLocator::setUndoManager(&undoManager); }
    void TearDown() override
    {
        // Queued undo work runs while the manager is still installed.
        TestEnvironment::drainEvents();
        MainWindowLocator::setUndoManager(nullptr);
    }
    UndoManager undoManager;
    QStringList ran;
    // The returned action captures `this`, so it must not outlive the fixture.
    UndoManagerHelpers::Action record(const QString& name)
    {
        return [this, name] { ran << name; };
    }
};

// perform runs the first action at once and registers the second as the undo under the given name.
// With only two actions, redo runs the first action again.
TEST_F(UndoTest, PerformThenUndoRedoAlternate)
{
    UndoManagerHelpers::perform("Add Rename Action", record("a"), record("b"));
    EXPECT_EQ(ran, QStringList { "a" });
    EXPECT_EQ(undoManager.undoActionName(), "Add Rename Action");
    undoManager.undo();
    undoManager.redo();
    undoManager.undo();
    EXPECT_EQ(ran, (QStringList { "a", "b", "a", "b" }));
    EXPECT_EQ(undoManager.redoActionName(), "Add Rename Action");
}

// With a third action, every redo runs that action, and the first action runs only once.
TEST_F(UndoTest, EveryRedoRunsTheDistinctRedoAction)
{
    UndoManagerHelpers::perform("Move", record("a"), record("b"), record("c"));
    undoManager.undo();
    undoManager.redo();
    undoManager.undo();
    undoManager.redo();
    EXPECT_EQ(ran, (QStringList { "a", "b", "c", "b", "c" }));
}

// A perform made while an undo is running becomes that step's redo step rather than a new undo
// step, so only one redo named "Outer" exists. Redo then runs the inner undo, followed by "outer".
TEST_F(UndoTest, PerformFromInsideAnUndoJoinsTheRedoStep)
{
    UndoManagerHelpers::perform("Outer", record("outer"), [this] {
        ran << "outer undo";
        UndoManagerHelpers::perform("Inner", record("inner"), record("inner undo"));
    });
    undoManager.undo();
    EXPECT_EQ(ran, (QStringList { "outer", "outer undo", "inner" }));
    EXPECT_EQ(undoManager.redoCount(), 1);
    EXPECT_EQ(undoManager.redoActionName(), "Outer");
    undoManager.redo();
    EXPECT_EQ(ran.mid(3), (QStringList { "inner undo", "outer" }));
}

// Without a manager the first action still runs and nothing is registered.
TEST_F(UndoTest, WithoutAnUndoManagerTheChangeStillHappens)
{
    MainWindowLocator::setUndoManager(nullptr);
    UndoManagerHelpers::perform("Clear", record("a"), record("b"));
    EXPECT_EQ(ran, QStringList { "a" });
    EXPECT_FALSE(undoManager.canUndo());
}

// Inside an undo action state() reports undoing; outside one it reports newState.
TEST_F(UndoTest, StateNamesWhatTheManagerIsDoing)
{
    UndoManagerState seen = UndoManagerState::newState;
    UndoManagerHelpers::perform("S", [] {}, [&] { seen = UndoManagerHelpers::state(undoManager); });
    EXPECT_EQ(UndoManagerHelpers::state(undoManager), UndoManagerState::newState);
    undoManager.undo();
    EXPECT_EQ(seen, UndoManagerState::undoing);
}

namespace {
// An action that finishes later, after the event loop has run a while.
UndoableActionManager::AsyncAction later(QStringList& log, const QString& name)
{
    // Logs its start, then finishes 30 ms later from a timer by logging its end and calling done.
    // The log is captured by reference and must outlive the timer.
    return [&log, name](std::function<void()> done) {
        log << name + " start";
        QTimer::singleShot(30, [&log, name, done] {
            log << name + " end";
            done();
        });
    };
}
}

// The first perform logs the start of the action stream before logging the step. With fromSync
// actions the do action and the completion both run before perform returns.
TEST_F(UndoTest, ActionManagerFirstPerformStartsTheStreamThenLogsTheStep)
{
    LogCapture capture;
    UndoableActionManager manager;
    bool completed = false;
    manager.perform("New Document", UndoableActionManager::fromSync(record("do")),
        UndoableActionManager::fromSync(record("undo")), std::nullopt, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(ran, QStringList { "do" });
    const int init = capture.indexOf("💫 Initializing Action Stream");
    const int created = capture.indexOf("💫 New: (1) \"New Document\" doAction 2 \"New Document\" undoAction 3 \"New Document\"");
    ASSERT_GE(init, 0);
    EXPECT_GT(created, init);
    EXPECT_EQ(undoManager.undoActionName(), "New Document");
}

// Performing after an undo discards the undone step. An index of -1 means no step is current.
TEST_F(UndoTest, ActionManagerDiscardsUndoneStepsOnANewPerform)
{
    UndoableActionManager manager;
    manager.perform("A", UndoableActionManager::fromSync(record("A")), UndoableActionManager::fromSync(record("undo A")));
    undoManager.undo();
    // The undo completes from the event loop, so the test waits for it before checking.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return ran.contains("undo A"); }));
    EXPECT_EQ(manager.currentHistoryIndex(), -1);
    LogCapture capture;
    manager.perform("B", UndoableActionManager::fromSync(record("B")), UndoableActionManager::fromSync(record("undo B")));
    EXPECT_TRUE(capture.contains(
        "💫 Discard: (0) Removing last 1 undo actions [currentHistoryIndex: -1, undoHistoryCount: 1]"));
    ASSERT_EQ(manager.historyCount(), 1);
    EXPECT_EQ(manager.historyActionName(0), "B");
    EXPECT_EQ(manager.currentHistoryIndex(), 0);
}

// When a redo action is given, each redo runs it rather than the do action. Each undo adds one
// entry and each redo one more, so two rounds give 5 entries.
TEST_F(UndoTest, ActionManagerRedoRunsTheRedoActionEveryTime)
{
    UndoableActionManager manager;
    manager.perform("R", UndoableActionManager::fromSync(record("do")), UndoableActionManager::fromSync(record("undo")),
        UndoableActionManager::fromSync(record("redo")));
    for (int i = 0; i < 2; ++i) {
        undoManager.undo();
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return ran.size() == 2 + 2 * i; }));
        undoManager.redo();
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return ran.size() == 3 + 2 * i; }));
    }
    EXPECT_EQ(ran, (QStringList { "do", "undo", "redo", "undo", "redo" }));
    EXPECT_EQ(manager.currentHistoryIndex(), 0);
}

// A redo asked for right after an undo is held until the undo's done is called, so the two actions
// never overlap.
TEST_F(UndoTest, ActionManagerQuickRedoWaitsForTheUndoToFinish)
{
    UndoableActionManager manager;
    QStringList log;
    manager.perform("Slow", later(log, "do"), later(log, "undo"));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return log.contains("do end"); }));
    log.clear();
    undoManager.undo();
    undoManager.redo();
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return log.size() == 4; }));
    EXPECT_EQ(log, (QStringList { "undo start", "undo end", "do start", "do end" }));
}

// What a step's actions keep lives as long as the step in the window's history:
// dropped for the history's bound, cleared, or undone and then overtaken by a
// new change, the step lets it go. A step still in the history keeps it.
TEST_F(UndoTest, ActionManagerLetsGoOfWhatAStepKeepsWhenTheHistoryDropsIt)
{
    struct Case {
        const char* what;
        std::function<void()> drop;
    };
    // Adds a plain step to the window's history with the given cost.
    const auto listStep = [this](qint64 cost) {
        UndoManagerHelpers::perform("List", record("list"), record("undo list"));
        undoManager.addActionCost(cost);
    };
    const Case cases[] = {
        { "beyond the bound", [&] { listStep(6); } },
        { "cleared", [&] { undoManager.removeAllActions(); } },
        { "undone, then a new change", [&] {
             undoManager.undo();
             undoManager.undo();
             // The second undo reaches the managed step, whose undo finishes from the event loop.
             ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return ran.contains("undo"); }));
             // The new change overtakes the undone steps, dropping them from the history.
             listStep(1);
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        undoManager.removeAllActions();
        undoManager.setCostLimit(10);
        ran.clear();
        UndoableActionManager manager;
        // After the reset below, the undo action holds the only copy, and the weak pointer reports
        // when that copy is released.
        auto kept = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = kept;
        manager.perform("New", UndoableActionManager::fromSync(record("do")),
            UndoableActionManager::fromSync([this, kept] { ran << "undo"; }), std::nullopt,
            [this] { undoManager.addActionCost(5); });
        kept.reset();
        listStep(4);
        // The step is still in the history, so what it keeps is still alive.
        EXPECT_FALSE(watch.expired());
        c.drop();
        EXPECT_TRUE(watch.expired());
        // The next step finds only itself in the manager's history.
        manager.perform("Next", UndoableActionManager::fromSync(record("next")),
            UndoableActionManager::fromSync(record("undo next")));
        // The dropped step is gone from the manager's own history as well.
        EXPECT_EQ(manager.historyCount(), 1);
        EXPECT_EQ(manager.currentHistoryIndex(), 0);
        TestEnvironment::drainEvents();
    }
    undoManager.setCostLimit(0);
}

// An undo or redo asked for while a step's action is queued runs after that
// action, in the order asked; the state is then the one the history describes.
TEST_F(UndoTest, UndoAndRedoAskedForWhileAnActionIsQueuedWaitForIt)
{
    QString state = "A";
    const auto set = [&state](const QString& to) { return [&state, to] { state = to; }; };
    // Three steps: B and C are plain, and the managed "New" has an undo that finishes later from a
    // timer.
    UndoManagerHelpers::perform("B", set("AB"), set("A"));
    UndoableActionManager manager;
    QStringList log;
    manager.perform("New", UndoableActionManager::fromSync(set("")), [&](std::function<void()> done) {
        later(log, "undo New")([&state, done] {
            state = "AB";
            done();
        });
    });
    UndoManagerHelpers::perform("C", set("C"), set(""));
    ASSERT_EQ(state, "C");

    // Three undos asked for at once. Undo C sets "", undo New sets "AB" later, and undo B, waiting
    // for it, then sets "A". The final "A" shows that undo B ran last.
    undoManager.undo();
    undoManager.undo();
    undoManager.undo();
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return undoManager.redoCount() == 3; }));
    TestEnvironment::drainEvents();
    EXPECT_EQ(state, "A");
    EXPECT_EQ(log, (QStringList { "undo New start", "undo New end" }));

    // Redo runs in order: B sets "AB", New reruns its do action and sets "", and C sets "C".
    undoManager.redo();
    undoManager.redo();
    undoManager.redo();
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return undoManager.undoCount() == 3; }));
    TestEnvironment::drainEvents();
    EXPECT_EQ(state, "C");
    EXPECT_EQ(manager.currentHistoryIndex(), 0);
}
