// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "core/DelayedUpdateWorker.h"
#include "platform/Clock.h"
#include "platform/NotificationQueue.h"
#include "rules/Transformers.h"
#include "ruleui/ButtonCollectionView.h"
#include "ruleui/ButtonCollectionViewItem.h"
#include "ruleui/ButtonViewController.h"
#include "ruleui/ButtonViewDelegate.h"
#include "ruleui/DescriptionEditView.h"
#include "ruleui/TransformViewController.h"
#include "ruleui/TransformViewDialogController.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

// One action of the user's in the rule bar or the rule editor is one step of
// the window's undo, and one that changes nothing is none: Undo and Redo
// pressed with their keys, named by the Edit menu.
class RuleStepTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(TestEnvironment::processEventsUntil([] { return !DelayedUpdateWorker::isPending(); }));
        DelayedUpdateWorker::setClock(&clock);
        makeWindow();
        transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
        ruleBar = DependencyInjectionRegistry::get<TransformViewController>("test", "test", 0);
        dialog = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
        ASSERT_TRUE(transformers && ruleBar && dialog);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        pause();
        DelayedUpdateWorker::setClock(nullptr);
        AppTest::TearDown();
    }

    static void settle()
    {
        TestEnvironment::drainEvents();
        TestEnvironment::processEventsUntil([] { return NotificationQueue::defaultQueue().pendingCount() == 0; });
    }
    // The delayed save of the last edit runs.
    void pause()
    {
        while (DelayedUpdateWorker::isPending()) {
            clock.advance(std::chrono::seconds(1));
            settle();
        }
    }

    // Rules of these kinds with these descriptions, the first one shown, and no step yet.
    void load(const QList<std::pair<TransformerType, std::optional<QString>>>& rules)
    {
        QList<Transformer> list;
        for (const auto& [kind, description] : rules) {
            Transformer rule = Transformer::newTransformer();
            rule.type = kind;
            rule.description = description;
            list << rule;
        }
        transformers->load(list);
        transformers->selectTransformerAt(0);
        settle();
        pause();
        window->undoManager().removeAllActions();
        original = ids();
    }
    // The rules' ids in the list's order.
    QStringList ids() const
    {
        QStringList list;
        for (const Transformer& rule : transformers->list())
            list << rule.id;
        return list;
    }
    std::string order() const { return ids().join(' ').toStdString(); }
    // The rules the bar's buttons show, in order.
    std::string shownOrder() const
    {
        QStringList shown;
        for (int k = 0; k + 1 < bar()->numberOfItems(); ++k)
            shown << (bar()->item(k)->transformer() ? bar()->item(k)->transformer()->id : QStringLiteral("(none)"));
        return shown.join(' ').toStdString();
    }
    ButtonCollectionView* bar() const { return ruleBar->buttonViewController()->collectionView(); }

    void press(Qt::KeyboardModifiers modifiers)
    {
        EXPECT_TRUE(window->isActiveWindow());
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), Qt::Key_Z, modifiers);
        settle();
    }
    void undo() { press(Qt::ControlModifier); }
    void redo() { press(Qt::ControlModifier | Qt::ShiftModifier); }
    std::string undoName() const { return window->undoAction()->text().toStdString(); }
    std::string redoName() const { return window->redoAction()->text().toStdString(); }

    ManualClock clock;
    std::shared_ptr<Transformers> transformers;
    std::shared_ptr<TransformViewController> ruleBar;
    std::shared_ptr<TransformViewDialogController> dialog;
    QStringList original;
};

namespace {

struct DescriptionCase {
    const char* name;
    std::optional<QString> description;
    // Typed, then taken back with Backspace.
    QString typedAndErased;
    bool bin;
};

} // namespace

// A step undone, then the description popover opened and closed with the
// text it showed: no step is made, and Redo still redoes the step.
TEST_F(RuleStepTest, ADescriptionClosedUnchangedKeepsRedo)
{
    const QList<DescriptionCase> cases {
        { "none, Return", std::nullopt, QString(), false },
        { "none, typed and erased, Return", std::nullopt, QStringLiteral("ab"), false },
        { "none, bin", std::nullopt, QString(), true },
        { "a description, Return", QStringLiteral("trip"), QString(), false },
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        load({ { TransformerType::prefix, c.description } });
        QTest::mouseClick(dialog->enabledSwitch(), Qt::LeftButton);
        settle();
        ASSERT_EQ(undoName(), "Undo Update Rename Action");
        undo();
        ASSERT_EQ(redoName(), "Redo Update Rename Action");
        ASSERT_FALSE(transformers->list().at(0).disabled);

        QTest::mouseClick(dialog->descriptionButton(), Qt::LeftButton);
        DescriptionEditView* popover = dialog->descriptionEditView();
        ASSERT_NE(popover, nullptr);
        QLineEdit* line = popover->tooltipTextField();
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return line->hasFocus(); }));
        QTest::keyClicks(line, c.typedAndErased);
        for (qsizetype i = 0; i < c.typedAndErased.size(); ++i)
            QTest::keyClick(line, Qt::Key_Backspace);
        if (c.bin)
            QTest::mouseClick(popover->binButton(), Qt::LeftButton);
        else
            QTest::keyClick(line, Qt::Key_Return);
        settle();
        EXPECT_EQ(dialog->descriptionEditView(), nullptr) << "closed";
        EXPECT_EQ(transformers->list().at(0).description, c.description);
        EXPECT_EQ(undoName(), "Undo");
        EXPECT_EQ(redoName(), "Redo Update Rename Action");

        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        redo();
        EXPECT_TRUE(transformers->list().at(0).disabled) << "redone";
        EXPECT_EQ(undoName(), "Undo Update Rename Action");
    }
}

// The first rule dragged along the bar to the last place and let go over
// "Add": it stays where the bar shows it, as one step that Undo takes back
// and Redo makes again. The drag's events reach the bar as the desktop sends
// them while the pointer moves (the offscreen platform runs no drag of its own).
TEST_F(RuleStepTest, ARuleDroppedOnAddStaysAsOneMoveStep)
{
    load({ { TransformerType::prefix, std::nullopt }, { TransformerType::suffix, std::nullopt },
        { TransformerType::insert, std::nullopt } });
    const std::string before = original.join(' ').toStdString();
    const std::string moved = QStringList { original[1], original[2], original[0] }.join(' ').toStdString();
    QTest::mouseClick(bar(), Qt::LeftButton, {}, bar()->item(0)->geometry().center());
    settle();
    ASSERT_EQ(transformers->currentTransformerId(), original[0]);

    ButtonViewDelegate* delegate = ruleBar->buttonViewController()->delegate();
    ASSERT_TRUE(delegate->canDragItemsAt(bar(), { 0 }));
    delegate->willBeginAt(bar(), { 0 });
    QMimeData data;
    data.setData(Transformer::pasteboardType, QByteArray());
    const auto dragTo = [&](const QPoint& position) {
        QDragMoveEvent move(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar(), &move);
        settle();
    };
    QDragEnterEvent enter(bar()->item(0)->geometry().center(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    dragTo(bar()->item(1)->geometry().center());
    dragTo(bar()->item(2)->geometry().center());
    ASSERT_EQ(order(), moved);
    ASSERT_EQ(shownOrder(), moved) << "the bar shows it last";
    const QPoint add = bar()->item(3)->geometry().center();
    dragTo(add);
    QDropEvent drop(QPointF(add), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar(), &drop);
    delegate->endedAt(bar(), bar()->mapToGlobal(add));
    settle();
    pause();

    EXPECT_EQ(order(), moved);
    EXPECT_EQ(shownOrder(), moved);
    EXPECT_EQ(undoName(), "Undo Move Rename Action");
    EXPECT_EQ(redoName(), "Redo");
    undo();
    EXPECT_EQ(order(), before);
    EXPECT_EQ(shownOrder(), before);
    EXPECT_EQ(undoName(), "Undo");
    EXPECT_EQ(redoName(), "Redo Move Rename Action");
    redo();
    EXPECT_EQ(order(), moved);
    EXPECT_EQ(shownOrder(), moved);
    EXPECT_EQ(undoName(), "Undo Move Rename Action");
}
