// SPDX-License-Identifier: GPL-3.0-or-later
#include "ruleui/ButtonViewDataSource.h"

#include "platform/Log.h"
#include "rules/RuleBounds.h"
#include "rules/Transformers.h"
#include "ruleui/ButtonCollectionView.h"
#include "ruleui/ButtonCollectionViewItem.h"

namespace {
// Gives the small second label under each rule button; any scope not listed gives an empty label.
QString scopeLabel(TransformScope scope)
{
    switch (scope) {
    case TransformScope::filename: return QStringLiteral("File");
    case TransformScope::path: return QStringLiteral("Path");
    case TransformScope::ext: return QStringLiteral("Ext");
    case TransformScope::fullPath: return QStringLiteral("Full");
    }
    return QString();
}
} // namespace

ButtonViewDataSource::ButtonViewDataSource(Transformers* transformers, QObject* parent)
    : QObject(parent)
    , m_transformers(transformers)
{
}

int ButtonViewDataSource::count() const
{
    return m_transformers ? int(m_transformers->count()) : 0;
}

// False once the count reaches MAX_RULES, so the count never grows past it through "Add".
bool ButtonViewDataSource::hasRoomForRule() const
{
    return count() < RuleBounds::MAX_RULES;
}

QString ButtonViewDataSource::fullListReason()
{
    return QStringLiteral("A list holds at most %1 rules.").arg(RuleBounds::MAX_RULES);
}

bool ButtonViewDataSource::isEmpty() const
{
    return count() == 0;
}

std::optional<int> ButtonViewDataSource::findTransformerIndexFor(const QString& transformerId) const
{
    if (!m_transformers)
        return std::nullopt;
    const auto index = m_transformers->indexOf(transformerId);
    return index ? std::optional<int>(int(*index)) : std::nullopt;
}

// Looks up the current rule's id afresh. No current rule, or an id the list lacks, leaves no
// button selected. The selector line is updated in both cases.
void ButtonViewDataSource::updateCurrentSelections(ButtonCollectionView* collectionView) const
{
    std::optional<int> index;
    if (m_transformers && m_transformers->currentTransformerId())
        index = findTransformerIndexFor(*m_transformers->currentTransformerId());
    if (index) {
        Log::debug(Log::Category::ui, "Setting selected button to index: %ld", *index);
        collectionView->setSelectionIndexes({ *index });
    } else {
        collectionView->setSelectionIndexes({});
    }
    updateSelector(collectionView);
}

void ButtonViewDataSource::updateSelector(ButtonCollectionView* collectionView) const
{
    // The selector line follows the first selected item, or gets null when nothing is selected.
    const QList<int>& selection = collectionView->selectionIndexes();
    QWidget* view = selection.isEmpty() ? nullptr : collectionView->item(selection.first());
    emit collectionView->selectorViewChanged(view);
}

// One more than the rule count for the trailing "Add" button: 3 rules give 4 items, with "Add" at
// index 3.
int ButtonViewDataSource::numberOfItems() const
{
    const int result = count() + 1;
    Log::debug(Log::Category::ui, "Transform Button count: %ld", result);
    return result;
}

std::optional<QString> ButtonViewDataSource::transformerIdAt(int index) const
{
    // Index count is "Add" and gives none, as does anything past it or below zero.
    if (index < 0 || index >= count())
        return std::nullopt;
    return m_transformers->list().at(index).id;
}

void ButtonViewDataSource::configureItem(ButtonCollectionViewItem* item, int index) const
{
    if (!m_transformers)
        return;
    const int n = count();
    // The item at index count is "Add". It is never shown selected, and its tool tip explains why
    // when the list is full.
    if (index == n) {
        item->setStyle(ButtonStyle::add);
        // A full list takes no more: the button says so, to the eye and to a screen reader.
        item->setToolTip(hasRoomForRule() ? QStringLiteral("Add Rename Action") : fullListReason());
        item->setSelected(false);
        return;
    }
    // Items past "Add" get no style and are never selected.
    if (index > n) {
        item->setSelected(false);
        item->setStyle(ButtonStyle::none);
        return;
    }
    const Transformer rule = m_transformers->list().at(index);
    item->setTransformer(rule);
    // Selected when its id is the current rule's id. The style then combines selected with
    // disabled into one of four looks.
    item->setSelected(m_transformers->currentTransformerId() == rule.id);
    item->setLabel(rule.buttonLabel());
    item->setSubLabel(scopeLabel(rule.transformScope));
    if (rule.disabled)
        item->setStyle(item->isSelected() ? ButtonStyle::selectedDisabled : ButtonStyle::unselectedDisabled);
    else
        item->setStyle(item->isSelected() ? ButtonStyle::selectedEnabled : ButtonStyle::unselectedEnabled);
    // A rule without a description gets an empty tool tip.
    item->setToolTip(rule.description.value_or(QString()));
}
