// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "app/AccessoryPanelView.h"
#include "app/OpenDocumentMenuAction.h"
#include "app/OpenPanel.h"
#include "app/OpenMostRecentRecipeHandler.h"
#include "app/OpenRecipeMenuAction.h"
#include "app/RecentRecipeList.h"
#include "app/SaveRecipeMenuAction.h"
#include "core/AppNotification+Typed.h"
#include "core/Preference.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "rules/Transformers.h"
#include "tokenui/LookupTablePanelController.h"
#include "uikit/FileDialogFolder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <map>

namespace {

// The shared objects of start-up with preferences of the test's own.
class RecipeAppTest : public AppTest {
protected:
    // The store is set before the base setup, so any preference read during start-up comes from
    // this test's file in its own temporary folder.
    void SetUp() override
    {
        store = std::make_unique<DefaultsStore>(settings.filePath(QStringLiteral("defaults.json")));
        Preference::setStore(store.get());
        AppTest::SetUp();
        // Starts each test with an empty file list, without an undo step.
        dataSource->replaceFilesNoUndo({}, FileAction::replace, true);
        AppDelegate::installServiceHooks();
        // The list and the rules come from the registry, so the test inspects the same instances
        // that the application code uses.
        recentRecipes = DependencyInjectionRegistry::get<RecentRecipeList>("test", "test", 0);
        transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
        ASSERT_TRUE(recentRecipes && transformers);
    }
    void TearDown() override
    {
        // The base teardown runs while the test store is still set; only after it are preferences
        // left without a store.
        AppTest::TearDown();
        Preference::setStore(nullptr);
    }

    // Writes the bytes, by default an empty JSON object, and returns the path even if the open
    // failed. The QFile closes at the end of scope, so the bytes are written before the path is
    // used.
    QString writeRecipe(const QString& folder, const QString& name, const QByteArray& bytes = "{}")
    {
        const QString path = folder + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Looks items up by their visible text, first "&File" and then "Recent Recipes"; it returns
    // nullptr if either one is missing.
    QMenu* recentMenu()
    {
        for (QAction* top : window->menuBar()->actions())
            if (top->text() == "&File")
                for (QAction* item : top->menu()->actions())
                    if (item->text() == "Recent Recipes")
                        return item->menu();
        return nullptr;
    }
    QStringList stored() { return Preference::stringArrayFor(PreferenceKey::recentRecipes); }
    // Recipes are read off the main thread.
    bool recipesLoaded()
    {
        // True once no recipe read is in progress, within the bound that processEventsUntil
        // allows.
        return TestEnvironment::processEventsUntil([&] { return !transformers->isLoadingRecipe(); });
    }
    void openRecipe(const QString& path)
    {
        // loadRecipe returns before the read ends, so the wait below is needed before any check.
        transformers->loadRecipe(QUrl::fromLocalFile(path));
        EXPECT_TRUE(recipesLoaded());
    }

    QTemporaryDir settings;
    std::unique_ptr<DefaultsStore> store;
    std::shared_ptr<RecentRecipeList> recentRecipes;
    std::shared_ptr<Transformers> transformers;
    ScriptedAlertPresenter alerts;
};

// Two rules, A1 and A2; later tests delete the second one and look for its id in the saved file to
// tell whether that change was written.
const QByteArray kTwoRules = R"({"recipe_format_version":"9.1","transformers":[
    {"id":"transformer_A1","type":"prefix","properties":{}},{"id":"transformer_A2","type":"suffix","properties":{}}]})";

} // namespace

TEST_F(RecipeAppTest, TheRecentListKeepsTheNewestFirstOncePerFileAndAtMostTen)
{
    const QString folder = makeFolder({});
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        paths << writeRecipe(folder, QStringLiteral("r%1.recipe").arg(i));
    // Remembered in the order 0, 1, 2, so the newest first gives 2, 1, 0.
    for (const QString& path : paths.mid(0, 3))
        recentRecipes->rememberRecipeAt(QUrl::fromLocalFile(path));
    EXPECT_EQ(recentRecipes->list(), QStringList({ paths[2], paths[1], paths[0] }));

    // The path as opened is kept: a link and a path through ".." are entries
    // of their own; only another spelling of the same accents is the same path.
    QFile::link(paths[0], folder + "/link.recipe");
    // A link to paths[0] is a new entry in front, not a move of paths[0].
    recentRecipes->rememberRecipeAt(QUrl::fromLocalFile(folder + "/link.recipe"));
    EXPECT_EQ(recentRecipes->list(), QStringList({ folder + "/link.recipe", paths[2], paths[1], paths[0] }));
    const QString throughParent = folder + "/../" + QFileInfo(folder).fileName() + "/r1.recipe";
    recentRecipes->rememberRecipeAt(QUrl::fromLocalFile(throughParent));
    EXPECT_EQ(recentRecipes->list().first(), throughParent);
    const QString composed = writeRecipe(folder, QString::fromUtf8("caf\u00e9.recipe"));
    const QString decomposed = folder + QString::fromUtf8("/cafe\u0301.recipe");
    recentRecipes->rememberRecipeAt(QUrl::fromLocalFile(composed));
    recentRecipes->rememberRecipeAt(QUrl::fromLocalFile(decomposed));
    // The composed and decomposed spellings of the same name count as one entry: the list stays at
    // 6 (3 files, the link, the path through "..", the accented name), and the later spelling
    // moves to the front.
    EXPECT_EQ(recentRecipes->list().size(), 6);
    EXPECT_EQ(recentRecipes->list().first(), decomposed);
    EXPECT_EQ(stored(), recentRecipes->list());

    // Remembering all twelve keeps the ten newest, paths[11] down to paths[2]; paths[0], paths[1]
    // and the other entries, all older, drop out.
    for (const QString& path : paths)
        recentRecipes->rememberRecipeAt(QUrl::fromLocalFile(path));
    ASSERT_EQ(recentRecipes->list().size(), RecentRecipeList::MAX_SIZE);
    EXPECT_EQ(recentRecipes->list().first(), paths[11]);
    EXPECT_EQ(recentRecipes->list().last(), paths[2]);
    EXPECT_EQ(stored(), recentRecipes->list());
    // A new start reads the same list back.
    EXPECT_EQ(RecentRecipeList().list(), recentRecipes->list());

    // Clearing empties both the list in memory and the stored preference.
    recentRecipes->clear();
    EXPECT_TRUE(recentRecipes->isEmpty());
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(RecipeAppTest, AStoredValueThatIsNoListOfTextsGivesAnEmptyList)
{
    // An array that mixes text and a number is rejected as a whole, not filtered down to its
    // texts.
    store->setValue(PreferenceKey::recentRecipes.rawValue, QJsonArray({ "/a.recipe", 3 }));
    EXPECT_TRUE(RecentRecipeList().isEmpty());
    store->setValue(PreferenceKey::recentRecipes.rawValue, QStringLiteral("/a.recipe"));
    EXPECT_TRUE(RecentRecipeList().isEmpty());
    store->setValue(PreferenceKey::recentRecipes.rawValue, QJsonArray({ "/a.recipe", "/b.recipe" }));
    EXPECT_EQ(RecentRecipeList().list(), QStringList({ "/a.recipe", "/b.recipe" }));
}

TEST_F(RecipeAppTest, TheMenuShowsExistingRecipesAndClearMenu)
{
    makeWindow();
    QMenu* menu = recentMenu();
    ASSERT_NE(menu, nullptr);
    // Even with an empty list the menu keeps Clear Menu, disabled.
    recentRecipes->updateMenu();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), RecentRecipeList::CLEAR_MENU_TITLE);
    EXPECT_FALSE(menu->actions()[0]->isEnabled());

    const QString folder = makeFolder({});
    QDir(folder).mkdir("b");
    // A recipe named ".recipe" inside folder "b" is the folder's recipe; the menu shows it as "/b"
    // and not by its file name.
    const QString folderRecipe = writeRecipe(folder + "/b", ".recipe");
    const QString plain = writeRecipe(folder, "plain.recipe");
    recentRecipes->rememberRecipeAt(QUrl::fromLocalFile(folderRecipe));
    recentRecipes->rememberRecipeAt(QUrl::fromLocalFile(plain));
    QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    // Newest first, shown by file name, with the full path in the tooltip and the object name.
    EXPECT_EQ(items[0]->text(), "plain.recipe");
    EXPECT_EQ(items[0]->toolTip(), plain);
    EXPECT_EQ(items[0]->objectName(), plain);
    EXPECT_EQ(items[1]->text(), "/b");
    EXPECT_EQ(items[1]->toolTip(), folderRecipe);
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), RecentRecipeList::CLEAR_MENU_TITLE);
    // Items are enabled through the window's validation, so their state is checked only after it
    // runs.
    window->validateMenuItems();
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_TRUE(items[3]->isEnabled());

    // A recipe that went stays listed but not shown.
    QFile::remove(plain);
    QFile::remove(folderRecipe);
    recentRecipes->updateMenu();
    items = menu->actions();
    // Both files are gone, so only the separator and Clear Menu remain, while the stored list
    // still holds both paths.
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0]->isSeparator());
    EXPECT_EQ(items[1]->text(), RecentRecipeList::CLEAR_MENU_TITLE);
    EXPECT_EQ(recentRecipes->list().size(), 2);

    // Clear Menu empties the list through the window's routing.
    items[1]->trigger();
    // Clear Menu goes through the window's routing, so the list is emptied only once events are
    // processed.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recentRecipes->isEmpty(); }));
    EXPECT_EQ(menu->actions().size(), 1);
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
}

TEST_F(RecipeAppTest, ARecentEntryOpensItsRecipe)
{
    makeWindow();
    const QString path = writeRecipe(makeFolder({}), "two.recipe", kTwoRules);
    recentRecipes->rememberRecipeAt(QUrl::fromLocalFile(path));
    QAction* entry = recentMenu()->actions().value(0);
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    // A recent entry loads like any other recipe, off the main thread, so the test waits for the
    // two rules.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return transformers->count() == 2; }));
    EXPECT_EQ(transformers->recipeUrl(), QUrl::fromLocalFile(path));
    // The load is an undoable step named "Open Recipe".
    EXPECT_EQ(window->undoManager().undoActionName(), "Open Recipe");
}

TEST_F(RecipeAppTest, OpeningAndSavingRememberTheRecipe)
{
    makeWindow();
    const QString folder = makeFolder({});
    const QString opened = writeRecipe(folder, "opened.recipe", kTwoRules);
    openRecipe(opened);
    const QString saved = folder + "/saved.recipe";
    // Saving returns its result at once and remembers the saved path before the opened one.
    ASSERT_TRUE(transformers->saveRecipe(QUrl::fromLocalFile(saved)));
    EXPECT_EQ(recentRecipes->list(), QStringList({ saved, opened }));
    EXPECT_EQ(recentMenu()->actions().value(0)->text(), "saved.recipe");
}

// A failed load or save is shown to the user, with the reason.
TEST_F(RecipeAppTest, FailuresAreShownAsWarnings)
{
    makeWindow();
    const QString folder = makeFolder({});
    // Truncated JSON, so the read fails and an alert is expected.
    const QString damaged = writeRecipe(folder, "damaged.recipe", "{\"transformers\": [");
    transformers->loadRecipe(QUrl::fromLocalFile(damaged));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return alerts.requests.size() == 1; }));
    EXPECT_EQ(alerts.requests[0].messageText, "Unable to load Recipe");
    // A recipe that failed to load is not remembered.
    EXPECT_TRUE(recentRecipes->isEmpty());

    // The damaged recipe is a file, so a path below it cannot be written; the alert names that
    // path.
    EXPECT_FALSE(transformers->saveRecipe(QUrl::fromLocalFile(damaged + "/x.recipe")));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return alerts.requests.size() == 2; }));
    EXPECT_EQ(alerts.requests[1].messageText, "Unable to save Recipe");
    EXPECT_TRUE(alerts.requests[1].informativeText.contains(damaged + "/x.recipe"));
}

TEST_F(RecipeAppTest, AnOpenRecipeRequestWithAFileAndTextOpensTheFile)
{
    makeWindow();
    const QString path = writeRecipe(makeFolder({}), "two.recipe", kTwoRules);
    // The request holds both a file and the text of an empty list; two rules afterwards show that
    // the file is the one used.
    NotificationCenter::defaultCenter().post({ NotificationName::openRecipe, {},
        QVariantMap { { "url", QUrl::fromLocalFile(path) }, { "json", QStringLiteral("{\"transformers\":[]}") } } });
    ASSERT_TRUE(recipesLoaded());
    EXPECT_EQ(transformers->count(), 2);
    EXPECT_EQ(transformers->recipeUrl(), QUrl::fromLocalFile(path));

    // Text alone replaces the rules and leaves no recipe file.
    AppNotification::OpenRecipe::postJson(QStringLiteral("{\"transformers\":[]}"));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return transformers->isEmpty(); }));
    EXPECT_EQ(transformers->recipeUrl(), std::nullopt);
}

TEST_F(RecipeAppTest, SaveWritesToTheRecipeFileWithoutAPanel)
{
    makeWindow();
    auto* save = globalAction<SaveRecipeMenuAction>();
    ASSERT_NE(save, nullptr);
    const QString path = writeRecipe(makeFolder({}), "doc.recipe", kTwoRules);
    openRecipe(path);
    // Deleting the second rule makes the file on disk differ from the rules, so the check below
    // can show that Save wrote them.
    transformers->deleteTransformer(1);
    ASSERT_TRUE(window->sendAction("saveRecipe:", nullptr));
    TestEnvironment::drainEvents();
    // With a known recipe file, Save writes straight to it and shows no panel.
    EXPECT_EQ(save->savePanel(), nullptr);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("transformer_A1"));
    EXPECT_FALSE(written.contains("transformer_A2"));

    // Without a recipe file Save asks for one.
    transformers->setRecipeUrl(std::nullopt);
    ASSERT_TRUE(window->sendAction("saveRecipe:", nullptr));
    // The panel appears only after events are processed, so the test waits for it.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return save->savePanel() != nullptr; }));
    EXPECT_EQ(save->savePanel()->windowTitle(), "Save Recipe");
    EXPECT_EQ(save->savePanel()->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save->savePanel()->defaultSuffix(), "recipe");
    // Rejected, so the panel does not stay open for later checks.
    save->savePanel()->reject();
}

TEST_F(RecipeAppTest, SavingAsAFoldersRecipeKeepsOneExtension)
{
    // A doubled extension is folded to one only when the name is nothing but the extension;
    // "x.recipe.recipe" stays as given.
    EXPECT_EQ(SaveRecipeMenuAction::recipeUrl("/a/b/.recipe.recipe"), QUrl::fromLocalFile("/a/b/.recipe"));
    EXPECT_EQ(SaveRecipeMenuAction::recipeUrl("/a/b/.recipe"), QUrl::fromLocalFile("/a/b/.recipe"));
    EXPECT_EQ(SaveRecipeMenuAction::recipeUrl("/a/b/x.recipe.recipe"), QUrl::fromLocalFile("/a/b/x.recipe.recipe"));
    EXPECT_EQ(SaveRecipeMenuAction::recipeUrl("/a/b/x.recipe"), QUrl::fromLocalFile("/a/b/x.recipe"));
}

// The chooser set to folders opens the ".recipe" file inside the chosen folder.
TEST_F(RecipeAppTest, OpenRecipeTakesAFileOrTheRecipeOfAFolder)
{
    makeWindow();
    auto* open = globalAction<OpenRecipeMenuAction>();
    ASSERT_NE(open, nullptr);
    const QString folder = makeFolder({});
    QDir(folder).mkdir("holiday");
    const QString folderRecipe = writeRecipe(folder + "/holiday", ".recipe", kTwoRules);

    ASSERT_TRUE(window->sendAction("openRecipe:", nullptr));
    QFileDialog* panel = open->openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    // The accessory popup sits inside the panel; data 1 switches the panel to choosing folders and
    // data 0 switches it back to files.
    QComboBox* popup = open->accessoryView()->recipeFileTypePopup();
    EXPECT_TRUE(panel->isAncestorOf(popup));
    popup->setCurrentIndex(popup->findData(1));
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    panel->setDirectory(folder);
    panel->selectFile(folder + "/holiday");
    // Invoked by name, through the meta-object system, as the dialog's accept slot.
    QMetaObject::invokeMethod(panel, "accept");
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return transformers->count() == 2; }));
    EXPECT_EQ(transformers->recipeUrl(), QUrl::fromLocalFile(folderRecipe));
    // The file opened inside the folder is the one that is loaded and remembered.
    EXPECT_EQ(recentRecipes->list(), QStringList({ folderRecipe }));

    // The next panel keeps the last choice; the chooser outlived the first panel.
    TestEnvironment::drainEvents();
    // The new panel opens in folder mode because the last choice is kept, and the popup from the
    // first panel still drives it.
    ASSERT_TRUE(window->sendAction("openRecipe:", nullptr));
    ASSERT_NE(open->openPanel(), nullptr);
    EXPECT_EQ(open->openPanel()->fileMode(), QFileDialog::Directory);
    popup->setCurrentIndex(popup->findData(0));
    EXPECT_EQ(open->openPanel()->fileMode(), QFileDialog::ExistingFile);
    open->openPanel()->reject();
}

// Rules edited after the recipe was opened are marked in the title, and the
// commands that would drop them ask first; only Save and Don't Save go on.
TEST_F(RecipeAppTest, UnsavedRecipeChangesAreMarkedAndAskedAboutFirst)
{
    makeWindow();
    auto* open = globalAction<OpenRecipeMenuAction>();
    ASSERT_NE(open, nullptr);
    const QString folder = makeFolder({});
    const QString path = folder + "/doc.recipe";
    // Rewrites the file each time, so a save from an earlier round never carries over into the
    // next.
    const auto openEdited = [&](bool edit) {
        QFile::remove(path);
        writeRecipe(folder, "doc.recipe", kTwoRules);
        openRecipe(path);
        if (edit)
            transformers->deleteTransformer(1);
        // As the rule bar does after every edit.
        AppNotification::post(NotificationName::applyChanges);
        TestEnvironment::drainEvents();
    };

    openEdited(false);
    EXPECT_FALSE(transformers->hasUnsavedChanges());
    // Nothing edited yet, so the title has no leading "*".
    EXPECT_FALSE(window->windowTitle().startsWith("*")) << window->windowTitle().toStdString();
    transformers->deleteTransformer(1);
    AppNotification::post(NotificationName::applyChanges);
    TestEnvironment::drainEvents();
    EXPECT_TRUE(transformers->hasUnsavedChanges());
    // After an edit the title starts with "*" and then the recipe's name without its extension.
    EXPECT_TRUE(window->windowTitle().startsWith("*doc")) << window->windowTitle().toStdString();

    // Each command answers whether it went on.
    const std::map<std::string, std::function<bool()>> commands {
        { "quit", [&] {
             // A close event that is accepted means the window would close and the quit would go
             // on.
             QCloseEvent close;
             QApplication::sendEvent(window.get(), &close);
             return close.isAccepted();
         } },
        { "new", [&] {
             window->sendAction("newDocument:", nullptr);
             TestEnvironment::drainEvents();
             // New went on if the rules no longer have a recipe file.
             return !transformers->recipeUrl().has_value();
         } },
        { "open", [&] {
             window->sendAction("openRecipe:", nullptr);
             // Open went on if its panel appeared.
             const bool shown = open->openPanel() != nullptr;
             if (shown)
                 open->openPanel()->reject();
             // The closed panel goes, so that the next command makes a new one.
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             TestEnvironment::drainEvents();
             return shown;
         } },
        { "open recent", [&] {
             recentMenu()->actions().value(0)->trigger();
             TestEnvironment::drainEvents();
             EXPECT_TRUE(recipesLoaded());
             // Open Recent went on if the last undo step is the load; that check works only
             // because the undo stack is emptied before each command.
             return window->undoManager().undoActionName() == "Open Recipe";
         } },
    };
    // Answers are button indexes: 0 is Save, 1 Don't Save, 2 Cancel; NO_BUTTON stands for a
    // question closed without a button.
    const struct {
        int answer;
        bool goesOn;
        bool saved;
    } answers[] = {
        { 0, true, true }, // Save
        { 1, true, false }, // Don't Save
        { 2, false, false }, // Cancel
        { AlertPresenter::NO_BUTTON, false, false }, // closed with Escape
    };
    for (const auto& [name, command] : commands) {
        for (const auto& a : answers) {
            const std::string what = name + " answered " + std::to_string(a.answer);
            // Every command and answer pair starts from a freshly edited document.
            openEdited(true);
            // Clears the "Open Recipe" step left by openEdited, so Open Recent is judged only by
            // its own load.
            window->undoManager().removeAllActions();
            alerts.requests.clear();
            alerts.answer = a.answer;
            EXPECT_EQ(command(), a.goesOn) << what;
            ASSERT_EQ(alerts.requests.size(), 1u) << what;
            EXPECT_EQ(alerts.requests[0].messageText, "Do you want to save the changes made to the recipe “doc”?");
            EXPECT_EQ(alerts.requests[0].buttons, QStringList({ "Save", "Don't Save", "Cancel" }));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Save writes the one-rule list, so A2 is gone; Don't Save and Cancel leave both rules
            // in the file.
            EXPECT_EQ(!file.readAll().contains("transformer_A2"), a.saved) << what;
        }
        // Nothing unsaved: nothing asked.
        openEdited(false);
        window->undoManager().removeAllActions();
        alerts.requests.clear();
        EXPECT_TRUE(command()) << name;
        EXPECT_TRUE(alerts.requests.empty()) << name;
    }
}

// Every road that replaces the rules asks while they hold changes; a recipe
// file that fails to load is shown whichever road asked for it.
TEST_F(RecipeAppTest, EveryRoadThatReplacesTheRulesAsksFirst)
{
    makeWindow();
    // The delegate is the desktop road: it receives files as the system hands them over.
    AppDelegate delegate(window.get());
    const QString folder = makeFolder({});
    const QString other = writeRecipe(folder, "other.recipe",
        R"({"transformers":[{"id":"transformer_O1","type":"trim","properties":{}}]})");
    const QString path = folder + "/doc.recipe";
    // Checks the read before and after a drain, because a request delivered during the drain can
    // start a read that ends after it.
    const auto loadedOther = [&] {
        EXPECT_TRUE(recipesLoaded());
        TestEnvironment::drainEvents();
        EXPECT_TRUE(recipesLoaded());
        return transformers->recipeUrl() == QUrl::fromLocalFile(other);
    };
    // Each road answers whether the other recipe replaced the rules.
    const std::map<std::string, std::function<bool()>> roads {
        { "recipe file request", [&] {
             AppNotification::OpenRecipe::post(QUrl::fromLocalFile(other));
             return loadedOther();
         } },
        { "recipe text request", [&] {
             AppNotification::OpenRecipe::postJson(
                 QStringLiteral(R"({"transformers":[{"id":"transformer_T1","type":"set","properties":{}}]})"));
             // The request is delivered while events drain; its read ends after.
             EXPECT_TRUE(recipesLoaded());
             TestEnvironment::drainEvents();
             EXPECT_TRUE(recipesLoaded());
             return transformers->count() == 1 && transformers->list().at(0).id == "transformer_T1";
         } },
        { "from the desktop", [&] {
             delegate.openFiles({ other });
             return loadedOther();
         } },
    };
    for (const auto& [name, road] : roads) {
        // Only Don't Save (1) and Cancel (2) are tried: the first lets the road replace the rules,
        // the second leaves doc.recipe in use.
        for (const int answer : { 1, 2 }) {
            const std::string what = name + " answered " + std::to_string(answer);
            QFile::remove(path);
            writeRecipe(folder, "doc.recipe", kTwoRules);
            openRecipe(path);
            transformers->deleteTransformer(1);
            alerts.requests.clear();
            alerts.answer = answer;
            EXPECT_EQ(road(), answer == 1) << what;
            ASSERT_EQ(alerts.requests.size(), 1u) << what;
            EXPECT_EQ(alerts.requests[0].messageText, "Do you want to save the changes made to the recipe “doc”?");
            if (answer == 2)
                EXPECT_EQ(transformers->recipeUrl(), QUrl::fromLocalFile(path)) << what;
        }
    }

    // Nothing to lose: no question, and a recipe that cannot be read is shown.
    const QString damaged = writeRecipe(folder, "damaged.recipe", "{\"transformers\": [");
    // Each entry sends the unreadable recipe by a different road.
    const struct {
        const char* name;
        std::function<void()> ask;
    } failures[] = {
        { "file request", [&] { AppNotification::OpenRecipe::post(QUrl::fromLocalFile(damaged)); } },
        { "text request", [&] { AppNotification::OpenRecipe::postJson(QStringLiteral("{\"transformers\": [")); } },
        { "desktop", [&] { delegate.openFiles({ damaged }); } },
    };
    for (const auto& failure : failures) {
        // After a reset there is one fresh rule and nothing to lose, so no question comes before
        // the failed load; one rule afterwards shows the failure left it in place.
        transformers->reset();
        alerts.requests.clear();
        failure.ask();
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !alerts.requests.empty(); })) << failure.name;
        EXPECT_TRUE(recipesLoaded());
        ASSERT_EQ(alerts.requests.size(), 1u) << failure.name;
        EXPECT_EQ(alerts.requests[0].messageText, "Unable to load Recipe") << failure.name;
        EXPECT_FALSE(alerts.requests[0].informativeText.isEmpty()) << failure.name;
        EXPECT_EQ(transformers->count(), 1) << failure.name;
    }
}

// Rules that never had a file are work too: Quit and New ask, and Save goes
// through the "Save Recipe" panel. One untouched new rule, or none, is not.
TEST_F(RecipeAppTest, RulesNeverSavedAreAskedAboutBeforeTheyAreDropped)
{
    makeWindow();
    auto* save = globalAction<SaveRecipeMenuAction>();
    ASSERT_NE(save, nullptr);
    const QString folder = makeFolder({});
    const QString chosen = folder + "/kept.recipe";
    const std::map<std::string, std::function<bool()>> commands {
        { "quit", [&] {
             QCloseEvent close;
             QApplication::sendEvent(window.get(), &close);
             return close.isAccepted();
         } },
        { "new", [&] {
             // New went on if the first rule's id changed; value(0) gives an empty id when the
             // list is empty.
             const QString before = transformers->list().value(0).id;
             window->sendAction("newDocument:", nullptr);
             TestEnvironment::drainEvents();
             return transformers->list().value(0).id != before;
         } },
    };
    // Changing the fresh rule's type to trim is what turns an untouched list into work worth
    // asking about.
    const auto editFreshList = [&] {
        transformers->reset();
        Transformer edited = transformers->list().at(0);
        edited.type = TransformerType::trim;
        transformers->addOrReplaceTransformer(edited);
        // An open rule editor fills in the new kind's values: before the question, as for a user.
        TestEnvironment::drainEvents();
    };
    // The panel shows inside the question's answer: pick a file there.
    QTimer panelAnswer;
    bool acceptPanel = true;
    // The timer fires from the event loop that runs while the command waits on the question; it
    // stops at the first panel it finds and either picks the chosen file or cancels.
    QObject::connect(&panelAnswer, &QTimer::timeout, [&] {
        if (QFileDialog* panel = save->savePanel()) {
            panelAnswer.stop();
            if (acceptPanel) {
                panel->selectFile(chosen);
                QMetaObject::invokeMethod(panel, "accept");
            } else {
                panel->reject();
            }
        }
    });
    // Save with the panel cancelled must stop the command, just as Cancel does.
    const struct {
        int answer;
        bool acceptsPanel;
        bool goesOn;
    } answers[] = {
        { 0, true, true }, // Save, a file picked
        { 0, false, false }, // Save, the panel cancelled
        { 1, true, true }, // Don't Save
        { 2, true, false }, // Cancel
    };
    for (const auto& [name, command] : commands) {
        for (const auto& a : answers) {
            const std::string what = name + " answered " + std::to_string(a.answer) + (a.acceptsPanel ? "" : ", no file");
            QFile::remove(chosen);
            transformers->setRecipeUrl(std::nullopt);
            editFreshList();
            window->undoManager().removeAllActions();
            alerts.requests.clear();
            alerts.answer = a.answer;
            acceptPanel = a.acceptsPanel;
            // Started before each command so that it is already polling when the Save panel
            // appears.
            panelAnswer.start(0);
            EXPECT_EQ(command(), a.goesOn) << what;
            panelAnswer.stop();
            ASSERT_EQ(alerts.requests.size(), 1u) << what;
            EXPECT_EQ(alerts.requests[0].messageText, "Do you want to save the rules as a recipe?");
            EXPECT_EQ(alerts.requests[0].buttons, QStringList({ "Save", "Don't Save", "Cancel" }));
            // The file exists only when Save was chosen and the panel was accepted.
            EXPECT_EQ(QFile::exists(chosen), a.answer == 0 && a.acceptsPanel) << what;
            // Deletes the closed panel, so the next round's savePanel() gives a new one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // A fresh list, or an empty one, holds nothing to lose.
        for (const bool empty : { false, true }) {
            transformers->setRecipeUrl(std::nullopt);
            // After the reset there is one untouched rule; deleting it leaves the empty case.
            transformers->reset();
            if (empty)
                transformers->deleteTransformer(0);
            alerts.requests.clear();
            EXPECT_TRUE(command()) << name;
            EXPECT_TRUE(alerts.requests.empty()) << name << (empty ? " empty" : " fresh");
        }
    }
}

namespace {

class RecipeStartUpTest : public RecipeAppTest {
protected:
    // Starts like the application: a recent recipe and the preference to reopen it.
    void launch(const QStringList& arguments, const QString& workingDirectory = {})
    {
        // Calls the delegate in the application's order: will-finish with the arguments and
        // working folder, then did-finish.
        MainWindow& mainWindow = makeWindow();
        delegate = std::make_unique<AppDelegate>(&mainWindow);
        delegate->applicationWillFinishLaunching(arguments, workingDirectory);
        delegate->applicationDidFinishLaunching();
        // Fetched again after start-up, so the test inspects the instances in the registry once
        // launch has run.
        transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
        recentRecipes = DependencyInjectionRegistry::get<RecentRecipeList>("test", "test", 0);
    }
    void TearDown() override
    {
        // The delegate goes before the base teardown.
        delegate.reset();
        RecipeAppTest::TearDown();
    }

    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(RecipeStartUpTest, TheMostRecentRecipeIsReopenedWhenThePreferenceSaysSo)
{
    const QString folder = makeFolder({});
    const QString recent = writeRecipe(folder, "recent.recipe", kTwoRules);
    store->setValue(PreferenceKey::recentRecipes.rawValue, QJsonArray({ recent }));
    store->setValue(PreferenceKey::openMostRecentRecipeOnStartup.rawValue, true);
    NotificationRecorder recorder({ NotificationName::openMostRecentRecipe });
    launch({ "brackenfold" });
    // Right after launch the rules are still empty: the reopen comes later, through the
    // openMostRecentRecipe notification, which is posted once.
    EXPECT_TRUE(transformers->isEmpty());
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return transformers->count() == 2; }));
    EXPECT_EQ(recorder.count(NotificationName::openMostRecentRecipe), 1);
    EXPECT_EQ(transformers->recipeUrl(), QUrl::fromLocalFile(recent));
    EXPECT_EQ(recentMenu()->actions().value(0)->text(), "recent.recipe");
}

TEST_F(RecipeStartUpTest, WithoutThePreferenceStartUpGivesOneFreshRule)
{
    const QString recent = writeRecipe(makeFolder({}), "recent.recipe", kTwoRules);
    store->setValue(PreferenceKey::recentRecipes.rawValue, QJsonArray({ recent }));
    store->setValue(PreferenceKey::openMostRecentRecipeOnStartup.rawValue, false);
    NotificationRecorder recorder({ NotificationName::openMostRecentRecipe });
    launch({ "brackenfold" });
    TestEnvironment::drainEvents();
    // With the preference off, start-up leaves a single fresh rule with no recipe file and posts
    // no reopen.
    EXPECT_EQ(transformers->count(), 1);
    EXPECT_EQ(transformers->recipeUrl(), std::nullopt);
    EXPECT_EQ(recorder.count(NotificationName::openMostRecentRecipe), 0);
}

// A recipe named at start wins over the most recent one; a relative path
// counts from the working folder.
TEST_F(RecipeStartUpTest, TheCommandLinesRecipeWinsOverTheMostRecentOne)
{
    const QString folder = makeFolder({});
    const QString recent = writeRecipe(folder, "recent.recipe", kTwoRules);
    const QString named = writeRecipe(folder, "named.recipe",
        R"({"transformers":[{"id":"transformer_N1","type":"trim","properties":{}}]})");
    store->setValue(PreferenceKey::recentRecipes.rawValue, QJsonArray({ recent }));
    store->setValue(PreferenceKey::openMostRecentRecipeOnStartup.rawValue, true);
    NotificationRecorder recorder({ NotificationName::openMostRecentRecipe });
    // The relative name after "-r" is resolved against the working folder passed to launch.
    launch({ "brackenfold", "-r", "named.recipe" }, folder);
    ASSERT_TRUE(TestEnvironment::processEventsUntil(
        [&] { return transformers->recipeUrl() == QUrl::fromLocalFile(named); }));
    TestEnvironment::drainEvents();
    // The named recipe wins, so no reopen request is posted at all.
    EXPECT_EQ(recorder.count(NotificationName::openMostRecentRecipe), 0);
    ASSERT_EQ(transformers->count(), 1);
    EXPECT_EQ(transformers->list().at(0).id, "transformer_N1");
    EXPECT_EQ(recentRecipes->list().value(0), named);
}

TEST_F(RecipeStartUpTest, RecipeTextOnTheCommandLineLoadsWithoutAFile)
{
    // The text after "-r" is not a file and loads as recipe text; its rule carries no id.
    launch({ "brackenfold", "-r", R"({"transformers":[{"type":"set","properties":{}}]}')" });
    ASSERT_TRUE(TestEnvironment::processEventsUntil(
        [&] { return transformers->count() == 1 && transformers->list().at(0).type == TransformerType::set; }));
    EXPECT_EQ(transformers->recipeUrl(), std::nullopt);
    EXPECT_TRUE(recentRecipes->isEmpty());
}

// One recipe from the desktop opens as the recipe; with other files, or
// spelled in capitals, it is a file to rename.
TEST_F(RecipeStartUpTest, ADocumentThatIsOneRecipeOpensAsTheRecipe)
{
    const QString folder = makeFolder({ "a.txt" });
    const QString recipe = writeRecipe(folder, "doc.recipe", kTwoRules);
    const QString capitals = writeRecipe(folder, "DOC.RECIPE", kTwoRules);
    launch({ "brackenfold", recipe });
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return transformers->count() == 2; }));
    EXPECT_EQ(transformers->recipeUrl(), QUrl::fromLocalFile(recipe));

    NotificationRecorder recorder({ NotificationName::openFolder });
    // A recipe name in capitals is not taken as a recipe: it goes to the file list.
    delegate->openFiles({ capitals });
    // A recipe together with another file is appended to the file list as two files.
    delegate->openFiles({ recipe, folder + "/a.txt" });
    ASSERT_EQ(recorder.received.size(), 2u);
    EXPECT_EQ(AppNotification::OpenFolder::get(recorder.received[0]).urls, QList<QUrl>({ QUrl::fromLocalFile(capitals) }));
    EXPECT_EQ(AppNotification::OpenFolder::get(recorder.received[1]).urls.size(), 2);
    EXPECT_EQ(AppNotification::OpenFolder::get(recorder.received[1]).action, FileAction::append);
}

// A request handed over while a run holds the window (input blocked) would
// replace the list or the rules under the run: it waits for the run's end,
// and requests that came meanwhile are then acted on in order.
TEST_F(RecipeStartUpTest, AHandOverDuringARunWaitsForItsEnd)
{
    const QString folder = makeFolder({ "a.txt", "b.txt" });
    const QString recipe = writeRecipe(folder, "r.recipe", kTwoRules);
    launch({ "brackenfold" });
    TestEnvironment::drainEvents();
    const int rulesBefore = transformers->count();
    NotificationRecorder recorder({ NotificationName::openFolder });
    auto& center = NotificationCenter::defaultCenter();

    // Blocking input stands in for a run that holds the window.
    center.post({ NotificationName::disableUserInput, {}, {} });
    // Two hand-overs arrive while input is blocked; neither the file list nor the rules may change
    // yet.
    delegate->handleArguments({ "brackenfold", "-r", "r.recipe", "--service", folder + "/a.txt" }, folder);
    delegate->handleArguments({ "brackenfold", "--service", folder + "/b.txt" }, folder);
    TestEnvironment::drainEvents();
    EXPECT_TRUE(recorder.received.empty());
    EXPECT_EQ(transformers->count(), rulesBefore);

    center.post({ NotificationName::enableUserInput, {}, {} });
    // Once input is back, both requests are acted on in the order they came, and the recipe from
    // the first one loads.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.received.size() == 2 && transformers->count() == 2; }));
    EXPECT_EQ(transformers->recipeUrl(), QUrl::fromLocalFile(recipe));
    EXPECT_EQ(AppNotification::OpenFolder::get(recorder.received[0]).urls, QList<QUrl>({ QUrl::fromLocalFile(folder + "/a.txt") }));
    EXPECT_EQ(AppNotification::OpenFolder::get(recorder.received[1]).urls, QList<QUrl>({ QUrl::fromLocalFile(folder + "/b.txt") }));
}

// A later start's request, handed over, is acted on like a command line.
TEST_F(RecipeStartUpTest, AHandedOverRequestIsActedOnAndRaisesTheWindow)
{
    const QString folder = makeFolder({ "a.txt", "b.txt" });
    const QString recipe = writeRecipe(folder, "r.recipe", kTwoRules);
    launch({ "brackenfold" });
    TestEnvironment::drainEvents();
    // Hidden first, so that visibility afterwards shows the hand-over raised the window.
    window->hide();
    NotificationRecorder recorder({ NotificationName::openFolder });
    delegate->handleArguments({ "brackenfold", "-r", "r.recipe", "--service", folder + "/a.txt" }, folder);
    // The window is raised during handleArguments itself, before any event is processed.
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return transformers->count() == 2; }));
    EXPECT_EQ(transformers->recipeUrl(), QUrl::fromLocalFile(recipe));
    ASSERT_EQ(recorder.received.size(), 1u);
    const auto request = AppNotification::OpenFolder::get(recorder.received[0]);
    EXPECT_EQ(request.urls, QList<QUrl>({ QUrl::fromLocalFile(folder + "/a.txt") }));
    // A handed-over file asks first and replaces the list.
    EXPECT_TRUE(request.ask);
    EXPECT_EQ(request.action, FileAction::replace);
}

// No dialog starts in the process's working folder: each starts in the folder
// of the open files or of the recipe, else where it was last accepted, else in
// the home folder.
TEST_F(RecipeAppTest, EachFileDialogStartsInTheFolderWorkedOn)
{
    makeWindow();
    const QString opened = makeFolder({ "a.txt" });
    const QString recipes = makeFolder({});
    const QString last = makeFolder({});
    const QString home = QDir::homePath();
    // The home folder lies inside the test environment's home, so the expected start folder does
    // not touch the real one.
    ASSERT_TRUE(home.startsWith(TestEnvironment::homePath()));
    LookupTablePanelController lookup;
    // Reads the panel's folder and then rejects the panel; with no panel it gives an empty string,
    // which fails the comparison.
    const auto folderOfClosed = [](QFileDialog* panel) {
        const QString folder = panel ? panel->directory().absolutePath() : QString();
        if (panel)
            panel->reject();
        return folder;
    };
    // Each dialog's folder once it is up; closed again at once.
    const std::map<QString, std::function<QString()>> dialogs {
        { "openFolder", [&] {
             window->sendAction("openFolder:", nullptr);
             OpenPanel* panel = globalAction<OpenDocumentMenuAction>()->openPanel();
             return folderOfClosed(panel);
         } },
        { "openRecipe", [&] {
             window->sendAction("openRecipe:", nullptr);
             QFileDialog* panel = globalAction<OpenRecipeMenuAction>()->openPanel();
             return folderOfClosed(panel);
         } },
        { "saveRecipe", [&] {
             window->sendAction("saveRecipeAs:", nullptr);
             // The save panel appears only after events are processed, unlike the open panels.
             TestEnvironment::processEventsUntil([] { return globalAction<SaveRecipeMenuAction>()->savePanel(); });
             QFileDialog* panel = globalAction<SaveRecipeMenuAction>()->savePanel();
             return folderOfClosed(panel);
         } },
        { "exportCsv", [&] {
             window->sendAction("exportFilesToCsv:", nullptr);
             // The CSV export panel is found by its object name under the window.
             auto* panel = window->findChild<QFileDialog*>("exportCsvPanel");
             const QString folder = panel ? panel->directory().absolutePath() : QString();
             if (panel)
                 panel->close();
             return folder;
         } },
        { "importLookupTable", [&] {
             lookup.importRowsAction();
             auto* panel = lookup.findChild<QFileDialog*>();
             const QString folder = panel ? panel->directory().absolutePath() : QString();
             if (panel)
                 panel->close();
             return folder;
         } },
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::map<QString, QString> starts;
    };
    // Replaces the files with a.txt and records its folder as the opened folder.
    const auto list = [&](const QString& folder) {
        dataSource->replaceFiles(
            { File(QUrl::fromLocalFile(folder + "/a.txt"), false) }, FileAction::replace, QList<QUrl> { QUrl::fromLocalFile(folder) });
    };
    const QList<Case> cases {
        { "a folder open", [&] { list(opened); },
            { { "openFolder", opened }, { "openRecipe", opened }, { "saveRecipe", opened }, { "exportCsv", opened },
                { "importLookupTable", opened } } },
        { "a folder open and a recipe in use",
            [&] {
                list(opened);
                transformers->setRecipeUrl(QUrl::fromLocalFile(recipes + "/holiday.recipe"));
            },
            { { "openFolder", opened }, { "openRecipe", recipes }, { "saveRecipe", recipes }, { "exportCsv", opened },
                { "importLookupTable", opened } } },
        { "nothing open, the recipe dialogs left elsewhere",
            [&] {
                // No folder open, and only the two recipe dialogs have a last-accepted folder; CSV
                // export is not checked in this case.
                dataSource->openedUrls.clear();
                for (const char* name : { "openRecipe", "saveRecipe" })
                    Preference::store().setValue(FileDialogFolder::settingsKey(name), last);
            },
            { { "openFolder", home }, { "openRecipe", last }, { "saveRecipe", last }, { "importLookupTable", home } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no recipe file, so only its own arrangement sets one.
        transformers->setRecipeUrl(std::nullopt);
        c.arrange();
        for (const auto& [dialog, start] : c.starts) {
            SCOPED_TRACE(dialog.toStdString());
            EXPECT_EQ(dialogs.at(dialog)().toStdString(), start.toStdString());
            // The closed dialog goes, so that the next request makes a new one.
            TestEnvironment::drainEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}
