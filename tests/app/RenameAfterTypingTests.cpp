// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "core/DelayedUpdateWorker.h"
#include "core/UserInputBlockObserver.h"
#include "engine/TransformationEventHandler.h"
#include "platform/Clock.h"
#include "platform/NotificationQueue.h"
#include "rules/Transformers.h"
#include "ruleui/DescriptionEditView.h"
#include "ruleui/FindTextTransformerViewController.h"
#include "ruleui/TransformViewController.h"
#include "ruleui/TransformViewDialogController.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TransformDialogTextField.h"

#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyleHints>
#include <QTest>

#include <functional>
#include <future>

// A Rename renames by the rules the fields show, and only to names the list
// has shown: pressed while typing is not saved yet, or while the list is still
// being brought up to the rules, it takes the typing as a step, renames
// nothing and says so; the next press renames what the list then shows.
class RenameAfterTypingTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Typing saves after a pause, on this test's clock: it waits until
        // the test lets it pass. One left by an earlier test ends first.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([] { return !DelayedUpdateWorker::isPending(); }));
        DelayedUpdateWorker::setClock(&typingClock);
        makeWindow();
        transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
        ruleBar = DependencyInjectionRegistry::get<TransformViewController>("test", "test", 0);
        dialog = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
        handler = DependencyInjectionRegistry::get<TransformationEventHandler>("test", "test", 0);
        ASSERT_TRUE(transformers && ruleBar && dialog && handler);
        // Each row's Rename is a new intention, not a second press of the last one.
        ruleBar->setClock(&barClock);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        letThePausePass();
        DelayedUpdateWorker::setClock(nullptr);
        ruleBar->setClock(nullptr);
        AppTest::TearDown();
    }

    void letThePausePass()
    {
        while (DelayedUpdateWorker::isPending()) {
            typingClock.advance(std::chrono::seconds(1));
            TestEnvironment::drainEvents();
        }
    }

    QWidget* prefixField() const
    {
        auto* editor = dynamic_cast<FindTextTransformerViewController*>(dialog->currentTransformerView());
        return editor ? editor->textField()->tokenTextFieldEditor() : nullptr;
    }
    QString storedPrefix() const
    {
        return transformers->list().first().properties.prefixText.value_or(TokenString()).debugDescription();
    }
    QStringList shownNames() const
    {
        QStringList names;
        for (const File& file : dataSource->getAllFiles())
            names << file.transformed.transformedName.value() + file.transformed.transformedExtSuffix();
        return names;
    }
    bool renameHeld() const
    {
        const TaskHandle& run = handler->transformationTask();
        return run.isValid() && !run.isFinished();
    }

    // Two files under a prefix rule "A_", previewed, and "X" typed at the
    // end of the rule's field. Returns the folder.
    QString typeIntoThePrefixOfTwoFiles()
    {
        const QString folder = makeFolder({ "a.txt", "b.txt" });
        Transformer prefix = Transformer::newTransformer();
        prefix.type = TransformerType::prefix;
        prefix.properties.prefixText = TokenString::string(QStringLiteral("A_"));
        transformers->load({ prefix });
        dataSource->replaceFiles({ File(QUrl::fromLocalFile(folder + "/a.txt"), false),
                                     File(QUrl::fromLocalFile(folder + "/b.txt"), false) },
            FileAction::replace);
        EXPECT_TRUE(settleBackgroundWork());
        EXPECT_EQ(shownNames(), QStringList({ "A_a.txt", "A_b.txt" }));
        window->undoManager().removeAllActions();
        QWidget* field = prefixField();
        EXPECT_NE(field, nullptr);
        if (!field)
            return folder;
        QTest::mouseClick(field->window()->windowHandle(), Qt::LeftButton, {},
            field->mapTo(field->window(), QPoint(4, field->height() / 2)));
        EXPECT_EQ(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, QStringLiteral("X"));
        EXPECT_TRUE(DelayedUpdateWorker::isPending()) << "the typing is within the pause";
        return folder;
    }

    // Ends when the run a press started has renamed and the window takes input again.
    void waitForTheRun()
    {
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !renameHeld(); }));
        ASSERT_TRUE(settleBackgroundWork());
        barClock.advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    }

    QStringList onDisk(const QString& folder) const
    {
        QStringList names = QDir(folder).entryList(QDir::Files);
        names.sort();
        return names;
    }

    ManualClock typingClock;
    ManualClock barClock;
    std::shared_ptr<Transformers> transformers;
    std::shared_ptr<TransformViewController> ruleBar;
    std::shared_ptr<TransformViewDialogController> dialog;
    std::shared_ptr<TransformationEventHandler> handler;
};

TEST_F(RenameAfterTypingTest, ARenameRenamesOnlyNamesTheListHasShown)
{
    const std::pair<const char*, std::function<void()>> presses[] = {
        { "Ctrl+Return", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier); } },
        { "a click on Rename",
            [&] {
                QPushButton* button = ruleBar->renameButton();
                QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window.get(), button->rect().center()));
            } },
    };
    struct State {
        const char* what;
        // After "X" was typed: brings the window to the state the press meets.
        std::function<void(std::promise<void>& workBefore)> reach;
        bool firstPressRenames;
    };
    const State states[] = {
        { "typing within the pause", [](std::promise<void>&) {}, false },
        { "the typing saved, its preview still being made",
            [&](std::promise<void>& workBefore) {
                // The preview waits behind other work of the transformation actor.
                GlobalActors::transformation().submit([done = workBefore.get_future().share()] { done.wait(); });
                letThePausePass();
                ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
                    return handler->transformationQuickTask().isValid()
                        && !NotificationQueue::defaultQueue().isPending(NotificationName::applyChanges);
                }));
            },
            false },
        { "the typing saved and previewed",
            [&](std::promise<void>&) {
                letThePausePass();
                ASSERT_TRUE(settleBackgroundWork());
            },
            true },
    };
    for (const State& state : states) {
        for (const auto& [pressName, press] : presses) {
            SCOPED_TRACE(std::string(state.what) + ", " + pressName);
            const QString folder = typeIntoThePrefixOfTwoFiles();
            std::promise<void> workBefore;
            state.reach(workBefore);
            NotificationRecorder requests({ NotificationName::commitChanges });
            window->statusBar()->clearMessage();
            QStringList said;
            const QMetaObject::Connection listening = QObject::connect(window->statusBar(), &QStatusBar::messageChanged,
                window.get(), [&](const QString& text) {
                    if (!text.isEmpty())
                        said << text;
                });
            const auto stopListening = qScopeGuard([&] { QObject::disconnect(listening); });

            press();
            TestEnvironment::drainEvents();
            try {
                workBefore.set_value();
            } catch (const std::future_error&) {
                // Nothing held.
            }
            if (state.firstPressRenames) {
                waitForTheRun();
                EXPECT_EQ(onDisk(folder), QStringList({ "A_Xa.txt", "A_Xb.txt" }));
                continue;
            }
            ASSERT_EQ(requests.count(NotificationName::commitChanges), 0) << "no rename was asked for";
            // Said where the window says how runs went, for a screen reader too.
            EXPECT_EQ(said, QStringList { TransformViewController::NOT_SHOWN_YET });
            EXPECT_EQ(window->statusBar()->accessibleDescription(), TransformViewController::NOT_SHOWN_YET);
            EXPECT_FALSE(renameHeld());
            ASSERT_TRUE(settleBackgroundWork());
            EXPECT_EQ(onDisk(folder), QStringList({ "a.txt", "b.txt" })) << "nothing renamed by names not shown";
            EXPECT_EQ(storedPrefix(), TokenString::string(QStringLiteral("A_X")).debugDescription()) << "the typing is taken";
            EXPECT_EQ(window->undoManager().undoActionName(), "Update Rename Action") << "as a step of its own";
            EXPECT_EQ(window->undoManager().undoCount(), 1);
            EXPECT_EQ(shownNames(), QStringList({ "A_Xa.txt", "A_Xb.txt" })) << "the list shows the new names";

            // Seen: the next press renames what the list shows.
            press();
            waitForTheRun();
            EXPECT_EQ(requests.count(NotificationName::commitChanges), 1);
            EXPECT_EQ(onDisk(folder), QStringList({ "A_Xa.txt", "A_Xb.txt" }));
        }
    }
}

// Rule commands sent by keys in one go with Rename, nothing processed between
// them: a command changes the rules at once and only queues the update that
// previews them. A Rename that comes before the list shows their names, or
// right before a command that changes them, renames nothing and says so; the
// next press renames what the list then shows.
TEST_F(RenameAfterTypingTest, ARenameRightAfterARuleCommandRenamesNothingAndSaysSo)
{
    const QKeySequence rename(Qt::CTRL | Qt::Key_Return);
    const QKeySequence deleteRule(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete);
    const QKeySequence selectNext(Qt::CTRL | Qt::Key_PageDown);
    const QKeySequence moveLeft(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp);
    const QKeySequence undo(Qt::CTRL | Qt::Key_Z);
    const QKeySequence redo(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    // A recipe of one Prefix rule "R".
    const QString recipeFolder = makeFolder({});
    const QUrl recipe = QUrl::fromLocalFile(recipeFolder + "/r.recipe");
    {
        Transformer prefix = Transformer::newTransformer();
        prefix.type = TransformerType::prefix;
        prefix.properties.prefixText = TokenString::string(QStringLiteral("R"));
        transformers->load({ prefix });
        ASSERT_TRUE(transformers->saveRecipe(recipe));
    }
    const auto menuItem = [&](const char* selector) -> QAction* {
        for (QAction* action : window->menuBar()->findChildren<QAction*>())
            if (action->property(MainMenu::SELECTOR_PROPERTY).toString() == QLatin1String(selector))
                return action;
        return nullptr;
    };
    struct Case {
        const char* name;
        // Each key of `before` is previewed before the next; `command`, then
        // the keys of `inOneGo` come back to back.
        QList<QKeySequence> before;
        std::function<void()> command;
        QList<QKeySequence> inOneGo;
        // What the list shows once it caught up, and the next press renames to.
        QStringList shownAfter;
    };
    const Case cases[] = {
        { "Delete Rename Action, then Rename", {}, {}, { deleteRule, rename }, { "Qa1.txt", "Qa2.txt" } },
        { "Select Next; Move Left, then Rename", { selectNext }, {}, { moveLeft, rename }, { "PQa1.txt", "PQa2.txt" } },
        { "Delete; Undo, then Rename", { deleteRule }, {}, { undo, rename }, { "QPa1.txt", "QPa2.txt" } },
        { "Delete, Undo; Redo, then Rename", { deleteRule, undo }, {}, { redo, rename }, { "Qa1.txt", "Qa2.txt" } },
        { "Rename, then Delete Rename Action", {}, {}, { rename, deleteRule }, { "Qa1.txt", "Qa2.txt" } },
        { "Clear All, then Rename", {}, [&] { menuItem("clearRenamingActions:")->trigger(); }, { rename },
            { "a1.txt", "a2.txt" } },
        { "Open Recipe, then Rename", {}, [&] { transformers->loadRecipe(recipe); }, { rename }, { "Ra1.txt", "Ra2.txt" } },
    };
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    ASSERT_TRUE(table);
    ASSERT_NE(menuItem("clearRenamingActions:"), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = makeFolder({ "a1.txt", "a2.txt" });
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            QFile file(folder + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime));
        }
        QList<Transformer> rules;
        for (const char* text : { "P", "Q" }) {
            Transformer prefix = Transformer::newTransformer();
            prefix.type = TransformerType::prefix;
            prefix.properties.prefixText = TokenString::string(QString::fromLatin1(text));
            rules << prefix;
        }
        transformers->load(rules);
        transformers->selectTransformerAt(0);
        dataSource->replaceFiles({ File(QUrl::fromLocalFile(folder + "/a1.txt"), false),
                                     File(QUrl::fromLocalFile(folder + "/a2.txt"), false) },
            FileAction::replace);
        ASSERT_TRUE(settleBackgroundWork());
        ASSERT_EQ(shownNames(), QStringList({ "QPa1.txt", "QPa2.txt" }));
        window->undoManager().removeAllActions();
        table->fileTableView()->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), table->fileTableView());
        for (const QKeySequence& key : c.before) {
            window->validateMenuItems();
            QTest::keySequence(QApplication::focusWidget(), key);
            ASSERT_TRUE(settleBackgroundWork());
        }
        window->validateMenuItems();
        window->statusBar()->clearMessage();
        QStringList said;
        const QMetaObject::Connection listening = QObject::connect(window->statusBar(), &QStatusBar::messageChanged,
            window.get(), [&](const QString& text) {
                if (!text.isEmpty())
                    said << text;
            });
        const auto stopListening = qScopeGuard([&] { QObject::disconnect(listening); });
        // A run shows its progress at once; a recipe's sort holds the input too.
        NotificationRecorder runs({ NotificationName::showProgressView });

        if (c.command)
            c.command();
        for (const QKeySequence& key : c.inOneGo)
            QTest::keySequence(QApplication::focusWidget(), key);
        ASSERT_TRUE(settleBackgroundWork());
        EXPECT_EQ(onDisk(folder).join(' ').toStdString(), "a1.txt a2.txt") << "nothing renamed by names not shown";
        EXPECT_EQ(runs.count(NotificationName::showProgressView), 0) << "no run started";
        EXPECT_EQ(said, QStringList { TransformViewController::NOT_SHOWN_YET });
        EXPECT_EQ(shownNames().join(' ').toStdString(), c.shownAfter.join(' ').toStdString())
            << "the list shows the rules' names";

        // Seen: the next press renames what the list shows.
        barClock.advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
        window->validateMenuItems();
        QTest::keySequence(QApplication::focusWidget(), rename);
        waitForTheRun();
        EXPECT_EQ(onDisk(folder).join(' ').toStdString(), c.shownAfter.join(' ').toStdString());
    }
}

// One press is one Rename at most: the repeats of a key held down (the window
// system sends them until it is let go) never start a run, neither after the
// run the press started nor after a press refused while typing was not shown;
// also where the toolkit did not mark a repeat as such (a press at the very
// time of its key's release).
TEST_F(RenameAfterTypingTest, AHeldKeyRenamesOnceAtMost)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool onTheRenameButton;
        bool typingShown;
        bool marked = true;
    };
    const Case cases[] = {
        { "Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false, true },
        { "Ctrl+Enter of the keypad", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, false, true },
        { "Return on the focused Rename button", Qt::Key_Return, Qt::NoModifier, true, true },
        { "Ctrl+Return right after typing", Qt::Key_Return, Qt::ControlModifier, false, false },
        { "Ctrl+Return, repeats not marked", Qt::Key_Return, Qt::ControlModifier, false, true, false },
        { "Return on the focused Rename button, repeats not marked", Qt::Key_Return, Qt::NoModifier, true, true, false },
        { "Ctrl+Return right after typing, repeats not marked", Qt::Key_Return, Qt::ControlModifier, false, false,
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row's first press is a new intention.
        barClock.advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
        const QString folder = typeIntoThePrefixOfTwoFiles();
        if (c.typingShown) {
            letThePausePass();
            ASSERT_TRUE(settleBackgroundWork());
            ASSERT_EQ(shownNames(), QStringList({ "A_Xa.txt", "A_Xb.txt" }));
        }
        const auto press = [&](bool repeat) {
            if (c.onTheRenameButton)
                ruleBar->renameButton()->setFocus(Qt::TabFocusReason);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            if (!repeat || c.marked) {
                QTest::simulateEvent(focus, true, c.key, c.modifiers, QString(), repeat);
                return;
            }
            // The window system's release and press of the held key, at one time.
            static quint64 time = 1000;
            ++time;
            QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, 36, 0, 0);
            release.setTimestamp(time);
            QApplication::sendEvent(focus, &release);
            QKeyEvent again(QEvent::KeyPress, c.key, c.modifiers, 36, 0, 0);
            again.setTimestamp(time);
            QApplication::sendEvent(focus, &again);
        };
        int runs = 0;
        UserInputBlockObserver input([&](bool blocked) { runs += blocked ? 1 : 0; });

        ASSERT_NO_FATAL_FAILURE(press(false));
        if (c.typingShown) {
            ASSERT_NO_FATAL_FAILURE(waitForTheRun());
        } else {
            letThePausePass();
            ASSERT_TRUE(settleBackgroundWork());
            barClock.advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
        }
        // The list shows what the disk holds now, and the bar takes a new press.
        ASSERT_TRUE(ruleBar->renameButton()->isEnabled());
        for (int i = 0; i < 3; ++i) {
            ASSERT_NO_FATAL_FAILURE(press(true));
            TestEnvironment::drainEvents();
            ASSERT_TRUE(settleBackgroundWork());
        }
        QTest::simulateEvent(QApplication::focusWidget(), false, c.key, c.modifiers, QString(), false);
        EXPECT_EQ(runs, c.typingShown ? 1 : 0);
        EXPECT_EQ(onDisk(folder), c.typingShown ? QStringList({ "A_Xa.txt", "A_Xb.txt" }) : QStringList({ "a.txt", "b.txt" }));
    }
}

// A rule's description names no file: Ctrl+Return typed in its popover keeps
// the description and renames, as it does anywhere else in the window.
TEST_F(RenameAfterTypingTest, CtrlReturnInTheDescriptionPopoverRenamesAsAnywhereElse)
{
    struct Case {
        const char* name;
        QString typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        { "a description typed, Ctrl+Return", QStringLiteral("memo"), Qt::Key_Return, Qt::ControlModifier },
        { "a description typed, Ctrl+Enter of the keypad", QStringLiteral("memo"), Qt::Key_Enter,
            Qt::ControlModifier | Qt::KeypadModifier },
        { "nothing typed, Ctrl+Return", QString(), Qt::Key_Return, Qt::ControlModifier },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = typeIntoThePrefixOfTwoFiles();
        letThePausePass();
        ASSERT_TRUE(settleBackgroundWork());
        ASSERT_EQ(shownNames(), QStringList({ "A_Xa.txt", "A_Xb.txt" }));
        dialog->descriptionEdit();
        TestEnvironment::drainEvents();
        DescriptionEditView* popover = dialog->descriptionEditView();
        ASSERT_NE(popover, nullptr);
        QLineEdit* field = popover->tooltipTextField();
        field->setFocus(Qt::PopupFocusReason);
        QTest::keyClicks(field, c.typed);
        window->statusBar()->clearMessage();
        QStringList said;
        const QMetaObject::Connection listening = QObject::connect(window->statusBar(), &QStatusBar::messageChanged,
            window.get(), [&](const QString& text) {
                if (!text.isEmpty())
                    said << text;
            });
        const auto stopListening = qScopeGuard([&] { QObject::disconnect(listening); });
        int runs = 0;
        UserInputBlockObserver input([&](bool blocked) { runs += blocked ? 1 : 0; });
        QTest::keyClick(field, c.key, c.modifiers);
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return dialog->descriptionEditView() == nullptr; }))
            << "the popover closed";
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return runs == 1 || !said.isEmpty(); }))
            << "the press renamed or said why not";
        ASSERT_NO_FATAL_FAILURE(waitForTheRun());
        EXPECT_FALSE(said.contains(TransformViewController::NOT_SHOWN_YET));
        EXPECT_EQ(onDisk(folder), QStringList({ "A_Xa.txt", "A_Xb.txt" }));
        EXPECT_EQ(transformers->list().first().description.value_or(QString()), c.typed);
    }
}
