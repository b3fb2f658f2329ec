// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UndoManager.h"

#include <QTimer>

#include <algorithm>

UndoManager::UndoManager(QObject* parent)
    : QObject(parent)
{
}

void UndoManager::beginUndoGrouping()
{
    // Only the outermost begin starts a fresh group; nested begins only add to the depth.
    if (m_groupingLevel == 0)
        m_open = Group {};
    ++m_groupingLevel;
}

void UndoManager::endUndoGrouping()
{
    if (m_groupingLevel == 0)
        return;
    if (--m_groupingLevel > 0)
        return;
    m_implicitGroup = false;
    Group group = std::move(m_open);
    m_open = Group {};
    // An empty group leaves both stacks alone, and no stacksChanged signal is sent.
    if (group.handlers.empty())
        return;
    // During an undo, the group its handlers registered becomes the redo step. An ordinary
    // registration clears the redo stack, while a redo's group goes to the undo stack and keeps
    // the redo stack.
    if (m_undoing) {
        m_redoStack.push_back(std::move(group));
    } else {
        if (!m_redoing)
            m_redoStack.clear();
        m_undoStack.push_back(std::move(group));
    }
    dropOldestBeyondCostLimit();
    emit stacksChanged();
}

void UndoManager::addActionCost(qint64 cost)
{
    // With no group open and no undo step, the cost is dropped and no trimming takes place.
    if (m_groupingLevel > 0)
        m_open.cost += cost;
    else if (!m_undoStack.empty())
        m_undoStack.back().cost += cost;
    else
        return;
    dropOldestBeyondCostLimit();
}

void UndoManager::setCostLimit(qint64 limit)
{
    // A negative limit is stored as 0, which means no bound.
    m_costLimit = std::max<qint64>(limit, 0);
    dropOldestBeyondCostLimit();
    emit stacksChanged();
}

qint64 UndoManager::totalCost() const
{
    // Redo steps count toward the total, even though the trimming below removes only undo steps.
    qint64 total = m_groupingLevel > 0 ? m_open.cost : 0;
    for (const Group& group : m_undoStack)
        total += group.cost;
    for (const Group& group : m_redoStack)
        total += group.cost;
    return total;
}

void UndoManager::dropOldestBeyondCostLimit()
{
    if (m_costLimit <= 0)
        return;
    qint64 total = totalCost();
    qsizetype dropped = 0;
    // The newest step stays whatever it costs: the last change can always be undone.
    while (total > m_costLimit && static_cast<qsizetype>(m_undoStack.size()) - dropped > 1)
        total -= m_undoStack.at(dropped++).cost;
    m_undoStack.erase(m_undoStack.begin(), m_undoStack.begin() + dropped);
}

void UndoManager::setActionName(const QString& name)
{
    if (m_groupingLevel > 0)
        m_open.name = name;
    else if (!m_undoStack.empty())
        m_undoStack.back().name = name;
}

void UndoManager::registerUndo(Handler handler)
{
    // A registration outside any group opens an implicit group. With grouping by event, a
    // zero-delay timer closes it, so every registration made in the same event pass joins it.
    // Without that, each registration becomes its own step.
    if (m_groupingLevel == 0) {
        beginUndoGrouping();
        m_implicitGroup = true;
        if (m_groupsByEvent) {
            // The timer's callback does nothing when the group has already closed, as runNow can
            // do, or when an explicit group is open inside it.
            QTimer::singleShot(0, this, [this] { closeImplicitGroup(); });
        }
        addHandler(std::move(handler));
        if (!m_groupsByEvent)
            closeImplicitGroup();
        return;
    }
    addHandler(std::move(handler));
}

void UndoManager::addHandler(Handler handler)
{
    m_open.handlers.push_back(std::move(handler));
    // Each target is recorded once per group, however many handlers register under it.
    if (m_target && std::find(m_open.targets.cbegin(), m_open.targets.cend(), m_target) == m_open.targets.cend())
        m_open.targets.push_back(m_target);
}

void UndoManager::closeImplicitGroup()
{
    // The level must be exactly 1, so an implicit group is never closed while an explicit group is
    // nested inside it.
    if (m_implicitGroup && m_groupingLevel == 1)
        endUndoGrouping();
}

bool UndoManager::canUndo() const
{
    // An implicit group that is still open counts as undoable, because runNow closes it before it
    // looks at the stack.
    return !m_undoStack.empty() || (m_implicitGroup && !m_open.handlers.empty());
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.empty();
}

QString UndoManager::undoActionName() const
{
    return m_undoStack.empty() ? QString() : m_undoStack.back().name;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().name;
}

void UndoManager::undo()
{
    request(true);
}

void UndoManager::redo()
{
    request(false);
}

void UndoManager::request(bool undoing)
{
    // The step on top may be one that the pending work is about to bring back.
    if (m_pendingWork > 0 || !m_waitingRequests.empty()) {
        // Once any request waits, later requests queue behind it even with no work pending, so
        // they run in the order asked.
        m_waitingRequests.push_back(undoing);
        return;
    }
    runNow(undoing);
}

void UndoManager::runNow(bool undoing)
{
    closeImplicitGroup();
    std::vector<Group>& from = undoing ? m_undoStack : m_redoStack;
    // A request is ignored inside an explicit group, on an empty stack, or when it comes from a
    // handler during a run.
    if (m_groupingLevel > 0 || from.empty() || m_undoing || m_redoing)
        return;
    run(from, undoing);
}

void UndoManager::beginPendingWork()
{
    ++m_pendingWork;
}

void UndoManager::endPendingWork()
{
    // Only the end of the last pending work, with requests waiting, schedules the drain.
    if (m_pendingWork == 0 || --m_pendingWork > 0 || m_waitingRequests.empty())
        return;
    // Not inside the work's own completion.
    QTimer::singleShot(0, this, [this] {
        // The loop stops when a run starts new pending work. The remaining requests then wait for
        // that work to end.
        while (m_pendingWork == 0 && !m_waitingRequests.empty()) {
            const bool undoing = m_waitingRequests.front();
            m_waitingRequests.pop_front();
            runNow(undoing);
        }
    });
}

void UndoManager::run(std::vector<Group>& from, bool undoing)
{
    // The step leaves its stack before its handlers run, so they cannot run it again.
    Group group = std::move(from.back());
    from.pop_back();
    (undoing ? m_undoing : m_redoing) = true;
    beginUndoGrouping();
    m_open.name = group.name;
    // What the handlers register brings back the same objects, at the same cost.
    m_open.targets = group.targets;
    m_open.cost = group.cost;
    // Last registered, first undone.
    for (auto it = group.handlers.rbegin(); it != group.handlers.rend(); ++it)
        (*it)();
    // A handler may have renamed the group; the step keeps its own name unless it did.
    endUndoGrouping();
    (undoing ? m_undoing : m_redoing) = false;
    // The signal is sent even when the handlers registered nothing, in which case the step is
    // simply gone.
    emit stacksChanged();
}

void UndoManager::removeAllActions()
{
    m_waitingRequests.clear();
    m_undoStack.clear();
    m_redoStack.clear();
    m_open = Group {};
    // The depth is reset, so an endUndoGrouping still outstanding from before the reset returns
    // early.
    m_groupingLevel = 0;
    m_implicitGroup = false;
    emit stacksChanged();
}

void UndoManager::removeAllActions(const void* target)
{
    const auto concerns = [target](const Group& group) {
        return std::find(group.targets.cbegin(), group.targets.cend(), target) != group.targets.cend();
    };
    // What was asked for may have been one of these steps.
    m_waitingRequests.clear();
    std::erase_if(m_undoStack, concerns);
    std::erase_if(m_redoStack, concerns);
    // Emptying the open group's handlers makes endUndoGrouping discard it, while the grouping
    // depth stays unchanged.
    if (concerns(m_open)) {
        m_open.handlers.clear();
        m_open.targets.clear();
    }
    emit stacksChanged();
}

UndoManager::TargetScope::TargetScope(UndoManager* manager, const void* target)
    : m_manager(manager)
{
    if (m_manager) {
        // Saving the previous target lets nested scopes restore the outer target, provided they
        // end in reverse order.
        m_previous = m_manager->m_target;
        m_manager->m_target = target;
    }
}

UndoManager::TargetScope::~TargetScope()
{
    if (m_manager)
        m_manager->m_target = m_previous;
}
