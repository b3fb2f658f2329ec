// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuleBarFixture.h"

#include "ManualAnimationDriver.h"
#include "NotificationRecorder.h"
#include "core/AppNotification.h"
#include "platform/Clock.h"

#include "rules/Transformer.h"
#include "ruleui/ButtonCollectionView.h"
#include "ruleui/ButtonCollectionViewItem.h"
#include "ruleui/RemovalAnimation.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>

#include <QTest>

#include <functional>

namespace {

// The drag logic, driven through the delegate as a real drag would call it.
class RuleDrag : public RuleBarFixture {
protected:
    // Four rules [simple, insert, prefix, suffix] are loaded and their ids kept as original.
    // dragData carries the rule pasteboard type with an empty payload, and the bar is shown so
    // drag events have real geometry.
    void SetUp() override
    {
        RuleBarFixture::SetUp();
        addRules({ TransformerType::simple, TransformerType::insert, TransformerType::prefix, TransformerType::suffix });
        original = ids();
        dragData.setData(Transformer::pasteboardType, QByteArray());
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    }
    void beginDrag(int index)
    {
        // The rule is made current first, since only the current rule can be dragged.
        transformers.selectTransformerAt(index);
        ASSERT_TRUE(delegate->canDragItemsAt(view(), { index }));
        delegate->willBeginAt(view(), { index });
    }
    // The events a drag sends the bar as the pointer enters it, moves over
    // it and lets go.
    bool enter(const QPoint& position)
    {
        // Each event helper sends one synthetic event straight to the view, drains the queue, and
        // returns whether the view accepted it; positions are in the view's own coordinates.
        QDragEnterEvent entered(position, Qt::MoveAction, &dragData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view(), &entered);
        TestEnvironment::drainEvents();
        return entered.isAccepted();
    }
    bool dragTo(const QPoint& position)
    {
        QDragMoveEvent move(position, Qt::MoveAction, &dragData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view(), &move);
        TestEnvironment::drainEvents();
        return move.isAccepted();
    }
    bool drop(const QPoint& position)
    {
        QDropEvent dropped(QPointF(position), Qt::MoveAction, &dragData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view(), &dropped);
        TestEnvironment::drainEvents();
        return dropped.isAccepted();
    }
    // The rules the bar's buttons show, in order.
    QStringList shownIds() const
    {
        QStringList shown;
        // Stops at k + 1 < count so the Add button, always last, is skipped; a button without a
        // rule shows as "(none)".
        for (int k = 0; k + 1 < view()->numberOfItems(); ++k)
            shown << (view()->item(k)->transformer() ? view()->item(k)->transformer()->id : QStringLiteral("(none)"));
        return shown;
    }
    QPoint insideBar() const { return view()->mapToGlobal(view()->rect().center()); }
    // farOutside is 300 px right of and below the bar's bottom-right corner and withinMargin only
    // 50 px; the tests treat the first as beyond the keep margin and the second as inside it.
    QPoint farOutside() const { return view()->mapToGlobal(view()->rect().bottomRight() + QPoint(300, 300)); }
    QPoint withinMargin() const { return view()->mapToGlobal(view()->rect().bottomRight() + QPoint(50, 50)); }

    QStringList original;
    QMimeData dragData;
};

TEST_F(RuleDrag, onlyTheCurrentRuleCanBeDragged)
{
    transformers.selectTransformerAt(1);
    // Index 2 is not current, index 4 is Add after four rules, and with no current rule nothing
    // can be dragged.
    EXPECT_FALSE(delegate->canDragItemsAt(view(), { 2 }));
    EXPECT_TRUE(delegate->canDragItemsAt(view(), { 1 }));
    EXPECT_FALSE(delegate->canDragItemsAt(view(), { 4 })) << "the Add button";
    transformers.selectTransformer(std::nullopt);
    EXPECT_FALSE(delegate->canDragItemsAt(view(), { 1 }));
}

TEST_F(RuleDrag, liveReorderThenDropIsOneUndoableMove)
{
    NotificationRecorder recorder({ NotificationName::transformButtonUpdated, NotificationName::applyChanges });
    beginDrag(0);
    // Each validateDrop moves the dragged rule at once: [0, 1, 2, 3] to place 1 gives [1, 0, 2,
    // 3]; the same place again changes nothing; place 2 gives [1, 2, 0, 3].
    delegate->validateDrop(view(), 1);
    EXPECT_EQ(ids(), (QStringList { original[1], original[0], original[2], original[3] })) << "moved live";
    delegate->validateDrop(view(), 1); // the same place again: no second move
    delegate->validateDrop(view(), 2);
    EXPECT_EQ(ids(), (QStringList { original[1], original[2], original[0], original[3] }));
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::applyChanges), 0) << "live moves announce nothing";
    EXPECT_EQ(undoManager.undoCount(), 0);

    // Only acceptDrop plus endedAt inside the bar registers a single move, from the order the drag
    // began with to the final one.
    EXPECT_TRUE(delegate->acceptDrop(view(), 2));
    delegate->endedAt(view(), insideBar());
    TestEnvironment::drainEvents();
    EXPECT_EQ(undoManager.undoActionName(), QStringLiteral("Move Rename Action"));
    EXPECT_EQ(recorder.count(NotificationName::applyChanges), 1) << "the preview runs for the new order";
    EXPECT_EQ(transformers.currentTransformerId(), original[0]);

    undoManager.undo();
    EXPECT_EQ(ids(), original);
    undoManager.redo();
    EXPECT_EQ(ids(), (QStringList { original[1], original[2], original[0], original[3] }));
    // After the drag ends, every piece of the delegate's drag state (start, current place, rule
    // id, last validated place) is cleared.
    EXPECT_FALSE(delegate->initialDragIndexPath() || delegate->dragIndexPath() || delegate->dragTransformerId()
        || delegate->lastValidatedDragPath());
}

TEST_F(RuleDrag, aDragThatIsNotDroppedOnTheBarPutsTheOrderBack)
{
    NotificationRecorder recorder({ NotificationName::applyChanges });
    beginDrag(1);
    delegate->validateDrop(view(), 3);
    ASSERT_NE(ids(), original);
    // Ending within the margin, outside the bar but not far, restores the original order without
    // an undo step; one applyChanges is still posted because the live moves changed what the
    // preview showed.
    delegate->endedAt(view(), withinMargin());
    TestEnvironment::drainEvents();
    EXPECT_EQ(ids(), original);
    EXPECT_EQ(undoManager.undoCount(), 0);
    EXPECT_EQ(transformers.currentTransformerId(), original[1]);
    // Bar and preview agree with the list again.
    EXPECT_EQ(view()->item(1)->transformer()->id, original[1]);
    EXPECT_EQ(recorder.count(NotificationName::applyChanges), 1);
}

// Dragged along the bar to the last place and let go over "Add" or past it:
// the rule stays where the bar shows it, as one step that Undo takes back.
TEST_F(RuleDrag, aRuleDroppedOnAddStaysWhereTheBarShowsIt)
{
    // The original order with rule 0 moved to the end.
    const QStringList moved { original[1], original[2], original[3], original[0] };
    view()->reloadData();
    ASSERT_EQ(view()->numberOfItems(), 5) << "the four rules and Add";
    // The Add button's geometry is read each time it is needed, since live moves may change item
    // layout.
    const auto addButton = [this] { return view()->item(view()->numberOfItems() - 1)->geometry(); };
    const struct {
        const char* name;
        std::function<QPoint()> dropAt;
    } cases[] = {
        { "on Add", [&] { return addButton().center(); } },
        { "past Add", [&] { return QPoint(addButton().right() + 20, addButton().center().y()); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotificationRecorder recorder({ NotificationName::applyChanges });
        beginDrag(0);
        // Real events this time: entering on item 0 and moving over items 1, 2 and 3 reorders live
        // until rule 0 is last.
        ASSERT_TRUE(enter(view()->item(0)->geometry().center()));
        for (int place : { 1, 2, 3 })
            ASSERT_TRUE(dragTo(view()->item(place)->geometry().center()));
        ASSERT_EQ(ids(), moved) << "the bar shows it last";
        const QPoint dropAt = c.dropAt();
        ASSERT_TRUE(view()->rect().contains(dropAt));
        ASSERT_TRUE(dragTo(dropAt));
        EXPECT_TRUE(drop(dropAt));
        // endedAt takes global coordinates, so the local drop point is mapped first.
        delegate->endedAt(view(), view()->mapToGlobal(dropAt));
        TestEnvironment::drainEvents();
        EXPECT_EQ(ids(), moved);
        EXPECT_EQ(shownIds(), moved);
        EXPECT_EQ(transformers.currentTransformerId(), original[0]);
        EXPECT_EQ(undoManager.undoCount(), 1);
        EXPECT_EQ(undoManager.undoActionName(), QStringLiteral("Move Rename Action"));
        EXPECT_EQ(recorder.count(NotificationName::applyChanges), 1) << "the preview runs for the new order";

        undoManager.undo();
        TestEnvironment::drainEvents();
        EXPECT_EQ(ids(), original);
        EXPECT_EQ(shownIds(), original);
        undoManager.redo();
        TestEnvironment::drainEvents();
        EXPECT_EQ(ids(), moved);
        EXPECT_EQ(shownIds(), moved);
        // Undo and an emptied stack let the second case start from the original order with no
        // steps.
        undoManager.undo();
        TestEnvironment::drainEvents();
        undoManager.removeAllActions();
    }
}

// Rules replaced while a drag runs (a recipe opened meanwhile): its drop,
// on a rule or on "Add", moves none of the new rules.
TEST_F(RuleDrag, aDropAfterTheRulesWereReplacedMovesNothing)
{
    // Drops on index 2, a rule, and index 4, the Add button, are both tried while the list is
    // replaced mid-drag.
    for (int dropOn : { 2, 4 }) {
        SCOPED_TRACE(dropOn);
        // The step count is recorded per round because the stack is not emptied between rounds.
        const int steps = undoManager.undoCount();
        beginDrag(1);
        delegate->validateDrop(view(), 3);
        QList<Transformer> replacement;
        for (TransformerType type : { TransformerType::numbering, TransformerType::trim, TransformerType::conversion,
                 TransformerType::regex }) {
            replacement << Transformer::newTransformer();
            replacement.last().type = type;
        }
        transformers.load(replacement);
        const QStringList loaded = ids();
        // After load the dragged rule is gone, so the drop is refused and the end leaves the
        // loaded list and the undo count unchanged.
        EXPECT_FALSE(delegate->acceptDrop(view(), dropOn));
        delegate->endedAt(view(), insideBar());
        TestEnvironment::drainEvents();
        EXPECT_EQ(ids(), loaded);
        EXPECT_EQ(undoManager.undoCount(), steps);
    }
}

TEST_F(RuleDrag, droppedFarOutsideDeletesTheRuleFromItsOwnPlace)
{
    ManualClock clock;
    // A manual clock advanced 1 s makes the last change old enough for the removal to animate, per
    // the 0.3 s rule tested below.
    delegate->setClock(clock);
    clock.advance(std::chrono::seconds(1));
    view()->reloadData();
    ASSERT_EQ(view()->numberOfItems(), 5) << "the four rules and Add";
    beginDrag(1);
    delegate->validateDrop(view(), 3);
    delegate->endedAt(view(), farOutside());
    // The removal is seen where the button was dropped, and goes.
    const auto animation = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String(RemovalAnimation::OBJECT_NAME) && top->isVisible())
                return top;
        return static_cast<QWidget*>(nullptr);
    };
    QWidget* shown = animation();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->geometry().contains(farOutside()));
    // The list is checked only after the animation widget has gone; rule 1 is removed from its own
    // place, giving [0, 2, 3], and the undo name uses its kind, insert.
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return animation() == nullptr; }));
    TestEnvironment::drainEvents();
    EXPECT_EQ(ids(), (QStringList { original[0], original[2], original[3] }));
    EXPECT_EQ(undoManager.undoActionName(), QStringLiteral("Delete Insert Action"));
    undoManager.undo();
    EXPECT_EQ(ids(), original) << "undo puts it back where the drag began";
}

// A rule dragged off the bar while its button still slides to its place
// shows its button as it goes, not an empty picture.
TEST_F(RuleDrag, aRuleDraggedOffWhileItsButtonSlidesShowsItsButton)
{
    ManualClock clock;
    delegate->setClock(clock);
    clock.advance(std::chrono::seconds(1));
    ManualAnimationDriver driver;
    view()->reloadData();
    beginDrag(1);
    delegate->validateDrop(view(), 2);
    TestEnvironment::drainEvents();
    // Halfway through the slide started by the first move, a second move starts another slide, so
    // the buttons are still moving when the rule is dragged off.
    driver.advanceBy(ButtonCollectionView::ITEM_ANIMATION_MILLISECONDS / 2);
    delegate->validateDrop(view(), 1);
    ASSERT_NE(view()->itemAnimation(), nullptr) << "the buttons slide";
    delegate->endedAt(view(), farOutside());
    QPointer<QLabel> shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String(RemovalAnimation::OBJECT_NAME) && top->isVisible())
            shown = qobject_cast<QLabel*>(top);
    ASSERT_NE(shown, nullptr);
    const QImage picture = shown->pixmap().toImage();
    // Pixels with alpha above 200 are counted; more than a quarter of the picture must be opaque
    // for it to count as the button's picture.
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ink += picture.pixelColor(x, y).alpha() > 200 ? 1 : 0;
    EXPECT_GT(ink, picture.width() * picture.height() / 4) << "the button's picture";
    TestEnvironment::drainEvents();
    // Advancing by the removal duration finishes the animation; the QPointer becomes null if the
    // label is deleted, so a deleted or a hidden label both pass.
    driver.advanceBy(RemovalAnimation::DURATION_MILLISECONDS);
    TestEnvironment::drainEvents();
    EXPECT_TRUE(!shown || !shown->isVisible());
    EXPECT_EQ(ids(), (QStringList { original[0], original[2], original[3] }));
}

// The bar animates a change only when its last add, delete or move was more
// than 0.3 s earlier; a quick second removal just goes.
TEST_F(RuleDrag, theRemovalAnimatesOnlyAfterAQuietThirdOfASecond)
{
    using namespace std::chrono_literals;
    ManualClock clock;
    delegate->setClock(clock);
    const auto animationShown = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String(RemovalAnimation::OBJECT_NAME) && top->isVisible())
                return true;
        return false;
    };
    const struct {
        const char* name;
        bool addFirst;
        std::chrono::milliseconds quiet;
        bool animates;
    } steps[] = {
        { "after a quiet start", false, 301ms, true },
        { "exactly 0.3 s after the last", false, 300ms, false },
        { "0.301 s after the last", false, 301ms, true },
        { "soon after an add", true, 100ms, false },
    };
    // The steps share one clock and run in order: 301 ms of quiet animates, exactly 300 ms does
    // not, 301 ms again does, and an add followed by 100 ms counts as a recent change. Each step
    // still removes a rule.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.addFirst)
            delegate->addNewButtonWithUndo(view());
        clock.advance(step.quiet);
        TestEnvironment::drainEvents();
        // Reloaded so the view matches the count left by the previous step's removal.
        view()->reloadData();
        const qsizetype before = transformers.count();
        beginDrag(0);
        delegate->endedAt(view(), farOutside());
        EXPECT_EQ(transformers.count(), before - 1) << "removed either way";
        EXPECT_EQ(animationShown(), step.animates);
        // Waits until no animation shows so the next step checks only its own.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !animationShown(); }));
    }
}

// While a rule is dragged the window answers for the bar's margin: a move
// there, refused beyond it, where the pointer shows the removal sign.
TEST_F(RuleDrag, theWindowAcceptsTheDragOnlyWithinTheKeepMargin)
{
    QWidget* window = view()->window();
    QMimeData rule;
    rule.setData(Transformer::pasteboardType, QByteArray("x"));
    QMimeData other;
    other.setText(QStringLiteral("text"));
    struct Case {
        const char* name;
        QPoint global;
        const QMimeData* data;
        bool taken;
        bool accepted;
    };
    const Case cases[] = {
        { "within the margin", withinMargin(), &rule, true, true },
        { "far outside", farOutside(), &rule, true, false },
        { "another kind of drag", withinMargin(), &other, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filter is called directly with the window as the watched object; ignore() first
        // ensures any acceptance comes from the filter. A rule drag within the margin is taken and
        // accepted, far outside taken but refused, and a text drag not taken.
        QDragMoveEvent move(window->mapFromGlobal(c.global), Qt::MoveAction, c.data, Qt::LeftButton, Qt::NoModifier);
        move.ignore();
        EXPECT_EQ(view()->eventFilter(window, &move), c.taken);
        if (c.taken)
            EXPECT_EQ(move.isAccepted(), c.accepted);
    }
    // Where no window answers (beside the window, on another program) the
    // pointer shows the removal sign only where a drop deletes.
    QDrag drag(view());
    // 30 px right of the window's top-right corner, in global coordinates.
    const QPoint besideTheWindow = window->geometry().topRight() + QPoint(30, 0);
    ASSERT_TRUE(view()->isWithinKeepMargin(besideTheWindow)) << "the bar is at the window's top right in this fixture";
    const struct {
        const char* name;
        QPoint global;
        bool removalSign;
    } pointers[] = {
        { "far outside", farOutside(), true },
        { "beside the window, within the margin", besideTheWindow, false },
        { "far outside again", farOutside(), true },
        { "on the bar", insideBar(), false },
    };
    for (const auto& p : pointers) {
        // followPointer sets the drag's cursor for IgnoreAction; a non-null cursor is the removal
        // sign. The repeated far point checks the sign returns after being cleared beside the
        // window.
        view()->followPointer(&drag, p.global);
        EXPECT_EQ(!drag.dragCursor(Qt::IgnoreAction).isNull(), p.removalSign) << p.name;
    }

    const QImage sign = ButtonCollectionView::removalCursor().toImage();
    int ink = 0;
    for (int y = 0; y < sign.height(); ++y)
        for (int x = 0; x < sign.width(); ++x)
            ink += sign.pixelColor(x, y).alpha() > 200 ? 1 : 0;
    // More than 40 opaque pixels means the sign has a visible drawing.
    EXPECT_GT(ink, 40) << "the removal sign is drawn";
}

TEST_F(RuleDrag, noDragStateSurvivesIntoTheNextDrag)
{
    beginDrag(0);
    delegate->validateDrop(view(), 2);
    EXPECT_TRUE(delegate->acceptDrop(view(), 2));
    // The first drag ends as [1, 2, 0, 3], leaving its last validated place at 2.
    delegate->endedAt(view(), insideBar());
    const QStringList afterFirst = ids();
    EXPECT_EQ(afterFirst, (QStringList { original[1], original[2], original[0], original[3] }));

    // The second drag's first position equals the last one of the first drag.
    beginDrag(1);
    // Place 2 again, but for a new drag of index 1: it must move live to [1, 0, 2, 3], so the
    // first drag's last place must not count as already visited.
    delegate->validateDrop(view(), 2);
    EXPECT_EQ(ids(), (QStringList { afterFirst[0], afterFirst[2], afterFirst[1], afterFirst[3] })) << "moved live, not blocked";
    EXPECT_TRUE(delegate->acceptDrop(view(), 2));
    delegate->endedAt(view(), insideBar());
    TestEnvironment::drainEvents();
    EXPECT_EQ(undoManager.undoCount(), 2);
    undoManager.undo();
    EXPECT_EQ(ids(), afterFirst);
    undoManager.undo();
    EXPECT_EQ(ids(), original);
}

TEST_F(RuleDrag, aButtonReturnedToItsPlaceRegistersNothing)
{
    beginDrag(1);
    // Moving to 2 and back to 1 leaves the order as it began, so the accepted drop registers no
    // undo step.
    delegate->validateDrop(view(), 2);
    delegate->validateDrop(view(), 1);
    EXPECT_EQ(ids(), original);
    EXPECT_TRUE(delegate->acceptDrop(view(), 1));
    delegate->endedAt(view(), insideBar());
    EXPECT_EQ(undoManager.undoCount(), 0);
    EXPECT_EQ(ids(), original);
}

TEST_F(RuleDrag, theDraggedRuleIsNotSelectedAgainWhileDragging)
{
    beginDrag(2);
    transformers.selectTransformerAt(0);
    // The current rule was changed to 0 mid-drag; a click on the dragged rule's button is ignored,
    // so 0 stays current.
    delegate->didSelectItemsAt(view(), { 2 });
    TestEnvironment::drainEvents();
    EXPECT_EQ(transformers.currentTransformerId(), original[0]);
    // The drag is ended so no drag state is left in the delegate.
    delegate->endedAt(view(), insideBar());
}

} // namespace
