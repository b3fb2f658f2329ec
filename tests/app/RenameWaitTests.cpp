// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "engine/TransformationEventHandler.h"
#include "platform/Clock.h"
#include "rules/Transformers.h"
#include "ruleui/ButtonCollectionView.h"
#include "ruleui/ButtonCollectionViewItem.h"
#include "ruleui/ButtonViewController.h"
#include "ruleui/FindTextTransformerViewController.h"
#include "ruleui/TransformViewController.h"
#include "ruleui/TransformViewDialogController.h"
#include "uikit/ScriptedAlertPresenter.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TokenTextViewController.h"
#include "tokenui/TransformDialogTextField.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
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

    // Two files and a prefix rule "A_" (and a second rule, so that the rule
    // commands have somewhere to go), the first row selected, the keyboard in
    // the rule's field. Returns the folder.
    QString listFilesUnderAPrefixRule()
    {
        const QString folder = makeFolder({ "a.txt", "b.txt" });
        Transformer prefix = Transformer::newTransformer();
        prefix.type = TransformerType::prefix;
        prefix.properties.prefixText = TokenString::string(QStringLiteral("A_"));
        Transformer suffix = Transformer::newTransformer();
        suffix.type = TransformerType::suffix;
        suffix.properties.suffixText = TokenString::string(QStringLiteral("_Z"));
        transformers->load({ prefix, suffix });
        transformers->selectTransformerAt(0);
        dataSource->replaceFiles({ File(QUrl::fromLocalFile(folder + "/a.txt"), false),
                                     File(QUrl::fromLocalFile(folder + "/b.txt"), false) },
            FileAction::replace);
        EXPECT_TRUE(settleBackgroundWork());
        EXPECT_TRUE(ruleBar->renameButton()->isEnabled());
        if (QWidget* field = prefixField())
            field->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), prefixField());
        table->fileTableView()->selectRow(0);
        return folder;
    }

    // Rename from the keyboard while the work before it holds the
    // transformation actor: the Rename waits, the window is held.
    void startAWaitingRename(std::promise<void>& workBefore)
    {
        GlobalActors::transformation().submit([done = workBefore.get_future().share()] { done.wait(); });
        QTest::keyClick(prefixField(), Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return renameHeld(); }));
        TestEnvironment::drainEvents();
        ASSERT_EQ(QApplication::focusWidget(), ProgressViewController::shared()->abortButton()) << "the keyboard is on Abort";
    }

    // The Tokens window opened from the rule field with its command, then the
    // keyboard back in the field. (The desktop may make a window active some
    // time after it was asked to: each activation is awaited.)
    TokenTextViewController* openTheTokensWindowAndComeBack()
    {
        window->validateMenuItems();
        QTest::keySequence(prefixField(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
        TokenTextViewController* chooser = nullptr;
        EXPECT_TRUE(TestEnvironment::processEventsUntil([&] {
            chooser = dialog->tokenTextViewController();
            return chooser && chooser->isVisible() && QApplication::activeWindow() == chooser
                && qobject_cast<TokenTableView*>(QApplication::focusWidget());
        }));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        prefixField()->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return QApplication::focusWidget() == prefixField(); }));
        return chooser;
    }

    void endTheWait(std::promise<void>& workBefore)
    {
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !renameHeld(); }));
        try {
            workBefore.set_value();
        } catch (const std::future_error&) {
            // Already let go.
        }
        ASSERT_TRUE(settleBackgroundWork());
        clock.advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    }

    // What the window shows of the document: the rules, the list, its
    // selection, the history and the title.
    QString document() const
    {
        QStringList parts;
        for (const Transformer& rule : transformers->list())
            parts << rule.id + ":" + rawValue(rule.type) + ":" + rule.properties.prefixText.value_or(TokenString()).debugDescription() + ":"
                    + rule.properties.suffixText.value_or(TokenString()).debugDescription() + (rule.disabled ? ":off" : "");
        parts << "current rule " + transformers->currentTransformerId().value_or(QString());
        parts << "prefix field " + prefixText().debugDescription();
        for (const File& file : dataSource->getAllFiles())
            parts << file.source.fileInfo->name;
        QStringList rows;
        for (const QModelIndex& row : table->fileTableView()->selectionModel()->selectedRows())
            rows << QString::number(row.row());
        parts << "selected rows " + rows.join(",") + " of " + QString::number(table->fileTableView()->model()->rowCount());
        parts << "history " + QString::number(window->undoManager().undoCount()) + "/"
                + QString::number(window->undoManager().redoCount());
        parts << window->windowTitle();
        for (const QAction* item : window->findChildren<QAction*>())
            if (item->isChecked())
                parts << "checked " + item->text();
        return parts.join("\n");
    }

    // A click or double click as the desktop delivers it: to the window, at
    // the middle of `widget` or at `at` in it.
    static void clickInWindow(QWidget* widget, bool twice, std::optional<QPoint> at = std::nullopt)
    {
        QWindow* handle = widget->window()->windowHandle();
        const QPoint point = widget->mapTo(widget->window(), at.value_or(widget->rect().center()));
        if (twice)
            QTest::mouseDClick(handle, Qt::LeftButton, {}, point);
        else
            QTest::mouseClick(handle, Qt::LeftButton, {}, point);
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
            { "A_a_Z.txt", "A_b_Z.txt" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = listFilesUnderAPrefixRule();
        std::promise<void> workBefore;
        startAWaitingRename(workBefore);
        EXPECT_EQ(progress->progressText()->text(), TransformationEventHandler::WAITING_LABEL);
        EXPECT_FALSE(progress->abortButton()->isHidden());

        // The user edits the rule and the list while the Rename waits.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
        QTest::keyClicks(prefixField(), QStringLiteral("X"));
        QTest::keyClick(table->fileTableView(), Qt::Key_Delete);
        TestEnvironment::drainEvents();
        EXPECT_EQ(prefixText(), TokenString::string(QStringLiteral("A_"))) << "the rule field took the keys";
        EXPECT_FALSE(dialog->typeSelector()->isEnabled());
        EXPECT_EQ(dataSource->count(), 2) << "a row was removed";

        c.end(workBefore);
        endTheWait(workBefore);

        QStringList onDisk = QDir(folder).entryList(QDir::Files);
        onDisk.sort();
        EXPECT_EQ(onDisk, c.onDisk) << "the run renames to the names shown when Rename was pressed";
        EXPECT_EQ(transformers->list().first().properties.prefixText, TokenString::string(QStringLiteral("A_")));
        EXPECT_TRUE(progress->view()->isHidden());
        EXPECT_TRUE(dialog->typeSelector()->isEnabled()) << "the window takes input again";
        EXPECT_EQ(QApplication::focusWidget(), prefixField()) << "the keyboard is back where it was";
    }
}

// A press gives the keyboard to the control under it before the held window
// can refuse the control's own click: a click on the greyed rule, the list or
// the rule bar takes the keyboard from Abort, and Return then goes nowhere.
// Held, the window takes no click: the keyboard stays on Abort, where Escape
// and Return reach it, and nothing of the window changes.
TEST_F(RenameWaitTest, ClicksOnTheHeldWindowLeaveTheKeyboardOnAbort)
{
    const auto progress = ProgressViewController::shared();
    const auto rowCentre = [&](int row) {
        QTableView* view = table->fileTableView();
        return view->visualRect(view->model()->index(row, 0)).center();
    };
    const auto ruleButton = [&](int index) -> QWidget* {
        return ruleBar->buttonViewController()->collectionView()->item(index);
    };
    struct Case {
        const char* what;
        std::function<void()> click;
        Qt::Key end;
    };
    const Case cases[] = {
        { "a click on the greyed rule field", [&] { clickInWindow(prefixField(), false); }, Qt::Key_Escape },
        { "a double click on the greyed rule field", [&] { clickInWindow(prefixField(), true); }, Qt::Key_Return },
        { "a click on the rule kind", [&] { clickInWindow(dialog->typeSelector(), false); }, Qt::Key_Return },
        { "a click on another row of the list",
            [&] { clickInWindow(table->fileTableView()->viewport(), false, rowCentre(1)); }, Qt::Key_Return },
        { "a double click on a row of the list",
            [&] { clickInWindow(table->fileTableView()->viewport(), true, rowCentre(1)); }, Qt::Key_Escape },
        { "a click on the other rule's button", [&] { clickInWindow(ruleButton(1), false); }, Qt::Key_Return },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = listFilesUnderAPrefixRule();
        ASSERT_NE(ruleButton(1), nullptr);
        std::promise<void> workBefore;
        startAWaitingRename(workBefore);
        const QString before = document();

        c.click();
        TestEnvironment::drainEvents();
        EXPECT_EQ(QApplication::focusWidget(), progress->abortButton()) << "the keyboard stays on Abort";
        EXPECT_EQ(document().toStdString(), before.toStdString());

        // The key as the desktop delivers it: to the window's focus.
        QTest::keyClick(window->windowHandle(), c.end);
        endTheWait(workBefore);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({ "a.txt", "b.txt" })) << "the key aborted";
        EXPECT_TRUE(progress->view()->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), prefixField()) << "the keyboard is back where it was";
    }
}

// A Tokens window opened before the Rename is a window of its own: held, the
// rule it inserts into takes no token from it, by a double click, by Return
// or by an insertion already on its way; its lists are greyed meanwhile.
// Once the run has ended, Return in it inserts again.
TEST_F(RenameWaitTest, AnOpenTokensWindowInsertsNothingIntoTheHeldRule)
{
    const auto progress = ProgressViewController::shared();
    ScriptedAlertPresenter alerts;
    struct Case {
        const char* what;
        std::function<void(TokenTextViewController&)> insert;
    };
    const Case cases[] = {
        { "a double click on a token",
            [&](TokenTextViewController& chooser) {
                TokenTableView* list = chooser.tableView(0);
                clickInWindow(list->viewport(), true, list->visualItemRect(list->item(0, 0)).center());
            } },
        { "Return on a token", [&](TokenTextViewController& chooser) {
             QTest::keyClick(chooser.windowHandle(), Qt::Key_Return);
         } },
        { "an insertion already on its way", [&](TokenTextViewController& chooser) {
             AppNotification::InsertToken::post(chooser.tableView(0)->data().first()->tokenId());
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = listFilesUnderAPrefixRule();
        TokenTextViewController* chooser = openTheTokensWindowAndComeBack();
        ASSERT_TRUE(chooser && chooser->isVisible());
        std::promise<void> workBefore;
        startAWaitingRename(workBefore);
        const QString before = document();

        chooser->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(chooser));
        EXPECT_FALSE(chooser->tableView(0)->isEnabled()) << "the lists are greyed";
        c.insert(*chooser);
        TestEnvironment::drainEvents();
        EXPECT_EQ(document().toStdString(), before.toStdString());
        EXPECT_EQ(window->focusWidget(), progress->abortButton()) << "the held window's keyboard stays on Abort";

        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        endTheWait(workBefore);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({ "a.txt", "b.txt" })) << "Escape aborted";
        EXPECT_EQ(document().toStdString(), before.toStdString());

        // Free again: the lists choose, with the keyboard where it was.
        ASSERT_TRUE(chooser->isVisible());
        EXPECT_TRUE(chooser->tableView(0)->isEnabled());
        chooser->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(chooser));
        QTest::keyClick(chooser->windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return prefixText().items().size() == 2; }))
            << prefixText().debugDescription().toStdString();
        EXPECT_EQ(prefixText().items().last().type, TokenType::ATTRIBUTE);
        chooser->close();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(settleBackgroundWork());
    }
}

// Held, the window's keys change nothing: the menus' commands stay out of
// reach, from the window and from the Tokens window over it (whose keys the
// window's menus take too), and Tab and the arrow keys leave the keyboard on
// Abort, where Return then aborts.
TEST_F(RenameWaitTest, KeysWhileHeldChangeNothingAndReturnAborts)
{
    const auto progress = ProgressViewController::shared();
    // A command that got through asks rather than waits; "Don't Save" lets it go on.
    ScriptedAlertPresenter alerts;
    alerts.answer = 1;
    const QKeySequence keys[] = {
        QKeySequence(Qt::CTRL | Qt::Key_Z),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
        QKeySequence(Qt::CTRL | Qt::Key_N),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete),
        QKeySequence(Qt::CTRL | Qt::Key_PageDown),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown),
        QKeySequence(Qt::CTRL | Qt::Key_R),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K),
        QKeySequence(Qt::CTRL | Qt::Key_H),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H),
        QKeySequence(Qt::CTRL | Qt::Key_A),
        QKeySequence(Qt::CTRL | Qt::Key_V),
        QKeySequence(Qt::Key_Delete),
        QKeySequence(Qt::CTRL | Qt::Key_Return),
        QKeySequence(Qt::Key_Tab),
        QKeySequence(Qt::SHIFT | Qt::Key_Backtab),
        QKeySequence(Qt::CTRL | Qt::Key_Tab),
        QKeySequence(Qt::Key_Left),
        QKeySequence(Qt::Key_Right),
        QKeySequence(Qt::Key_Up),
        QKeySequence(Qt::Key_Down),
    };
    for (const bool fromTokens : { false, true }) {
        SCOPED_TRACE(fromTokens ? "the Tokens window active" : "the window active");
        const QString folder = listFilesUnderAPrefixRule();
        // One step to undo.
        QTest::keySequence(prefixField(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return transformers->count() == 3; }));
        ASSERT_TRUE(settleBackgroundWork());
        transformers->selectTransformerAt(0);
        ASSERT_TRUE(settleBackgroundWork());
        prefixField()->setFocus(Qt::TabFocusReason);
        if (fromTokens)
            ASSERT_NE(openTheTokensWindowAndComeBack(), nullptr);
        std::promise<void> workBefore;
        startAWaitingRename(workBefore);
        const QString before = document();
        QWidget* keysGoTo = window.get();
        if (fromTokens) {
            keysGoTo = dialog->tokenTextViewController();
            keysGoTo->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(keysGoTo));
        }
        for (const QKeySequence& key : keys) {
            QTest::keySequence(keysGoTo->windowHandle(), key);
            TestEnvironment::drainEvents();
            EXPECT_EQ(document().toStdString(), before.toStdString()) << key.toString().toStdString();
            EXPECT_EQ(window->focusWidget(), progress->abortButton()) << key.toString().toStdString();
        }
        EXPECT_TRUE(alerts.requests.empty());

        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        endTheWait(workBefore);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({ "a.txt", "b.txt" })) << "Return aborted";
        EXPECT_EQ(document().toStdString(), before.toStdString());
        if (fromTokens) {
            dialog->tokenTextViewController()->close();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
    }
}
