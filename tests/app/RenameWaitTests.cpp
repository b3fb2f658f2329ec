// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "engine/TransformationEventHandler.h"
#include "platform/Clock.h"
#include "rules/Transformers.h"
#include "ruleui/FindTextTransformerViewController.h"
#include "ruleui/TransformViewController.h"
#include "ruleui/TransformViewDialogController.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TransformDialogTextField.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>

#include <functional>
#include <future>

// A Rename asked for while the work before it holds the transformation actor
// (a row's address lookup waiting for its server) waits, saying so. Meanwhile
// the window is held as during the run: the rules and the list take no edits,
// so the run renames to the names shown when Rename was pressed. The keyboard
// is on Abort, Escape aborts, and when the window is free again the keyboard
// is back where it was.
class RenameWaitTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        makeWindow();
        transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
        ruleBar = DependencyInjectionRegistry::get<TransformViewController>("test", "test", 0);
        dialog = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
        handler = DependencyInjectionRegistry::get<TransformationEventHandler>("test", "test", 0);
        table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
        ASSERT_TRUE(transformers && ruleBar && dialog && handler && table);
        // Each Rename is a new intention, not a second press of the last one.
        ruleBar->setClock(&clock);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        ruleBar->setClock(nullptr);
        AppTest::TearDown();
    }

    QWidget* prefixField() const
    {
        auto* editor = dynamic_cast<FindTextTransformerViewController*>(dialog->currentTransformerView());
        return editor ? editor->textField()->tokenTextFieldEditor() : nullptr;
    }
    TokenString prefixText() const
    {
        auto* editor = dynamic_cast<FindTextTransformerViewController*>(dialog->currentTransformerView());
        return editor ? editor->textField()->tokenString() : TokenString();
    }

    bool renameHeld() const
    {
        const TaskHandle& run = handler->transformationTask();
        return run.isValid() && !run.isFinished();
    }

    std::shared_ptr<Transformers> transformers;
    std::shared_ptr<TransformViewController> ruleBar;
    std::shared_ptr<TransformViewDialogController> dialog;
    std::shared_ptr<TransformationEventHandler> handler;
    std::shared_ptr<TableViewController> table;
    ManualClock clock;
};

TEST_F(RenameWaitTest, WhileARenameWaitsTheWindowTakesNoEditsAndEscapeAborts)
{
    const auto progress = ProgressViewController::shared();
    struct Case {
        const char* what;
        // Ends the wait: an abort, or the work before the run ending.
        std::function<void(std::promise<void>& workBefore)> end;
        QStringList onDisk;
    };
    const Case cases[] = {
        { "Escape", [&](std::promise<void>&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
            { "a.txt", "b.txt" } },
        { "Escape while a rule field is asked for the key",
            [&](std::promise<void>&) { QTest::keyClick(prefixField(), Qt::Key_Escape); }, { "a.txt", "b.txt" } },
        { "Space on Abort", [&](std::promise<void>&) { QTest::keyClick(progress->abortButton(), Qt::Key_Space); },
            { "a.txt", "b.txt" } },
        { "the work before ends", [&](std::promise<void>& workBefore) { workBefore.set_value(); },
            { "A_a.txt", "A_b.txt" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = makeFolder({ "a.txt", "b.txt" });
        Transformer prefix = Transformer::newTransformer();
        prefix.type = TransformerType::prefix;
        prefix.properties.prefixText = TokenString::string(QStringLiteral("A_"));
        transformers->load({ prefix });
        transformers->selectTransformerAt(0);
        dataSource->replaceFiles({ File(QUrl::fromLocalFile(folder + "/a.txt"), false),
                                     File(QUrl::fromLocalFile(folder + "/b.txt"), false) },
            FileAction::replace);
        ASSERT_TRUE(settleBackgroundWork());
        ASSERT_TRUE(ruleBar->renameButton()->isEnabled());
        ASSERT_NE(prefixField(), nullptr);
        prefixField()->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), prefixField());
        table->fileTableView()->selectRow(0);

        std::promise<void> workBefore;
        GlobalActors::transformation().submit([done = workBefore.get_future().share()] { done.wait(); });
        QTest::keyClick(prefixField(), Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return renameHeld(); }));
        TestEnvironment::drainEvents();
        EXPECT_EQ(progress->progressText()->text(), TransformationEventHandler::WAITING_LABEL);
        EXPECT_FALSE(progress->abortButton()->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), progress->abortButton()) << "the keyboard is on Abort";

        // The user edits the rule and the list while the Rename waits.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
        QTest::keyClicks(prefixField(), QStringLiteral("X"));
        QTest::keyClick(table->fileTableView(), Qt::Key_Delete);
        TestEnvironment::drainEvents();
        EXPECT_EQ(prefixText(), TokenString::string(QStringLiteral("A_"))) << "the rule field took the keys";
        EXPECT_FALSE(dialog->typeSelector()->isEnabled());
        EXPECT_EQ(dataSource->count(), 2) << "a row was removed";

        c.end(workBefore);
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !renameHeld(); }));
        try {
            workBefore.set_value();
        } catch (const std::future_error&) {
            // Already let go by the case.
        }
        ASSERT_TRUE(settleBackgroundWork());

        QStringList onDisk = QDir(folder).entryList(QDir::Files);
        onDisk.sort();
        EXPECT_EQ(onDisk, c.onDisk) << "the run renames to the names shown when Rename was pressed";
        EXPECT_EQ(transformers->list().first().properties.prefixText, TokenString::string(QStringLiteral("A_")));
        EXPECT_TRUE(progress->view()->isHidden());
        EXPECT_TRUE(dialog->typeSelector()->isEnabled()) << "the window takes input again";
        EXPECT_EQ(QApplication::focusWidget(), prefixField()) << "the keyboard is back where it was";
        clock.advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    }
}
