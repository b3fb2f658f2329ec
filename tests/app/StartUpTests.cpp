// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "app/AppDelegate.h"
#include "app/MainStackView.h"
#include "app/MainViewController.h"
#include "app/OpenFolderEventHandler.h"
#include "app/RenameRunAlerts.h"
#include "engine/TransformationService.h"
#include "files/FileAttributeLoader.h"
#include "rules/Transformers.h"
#include "ruleui/TransformViewController.h"
#include "ruleui/TransformViewDialogController.h"
#include "core/AppNotification+Typed.h"
#include "core/Preference.h"
#include "platform/DefaultsStore.h"
#include "platform/MainWindowLocator.h"
#include "platform/NotificationQueue.h"
#include "tokens/GPSCache.h"

#include <QJsonArray>
#include <QProgressBar>
#include <QVBoxLayout>

#include <future>

// Start-up must register its shared objects in exactly this order. The log lines are the only
// trace of that order, so the test reads them back instead of asking the registry.
TEST_F(AppTest, StartUpRegistersTheSharedObjectsInOrderBeforeTheDefaults)
{
    MainWindow& mainWindow = makeWindow();
    // The capture has to exist before the launch call, or the registration lines written during it
    // would not be collected.
    LogCapture log;
    AppDelegate delegate(&mainWindow);
    delegate.applicationWillFinishLaunching({ QStringLiteral("brackenfold") });

    const QStringList lines = log.lines();
    // Only lines with the registration prefix are kept, so other messages logged during launch
    // cannot upset the comparison.
    QStringList registrations;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("Registered injectable for: ")))
            registrations << line;
    // Eight names, compared as a whole list: a registration added, dropped or moved changes this
    // expectation.
    EXPECT_EQ(registrations,
        QStringList({ "Registered injectable for: FileDataSource", "Registered injectable for: Transformers",
            "Registered injectable for: TransformationEventHandler", "Registered injectable for: RecentRecipeList",
            "Registered injectable for: TransformViewController",
            "Registered injectable for: TransformViewDialogController", "Registered injectable for: TableViewController",
            "Registered injectable for: ProgressViewController" }));
    // The new store replaced the fixture's one and ticks the sort menu.
    const auto registered = DependencyInjectionRegistry::get<FileDataSource>("test", "test", 0);
    ASSERT_TRUE(registered);
    EXPECT_NE(registered, dataSource);
    EXPECT_NE(delegate.openFolderEventHandler(), nullptr);
    // After launch, the locator hands out the undo manager of this window.
    EXPECT_EQ(MainWindowLocator::undoManager(), &mainWindow.undoManager());
}

// What start-up connects across the layers, seen from where it takes effect.
TEST_F(AppTest, StartUpInstallsTheServiceHooks)
{
    const QString folder = makeFolder({ "a.txt" });
    // Resetting the loader with an empty argument first keeps a hook left by an earlier test from
    // passing for the one start-up installs.
    FileAttributeLoader::install({});
    MainWindow& mainWindow = makeWindow();
    AppDelegate delegate(&mainWindow);
    delegate.applicationWillFinishLaunching({ QStringLiteral("brackenfold") });

    // The file list reads attributes through the token layer's reader.
    const auto attributes = FileAttributeLoader::load(QUrl::fromLocalFile(folder + "/a.txt"));
    ASSERT_TRUE(attributes.has_value());
    EXPECT_FALSE(attributes->isEmpty());
    // The rename run asks through the window's alerts.
    EXPECT_NE(dynamic_cast<RenameRunAlerts*>(TransformationService::shared().delegate().get()), nullptr);
    // The file table hands late files to the engine's queue.
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->lateUpdates().hasHook());
}

// Settings that are not being saved: one notice that names the file and why,
// however many changes follow.
TEST_F(AppTest, SettingsNotBeingSavedAreToldOnceWithTheFileAndTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    // A folder in the file's place: no write there succeeds, for root either.
    ASSERT_TRUE(QDir().mkdir(path));
    // The store points at the folder, so every write it tries fails.
    DefaultsStore store(path);
    Preference::setStore(&store);
    ScriptedAlertPresenter alerts;
    MainWindow& mainWindow = makeWindow();
    AppDelegate delegate(&mainWindow);
    delegate.applicationWillFinishLaunching({ QStringLiteral("brackenfold") });
    TestEnvironment::drainEvents();
    // Nothing has been written yet, so launch alone raises no notice.
    EXPECT_TRUE(alerts.notices.empty());

    // Three changes, two of them to the same key, with events drained between them, must still end
    // in a single notice.
    Preference::set(QStringList { dir.path() }, PreferenceKey::customDirectories);
    Preference::set(true, PreferenceKey::renameHiddenFiles);
    TestEnvironment::drainEvents();
    Preference::set(false, PreferenceKey::renameHiddenFiles);
    // Flushing forces the pending write, and with it the failure, before the notices are counted.
    store.flush();
    TestEnvironment::drainEvents();
    // Preference is detached so that it holds no pointer to the local store once that store leaves
    // scope.
    Preference::setStore(nullptr);
    ASSERT_EQ(alerts.notices.size(), 1u);
    const AlertRequest& notice = alerts.notices.front();
    EXPECT_EQ(notice.style, AlertStyle::warning);
    EXPECT_EQ(notice.messageText, "Settings are not being saved");
    EXPECT_TRUE(notice.informativeText.contains(path)) << notice.informativeText.toStdString();
    EXPECT_FALSE(store.lastError().isEmpty());
    // The notice carries the store's own error text, not just a generic message.
    EXPECT_TRUE(notice.informativeText.contains(store.lastError())) << notice.informativeText.toStdString();
    // Only a notice is shown; no alert that waits for an answer is raised.
    EXPECT_TRUE(alerts.requests.empty());
}

// A hand-edited settings file with one comma too many: one notice names the
// file, the place the parser stopped at and where the file went, and the
// settings of this run are saved afresh.
TEST_F(AppTest, SettingsSetAsideAreToldOnceWithTheFileTheReasonAndWhereTheyWent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    const QByteArray edited = "{\n    \"com.quendrel.brackenfold.customDirectories\": [\"/srv/photos\"],\n}\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(edited);
    }
    DefaultsStore store(path);
    Preference::setStore(&store);
    ScriptedAlertPresenter alerts;
    MainWindow& mainWindow = makeWindow();
    AppDelegate delegate(&mainWindow);
    delegate.applicationWillFinishLaunching({ QStringLiteral("brackenfold") });
    TestEnvironment::drainEvents();

    // A fresh value is written after the damaged file was set aside.
    Preference::set(QStringList { dir.path() }, PreferenceKey::customDirectories);
    store.flush();
    TestEnvironment::drainEvents();
    Preference::setStore(nullptr);
    ASSERT_EQ(alerts.notices.size(), 1u);
    const AlertRequest& notice = alerts.notices.front();
    EXPECT_EQ(notice.style, AlertStyle::warning);
    EXPECT_EQ(notice.messageText, "Settings were set aside");
    const QString text = notice.informativeText;
    EXPECT_TRUE(text.startsWith(path + "\n")) << text.toStdString();
    // The text must give the parser's stopping place as line and column.
    EXPECT_TRUE(text.contains("line 3, column 2")) << text.toStdString();
    EXPECT_TRUE(text.contains(path + ".damaged")) << text.toStdString();
    EXPECT_TRUE(alerts.requests.empty());
    QFile kept(path + ".damaged");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), edited);
    // Reopening the file shows it holds only this run's value; "/srv/photos" from the damaged file
    // is not carried over.
    EXPECT_EQ(DefaultsStore(path).value(PreferenceKey::customDirectories.rawValue).toArray(), QJsonArray { dir.path() });
}

// Quit puts the latest settings on disk, whatever the stores' writers have done
// by then: a preference, the addresses found since the last save, the frame.
TEST_F(AppTest, QuitWritesTheLatestSettings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    DefaultsStore store(path);
    Preference::setStore(&store);
    MainWindow& mainWindow = makeWindow();
    AppDelegate delegate(&mainWindow);
    // Both writers held: only the quit writes.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    // Each writer's first task blocks on the same shared future, so anything queued behind it
    // cannot run. A shared_future is needed because two tasks wait on one release.
    store.writer().submit([released] { released.wait(); });
    DefaultsStore::standard().writer().submit([released] { released.wait(); });

    Preference::set(true, PreferenceKey::renameHiddenFiles);
    GPSAddress address;
    address.addressCity = QStringLiteral("Zürich");
    GPSCache::shared().put(47.376887, 8.541694, address);
    mainWindow.setGeometry(60, 70, 900, 580);
    // Quit must write on its own, since both writers are still held.
    delegate.applicationWillTerminate();
    // The files are read before the writers are released, so only what quit itself wrote can be
    // seen.
    const DefaultsStore saved(path);
    const DefaultsStore standard(DefaultsStore::standardFilePath());
    // Releasing after the reads lets the blocked tasks finish, so neither writer stays stuck past
    // the test.
    release.set_value();

    EXPECT_TRUE(saved.value(PreferenceKey::renameHiddenFiles.rawValue).toBool());
    // The cache entry is keyed by rounded coordinates. 47.376887 becomes 47.38, not 47.37, so this
    // is rounding and not truncation; 8.541694 becomes 8.54.
    EXPECT_TRUE(saved.value(PreferenceKey::gpsCache.rawValue).toString().contains(QStringLiteral("47.38,8.54")));
    // The frame goes to the standard store as the Base64 of the window's saved geometry, not to
    // the test's store.
    EXPECT_EQ(standard.value(MainWindow::FRAME_KEY).toString(), QString::fromLatin1(mainWindow.saveGeometry().toBase64()));
    // Cache, store and frame key are process-wide, so they are cleared here to leave no state for
    // later tests.
    GPSCache::shared().clear();
    GPSCache::savePending();
    Preference::setStore(nullptr);
    DefaultsStore::standard().remove(MainWindow::FRAME_KEY);
}

TEST_F(AppTest, TheWindowShowsTheMainColumnWithTheProgressOverlayHiddenAndTheSidePanelCollapsed)
{
    MainWindow& mainWindow = makeWindow();
    AppDelegate delegate(&mainWindow);
    delegate.applicationWillFinishLaunching({ QStringLiteral("brackenfold") });
    mainWindow.show();

    SplitViewController* split = mainWindow.contentViewController();
    ASSERT_NE(split, nullptr);
    // The side panel starts collapsed.
    EXPECT_TRUE(split->isSidePanelCollapsed());
    MainStackView* column = split->mainViewController()->view();
    QWidget* overlay = ProgressViewController::shared()->view();
    // The overlay lives inside the main column, not above the window.
    EXPECT_TRUE(column->isAncestorOf(overlay));
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    ASSERT_TRUE(table);
    EXPECT_TRUE(column->isAncestorOf(table->view()));
    EXPECT_TRUE(table->view()->isVisible());
    EXPECT_FALSE(overlay->isVisible());
    // The column stacks its parts with no gap between them.
    EXPECT_EQ(column->stackLayout()->spacing(), 0);
    EXPECT_EQ(mainWindow.windowTitle(), "Brackenfold");

    // Rule bar, rule editor, file table and the overlay, in that order.
    const auto ruleBar = DependencyInjectionRegistry::get<TransformViewController>("test", "test", 0);
    const auto ruleEditor = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
    ASSERT_TRUE(ruleBar && ruleEditor);
    // The controller children and the layout slots below must agree on the same order.
    EXPECT_EQ(split->mainViewController()->childViewControllers(),
        QList<QObject*>({ ruleBar.get(), ruleEditor.get(), table.get(), ProgressViewController::shared().get() }));
    QVBoxLayout* layout = column->stackLayout();
    EXPECT_EQ(layout->indexOf(ruleBar.get()), 0);
    EXPECT_EQ(layout->indexOf(ruleEditor.get()), 1);
    EXPECT_EQ(layout->indexOf(table->view()), 2);
    // Whatever the item count, the overlay must take the last slot of the layout.
    EXPECT_EQ(layout->indexOf(overlay), layout->count() - 1);
    EXPECT_TRUE(ruleBar->isVisible());
}

// The registry keeps the rule bar and the rule editor for the whole run: a
// window that goes hands them back, and the next one shows them again.
TEST_F(AppTest, TheRuleBarAndEditorOutliveTheirWindow)
{
    // A QPointer becomes null if the controller is deleted, which lets the test see whether the
    // registry kept it alive.
    const QPointer<TransformViewController> ruleBar
        = DependencyInjectionRegistry::get<TransformViewController>("test", "test", 0).get();
    ASSERT_FALSE(ruleBar.isNull());
    makeWindow();
    EXPECT_EQ(ruleBar->window(), window.get());
    // Destroying the window must not destroy the controller the registry still holds.
    window.reset();
    ASSERT_FALSE(ruleBar.isNull());
    // With its window gone, the controller is left without a parent.
    EXPECT_EQ(ruleBar->parent(), nullptr);
    MainWindow& second = makeWindow();
    // The next window takes the same controller back into its own tree.
    EXPECT_EQ(ruleBar->window(), &second);
}

TEST_F(AppTest, TheCommandLineOpensItsFolderInPlaceOfTheList)
{
    const QString folder = makeFolder({ "a.txt", "b.txt" });
    MainWindow& mainWindow = makeWindow();
    AppDelegate delegate(&mainWindow);
    // "-d" followed by a folder opens that folder at launch.
    delegate.applicationWillFinishLaunching({ QStringLiteral("brackenfold"), QStringLiteral("-d"), folder });
    const auto registered = DependencyInjectionRegistry::get<FileDataSource>("test", "test", 0);
    // Loading is asynchronous, so the test waits until both files are listed.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return registered->count() == 2; }));
    ASSERT_EQ(registered->openedUrls.size(), 1);
    // The opened URL is the folder with a trailing slash. The comparison goes through std::string
    // so a failure prints readable text.
    EXPECT_EQ(registered->openedUrls[0].toString().toStdString(), QUrl::fromLocalFile(folder + "/").toString().toStdString());
    TestEnvironment::drainEvents();
    // The name once, after what the window shows: the desktop adds nothing to a
    // title that already ends with it.
    EXPECT_EQ(mainWindow.windowTitle(), "Opened 2 files — Brackenfold");
}

TEST_F(AppTest, DocumentsFromTheDesktopAreAppendedAndRelativePathsDropped)
{
    const QString folder = makeFolder({ "x.recipe" });
    MainWindow& mainWindow = makeWindow();
    AppDelegate delegate(&mainWindow);
    NotificationRecorder recorder({ NotificationName::openFolder });
    // The first call keeps the absolute path and drops the relative one; the second call has
    // nothing absolute left.
    delegate.openFiles({ QStringLiteral("relative/file.txt"), folder + QStringLiteral("/x.recipe") });
    delegate.openFiles({ QStringLiteral("relative/only.txt") });
    // Each call posts exactly one notification, even when its list ends up empty.
    ASSERT_EQ(recorder.received.size(), 2u);
    const auto first = AppNotification::OpenFolder::get(recorder.received[0]);
    EXPECT_EQ(first.urls, QList<QUrl>({ QUrl::fromLocalFile(folder + "/x.recipe") }));
    EXPECT_FALSE(first.ask);
    // Files from the desktop are appended without asking, instead of replacing the list.
    EXPECT_EQ(first.action, FileAction::append);
    // Nothing left: still posted, with an empty list.
    EXPECT_TRUE(AppNotification::OpenFolder::get(recorder.received[1]).urls.isEmpty());
}

TEST(WindowTitle, SubtitleFollowsRecipeNameAndFileCount)
{
    struct Case {
        QString recipe;
        int files;
        QString subtitle;
    };
    // With no recipe name the subtitle counts files ("Opened 1 file", "Opened 12 files"). A name
    // with no files stands alone; a name with files adds the count in brackets. No name and no
    // files gives an empty subtitle.
    const Case cases[] = {
        { "", 0, "" },
        { "", 1, "Opened 1 file" },
        { "", 12, "Opened 12 files" },
        { "Holiday", 0, "Holiday" },
        { "Holiday", 1, "Holiday (1 file)" },
        { "Holiday", 3, "Holiday (3 files)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainViewController::subtitle(c.recipe, c.files), c.subtitle) << c.recipe.toStdString() << c.files;
}

TEST_F(AppTest, LaunchEndsWithOneFreshRule)
{
    MainWindow& mainWindow = makeWindow();
    AppDelegate delegate(&mainWindow);
    delegate.applicationWillFinishLaunching({ QStringLiteral("brackenfold") });
    // Both launch steps run in their launch order.
    delegate.applicationDidFinishLaunching();
    const auto transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
    ASSERT_TRUE(transformers);
    // After launch, the rule list holds exactly one rule.
    EXPECT_EQ(transformers->count(), 1);
}
