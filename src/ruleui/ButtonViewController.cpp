// SPDX-License-Identifier: GPL-3.0-or-later
#include "ruleui/ButtonViewController.h"

#include "core/AppNotification+Typed.h"
#include "core/DelayedUpdateWorker.h"
#include "core/UserInputBlockObserver.h"
#include "core/DependencyInjectionRegistry.h"
#include "platform/NotificationCenter.h"
#include "rules/Transformers.h"
#include "ruleui/ButtonCollectionView.h"
#include "ruleui/ButtonViewDataSource.h"
#include "ruleui/ButtonViewDelegate.h"
#include "ruleui/TransformViewDialogController.h"
#include "uikit/Alert.h"

#include <QHBoxLayout>
#include <QTimer>

// Builds the bar around one collection view. Its "+" and Delete controls run through
// runFromTheBar, and observers are registered here, before setup supplies the rule list, data
// source and delegate.
ButtonViewController::ButtonViewController(QWidget* parent)
    : QWidget(parent)
    , m_collectionView(new ButtonCollectionView(this))
{
    auto* layout = new QHBoxLayout(this);
    // No margins, so the collection view fills the controller's whole area.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_collectionView);
    // The bar's own "+" passes no sender, so addRenameAction finds no rule kind and the delegate
    // adds a rule of the default kind.
    connect(m_collectionView, &ButtonCollectionView::addRequested, this,
        [this] { runFromTheBar(&ButtonViewController::addRenameAction); });
    connect(m_collectionView, &ButtonCollectionView::deleteRequested, this,
        [this] { runFromTheBar(&ButtonViewController::deleteRenameAction); });
    connect(m_collectionView, &ButtonCollectionView::contextMenuRequested, this, &ButtonViewController::showContextMenu);
    initObservers();
}

// The pointers are held as QPointer, so every handler below checks them before use. The reload at
// the end makes the buttons match the list at once.
void ButtonViewController::setup(Transformers* transformers, ButtonViewDataSource* dataSource, ButtonViewDelegate* delegate)
{
    m_transformers = transformers;
    m_dataSource = dataSource;
    m_delegate = delegate;
    // The collection view asks the data source for its items and reports clicks and drags to the
    // delegate.
    m_collectionView->setDataSource(dataSource);
    m_collectionView->setDelegate(delegate);
    m_collectionView->reloadData();
}

void ButtonViewController::initObservers()
{
    auto& center = NotificationCenter::defaultCenter();
    // The observer is parented to this controller, so it lives exactly as long as the bar. While
    // input is blocked the view is not selectable, and validateMenuItem, addRenameAction and
    // deleteRenameAction then refuse.
    new UserInputBlockObserver(
        [this](bool blocked) { blocked ? disableUserInputEvent() : enableUserInputEvent(); }, this);
    center.addObserver(this, NotificationName::transformButtonUpdated, [this](const Notification&) { transformButtonUpdatedEvent(); });
    center.addObserver(this, NotificationName::updateButtonView, [this](const Notification&) { updateButtonViewEvent(); });
    center.addObserver(this, NotificationName::selectTransformer, [this](const Notification& n) { selectTransformerEvent(n); });
}

// saveNow runs before the command, so the command sees text typed but not yet saved as a step of
// its own.
void ButtonViewController::runFromTheBar(void (ButtonViewController::*command)(QObject*))
{
    DelayedUpdateWorker::saveNow();
    (this->*command)(nullptr);
}

void ButtonViewController::enableUserInputEvent()
{
    m_collectionView->setSelectable(true);
}

void ButtonViewController::disableUserInputEvent()
{
    m_collectionView->setSelectable(false);
}

// Selection is set after the reload, because the reload rebuilds the items.
// updateCurrentSelections then also moves the selector line.
void ButtonViewController::reloadAndSelect()
{
    m_collectionView->reloadData();
    if (m_dataSource)
        m_dataSource->updateCurrentSelections(m_collectionView);
}

void ButtonViewController::transformButtonUpdatedEvent()
{
    reloadAndSelect();
    // The path columns show while some rule edits paths: a new document, a
    // delete or an undo that changes that shows or hides them too.
    const bool hasPathScope = m_transformers && m_transformers->hasPathScope();
    // m_hadPathScope starts false, so the first update with a path rule posts uncollapse. After
    // that, only a change of state posts anything.
    if (hasPathScope != m_hadPathScope) {
        m_hadPathScope = hasPathScope;
        AppNotification::post(hasPathScope ? NotificationName::uncollapsePathColumns : NotificationName::collapsePathColumns,
            {}, std::nullopt, QStringLiteral("transformButtonUpdatedEvent()"));
    }
    // applyChanges is posted on every button update, whether or not the path columns changed.
    AppNotification::post(NotificationName::applyChanges, {}, std::nullopt, QStringLiteral("transformButtonUpdatedEvent()"));
}

void ButtonViewController::updateButtonViewEvent()
{
    // The reload waits for the next turn of the event loop. The QPointer drops it if the
    // controller is destroyed before then.
    QPointer<ButtonViewController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->reloadAndSelect();
    });
}

void ButtonViewController::selectTransformerEvent(const Notification& notification)
{
    const auto id = AppNotification::SelectTransformer::getId(notification);
    const auto index = AppNotification::SelectTransformer::getIndex(notification);
    // An empty id clears the selection without asking the delegate. An id that is not in the list
    // does nothing.
    if (id && id->isEmpty()) {
        m_collectionView->setSelectionIndexes({});
        return;
    }
    if (!m_delegate)
        return;
    if (id) {
        // A rule a later step took away (undone in one go after the step that
        // asked): the selection stays where that step put it.
        if (const auto found = m_dataSource ? m_dataSource->findTransformerIndexFor(*id) : std::nullopt)
            m_delegate->doSelectButtonAt(found, m_collectionView);
        return;
    }
    // The delegate maps -1 to the last rule and clears the selection for any index out of range.
    if (index)
        m_delegate->doSelectButtonAt(*index, m_collectionView);
}

// Gives none when there is no rule list, no current rule, or a current id the list no longer
// holds.
std::optional<int> ButtonViewController::currentIndex() const
{
    if (!m_transformers)
        return std::nullopt;
    const auto index = m_transformers->indexOf(m_transformers->currentTransformerId());
    return index ? std::optional<int>(int(*index)) : std::nullopt;
}

bool ButtonViewController::validateMenuItem(ButtonViewAction action, int tag) const
{
    if (!m_collectionView->isSelectable() || !m_transformers)
        return false;
    const int count = int(m_transformers->count());
    // With no current rule, current counts as 0. With 3 rules and current 2, "next" is refused and
    // "preceding" is allowed.
    const int current = currentIndex().value_or(0);
    const bool hasCurrent = m_transformers->currentTransformerId().has_value();
    switch (action) {
    case ButtonViewAction::addRenameAction: return m_dataSource && m_dataSource->hasRoomForRule();
    case ButtonViewAction::deleteRenameAction:
    case ButtonViewAction::clearRenamingActions: return count > 0;
    // -1 is allowed because doSelectButtonAt reads it as the last rule. With 3 rules the valid
    // tags are -1, 0, 1 and 2.
    case ButtonViewAction::selectTransformer: return tag >= -1 && tag < count;
    case ButtonViewAction::selectNextTransformer: return current + 1 < count;
    case ButtonViewAction::selectPrecedingTransformer: return current > 0;
    // Moves need a real current rule, not the 0 that value_or supplies.
    case ButtonViewAction::moveRenameActionRight: return hasCurrent && current + 1 < count;
    case ButtonViewAction::moveRenameActionLeft: return hasCurrent && current >= 1;
    }
    return false;
}

void ButtonViewController::addRenameAction(QObject* sender)
{
    // While a long process runs the bar takes no edits, from the menu or from "Add".
    if (!m_collectionView->isSelectable() || !m_delegate)
        return;
    if (m_dataSource && !m_dataSource->hasRoomForRule()) {
        Alert::notice(QStringLiteral("No rule was added"), ButtonViewDataSource::fullListReason());
        return;
    }
    // The kind comes from the menu item's property. With a null sender no kind is given and the
    // new rule keeps its default type.
    const auto kind = sender ? transformerTypeFromRawValue(sender->property(RULE_KIND_PROPERTY).toString()) : std::nullopt;
    m_delegate->addNewButtonWithUndo(m_collectionView, kind);
    // The next keys are meant for the new rule, never for Rename.
    if (const auto dialog = DependencyInjectionRegistry::get<TransformViewDialogController>(
            QStringLiteral("Brackenfold/ButtonViewController"), QStringLiteral("addRenameAction(_:)"), __LINE__))
        dialog->focusFirstFieldWhenShown();
}

void ButtonViewController::deleteRenameAction(QObject*)
{
    if (m_collectionView->isSelectable() && m_delegate)
        m_delegate->deleteCurrentButtonWithUndo(m_collectionView);
}

// Clearing only posts a notification; unlike add and delete, it does not check whether input is
// blocked.
void ButtonViewController::clearRenamingActions(QObject*)
{
    AppNotification::post(NotificationName::clearAllTransformers, {}, std::nullopt, QStringLiteral("clearRenamingActions(_:)"));
}

void ButtonViewController::selectTransformer(int tag)
{
    if (m_delegate)
        m_delegate->doSelectButtonAt(tag, m_collectionView);
}

void ButtonViewController::selectNextTransformer(QObject*)
{
    // With no current rule, -1 + 1 selects the first rule. From the last rule, the index equals
    // the count, and the delegate clears the selection.
    if (m_delegate)
        m_delegate->doSelectButtonAt(currentIndex().value_or(-1) + 1, m_collectionView);
}

void ButtonViewController::selectPrecedingTransformer(QObject*)
{
    // With no current rule, 1 - 1 selects the first rule. From the first rule, -1 wraps to the
    // last rule in doSelectButtonAt.
    if (m_delegate)
        m_delegate->doSelectButtonAt(currentIndex().value_or(1) - 1, m_collectionView);
}

void ButtonViewController::moveRenameActionRight(QObject*)
{
    const auto i = currentIndex();
    // The right edge is checked against the data source's count. With 3 rules, index 2 cannot move
    // right.
    if (!i || !m_dataSource || *i + 1 >= m_dataSource->count() || !m_delegate)
        return;
    m_delegate->moveButtonWithUndo(m_collectionView, *i, *i + 1);
}

void ButtonViewController::moveRenameActionLeft(QObject*)
{
    const auto i = currentIndex();
    // Index 0 cannot move left.
    if (!i || *i - 1 < 0 || !m_delegate)
        return;
    m_delegate->moveButtonWithUndo(m_collectionView, *i, *i - 1);
}
