// SPDX-License-Identifier: GPL-3.0-or-later
#include "ruleui/ButtonViewController.h"

#include "ruleui/ButtonCollectionView.h"

#include <QAction>
#include <QMenu>

namespace {
// Links a menu item's selector string to the controller action that validates it.
struct MenuCommand {
    const char* selector;
    ButtonViewAction action;
};

// "delete:" and "deleteRenameAction:" both map to deleteRenameAction, so either selector is
// checked the same way.
constexpr MenuCommand MENU_COMMANDS[] = {
    { "addRenameAction:", ButtonViewAction::addRenameAction },
    { "deleteRenameAction:", ButtonViewAction::deleteRenameAction },
    { "delete:", ButtonViewAction::deleteRenameAction },
    { "clearRenamingActions:", ButtonViewAction::clearRenamingActions },
    { "selectTransformer:", ButtonViewAction::selectTransformer },
    { "selectNextTransformer:", ButtonViewAction::selectNextTransformer },
    { "selectPrecedingTransformer:", ButtonViewAction::selectPrecedingTransformer },
    { "moveRenameActionRight:", ButtonViewAction::moveRenameActionRight },
    { "moveRenameActionLeft:", ButtonViewAction::moveRenameActionLeft },
};

// Linear search; an unknown selector gives none, which disables the item.
std::optional<ButtonViewAction> actionOf(const QString& selector)
{
    for (const MenuCommand& command : MENU_COMMANDS)
        if (selector == QLatin1String(command.selector))
            return command.action;
    return std::nullopt;
}

// A kind without an implementation in this build would only add a rule that refuses to run.
bool isAvailable(const QString& kind)
{
    // A kind string that names no transformer type is never available.
    const auto type = transformerTypeFromRawValue(kind);
    if (!type)
        return false;
    // A probe rule with only its type set; the kind counts as available when that type yields a
    // transformer.
    Transformer probe;
    probe.type = *type;
    return probe.transformer() != nullptr;
}
} // namespace

bool ButtonViewController::validateMenuItem(QAction* item) const
{
    if (!item)
        return false;
    // The selector comes from the item's property; items without a known one are disabled.
    const auto action = actionOf(item->property(MENU_SELECTOR_PROPERTY).toString());
    if (!action)
        return false;
    const QString kind = item->property(RULE_KIND_PROPERTY).toString();
    if (*action == ButtonViewAction::addRenameAction) {
        // A full list says why it takes no more, where the menu shows tips.
        item->setToolTip(!m_dataSource || m_dataSource->hasRoomForRule() ? QString() : ButtonViewDataSource::fullListReason());
        // An empty kind means a plain add, which the per-action check alone decides.
        if (!kind.isEmpty() && !isAvailable(kind))
            return false;
    }
    // An item's data carries a rule index; an item without data passes -1.
    const bool isTagged = item->data().isValid();
    return validateMenuItem(*action, isTagged ? item->data().toInt() : -1);
}

void ButtonViewController::selectTransformer(QObject* sender)
{
    auto* item = qobject_cast<QAction*>(sender);
    // A sender that is not a QAction, or one without data, selects with index -1.
    selectTransformer(item && item->data().isValid() ? item->data().toInt() : -1);
}

void ButtonViewController::showContextMenu(int index, const QPoint& globalPosition)
{
    auto* menu = new QMenu(this);
    // The menu is deleted once it closes, so a new menu per request does not pile up under the
    // controller.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Rename action"));
    const auto add = [&](const QString& title, ButtonViewAction action, void (ButtonViewController::*command)(QObject*)) {
        QAction* item = menu->addAction(title, this, [this, command] { runFromTheBar(command); });
        // The enabled state is worked out once, when the menu is built, not when it is shown.
        item->setEnabled(validateMenuItem(action));
    };
    add(QStringLiteral("Move Left"), ButtonViewAction::moveRenameActionLeft, &ButtonViewController::moveRenameActionLeft);
    add(QStringLiteral("Move Right"), ButtonViewAction::moveRenameActionRight, &ButtonViewController::moveRenameActionRight);
    menu->addSeparator();
    add(QStringLiteral("Delete"), ButtonViewAction::deleteRenameAction, &ButtonViewController::deleteRenameAction);
    // Shows the menu at the given screen position without blocking; the chosen entry runs its
    // command through `runFromTheBar`.
    menu->popup(globalPosition);
}
