// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Clock.h"
#include "platform/SerialExecutor.h"
#include "platform/Task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// In these tests the executor is declared after what its jobs use: it goes
// first, so a wait that gives up cannot leave a job on destroyed locals.
TEST(SerialExecutor, RunsJobsOneAtATimeInSubmissionOrder)
{
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running { 0 };
    std::atomic<bool> overlapped { false };
    std::promise<void> done;
    // The executor is the last local, so it is destroyed first and its jobs never run on the
    // locals above it after they are gone.
    SerialExecutor executor("test");
    for (int i = 0; i < 50; ++i) {
        // Capture i by value so each job records its own index; a reference would read the loop
        // variable after the loop has moved on or ended.
        executor.submit([&, i] {
            // If two jobs ever ran at once, the second increment would see 2 and set overlapped.
            if (++running > 1)
                overlapped = true;
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            --running;
            // Only the last job sets the promise, because a second set_value on one promise
            // throws.
            if (i == 49)
                done.set_value();
        });
    }
    // ASSERT ends the test if the jobs do not finish within 5 s, so the checks below never read a
    // half-filled order.
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(overlapped);
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i)
        expected[i] = i;
    EXPECT_EQ(order, expected);
}

TEST(TaskHandle, CancelReachesARunningTaskWhileItsExecutorIsBusy)
{
    ManualClock clock;
    std::atomic<bool> sawStop { false };
    SerialExecutor executor("test");
    // The work takes the stop token that TaskHandle::start passes in; cancel is expected to reach
    // it through that token.
    TaskHandle task = TaskHandle::start(executor, [&](std::stop_token stop) {
        // Sleeps on a clock nobody advances: only the stop ends it.
        clock.sleepFor(1h, stop);
        sawStop = stop.stop_requested();
    });
    // Spin until the task is asleep on the clock, so the cancel below hits a running task and not
    // a queued one.
    while (clock.sleeperCount() == 0)
        std::this_thread::yield();
    task.cancel();
    ASSERT_TRUE(task.waitFinished(5s));
    EXPECT_TRUE(sawStop);
    EXPECT_TRUE(task.isCancelled());
}

TEST(TaskHandle, TaskCancelledBeforeItStartsNeverRunsItsWork)
{
    std::promise<void> release;
    auto gate = release.get_future().share();
    std::atomic<bool> ran { false };
    SerialExecutor executor("test");
    // The blocker keeps the only executor thread busy until release is set, so the second task is
    // still queued when it is cancelled.
    TaskHandle blocker = TaskHandle::start(executor, [gate](std::stop_token) { gate.wait(); });
    TaskHandle queued = TaskHandle::start(executor, [&](std::stop_token) { ran = true; });
    queued.cancel();
    // The gate opens only after the cancel, so the cancel always comes before the queued task
    // could start.
    release.set_value();
    ASSERT_TRUE(queued.waitFinished(5s));
    EXPECT_FALSE(ran);
    // The executor runs queued after blocker, so once queued has finished, blocker must have
    // finished too.
    EXPECT_TRUE(blocker.isFinished());
}

TEST(TaskHandle, CopiesNameTheSameTaskAndAnEmptyHandleIsFinished)
{
    SerialExecutor executor("test");
    TaskHandle a = TaskHandle::start(executor, [](std::stop_token) {});
    TaskHandle copy = a;
    TaskHandle b = TaskHandle::start(executor, [](std::stop_token) {});
    EXPECT_TRUE(a == copy);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(TaskHandle().isFinished());
    EXPECT_FALSE(TaskHandle().isValid());
}

TEST(ManualClock, SleeperWakesOnlyWhenTimePassesItsDeadline)
{
    ManualClock clock;
    std::atomic<bool> woke { false };
    std::thread sleeper([&] {
        // sleepFor returns true when the deadline is reached rather than cut short.
        EXPECT_TRUE(clock.sleepFor(700ms));
        woke = true;
    });
    while (clock.sleeperCount() == 0)
        std::this_thread::yield();
    // 699 ms leaves the sleeper 1 ms short of its 700 ms deadline.
    clock.advance(699ms);
    // A real pause gives a wrongly woken sleeper time to set woke before it is checked.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(woke);
    // The total is now exactly 700 ms, so reaching the deadline exactly is enough to wake.
    clock.advance(1ms);
    sleeper.join();
    EXPECT_TRUE(woke);
}

TEST(SystemClock, CancellableSleepEndsEarlyOnStop)
{
    std::stop_source stop;
    std::thread canceller([&] {
        std::this_thread::sleep_for(10ms);
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    // cancellableSleep returns false when a stop ends it before the full duration.
    EXPECT_FALSE(cancellableSleep(stop.get_token(), 1h));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1min);
    canceller.join();
}

TEST(SerialExecutor, ShutdownLetsTheRunningJobEndDropsTheRestAndRefusesMore)
{
    SerialExecutor executor("test");
    ManualClock clock;
    std::atomic<bool> firstEnded { false };
    std::atomic<bool> laterRan { false };
    TaskHandle running = TaskHandle::start(executor, [&](std::stop_token stop) {
        clock.sleepFor(1h, stop);
        firstEnded = true;
    });
    // The queued job holds a token: when the shutdown drops it, the token is free.
    auto token = std::make_shared<int>(0);
    // The token is copied into the queued job, so its use count drops back to one only when that
    // job is destroyed.
    executor.submit([&laterRan, token] { laterRan = true; });
    while (clock.sleeperCount() == 0)
        std::this_thread::yield();
    // Shut down while the first job still runs, so the queued one can only be
    // dropped, whatever the threads' pace; then let the first job end.
    std::thread stopper([&] { executor.shutdown(); });
    // Spin until shutdown has discarded the queued job, which happens while the first job is still
    // asleep.
    while (token.use_count() > 1)
        std::this_thread::yield();
    // cancelAll stops the running task's sleep; only then can the running job end and the stopper
    // thread join.
    TaskHandle::cancelAll();
    stopper.join();
    EXPECT_TRUE(firstEnded);
    EXPECT_TRUE(running.isCancelled());
    // A job submitted after shutdown never runs, and calling shutdown a second time is allowed.
    executor.submit([&] { laterRan = true; });
    executor.shutdown();
    EXPECT_FALSE(laterRan);
}
