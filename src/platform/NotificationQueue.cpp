// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NotificationQueue.h"

#include "platform/NotificationCenter.h"

#include <QCoreApplication>

namespace {
// While a modal run blocks delivery, look again at this pace.
constexpr int BLOCKED_RETRY_MS = 20;
}

NotificationQueue& NotificationQueue::defaultQueue()
{
    // The lambda runs only on the first call, and nothing here deletes the queue it creates. If an
    // application object exists at that moment, the queue moves to that object's thread, so its
    // timer fires and flush runs there.
    static NotificationQueue* queue = [] {
        auto* q = new NotificationQueue;
        if (auto* app = QCoreApplication::instance())
            q->moveToThread(app->thread());
        return q;
    }();
    return *queue;
}

NotificationQueue::NotificationQueue()
{
    m_timer.setSingleShot(true);
    // Flush runs only from this single-shot timer. Because schedule restarts the timer, several
    // requests made before it fires lead to one flush.
    connect(&m_timer, &QTimer::timeout, this, &NotificationQueue::flush);
}

bool NotificationQueue::isPending(const QString& name) const
{
    for (const auto& pending : m_pending)
        if (pending.name == name)
            return true;
    return false;
}

void NotificationQueue::enqueueWhenIdle(Notification notification, Coalescing coalescing)
{
    // With onName, a new post is dropped whole when its name is already waiting, and the earlier
    // post keeps its place and its contents.
    if (coalescing == Coalescing::onName) {
        for (const auto& pending : m_pending)
            if (pending.name == notification.name)
                return;
    }
    m_pending.push_back(std::move(notification));
    // A timer that is already running, such as the blocked-retry delay, is left as it is rather
    // than restarted at zero.
    if (!m_timer.isActive())
        schedule(0);
}

void NotificationQueue::postNow(const Notification& notification)
{
    std::erase_if(m_pending, [&](const Notification& pending) { return pending.name == notification.name; });
    NotificationCenter::defaultCenter().post(notification);
}

void NotificationQueue::beginModal()
{
    ++m_modalDepth;
}

void NotificationQueue::endModal()
{
    if (m_modalDepth > 0)
        --m_modalDepth;
    // Extra calls to endModal are ignored, so the depth stays at zero or above. Only the call that
    // brings the depth back to zero restarts delivery.
    if (m_modalDepth == 0 && !m_pending.empty())
        schedule(0);
}

void NotificationQueue::schedule(int delayMs)
{
    m_timer.start(delayMs);
}

bool NotificationQueue::canDeliver() const
{
    // An unset idle condition counts as idle. A modal depth above zero blocks delivery whatever
    // the condition reports.
    return m_modalDepth == 0 && (!m_idleCondition || m_idleCondition());
}

void NotificationQueue::flush()
{
    if (m_pending.empty())
        return;
    if (!canDeliver()) {
        // While blocked, the queue polls instead of waiting for endModal, because the idle
        // condition can change without any call reaching this queue.
        schedule(BLOCKED_RETRY_MS);
        return;
    }
    // Posts made by the observers wait for the next idle pass.
    std::vector<Notification> batch;
    // Swapping empties m_pending before any observer runs. A postNow made during delivery
    // therefore cannot remove posts from this batch.
    batch.swap(m_pending);
    for (const auto& notification : batch)
        NotificationCenter::defaultCenter().post(notification);
    if (!m_pending.empty())
        schedule(0);
}
