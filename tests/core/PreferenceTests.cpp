// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationRecorder.h"
#include "TestEnvironment.h"
#include "core/AppNotification.h"
#include "core/Preference.h"
#include "platform/DefaultsStore.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Fixture: each test gets a fresh DefaultsStore backed by a JSON file in its own temporary
// directory, installed as the store that every Preference call reads and writes.
class PreferenceTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void TearDown() override
    {
        // Queued events run while the store is still installed, so deferred work from the test
        // does not run after Preference has been detached.
        TestEnvironment::drainEvents();
        Preference::setStore(nullptr);
    }
    // Can be called again in the middle of a test to act as a restart: the same file is reopened
    // by a new store.
    void open()
    {
        // A run ends, writing what it has, before the next begins.
        Preference::setStore(nullptr);
        // Preference is detached before the old store is destroyed, so it never points at a dead
        // store; the new store then reads the file the old one left.
        store.reset();
        store = std::make_unique<DefaultsStore>(dir.filePath("defaults.json"));
        Preference::setStore(store.get());
    }
    // Declared before the store, so the store is destroyed first and can still write its file
    // before the directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<DefaultsStore> store;
};

// Each getter accepts only its own JSON type and otherwise gives false, an empty string or an
// empty list. For example, the string "true" reads as false through boolFor, and an array holding
// the number 2 gives an empty list rather than just its strings.
TEST_F(PreferenceTest, ReadsAreStrictByType)
{
    const PreferenceKey key("strict");
    struct Case {
        QJsonValue stored;
        bool asBool;
        QString asString;
        QStringList asList;
    };
    const Case cases[] = {
        { QJsonValue(true), true, "", {} },
        { QJsonValue("true"), false, "true", {} },
        { QJsonValue(1), false, "", {} },
        { QJsonValue(QJsonArray { "a", "b" }), false, "", { "a", "b" } },
        { QJsonValue(QJsonArray { "a", 2, "b" }), false, "", {} },
        { QJsonValue(), false, "", {} },
    };
    for (const auto& c : cases) {
        // Written straight into the store under the raw key, bypassing Preference::set, so the
        // JSON type is exactly the one in the case.
        store->setValue(key.rawValue, c.stored);
        SCOPED_TRACE(c.stored.toVariant().toString().toStdString());
        EXPECT_EQ(Preference::boolFor(key), c.asBool);
        EXPECT_EQ(Preference::stringFor(key), c.asString);
        EXPECT_EQ(Preference::stringArrayFor(key), c.asList);
    }
}

// Before initDefaults a missing bool reads false. After it, the registered defaults answer, and a
// value that has been stored wins over them.
TEST_F(PreferenceTest, RegisteredDefaultsAnswerOnlyWhileNothingIsStored)
{
    EXPECT_FALSE(Preference::boolFor(PreferenceKey::versionCheckOnStartup));
    Preference::initDefaults();
    EXPECT_TRUE(Preference::boolFor(PreferenceKey::versionCheckOnStartup));
    EXPECT_TRUE(Preference::boolFor(PreferenceKey::gpsAddressLookup));
    EXPECT_TRUE(Preference::boolFor(PreferenceKey::autoResolveDuplicates));
    EXPECT_TRUE(Preference::boolFor(PreferenceKey::renameEmptyFolders));
    // Some registered defaults are false, so this checks the real values rather than a blanket
    // true.
    EXPECT_FALSE(Preference::boolFor(PreferenceKey::renameAliases));
    EXPECT_FALSE(Preference::boolFor(PreferenceKey::openMostRecentRecipeOnStartup));
    EXPECT_TRUE(Preference::stringArrayFor(PreferenceKey::customDirectories).isEmpty());
    // The stored false overrides the registered true.
    Preference::set(false, PreferenceKey::versionCheckOnStartup);
    EXPECT_FALSE(Preference::boolFor(PreferenceKey::versionCheckOnStartup));
}

TEST_F(PreferenceTest, WrittenValuesSurviveARestart)
{
    Preference::set(true, PreferenceKey::renameHiddenFiles);
    Preference::set(QStringList { "/srv/photos", "/data" }, PreferenceKey::customDirectories);
    Preference::set(QStringLiteral("x"), PreferenceKey("someText"));
    // Destroys and recreates the store, so the reads below come from the file alone.
    open();
    EXPECT_TRUE(Preference::boolFor(PreferenceKey::renameHiddenFiles));
    EXPECT_EQ(Preference::stringArrayFor(PreferenceKey::customDirectories), (QStringList { "/srv/photos", "/data" }));
    EXPECT_EQ(Preference::stringFor(PreferenceKey("someText")), "x");
    // The file holds the value under the prefixed raw key, not the short name.
    EXPECT_EQ(store->value("com.quendrel.brackenfold.renameHiddenFiles"), QJsonValue(true));
}

// Writes are visible at once, but applyChanges is not posted synchronously. Three writes in one
// pass give exactly one notification, posted later from the event loop.
TEST_F(PreferenceTest, SeveralWritesInOnePassGiveOneApplyChangesLater)
{
    NotificationRecorder recorder({ NotificationName::applyChanges });
    Preference::set(true, PreferenceKey::renameAliases);
    EXPECT_TRUE(Preference::boolFor(PreferenceKey::renameAliases));
    Preference::set(QStringList { "a" }, PreferenceKey::recentRecipes);
    Preference::set(false, PreferenceKey::renameAliases);
    EXPECT_EQ(recorder.count(NotificationName::applyChanges), 0);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count(NotificationName::applyChanges) > 0; }));
    // Drained after the first notification arrives, so a second one, if any were queued, would
    // also be counted.
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::applyChanges), 1);
}

// A key built from a short name gets the prefix added. A key built from an already prefixed string
// gets it again, so the two differ.
TEST(PreferenceKeyTest, KeysCarryThePrefixOnce)
{
    EXPECT_EQ(PreferenceKey::renameAliases.rawValue, "com.quendrel.brackenfold.renameAliases");
    EXPECT_EQ(PreferenceKey("renameAliases"), PreferenceKey::renameAliases);
    EXPECT_NE(PreferenceKey(PreferenceKey::renameAliases.rawValue), PreferenceKey::renameAliases);
}

// Unlike Preference::set, setGpsCache posts no applyChanges. Draining the events before counting
// makes sure a deferred notification would have been seen.
TEST_F(PreferenceTest, GpsCacheRoundTripsAndAnnouncesNothing)
{
    NotificationRecorder recorder({ NotificationName::applyChanges });
    GPSAddress address;
    address.addressCity = "Zürich";
    address.formattedAddress = "Bahnhofstrasse 1,8001 Zürich";
    Preference::setGpsCache({ { "47.37,8.54", address } });
    const GPSAddressMap read = Preference::getGpsCache();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.value("47.37,8.54"), address);
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::applyChanges), 0);
}

// The cache is stored as JSON text. It reads either as an object of entries or as an object whose
// "cache" member holds them, and other members are ignored. Text that does not decode logs an
// error and reads as empty.
TEST_F(PreferenceTest, GpsCacheTextThatDoesNotDecodeIsLoggedAndReadAsEmpty)
{
    struct Case {
        const char* stored;
        int entries;
        bool error;
    };
    const QString full = R"({"addressStreet":"","addressZip":"","addressCity":"C","addressCountry":"","addressState":"",)"
                         R"("addressName":"","addressSubAdministrativeArea":"","addressThoroughfare":"",)"
                         R"("addressSubThoroughfare":"","formattedAddress":""})";
    const QByteArray wrapped = ("{\"cache\":{\"1,2\":" + full + "}}").toUtf8();
    const QByteArray withSibling = ("{\"version\":2,\"cache\":{\"1,2\":" + full + ",\"3,4\":" + full + "}}").toUtf8();
    const QByteArray plain = ("{\"1,2\":" + full + "}").toUtf8();
    // An entry lacking most fields makes the whole cache fail to decode, so nothing is read even
    // though the JSON itself parses.
    const QByteArray partial = "{\"1,2\":{\"addressCity\":\"C\"}}";
    const Case cases[] = {
        { "{}", 0, false },
        { "{\"cache\":{}}", 0, false },
        { "not json", 0, true },
        { partial.constData(), 0, true },
        { wrapped.constData(), 1, false },
        { withSibling.constData(), 2, false },
        { plain.constData(), 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Stored as a string value holding the JSON text, the form getGpsCache parses.
        store->setValue(PreferenceKey::gpsCache.rawValue, QString::fromUtf8(c.stored));
        // Created after the write, so only getGpsCache's own log lines are captured.
        LogCapture capture;
        EXPECT_EQ(Preference::getGpsCache().size(), c.entries);
        bool sawError = false;
        for (const QString& line : capture.lines())
            sawError = sawError || line.startsWith("Unabled to decode GPSCache from JSON: ");
        EXPECT_EQ(sawError, c.error);
        // Every read logs one of two lines. A failure logs that no cache was found. A success logs
        // its entry count, including zero for "{}".
        if (c.error)
            EXPECT_TRUE(capture.contains("No GPS Cache found in Preferences."));
        else
            EXPECT_TRUE(capture.contains(QString("Reading GPS Cache with %1 entries from Preferences.").arg(c.entries)));
    }
}
