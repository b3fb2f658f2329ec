// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "core/DelayedUpdateWorker.h"
#include "core/Preference.h"
#include "platform/Clock.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationQueue.h"
#include "rules/Recipe.h"
#include "rules/Transformers.h"
#include "ruleui/DescriptionEditView.h"
#include "ruleui/TransformViewDialogController.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

namespace {

// The text typed into the popover; onDisk looks for its UTF-8 bytes in the recipe file, and
// description compares the rule's stored text with it.
const QString TYPED = QStringLiteral("Memo files of 2024, keep");
// The exact text the scripted alert must receive when a close or quit meets unsaved changes; the
// recipe file openRecipe writes is doc.recipe.
const std::string QUESTION = "Do you want to save the changes made to the recipe “doc”?";

} // namespace

// The rule's description popover closed as a user closes it on a desktop:
// keys and clicks go through an X server and its window manager (the window's
// close button is the manager's), so the popover holds the pointer and the
// keyboard as it does for a user. Runs in app_description_popover_xvfb.
class DescriptionPopoverTest : public AppTest {
protected:
    void SetUp() override
    {
        // Skipped unless a window manager is named and Qt runs on X, since xdotool drives the real
        // X input; the skip comes before the store is made, which TearDown relies on.
        if (qEnvironmentVariable("BRACKENFOLD_WINDOW_MANAGER").isEmpty() || QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "runs under xvfb with a window manager, in app_description_popover_xvfb";
        // The preferences live in the test's temporary folder and are set before the base setup
        // runs.
        store = std::make_unique<DefaultsStore>(settings.filePath(QStringLiteral("defaults.json")));
        Preference::setStore(store.get());
        AppTest::SetUp();
        // A delayed update left by an earlier test is let finish first, so it does not run on the
        // manual clock set next.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([] { return !DelayedUpdateWorker::isPending(); }));
        DelayedUpdateWorker::setClock(&clock);
        makeWindow();
        transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
        dialog = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
        ASSERT_TRUE(transformers && dialog);
    }

    void TearDown() override
    {
        // A null store means SetUp skipped before making it, so there is nothing to take down.
        if (!store)
            return;
        DelayedUpdateWorker::setClock(nullptr);
        settle();
        AppTest::TearDown();
        Preference::setStore(nullptr);
    }

    // The window shown, framed by the window manager and taking input.
    void showWindow()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 60000)) << "step: the window became active";
        // A positive title bar height means the manager has put its frame around the window; the
        // close button's place is computed from it.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return titleBarHeight() > 0; }))
            << "step: the window manager framed the window";
        settle();
    }
    // The distance from the frame's top to the client area's top, zero while the window has no
    // frame.
    int titleBarHeight() const { return window->geometry().top() - window->frameGeometry().top(); }

    // A recipe file of one rule, as the editor saves it, opened.
    void openRecipe()
    {
        Transformer made = Transformer::newTransformer();
        made.id = QStringLiteral("transformer_memo");
        made.type = TransformerType::suffix;
        transformers->load({ made });
        settle();
        Recipe recipe;
        recipe.recipeFormatVersion = Recipe::RECIPE_FORMAT_VERSION.description();
        recipe.transformers = { transformers->transformer(made.id).value() };
        recipePath = makeFolder({}) + QStringLiteral("/doc.recipe");
        QFile file(recipePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(recipe.getData());
        file.close();
        transformers->loadRecipe(QUrl::fromLocalFile(recipePath));
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !transformers->isLoadingRecipe(); }));
        settle();
        // The open's undo step is removed, so afterwards a plain "Undo" name means nothing was
        // kept, and the typing is the only step.
        window->undoManager().removeAllActions();
        settle();
        ASSERT_EQ(dialog->currentTransformerId(), made.id);
        // A '*' at the start of the title marks unsaved changes; the freshly opened recipe must
        // have none.
        ASSERT_FALSE(edited()) << window->windowTitle().toStdString();
    }

    // xdotool drives the X server's own input, as a keyboard and a mouse do.
    static void xdotool(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        // Waits up to 30 s; a nonzero exit fails the step and prints xdotool's error output.
        ASSERT_TRUE(process.waitForFinished(30000)) << arguments.join(' ').toStdString();
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    static void clickAt(const QPoint& global)
    {
        xdotool({ QStringLiteral("mousemove"), QString::number(global.x()),
            QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1") });
    }
    static void clickOn(const QWidget* widget) { clickAt(widget->mapToGlobal(widget->rect().center())); }
    static void key(const QString& keys) { xdotool({ QStringLiteral("key"), keys }); }
    // The manager's close button: the last one of the title bar.
    void clickTheCloseButton()
    {
        const QRect frame = window->frameGeometry();
        // Assumes the button is a square as tall as the title bar at its right end: with a
        // 24-pixel bar and a frame whose right edge is 799, the click lands at x 786, 12 pixels
        // below the frame's top.
        clickAt(QPoint(frame.right() - titleBarHeight() / 2 - 1, frame.top() + titleBarHeight() / 2));
    }

    // The description button clicked and the text typed into the popover.
    void typeADescription()
    {
        clickOn(dialog->descriptionButton());
        // Waits until the click has opened the popover and its line has the focus, so the typed
        // keys reach that line and not the window.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
            return dialog->descriptionEditView() && dialog->descriptionEditView()->tooltipTextField()->hasFocus();
        })) << "step: the click opened the popover and its field took the keyboard";
        QLineEdit* line = dialog->descriptionEditView()->tooltipTextField();
        // Typed through the X server with 20 ms between keys, then awaited until the whole text is
        // in the field.
        xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), TYPED });
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return line->text() == TYPED; }))
            << "step: the typing reached the field, which holds " << line->text().toStdString();
        settle();
    }
    bool popoverClosed() const { return dialog->descriptionEditView() == nullptr; }

    std::optional<QString> description() const
    {
        const auto rule = transformers->transformer(QStringLiteral("transformer_memo"));
        // A missing rule gives a placeholder text rather than nullopt, so it never passes for a
        // rule whose description was thrown away.
        return rule ? rule->description : std::optional<QString>(QStringLiteral("(no such rule)"));
    }
    bool onDisk() const { return contentsOf(recipePath).contains(TYPED.toUtf8()); }
    bool edited() const { return window->windowTitle().startsWith(QLatin1Char('*')); }
    std::string undoName() const { return window->undoAction()->text().toStdString(); }
    std::string redoName() const { return window->redoAction()->text().toStdString(); }

    // The ways a user closes the popover.
    enum class Way {
        fileTable,
        closeButton,
        saveKey,
        quitKey,
        addRuleKey,
        addRuleFromTheMenuBar,
        closeRequest,
        returnKey,
        escapeKey,
    };
    struct Closer {
        const char* name;
        Way way;
        // Whether the typed text must stay as the rule's description.
        bool kept;
        // The answer to the question about unsaved changes; none asked when negative.
        int answer = -1;
        bool savedToDisk = false;
        // Whether the way ends by closing the window; then only visibility and the single undo
        // step are checked.
        bool windowCloses = false;
        // The step the command makes after the description's; none when empty.
        std::string commandStep = {};
    };

    // The popover closed that way, and what the way goes on to do done.
    void close(Way way)
    {
        switch (way) {
        case Way::fileTable:
            closedBy([&] { clickOn(window->findChild<QTableView*>()); });
            break;
        // The first click on the close button must only close the popover, which holds the
        // pointer; a second click then reaches the window manager and asks about the unsaved
        // typing.
        case Way::closeButton:
            closedBy([&] { clickTheCloseButton(); });
            EXPECT_TRUE(alerts.requests.empty()) << "the popover held the pointer: the first click only closed it";
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(edited()) << "the typing is a change: " << window->windowTitle().toStdString();
            clickTheCloseButton();
            questionAsked();
            break;
        case Way::saveKey:
            closedBy([] { key(QStringLiteral("ctrl+s")); });
            break;
        case Way::quitKey:
            closedBy([] { key(QStringLiteral("ctrl+q")); });
            questionAsked();
            break;
        case Way::addRuleKey:
            closedBy([] { key(QStringLiteral("ctrl+shift+n")); });
            ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return transformers->count() == 2; }))
                << "step: Ctrl+Shift+N added a rule";
            break;
        case Way::addRuleFromTheMenuBar:
            addRuleFromTheMenuBar();
            break;
        // A close request sent to the window directly, not through X, so no wait for the popover
        // is made here.
        case Way::closeRequest:
            window->close();
            break;
        case Way::returnKey:
            closedBy([] { key(QStringLiteral("Return")); });
            break;
        case Way::escapeKey:
            closedBy([] { key(QStringLiteral("Escape")); });
            break;
        }
        settle();
    }
    void closedBy(const std::function<void()>& press)
    {
        // Runs the press, then waits for the dialog to drop its popover view.
        press();
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return popoverClosed(); })) << "step: the popover closed";
        settle();
    }
    void questionAsked()
    {
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !alerts.requests.empty(); }))
            << "step: the window asked about the unsaved changes";
    }
    void addRuleFromTheMenuBar()
    {
        const QMenuBar* bar = window->menuBar();
        QAction* rules = nullptr;
        // The top-level Rules entry, found by its text with its mnemonic.
        for (QAction* title : bar->actions())
            if (title->text() == QLatin1String("&Rules"))
                rules = title;
        ASSERT_NE(rules, nullptr);
        const QPoint place = bar->mapToGlobal(bar->actionGeometry(rules).center());
        // The menu counts as open when Qt's active popup is a QMenu.
        const auto menuOpen = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; };
        closedBy([&] { clickAt(place); });
        // The click that closed the popover may stop there, as over the close button.
        if (!menuOpen())
            clickAt(place);
        ASSERT_TRUE(TestEnvironment::processEventsUntil(menuOpen)) << "step: the Rules menu opened";
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* add = nullptr;
        for (QAction* item : menu->actions())
            if (item->text() == QLatin1String("&Add Rename Action"))
                add = item;
        ASSERT_NE(add, nullptr);
        // Clicks the item's centre mapped to screen coordinates, as the pointer reaches it through
        // X.
        clickAt(menu->mapToGlobal(menu->actionGeometry(add).center()));
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return transformers->count() == 2; }))
            << "step: the menu's Add Rename Action added a rule";
    }

    // A fresh window and recipe, the description typed, the popover closed,
    // and what must hold after.
    void typeThenClose(const Closer& closer)
    {
        // Popups left open by the previous case are hidden before the window goes, and a new
        // window and recipe are made so no case inherits another's state.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->hide();
        window.reset();
        settle();
        makeWindow();
        showWindow();
        openRecipe();
        alerts.requests.clear();
        // A negative answer means no question is expected; it is clamped to 0 only so the
        // presenter holds a valid answer. In the cases, 0 answers Save and 2 Cancel.
        alerts.answer = std::max(closer.answer, 0);
        typeADescription();

        close(closer.way);
        EXPECT_TRUE(popoverClosed());
        if (closer.answer < 0) {
            EXPECT_TRUE(alerts.requests.empty()) << alerts.requests.front().messageText.toStdString();
        } else {
            EXPECT_EQ(alerts.requests.size(), 1u);
            if (!alerts.requests.empty())
                EXPECT_EQ(alerts.requests.front().messageText.toStdString(), QUESTION);
        }
        EXPECT_EQ(onDisk(), closer.savedToDisk) << contentsOf(recipePath).toStdString();
        EXPECT_EQ(description(), closer.kept ? std::optional(TYPED) : std::nullopt);
        // A closed window only shows that the typing was saved and made a single undo step.
        if (closer.windowCloses) {
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ(window->undoManager().undoCount(), 1) << "the typing as one step";
            return;
        }
        ASSERT_TRUE(window->isVisible());
        // The title marks changes only when the typing was kept and not written to the file.
        EXPECT_EQ(edited(), closer.kept && !closer.savedToDisk) << window->windowTitle().toStdString();
        if (!closer.kept) {
            EXPECT_EQ(undoName(), "Undo") << "no step";
            return;
        }
        // A command that made its own step is undone first, which must bring the rule count back
        // to one.
        if (!closer.commandStep.empty()) {
            EXPECT_EQ(undoName(), "Undo " + closer.commandStep);
            key(QStringLiteral("ctrl+z"));
            ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return transformers->count() == 1; }))
                << "step: Ctrl+Z took the command's step back";
            settle();
        }
        // The typing is one step named "Update Rename Action"; one Undo must leave the rule with
        // no description.
        EXPECT_EQ(undoName(), "Undo Update Rename Action");
        key(QStringLiteral("ctrl+z"));
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !description().has_value(); }))
            << "one Undo takes the description back";
        settle();
        EXPECT_EQ(undoName(), "Undo");
        EXPECT_EQ(redoName(), "Redo Update Rename Action");
        // With the typing undone, the rules differ from the file only where the file was saved
        // with the typing.
        EXPECT_EQ(edited(), closer.savedToDisk) << window->windowTitle().toStdString();
    }

    QTemporaryDir settings;
    std::unique_ptr<DefaultsStore> store;
    ScriptedAlertPresenter alerts;
    ManualClock clock;
    std::shared_ptr<Transformers> transformers;
    std::shared_ptr<TransformViewDialogController> dialog;
    QString recipePath;
};

// The steps: a recipe opened, its rule's description typed in the
// popover, then the popover closed by each way a user has. What was typed is
// kept as one step whatever closes it, and the window's close asks about it as
// about any unsaved change; only Escape throws it away.
TEST_F(DescriptionPopoverTest, TypingIsKeptWhateverClosesThePopover)
{
    // Fields in order: name, way, kept, answer, savedToDisk, windowCloses, commandStep; for
    // instance "answered Save" on the close button keeps the text, answers 0, saves it and closes
    // the window.
    const std::vector<Closer> closers {
        { "a click on the file table", Way::fileTable, true },
        { "the window's close button, answered Cancel", Way::closeButton, true, 2 },
        { "the window's close button, answered Save", Way::closeButton, true, 0, true, true },
        { "Ctrl+S", Way::saveKey, true, -1, true },
        { "Ctrl+Q, answered Cancel", Way::quitKey, true, 2 },
        { "Ctrl+Q, answered Save", Way::quitKey, true, 0, true, true },
        { "Rules > Add Rename Action (Ctrl+Shift+N)", Way::addRuleKey, true, -1, false, false, "Add Rename Action" },
        { "Rules > Add Rename Action chosen in the menu bar", Way::addRuleFromTheMenuBar, true, -1, false, false,
            "Add Rename Action" },
        { "a close request from the desktop, answered Save", Way::closeRequest, true, 0, true, true },
        { "Return", Way::returnKey, true },
        { "Escape", Way::escapeKey, false },
    };
    for (const Closer& closer : closers) {
        SCOPED_TRACE(closer.name);
        // Each case builds its own window and recipe, so the order of the list does not matter.
        typeThenClose(closer);
    }
}
