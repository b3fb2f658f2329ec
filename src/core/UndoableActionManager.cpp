// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/UndoableActionManager.h"

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/MainWindowLocator.h"
#include "platform/UndoManager.h"

// The synchronous work runs to the end, and then the continuation is called at once.
UndoableActionManager::AsyncAction UndoableActionManager::fromSync(std::function<void()> work)
{
    return [work = std::move(work)](std::function<void()> done) {
        work();
        done();
    };
}

UndoableActionManager& UndoableActionManager::shared()
{
    static UndoableActionManager manager;
    return manager;
}

QString UndoableActionManager::Action::description() const
{
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(actionType == ActionType::undoAction ? QStringLiteral("undoAction") : QStringLiteral("doAction"),
            actionId, actionName);
}

// A counter, not a clock: ids of one step never collide.
QString UndoableActionManager::nextId()
{
    // The counter is written in upper-case hexadecimal: the tenth id is "A".
    return QString::number(++m_idCounter, 16).toUpper();
}

void UndoableActionManager::perform(const QString& actionName, AsyncAction doAction, AsyncAction undoAction,
    std::optional<AsyncAction> redoAction, std::function<void()> completion)
{
    // The stream flag must be set before any action is queued, because runAction refuses to run
    // without it.
    if (!m_streamStarted)
        startActionStreamProcessor();
    // A new step replaces the redo tail first. Released steps are then removed, so the position
    // reflects the trimmed history.
    discardUnusedActions();
    dropReleasedActions();
    const qint64 position = static_cast<qint64>(m_undoHistory.size());
    // A given redoAction replaces doAction as the step that later redos run. The first run below
    // always uses doAction.
    AsyncAction doPart = redoAction ? *redoAction : doAction;
    const QString stepId = nextId();
    const QString doId = nextId();
    const QString undoId = nextId();
    // Only the undo manager's registered closures own these actions. The history keeps them
    // weakly, so a step expires once the window's history forgets it.
    const auto actions = std::make_shared<const Actions>(Actions {
        Action { doId, ActionType::doAction, actionName, doPart },
        Action { undoId, ActionType::undoAction, actionName, undoAction } });
    m_undoHistory.push_back(UndoableAction { stepId, position, actionName, doId, undoId, actions });
    ++m_currentHistoryIndex;
    Log::debug(Log::Category::ui, "💫 New: (%ld) \"%s\" %s %s", m_currentHistoryIndex + 1, actionName,
        actions->doAction.description(), actions->undoAction.description());
    // The undo step is registered only after doAction reports done, and completion is called after
    // that.
    doAction([this, actionName, doId, undoId, actions, completion = std::move(completion)] {
        performAndRegisterUndo(actionName, doId, undoId, actions);
        if (completion)
            completion();
    });
}

// The index is first clamped to the history size. Then every step after it is removed: with 5
// steps and index 2, r = 2 and 3 steps remain.
void UndoableActionManager::discardUnusedActions()
{
    qint64 i = m_currentHistoryIndex;
    const qint64 c = static_cast<qint64>(m_undoHistory.size());
    if (i >= c) {
        i = c - 1;
        m_currentHistoryIndex = i;
    } else if (i <= -2) {
        i = c == 0 ? -1 : 0;
        m_currentHistoryIndex = i;
    }
    const qint64 r = c - (i + 1);
    if (r >= 1) {
        Log::debug(Log::Category::ui,
            "💫 Discard: (%ld) Removing last %ld undo actions [currentHistoryIndex: %ld, undoHistoryCount: %ld]",
            i + 1, r, i, c);
        m_undoHistory.resize(static_cast<size_t>(c - r));
    }
}

// The steps the window's history has dropped leave, with the index kept on
// the same step in effect.
void UndoableActionManager::dropReleasedActions()
{
    qint64 position = 0;
    std::erase_if(m_undoHistory, [this, &position](const UndoableAction& step) {
        const bool released = step.actions.expired();
        // A released step at or before the index moves the index back one, so it stays on the same
        // step in effect.
        if (released && position <= m_currentHistoryIndex)
            --m_currentHistoryIndex;
        ++position;
        return released;
    });
}

void UndoableActionManager::startActionStreamProcessor()
{
    Log::debug(Log::Category::ui, "💫 Initializing Action Stream");
    // The flag is set at once; the posted message only marks when the event loop first runs.
    m_streamStarted = true;
    MainThread::post([] { Log::debug(Log::Category::ui, "💫 Starting Action Stream"); });
}

void UndoableActionManager::performAndRegisterUndo(const QString& actionName, const QString& doActionId,
    const QString& undoActionId, const SharedActions& actions)
{
    UndoManager* undoManager = MainWindowLocator::undoManager();
    if (!undoManager)
        return;
    // During undo the manager already has its own group open, so a group is opened only for the
    // first run and for redo.
    const bool undoing = undoManager->isUndoing();
    const bool redoing = undoManager->isRedoing();
    if (!undoing) {
        undoManager->setGroupsByEvent(false);
        undoManager->beginUndoGrouping();
        undoManager->setActionName(actionName);
    }
    // Each run registers the opposite step: the ids swap.
    undoManager->registerUndo([this, actionName, doActionId, undoActionId, actions] {
        performAndRegisterUndo(actionName, undoActionId, doActionId, actions);
    });
    if (undoing) {
        // During undo the group belongs to the manager and is not ended here.
        runAction(doActionId, undoManager);
    } else if (redoing) {
        runAction(doActionId, undoManager);
        undoManager->endUndoGrouping();
    } else {
        // On the first run the action has already run in perform, so only the group is closed.
        undoManager->endUndoGrouping();
    }
}

void UndoableActionManager::runAction(const QString& actionId, UndoManager* waiting)
{
    SharedActions actions;
    bool isDo = false;
    // The do ids are searched first, then the undo ids. A step whose actions have been released
    // fails to lock and is reported as missing.
    for (const auto& step : m_undoHistory)
        if (step.doActionId == actionId) {
            actions = step.actions.lock();
            isDo = true;
            break;
        }
    if (!isDo)
        for (const auto& step : m_undoHistory)
            if (step.undoActionId == actionId) {
                actions = step.actions.lock();
                break;
            }
    if (!actions) {
        Log::error(Log::Category::ui, "💫 runAction called with non existing actionId: %{public}s", actionId);
        return;
    }
    if (!m_streamStarted) {
        Log::error(Log::Category::ui, "💫 Action Stream Continuation not initialized");
        return;
    }
    // Undo and redo asked for meanwhile find the state this action leaves.
    if (waiting)
        waiting->beginPendingWork();
    // The queue stores the action itself, not its id.
    m_actionStream.push_back(QueuedAction { isDo ? actions->doAction : actions->undoAction, waiting });
    // The stream is drained from the event loop, never inside the undo handler.
    MainThread::post([this] { processActionStream(); });
}

void UndoableActionManager::processActionStream()
{
    // Actions run one at a time. While one is busy, later posts return, and the finishing action
    // posts the next.
    if (m_streamBusy || m_actionStream.empty())
        return;
    QueuedAction queued = std::move(m_actionStream.front());
    m_actionStream.pop_front();
    m_streamBusy = true;
    // The flag clears and pending work ends only when the action calls done, so asynchronous
    // actions never overlap.
    runAction(queued.action, [this, waiting = queued.waiting] {
        m_streamBusy = false;
        if (waiting)
            waiting->endPendingWork();
        MainThread::post([this] { processActionStream(); });
    });
}

void UndoableActionManager::runAction(const Action& action, std::function<void()> done)
{
    // The index moves before the action runs: undo steps back, and do or redo steps forward.
    if (action.actionType == ActionType::undoAction)
        --m_currentHistoryIndex;
    else
        ++m_currentHistoryIndex;
    // k is the 1-based step number shown in the log.
    const qint64 k = m_currentHistoryIndex + 1;
    Log::debug(Log::Category::ui, "💫 Run: (%ld) Start Running %{public}s", k, action.description());
    const QString description = action.description();
    action.action([k, description, done = std::move(done)] {
        Log::debug(Log::Category::ui, "💫 Run: (%ld) End Running %{public}s", k, description);
        done();
    });
}
