// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TransformationEventHandler.h"

#include "core/AppNotification+Typed.h"
#include "core/DependencyInjectionRegistry.h"
#include "engine/TransformationService.h"
#include "platform/GlobalActors.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationQueue.h"
#include "rules/Transformers.h"

#include <QPointer>

#include <algorithm>
#include <atomic>

namespace {

// A rename waits behind the work before it on the transformation actor (a
// row's address lookup may wait for its server): the window says so at once,
// and the wait can be aborted. The rules and the list take no edits from the
// request on, so the run renames to the names shown when it was asked for;
// the run blocks the input once more while it goes.
void showRenameWaiting()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(Notification { NotificationName::disableUserInput, {}, std::nullopt });
    center.post(Notification { NotificationName::showProgressView, {}, std::nullopt });
    AppNotification::UpdateProgressView::post(0, 0, TransformationEventHandler::WAITING_LABEL, true);
}

void endRenameWaiting()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(Notification { NotificationName::hideProgressView, {}, std::nullopt });
    center.post(Notification { NotificationName::enableUserInput, {}, std::nullopt });
}

// Clears `handle` when it still names the run of `stop`: a newer run's handle stays.
void clearIfCurrent(TaskHandle& handle, const std::stop_token& stop)
{
    if (handle.isValid() && handle.stopToken() == stop)
        handle = TaskHandle();
}

} // namespace

TransformationEventHandler::TransformationEventHandler(QObject* parent)
    : QObject(parent)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, NotificationName::applyChanges, [this](const Notification&) { applyChangesEvent(); });
    center.addObserver(this, NotificationName::commitChanges,
        [this](const Notification& notification) { commitChangesAsyncEvent(notification); });
    center.addObserver(this, NotificationName::abortProcess, [this](const Notification&) { abortProcessEvent(); });
    center.addObserver(this, NotificationName::cancelPendingTransformationTasks,
        [this](const Notification&) { cancelPendingTransformationTasksEvent(); });
}

void TransformationEventHandler::applyChangesEvent()
{
    Q_ASSERT(MainThread::isCurrent());
    cancelPendingTransformationTasksEvent();
    // The preview reads the rules later, on its worker: any change after this
    // one posts a preview of its own.
    if (const auto transformers = Inject<Transformers>().get())
        m_previewedRules = transformers->list();
    const QPointer<TransformationEventHandler> self(this);
    m_transformationQuickTask = TaskHandle::start(GlobalActors::transformation(), [self](std::stop_token stop) {
        TransformationService::shared().transformAllFilesQuick(stop, QStringLiteral("applyChangesEvent()"));
        MainThread::post([self, stop] {
            if (self)
                clearIfCurrent(self->m_transformationQuickTask, stop);
        });
    });
}

bool TransformationEventHandler::isPreviewPending() const
{
    // The preview's counts reach the window before its task ends; its rows
    // once the queued list update is delivered.
    const NotificationQueue& queue = NotificationQueue::defaultQueue();
    return m_transformationQuickTask.isValid() || queue.isPending(NotificationName::applyChanges)
        || queue.isPending(NotificationName::dataSourceUpdated) || rulesChangedSincePreview();
}

bool TransformationEventHandler::rulesChangedSincePreview() const
{
    // A rule command changes the rules at once and only queues the update that
    // asks for their preview. Compared by content: a drag that ends where it
    // began, or an undo right after its step, leaves what the list shows.
    const auto transformers = Inject<Transformers>().get();
    if (!transformers || !m_previewedRules)
        return false;
    // A rule that only changed its description renames as the list shows.
    const QList<Transformer> rules = transformers->list();
    return transformers->isLoadingRecipe()
        || !std::equal(rules.begin(), rules.end(), m_previewedRules->begin(), m_previewedRules->end(),
            [](const Transformer& rule, const Transformer& previewed) { return rule.renamesAs(previewed); });
}

void TransformationEventHandler::setRenameRefused(std::function<void()> refused)
{
    m_renameRefused = std::move(refused);
}

void TransformationEventHandler::cancelPendingTransformationTasksEvent()
{
    Q_ASSERT(MainThread::isCurrent());
    if (!m_transformationQuickTask.isValid())
        return;
    Log::debug(Log::Category::background, "Cancelling pending transformation tasks [%s]", "transformationQuickTask");
    m_transformationQuickTask.cancel();
    m_transformationQuickTask = TaskHandle();
}

void TransformationEventHandler::commitChangesAsyncEvent(const Notification&)
{
    Q_ASSERT(MainThread::isCurrent());
    if (m_transformationTask.isValid()) {
        Log::error(Log::Category::process, "transformationTask already running.");
        return;
    }
    // A rule command that came between the request and now (keys sent in one
    // go) changed the rules: the run would rename to names never shown.
    if (rulesChangedSincePreview()) {
        Log::info(Log::Category::process, "Rename request dropped: the rules changed since the list's preview.");
        if (m_renameRefused)
            m_renameRefused();
        return;
    }
    const QPointer<TransformationEventHandler> self(this);
    showRenameWaiting();
    // Whoever comes first ends the waiting display: the run, once it started,
    // or an abort before it did.
    auto start = std::make_shared<std::atomic<RenameStart>>(RenameStart::waiting);
    m_renameStart = start;
    m_transformationTask = TaskHandle::start(GlobalActors::transformation(), [self, start](std::stop_token stop) {
        RenameStart waiting = RenameStart::waiting;
        if (!start->compare_exchange_strong(waiting, RenameStart::started))
            return;
        TransformationService::shared().applyTransformationsAndRename(true, stop);
        MainThread::post([self, stop] {
            // Also when the run ended before it began its own display.
            endRenameWaiting();
            if (self)
                clearIfCurrent(self->m_transformationTask, stop);
        });
    });
}

void TransformationEventHandler::abortProcessEvent()
{
    Q_ASSERT(MainThread::isCurrent());
    if (!m_transformationTask.isValid())
        return;
    Log::debug(Log::Category::process, "abortProcessEvent");
    m_transformationTask.cancel();
    m_transformationTask = TaskHandle();
    RenameStart waiting = RenameStart::waiting;
    if (m_renameStart && m_renameStart->compare_exchange_strong(waiting, RenameStart::abandoned))
        endRenameWaiting();
    m_renameStart.reset();
}
