// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationRecorder.h"
#include "TestEnvironment.h"
#include "app/PreferencesViewController.h"
#include "app/PreferencesWindowController.h"
#include "app/VersionCheck.h"
#include "core/AppNotification.h"
#include "core/Preference.h"
#include "platform/NotificationCenter.h"
#include "tokens/AttributeResolver.h"
#include "tokens/GPSCache.h"
#include "uikit/ScriptedAlertPresenter.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test starts with the shared preferences window open and no custom folders, and ends with it
// closed and the custom folders cleared again; custom folder i then sits at table row fixedCount +
// i.
class PreferencesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the window opens, so the row count read below counts only the fixed rows
        // and not folders left over from an earlier test.
        Preference::set(QStringList(), PreferenceKey::customDirectories);
        PreferencesWindowController::shared().preferencesAction(nullptr);
        view = PreferencesWindowController::shared().contentViewController();
        ASSERT_NE(view, nullptr);
        // Number of fixed rows, taken when no custom folder is stored; the tests below index
        // custom rows from here.
        fixedCount = view->numberOfRows();
    }
    void TearDown() override
    {
        // cancel only hides the shared window (see TheWindowIsKeptBetweenOpenings), so the next
        // test reopens the same dialog.
        PreferencesWindowController::shared().cancel(nullptr);
        // A folder a test allowed ("/" allows any) would stay allowed in the tests after it.
        Preference::set(QStringList(), PreferenceKey::customDirectories);
    }

    // Reads the stored preference rather than the table, so the checks see what was actually
    // written.
    QStringList custom() const { return Preference::stringArrayFor(PreferenceKey::customDirectories); }
    // Looked up by object name on every call.
    QTableWidget* table() const { return view->findChild<QTableWidget*>("allowedDirectoriesTable"); }

    PreferencesViewController* view = nullptr;
    int fixedCount = 0;
    // Collects the alerts the view asks for in requests; the tests expect it to stay empty
    // whenever no edit is refused.
    ScriptedAlertPresenter alerts;
};

// Each switch needs an accessible name and a tooltip, must show its preference, must flip it from
// the keyboard, and must show a value written elsewhere once the view reappears.
TEST_F(PreferencesWindowTest, EverySwitchShowsAndWritesItsPreference)
{
    const struct {
        const char* outlet;
        const PreferenceKey& key;
    } switches[] = {
        { "performVersionCheck", PreferenceKey::versionCheckOnStartup },
        { "openMostRecentRecipeOnStartup", PreferenceKey::openMostRecentRecipeOnStartup },
        { "enableGPSAddressLookup", PreferenceKey::gpsAddressLookup },
        { "renameAliases", PreferenceKey::renameAliases },
        { "renameHiddenFiles", PreferenceKey::renameHiddenFiles },
        { "autoResolveDuplicates", PreferenceKey::autoResolveDuplicates },
        { "includeEmptyFoldersForRenaming", PreferenceKey::renameEmptyFolders },
        { "autoIgnoreFilePermissionErrors", PreferenceKey::autoIgnoreFilePermissionErrors },
    };
    for (const auto& s : switches) {
        auto* box = view->findChild<QCheckBox*>(s.outlet);
        ASSERT_NE(box, nullptr) << s.outlet;
        EXPECT_FALSE(box->accessibleName().isEmpty()) << s.outlet;
        EXPECT_FALSE(box->toolTip().isEmpty()) << s.outlet;
        // Kept so the preference can be put back below, leaving every switch as it was found.
        const bool before = Preference::boolFor(s.key);
        EXPECT_EQ(box->isChecked(), before) << s.outlet;
        // A disabled box is only checked for what it shows, because a key press would not toggle
        // it.
        if (!box->isEnabled())
            continue; // greyed in a build without a version address, tested below
        QTest::keyClick(box, Qt::Key_Space); // reachable from the keyboard
        EXPECT_EQ(Preference::boolFor(s.key), !before) << s.outlet;
        // Written behind the view's back, so only a fresh read in viewWillAppear can bring the box
        // back to before.
        Preference::set(before, s.key);
        view->viewWillAppear();
        EXPECT_EQ(box->isChecked(), before) << s.outlet << ": read afresh";
    }
}

// Counts the new starts it is asked for.
class CountingAddressLookup : public GPSAddressLookup {
public:
    // Answers with no address; only the forgetFailures calls are counted here.
    QString resolveGPSAddressAttribute(const TokenItem&, const FileAttributes&, const GPSLookupSources&) override { return {}; }
    void forgetFailures() override { ++forgotten; }
    int forgotten = 0;
};

TEST_F(PreferencesWindowTest, TheAddressLookupSwitchTakesEffectAtOnce)
{
    // Installed as the resolver the switch talks to, and removed again at the end so later tests
    // do not reach this object.
    const auto lookup = std::make_shared<CountingAddressLookup>();
    AttributeResolver::setGPSAddressResolver(lookup);
    NotificationRecorder recorder({ NotificationName::applyChanges });
    auto* box = view->findChild<QCheckBox*>("enableGPSAddressLookup");
    ASSERT_NE(box, nullptr);
    const bool before = Preference::boolFor(PreferenceKey::gpsAddressLookup);
    // Two presses turn the switch over and back; one forgetFailures call per press gives the
    // expected count of 2.
    QTest::keyClick(box, Qt::Key_Space);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(lookup->forgotten, 2) << "switched on again, addresses that failed are asked for again";
    // The applyChanges notification may only arrive through the event loop, so events are
    // processed until the recorder has seen one.
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count(NotificationName::applyChanges) > 0; }))
        << "the preview follows the switch";
    // Two toggles leave the preference as it was.
    EXPECT_EQ(Preference::boolFor(PreferenceKey::gpsAddressLookup), before);
    AttributeResolver::setGPSAddressResolver(nullptr);
}

// The status column draws its marks, so they read without an emoji font, and
// says each one in words to screen readers.
TEST_F(PreferencesWindowTest, TheStatusColumnShowsDrawnMarksWithTheirMeaning)
{
    // "/" and an ordinary folder give one custom row of each kind, next to fixed row 0.
    Preference::set(QStringList { "/", "/srv/photos/" }, PreferenceKey::customDirectories);
    view->viewWillAppear();
    auto* table = view->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    // The fixed rows plus the two custom ones.
    ASSERT_EQ(table->rowCount(), fixedCount + 2);
    const QList<std::pair<int, QString>> rows { { 0, "Fixed folder" }, { fixedCount, "Allows any folder" },
        { fixedCount + 1, "Custom folder" } };
    QList<QImage> marks;
    for (const auto& [row, meaning] : rows) {
        // Column 1 is the status column.
        QTableWidgetItem* status = table->item(row, 1);
        ASSERT_NE(status, nullptr);
        EXPECT_TRUE(status->text().isEmpty()) << "no emoji that a font may lack";
        EXPECT_EQ(status->data(Qt::AccessibleTextRole).toString(), meaning);
        EXPECT_EQ(status->toolTip(), meaning);
        // Renders the icon at 16×16 and counts the pixels that are more than half opaque (alpha
        // above 128); more than 12 of the 256 means a mark is really drawn, not a blank icon.
        const QImage image = status->icon().pixmap(QSize(16, 16)).toImage();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(ink, 12) << meaning.toStdString();
        marks << image;
    }
    // Neighbouring marks must differ: fixed against allows-any, and allows-any against custom.
    EXPECT_NE(marks.at(0), marks.at(1));
    EXPECT_NE(marks.at(1), marks.at(2));
}

TEST_F(PreferencesWindowTest, CustomFoldersAreNormalisedAndChecked)
{
    ASSERT_GT(fixedCount, 0) << "the home folder is always there";
    // objectValue still reports a path ending in '/' and the status as a text mark, even though
    // the table item itself shows an icon and no text.
    EXPECT_EQ(view->objectValue(PreferencesViewController::DIRECTORY_PATH, 0).toString().back(), '/');
    EXPECT_EQ(view->objectValue(PreferencesViewController::DIRECTORY_STATUS, 0).toString(), QString::fromUtf8("🔒"));

    // The same folder twice is stored as given; the first "/" is replaced below while the second
    // remains.
    Preference::set(QStringList { "/", "/" }, PreferenceKey::customDirectories);
    view->viewWillAppear();
    EXPECT_EQ(view->objectValue(PreferencesViewController::DIRECTORY_STATUS, fixedCount).toString(), QString::fromUtf8("⚠️"));
    // The warning holds while any "/" is in the list and is gone once the last one is replaced.
    EXPECT_TRUE(view->errorMessage().startsWith(QString::fromUtf8("⚠️ Using / is discouraged")));

    // A path without leading or trailing slash gains both: "Volumes/Data" is stored as
    // "/Volumes/Data/".
    view->setObjectValue(QString("Volumes/Data"), PreferencesViewController::DIRECTORY_PATH, fixedCount);
    EXPECT_EQ(custom(), (QStringList { "/Volumes/Data/", "/" }));
    // Here only the trailing slash is added.
    view->setObjectValue(QString("/srv/photos"), PreferencesViewController::DIRECTORY_PATH, fixedCount + 1);
    EXPECT_EQ(custom(), (QStringList { "/Volumes/Data/", "/srv/photos/" }));
    EXPECT_EQ(view->errorMessage(), "") << "no / left";
    EXPECT_EQ(view->objectValue(PreferencesViewController::DIRECTORY_STATUS, fixedCount + 1).toString(), QString::fromUtf8("✓"));
    EXPECT_TRUE(alerts.requests.empty());

    // Four edits that must all fail: "//" in the path and a fixed row are refused with an alert
    // each, while an empty string and a non-string value are dropped without one, which is why
    // exactly 2 alerts are expected.
    view->setObjectValue(QString("/srv//photos"), PreferencesViewController::DIRECTORY_PATH, fixedCount + 1);
    view->setObjectValue(QString("/elsewhere"), PreferencesViewController::DIRECTORY_PATH, 0);
    view->setObjectValue(QString(""), PreferencesViewController::DIRECTORY_PATH, fixedCount);
    view->setObjectValue(42, PreferencesViewController::DIRECTORY_PATH, fixedCount);
    EXPECT_EQ(custom(), (QStringList { "/Volumes/Data/", "/srv/photos/" })) << "refused and ignored edits change nothing";
    // The alerts may arrive through the event loop, so events are processed until both are there.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return alerts.requests.size() == 2; }));
    EXPECT_EQ(alerts.requests[0].messageText, "Invalid folder");
    EXPECT_EQ(alerts.requests[0].informativeText, "Double slashes \"//\" are not allowed in Path");
    EXPECT_EQ(alerts.requests[1].informativeText, "Fixed folders cannot be edited");

    // removeDirectory acts on the current row: the second custom row goes, and fixed row 0 stays.
    table()->setCurrentCell(fixedCount + 1, 0);
    view->removeDirectory();
    EXPECT_EQ(custom(), QStringList { "/Volumes/Data/" });
    table()->setCurrentCell(0, 0);
    view->removeDirectory();
    EXPECT_EQ(custom(), QStringList { "/Volumes/Data/" }) << "a fixed row is not removed";
}

TEST_F(PreferencesWindowTest, EditingACellStoresTheFolder)
{
    // Puts "/" into the first custom row, which the edit below then replaces.
    view->addChosenDirectory("/");
    QTableWidgetItem* item = table()->item(fixedCount, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(table()->item(0, 0)->flags() & Qt::ItemIsEditable);
    // Editing the cell writes through with the same normalising: "mnt/archive" is stored as
    // "/mnt/archive/".
    item->setText("mnt/archive");
    EXPECT_EQ(custom(), QStringList { "/mnt/archive/" });
}

// The fixed rows begin with the home folder; Add Folder asks for a folder and
// adds the one chosen, once.
TEST_F(PreferencesWindowTest, AddFolderChoosesAFolderAfterTheHomeFolderAndVolumes)
{
    EXPECT_EQ(view->objectValue(PreferencesViewController::DIRECTORY_PATH, 0).toString(), DirectoryValidator().homeDirectory());

    QTemporaryDir chosen;
    QPushButton* add = view->findChild<QPushButton*>("addAllowedDirectory");
    ASSERT_NE(add, nullptr);
    // The Add button opens a chooser restricted to folders, which the view holds while it is open.
    QTest::mouseClick(add, Qt::LeftButton);
    QFileDialog* chooser = view->folderChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
    chooser->reject();
    EXPECT_TRUE(custom().isEmpty()) << "cancelled: nothing added";
    // Destroys anything queued with deleteLater, so a chooser left from this opening is gone
    // before the next one is asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The same folder is chosen twice; it must be stored once and raise no alert.
    for (int twice = 0; twice < 2; ++twice) {
        view->addDirectory();
        ASSERT_NE(view->folderChooser(), nullptr);
        // Opens the chooser in the parent folder and selects the temporary folder itself, so
        // accepting returns exactly that path.
        view->folderChooser()->setDirectory(QFileInfo(chosen.path()).path());
        view->folderChooser()->selectFile(chosen.path());
        static_cast<QDialog*>(view->folderChooser())->accept();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(custom(), QStringList { chosen.path() + "/" });
    // The added folder's row, the first custom row, becomes the current one.
    EXPECT_EQ(table()->currentRow(), fixedCount);
    EXPECT_TRUE(alerts.requests.empty());
}

// A build that names no site cannot check: the switch is greyed and says why.
TEST_F(PreferencesWindowTest, TheVersionCheckNeedsAnAddressOfTheBuild)
{
    auto* box = view->findChild<QCheckBox*>("performVersionCheck");
    ASSERT_NE(box, nullptr);
    const QLabel* reason = view->findChild<QLabel*>("versionCheckUnavailable");
    // What is expected depends on the build: with a version address the box is usable and no
    // explanation label exists.
    if (VersionCheck::versionURL()) {
        EXPECT_TRUE(box->isEnabled());
        EXPECT_EQ(reason, nullptr);
        return;
    }
    EXPECT_FALSE(box->isEnabled());
    // Tooltip and label carry the same explanation.
    EXPECT_EQ(box->toolTip(), PreferencesViewController::NO_VERSION_ADDRESS);
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), PreferencesViewController::NO_VERSION_ADDRESS);
}

TEST_F(PreferencesWindowTest, TheCacheCountAndItsClearing)
{
    // Adds an entry at (1.5, 2.5); the expected text takes the cache's own count, since earlier
    // tests may have left entries.
    GPSCache::shared().put(1.5, 2.5, GPSAddress());
    view->viewWillAppear();
    EXPECT_EQ(view->cachedCoordinatesText(), QStringLiteral("Cached coordinates: %1").arg(GPSCache::shared().count()));
    QPushButton* clear = view->findChild<QPushButton*>("clearCacheButton");
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(view->cachedCoordinatesText(), "Cached coordinates: 0");
    // Clearing also rewrites the stored cache as JSON with an empty "cache" object.
    EXPECT_EQ(Preference::stringFor(PreferenceKey::gpsCache), R"({"cache":{}})");
    const QLabel* attribution = view->findChild<QLabel*>("gpsAttributionLabel");
    ASSERT_NE(attribution, nullptr);
    EXPECT_TRUE(attribution->text().contains(QString::fromUtf8("© OpenStreetMap contributors")));
}

// The version shown is the application's; other tests of this process may have set one.
TEST_F(PreferencesWindowTest, TheVersionLabelShowsTheApplicationVersion)
{
    // The application version is shared by the whole process, so it is restored at the end.
    const QString before = QCoreApplication::applicationVersion();
    const struct {
        const char* version;
        const char* shown;
    } cases[] = { { "", "Version 0.0.0" }, { "2.4.1", "Version 2.4.1" } };
    const QLabel* label = view->findChild<QLabel*>("versionLabel");
    ASSERT_NE(label, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        QCoreApplication::setApplicationVersion(QString::fromLatin1(c.version));
        // The label is only read afresh in viewWillAppear.
        view->viewWillAppear();
        EXPECT_EQ(label->text(), QString::fromLatin1(c.shown));
    }
    QCoreApplication::setApplicationVersion(before);
}

// While a rename run holds the window (input blocked) the settings it reads
// stay as they are, also in a window opened meanwhile; blocks nest as in the
// main window, and the window can still be closed.
TEST_F(PreferencesWindowTest, SettingsCannotChangeWhileInputIsBlocked)
{
    // Posts the notification the given number of times; blocks are counted, so each disable needs
    // an enable before input returns.
    const auto post = [](const QString& name, int times) {
        for (int i = 0; i < times; ++i)
            NotificationCenter::defaultCenter().post({ name, {}, {} });
    };
    auto* box = view->findChild<QCheckBox*>("autoResolveDuplicates");
    ASSERT_NE(box, nullptr);
    const bool before = Preference::boolFor(PreferenceKey::autoResolveDuplicates);
    // Clicks the box and reports whether the stored preference changed.
    const auto tryToChange = [&] {
        QTest::mouseClick(box, Qt::LeftButton);
        return Preference::boolFor(PreferenceKey::autoResolveDuplicates) != before;
    };

    // Two blocks and one release leave one block open; the window is then closed and opened again
    // to check that a window opened during the block still refuses changes.
    post(NotificationName::disableUserInput, 2);
    EXPECT_FALSE(tryToChange());
    post(NotificationName::enableUserInput, 1);
    PreferencesWindowController::shared().cancel(nullptr);
    PreferencesWindowController::shared().preferencesAction(nullptr);
    EXPECT_FALSE(tryToChange()) << "one block is still open";
    // The Close button still works while input is blocked.
    auto* close = PreferencesWindowController::shared().window()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(PreferencesWindowController::shared().window()->isVisible());

    // Two more enables, more than the one block still open; after them the click changes the
    // preference again.
    post(NotificationName::enableUserInput, 2);
    PreferencesWindowController::shared().preferencesAction(nullptr);
    EXPECT_TRUE(tryToChange());
    // Puts the preference back after the successful change.
    Preference::set(before, PreferenceKey::autoResolveDuplicates);
}

TEST_F(PreferencesWindowTest, TheWindowIsKeptBetweenOpenings)
{
    // Hiding and reopening keep the same QDialog object, so the window is hidden rather than
    // destroyed.
    QDialog* window = PreferencesWindowController::shared().window();
    EXPECT_TRUE(window->isVisible());
    PreferencesWindowController::shared().cancel(nullptr);
    EXPECT_FALSE(window->isVisible());
    PreferencesWindowController::shared().preferencesAction(nullptr);
    EXPECT_EQ(PreferencesWindowController::shared().window(), window);
    EXPECT_TRUE(window->isVisible());
}

} // namespace
