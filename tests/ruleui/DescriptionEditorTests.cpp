// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "NotificationRecorder.h"

#include "core/AppNotification.h"
#include "platform/MainWindowLocator.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationQueue.h"
#include "platform/UndoManager.h"
#include "rules/Transformers.h"
#include "ruleui/DescriptionEditView.h"
#include "ruleui/TransformViewDialogController.h"
#include "uikit/AppStyle.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

enum class Closing { returnKey, binButton, clickOutside, escapeKey };

// Return and Escape go to the description field, which holds focus after present(). The bin is
// clicked directly. The outside click is sent to the view at a point 40 px past its right and
// bottom edges, so it lands outside the view's own rectangle.
void closePopover(DescriptionEditView* view, Closing closing)
{
    switch (closing) {
    case Closing::returnKey:
        QTest::keyClick(view->tooltipTextField(), Qt::Key_Return);
        break;
    case Closing::binButton:
        view->binButton()->click();
        break;
    case Closing::clickOutside:
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() + 40, view->height() + 40));
        break;
    case Closing::escapeKey:
        QTest::keyClick(view->tooltipTextField(), Qt::Key_Escape);
        break;
    }
}

// Shown and given the keyboard, as after the description button's press.
void present(DescriptionEditView* view)
{
    view->show();
    // Focus in the description field marks the popover as ready for typing. The test stops here if
    // focus never arrives, and the drain then lets the events of showing settle before any check.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return view->tooltipTextField()->hasFocus(); }));
    TestEnvironment::drainEvents();
}

TEST(DescriptionEditView, opensWithTheCaretAfterTheDescription)
{
    // A QPointer is used because the view is expected to delete itself once closed. The empty
    // third argument means no handler receives the text.
    QPointer<DescriptionEditView> view = new DescriptionEditView(QStringLiteral("Finds a text."), QStringLiteral("abc"), {});
    present(view);
    EXPECT_EQ(view->tooltipTextField()->text(), QStringLiteral("abc"));
    // A position of 3 is the length of "abc", so the caret sits at the end of the text rather than
    // selecting it.
    EXPECT_EQ(view->tooltipTextField()->cursorPosition(), 3);
    EXPECT_FALSE(view->tooltipTextField()->hasSelectedText());
    EXPECT_EQ(view->helpTextField()->text(), QStringLiteral("Finds a text."));
    view->close();
    TestEnvironment::drainEvents();
    // A QPointer turns null when its object is deleted, so this checks that closing freed the
    // view.
    EXPECT_TRUE(view.isNull()) << "released once closed";
}

TEST(DescriptionEditView, showsTheWholeHelpTextBesideItsButton)
{
    QWidget anchorWindow;
    auto* anchor = new QWidget(&anchorWindow);
    anchor->setGeometry(10, 10, 20, 20);
    anchorWindow.show();
    QString help;
    // Twelve copies of the sentence make the help text long enough to wrap over many lines, so a
    // label sized for only a few lines would cut it.
    for (int i = 0; i < 12; ++i)
        help += QStringLiteral("Replaces the found text with the new text, token by token. ");
    QPointer<DescriptionEditView> view = new DescriptionEditView(help, QString(), {});
    view->presentBeside(anchor);
    TestEnvironment::drainEvents();
    QLabel* label = view->helpTextField();
    // heightForWidth gives the height the wrapped text needs at the label's current width. Any
    // height below that would hide trailing lines.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "no line of the help text is cut";
    view->close();
    TestEnvironment::drainEvents();
}

struct ClosingCase {
    const char* name;
    Closing closing;
    QString handedBack;
};

// Typed text reaches the handler whatever closes the popover, but Escape; the
// bin hands back the empty text.
TEST(DescriptionEditView, closingHandsTheDescriptionToTheHandlerOnce)
{
    // Escape hands back the unchanged "abc", so the handler is still called once. The bin hands
    // back an empty string, not the typed text.
    const QList<ClosingCase> cases {
        { "Return", Closing::returnKey, QStringLiteral("abc new") },
        { "bin", Closing::binButton, QString() },
        { "click outside", Closing::clickOutside, QStringLiteral("abc new") },
        { "Escape", Closing::escapeKey, QStringLiteral("abc") },
    };
    for (const ClosingCase& c : cases) {
        QStringList received;
        QPointer<DescriptionEditView> view = new DescriptionEditView(
            QString(), QStringLiteral("abc"), [&](const QString& text) { received << text; });
        present(view);
        // The caret starts at the end, so the typed text is appended and the field reads "abc
        // new".
        QTest::keyClicks(view->tooltipTextField(), QStringLiteral(" new"));
        closePopover(view, c.closing);
        TestEnvironment::drainEvents();
        // Comparing against a one-element list checks both the text and that the handler ran
        // exactly once.
        EXPECT_EQ(received, QStringList { c.handedBack }) << c.name;
        EXPECT_TRUE(view.isNull()) << c.name;
    }
}

// The popover holds the keyboard: a key of the window's commands closes it,
// with what was typed handed over first, and then reaches its command: a key
// held with Ctrl, and a function key alone. Keys the field takes, and a lone
// modifier, stay in the popover.
TEST(DescriptionEditView, aCommandsKeyHandsOverTheTypingThenReachesTheWindow)
{
    // Each command is named by its key.
    struct Command {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The name is the key sequence's text, for example "Ctrl+S" for Ctrl with S. It serves
        // both as the action's text and as the string recorded when the action fires.
        QString name() const { return QKeySequence(modifiers | key).toString(); }
    };
    const Command commands[] = {
        { Qt::Key_S, Qt::ControlModifier },
        { Qt::Key_F5, Qt::NoModifier },
        { Qt::Key_F12, Qt::NoModifier },
    };
    QWidget window;
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(10, 10, 20, 20);
    QStringList happened;
    for (const Command& command : commands) {
        // Each action is added to the window, so its shortcut applies while that window is active.
        auto* action = new QAction(command.name(), &window);
        action->setShortcut(QKeySequence(command.modifiers | command.key));
        window.addAction(action);
        // The name is captured by value when the connection is made. Each trigger then appends its
        // own command's name to the shared list.
        QObject::connect(action, &QAction::triggered, [&, name = command.name()] { happened << name; });
    }
    window.show();
    window.activateWindow();
    // Shortcuts only fire in the active window, so the test stops if the window never becomes
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (const Command& command : commands) {
        SCOPED_TRACE(command.name().toStdString());
        happened.clear();
        QPointer<DescriptionEditView> view = new DescriptionEditView(
            QString(), QStringLiteral("abc"), [&](const QString& text) { happened << text; }, anchor);
        view->presentBeside(anchor);
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return view->tooltipTextField()->hasFocus(); }));
        QTest::keyClicks(view->tooltipTextField(), QStringLiteral(" new"));
        // A lone Control press, Ctrl+A and Left are all handled by the line edit, so none of them
        // may close the popover or reach the window's actions.
        for (const auto& [key, modifiers] : { std::pair(Qt::Key_Control, Qt::KeyboardModifiers(Qt::ControlModifier)),
                 std::pair(Qt::Key_A, Qt::KeyboardModifiers(Qt::ControlModifier)), std::pair(Qt::Key_Left, Qt::KeyboardModifiers()) })
            QTest::keyClick(view->tooltipTextField(), key, modifiers);
        TestEnvironment::drainEvents();
        ASSERT_TRUE(view && view->isVisible()) << "the field's own keys leave it open";
        EXPECT_TRUE(happened.isEmpty());

        QTest::keyClick(view->tooltipTextField(), command.key, command.modifiers);
        TestEnvironment::drainEvents();
        // For Ctrl+S the expected list is "abc new, Ctrl+S": first the typing, then the command.
        EXPECT_EQ(happened.join(QStringLiteral(", ")).toStdString(), "abc new, " + command.name().toStdString());
        EXPECT_TRUE(view.isNull());
        // If the popover survived the command key, it is closed here so the next command starts
        // without it.
        if (view)
            view->close();
        TestEnvironment::drainEvents();
    }
}

// The share of the icon's pixels in the accent colour: the filled symbol's disc.
double accentShare(const QToolButton* button)
{
    // At 18×18 the icon has 324 pixels, and the share below is taken over all of them.
    const QImage image = button->icon().pixmap(QSize(18, 18)).toImage();
    const QColor accent = AppStyle::accentColor();
    int matching = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when it is nearly opaque (alpha above 200) and each colour channel is
            // within 7 of the accent colour's.
            matching += c.alpha() > 200 && std::abs(c.red() - accent.red()) < 8 && std::abs(c.green() - accent.green()) < 8
                    && std::abs(c.blue() - accent.blue()) < 8
                ? 1
                : 0;
        }
    // For example, 65 matching pixels out of 324 give about 0.2, the threshold the icon test uses.
    return double(matching) / (image.width() * image.height());
}

class DescriptionButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        undoManager.setGroupsByEvent(false);
        // The undo manager is registered before the dialog is built and cleared in TearDown, so no
        // later test sees this fixture's manager.
        MainWindowLocator::setUndoManager(&undoManager);
        dialog = std::make_unique<TransformViewDialogController>(&transformers);
    }
    void TearDown() override
    {
        // Queued notifications are delivered while the fixture still exists, before the undo
        // manager is unregistered.
        TestEnvironment::processEventsUntil([] { return NotificationQueue::defaultQueue().pendingCount() == 0; });
        MainWindowLocator::setUndoManager(nullptr);
    }
    QString addRule(TransformerType type, const std::optional<QString>& description = std::nullopt)
    {
        Transformer rule = Transformer::newTransformer();
        rule.type = type;
        rule.description = description;
        rule.needsInitialSave = false;
        // Inserting at the current count appends the rule after all existing ones.
        transformers.insert(rule, transformers.count());
        return rule.id;
    }
    void select(const QString& id)
    {
        transformers.selectTransformer(id);
        // The update notification is posted by hand so the dialog takes up the newly selected
        // rule.
        NotificationCenter::defaultCenter().post({ NotificationName::transformButtonUpdated });
    }
    DescriptionEditView* openPopover()
    {
        dialog->descriptionButton()->click();
        DescriptionEditView* view = dialog->descriptionEditView();
        // The view is null when no rule is current, in which case there is nothing to present.
        if (view)
            present(view);
        return view;
    }

    Transformers transformers;
    UndoManager undoManager;
    std::unique_ptr<TransformViewDialogController> dialog;
};

TEST_F(DescriptionButton, theIconShowsWhetherTheRuleHasADescription)
{
    select(addRule(TransformerType::prefix));
    EXPECT_EQ(accentShare(dialog->descriptionButton()), 0.0);
    select(addRule(TransformerType::prefix, QStringLiteral("with text")));
    // A rule with a description shows a filled symbol whose disc covers more than a fifth of the
    // icon in the accent colour. A rule without one shows no accent pixels at all.
    EXPECT_GT(accentShare(dialog->descriptionButton()), 0.2);
}

struct EditCase {
    const char* name;
    std::optional<QString> before;
    Closing closing;
    QString typed;
    std::optional<QString> after;
};

TEST_F(DescriptionButton, anEditedDescriptionIsOneUndoableStep)
{
    // Every case's after holds a value, so the isEmpty check below can dereference it. The bin on
    // "old" leaves an empty string rather than no description.
    const QList<EditCase> cases {
        { "new text", std::nullopt, Closing::returnKey, QStringLiteral("Holiday"), QStringLiteral("Holiday") },
        { "bin", QStringLiteral("old"), Closing::binButton, QString(), QString() },
        { "typed, click outside", QStringLiteral("old"), Closing::clickOutside, QStringLiteral(" trip"),
            QStringLiteral("old trip") },
    };
    for (const EditCase& c : cases) {
        const QString id = addRule(TransformerType::suffix, c.before);
        select(id);
        // The undo count is taken before the edit, so the check below proves exactly one step was
        // added.
        const int undoSteps = undoManager.undoCount();
        NotificationRecorder recorder({ NotificationName::transformButtonUpdated });
        DescriptionEditView* view = openPopover();
        ASSERT_NE(view, nullptr) << c.name;
        EXPECT_EQ(view->helpTextField()->text(), transformers.transformer(id)->transformer()->helpText()) << c.name;
        QTest::keyClicks(view->tooltipTextField(), c.typed);
        closePopover(view, c.closing);
        // The save is visible through the update notification, so the test waits for it before
        // reading the rule.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count(NotificationName::transformButtonUpdated) > 0; }))
            << c.name;
        TestEnvironment::drainEvents();
        EXPECT_EQ(transformers.transformer(id)->description, c.after) << c.name;
        EXPECT_EQ(transformers.transformer(id)->type, TransformerType::suffix) << c.name;
        EXPECT_EQ(undoManager.undoCount(), undoSteps + 1) << c.name;
        EXPECT_EQ(undoManager.undoActionName(), QStringLiteral("Update Rename Action")) << c.name;
        EXPECT_EQ(accentShare(dialog->descriptionButton()) > 0, !c.after->isEmpty()) << c.name;

        // Undo must restore the earlier value exactly, including no description for the first
        // case.
        undoManager.undo();
        TestEnvironment::drainEvents();
        EXPECT_EQ(transformers.transformer(id)->description, c.before) << c.name;
    }
}

struct UnchangedCase {
    const char* name;
    std::optional<QString> before;
    // Typed, then taken back with Backspace, before closing.
    QString typedAndErased;
    Closing closing;
};

// A popover closed with the text it showed makes no step, also where the rule
// has no description and the text is empty; what there is to redo stays.
TEST_F(DescriptionButton, anUnchangedDescriptionSavesNothing)
{
    // In these cases the closing text equals the text the popover opened with, counting no
    // description as empty text.
    const QList<UnchangedCase> cases {
        { "same text, click outside", QStringLiteral("same"), QString(), Closing::clickOutside },
        { "same text, Return", QStringLiteral("same"), QString(), Closing::returnKey },
        { "none, Return", std::nullopt, QString(), Closing::returnKey },
        { "none, typed and erased, Return", std::nullopt, QStringLiteral("ab"), Closing::returnKey },
        { "none, bin", std::nullopt, QString(), Closing::binButton },
        { "empty, Return", QString(), QString(), Closing::returnKey },
        { "empty, bin", QString(), QString(), Closing::binButton },
    };
    for (const UnchangedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addRule(TransformerType::prefix, c.before);
        select(id);
        // Saving first stores the editors' defaults for the new rule, so the popover's close has
        // nothing else to save.
        dialog->transformButtonSaveEvent(); // the editors' defaults of the fresh rule
        // A step undone: there is something to redo.
        dialog->enabledSwitch()->click();
        ASSERT_TRUE(transformers.transformer(id)->disabled);
        undoManager.undo();
        TestEnvironment::drainEvents();
        // One redo step now exists. If it is still there after the popover closes and can still be
        // redone, the close added no step of its own.
        ASSERT_EQ(undoManager.redoCount(), 1);
        const int undoSteps = undoManager.undoCount();

        NotificationRecorder recorder({ NotificationName::transformButtonUpdated });
        DescriptionEditView* view = openPopover();
        ASSERT_NE(view, nullptr);
        QTest::keyClicks(view->tooltipTextField(), c.typedAndErased);
        // Backspace is pressed once for each typed character, leaving the field with its opening
        // text.
        for (qsizetype i = 0; i < c.typedAndErased.size(); ++i)
            QTest::keyClick(view->tooltipTextField(), Qt::Key_Backspace);
        closePopover(view, c.closing);
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count(NotificationName::transformButtonUpdated) > 0; }));
        TestEnvironment::drainEvents();
        EXPECT_EQ(transformers.transformer(id)->description, c.before);
        EXPECT_EQ(undoManager.undoCount(), undoSteps);
        EXPECT_EQ(undoManager.redoCount(), 1);
        undoManager.redo();
        TestEnvironment::drainEvents();
        EXPECT_TRUE(transformers.transformer(id)->disabled) << "the step undone before is redone";
    }
}

TEST_F(DescriptionButton, withoutACurrentRuleNoPopoverOpens)
{
    // The fixture adds no rule, so nothing is current when the button is clicked.
    dialog->descriptionButton()->click();
    EXPECT_EQ(dialog->descriptionEditView(), nullptr);
}

// The click that closes the popover may select another rule before the
// description is saved: the text still goes to its own rule, and the other
// rule's settings, now in the editors, stay out of it.
TEST_F(DescriptionButton, aRuleShownBeforeTheSaveKeepsItsOwnSettings)
{
    const QString a = addRule(TransformerType::prefix);
    const QString b = addRule(TransformerType::numbering, QStringLiteral("b's"));
    select(a);
    DescriptionEditView* view = openPopover();
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(view->tooltipTextField(), QStringLiteral("for a"));
    closePopover(view, Closing::returnKey);
    // Rule b is selected without draining events first, so b's settings are already in the editors
    // when a's description is saved.
    select(b);
    TestEnvironment::drainEvents();
    EXPECT_EQ(transformers.transformer(a)->description, QStringLiteral("for a"));
    EXPECT_EQ(transformers.transformer(a)->type, TransformerType::prefix);
    EXPECT_EQ(transformers.transformer(b)->description, QStringLiteral("b's"));
    // The type selector shows b's type, "Numbering", so saving a's description did not overwrite
    // b's settings in the editors.
    EXPECT_EQ(dialog->typeSelector()->currentText(), QStringLiteral("Numbering"));
}

} // namespace
