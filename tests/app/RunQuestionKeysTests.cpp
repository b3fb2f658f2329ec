// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenameRoad.h"
#include "ruleui/TransformViewController.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include <functional>

// The run's question after a file it could not rename, with keys made by
// xdotool through an X server and its window manager, as a quick hand sends
// them: a Ctrl+Return pressed again, or a key pressed before the question
// was up, never answers it. Runs in app_run_question_keys_xvfb.
class RunQuestionKeysTest : public RenameRoadTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("BRACKENFOLD_WINDOW_MANAGER").isEmpty() || QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "runs under xvfb with a window manager, in app_run_question_keys_xvfb";
        RenameRoadTest::SetUp();
    }

    static void xdotool(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(process.waitForFinished(30000)) << arguments.join(' ').toStdString();
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
};

namespace {

// Notes each Shift key press the application receives: the last key sent, so
// the keys before it have been handled.
class ShiftSeen : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift
            && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            ++count;
        return false;
    }
};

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
    const auto ruleBar = DependencyInjectionRegistry::get<TransformViewController>("test", "test", 0);
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    ASSERT_TRUE(ruleBar && table);
    ManualClock clock;
    ruleBar->setClock(&clock);
    const auto restoreClock = qScopeGuard([&] { ruleBar->setClock(nullptr); });
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ShiftSeen shifts;
    qApp->installEventFilter(&shifts);
    const auto removeFilter = qScopeGuard([&] { qApp->removeEventFilter(&shifts); });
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
        // Within the question's own loop, a step a tick: once it has the
        // keyboard, its key and a Shift; once the Shift is in, whether the
        // question is still up, then Abort.
        enum class Stage { waiting, keysSent, done };
        Stage stage = Stage::waiting;
        int shiftsBefore = 0;
        bool upAfterTheKeys = false;
        QPointer<QDialog> question;
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (stage == Stage::waiting) {
                question = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QWidget* focus = QApplication::focusWidget();
                if (!question || !question->isActiveWindow() || !focus || !question->isAncestorOf(focus))
                    return;
                shiftsBefore = shifts.count;
                QStringList keys { QStringLiteral("key") };
                if (!c.whileShown.isEmpty())
                    keys << c.whileShown;
                xdotool(keys << QStringLiteral("shift"));
                stage = Stage::keysSent;
            } else if (stage == Stage::keysSent && shifts.count > shiftsBefore) {
                stage = Stage::done;
                driver.stop();
                upAfterTheKeys = question && question->isVisible();
                if (!upAfterTheKeys)
                    return;
                for (QPushButton* button : question->findChildren<QPushButton*>())
                    if (button->text() == RenameRunAlerts::ABORT)
                        QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        driver.start();
        table->fileTableView()->setFocus(Qt::TabFocusReason);
        int releases = 0;
        UserInputBlockObserver input([&](bool blocked) { releases += blocked ? 0 : 1; });
        xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+Return") });
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
            if (!questions.presented.isEmpty())
                ModalAlertViewController::shared().buttonAction();
            return releases >= 1 && !handler->transformationTask().isValid();
        }));
        driver.stop();
        ASSERT_TRUE(settleBackgroundWork());
        ASSERT_EQ(stage, Stage::done) << "the run asked, and the keys reached the application";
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
