// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuleBarFixture.h"

#include "ManualAnimationDriver.h"

#include "core/AppNotification.h"
#include "platform/Clock.h"
#include "rules/Transformer.h"
#include "ruleui/ButtonCollectionView.h"
#include "ruleui/ButtonCollectionViewItem.h"
#include "ruleui/TransformViewDialogController.h"

#include <QAbstractAnimation>
#include <QAnimationGroup>
#include <QHash>
#include <QGraphicsEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

class RuleBarAnimation : public RuleBarFixture {
protected:
    void SetUp() override
    {
        RuleBarFixture::SetUp();
        addRules({ TransformerType::simple, TransformerType::insert, TransformerType::prefix });
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
        delegate->setClock(clock);
        view()->reloadData();
        TestEnvironment::drainEvents();
    }
    // Ends the running animation at once, as its time would.
    static void finish(QAbstractAnimation* animation)
    {
        animation->setCurrentTime(animation->totalDuration());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TestEnvironment::drainEvents();
    }
    QLabel* picture(const char* name) const { return view()->findChild<QLabel*>(QString::fromLatin1(name)); }
    QStringList labels() const
    {
        QStringList names;
        for (int k = 0; k < view()->numberOfItems(); ++k)
            names << view()->item(k)->label();
        return names;
    }

    ManualClock clock;
    // Animations move only when a test moves them.
    ManualAnimationDriver driver;
};

} // namespace

// An added rule's button grows from nothing to its width.
TEST_F(RuleBarAnimation, anAddedButtonGrowsIntoItsPlace)
{
    clock.advance(301ms);
    delegate->addNewButtonWithUndo(view());
    TestEnvironment::drainEvents();
    QAbstractAnimation* animation = view()->itemAnimation();
    ASSERT_NE(animation, nullptr);
    ButtonCollectionViewItem* added = view()->item(3);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->maximumWidth(), 0) << "it starts from nothing";
    finish(animation);
    EXPECT_EQ(added->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(added->width(), added->sizeHint().width());
}

// A removed rule's picture holds its place and closes up; then it is gone.
TEST_F(RuleBarAnimation, aRemovedButtonClosesUpItsPlace)
{
    transformers.selectTransformerAt(1);
    TestEnvironment::drainEvents();
    const QRect place = view()->item(1)->geometry();
    clock.advance(301ms);
    delegate->deleteCurrentButtonWithUndo(view());
    TestEnvironment::drainEvents();
    QAbstractAnimation* animation = view()->itemAnimation();
    ASSERT_NE(animation, nullptr);
    QLabel* gap = picture("removedRuleButton");
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->maximumWidth(), place.width());
    EXPECT_EQ(view()->numberOfItems(), 3) << "the two rules left and Add";
    finish(animation);
    EXPECT_EQ(picture("removedRuleButton"), nullptr);
}

// A moved rule's picture slides from its old place to its new one, where the
// button shows once it has arrived.
TEST_F(RuleBarAnimation, aMovedButtonSlidesToItsNewPlace)
{
    const QStringList before = labels();
    const QRect from = view()->item(0)->geometry();
    clock.advance(301ms);
    delegate->moveButtonWithUndo(view(), 0, 2);
    TestEnvironment::drainEvents();
    QAbstractAnimation* animation = view()->itemAnimation();
    ASSERT_NE(animation, nullptr);
    QLabel* slide = picture("movedRuleButton");
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->geometry(), from);
    ButtonCollectionViewItem* moved = view()->item(2);
    EXPECT_EQ(moved->label(), before.at(0));
    EXPECT_NE(moved->graphicsEffect(), nullptr) << "hidden while its picture slides";
    auto* slideTo = qobject_cast<QPropertyAnimation*>(animation);
    ASSERT_NE(slideTo, nullptr);
    EXPECT_EQ(slideTo->endValue().toRect(), moved->geometry());
    finish(animation);
    EXPECT_EQ(picture("movedRuleButton"), nullptr);
    EXPECT_EQ(moved->graphicsEffect(), nullptr);
}

namespace {

// Where each sliding picture goes: the button it shows, with its start and end.
struct Slide {
    ButtonCollectionViewItem* button;
    QLabel* picture;
    QRect from;
};

QList<Slide> slidesOf(ButtonCollectionView* view, QAbstractAnimation* animation)
{
    QList<Slide> slides;
    auto* group = qobject_cast<QAnimationGroup*>(animation);
    if (!group)
        return slides;
    for (int i = 0; i < group->animationCount(); ++i) {
        auto* slide = qobject_cast<QPropertyAnimation*>(group->animationAt(i));
        if (!slide)
            continue;
        for (int k = 0; k < view->numberOfItems(); ++k)
            if (view->item(k)->geometry() == slide->endValue().toRect())
                slides.append({ view->item(k), qobject_cast<QLabel*>(slide->targetObject()), slide->startValue().toRect() });
    }
    return slides;
}

} // namespace

// While a rule is dragged along the bar, the buttons that make way slide to
// their places frame by frame, not in one jump, whenever the last add,
// removal or move was; a further move while they slide goes on from where
// they show.
TEST_F(RuleBarAnimation, buttonsMakeWayForADraggedRuleFrameByFrame)
{
    QList<ButtonCollectionViewItem*> buttons;
    QHash<ButtonCollectionViewItem*, QRect> places;
    for (int k = 0; k < 3; ++k) {
        buttons << view()->item(k);
        places.insert(buttons.last(), buttons.last()->geometry());
    }
    const QRect addPlace = view()->item(3)->geometry();
    ASSERT_TRUE(delegate->canDragItemsAt(view(), { 0 }));
    delegate->willBeginAt(view(), { 0 });

    // No time has passed since the last bar animation.
    delegate->validateDrop(view(), 2);
    TestEnvironment::drainEvents();
    EXPECT_EQ(view()->item(2), buttons[0]);
    QAbstractAnimation* first = view()->itemAnimation();
    ASSERT_NE(first, nullptr) << "the buttons jumped to their places";
    QList<Slide> slides = slidesOf(view(), first);
    ASSERT_EQ(slides.size(), 3);
    for (const Slide& slide : slides) {
        SCOPED_TRACE(slide.button->label().toStdString());
        ASSERT_NE(slide.picture, nullptr);
        EXPECT_TRUE(slide.picture->isVisible());
        EXPECT_EQ(slide.from, places.value(slide.button)) << "from where it was";
        EXPECT_EQ(slide.picture->geometry(), slide.from);
        EXPECT_NE(slide.button->graphicsEffect(), nullptr) << "hidden while its picture slides";
    }
    EXPECT_EQ(view()->item(3)->geometry(), addPlace) << "Add stays";

    driver.advanceBy(ButtonCollectionView::ITEM_ANIMATION_MILLISECONDS / 2);
    QHash<ButtonCollectionViewItem*, QRect> halfway;
    for (const Slide& slide : slides) {
        SCOPED_TRACE(slide.button->label().toStdString());
        const int x = slide.picture->x();
        EXPECT_GT(x, std::min(slide.from.x(), slide.button->x()));
        EXPECT_LT(x, std::max(slide.from.x(), slide.button->x()));
        halfway.insert(slide.button, slide.picture->geometry());
    }

    // Back one place while they still slide: each goes on from where it shows.
    delegate->validateDrop(view(), 1);
    TestEnvironment::drainEvents();
    EXPECT_EQ(view()->item(1), buttons[0]);
    QAbstractAnimation* second = view()->itemAnimation();
    ASSERT_NE(second, nullptr);
    slides = slidesOf(view(), second);
    ASSERT_EQ(slides.size(), 3) << "the one whose place stays is still on its way there";
    for (const Slide& slide : slides)
        EXPECT_EQ(slide.from, halfway.value(slide.button)) << slide.button->label().toStdString();

    finish(second);
    EXPECT_EQ(picture("movedRuleButton"), nullptr);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(view()->item(k)->graphicsEffect(), nullptr);
        EXPECT_EQ(view()->item(k)->transformer()->id, transformers.list().at(k).id);
    }
}

// An undo of a dropped rule's move while the buttons still slide slides the
// button's own picture back, not an empty one.
TEST_F(RuleBarAnimation, anUndoRightAfterADropSlidesTheButtonItself)
{
    ASSERT_TRUE(delegate->canDragItemsAt(view(), { 0 }));
    delegate->willBeginAt(view(), { 0 });
    delegate->validateDrop(view(), 2);
    ASSERT_TRUE(delegate->acceptDrop(view(), 2));
    delegate->endedAt(view(), view()->mapToGlobal(view()->rect().center()));
    TestEnvironment::drainEvents();
    ASSERT_NE(view()->itemAnimation(), nullptr) << "the buttons still slide";
    clock.advance(301ms);
    undoManager.undo();
    TestEnvironment::drainEvents();
    QList<QLabel*> slides;
    for (QLabel* each : view()->findChildren<QLabel*>(QStringLiteral("movedRuleButton")))
        if (each->isVisible())
            slides << each;
    ASSERT_EQ(slides.size(), 1);
    QLabel* slide = slides.front();
    const QImage shown = slide->pixmap().toImage();
    int ink = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ink += shown.pixelColor(x, y).alpha() > 200 ? 1 : 0;
    EXPECT_GT(ink, shown.width() * shown.height() / 4) << "the button's picture";
    finish(view()->itemAnimation());
    EXPECT_EQ(view()->item(0)->transformer()->id, transformers.list().at(0).id);
}

// Only a change more than 0.3 s after the last add, removal or move animates;
// the others show at once.
TEST_F(RuleBarAnimation, onlyAChangeAfterAQuietThirdOfASecondAnimates)
{
    const struct {
        const char* name;
        std::chrono::milliseconds quiet;
        std::function<void()> change;
        bool animates;
    } steps[] = {
        { "an add after a quiet start", 301ms, [&] { delegate->addNewButtonWithUndo(view()); }, true },
        { "a move right after it", 100ms, [&] { delegate->moveButtonWithUndo(view(), 3, 0); }, false },
        { "a removal exactly 0.3 s later", 300ms, [&] { delegate->deleteCurrentButtonWithUndo(view()); }, false },
        { "an undo 0.301 s later", 301ms, [&] { undoManager.undo(); }, true },
        { "a redo soon after", 10ms, [&] { undoManager.redo(); }, false },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (QAbstractAnimation* running = view()->itemAnimation())
            finish(running);
        clock.advance(step.quiet);
        step.change();
        TestEnvironment::drainEvents();
        EXPECT_EQ(view()->itemAnimation() != nullptr, step.animates);
        EXPECT_EQ(view()->numberOfItems(), transformers.count() + 1) << "the bar shows the rule list either way";
    }
}

namespace {

// The bar beside the rule editor, as in the window: a new rule's first save
// in the editor reloads the bar while its button still grows.
class RuleBarAnimationWithEditor : public RuleBarAnimation {
protected:
    void SetUp() override
    {
        RuleBarAnimation::SetUp();
        editor = std::make_unique<TransformViewDialogController>(&transformers);
    }
    void TearDown() override
    {
        editor.reset();
        RuleBarAnimation::TearDown();
    }
    std::unique_ptr<TransformViewDialogController> editor;
};

} // namespace

// A reload that shows the same rules lets the running animation go on; one
// that changes the rules ends it and shows the bar as it now is.
TEST_F(RuleBarAnimationWithEditor, anAddedButtonKeepsGrowingThroughTheEditorsFirstSave)
{
    clock.advance(301ms);
    delegate->addNewButtonWithUndo(view());
    TestEnvironment::drainEvents();
    const QString added = transformers.list().at(3).id;
    EXPECT_FALSE(transformers.transformer(added)->needsInitialSave) << "the editor saved the new rule";
    QPointer<QAbstractAnimation> animation = view()->itemAnimation();
    ASSERT_NE(animation, nullptr) << "the save's reload ended the animation";
    ButtonCollectionViewItem* button = view()->item(3);
    EXPECT_EQ(button->maximumWidth(), 0);
    driver.advanceBy(ButtonCollectionView::ITEM_ANIMATION_MILLISECONDS / 2);
    const int halfway = button->maximumWidth();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, button->sizeHint().width());

    Transformer described = *transformers.transformer(added);
    described.description = QStringLiteral("same rules");
    transformers.addOrReplaceTransformer(described);
    TestEnvironment::drainEvents();
    EXPECT_EQ(view()->itemAnimation(), animation.data()) << "the same rules: the animation goes on";
    EXPECT_EQ(view()->item(3), button);
    EXPECT_EQ(button->maximumWidth(), halfway);

    transformers.deleteTransformer(0);
    AppNotification::post(NotificationName::transformButtonUpdated);
    TestEnvironment::drainEvents();
    EXPECT_EQ(view()->itemAnimation(), nullptr) << "other rules: the animation ends";
    EXPECT_EQ(view()->item(2)->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(view()->numberOfItems(), 4);
}
