// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedAlertPresenter.h"
#include "NotificationRecorder.h"
#include "TestEnvironment.h"
#include "core/AppNotification.h"
#include "platform/NotificationQueue.h"
#include "uikit/Alert.h"
#include "uikit/ModalIdleCondition.h"
#include "uikit/AlertPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Runs `answer` on the modal alert once it is up. Whatever `answer` asserted,
// an alert still open afterwards is closed, so a failure never blocks the run.
void onModalAlert(std::function<void(QWidget& dialog)> answer)
{
    // The answer waits on a zero-delay timer because the caller goes on to start an alert whose
    // modal loop blocks. The timer fires once that loop handles events, so `answer` sees the
    // dialog while it is up.
    QTimer::singleShot(0, [answer] {
        QWidget* dialog = QApplication::activeModalWidget();
        // The assertions run inside a lambda that is called at once, because a failing ASSERT_*
        // returns from the function it is in. That return leaves only the inner lambda, so the
        // cleanup below still runs and the modal loop still ends.
        [&] {
            ASSERT_NE(dialog, nullptr);
            answer(*dialog);
        }();
        // The dialog is rejected only if it is still the active modal widget seen at the start.
        // One that `answer` already closed is left alone, and so is a different modal that has
        // taken its place.
        if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()); open && open == dialog)
            open->reject();
    });
}
// With answers counted from 1000 in button order, Append, Replace and Cancel answer 1000, 1001 and
// 1002.
const QStringList OPEN_QUESTION { "Append", "Replace", "Cancel" };
}

// The scripted presenter answers with a button index and shows nothing. Because `response` is
// checked right after the call, the handler must run before Alert::warning returns.
TEST(Alert, PressedButtonIsReportedFromOneThousandInOrder)
{
    ScriptedAlertPresenter presenter;
    for (int pressed : { 0, 1, 2 }) {
        presenter.answer = pressed;
        int response = 0;
        Alert::warning("Brackenfold already has some opened files", "Do you want to replace or append the files?",
            OPEN_QUESTION, [&](Alert::ModalResponse r) { response = r; });
        EXPECT_EQ(response, 1000 + pressed);
    }
    // All three calls are recorded. Only the last is inspected, since the three were made with the
    // same texts. The key equivalents are the buttons' lowercased first letters: Append gives a,
    // Replace r, Cancel c.
    ASSERT_EQ(presenter.requests.size(), 3u);
    const AlertRequest& request = presenter.requests.back();
    EXPECT_EQ(request.messageText, "Brackenfold already has some opened files");
    EXPECT_EQ(request.informativeText, "Do you want to replace or append the files?");
    EXPECT_EQ(request.style, AlertStyle::warning);
    EXPECT_EQ(request.buttons, OPEN_QUESTION);
    EXPECT_EQ(request.keyEquivalents, QStringList({ "a", "r", "c" }));
}

TEST(Alert, WithoutButtonsTheDefaultButtonAnswersOneThousand)
{
    ScriptedAlertPresenter presenter;
    int response = 0;
    // An empty button list still gets an answer: 1000, the value of a first button.
    Alert::warning("Message", "Informative", {}, [&](Alert::ModalResponse r) { response = r; });
    EXPECT_EQ(response, 1000);
    ASSERT_EQ(presenter.requests.size(), 1u);
    EXPECT_TRUE(presenter.requests[0].buttons.isEmpty());
}

TEST(Alert, ClosedWithoutAButtonCountsAsTheLastButton)
{
    ScriptedAlertPresenter presenter;
    // NO_BUTTON stands for a close without a button.
    presenter.answer = AlertPresenter::NO_BUTTON;
    int response = 0;
    Alert::warning("Message", "Informative", OPEN_QUESTION, [&](Alert::ModalResponse r) { response = r; });
    // With three buttons, the last is index 2, so 1000 + 2 = 1002. Compare the checkbox alert at
    // 319, which reports NO_BUTTON itself.
    EXPECT_EQ(response, 1002);
}

TEST(Alert, KeyEquivalentIsTheLowerCasedFirstCharacter)
{
    struct Case {
        QString title;
        QString key;
    };
    // An empty title gives an empty key. A non-ASCII capital is lowercased. A character outside
    // the Basic Multilingual Plane must be kept whole as both of its UTF-16 units, not cut after
    // the first.
    const Case cases[] = {
        { "Replace", "r" },
        { "append", "a" },
        { "", "" },
        { QString::fromUtf8("Ärger"), QString::fromUtf8("ä") },
        { QString::fromUtf8("\U0001D400bc"), QString::fromUtf8("\U0001D400") }, // one character of two UTF-16 units
    };
    for (const Case& c : cases)
        EXPECT_EQ(Alert::keyEquivalent(c.title), c.key) << c.title.toStdString();
}

TEST(Alert, FireAndForgetAlertsReturnAtOnceAndShowOnTheMainThread)
{
    ScriptedAlertPresenter presenter;
    // A fire-and-forget alert called off the main thread only queues its request. join makes both
    // calls finish before anything is checked, which shows they never waited for an answer.
    std::thread worker([] {
        Alert::warning("Unable to open all files", "/restricted: Path is restricted");
        Alert::info("Download completed successfully.",
            "The application will now close to allow installation to proceed.");
    });
    worker.join();
    // Nothing has been presented yet, so the requests are still queued for the main thread.
    // Handling events delivers both, in the order they were posted.
    EXPECT_TRUE(presenter.requests.empty());
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return presenter.requests.size() == 2; }));
    EXPECT_EQ(presenter.requests[0].style, AlertStyle::warning);
    EXPECT_EQ(presenter.requests[0].messageText, "Unable to open all files");
    EXPECT_EQ(presenter.requests[1].style, AlertStyle::informational);
    EXPECT_TRUE(presenter.requests[1].buttons.isEmpty());
}

// The dialog presenter runs a real modal loop; a timer inside it inspects the
// dialog and presses a button.
TEST(DialogAlertPresenter, ShowsTextsAsPlainTextAndAnswersThePressedButton)
{
    // These are filled inside the modal loop and checked after Alert::warning returns.
    QStringList labelTexts;
    QList<Qt::TextFormat> formats;
    QString replaceShortcut;
    bool queueBlocked = false;
    onModalAlert([&](QWidget& dialog) {
        // Whether the notification queue reports a modal while the dialog is up. It must be true
        // here and false again afterwards, at 248.
        queueBlocked = NotificationQueue::defaultQueue().isInModal();
        for (auto* label : dialog.findChildren<QLabel*>()) {
            // A label that holds a pixmap is the icon, so only text labels are collected.
            if (label->pixmap().isNull()) {
                labelTexts << label->text();
                formats << label->textFormat();
            }
        }
        for (auto* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == "Replace") {
                // The shortcut is read before the click, since the click ends the dialog. "R" is
                // how the key equivalent "r" shows as the button's shortcut.
                replaceShortcut = button->shortcut().toString();
                button->click();
            }
        }
    });
    int response = 0;
    // The texts contain markup. They must reach labels whose format is PlainText, so the tags show
    // literally and the link is not live.
    Alert::warning("<b>Unsigned</b> text", "<a href=\"x\">link</a>", { "Append", "Replace", "Cancel" },
        [&](Alert::ModalResponse r) { response = r; });
    // Replace is the second button: 1000 + 1.
    EXPECT_EQ(response, 1001);
    EXPECT_EQ(replaceShortcut, "R");
    EXPECT_TRUE(queueBlocked);
    EXPECT_FALSE(NotificationQueue::defaultQueue().isInModal());
    EXPECT_TRUE(labelTexts.contains("<b>Unsigned</b> text"));
    EXPECT_TRUE(labelTexts.contains("<a href=\"x\">link</a>"));
    for (Qt::TextFormat format : formats)
        EXPECT_EQ(format, Qt::PlainText);
}

// The checkbox is unticked at first; its state comes back with the button.
TEST(DialogAlertPresenter, AnswersTheCheckboxWithThePressedButton)
{
    // The test runs with and without ticking the box. Before each call, `checked` is set to the
    // opposite of `tick`, so a handler that never reports the box fails at 281.
    for (const bool tick : { true, false }) {
        SCOPED_TRACE(tick);
        bool startedUnticked = false;
        onModalAlert([&](QWidget& dialog) {
            auto* checkbox = dialog.findChild<QCheckBox*>();
            ASSERT_NE(checkbox, nullptr);
            EXPECT_EQ(checkbox->text(), "Do not ask again");
            // The state is recorded before any click, to prove the box starts unticked.
            startedUnticked = !checkbox->isChecked();
            if (tick)
                checkbox->click();
            for (auto* button : dialog.findChildren<QPushButton*>())
                if (button->text() == "Continue")
                    button->click();
        });
        int response = 0;
        bool checked = !tick;
        Alert::warning("Message", "Informative", { "Continue", "Abort" }, "Do not ask again",
            [&](Alert::ModalResponse r, bool c) {
                response = r;
                checked = c;
            });
        EXPECT_TRUE(startedUnticked);
        // Continue is the first button, so it answers 1000.
        EXPECT_EQ(response, 1000);
        EXPECT_EQ(checked, tick);
    }
}

// Escape or the window's close button leaves the question unanswered: the
// alert with a checkbox says so instead of taking its last button.
TEST(DialogAlertPresenter, ACheckboxAlertClosedWithoutAButtonAnswersNoButton)
{
    // Each case has a trace label, whether to tick the box first, and how to close the dialog
    // without pressing a button.
    struct Case {
        const char* label;
        bool tick;
        std::function<void(QDialog&)> close;
    };
    const Case cases[] = {
        { "Escape", false, [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); } },
        { "Escape, ticked", true, [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); } },
        { "close button", false, [](QDialog& dialog) { dialog.close(); } },
        { "close button, ticked", true, [](QDialog& dialog) { dialog.close(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        bool closed = false;
        onModalAlert([&](QWidget& widget) {
            auto* dialog = qobject_cast<QDialog*>(&widget);
            ASSERT_NE(dialog, nullptr);
            if (c.tick)
                dialog->findChild<QCheckBox*>()->click();
            c.close(*dialog);
            // Records that the close action hid the dialog at once.
            closed = !dialog->isVisible();
        });
        // -1 is not a value any answer can take, so a response that is never set fails at 319.
        int response = -1;
        bool checked = !c.tick;
        Alert::warning("Message", "Informative", { "Continue", "Abort" }, "Do not ask again",
            [&](Alert::ModalResponse r, bool ch) {
                response = r;
                checked = ch;
            });
        EXPECT_TRUE(closed);
        // Unlike the scripted case at 182, a checkbox alert closed without a button reports
        // NO_BUTTON, not its last button. The box's state still comes back.
        EXPECT_EQ(response, Alert::NO_BUTTON);
        EXPECT_EQ(checked, c.tick);
    }
}

TEST(DialogAlertPresenter, ShowsNoCheckboxWithoutATitle)
{
    // Starts true, so the expectation passes only if the callback saw no checkbox.
    bool hadCheckbox = true;
    onModalAlert([&](QWidget& dialog) {
        hadCheckbox = dialog.findChild<QCheckBox*>() != nullptr;
        // With the single OK button, the first push button found is the one that ends the modal
        // loop.
        auto* button = dialog.findChild<QPushButton*>();
        ASSERT_NE(button, nullptr);
        button->click();
    });
    Alert::warning("Message", "Informative", { "OK" }, [](Alert::ModalResponse) { });
    EXPECT_FALSE(hadCheckbox);
}

// A notice is up when the call returns on the main thread and holds nothing
// back: no modal loop, queued notifications are delivered, the window beneath
// takes input; its button closes it.
TEST(DialogAlertPresenter, ANoticeBlocksNeitherTheWindowNorTheQueue)
{
    // Installs the condition that isEventLoopIdle reads at 358 to show that no modal loop is
    // running.
    ModalIdleCondition::install();
    QWidget window;
    window.show();
    window.activateWindow();
    const QString message = "The network was unavailable or a network error occurred. (2)";
    Alert::notice(message, "The new names in the list are shown without GPS Address information.");

    QDialog* notice = nullptr;
    // The notice is found by its accessible name, which equals the message. No events are handled
    // between the call and this search, so Alert::notice must show the notice itself before
    // returning.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible() && dialog->accessibleName() == message)
            notice = dialog;
    }
    ASSERT_NE(notice, nullptr) << "shown before the call returned";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(notice->isModal());
    EXPECT_TRUE(window.isEnabled());
    EXPECT_TRUE(ModalIdleCondition::isEventLoopIdle());
    QStringList texts;
    for (auto* label : notice->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("The new names in the list are shown without GPS Address information."));

    // A notification posted while the notice is up must still be delivered, which shows the queue
    // is not held back.
    NotificationRecorder recorder({ NotificationName::dataSourceUpdated });
    AppNotification::post(NotificationName::dataSourceUpdated);
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count(NotificationName::dataSourceUpdated) == 1; }))
        << "the table's update goes on while the notice is up";

    // A QPointer becomes null once the dialog object is deleted. Its null state at 374 therefore
    // means the notice was destroyed, not only hidden.
    QPointer<QDialog> open = notice;
    auto* ok = notice->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    ok->click();
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return open.isNull(); })) << "closed and gone";
}

// What a run said while it went gives way to what it says at its end.
TEST(DialogAlertPresenter, ANewNoticeTakesThePlaceOfOneStillUp)
{
    // Collects the descriptions of the visible non-modal dialogs. The notice's informative text is
    // expected as its accessible description.
    const auto shownNotices = [] {
        QStringList shown;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible() && !dialog->isModal())
                shown << dialog->accessibleDescription();
        }
        return shown;
    };
    QWidget window;
    window.show();
    Alert::notice("GPS Address retrieval timed out. (error code 99)", "The rest of the files will be renamed without GPS Address information.");
    // The first notice shows at once, with no events handled.
    EXPECT_EQ(shownNotices(), QStringList { "The rest of the files will be renamed without GPS Address information." });
    Alert::notice("GPS Address retrieval timed out. (error code 99)", "Renaming was stopped. No file was renamed.");
    // Both notices share one message, so only their descriptions tell them apart. Once events are
    // handled, only the newer one may still be shown.
    EXPECT_TRUE(TestEnvironment::processEventsUntil(
        [&] { return shownNotices() == QStringList { "Renaming was stopped. No file was renamed." }; }))
        << shownNotices().join(" / ").toStdString();
    // Closes whatever is still up, so later tests do not find this notice among the top-level
    // widgets.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
            dialog->close();
    }
}

TEST(Alert, ANoticeFromAWorkerFollowsOnTheMainThread)
{
    ScriptedAlertPresenter presenter;
    std::thread worker([] { Alert::notice("Message", "Informative"); });
    worker.join();
    // Right after join nothing is presented: a notice from a worker only queues. It reaches the
    // notice path, not the modal request path.
    EXPECT_TRUE(presenter.notices.empty());
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return presenter.notices.size() == 1; }));
    EXPECT_EQ(presenter.notices[0].messageText, "Message");
    EXPECT_EQ(presenter.notices[0].informativeText, "Informative");
    EXPECT_TRUE(presenter.requests.empty()) << "no modal alert";
}

// However many items its lists hold, the alert fits the screen with its button
// on it, and each list scrolls through all of its items.
TEST(DialogAlertPresenter, LongListsScrollAndTheAlertFitsTheScreen)
{
    QStringList paths;
    // The 300 paths are zero-padded to three digits, read-only-000 through read-only-299.
    for (int i = 0; i < 300; ++i)
        paths << QStringLiteral("/home/u/photos/read-only-%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    AlertRequest request { "Unable to open all files", "Files in the following folders are restricted for renaming:\n\n "
                                                       "Path is restricted: 300 items\nPath is read only: 300 items\n"
                                                       "Volume is read only: 300 items\nNot accessible: 2 items" };
    // Three lists of 300 items and one of 2. The order here is the order expected at 447.
    request.lists = { { "Path is restricted", paths }, { "Path is read only", paths }, { "Volume is read only", paths },
        { "Not accessible", { "/home/u/a", "/home/u/b" } } };
    QRect available;
    QRect frame;
    QRect button;
    QList<int> listCounts;
    bool scrolls = false;
    onModalAlert([&](QWidget& dialog) {
        available = dialog.screen()->availableGeometry();
        frame = dialog.frameGeometry();
        auto* ok = dialog.findChild<QPushButton*>();
        ASSERT_NE(ok, nullptr);
        // The button's rectangle in screen coordinates is its offset inside the dialog plus the
        // dialog's top-left. That lets it be compared with the screen's available geometry.
        button = QRect(ok->mapTo(&dialog, QPoint(0, 0)) + dialog.geometry().topLeft(), ok->size());
        for (const QListWidget* list : dialog.findChildren<QListWidget*>()) {
            listCounts << list->count();
            // Only the 300-item lists are checked for scrolling. A vertical scroll bar maximum
            // above zero means the items outgrow the visible area.
            if (list->count() == 300)
                scrolls = scrolls || list->verticalScrollBar()->maximum() > 0;
        }
    });
    // The presenter is run directly with the prepared request, not through Alert. The timer set up
    // above still answers it.
    DialogAlertPresenter().runAlert(request);
    ASSERT_FALSE(available.isEmpty());
    EXPECT_LE(frame.height(), available.height());
    EXPECT_TRUE(available.contains(button)) << "button at " << button.y() << ", screen height " << available.height();
    EXPECT_EQ(listCounts, (QList<int> { 300, 300, 300, 2 }));
    EXPECT_TRUE(scrolls);
}

// Texts taller than the screen, not only long lists, leave an alert that fits
// on it with its button; a word wider than the screen does not widen it.
TEST(DialogAlertPresenter, AnAlertWhoseTextsOutgrowTheScreenFitsOnIt)
{
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("Line %1 of a report that is longer than any screen").arg(i);
    // 400 lines make the text taller than the screen. A 4000-character word with no break point
    // tests the width.
    const QString unbroken(4000, QLatin1Char('x'));
    AlertRequest request { "A long report", lines.join('\n') + '\n' + unbroken };
    QRect available;
    QRect frame;
    QSize hint;
    QRect button;
    Qt::FocusPolicy textFocus = Qt::NoFocus;
    onModalAlert([&](QWidget& dialog) {
        available = dialog.screen()->availableGeometry();
        frame = dialog.frameGeometry();
        // The size hint shows the content's natural height exceeds the screen (checked at 480). So
        // the fit at 481 comes from the layout limiting the dialog, not from short content.
        hint = dialog.sizeHint();
        auto* ok = dialog.findChild<QPushButton*>();
        ASSERT_NE(ok, nullptr);
        button = QRect(ok->mapTo(&dialog, QPoint(0, 0)) + dialog.geometry().topLeft(), ok->size());
        auto* scroller = dialog.findChild<QScrollArea*>();
        ASSERT_NE(scroller, nullptr);
        textFocus = scroller->focusPolicy();
    });
    DialogAlertPresenter().runAlert(request);
    // The keys reach a text that scrolls: it takes a Tab stop.
    EXPECT_EQ(textFocus, Qt::TabFocus);
    ASSERT_FALSE(available.isEmpty());
    ASSERT_GT(hint.height(), available.height()) << "the texts alone outgrow the screen";
    EXPECT_LE(frame.height(), available.height());
    EXPECT_LE(frame.width(), available.width());
    EXPECT_TRUE(available.contains(button)) << "button at " << button.y() << ", screen height " << available.height();
}

// A text that fits takes no Tab stop: Tab goes from button to button.
TEST(DialogAlertPresenter, AShortTextTakesNoTabStop)
{
    // Starts at the opposite of the expected policy, so the scroll area must actually set NoFocus.
    Qt::FocusPolicy textFocus = Qt::TabFocus;
    onModalAlert([&](QWidget& dialog) {
        auto* scroller = dialog.findChild<QScrollArea*>();
        ASSERT_NE(scroller, nullptr);
        textFocus = scroller->focusPolicy();
    });
    DialogAlertPresenter().runAlert(AlertRequest { "Done", "Two files were renamed." });
    EXPECT_EQ(textFocus, Qt::NoFocus);
}

// Only a key pressed for the question answers it: the repeats of a key held
// down since before it showed (Return, Enter, Escape, its buttons' letters)
// and Return or Enter with a modifier (the window's commands) leave it up,
// whichever control has the focus. A repeat is known also where the toolkit
// did not mark it: a press at the very time of its key's release. A fresh
// Return still presses the default.
TEST(DialogAlertPresenter, NoRepeatOfAHeldKeyNorACommandKeyAnswersTheQuestion)
{
    enum class Focus { firstButton, checkbox };
    enum class Sent { press, markedRepeat, unmarkedRepeat };
    // `sent` picks a fresh press, a press the toolkit marks as a repeat, or an unmarked repeat.
    // `focus` picks which control receives the key. `expected` is the response the alert should
    // report.
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        Sent sent;
        Focus focus;
        int expected;
    };
    // Continue answers FIRST_BUTTON and Abort the next value.
    const int continueButton = Alert::FIRST_BUTTON;
    const int abortButton = Alert::FIRST_BUTTON + 1;
    // Every repeat and modifier case expects Abort. That result means the key left the dialog up
    // and the test then clicked Abort. Only the three fresh presses at the end answer directly.
    const Case cases[] = {
        { "Return repeated, on Continue", Qt::Key_Return, Qt::NoModifier, "\r", Sent::markedRepeat, Focus::firstButton, abortButton },
        { "Return repeated, on the checkbox", Qt::Key_Return, Qt::NoModifier, "\r", Sent::markedRepeat, Focus::checkbox, abortButton },
        { "keypad Enter repeated, on the checkbox", Qt::Key_Enter, Qt::KeypadModifier, "\r", Sent::markedRepeat, Focus::checkbox,
            abortButton },
        { "Ctrl+Return repeated, on Continue", Qt::Key_Return, Qt::ControlModifier, {}, Sent::markedRepeat, Focus::firstButton,
            abortButton },
        { "Ctrl+Enter of the keypad, on the checkbox", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, {},
            Sent::press, Focus::checkbox, abortButton },
        { "Ctrl+Enter of the keypad repeated, on the checkbox", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier,
            {}, Sent::markedRepeat, Focus::checkbox, abortButton },
        { "Return repeated, not marked so, on Continue", Qt::Key_Return, Qt::NoModifier, "\r", Sent::unmarkedRepeat,
            Focus::firstButton, abortButton },
        { "Escape repeated, not marked so", Qt::Key_Escape, Qt::NoModifier, "\x1b", Sent::unmarkedRepeat,
            Focus::firstButton, abortButton },
        { "Escape repeated", Qt::Key_Escape, Qt::NoModifier, "\x1b", Sent::markedRepeat, Focus::firstButton, abortButton },
        { "Continue's letter repeated", Qt::Key_C, Qt::NoModifier, "c", Sent::markedRepeat, Focus::checkbox, abortButton },
        // Pressed for the question.
        { "Return", Qt::Key_Return, Qt::NoModifier, "\r", Sent::press, Focus::firstButton, continueButton },
        { "keypad Enter, on the checkbox", Qt::Key_Enter, Qt::KeypadModifier, "\r", Sent::press, Focus::checkbox,
            continueButton },
        { "Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", Sent::press, Focus::firstButton, Alert::NO_BUTTON },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onModalAlert([&](QWidget& dialog) {
            // The focus goes either to the checkbox or to the first push button found.
            QWidget* focus = c.focus == Focus::checkbox ? static_cast<QWidget*>(dialog.findChild<QCheckBox*>())
                                                        : static_cast<QWidget*>(dialog.findChild<QPushButton*>());
            ASSERT_NE(focus, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            focus->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), focus);
            // An unmarked repeat is a release followed by a press of the same key with the same
            // timestamp and no autorepeat flag. The alert must recognise the repeat from the
            // matching timestamps alone.
            if (c.sent == Sent::unmarkedRepeat) {
                // The window system's release and press of a held key, at one time.
                QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, 36, 0, 0, c.text);
                release.setTimestamp(424242);
                QApplication::sendEvent(focus, &release);
                QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, 36, 0, 0, c.text);
                press.setTimestamp(424242);
                QApplication::sendEvent(focus, &press);
            } else {
                // As the window system gives it: spontaneous, offered to the shortcuts first.
                QTest::simulateEvent(focus, true, c.key, c.modifiers, c.text, c.sent == Sent::markedRepeat);
                // The release is sent only if the dialog is still visible, since a press that
                // answered has already ended the dialog.
                if (dialog.isVisible())
                    QTest::simulateEvent(focus, false, c.key, c.modifiers, c.text, c.sent == Sent::markedRepeat);
            }
            // A key that answered leaves nothing to do. Otherwise, clicking Abort ends the loop
            // with abortButton, the result the ignored keys expect.
            if (!dialog.isVisible())
                return;
            for (auto* button : dialog.findChildren<QPushButton*>())
                if (button->text() == "Abort")
                    button->click();
        });
        int response = 0;
        Alert::warning("Message", "Informative", { "Continue", "Abort" }, "Do not ask again",
            [&](Alert::ModalResponse r, bool) { response = r; });
        EXPECT_EQ(response, c.expected);
    }
}
