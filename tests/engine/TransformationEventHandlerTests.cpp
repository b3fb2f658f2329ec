// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunTestSupport.h"
#include "core/AppNotification+Typed.h"
#include "engine/TransformationEventHandler.h"
#include "NotificationRecorder.h"

#include <future>

namespace {

// Posts with no payload. The tests check effects right after posting, so they rely on observers
// running within `post`.
void postNow(const QString& name)
{
    NotificationCenter::defaultCenter().post(Notification { name, {}, std::nullopt });
}

} // namespace

class TransformationEventHandlerTest : public EngineRunTest {
protected:
    void SetUp() override
    {
        EngineRunTest::SetUp();
        // Two files and a prefix rule; a preview or a rename turns them into "A_a.txt" and
        // "A_b.txt".
        listFiles({ QStringLiteral("a.txt"), QStringLiteral("b.txt") });
        setRules({ prefixRule(QStringLiteral("A_")) });
        TestEnvironment::drainEvents(); // the listing's own applyChanges
        // Created after the drain, so the handler only sees the notifications each test posts.
        handler = std::make_unique<TransformationEventHandler>();
    }
    void TearDown() override
    {
        // Waits for every executor before the handler is destroyed, since tasks it started may
        // still be running.
        waitForExecutors();
        handler.reset();
        EngineRunTest::TearDown();
    }

    // A handle stops being valid once its task has ended or been cancelled; that is how the tests
    // tell a task is idle.
    bool quickTaskIdle() const { return !handler->transformationQuickTask().isValid(); }
    bool renameTaskIdle() const { return !handler->transformationTask().isValid(); }

    std::unique_ptr<TransformationEventHandler> handler;
};

// The newer preview cancels the older one in the middle of its pass: the older
// writes nothing, its end does not clear the newer handle, and the newer
// preview's names are what the store shows.
TEST_F(TransformationEventHandlerTest, APreviewCancelledByANewerOneWritesNothing)
{
    LogCapture log;
    int passes = 0;
    QStringList namesWhenSecondStarted;
    bool newerHandleHeldWhenSecondStarted = false;
    QObject observer;
    // Fires at the start of each preview pass: the first pass triggers the newer preview, the
    // second records what the store shows at that moment.
    NotificationCenter::defaultCenter().addObserver(&observer, NotificationName::showProgressIndicator,
        [&](const Notification& notification) {
            if (AppNotification::ShowProgressIndicator::get(notification).message != QStringLiteral("Transforming..."))
                return;
            if (++passes == 1) {
                // The user edits the rule while the first preview runs.
                Transformer edited = transformers->list().first();
                edited.properties.prefixText = TokenString::string(QStringLiteral("B_"));
                transformers->updateTransformers({ edited });
                // Posted from inside the first pass, which cancels that pass midway.
                postNow(NotificationName::applyChanges);
            } else {
                // Still the listed names, proving the cancelled pass wrote none of its "A_" names.
                namesWhenSecondStarted = newNames();
                newerHandleHeldWhenSecondStarted = handler->transformationQuickTask().isValid();
            }
        });

    postNow(NotificationName::applyChanges);
    // Two passes have started and the newer one has released its handle.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return passes == 2 && quickTaskIdle(); }));
    waitForExecutors();

    EXPECT_EQ(namesWhenSecondStarted, QStringList({ QStringLiteral("a.txt"), QStringLiteral("b.txt") }));
    EXPECT_TRUE(newerHandleHeldWhenSecondStarted);
    EXPECT_EQ(newNames(), QStringList({ QStringLiteral("B_a.txt"), QStringLiteral("B_b.txt") }));
    // The cancelled pass logs the file count, 2 here.
    EXPECT_TRUE(log.contains(QStringLiteral("🔷 Cancelled transformAllFilesQuick for 2 files.")));
    // Exactly one cancel: the newer preview's end must not cancel anything further.
    EXPECT_EQ(log.lines().filter(QStringLiteral("Cancelling pending transformation tasks [transformationQuickTask]")).size(), 1);
}

TEST_F(TransformationEventHandlerTest, ApplyChangesWithoutAHeldPreviewCancelsNothing)
{
    LogCapture log;
    postNow(NotificationName::applyChanges);
    // No preview was held when this was posted, so nothing is cancelled and the preview runs
    // through to "A_" names.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return quickTaskIdle(); }));
    waitForExecutors();
    EXPECT_FALSE(log.contains(QStringLiteral("Cancelling pending transformation tasks [transformationQuickTask]")));
    EXPECT_EQ(newNames(), QStringList({ QStringLiteral("A_a.txt"), QStringLiteral("A_b.txt") }));
}

TEST_F(TransformationEventHandlerTest, ASecondRenameRequestIsDroppedWhileOneIsHeld)
{
    LogCapture log;
    // Posted twice back to back: the second arrives while the first run's task is still held and
    // is dropped.
    Notification commit { NotificationName::commitChanges, {}, QVariantMap { { QStringLiteral("force"), false } } };
    NotificationCenter::defaultCenter().post(commit);
    NotificationCenter::defaultCenter().post(commit);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return renameTaskIdle(); }, std::chrono::seconds(30)));
    waitForExecutors();

    EXPECT_EQ(log.lines().filter(QStringLiteral("transformationTask already running.")).size(), 1);
    // Only one run began, and both files were renamed once.
    EXPECT_EQ(log.lines().filter(QStringLiteral("🟩 Beginning long running process.")).size(), 1);
    EXPECT_TRUE(exists(QStringLiteral("A_a.txt")));
    EXPECT_TRUE(exists(QStringLiteral("A_b.txt")));

    // Once the run has ended, a new request starts a new run.
    setRules({ suffixRule(QStringLiteral("_2")) });
    // The files now are "A_a.txt" and "A_b.txt"; the suffix rule turns the first into "A_a_2.txt".
    NotificationCenter::defaultCenter().post(commit);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return renameTaskIdle(); }, std::chrono::seconds(30)));
    waitForExecutors();
    EXPECT_TRUE(exists(QStringLiteral("A_a_2.txt")));
}

// Each cancel stops only its own task, and only a held one.
TEST_F(TransformationEventHandlerTest, EachCancelStopsOnlyItsOwnTask)
{
    LogCapture log;
    // With no task held, neither cancel does anything, so neither log line appears.
    postNow(NotificationName::abortProcess);
    postNow(NotificationName::cancelPendingTransformationTasks);
    EXPECT_FALSE(log.contains(QStringLiteral("abortProcessEvent")));
    EXPECT_FALSE(log.contains(QStringLiteral("Cancelling pending transformation tasks [transformationQuickTask]")));

    // Keep the executor busy so that both tasks are still held while we cancel.
    std::atomic<bool> release = false;
    // Occupies the transformation executor, so the preview and rename tasks queue behind it and
    // stay held while they are cancelled.
    const TaskHandle blocker = TaskHandle::start(GlobalActors::transformation(), [&](std::stop_token) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    postNow(NotificationName::applyChanges);
    postNow(NotificationName::commitChanges);

    // Clears only the preview's handle; the rename stays held.
    postNow(NotificationName::cancelPendingTransformationTasks);
    EXPECT_TRUE(quickTaskIdle());
    EXPECT_FALSE(renameTaskIdle());

    postNow(NotificationName::applyChanges);
    // A new preview is held, then the abort clears only the rename's handle.
    postNow(NotificationName::abortProcess);
    EXPECT_TRUE(renameTaskIdle());
    EXPECT_FALSE(quickTaskIdle());
    EXPECT_TRUE(log.contains(QStringLiteral("abortProcessEvent")));

    // Freeing the executor lets the second preview run; the cancelled rename never starts.
    release = true;
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return quickTaskIdle(); }));
    waitForExecutors();
    // The rename run was cancelled before it began: nothing renamed.
    EXPECT_FALSE(log.contains(QStringLiteral("🟩 Beginning long running process.")));
    EXPECT_TRUE(exists(QStringLiteral("a.txt")));
    EXPECT_EQ(newNames(), QStringList({ QStringLiteral("A_a.txt"), QStringLiteral("A_b.txt") }));
}

// A rename asked for while a row's late update holds the transformation actor
// (its address lookup waiting for a server) shows at once that it waits and
// holds the window's input, and an abort while it waits renames nothing and
// gives the window back.
TEST_F(TransformationEventHandlerTest, ARenameThatWaitsSaysSoAtOnce)
{
    // The same setup runs twice: once aborting during the wait, once letting the run go ahead
    // after it.
    for (const bool abortWhileWaiting : { true, false }) {
        SCOPED_TRACE(abortWhileWaiting ? "aborted while waiting" : "run after the wait");
        LogCapture log;
        NotificationRecorder recorder({ NotificationName::disableUserInput, NotificationName::enableUserInput,
            NotificationName::showProgressView, NotificationName::hideProgressView, NotificationName::updateProgressView });
        auto release = std::make_shared<std::promise<void>>();
        // Occupies the transformation executor until `release` is set, as a row's late update
        // waiting on a server would.
        GlobalActors::transformation().submit([released = release->get_future().share()] { released.wait(); });

        postNow(NotificationName::commitChanges);
        TestEnvironment::drainEvents();
        // These must arrive before the run can get the executor: the window is locked and a
        // waiting progress view is shown at once.
        EXPECT_EQ(recorder.names(), QStringList({ NotificationName::disableUserInput, NotificationName::showProgressView,
                                        NotificationName::updateProgressView }));
        ASSERT_FALSE(recorder.received.empty());
        const Progress shown = AppNotification::UpdateProgressView::get(recorder.received.back());
        EXPECT_EQ(shown.label, TransformationEventHandler::WAITING_LABEL);
        // Abortable, so the user can leave the wait.
        EXPECT_TRUE(shown.abortable);

        if (abortWhileWaiting) {
            // The handler takes the view down and unlocks the window without waiting for the
            // executor.
            postNow(NotificationName::abortProcess);
            TestEnvironment::drainEvents();
            EXPECT_EQ(recorder.count(NotificationName::hideProgressView), 1) << "taken down at once";
            EXPECT_EQ(recorder.count(NotificationName::enableUserInput), 1) << "the window takes input at once";
        }
        // Lets the held run proceed; after an abort it must end without renaming anything.
        release->set_value();
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return renameTaskIdle(); }));
        waitForExecutors();
        // Every disable has a matching enable in both paths.
        EXPECT_EQ(recorder.count(NotificationName::disableUserInput), recorder.count(NotificationName::enableUserInput))
            << "the window takes input again";
        // Keeps only the show and hide notifications of the progress view; the last one must be a
        // hide.
        const QStringList views = recorder.names().filter("ProgressView").filter(QRegularExpression("^(show|hide)"));
        ASSERT_FALSE(views.isEmpty());
        EXPECT_EQ(views.last(), NotificationName::hideProgressView) << "nothing left up";
        // After an abort the folder keeps its names; otherwise the prefix rule has renamed both
        // files.
        EXPECT_EQ(entries(), abortWhileWaiting ? QStringList({ "a.txt", "b.txt" }) : QStringList({ "A_a.txt", "A_b.txt" }));
        EXPECT_EQ(log.contains(QStringLiteral("🟩 Beginning long running process.")), !abortWhileWaiting);
    }
}
