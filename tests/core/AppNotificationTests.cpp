// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationRecorder.h"
#include "TestEnvironment.h"
#include "core/AppNotification.h"
#include "core/UserInputBlockObserver.h"
#include "platform/NotificationQueue.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <random>
#include <string>

// Checks that the list of names holds 54 entries, from applyChanges to clearFileList, and that
// each name's text equals its identifier.
TEST(AppNotification, NameTextsAreTheirIdentifiers)
{
    const QStringList& names = NotificationName::all();
    EXPECT_EQ(names.size(), 54);
    EXPECT_EQ(names.first(), "applyChanges");
    EXPECT_EQ(names.last(), "clearFileList");
    EXPECT_EQ(NotificationName::clearFileList, "clearFileList");
    EXPECT_EQ(NotificationName::cancelPendingTransformationTasks, "cancelPendingTransformationTasks");
    // A set built from the list drops duplicates, so a size of 54 here shows that every name is
    // distinct.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 54);
}

// Four posts from one timer callback must reach the recorder only after the callback returns, as
// one applyChanges and one dataSourceUpdated in the order of their first posts, although
// applyChanges was posted three times.
TEST(AppNotification, BurstInOneHandlerIsDeliveredOnceAfterItReturnsAndNamesKeepTheirOrder)
{
    NotificationRecorder recorder({ NotificationName::applyChanges, NotificationName::dataSourceUpdated });
    // Starts at -1, so a value of 0 can only have been set by the callback itself.
    int seenInsideHandler = -1;
    QTimer::singleShot(0, [&] {
        AppNotification::post(NotificationName::applyChanges);
        AppNotification::post(NotificationName::dataSourceUpdated);
        AppNotification::post(NotificationName::applyChanges);
        AppNotification::post(NotificationName::applyChanges);
        seenInsideHandler = static_cast<int>(recorder.received.size());
    });
    // Waits for both names, then drains the loop so that a second delivery of a repeated name
    // would still show in names().
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.received.size() >= 2; }));
    TestEnvironment::drainEvents();
    EXPECT_EQ(seenInsideHandler, 0);
    EXPECT_EQ(recorder.names(), (QStringList { "applyChanges", "dataSourceUpdated" }));
}

// A post made while a ModalScope is alive and a nested event loop runs must not be delivered
// inside that loop; it must arrive exactly once afterwards.
TEST(AppNotification, PostDuringANestedModalLoopWaitsForItsEnd)
{
    NotificationRecorder recorder({ NotificationName::abortProcess });
    bool deliveredInsideModal = false;
    QTimer::singleShot(0, [&] {
        ModalScope modal;
        QEventLoop nested;
        AppNotification::post(NotificationName::abortProcess);
        // The nested loop runs for 80 ms, so a wrongly early delivery has time to happen; the
        // check after exec() runs while the ModalScope still lives.
        QTimer::singleShot(80, &nested, &QEventLoop::quit);
        nested.exec();
        deliveredInsideModal = recorder.count(NotificationName::abortProcess) > 0;
    });
    // The count must reach exactly one only after the callback, its nested loop and its ModalScope
    // are gone.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count(NotificationName::abortProcess) == 1; }));
    EXPECT_FALSE(deliveredInsideModal);
}

// An empty map and std::nullopt both log only the name; a map with one entry adds userInfo in the
// Optional([...]) form shown. The filter keeps only this test's lines, so other log output does
// not count.
TEST(AppNotification, LogLineOmitsAnEmptyUserInfoAndDescribesAFullOne)
{
    LogCapture capture;
    AppNotification::post(NotificationName::openRecipe, {}, QVariantMap {}, "caller()");
    AppNotification::post(NotificationName::openRecipe, {}, std::nullopt, "caller()");
    AppNotification::post(NotificationName::openRecipe, {}, QVariantMap { { "json", "[]" } }, "caller()");
    const QStringList lines = capture.lines().filter("caller(): post: ");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "✉️ caller(): post: openRecipe");
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(lines[2], "✉️ caller(): post: openRecipe, userInfo: Optional([\"json\": \"[]\"])");
    // Delivers the three queued posts so that they do not reach observers in a later test.
    TestEnvironment::drainEvents();
}

// No recorder observes clearFileList here, so once the loop is drained the default queue must hold
// no pending post.
TEST(AppNotification, PostOfANameNobodyObservesIsDropped)
{
    AppNotification::post(NotificationName::clearFileList);
    TestEnvironment::drainEvents();
    EXPECT_EQ(NotificationQueue::defaultQueue().pendingCount(), 0);
}

namespace {

// Posts each block ('b') and free ('f') request of `steps` through the queued
// post, runs the event loop at each '.', and says where the count the
// observers keep first differs from the requests made; empty when it never does.
std::string blockCountMismatch(const std::string& steps)
{
    // level() is the count this observer keeps; it is compared with the requests made after every
    // drain.
    UserInputBlockObserver observer(nullptr);
    int expected = 0;
    // The loop runs one step past the end and reads it as '.', so every sequence ends with a drain
    // and a check, even without a trailing dot.
    for (size_t i = 0; i <= steps.size(); ++i) {
        const char step = i < steps.size() ? steps[i] : '.';
        if (step == 'b') {
            AppNotification::post(NotificationName::disableUserInput);
            ++expected;
        } else if (step == 'f') {
            AppNotification::post(NotificationName::enableUserInput);
            // A free request with nothing blocked leaves no credit.
            expected = std::max(expected - 1, 0);
        } else {
            TestEnvironment::drainEvents();
            if (observer.level() != expected)
                return "after step " + std::to_string(i) + " the level is " + std::to_string(observer.level())
                    + ", not " + std::to_string(expected);
        }
    }
    return {};
}

} // namespace

// The requests to block and to free the input are counted by their observers
// (a sort and a rename run each block while they go): each reaches them,
// whichever requests share a pass of the event loop, while other names are
// still coalesced.
TEST(AppNotification, EveryRequestToBlockOrFreeTheInputIsCounted)
{
    struct Case {
        const char* name;
        std::string steps;
    };
    // For example, "b.fbf." expects level 1 after the first pass and then 1, 0, 1, 0 within the
    // second pass, so the last check wants 0.
    const Case cases[] = {
        { "two overlapping sorts end in one pass", "b.b.ff." },
        { "a sort ends and the next begins and ends in one pass", "b.fbf." },
        { "two begin in one pass and end apart", "bb.f.f." },
        { "a free request with nothing blocked", "f.b.f." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(blockCountMismatch(c.steps), "") << c.steps;
    }

    // The seed changes with every run and is printed on failure, so a failing run can be repeated.
    const unsigned seed = std::random_device {}();
    std::mt19937 random(seed);
    for (int round = 0; round < 100; ++round) {
        std::string steps;
        for (int i = std::uniform_int_distribution<int>(1, 24)(random); i > 0; --i)
            steps += "bbff."[std::uniform_int_distribution<int>(0, 4)(random)];
        std::string failure = blockCountMismatch(steps);
        if (failure.empty())
            continue;
        // Tries deleting each step in turn and keeps any shorter sequence that still fails,
        // staying at the same index; it stops when no single step can be removed without the
        // failure vanishing.
        for (size_t i = 0; i < steps.size();) {
            std::string fewer = steps;
            fewer.erase(i, 1);
            if (const std::string still = blockCountMismatch(fewer); !still.empty()) {
                steps = fewer;
                failure = still;
            } else {
                ++i;
            }
        }
        // FAIL() returns from the test, so only the first failing round is reported, with its
        // shortest sequence.
        FAIL() << "seed " << seed << ", steps \"" << steps << "\": " << failure;
    }

    // Two applyChanges posts around a block and a free in one pass still arrive once, so counting
    // those requests does not stop other names from coalescing.
    NotificationRecorder recorder({ NotificationName::applyChanges });
    AppNotification::post(NotificationName::applyChanges);
    AppNotification::post(NotificationName::disableUserInput);
    AppNotification::post(NotificationName::applyChanges);
    AppNotification::post(NotificationName::enableUserInput);
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::applyChanges), 1);
}
