// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuleBarFixture.h"

#include "NotificationRecorder.h"
#include "uikit/ScriptedAlertPresenter.h"
#include "core/AppNotification.h"
#include "rules/RuleBounds.h"
#include "ruleui/ButtonCollectionViewItem.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

namespace {

using RuleBarEdits = RuleBarFixture;

TEST_F(RuleBarEdits, addToAnEmptyListUndoAndRedo)
{
    bar->addRenameAction();
    // Events are drained after the command because some of the bar's work runs later; the
    // selection test below shows a click's selection is applied only once the queue is empty.
    TestEnvironment::drainEvents();
    ASSERT_EQ(transformers.count(), 1);
    const QString id = transformers.list().first().id;
    EXPECT_EQ(transformers.currentTransformerId(), id);
    EXPECT_EQ(undoManager.undoActionName(), QStringLiteral("Add Rename Action"));
    // The bar shows one button per rule plus the Add button as the last item, so one rule gives 2
    // items and an empty list gives 1.
    EXPECT_EQ(view()->numberOfItems(), 2);
    EXPECT_EQ(view()->selectionIndexes(), QList<int> { 0 });

    undoManager.undo();
    TestEnvironment::drainEvents();
    EXPECT_TRUE(transformers.isEmpty());
    EXPECT_EQ(view()->numberOfItems(), 1);
    EXPECT_EQ(undoManager.redoActionName(), QStringLiteral("Add Rename Action"));

    undoManager.redo();
    TestEnvironment::drainEvents();
    ASSERT_EQ(transformers.count(), 1);
    // Redo must bring back the rule with the id captured after the first add, not a new rule of
    // the same kind.
    EXPECT_EQ(transformers.list().first().id, id) << "redo adds the same rule";
}

// The undo name takes the deleted rule's kind: the simple rule at index 1 is expected as "Delete
// Replace Action", matching the "Replace" label its button shows. The description set on it checks
// that undo restores the whole rule and not just a fresh one of that kind.
TEST_F(RuleBarEdits, deleteIsNamedByTheKindAndUndoPutsTheSameRuleBack)
{
    addRules({ TransformerType::prefix, TransformerType::simple, TransformerType::suffix });
    transformers.selectTransformerAt(1);
    Transformer second = transformers.list().at(1);
    second.description = QStringLiteral("keep me");
    transformers.addOrReplaceTransformer(second);
    const QStringList before = ids();

    bar->deleteRenameAction();
    TestEnvironment::drainEvents();
    EXPECT_EQ(undoManager.undoActionName(), QStringLiteral("Delete Replace Action"));
    EXPECT_EQ(ids(), (QStringList { before[0], before[2] }));
    // Deleting index 1 of [a, b, c] leaves [a, c], and c, which slid into index 1, becomes
    // current.
    EXPECT_EQ(transformers.currentTransformerId(), before[2]) << "the rule now at that place";

    undoManager.undo();
    TestEnvironment::drainEvents();
    EXPECT_EQ(ids(), before);
    // Undo restores both the order and b as the current rule at index 1, and the view's selection
    // follows.
    EXPECT_EQ(transformers.currentTransformerId(), before[1]);
    EXPECT_EQ(transformers.list().at(1).description, QStringLiteral("keep me"));
    EXPECT_EQ(view()->selectionIndexes(), QList<int> { 1 });

    undoManager.redo();
    // No drain here: redo's change to the list is checked on the model directly.
    EXPECT_EQ(ids(), (QStringList { before[0], before[2] }));
}

// With four rules and index 2 current, moving right swaps indices 2 and 3, giving [0, 1, 3, 2];
// the moved rule stays current and is now last, so a further right move is refused.
TEST_F(RuleBarEdits, moveRightAndLeftAreUndoable)
{
    addRules({ TransformerType::simple, TransformerType::insert, TransformerType::prefix, TransformerType::suffix });
    const QStringList before = ids();
    transformers.selectTransformerAt(2);

    bar->moveRenameActionRight();
    TestEnvironment::drainEvents();
    EXPECT_EQ(undoManager.undoActionName(), QStringLiteral("Move Rename Action"));
    EXPECT_EQ(ids(), (QStringList { before[0], before[1], before[3], before[2] }));
    EXPECT_EQ(transformers.currentTransformerId(), before[2]);
    EXPECT_FALSE(bar->validateMenuItem(ButtonViewAction::moveRenameActionRight)) << "now last";

    undoManager.undo();
    EXPECT_EQ(ids(), before);
    EXPECT_EQ(transformers.currentTransformerId(), before[2]);
    undoManager.redo();
    EXPECT_EQ(ids(), (QStringList { before[0], before[1], before[3], before[2] }));

    // The undo/redo pair above leaves one move on the stack; moving the first rule left has
    // nowhere to go, so the count must stay 1.
    transformers.selectTransformerAt(0);
    bar->moveRenameActionLeft();
    EXPECT_EQ(undoManager.undoCount(), 1) << "nothing left of the first rule";
}

TEST_F(RuleBarEdits, selectionCommands)
{
    addRules({ TransformerType::simple, TransformerType::insert, TransformerType::prefix });
    // A tag of -1 picks the last rule, index 2 of three; stepping back and forward then moves
    // between indices 1 and 2.
    bar->selectTransformer(-1);
    EXPECT_EQ(transformers.currentTransformerId(), ids()[2]);
    bar->selectPrecedingTransformer();
    EXPECT_EQ(transformers.currentTransformerId(), ids()[1]);
    bar->selectNextTransformer();
    EXPECT_EQ(transformers.currentTransformerId(), ids()[2]);
    // An index past the end, 7 of three rules, clears the current rule and the view's selection
    // rather than clamping.
    bar->selectTransformer(7);
    EXPECT_FALSE(transformers.currentTransformerId().has_value());
    EXPECT_TRUE(view()->selectionIndexes().isEmpty());
    bar->selectNextTransformer();
    EXPECT_EQ(transformers.currentTransformerId(), ids()[0]) << "no current rule: next is the first";

    // A click on a button selects its rule after the click has been handled.
    NotificationRecorder recorder({ NotificationName::transformButtonUpdated, NotificationName::applyChanges });
    // The click does not change the current rule at once: it is still ids()[0] until events drain,
    // then ids()[2], with exactly one transformButtonUpdated and one applyChanges posted.
    delegate->didSelectItemsAt(view(), { 2 });
    EXPECT_EQ(transformers.currentTransformerId(), ids()[0]);
    TestEnvironment::drainEvents();
    EXPECT_EQ(transformers.currentTransformerId(), ids()[2]);
    EXPECT_EQ(recorder.count(NotificationName::transformButtonUpdated), 1);
    EXPECT_EQ(recorder.count(NotificationName::applyChanges), 1);
    EXPECT_EQ(view()->selectionIndexes(), QList<int> { 2 });
    // With three rules, index 3 is the Add button; shouldSelectItemsAt filters it out and returns
    // an empty set.
    EXPECT_TRUE(delegate->shouldSelectItemsAt(view(), { 3 }).isEmpty()) << "the Add button";
}

// One row of the validation table: how many simple rules to load, which index is current (none if
// empty), the action checked, the tag passed with it, and whether it should be enabled.
struct MenuCase {
    int rules;
    std::optional<int> current;
    ButtonViewAction action;
    int tag;
    bool enabled;
};

TEST_F(RuleBarEdits, menuValidation)
{
    // With no rules only adding and selecting with tag -1 are enabled; with no current rule "next"
    // is allowed but "preceding" and moves are not; at index 0 moving left is refused and at the
    // last index 2 "next" is refused; tag 3 on three rules is past the end.
    const QList<MenuCase> cases = {
        { 0, {}, ButtonViewAction::addRenameAction, 0, true },
        { 0, {}, ButtonViewAction::deleteRenameAction, 0, false },
        { 0, {}, ButtonViewAction::clearRenamingActions, 0, false },
        { 0, {}, ButtonViewAction::selectTransformer, -1, true },
        { 0, {}, ButtonViewAction::selectNextTransformer, 0, false },
        { 2, {}, ButtonViewAction::selectNextTransformer, 0, true },
        { 2, {}, ButtonViewAction::selectPrecedingTransformer, 0, false },
        { 2, {}, ButtonViewAction::moveRenameActionRight, 0, false },
        { 3, 0, ButtonViewAction::moveRenameActionLeft, 0, false },
        { 3, 0, ButtonViewAction::moveRenameActionRight, 0, true },
        { 3, 2, ButtonViewAction::selectNextTransformer, 0, false },
        { 3, 2, ButtonViewAction::moveRenameActionLeft, 0, true },
        { 3, 2, ButtonViewAction::selectTransformer, 3, false },
    };
    for (const MenuCase& c : cases) {
        // Each row starts from a cleared list so earlier rows leave no rules or selection behind.
        transformers.clear();
        // QList(count, value) builds c.rules copies of the simple kind.
        addRules(QList<TransformerType>(c.rules, TransformerType::simple));
        if (c.current)
            transformers.selectTransformerAt(*c.current);
        else
            transformers.selectTransformer(std::nullopt);
        // The failure message prints the action as a number and the rule count so a failing row
        // can be found.
        EXPECT_EQ(bar->validateMenuItem(c.action, c.tag), c.enabled) << int(c.action) << " rules " << c.rules;
    }
}

// After disableUserInput, validation refuses add and delete, and neither the Add button's
// addRequested signal nor a direct addRenameAction call adds a rule or an undo step. After
// enableUserInput the signal adds one at once, with no drain needed.
TEST_F(RuleBarEdits, blockedInputDisablesEveryCommandAndTheAddButton)
{
    addRules({ TransformerType::simple, TransformerType::insert });
    NotificationCenter::defaultCenter().post({ NotificationName::disableUserInput });
    EXPECT_FALSE(bar->validateMenuItem(ButtonViewAction::addRenameAction));
    EXPECT_FALSE(bar->validateMenuItem(ButtonViewAction::deleteRenameAction));
    emit view()->addRequested();
    bar->addRenameAction();
    TestEnvironment::drainEvents();
    EXPECT_EQ(transformers.count(), 2);
    EXPECT_EQ(undoManager.undoCount(), 0);

    NotificationCenter::defaultCenter().post({ NotificationName::enableUserInput });
    emit view()->addRequested();
    EXPECT_EQ(transformers.count(), 3);
}

TEST_F(RuleBarEdits, buttonsShowTheRules)
{
    // The second rule is made disabled, scoped to extensions and given a description; posting
    // transformButtonUpdated refreshes the buttons from the list.
    addRules({ TransformerType::simple, TransformerType::prefix });
    Transformer second = transformers.list().at(1);
    second.disabled = true;
    second.transformScope = TransformScope::ext;
    second.description = QStringLiteral("tip");
    transformers.addOrReplaceTransformer(second);
    NotificationCenter::defaultCenter().post({ NotificationName::transformButtonUpdated });

    ASSERT_EQ(view()->numberOfItems(), 3);
    ButtonCollectionViewItem* first = view()->item(0);
    ButtonCollectionViewItem* disabled = view()->item(1);
    ButtonCollectionViewItem* add = view()->item(2);
    // The current first rule is expected as selectedEnabled, labelled with its kind and scope; the
    // disabled, unselected rule as unselectedDisabled with its description as tool tip.
    EXPECT_EQ(first->style(), ButtonStyle::selectedEnabled);
    EXPECT_EQ(first->label(), QStringLiteral("Replace"));
    EXPECT_EQ(first->subLabel(), QStringLiteral("File"));
    EXPECT_EQ(disabled->style(), ButtonStyle::unselectedDisabled);
    EXPECT_EQ(disabled->subLabel(), QStringLiteral("Ext"));
    EXPECT_EQ(disabled->toolTip(), QStringLiteral("tip"));
    EXPECT_EQ(add->style(), ButtonStyle::add);
    EXPECT_EQ(add->label(), QStringLiteral("Add"));
    EXPECT_EQ(add->toolTip(), QStringLiteral("Add Rename Action"));
    // Selecting the Add button keeps the add style; its sub label colour is fully transparent,
    // while a rule button's sub colour has an alpha near 0.8.
    add->setSelected(true);
    EXPECT_EQ(add->style(), ButtonStyle::add);
    EXPECT_EQ(add->subColor()->appearanceColor().alpha(), 0) << "a clear label keeps a clear sub label";
    EXPECT_NEAR(first->subColor()->alphaF(), 0.8, 0.01);

    // Making the disabled rule current yields the combined selectedDisabled style after another
    // refresh.
    transformers.selectTransformerAt(1);
    NotificationCenter::defaultCenter().post({ NotificationName::transformButtonUpdated });
    EXPECT_EQ(view()->item(1)->style(), ButtonStyle::selectedDisabled);
}

// updateButtonView only redraws and posts no applyChanges; transformButtonUpdated posts exactly
// one, since a rule change may alter the preview.
TEST_F(RuleBarEdits, updatesPostApplyChangesOnlyForRuleChanges)
{
    NotificationRecorder recorder({ NotificationName::applyChanges });
    NotificationCenter::defaultCenter().post({ NotificationName::updateButtonView });
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::applyChanges), 0);
    NotificationCenter::defaultCenter().post({ NotificationName::transformButtonUpdated });
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::applyChanges), 1);
}

} // namespace

TEST_F(RuleBarEdits, hoveringAButtonShowsItsToolTip)
{
    addRules({ TransformerType::simple, TransformerType::prefix });
    Transformer described = transformers.list().at(1);
    described.description = QStringLiteral("Adds the shoot's date");
    transformers.addOrReplaceTransformer(described);
    NotificationCenter::defaultCenter().post({ NotificationName::transformButtonUpdated });
    // The bar must be shown and exposed so the items have real geometry to hover over.
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    ASSERT_EQ(view()->numberOfItems(), 3);

    struct Case {
        const char* name;
        int item;
        QString shown;
    };
    // Nothing shown first: a tip once shown fades out only after a while.
    const Case cases[] = {
        { "a rule without a description", 0, QString() },
        { "a rule with a description", 1, QStringLiteral("Adds the shoot's date") },
        { "the Add button", 2, QStringLiteral("Add Rename Action") },
    };
    for (const Case& c : cases) {
        const QPoint centre = view()->item(c.item)->geometry().center();
        QHelpEvent hover(QEvent::ToolTip, centre, view()->mapToGlobal(centre));
        QApplication::sendEvent(view(), &hover);
        // The text is read only while a tip is visible, so a hidden tip counts as an empty string.
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.shown) << c.name;
    }
    // The last tip is hidden so it does not stay on screen after the test.
    QToolTip::hideText();
}

// A list of more rules than a recipe may hold could be saved but never opened
// again: every road that adds a rule stops at the bound and says why.
TEST_F(RuleBarEdits, everyRoadThatAddsARuleStopsAtTheBound)
{
    // The alerts the bar raises are collected in alerts.notices, which each round clears before
    // acting.
    ScriptedAlertPresenter alerts;
    // Builds a parentless QAction like a menu item whose selector property names addRenameAction:.
    // The kind property is set only for a kind-specific item; an empty kind leaves it unset,
    // standing for the generic Add item.
    const auto menuItem = [](const QString& kind) {
        auto* item = new QAction(QStringLiteral("Add"));
        item->setProperty(ButtonViewController::MENU_SELECTOR_PROPERTY, QStringLiteral("addRenameAction:"));
        if (!kind.isEmpty())
            item->setProperty(ButtonViewController::RULE_KIND_PROPERTY, kind);
        return std::unique_ptr<QAction>(item);
    };
    // One way of adding a rule: its name for the trace, the menu item's kind, and whether it goes
    // through the Add button's signal instead of the menu.
    struct Road {
        const char* name;
        QString kind; // the menu item's kind; none for the Add button
        bool button;
    };
    const Road roads[] = {
        { "the Add button", {}, true },
        { "Rules > Add Rename Action", {}, false },
        { "Rules > Add Kind", QStringLiteral("insert"), false },
    };
    const QString reason = QStringLiteral("A list holds at most 1000 rules.");
    for (const Road& road : roads) {
        // Each road is tried one below the bound and at it. Below, the add succeeds and the count
        // reaches MAX_RULES; at the bound nothing is added and the count stays MAX_RULES, which is
        // why the count check below expects MAX_RULES in both cases.
        for (const qsizetype before : { RuleBounds::MAX_RULES - 1, RuleBounds::MAX_RULES }) {
            SCOPED_TRACE(testing::Message() << road.name << " with " << before << " rules");
            QList<Transformer> rules;
            for (qsizetype i = 0; i < before; ++i)
                rules << Transformer::newTransformer();
            // load replaces the whole list; the refresh and drain let the Add button reflect the
            // new count before anything is checked.
            transformers.load(rules);
            NotificationCenter::defaultCenter().post({ NotificationName::transformButtonUpdated });
            TestEnvironment::drainEvents();
            alerts.notices.clear();
            const bool full = before == RuleBounds::MAX_RULES;
            const std::unique_ptr<QAction> item = menuItem(road.kind);

            // What the menu and the Add button show before anything is chosen.
            EXPECT_EQ(bar->validateMenuItem(item.get()), !full);
            // When full, validation also sets the item's tool tip to the reason; otherwise QAction
            // reports its text, "Add", as tool tip.
            EXPECT_EQ(item->toolTip(), full ? reason : QStringLiteral("Add"));
            // The Add button is always the last item.
            ButtonCollectionViewItem* add = view()->item(view()->numberOfItems() - 1);
            ASSERT_EQ(add->style(), ButtonStyle::add);
            EXPECT_EQ(add->accessibleName(), QStringLiteral("Add Rename Action"));
            EXPECT_EQ(add->accessibleDescription(), full ? QStringLiteral("A list holds at most 1000 rules.") : QString());
            EXPECT_EQ(add->toolTip().contains(QStringLiteral("at most 1000 rules")), full);

            // Chosen anyway (a shortcut of a menu not shown since, a click on Add).
            if (road.button)
                emit view()->addRequested();
            else
                bar->addRenameAction(item.get());
            TestEnvironment::drainEvents();
            EXPECT_EQ(transformers.count(), RuleBounds::MAX_RULES);
            // Below the bound one undo step is registered; at it none.
            EXPECT_EQ(undoManager.undoCount(), full ? 0 : 1);
            if (full) {
                ASSERT_EQ(alerts.notices.size(), 1u);
                EXPECT_EQ(alerts.notices[0].messageText, QStringLiteral("No rule was added"));
                EXPECT_EQ(alerts.notices[0].informativeText, reason);
            } else {
                EXPECT_TRUE(alerts.notices.empty());
                // For the kind-specific road, the added rule must be of the kind the menu item
                // named.
                if (!road.kind.isEmpty())
                    EXPECT_EQ(rawValue(transformers.list().last().type), road.kind);
            }
            // The undo stack is emptied so the next round's undo count starts from zero.
            undoManager.removeAllActions();
        }
    }
}
