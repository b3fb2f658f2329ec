// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenameRoad.h"
#include "filetable/FileTableView.h"
#include "filetable/TableViewController.h"
#include "ruleui/TransformViewController.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

// The run's question after a file it could not rename, with keys made by
// xdotool through an X server and its window manager, as a quick hand sends
// them: a Ctrl+Return pressed again, a key pressed before the question was
// up, or one held down so that the server repeats it, never answers it; a
// key held down renames once. Runs in app_run_question_keys_xvfb.
class RunQuestionKeysTest : public RenameRoadTest {
protected:
    // What a step waits for at most: only a wait that would never end fails.
    static constexpr int STEP_MILLISECONDS = 60000;

    void SetUp() override
    {
        if (qEnvironmentVariable("BRACKENFOLD_WINDOW_MANAGER").isEmpty() || QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "runs under xvfb with a window manager, in app_run_question_keys_xvfb";
        RenameRoadTest::SetUp();
        ruleBar = DependencyInjectionRegistry::get<TransformViewController>("test", "test", 0);
        table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
        ASSERT_TRUE(ruleBar && table);
        ruleBar->setClock(&clock);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), STEP_MILLISECONDS)) << "step: the window became active";
        qApp->installEventFilter(&seen);
    }
    void TearDown() override
    {
        // Nothing stays held for the next test, whatever failed.
        if (!held.isEmpty())
            xdotool({ QStringLiteral("keyup"), held });
        qApp->removeEventFilter(&seen);
        if (ruleBar)
            ruleBar->setClock(nullptr);
        RenameRoadTest::TearDown();
    }

    static void xdotool(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(process.waitForFinished(30000)) << arguments.join(' ').toStdString();
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    // The file table has the keyboard, as after a click on the list.
    void focusTheTable()
    {
        FileTableView* view = table->fileTableView();
        view->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return view->hasFocus() && window->isActiveWindow(); },
            std::chrono::milliseconds(STEP_MILLISECONDS)))
            << "step: the window is active with the file table focused";
    }
    void pressAndHold(const QString& keys)
    {
        held = keys;
        xdotool({ QStringLiteral("keydown"), keys });
    }
    void letGo()
    {
        xdotool({ QStringLiteral("keyup"), held });
        held.clear();
    }

    // Notes the keys the application receives, each once, as the shortcuts
    // are offered it (a key a shortcut takes reaches no control): each Shift
    // pressed (the last key of a command, so the keys before it have been
    // handled), and each repeat of a key held down, with the window it went to.
    class KeysSeen : public QObject {
    public:
        int shifts = 0;
        int repeats = 0;
        QPointer<QWidget> repeatedIn;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
                return false;
            auto* widget = static_cast<QWidget*>(watched);
            QWidget* focus = QApplication::focusWidget();
            if (focus ? widget != focus : widget != widget->window())
                return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Shift && !key->isAutoRepeat())
                ++shifts;
            if (key->isAutoRepeat() && key->key() != Qt::Key_Shift && key->key() != Qt::Key_Control) {
                ++repeats;
                repeatedIn = widget->window();
            }
            return false;
        }
    };

    ManualClock clock;
    KeysSeen seen;
    QString held;
    std::shared_ptr<TransformViewController> ruleBar;
    std::shared_ptr<TableViewController> table;
};

namespace {

// The steps of a run that asks, driven from within the question's own loop a
// tick at a time. Each waits for what it needs, at most a bound; the first
// that does not come names itself and ends the question with Abort, so that
// a failure never blocks the run.
class QuestionSteps {
public:
    struct Step {
        std::string name;
        std::function<bool()> done;
    };

    // `finish` runs once every step came, while the question is up.
    QuestionSteps(std::vector<Step> steps, std::function<void()> finish, int boundMilliseconds)
        : m_steps(std::move(steps))
        , m_finish(std::move(finish))
        , m_bound(boundMilliseconds)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_clock.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    // The question up now: null once it closed.
    QDialog* question() const { return m_question; }
    bool finished() const { return m_next == m_steps.size(); }
    // The step that did not come, or empty.
    std::string failed() const { return m_failed; }
    // Presses the question's Abort.
    void abort()
    {
        if (!m_question)
            return;
        for (QPushButton* button : m_question->findChildren<QPushButton*>())
            if (button->text() == RenameRunAlerts::ABORT)
                QTest::mouseClick(button, Qt::LeftButton);
    }

private:
    void tick()
    {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            m_question = modal;
        while (m_next < m_steps.size() && m_steps[m_next].done()) {
            ++m_next;
            m_clock.restart();
        }
        if (finished()) {
            m_timer.stop();
            m_finish();
            return;
        }
        if (m_clock.elapsed() > m_bound) {
            m_failed = m_steps[m_next].name;
            m_timer.stop();
            abort();
        }
    }

    std::vector<Step> m_steps;
    std::function<void()> m_finish;
    int m_bound;
    std::size_t m_next = 0;
    std::string m_failed;
    QPointer<QDialog> m_question;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

bool hasTheKeyboard(const QDialog* question)
{
    QWidget* focus = QApplication::focusWidget();
    return question && question->isVisible() && question->isActiveWindow() && focus && question->isAncestorOf(focus);
}

} // namespace

TEST_F(RunQuestionKeysTest, OnlyAKeyPressedForTheQuestionAnswersIt)
{
    struct Case {
        const char* name;
        // Pressed, main thread held, right before the question shows.
        QString beforeShown;
        // Pressed once the question has the keyboard.
        QString whileShown;
        bool answersContinue;
    };
    const Case cases[] = {
        { "Ctrl+Return again while the question shows", {}, "ctrl+Return", false },
        { "Ctrl+Enter on the keypad while the question shows", {}, "ctrl+KP_Enter", false },
        { "Return pressed before the question shows", "Return", {}, false },
        { "Ctrl+Return pressed before the question shows", "ctrl+Return", {}, false },
        // The question's own key, pressed for it.
        { "Return while the question shows", {}, "Return", true },
    };
    transformers->load({ prefixRule(QStringLiteral("x_")) });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList names;
        QString folder;
        ASSERT_NO_FATAL_FAILURE(openFilesWhoseSecondGoesAwayAfterThePreview(names, folder));
        ASSERT_TRUE(ruleBar->renameButton()->isEnabled());

        DialogQuestions questions;
        if (!c.beforeShown.isEmpty())
            questions.beforeShowing = [&] { xdotool({ QStringLiteral("key"), c.beforeShown }); };
        AlertPresenter::setCurrent(&questions);
        const auto restorePresenter = qScopeGuard([&] { AlertPresenter::setCurrent(&presenter); });
        int shiftsBefore = 0;
        bool upAfterTheKeys = false;
        QuestionSteps steps(
            {
                { "the question showed and took the keyboard",
                    [&] {
                        QDialog* question = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                        if (!hasTheKeyboard(question))
                            return false;
                        // Its key, then a Shift: once the Shift is in, the key before it is handled.
                        shiftsBefore = seen.shifts;
                        QStringList keys { QStringLiteral("key") };
                        if (!c.whileShown.isEmpty())
                            keys << c.whileShown;
                        xdotool(keys << QStringLiteral("shift"));
                        return true;
                    } },
                { "the keys sent to the question reached the application",
                    [&] { return seen.shifts > shiftsBefore; } },
            },
            [&] {
                upAfterTheKeys = steps.question() && steps.question()->isVisible();
                steps.abort();
            },
            STEP_MILLISECONDS);
        ASSERT_NO_FATAL_FAILURE(focusTheTable());
        int holds = 0;
        int releases = 0;
        UserInputBlockObserver input([&](bool blocked) { ++(blocked ? holds : releases); });
        steps.start();
        xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+Return") });
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return holds >= 1; }, std::chrono::milliseconds(STEP_MILLISECONDS)))
            << "step: the Ctrl+Return reached the window and the run began";
        ASSERT_TRUE(TestEnvironment::processEventsUntil(
            [&] {
                if (!questions.presented.isEmpty())
                    ModalAlertViewController::shared().buttonAction();
                return releases >= 1 && !handler->transformationTask().isValid();
            },
            std::chrono::milliseconds(STEP_MILLISECONDS)))
            << "step: the run ended";
        steps.stop();
        ASSERT_TRUE(settleBackgroundWork());
        ASSERT_EQ(steps.failed(), "") << "this step did not come";
        EXPECT_EQ(upAfterTheKeys, !c.answersContinue);
        QStringList expected { "x_a01.txt" };
        for (int i = 3; i <= 22; ++i)
            expected << (c.answersContinue ? "x_" : "") + names.at(i - 1);
        expected.sort();
        EXPECT_EQ(entries(folder).join(' ').toStdString(), expected.join(' ').toStdString());
        // The next press is a new intention.
        clock.advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    }
}

// A key held down: the server repeats it until it is let go. The press
// renames once, whatever repeats after the run; the repeats reach the
// question the run asks and never answer it.
TEST_F(RunQuestionKeysTest, AHeldKeyRenamesOnceAndAnswersNoQuestion)
{
    // Repeats seen before a held key is let go: enough that a run could
    // have started again or the question been answered.
    constexpr int REPEATS = 8;
    transformers->load({ prefixRule(QStringLiteral("QP")) });
    struct Case {
        const char* name;
        QString keys;
    };
    const Case heldKeys[] = {
        { "Ctrl+Return", "ctrl+Return" },
        { "Ctrl+Enter of the keypad", "ctrl+KP_Enter" },
    };
    for (const Case& c : heldKeys) {
        SCOPED_TRACE(std::string(c.name) + ", a run that renames");
        const QString folder = makeFolder({ "a1.txt" });
        ASSERT_NO_FATAL_FAILURE(open(folder, 1));
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return newNames().value(0) == "QPa1.txt"; }));
        ASSERT_TRUE(settleBackgroundWork());
        ASSERT_NO_FATAL_FAILURE(focusTheTable());
        int holds = 0;
        int releases = 0;
        UserInputBlockObserver input([&](bool blocked) { ++(blocked ? holds : releases); });
        pressAndHold(c.keys);
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return holds >= 1; }, std::chrono::milliseconds(STEP_MILLISECONDS)))
            << "step: the press reached the window and the run began";
        ASSERT_TRUE(TestEnvironment::processEventsUntil(
            [&] { return releases >= 1 && !handler->transformationTask().isValid(); },
            std::chrono::milliseconds(STEP_MILLISECONDS)))
            << "step: the run ended";
        ASSERT_TRUE(settleBackgroundWork());
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return newNames().value(0) == "QPQPa1.txt"; }))
            << "step: the list shows the renamed file";
        // A second press now would be a new intention.
        clock.advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
        ASSERT_TRUE(ruleBar->renameButton()->isEnabled());
        const int repeatsBefore = seen.repeats;
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return seen.repeats >= repeatsBefore + REPEATS; },
            std::chrono::milliseconds(STEP_MILLISECONDS)))
            << "step: the X server repeats the held key (its key repeat is off?)";
        ASSERT_NO_FATAL_FAILURE(letGo());
        ASSERT_TRUE(settleBackgroundWork());
        EXPECT_EQ(holds, 1) << "runs started";
        EXPECT_EQ(entries(folder), QStringList { "QPa1.txt" });
        clock.advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    }

    transformers->load({ prefixRule(QStringLiteral("x_")) });
    const Case overTheQuestion[] = {
        { "Ctrl+Return", "ctrl+Return" },
        { "Ctrl+Enter of the keypad", "ctrl+KP_Enter" },
        // Ctrl let go while the question shows: Return alone repeats on.
        { "Ctrl+Return, then Ctrl let go", "ctrl+Return" },
    };
    for (const Case& c : overTheQuestion) {
        SCOPED_TRACE(std::string(c.name) + ", held over the question");
        const bool ctrlLetGo = std::string(c.name).find("let go") != std::string::npos;
        QStringList names;
        QString folder;
        ASSERT_NO_FATAL_FAILURE(openFilesWhoseSecondGoesAwayAfterThePreview(names, folder));
        DialogQuestions questions;
        AlertPresenter::setCurrent(&questions);
        const auto restorePresenter = qScopeGuard([&] { AlertPresenter::setCurrent(&presenter); });
        int repeatsBefore = 0;
        bool upAfterTheRepeats = false;
        QuestionSteps steps(
            {
                { "the question showed and took the keyboard",
                    [&] {
                        if (!hasTheKeyboard(qobject_cast<QDialog*>(QApplication::activeModalWidget())))
                            return false;
                        if (ctrlLetGo)
                            xdotool({ QStringLiteral("keyup"), QStringLiteral("ctrl") });
                        repeatsBefore = seen.repeats;
                        return true;
                    } },
                { "the X server repeats the held key into the question",
                    [&] {
                        const QDialog* question = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                        return !question || !question->isVisible()
                            || (seen.repeats >= repeatsBefore + REPEATS && seen.repeatedIn.data() == question);
                    } },
            },
            [&] {
                upAfterTheRepeats = steps.question() && steps.question()->isVisible();
                letGo();
                steps.abort();
            },
            STEP_MILLISECONDS);
        ASSERT_NO_FATAL_FAILURE(focusTheTable());
        int holds = 0;
        int releases = 0;
        UserInputBlockObserver input([&](bool blocked) { ++(blocked ? holds : releases); });
        steps.start();
        pressAndHold(c.keys);
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return holds >= 1; }, std::chrono::milliseconds(STEP_MILLISECONDS)))
            << "step: the press reached the window and the run began";
        ASSERT_TRUE(TestEnvironment::processEventsUntil(
            [&] {
                if (!questions.presented.isEmpty())
                    ModalAlertViewController::shared().buttonAction();
                return releases >= 1 && !handler->transformationTask().isValid();
            },
            std::chrono::milliseconds(STEP_MILLISECONDS)))
            << "step: the run ended";
        steps.stop();
        if (!held.isEmpty())
            ASSERT_NO_FATAL_FAILURE(letGo());
        ASSERT_TRUE(settleBackgroundWork());
        ASSERT_EQ(steps.failed(), "") << "this step did not come";
        EXPECT_TRUE(upAfterTheRepeats) << "a repeat answered the question";
        EXPECT_EQ(holds, 1) << "runs started";
        QStringList expected { "x_a01.txt" };
        for (int i = 3; i <= 22; ++i)
            expected << names.at(i - 1);
        expected.sort();
        EXPECT_EQ(entries(folder).join(' ').toStdString(), expected.join(' ').toStdString());
        clock.advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    }
}
