// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DelayedUpdateWorker.h"

#include "core/AppNotification.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/NotificationQueue.h"
#include "platform/Task.h"

#include <atomic>
#include <chrono>

namespace DelayedUpdateWorker {

namespace {
constexpr auto DELAY = std::chrono::milliseconds(700);

TaskHandle currentTask;
bool currentPostsApplyChanges = false;
// Counts the delays started; a delay ended by saveNow() finds a later count
// when it comes back, and does nothing.
quint64 generation = 0;
std::atomic<Clock*> clockOverride { nullptr };

Clock& clock()
{
    Clock* c = clockOverride.load();
    return c ? *c : Clock::system();
}

void executeDelayedUpdateTask(quint64 started, bool postApplyChanges)
{
    if (started != generation)
        return;
    currentTask = TaskHandle();
    const QString function = QStringLiteral("executeDelayedUpdateTask(_:)");
    AppNotification::post(NotificationName::transformButtonSave, {}, std::nullopt, function);
    if (postApplyChanges)
        AppNotification::post(NotificationName::applyChanges, {}, std::nullopt, function);
}
} // namespace

void scheduleDelayedUpdate(bool postApplyChanges)
{
    if (currentTask.isValid())
        return;
    Clock* sleepClock = &clock();
    const quint64 started = ++generation;
    currentPostsApplyChanges = postApplyChanges;
    currentTask = TaskHandle::detached([postApplyChanges, sleepClock, started](std::stop_token stop) {
        // A cancelled sleep ends at once and goes on as if the time had passed:
        // the edit is saved all the same.
        sleepClock->sleepFor(DELAY, stop);
        MainThread::post([postApplyChanges, started] { executeDelayedUpdateTask(started, postApplyChanges); });
    });
}

void saveNow()
{
    const bool postApplyChanges = currentTask.isValid() && currentPostsApplyChanges;
    if (currentTask.isValid()) {
        ++generation;
        currentTask.cancel();
        currentTask = TaskHandle();
    }
    Log::debug(Log::Category::general, "✉️ saveNow(): post now: %{public}s", NotificationName::transformButtonSave);
    NotificationQueue::defaultQueue().postNow(Notification { NotificationName::transformButtonSave, {}, std::nullopt });
    if (postApplyChanges)
        AppNotification::post(NotificationName::applyChanges, {}, std::nullopt, QStringLiteral("saveNow()"));
}

bool isPending()
{
    return currentTask.isValid();
}

void setClock(Clock* c)
{
    clockOverride.store(c);
}

} // namespace DelayedUpdateWorker
