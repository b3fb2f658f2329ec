// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationRecorder.h"
#include "TestEnvironment.h"
#include "core/AppNotification.h"
#include "core/ChangeTracker.h"
#include "core/DelayedUpdateWorker.h"
#include "core/Stopwatch.h"
#include "platform/Clock.h"
#include "platform/Task.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

// Fixture: the worker waits on a ManualClock, so each test moves time itself. The recorder keeps
// the order in which the two notifications arrive.
class DelayedUpdateWorkerTest : public ::testing::Test {
protected:
    void SetUp() override { DelayedUpdateWorker::setClock(&clock); }
    void TearDown() override
    {
        // Never leave a sleeper behind on the manual clock.
        while (clock.sleeperCount() > 0)
            clock.advance(1s);
        // All sleepers are woken first. The teardown then waits until the worker reports nothing
        // pending, so no update leaks into the next test.
        TestEnvironment::processEventsUntil([] { return !DelayedUpdateWorker::isPending(); });
        TestEnvironment::drainEvents();
        // Detached last, so the worker never keeps a pointer to this fixture's clock once the
        // clock is destroyed.
        DelayedUpdateWorker::setClock(nullptr);
    }
    // The delay waits on another thread. Time is advanced only once exactly one sleeper is
    // registered, so the 700 ms is measured from the moment the delay began to wait.
    void waitForSleeper()
    {
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return clock.sleeperCount() == 1; }));
    }
    ManualClock clock;
    NotificationRecorder recorder { { NotificationName::transformButtonSave, NotificationName::applyChanges } };
};

// Three calls before the delay ends share one delay, and the first call's false decides the
// outcome. At 699 ms nothing has arrived; at 700 ms only transformButtonSave is posted, without
// applyChanges.
TEST_F(DelayedUpdateWorkerTest, TheFirstCallOfABurstDecides)
{
    DelayedUpdateWorker::scheduleDelayedUpdate(false);
    DelayedUpdateWorker::scheduleDelayedUpdate(true);
    DelayedUpdateWorker::scheduleDelayedUpdate(true);
    waitForSleeper();
    clock.advance(699ms);
    TestEnvironment::drainEvents();
    EXPECT_TRUE(recorder.received.empty());
    clock.advance(1ms);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count("transformButtonSave") == 1; }));
    TestEnvironment::drainEvents();
    // The later true calls did not add applyChanges.
    EXPECT_EQ(recorder.count("applyChanges"), 0);
    EXPECT_FALSE(DelayedUpdateWorker::isPending());
}

// After a delay has fired, the next call starts a fresh one with its own argument. True gives a
// save followed by applyChanges; false gives a save only.
TEST_F(DelayedUpdateWorkerTest, ACallAfterTheDelayStartsANewOne)
{
    DelayedUpdateWorker::scheduleDelayedUpdate(true);
    waitForSleeper();
    clock.advance(700ms);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count("applyChanges") == 1; }));
    DelayedUpdateWorker::scheduleDelayedUpdate(false);
    waitForSleeper();
    clock.advance(700ms);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count("transformButtonSave") == 2; }));
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count("applyChanges"), 1);
    EXPECT_EQ(recorder.names(), (QStringList { "transformButtonSave", "applyChanges", "transformButtonSave" }));
}

// Cancelling all tasks ends the sleep early, yet the delay still posts both notifications and
// leaves nothing pending.
TEST_F(DelayedUpdateWorkerTest, ACancelledDelayEndsAtOnceAndStillSaves)
{
    DelayedUpdateWorker::scheduleDelayedUpdate(true);
    waitForSleeper();
    // As at shutdown; the clock never reaches the deadline.
    TaskHandle::cancelAll();
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count("applyChanges") == 1; }));
    EXPECT_EQ(recorder.names(), (QStringList { "transformButtonSave", "applyChanges" }));
    EXPECT_FALSE(DelayedUpdateWorker::isPending());
}

// Saving now (before an undo): the save is delivered before the call returns,
// stands for a save still queued, and the delay it ends saves nothing more;
// a delay started after it runs its own course.
TEST_F(DelayedUpdateWorkerTest, SaveNowSavesOnceAndEndsTheDelayWithoutSavingAgain)
{
    DelayedUpdateWorker::scheduleDelayedUpdate(true);
    waitForSleeper();
    // A save is posted but not yet delivered when saveNow is called.
    AppNotification::post(NotificationName::transformButtonSave);
    // saveNow delivers a save synchronously, and the queued save does not arrive as a second one.
    DelayedUpdateWorker::saveNow();
    EXPECT_EQ(recorder.names(), (QStringList { "transformButtonSave" })) << "delivered at once";
    EXPECT_FALSE(DelayedUpdateWorker::isPending());
    // The ended delay wakes and comes back to the main thread.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return clock.sleeperCount() == 0; }));
    // Waits for the ended delay's background work to finish and post back to the main thread
    // before the recorder is checked.
    ASSERT_TRUE(TestEnvironment::waitForBackgroundPool(std::chrono::seconds(60)));
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.names(), (QStringList { "transformButtonSave", "applyChanges" }))
        << "the queued save went with it, and the ended delay saved nothing";
    // A delay started after saveNow runs its full 700 ms as usual.
    DelayedUpdateWorker::scheduleDelayedUpdate(false);
    waitForSleeper();
    clock.advance(700ms);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count("transformButtonSave") == 2; }));
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.names(), (QStringList { "transformButtonSave", "applyChanges", "transformButtonSave" }));
    // Nothing waiting: saving now still saves what the fields hold.
    DelayedUpdateWorker::saveNow();
    EXPECT_EQ(recorder.count("transformButtonSave"), 3);
}

// hasElapsed is false below the threshold and leaves the start time alone. Once the threshold is
// reached it returns true and restarts: 300+300 = 600 ≥ 500, after which elapsed reads 0.
TEST(Stopwatch, HasElapsedRestartsOnlyWhenTheTimeHasPassed)
{
    ManualClock clock;
    Stopwatch watch(clock);
    clock.advance(300ms);
    EXPECT_FALSE(watch.hasElapsed(500));
    EXPECT_EQ(watch.elapsedTime(), 300);
    clock.advance(300ms);
    EXPECT_TRUE(watch.hasElapsed(500));
    EXPECT_FALSE(watch.hasElapsed(500));
    EXPECT_EQ(watch.elapsedTime(), 0);
    EXPECT_TRUE(watch.hasElapsed(std::chrono::nanoseconds(900us)));
    clock.advance(1400ms);
    EXPECT_FALSE(watch.hasElapsed(std::chrono::milliseconds(1500)));
    clock.advance(100ms);
    // 1400 + 100 reaches 1500 exactly, and reaching the threshold counts as elapsed.
    EXPECT_TRUE(watch.hasElapsed(std::chrono::milliseconds(1500)));
}

// After 1200 ms, rateLimit(1000) neither sleeps nor restarts. With 200 ms elapsed it sleeps the
// remaining 800 ms and then restarts.
TEST(Stopwatch, RateLimitSleepsTheRestOfTheThreshold)
{
    ManualClock clock;
    Stopwatch watch(clock);
    clock.advance(1200ms);
    const qint64 start = watch.startTime();
    watch.rateLimit(1000);
    EXPECT_EQ(watch.startTime(), start);

    Stopwatch fresh(clock);
    clock.advance(200ms);
    // Run on its own thread because the sleep blocks until the manual clock is advanced.
    std::thread limited([&] { fresh.rateLimit(1000); });
    while (clock.sleeperCount() == 0)
        std::this_thread::yield();
    clock.advance(799ms);
    // At 799 of the 800 ms the thread is still asleep.
    EXPECT_EQ(clock.sleeperCount(), 1);
    clock.advance(1ms);
    limited.join();
    EXPECT_EQ(fresh.elapsedTime(), 0);
}

// logElapsedTime writes the elapsed milliseconds and does not restart the watch.
TEST(Stopwatch, LogsElapsedTimeWithoutRestarting)
{
    ManualClock clock;
    Stopwatch watch(clock);
    clock.advance(42ms);
    LogCapture capture;
    watch.logElapsedTime("Open");
    EXPECT_TRUE(capture.contains("==================[ Open took 42 milliseconds. ]=================="));
    EXPECT_EQ(watch.elapsedTime(), 42);
}

namespace {
// Its hash depends only on the rows, so equal contents give equal hashes.
struct Table : ChangeTrackerHashable {
    QStringList rows;
    qint64 currentHash() const override { return static_cast<qint64>(qHash(rows)); }
};
}

// The tracker compares the current hash with a baseline taken at construction. Returning to the
// old rows reads as unchanged, and update() takes a new baseline.
TEST(ChangeTracker, TracksTheContentAgainstItsBaseline)
{
    Table table;
    table.rows = { "a" };
    ChangeTracker tracker(table);
    EXPECT_FALSE(tracker.isChanged());
    table.rows << "b";
    EXPECT_TRUE(tracker.isChanged());
    table.rows.removeLast();
    EXPECT_FALSE(tracker.isChanged());
    table.rows << "c";
    tracker.update();
    EXPECT_FALSE(tracker.isChanged());
}
