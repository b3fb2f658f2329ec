// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "app/OpenFolderEventHandler.h"
#include "core/AppNotification+Typed.h"
#include "core/DelayedUpdateWorker.h"
#include "core/UserInputBlockObserver.h"
#include "engine/TransformationEventHandler.h"
#include "filetable/FileTableView.h"
#include "filetable/PreviewWindow.h"
#include "filetable/QuickLookController.h"
#include "rules/Transformers.h"
#include "ruleui/ButtonCollectionView.h"
#include "ruleui/FindTextTransformerViewController.h"
#include "ruleui/TransformViewController.h"
#include "ruleui/TransformViewDialogController.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TransformDialogTextField.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>
#include <QUrl>

// Keys typed through the X server under a window manager, as a user's
// keyboard gives them: xdotool sends them while the window's thread waits for
// it, so they queue and reach the window back to back, as a quick hand or a
// busy window has them. Runs in app_x_server_keys_xvfb.
class XServerKeyTest : public AppTest {
protected:
    // Skips unless a window manager was started and Qt runs on xcb, since the keys come from
    // xdotool through the X server. Otherwise it shows and activates the window so the server
    // sends it the keys, counts Shift presses across the whole application, and loads one simple
    // rule, selected, so the rule editor shows a find-and-replace editor before any test looks for
    // its fields.
    void SetUp() override
    {
        if (qEnvironmentVariable("BRACKENFOLD_WINDOW_MANAGER").isEmpty() || QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "runs under xvfb with a window manager, in app_x_server_keys_xvfb";
        AppTest::SetUp();
        makeWindow();
        // All three come from the registry; a failed assertion here ends SetUp, and the test body
        // is then not run.
        transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
        ruleBar = DependencyInjectionRegistry::get<TransformViewController>("test", "test", 0);
        dialog = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
        ASSERT_TRUE(transformers && ruleBar && dialog);
        window->show();
        window->activateWindow();
        // xdotool types into whichever window the X server has focused, so keys sent before this
        // could land elsewhere.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), STEP_MILLISECONDS)) << "step: the window became active";
        // Installed on the application object, the filter sees events bound for every widget, the
        // dialog's fields and the preview window included.
        qApp->installEventFilter(&shifts);
        Transformer rule = Transformer::newTransformer();
        rule.type = TransformerType::simple;
        transformers->load({ rule });
        transformers->selectTransformerAt(0);
        // Settling background work and then draining events lets the editor show the selected rule
        // before the test body starts.
        ASSERT_TRUE(settleBackgroundWork());
        TestEnvironment::drainEvents();
    }

    void TearDown() override
    {
        // Removed before the base teardown because the filter is a member of the fixture, while
        // the application object outlives it.
        qApp->removeEventFilter(&shifts);
        AppTest::TearDown();
    }

    // What a step waits for at most: only a wait that would never end fails.
    static constexpr int STEP_MILLISECONDS = 60000;

    // One xdotool command of keys; its keys wait in the X server's queue
    // until the window's thread runs again.
    static void keys(const QStringList& names)
    {
        // Runs xdotool key with 20 ms between keys and blocks this thread for up to 30 s; no
        // events are processed meanwhile, so the keys pile up in the X queue and arrive together.
        // A failed assertion only returns from this helper, which is why keysHandled wraps it in
        // ASSERT_NO_FATAL_FAILURE.
        QProcess process;
        process.start(QStringLiteral("xdotool"), QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20") } + names);
        ASSERT_TRUE(process.waitForFinished(30000)) << names.join(' ').toStdString();
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    // The keys, then a Shift, and a wait until the Shift is in: every key
    // before it has been handled.
    void keysHandled(const QStringList& names)
    {
        // Taking the count first means only the Shift appended below can end the wait; the X
        // server keeps keys in order, so its arrival shows the earlier keys were dispatched.
        const int before = shifts.count;
        ASSERT_NO_FATAL_FAILURE(keys(names + QStringList { QStringLiteral("shift") }));
        ASSERT_TRUE(TestEnvironment::processEventsUntil(
            [&] { return shifts.count > before; }, std::chrono::milliseconds(STEP_MILLISECONDS)))
            << "step: the keys " << names.join(' ').toStdString() << " reached the application";
        TestEnvironment::drainEvents();
    }

    // Counts the Shift presses the application is offered, once each.
    class ShiftSeen : public QObject {
    public:
        int count = 0;

    protected:
        // Counts a Shift only at the focus widget and only as a ShortcutOverride, which Qt sends
        // there ahead of the key press, and skips auto-repeats, so one xdotool Shift adds one.
        // Returning false lets every event go on unchanged.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::ShortcutOverride && watched == QApplication::focusWidget()
                && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
                ++count;
            return false;
        }
    };
    ShiftSeen shifts;

    // The find field's text editor in the dialog's current rule editor, or null when that editor
    // is not a find-text editor.
    QWidget* findField() const
    {
        auto* editor = dynamic_cast<FindTextTransformerViewController*>(dialog->currentTransformerView());
        return editor ? editor->findTextField()->tokenTextFieldEditor() : nullptr;
    }

    std::shared_ptr<Transformers> transformers;
    std::shared_ptr<TransformViewController> ruleBar;
    std::shared_ptr<TransformViewDialogController> dialog;
};

TEST_F(XServerKeyTest, UndoAfterDeletingEverythingTypedBringsItBackInTheField)
{
    // Typing into the replace field first leaves an earlier undo step in another control; undo in
    // the find field must restore only its own text and keep the focus there.
    auto* find = qobject_cast<QTextEdit*>(findField());
    ASSERT_NE(find, nullptr);
    // An older step of another control.
    auto* editor = dynamic_cast<FindTextTransformerViewController*>(dialog->currentTransformerView());
    // Not checked for null because find, above, came from the same cast.
    auto* replace = editor->textField()->tokenTextFieldEditor();
    replace->setFocus(Qt::TabFocusReason);
    keysHandled({ "x", "y", "z" });
    ASSERT_EQ(replace->toPlainText(), QStringLiteral("xyz"));
    // Runs the delayed update of the replace edit at once, so it is finished before the focus
    // moves.
    DelayedUpdateWorker::saveNow();
    TestEnvironment::drainEvents();
    find->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), find);
    // All six keys queue together: the text is typed, selected, deleted and undone before the
    // window reaches the trailing Shift.
    keysHandled({ "a", "b", "c", "ctrl+a", "Delete", "ctrl+z" });
    EXPECT_EQ(find->toPlainText(), QStringLiteral("abc"));
    EXPECT_EQ(replace->toPlainText(), QStringLiteral("xyz"));
    EXPECT_EQ(QApplication::focusWidget(), find);
    DelayedUpdateWorker::saveNow();
    TestEnvironment::drainEvents();
}

TEST_F(XServerKeyTest, TheEditMenuOpenedWithAltEActsOnTheField)
{
    auto* find = qobject_cast<QTextEdit*>(findField());
    ASSERT_NE(find, nullptr);
    find->setFocus(Qt::TabFocusReason);
    // No Shift follows: once Alt+E opens the menu, the wait is for the popup itself, matched by
    // its mnemonic title.
    keys({ "a", "b", "c", "alt+e" });
    QMenu* edit = nullptr;
    ASSERT_TRUE(TestEnvironment::processEventsUntil(
        [&] {
            edit = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return edit && edit->title() == QStringLiteral("&Edit");
        },
        std::chrono::milliseconds(STEP_MILLISECONDS)))
        << "step: the Edit menu opened";
    TestEnvironment::drainEvents();
    // With text in the focused field, each of these four edit actions must be enabled in the
    // opened menu.
    for (QAction* item : edit->actions())
        if (item->text() == QStringLiteral("Cu&t") || item->text() == QStringLiteral("&Copy")
            || item->text() == QStringLiteral("&Paste") || item->text() == QStringLiteral("Select &All"))
            EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    // In the open menu, A is the mnemonic of Select All; choosing it closes the popup, which is
    // what the wait checks.
    keys({ "a" });
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !QApplication::activePopupWidget(); },
        std::chrono::milliseconds(STEP_MILLISECONDS)))
        << "step: Select All chosen and the menu closed";
    TestEnvironment::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), find);
    // All three characters selected shows Select All acted on the field, which kept the focus
    // after the menu closed.
    EXPECT_EQ(find->textCursor().selectedText(), QStringLiteral("abc"));
    DelayedUpdateWorker::saveNow();
    TestEnvironment::drainEvents();
}

TEST_F(XServerKeyTest, CtrlReturnOnAddAddsNoRuleWhereRenameIsOff)
{
    auto* bar = ruleBar->findChild<ButtonCollectionView*>();
    ASSERT_NE(bar, nullptr);
    // Brings the menu actions' enabled states up to date before the keys that could trigger them
    // arrive.
    window->validateMenuItems();
    bar->setFocus(Qt::TabFocusReason);
    // With Rename off, neither Ctrl+Return nor the keypad's Ctrl+Enter on the focused button may
    // add a rule, so the single rule from SetUp stays.
    keysHandled({ "End", "ctrl+Return", "ctrl+KP_Enter" });
    EXPECT_EQ(transformers->count(), 1) << "added";
    // An added rule would have taken the focus.
    bar->setFocus(Qt::TabFocusReason);
    const qsizetype before = transformers->count();
    keysHandled({ "Home", "ctrl+Delete", "shift+BackSpace" });
    EXPECT_EQ(transformers->count(), before) << "deleted";
    // A plain Return on the button reached with End does add one rule, showing that the keys above
    // reached the button.
    keysHandled({ "End", "Return" });
    EXPECT_EQ(transformers->count(), before + 1) << "Return on Add adds";
}

TEST_F(XServerKeyTest, CtrlEnterOfTheKeypadRenamesAndQuickLookKeepsTheRules)
{
    const auto handler = DependencyInjectionRegistry::get<TransformationEventHandler>("test", "test", 0);
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    ASSERT_TRUE(handler && table);
    // The open-folder handler has to exist while the notification is handled; the wait also checks
    // that its open task has ended.
    OpenFolderEventHandler opener;
    const QString folder = makeFolder({ "IMG_1.txt", "IMG_2.txt" });
    AppNotification::OpenFolder::post({ QUrl::fromLocalFile(folder) }, false, FileAction::replace);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return dataSource->count() == 2 && !opener.openFilesTask().isValid(); }));
    Transformer first = Transformer::newTransformer();
    first.type = TransformerType::simple;
    first.properties.simpleFindText = "IMG";
    first.properties.simpleReplaceText = TokenString::string("Pic");
    Transformer second = Transformer::newTransformer();
    second.type = TransformerType::prefix;
    transformers->load({ first, second });
    transformers->selectTransformerAt(0);
    ASSERT_TRUE(settleBackgroundWork());
    TestEnvironment::drainEvents();

    // QuickLook in front: the rule commands' keys do nothing.
    FileTableView* view = table->fileTableView();
    // Selecting the first row with the table focused lets Space open Quick Look on that file.
    view->setFocus(Qt::TabFocusReason);
    view->selectionModel()->setCurrentIndex(view->model()->index(0, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    keys({ "space" });
    ASSERT_TRUE(TestEnvironment::processEventsUntil(
        [&] {
            PreviewWindow* preview = QuickLookController::shared().previewWindow();
            return preview && preview->isVisible() && QApplication::activeWindow() == preview;
        },
        std::chrono::milliseconds(STEP_MILLISECONDS)))
        << "step: Quick Look is shown and active";
    window->validateMenuItems();
    // With the preview window active, these rule command keys must not delete, reorder or add a
    // rule: the count stays 2 and the first rule keeps position 0.
    keysHandled({ "ctrl+shift+Delete", "ctrl+shift+Next", "ctrl+shift+n" });
    ASSERT_EQ(transformers->count(), 2);
    EXPECT_EQ(transformers->list().at(0).id, first.id);
    keys({ "Escape" });
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return QApplication::activeWindow() == window.get(); },
        std::chrono::milliseconds(STEP_MILLISECONDS)))
        << "step: the window is active again after Quick Look";

    // Ctrl+Enter of the keypad renames.
    QWidget* field = findField();
    field->setFocus(Qt::TabFocusReason);
    int changes = 0;
    // The callback fires on each change of the input block: the first change marks the rename run
    // starting, the second its release.
    UserInputBlockObserver input([&](bool) { ++changes; });
    keys({ "ctrl+KP_Enter" });
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return changes >= 1; }, std::chrono::milliseconds(STEP_MILLISECONDS)))
        << "step: the key reached the window and the run began";
    ASSERT_TRUE(TestEnvironment::processEventsUntil(
        [&] {
            // An invalid handle means no task is kept, which the wait treats like a finished one.
            const TaskHandle& run = handler->transformationTask();
            return changes == 2 && (!run.isValid() || run.isFinished());
        },
        std::chrono::milliseconds(STEP_MILLISECONDS)))
        << "step: the run ended";
    ASSERT_TRUE(settleBackgroundWork());
    // Sorted before the comparison so the check does not depend on the order the directory lists
    // its entries in.
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    EXPECT_EQ(names, QStringList({ "Pic_1.txt", "Pic_2.txt" }));
}
