// SPDX-License-Identifier: GPL-3.0-or-later
#include "ruleui/ButtonViewDelegate.h"

#include "core/AppNotification.h"
#include "core/DelayedUpdateWorker.h"
#include "core/UndoManager+perform.h"
#include "platform/Log.h"
#include "rules/Transformers.h"
#include "ruleui/ButtonCollectionView.h"
#include "ruleui/ButtonCollectionViewItem.h"
#include "ruleui/RemovalAnimation.h"
#include "platform/Task.h"
#include "uikit/Sound.h"

#include <QMimeData>
#include <QTimer>

#include <algorithm>

namespace {
// Formats an optional text for the debug log: quoted when present, "nil" when absent.
QString optionalText(const std::optional<QString>& text)
{
    return text ? QStringLiteral("Optional(\"%1\")").arg(*text) : QStringLiteral("nil");
}
} // namespace

// The gate's reference time starts at construction, so a change within animationGap of
// construction does not animate.
ButtonViewDelegate::ButtonViewDelegate(Transformers* transformers, QObject* parent)
    : QObject(parent)
    , m_transformers(transformers)
    , m_clock(&Clock::system())
    , m_lastAnimationTime(m_clock->now())
{
}

// Swapping the clock also resets the gate's reference time to the new clock's now.
void ButtonViewDelegate::setClock(Clock& clock)
{
    m_clock = &clock;
    m_lastAnimationTime = clock.now();
}

// Passes only when more than animationGap has passed since the previous call. Every call resets
// the time, even one that fails, so changes spaced under the gap apart never animate.
bool ButtonViewDelegate::passesAnimationGate()
{
    const Clock::TimePoint now = m_clock->now();
    const bool passes = now - m_lastAnimationTime > animationGap;
    m_lastAnimationTime = now;
    return passes;
}

void ButtonViewDelegate::postTransformButtonUpdated(const QString& function)
{
    AppNotification::post(NotificationName::transformButtonUpdated, {}, std::nullopt, function);
}

// numberOfItems - 1 is the "Add" index. With 4 items, indexes 0 to 2 are kept and 3 is dropped.
QList<int> ButtonViewDelegate::shouldSelectItemsAt(ButtonCollectionView* collectionView, const QList<int>& indexes) const
{
    // The trailing "Add" button is never selected.
    QList<int> accepted;
    for (int index : indexes)
        if (index < collectionView->numberOfItems() - 1)
            accepted << index;
    return accepted;
}

// Only the first index counts. A click on the rule being dragged is ignored, since willBeginAt
// already made it current.
void ButtonViewDelegate::didSelectItemsAt(ButtonCollectionView*, const QList<int>& indexes)
{
    if (!m_transformers || indexes.isEmpty())
        return;
    const int k = indexes.first();
    Log::debug(Log::Category::ui, "⭐️ didSelectItemsAt: %ld", k);
    if (k < 0 || k >= m_transformers->count())
        return;
    const QString id = m_transformers->list().at(k).id;
    if (m_dragTransformerId != id)
        doSelectButton(id, k);
}

// Selecting the rule that is already current does nothing. The change waits for the next loop
// turn, guarded by the QPointer, and then posts an update.
void ButtonViewDelegate::doSelectButton(const std::optional<QString>& transformerId, int index)
{
    if (!m_transformers || transformerId == m_transformers->currentTransformerId())
        return;
    QPointer<ButtonViewDelegate> self(this);
    QTimer::singleShot(0, this, [self, transformerId, index] {
        if (!self || !self->m_transformers)
            return;
        Log::debug(Log::Category::ui, "Selecting button %s at index %ld", optionalText(transformerId), index);
        self->m_transformers->selectTransformer(transformerId);
        self->postTransformButtonUpdated(QStringLiteral("doSelectButton(_:at:)"));
    });
}

// -1 becomes the last rule. A missing index or one out of range clears the selection: with 3
// rules, index 3 leaves none selected. An update is posted in every case.
void ButtonViewDelegate::doSelectButtonAt(std::optional<int> index, ButtonCollectionView* collectionView)
{
    if (!m_transformers)
        return;
    const int count = int(m_transformers->count());
    std::optional<int> i = index;
    if (i == -1)
        i = count - 1;
    if (i && *i >= 0 && *i < count) {
        if (collectionView)
            collectionView->setSelectionIndexes({ *i });
        m_transformers->selectTransformerAt(*i);
    } else {
        if (collectionView)
            collectionView->setSelectionIndexes({});
        if (m_transformers->currentTransformerId())
            m_transformers->selectTransformer(std::nullopt);
    }
    postTransformButtonUpdated(QStringLiteral("doSelectButtonAt(_:_:)"));
}

// After the insert, std::min keeps the animated index within the list: with 2 rules, inserting at
// 2 gives 3 rules and animates index 2.
void ButtonViewDelegate::doAddButtonAt(int index, const Transformer& transformer, ButtonCollectionView* collectionView)
{
    if (!m_transformers)
        return;
    m_transformers->insert(transformer, index);
    if (passesAnimationGate() && collectionView)
        collectionView->animateNextReload({ ButtonCollectionView::ItemChange::Kind::insert, std::min(index, int(m_transformers->count()) - 1) });
    postTransformButtonUpdated(QStringLiteral("doAddButtonAt(_:_:_:)"));
}

// std::exchange empties m_pendingRemoval first, so a drag picture is used by at most one delete.
// The animation needs both a successful delete and a passed gate. The update is posted either way.
void ButtonViewDelegate::doDeleteButtonAt(int index, ButtonCollectionView* collectionView)
{
    if (!m_transformers)
        return;
    const std::optional<PendingRemoval> removal = std::exchange(m_pendingRemoval, std::nullopt);
    if (m_transformers->deleteTransformer(index) && passesAnimationGate()) {
        // A rule dragged off the bar goes where it was dropped; any other
        // leaves its place in the bar.
        if (removal)
            RemovalAnimation::play(removal->picture, removal->globalCenter);
        else if (collectionView)
            collectionView->animateNextReload({ ButtonCollectionView::ItemChange::Kind::remove, index });
    }
    postTransformButtonUpdated(QStringLiteral("doDeleteButtonAt(_:_:)"));
}

// After the move, the rule now at "to" becomes current. moveItem always runs; only the animation
// depends on the gate.
void ButtonViewDelegate::doMoveButton(ButtonCollectionView* collectionView, int from, int to, const QString& function)
{
    if (m_transformers) {
        m_transformers->move(from, to);
        if (to < m_transformers->count())
            m_transformers->selectTransformer(m_transformers->list().at(to).id);
    }
    const bool animates = passesAnimationGate();
    if (collectionView) {
        if (animates)
            collectionView->animateNextReload({ ButtonCollectionView::ItemChange::Kind::move, to, from });
        collectionView->moveItem(from, to);
    }
    postTransformButtonUpdated(function);
}

// n is the count before the add, so the rule goes at the end and undo deletes index n. The rule is
// captured by value, so doing the step again adds the same rule.
void ButtonViewDelegate::addNewButtonWithUndo(ButtonCollectionView* collectionView, std::optional<TransformerType> kind)
{
    if (!m_transformers)
        return;
    const int n = int(m_transformers->count());
    Transformer transformer = Transformer::newTransformer();
    if (kind)
        transformer.type = *kind;
    QPointer<ButtonViewDelegate> self(this);
    QPointer<ButtonCollectionView> view(collectionView);
    UndoManagerHelpers::perform(QStringLiteral("Add Rename Action"),
        [self, view, n, transformer] { if (self) self->doAddButtonAt(n, transformer, view); },
        [self, view, n] { if (self) self->doDeleteButtonAt(n, view); });
}

// The deleted rule is captured by value, so undo puts the same rule back at index i.
void ButtonViewDelegate::deleteCurrentButtonWithUndo(ButtonCollectionView* collectionView)
{
    if (!m_transformers)
        return;
    const auto index = m_transformers->indexOf(m_transformers->currentTransformerId());
    if (!index || *index >= m_transformers->count())
        return;
    const int i = int(*index);
    const Transformer deleted = m_transformers->list().at(i);
    QPointer<ButtonViewDelegate> self(this);
    QPointer<ButtonCollectionView> view(collectionView);
    UndoManagerHelpers::perform(QStringLiteral("Delete %1 Action").arg(deleted.buttonLabel()),
        [self, view, i] { if (self) self->doDeleteButtonAt(i, view); },
        [self, view, i, deleted] { if (self) self->doAddButtonAt(i, deleted, view); });
}

// The first closure moves from "from" to "to". The other two move the rule back, then forward
// again.
void ButtonViewDelegate::moveButtonWithUndo(ButtonCollectionView* collectionView, int from, int to)
{
    if (from == to)
        return;
    QPointer<ButtonViewDelegate> self(this);
    QPointer<ButtonCollectionView> view(collectionView);
    UndoManagerHelpers::perform(QStringLiteral("Move Rename Action"),
        [self, view, from, to] { if (self) self->doMoveButton(view, from, to); },
        [self, view, from, to] { if (self) self->doMoveButton(view, to, from); },
        [self, view, from, to] { if (self) self->doMoveButton(view, from, to); });
}

// The live moves during the drag already put the rule in place, so the first closure only posts an
// update. The others undo and repeat the move.
void ButtonViewDelegate::moveButtonAfterDragWithUndo(ButtonCollectionView* collectionView, int from, int to)
{
    if (from == to)
        return;
    const QString function = QStringLiteral("doMoveButton(_:_:_:)");
    QPointer<ButtonViewDelegate> self(this);
    QPointer<ButtonCollectionView> view(collectionView);
    UndoManagerHelpers::perform(QStringLiteral("Move Rename Action"),
        [self] { if (self) self->postTransformButtonUpdated(QStringLiteral("moveButtonWithUndo(collectionView:from:to:)")); },
        [self, view, from, to, function] { if (self) self->doMoveButton(view, to, from, function); },
        [self, view, from, to, function] { if (self) self->doMoveButton(view, from, to, function); });
}

// An empty payload of the rule type is enough for the drag to count as a rule drag.
QMimeData* ButtonViewDelegate::pasteboardWriterForItemAt(int) const
{
    // The drag carries no rule: the dragged rule is known from the drag state.
    auto* mimeData = new QMimeData;
    mimeData->setData(Transformer::pasteboardType, QByteArray());
    return mimeData;
}

// Allows a drag only when every index is a rule button and the first is the current rule. As a
// side effect, it reselects the current rule's button.
bool ButtonViewDelegate::canDragItemsAt(ButtonCollectionView* collectionView, const QList<int>& indexes)
{
    if (!m_transformers || indexes.isEmpty())
        return false;
    const int k = indexes.first();
    const bool allRules = std::all_of(indexes.begin(), indexes.end(), [&](int i) { return i >= 0 && i < m_transformers->count(); });
    const auto current = m_transformers->indexOf(m_transformers->currentTransformerId());
    if (current && collectionView)
        collectionView->setSelectionIndexes({ int(*current) });
    const bool answer = allRules && current.has_value() && *current == k;
    Log::debug(Log::Category::ui, "⭐️ canDragItemsAt: %ld %s %{bool}d", k, optionalText(m_transformers->currentTransformerId()),
        answer ? 1 : 0);
    return answer;
}

void ButtonViewDelegate::willBeginAt(ButtonCollectionView*, const QList<int>& indexes)
{
    // A drag moves or deletes the rule as its fields show it: typing not
    // saved yet becomes a step first.
    DelayedUpdateWorker::saveNow();
    // A new drag starts from a clean state, whatever the last one left.
    m_dragIndexPath.reset();
    m_lastValidatedDragPath.reset();
    m_dropAccepted = false;
    m_initialDragIndexPath = indexes.isEmpty() ? std::nullopt : std::optional<int>(indexes.first());
    m_dragTransformerId.reset();
    if (!m_initialDragIndexPath)
        return;
    const int k = *m_initialDragIndexPath;
    Log::debug(Log::Category::ui, "⭐️ willBeginAt: %ld", k);
    // Making the dragged rule current lets endedAt delete it with deleteCurrentButtonWithUndo.
    if (m_transformers && k >= 0 && k < m_transformers->count()) {
        m_dragTransformerId = m_transformers->list().at(k).id;
        m_transformers->selectTransformer(m_dragTransformerId);
    }
}

// The source is the last live position, or the start position before any move. Hovering off the
// list, over "Add" or over the same slot changes nothing. For example, dragging from 1 over 3 runs
// move(1, 3); hovering then over 2 runs move(3, 2).
Qt::DropAction ButtonViewDelegate::validateDrop(ButtonCollectionView* collectionView, int proposedIndex)
{
    const std::optional<int> source = m_dragIndexPath ? m_dragIndexPath : m_initialDragIndexPath;
    if (!source || !m_transformers || proposedIndex >= m_transformers->count() || proposedIndex < 0 || *source == proposedIndex)
        return Qt::MoveAction;
    // The same proposed index reported twice in a row is ignored, so the rule is not moved twice.
    if (m_lastValidatedDragPath == proposedIndex) {
        Log::debug(Log::Category::ui, "⭐️ validateDrop: blocked duplicate fromIndex: %ld toIndex: %ld", *source, proposedIndex);
        return Qt::MoveAction;
    }
    m_lastValidatedDragPath = proposedIndex;
    Log::debug(Log::Category::ui, "⭐️ validateDrop: fromIndex: %ld toIndex: %ld", *source, proposedIndex);
    // The live move happens now, so no queued move can outlive the drag.
    m_dragIndexPath = proposedIndex;
    m_transformers->move(*source, proposedIndex);
    // Not held back by the bar's animation gap: the buttons make way as the
    // pointer passes them.
    if (collectionView)
        collectionView->slideItem(*source, proposedIndex);
    return Qt::MoveAction;
}

// Refuses drops when no drag began here. The target is where the dragged rule now stands, not the
// drop index.
bool ButtonViewDelegate::acceptDrop(ButtonCollectionView* collectionView, int index)
{
    if (!m_transformers || index < 0 || !m_initialDragIndexPath)
        return false;
    // The undo step names where the rule really is after the live moves; a
    // drop on "Add" or past it keeps that place too, as the bar shows it.
    const auto position = m_transformers->indexOf(m_dragTransformerId);
    if (!position)
        return false;
    Log::debug(Log::Category::ui, "⭐️ acceptDrop: fromIndex: %ld toIndex: %ld", *m_initialDragIndexPath, index);
    const int to = int(*position);
    m_dropAccepted = true;
    // The step runs from the start position to the current one; its first action only posts an
    // update.
    moveButtonAfterDragWithUndo(collectionView, *m_initialDragIndexPath, to);
    return true;
}

void ButtonViewDelegate::endedAt(ButtonCollectionView* collectionView, const QPoint& screenPoint)
{
    Log::debug(Log::Category::ui, "⭐️ endedAt: [x: %f, y: %f]", double(screenPoint.x()), double(screenPoint.y()));
    // A drag that was not dropped on the bar puts back the order its live
    // moves made: no undo step names them, and the preview never saw them.
    if (!m_dropAccepted && m_transformers && m_initialDragIndexPath && m_dragTransformerId) {
        const auto position = m_transformers->indexOf(m_dragTransformerId);
        // Puts the rule back at its start position, provided that position still fits in the list.
        if (position && int(*position) != *m_initialDragIndexPath && *m_initialDragIndexPath < m_transformers->count()) {
            m_transformers->move(*position, *m_initialDragIndexPath);
            if (collectionView)
                collectionView->moveItem(int(*position), *m_initialDragIndexPath);
            postTransformButtonUpdated(QStringLiteral("collectionView(_:draggingSession:endedAt:dragOperation:)"));
        }
    }
    // Outside the keep margin, an unaccepted drop deletes the dragged rule; a drop near the bar
    // only restores the order.
    const bool outside = collectionView && collectionView->window() && !collectionView->isWithinKeepMargin(screenPoint);
    if (outside && !m_dropAccepted) {
        // A button still hidden while it slides to its place would give an empty picture.
        collectionView->endItemAnimation();
        if (const auto position = m_transformers && m_dragTransformerId ? m_transformers->indexOf(m_dragTransformerId) : std::nullopt)
            if (ButtonCollectionViewItem* dragged = collectionView->item(int(*position)))
                m_pendingRemoval = PendingRemoval { dragged->grab(), screenPoint };
        deleteCurrentButtonWithUndo(collectionView);
        // The reset runs after the delete, so a picture left unused is not picked up by a later
        // delete.
        m_pendingRemoval.reset();
        // Played also when the wait is cut short.
        TaskHandle::detached([](std::stop_token stop) {
            cancellableSleep(stop, deleteSoundDelay);
            Sound::play(deleteSoundName);
        });
    }
    // Every drag ends with all drag state cleared, so the next drag starts fresh.
    m_initialDragIndexPath.reset();
    m_dragIndexPath.reset();
    m_dragTransformerId.reset();
    m_lastValidatedDragPath.reset();
    m_dropAccepted = false;
    DelayedUpdateWorker::scheduleDelayedUpdate(false);
}
