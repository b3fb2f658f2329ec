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
