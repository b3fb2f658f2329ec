// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include "core/AppNotification.h"
#include "core/Preference.h"
#include "core/String+utilities.h"
#include "core/TextOffsets.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/RequestSpacing.h"
#include "platform/SerialExecutor.h"
#include "tokens/FileAttribute+add.h"
#include "tokens/GPSAddressResolver.h"
#include "tokens/GPSCache.h"
#include "tokens/GPSError.h"
#include "tokens/GPSFormatUtil.h"
#include "tokens/GPSPrecision.h"
#include "tokens/NominatimGeocoder.h"
#include "tokens/TokenItem.h"
#include "tokens/TransformError.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <future>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Builds an address with only a city and a fixed country. Two calls with the same city compare
// equal, so it serves both as the value stored and as the value expected back.
GPSAddress addressIn(const QString& city)
{
    GPSAddress address;
    address.addressCity = city;
    address.addressCountry = QStringLiteral("Utopia");
    return address;
}

// Wraps an attribute key in an ATTRIBUTE token. The resolver, `GPSPrecisions::from` and
// `missingAddressReason` all take a key in this form.
TokenItem token(const QString& key)
{
    TokenItem item;
    item.type = TokenType::ATTRIBUTE;
    item.value = key;
    return item;
}

// Stores the latitude and longitude as magnitudes, each with its reference letter as a separate
// attribute. The resolver tests show that "S" turns 12.5 into -12.5, and that removing one
// reference leaves the address empty without asking.
FileAttributes located(double latitude, const QString& latitudeRef, double longitude, const QString& longitudeRef)
{
    FileAttributeDictionary attributes;
    AttributeDictionary::add(attributes, "{GPS}.Latitude", "Latitude", latitude);
    AttributeDictionary::add(attributes, "{GPS}.LatitudeRef", latitudeRef);
    AttributeDictionary::add(attributes, "{GPS}.Longitude", "Longitude", longitude);
    AttributeDictionary::add(attributes, "{GPS}.LongitudeRef", longitudeRef);
    return FileAttributes { attributes };
}

// Seeds of the random cases: BRACKENFOLD_TEST_SEED gives one to run again.
QList<unsigned> randomSeeds()
{
    // `given` turns true only when the variable is set and parses as an integer. That single seed
    // then replaces the usual forty, seeds 1 to 40, so a failure reported with its seed can be run
    // again alone.
    bool given = false;
    const unsigned seed = qEnvironmentVariableIntValue("BRACKENFOLD_TEST_SEED", &given);
    if (given)
        return { seed };
    QList<unsigned> seeds;
    for (unsigned s = 1; s <= 40; ++s)
        seeds << s;
    return seeds;
}

// Writes each UTF-16 unit as four zero-padded hex digits and a space, so "é" becomes "00e9 ". Lone
// surrogates and controls show up readably in failure messages this way, where printing the text
// itself would not.
std::string unitsOf(QStringView text)
{
    std::string units;
    for (const QChar c : text)
        units += QStringLiteral("%1 ").arg(c.unicode(), 4, 16, QLatin1Char('0')).toStdString();
    return units;
}

// Hands out the texts in the order `withEachField` visits the fields. `QList::value` gives an
// empty string past the end, so `{ text }` fills only the first field and leaves the rest empty.
// The cut test reads that first text back from `addressStreet`.
GPSAddress withFields(const QStringList& texts)
{
    qsizetype i = 0;
    return GPSAddress().withEachField([&](const QString&) { return texts.value(i++); });
}

// What a geocoder may answer, at its most awkward for the two JSON writers the
// cache goes through: escapes, characters of one to four bytes, surrogates alone,
// reversed and at the end.
QString awkwardText(std::mt19937& random, int maxLength)
{
    // Every fragment is one or two UTF-16 units. Besides ASCII escapes and controls, it covers the
    // one-, two-, three- and four-byte UTF-8 boundaries, valid and lone surrogates, and a low
    // surrogate followed by a high one.
    static const QStringList fragments {
        "a", "\"", "\\", "/", QString(QChar(0x01)), "\n", "\t", "\b", "\f", "\r", QString(QChar(0x1F)), QString(QChar(0x7F)),
        QString(QChar(0x80)), QString::fromUtf8("é"), QString(QChar(0x7FF)), QString(QChar(0x800)), QString::fromUtf8("中"),
        QString(QChar(0x2028)), QString(QChar(0xFEFF)), QString(QChar(0xFFFF)), QString::fromUtf8("😀"),
        QString(QChar(0xD800)), QString(QChar(0xDBFF)), QString(QChar(0xDC00)), QString(QChar(0xDFFF)),
        QString(QChar(0xDC00)) + QChar(0xD800),
    };
    // The length is drawn inclusively from 0 to `maxLength`, so empty texts occur. A two-unit
    // fragment added last can overshoot it by one unit.
    const int length = std::uniform_int_distribution<int>(0, maxLength)(random);
    QString text;
    while (text.size() < length)
        text += fragments.at(std::uniform_int_distribution<qsizetype>(0, fragments.size() - 1)(random));
    return text;
}

// The size of the settings file once `cache` is stored in it.
qint64 writtenSize(DefaultsStore& store, const GPSAddressMap& cache)
{
    // Stores through `Preference`, flushes the store to disk and measures the file. Callers
    // subtract the size with an empty cache, so the wrapper and other settings cancel out.
    Preference::setGpsCache(cache);
    store.flush();
    return QFileInfo(store.filePath()).size();
}

// ---- cache

TEST(GPSCacheTest, AnAddressIsFoundAtEveryPrecisionOfItsPosition)
{
    // One put stores the address under a key for each precision, hence six entries. Keys round the
    // coordinates to a precision-dependent number of decimals: two at city precision give
    // "10.12,-20.65".
    GPSCache cache;
    cache.put(10.123456, -20.654321, addressIn("Springfield"));
    EXPECT_EQ(cache.count(), 6);
    for (GPSPrecision precision : GPSPrecisions::allCases())
        EXPECT_EQ(cache.get(10.123456, -20.654321, precision), addressIn("Springfield")) << int(precision);
    // At country precision 10.14 and 10.123456 both round to 10.1, and -20.68 and -20.654321 both
    // round to -20.7, so the keys coincide.
    EXPECT_TRUE(cache.get(10.14, -20.68, GPSPrecision::country).has_value()) << "same key 10.1,-20.7";
    // At two decimals 10.14 stays apart from 10.12, so the city key differs.
    EXPECT_FALSE(cache.get(10.14, -20.68, GPSPrecision::city).has_value());
    // 10.1234561 and 10.123456 round to the same six decimals, so the full-precision key matches.
    EXPECT_TRUE(cache.get(10.1234561, -20.654321, GPSPrecision::full).has_value());
    EXPECT_TRUE(cache.cache().contains("10.12,-20.65"));

    // Clearing empties every precision's entries, not only the count.
    cache.clear();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_FALSE(cache.get(10.123456, -20.654321, GPSPrecision::full).has_value());
}

TEST(GPSCacheTest, TheEntriesStoredLongestAgoGoFirstPastTheLimit)
{
    // The second argument bounds the cache. The final count of 12 is two positions' six entries
    // each, so the third distinct position forces one out.
    GPSCache cache({}, 12);
    cache.put(1.111111, 1.111111, addressIn("First"));
    cache.put(2.222222, 2.222222, addressIn("Second"));
    // Putting a stored position again makes it the newest, so "Second" becomes the oldest and is
    // dropped when "Third" arrives.
    cache.put(1.111111, 1.111111, addressIn("First again")); // refreshed: now the newest
    cache.put(3.333333, 3.333333, addressIn("Third"));
    EXPECT_EQ(cache.count(), 12);
    EXPECT_FALSE(cache.get(2.222222, 2.222222, GPSPrecision::full).has_value());
    EXPECT_EQ(cache.get(1.111111, 1.111111, GPSPrecision::full), addressIn("First again"));
    EXPECT_EQ(cache.get(3.333333, 3.333333, GPSPrecision::city), addressIn("Third"));
}

// What an entry counts is what the settings file takes for it, whatever the
// geocoder answered: the bound of the cache in bytes holds for the file.
TEST(GPSCacheTest, EachEntryCountsTheBytesTheSettingsFileTakesForIt)
{
    QTemporaryDir dir;
    DefaultsStore store(dir.filePath("defaults.json"));
    Preference::setStore(&store);
    // The destructor runs on every exit from the test, so later tests never write into the
    // temporary directory after it is gone.
    struct Restore {
        ~Restore() { Preference::setStore(nullptr); }
    } restore;
    // Baseline size with an empty cache; every measurement below is a difference from it.
    const qint64 empty = writtenSize(store, {});
    // One fixed key, so only the address texts vary between measurements.
    const QString key = GPSCache::key(47.376887, 8.541694, GPSPrecision::full);
    // How far the count of one entry is off; the last entry has no comma.
    const auto offBy = [&](const GPSAddress& address) {
        // `storedBytes` counts an entry together with the comma that separates it from the next,
        // but a lone entry in the file has no comma. Hence the minus one. If `storedBytes` is 120
        // and the file grows by 119, the result is 0, meaning exact.
        return GPSCache::storedBytes(key, address) - 1 - (writtenSize(store, { { key, address } }) - empty);
    };

    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        { "plain", "Bahnhofstrasse" },
        { "quote and backslash", "\"\\" },
        { "escaped controls", "\n\t\b\f\r" },
        { "other controls", QString(QChar(0x01)) + QChar(0x1F) },
        { "two and three bytes", QString::fromUtf8("Zürich 中") + QChar(0x2028) + QChar(0xFEFF) },
        { "a pair", QString::fromUtf8("😀") },
        { "a high surrogate alone", QString(QChar(0xD800)) + "a" },
        { "a low surrogate alone", QString(QChar(0xDC00)) },
        { "a high surrogate at the end", QString("a") + QChar(0xDBFF) },
        { "a pair reversed", QString(QChar(0xDC00)) + QChar(0xD800) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(offBy(withFields({ c.text, c.text })), 0) << c.name << ": " << unitsOf(c.text);

    for (const unsigned seed : randomSeeds()) {
        std::mt19937 random(seed);
        GPSAddressMap answers;
        std::uniform_real_distribution<double> degrees(-80, 80);
        for (int i = 0; i < 30; ++i) {
            // Every field gets its own random awkward text of up to 60 units. Equal random keys
            // simply replace each other in the map.
            GPSAddress address = GPSAddress().withEachField([&](const QString&) { return awkwardText(random, 60); });
            answers.insert(GPSCache::key(degrees(random), degrees(random), GPSPrecision::full), address);
        }
        qint64 counted = 0;
        // Each entry's count includes its comma, but the file holds one comma fewer than entries,
        // so the whole map should take `counted - 1` bytes.
        for (auto it = answers.cbegin(); it != answers.cend(); ++it)
            counted += GPSCache::storedBytes(it.key(), it.value());
        const qint64 written = writtenSize(store, answers) - empty;
        // On a mismatch, it finds one entry that is wrong on its own and shrinks it for a readable
        // report.
        if (written != counted - 1) {
            // Shrunk: one entry that is off alone, with as few units as keep it off.
            QStringList texts;
            for (auto it = answers.cbegin(); it != answers.cend() && texts.isEmpty(); ++it) {
                if (offBy(it.value()) != 0)
                    texts = it.value().fieldTexts();
            }
            // Tries removing each unit from the end back to the start. `text` refers into `texts`,
            // so the swap lets `withFields(texts)` see the shorter text. If the count turns right
            // without the unit, the second swap puts the unit back. Removing at `i` leaves the
            // lower indices valid.
            for (QString& text : texts) {
                for (qsizetype i = text.size() - 1; i >= 0; --i) {
                    QString shorter = text;
                    shorter.remove(i, 1);
                    std::swap(text, shorter);
                    if (offBy(withFields(texts)) == 0)
                        std::swap(text, shorter);
                }
            }
            std::string shrunk;
            for (const QString& text : texts)
                shrunk += "[" + unitsOf(text) + "] ";
            ADD_FAILURE() << "seed " << seed << ": written " << written << " bytes, counted " << counted - 1
                          << "; shrunk to one entry of the fields " << shrunk;
        }

        // As the cache keeps them, cleaned and cut, and counts them itself.
        const GPSCache cache(answers);
        EXPECT_EQ(writtenSize(store, cache.cache()) - empty, cache.bytes() - 1) << "seed " << seed;
    }
}

// A field is cut to its first 255 UTF-16 units, less whatever would split a
// character as the user sees it there.
TEST(GPSCacheTest, AFieldIsCutBetweenCharacters)
{
    const auto a = [](int count) { return QString(count, QLatin1Char('a')); };
    struct Case {
        const char* name;
        QString text;
        qsizetype kept;
    };
    // Expected lengths are the last whole-character boundary at or before 255. For a flag at 253
    // to 256, whose second indicator starts at 255, that is 253. For 64 flags after one "a",
    // boundaries fall at 1 + 4k, and k = 63 gives 253. For the family at 250 to 257 it is 250.
    const Case cases[] = {
        { "one unit a character", a(300), 255 },
        { "a pair across the cut", a(254) + QString::fromUtf8("😀") + "b", 254 },
        { "a pair up to the cut", a(253) + QString::fromUtf8("😀") + "b", 255 },
        { "a flag whose second half begins at the cut", a(253) + QString::fromUtf8("🇨🇭") + "b", 253 },
        { "a flag up to the cut", a(251) + QString::fromUtf8("🇨🇭") + "b", 255 },
        { "flags in a row", "a" + QString::fromUtf8("🇨🇭").repeated(64) + "b", 253 },
        { "a skin tone beginning at the cut", a(253) + QString::fromUtf8("👍🏽") + "b", 253 },
        { "a skin tone up to the cut", a(251) + QString::fromUtf8("👍🏽") + "b", 255 },
        { "a mark at the cut", a(254) + QString::fromUtf8("e\u0301") + "b", 254 },
        { "a mark of two units beginning at the cut", a(254) + QString::fromUtf8("e\U0001D167") + "b", 254 },
        { "a letter with two marks across the cut", a(253) + QString::fromUtf8("e\u0301\u0323") + "b", 253 },
        { "a family across the cut", a(250) + QString::fromUtf8("👩‍👩‍👧") + "b", 250 },
    };
    for (const Case& c : cases) {
        const QString kept = GPSCache::storable(withFields({ c.text })).addressStreet;
        EXPECT_EQ(kept.size(), c.kept) << c.name;
        // Cutting keeps a prefix; it never rewrites the characters it keeps.
        EXPECT_TRUE(c.text.startsWith(kept)) << c.name;
    }

    // Random texts of such characters: the cut is the last boundary of a whole
    // character of the text at or before unit 255.
    static const QStringList characters {
        "a", QString::fromUtf8("é"), QString::fromUtf8("e\u0301"), QString::fromUtf8("e\u0301\u0323"), QString::fromUtf8("😀"),
        QString::fromUtf8("🇨🇭"), QString::fromUtf8("🇩"), QString::fromUtf8("👍🏽"), QString::fromUtf8("🏽"),
        QString::fromUtf8("👩‍👩‍👧"), QString::fromUtf8("\u200D"), QString::fromUtf8("e\U0001D167"), QString::fromUtf8("क्ष"),
        QString::fromUtf8("각"), QString::fromUtf8("\u1100\u1161\u11A8"), QString(QChar(0xD800)), QString(QChar(0xDC00)),
    };
    // Computes the expected cut independently. It starts at `min(size, MAXIMUM_FIELD_LENGTH)` and
    // steps back until `TextOffsets` reports a character boundary there. It returns a message only
    // when the cache kept anything other than that prefix.
    const auto wrongCut = [](const QString& text) -> std::optional<std::string> {
        const QString kept = GPSCache::storable(withFields({ text })).addressStreet;
        const TextOffsets whole(text);
        qsizetype expected = std::min<qsizetype>(text.size(), GPSCache::MAXIMUM_FIELD_LENGTH);
        while (expected > 0 && !whole.characterOffset(expected))
            --expected;
        if (kept == text.left(expected))
            return std::nullopt;
        return "kept " + std::to_string(kept.size()) + " units, not " + std::to_string(expected);
    };
    for (const unsigned seed : randomSeeds()) {
        std::mt19937 random(seed);
        QString text;
        // At least 256 units, so every text is longer than the bound and is cut.
        const int length = std::uniform_int_distribution<int>(256, 280)(random);
        while (text.size() < length)
            text += characters.at(std::uniform_int_distribution<qsizetype>(0, characters.size() - 1)(random));
        const auto wrong = wrongCut(text);
        if (!wrong)
            continue;
        // Shrunk: units before the cut's neighbourhood become "a" while it stays wrong.
        QString shrunk = text;
        // Replaces each unit in turn with "a", keeping the replacement only while the cut stays
        // wrong. What remains unchanged is what the failure depends on.
        for (qsizetype i = 0; i < shrunk.size(); ++i) {
            const QString before = shrunk;
            shrunk[i] = QLatin1Char('a');
            if (!wrongCut(shrunk))
                shrunk = before;
        }
        // Only units from 240 onward are shown, since that neighbourhood decides a cut at 255.
        ADD_FAILURE() << "seed " << seed << ": " << *wrong << " of " << text.size() << "; shrunk: " << shrunk.size()
                      << " units, from unit 240: " << unitsOf(QStringView(shrunk).sliced(240));
    }
}

TEST(GPSCacheTest, TheStoredFormWrapsTheEntriesAndReadsBack)
{
    // The map is stored as a JSON object under "cache". Reading back gives the same address, and
    // an empty map is stored as `{"cache":{}}`.
    Preference::setGpsCache({ { "10.12,-20.65", addressIn("Springfield") } });
    const QString stored = Preference::stringFor(PreferenceKey::gpsCache);
    EXPECT_TRUE(stored.startsWith(R"({"cache":{"10.12,-20.65":{)")) << stored.toStdString();
    EXPECT_EQ(Preference::getGpsCache().value("10.12,-20.65"), addressIn("Springfield"));
    Preference::setGpsCache({});
    EXPECT_EQ(Preference::stringFor(PreferenceKey::gpsCache), R"({"cache":{}})");
}

TEST(GPSCacheTest, TheSharedCacheIsSavedSoonAfterNewAddressesArrive)
{
    // Starts from an empty stored cache, so the check below can only succeed through a save
    // triggered by this put.
    Preference::setGpsCache({});
    GPSCache::shared().put(47.376887, 8.541694, addressIn("Zürich"));
    // Without any exit: a crash after this point keeps the address.
    EXPECT_TRUE(TestEnvironment::processEventsUntil(
        [] { return Preference::getGpsCache().contains("47.38,8.54"); }, 10s));
    // The delayed save wrote every entry of the shared cache, not just the first one.
    EXPECT_EQ(Preference::getGpsCache().size(), GPSCache::shared().count());
    GPSCache::shared().clear();
    // `savePending` makes the save of the cleared cache happen before the check, rather than after
    // the delay.
    GPSCache::savePending();
    EXPECT_TRUE(Preference::getGpsCache().isEmpty());
}

// A server that answers every position with long texts full of control
// characters, quotes, backslashes and surrogates alone, each escaped again in
// the settings file.
TEST(GPSCacheTest, HostileAnswersKeepTheSettingsSmallAndTheWindowFree)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString settingsPath = folder.path() + "/defaults.json";
    DefaultsStore store(settingsPath);
    Preference::setStore(&store);
    Preference::set(true, PreferenceKey::gpsAddressLookup);
    GPSCache& cache = GPSCache::shared();
    cache.clear();
    GPSCache::savePending();
    // With no delay, each new address queues a save at once. The restore sets the delay back to 2
    // s.
    GPSCache::setSaveDelay(0ms);
    // The save waits behind this until the test lets it go: whatever the main
    // thread does meanwhile cannot be waiting for the save.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The first job on the save executor blocks on `released`, so every save queued after it waits
    // until the test lets it go.
    GPSCache::saveExecutor().submit([released] { released.wait(); });
    // Releasing in the destructor unblocks the executor even if an ASSERT ends the test early,
    // then clears and saves the shared cache empty and detaches the store.
    struct Restore {
        std::promise<void>& release;
        ~Restore()
        {
            release.set_value();
            GPSCache::setSaveDelay(2s);
            GPSCache::shared().clear();
            GPSCache::savePending();
            Preference::setStore(nullptr);
        }
    } restore { release };

    QString hostile;
    // Repeated to at least twice the field bound, so every field must be cut. The text mixes
    // quotes, backslashes, controls, a direction override, multi-byte letters, and a reversed
    // surrogate pair.
    while (hostile.size() < 2 * GPSCache::MAXIMUM_FIELD_LENGTH)
        hostile += QString::fromUtf8("Rue \"du\" \\\\ Lac\u0001\u0007\n\u202E\u00E9\u4E2D\u0085") + QChar(0xDFFF) + QChar(0xD800);
    QJsonObject address;
    // The same hostile text goes in every address field the geocoder reads, and in the name.
    for (const char* key : { "road", "house_number", "postcode", "city", "state", "county", "country", "suburb" })
        address.insert(key, hostile);
    const QByteArray answer = QJsonDocument(QJsonObject { { "address", address }, { "name", hostile } }).toJson();
    // Given a single scripted answer, the server answered every request here, as the request count
    // below shows.
    LoopbackHttpServer server({ { 200, answer } });
    // Zero request spacing and a 1 ms resolver wait keep the many lookups fast instead of one
    // second apart.
    GPSAddressResolver resolver(cache,
        std::make_shared<NominatimGeocoder>(server.baseUrl(), 60s, std::make_shared<RequestSpacing>(Clock::system(), Clock::Duration::zero())), 1ms);
    const GPSLookupSources full { GPSLookupSource::cache, GPSLookupSource::internet };
    // Positions 0.1° apart differ even at one decimal, so each call misses the cache, makes one
    // request and adds six entries.
    const auto lookUp = [&](int i) {
        // Apart at every precision: six entries each.
        return resolver.resolveGPSAddressAttribute(token("GPS-AddressStreet"), located(i * 0.1, "N", 20, "E"), full);
    };
    const QString street = lookUp(1);
    EXPECT_LE(street.size(), GPSCache::MAXIMUM_FIELD_LENGTH);
    EXPECT_EQ(street, String::withoutControlCharacters(street));
    // The prefix before the controls is kept as it came, quotes and backslashes included, with a
    // space after "Lac".
    EXPECT_TRUE(street.startsWith("Rue \"du\" \\\\ Lac ")) << street.toStdString();
    // Half as many addresses again as the bound has room for.
    const qint64 oneAddress = cache.bytes();
    const int lookups = int(GPSCache::MAXIMUM_BYTES / oneAddress * 3 / 2);
    for (int i = 2; i <= lookups; ++i)
        lookUp(i);
    // One request per lookup: no hits and no retries.
    EXPECT_EQ(server.requests().size(), lookups);
    EXPECT_LE(cache.bytes(), GPSCache::MAXIMUM_BYTES);
    EXPECT_LT(cache.count(), 6 * lookups) << "the oldest addresses made room";

    // More than 1000 characters means real entries were stored, not the empty wrapper.
    const auto saved = [] { return Preference::stringFor(PreferenceKey::gpsCache).size() > 1000; };
    // The save is still blocked on the executor. If saving ran on the main thread, processing the
    // queued events would have stored the cache here.
    TestEnvironment::drainEvents();
    EXPECT_FALSE(saved()) << "saved on the main thread";
    EXPECT_TRUE(Preference::boolFor(PreferenceKey::gpsAddressLookup));

    // The count before release is what the file must hold after the save.
    const qsizetype kept = cache.count();
    release.set_value();
    // A promise cannot be set twice. The fresh one gives the restore's `set_value` a promise it
    // can still set.
    release = std::promise<void>();
    ASSERT_TRUE(TestEnvironment::processEventsUntil(saved));
    // The save went through `Preference`; flushing puts it in the file before the file's size is
    // measured.
    store.flush();
    // Saved and read back as the next start reads it.
    const qint64 fileSize = QFileInfo(settingsPath).size();
    // The 4096 bytes leave room for the wrapper and the other settings around the cache.
    EXPECT_LE(fileSize, GPSCache::MAXIMUM_BYTES + 4096);
    // A new store reads the file from disk, as the next start would. The test's own store is
    // reattached right after.
    DefaultsStore reread(settingsPath);
    Preference::setStore(&reread);
    const GPSAddressMap read = Preference::getGpsCache();
    Preference::setStore(&store);
    EXPECT_EQ(read.size(), kept);
    // Every field that comes back must be free of control characters and within the field bound.
    for (const GPSAddress& entry : read) {
        for (const QJsonValue& value : entry.toJson()) {
            const QString field = value.toString();
            ASSERT_EQ(field, String::withoutControlCharacters(field));
            ASSERT_LE(field.size(), GPSCache::MAXIMUM_FIELD_LENGTH);
        }
    }
}

// ---- keys and texts

TEST(GPSAddressKeys, KeysAreMatchedWhateverTheirLetterCase)
{
    // There is no city, so the city key falls back to the street. The formatted address is set
    // directly to check that key.
    GPSAddress address;
    address.addressThoroughfare = "Main Street";
    address.addressZip = "12345";
    address.formattedAddress = "X,Y";
    const struct {
        const char* key;
        const char* value;
        GPSPrecision precision;
    } cases[] = {
        { "GPS-AddressCity", "Main Street", GPSPrecision::city }, // no city: the street
        { "gps-addresscity", "Main Street", GPSPrecision::city },
        { "GPS-ADDRESSZIP", "12345", GPSPrecision::street },
        { "gps-formattedaddress", "X,Y", GPSPrecision::full },
        { "GPS-Elsewhere", "", GPSPrecision::full },
    };
    // Keys match in any letter case. An unknown key gives an empty value and full precision.
    for (const auto& c : cases) {
        EXPECT_EQ(GPSAddresses::valueByKey(address, c.key), c.value) << c.key;
        EXPECT_EQ(GPSPrecisions::from(token(c.key)), c.precision) << c.key;
    }
}

TEST(GPSAddressKeys, SecondsThatRoundToAMinuteCarry)
{
    // 10° 34' 59.9996'' rounds to 60.0 seconds.
    const double degrees = 10.0 + 34.0 / 60.0 + 59.9996 / 3600.0;
    EXPECT_EQ(GPSFormatUtil::formatGPSCoordinate(degrees, QString("N")), QString::fromUtf8("10° 35' 0.0'' N"));
    EXPECT_EQ(GPSFormatUtil::formatGPSCoordinate(-degrees, QString("S")), QString::fromUtf8("-10° -35' 0.0'' S"));
    // Here 59.9999 seconds carries into minute 60, which carries again into 11°.
    const double almostEleven = 10.0 + 59.0 / 60.0 + 59.9999 / 3600.0;
    EXPECT_EQ(GPSFormatUtil::formatGPSCoordinate(almostEleven, QString("E")), QString::fromUtf8("11° 0' 0.0'' E"));
}

TEST(GPSErrorTest, TextsAndRetriesOfEachCode)
{
    const struct {
        int code;
        const char* message;
        bool retry;
    } cases[] = {
        { 0, "The location manager was unable to obtain a location value right now. (error code 0)", true },
        { 1, "Access to the location service was denied by the user. (error code 1)", false },
        { 2, "The network was unavailable or a network error occurred. (error code 2)", true },
        { 8, "The geocode request yielded no result. (error code 8)", false },
        { 9, "The geocode request yielded a partial result. (error code 9)", false },
        { 99, "GPS Address retrieval timed out. (error code 99)", false },
        { 10, "GPS Address information cannot be retrieved. (error code 10)", false },
    };
    // Only codes 0 and 2 are retried.
    for (const auto& c : cases) {
        const GPSError error(c.code);
        EXPECT_EQ(error.messageText, c.message);
        EXPECT_EQ(error.retry, c.retry) << c.code;
    }
    // A retried code gets a text asking to try again. Other codes get `DEFAULT_INFOTEXT`.
    EXPECT_EQ(GPSError(2).informativeText,
        "This may be only temporary. Please try again in a minute.\n\nThe rest of the files will be renamed without GPS Address information.");
    EXPECT_EQ(GPSError(8).informativeText, GPSError::DEFAULT_INFOTEXT);
}

// ---- the server's answers

TEST(NominatimAnswers, FieldsOfAnAnswer)
{
    // Field mapping: road fills both street and thoroughfare, house_number the sub-thoroughfare,
    // postcode the zip, and state_district the sub-administrative area. The formatted address
    // joins name, city, zip, state, district, suburb and country with bare commas.
    const QByteArray body = R"({"place_id":1,"name":"","display_name":"12, Baker Street, London, NW1, United Kingdom",
        "address":{"house_number":"12","road":"Baker Street","suburb":"Marylebone","city":"London",
        "state_district":"Greater London","state":"England","postcode":"NW1 6XE","country":"United Kingdom"}})";
    const ReverseGeocodeResult result = NominatimGeocoder::parseAnswer(200, body);
    ASSERT_EQ(result.kind, ReverseGeocodeResult::Kind::found);
    const GPSAddress address = Placemark::toAddress(result.placemark);
    EXPECT_EQ(address.addressStreet, "Baker Street");
    EXPECT_EQ(address.addressThoroughfare, "Baker Street");
    EXPECT_EQ(address.addressSubThoroughfare, "12");
    EXPECT_EQ(address.addressZip, "NW1 6XE");
    EXPECT_EQ(address.addressCity, "London");
    EXPECT_EQ(address.addressState, "England");
    EXPECT_EQ(address.addressSubAdministrativeArea, "Greater London");
    EXPECT_EQ(address.addressCountry, "United Kingdom");
    EXPECT_EQ(address.addressName, "12 Baker Street") << "no name: number and street";
    EXPECT_EQ(address.formattedAddress, "12 Baker Street,London,NW1 6XE,England,Greater London,Marylebone,United Kingdom");

    // With no city, the village fills it, and empty parts are left out of the formatted address.
    const ReverseGeocodeResult village = NominatimGeocoder::parseAnswer(200,
        R"({"name":"Mill: Old/New","address":{"village":"X","country":"Y"}})");
    const GPSAddress small = Placemark::toAddress(village.placemark);
    EXPECT_EQ(small.addressCity, "X");
    EXPECT_EQ(small.formattedAddress, "X,Y");
    // In the name, ':' becomes U+A789 and '/' becomes ':'.
    EXPECT_EQ(small.addressName, QString::fromUtf8("Mill꞉ Old:New")) << "cleaned for file names";
    // A missing placemark gives an all-empty address.
    EXPECT_EQ(Placemark::toAddress(std::nullopt), GPSAddress());
}

TEST(NominatimAnswers, ErrorsMapToGeocoderCodes)
{
    // A 200 with an "error" field means no result. A body that is not a JSON object, or has no
    // address, is OTHER. 403 is a refusal; 429 and 503 count as network errors and so are retried.
    // Other statuses are OTHER.
    const struct {
        int status;
        const char* body;
        int code;
    } cases[] = {
        { 200, R"({"error":"Unable to geocode"})", GPSError::NO_RESULT },
        { 200, "{not json", GPSError::OTHER },
        { 200, "[]", GPSError::OTHER },
        { 200, "{}", GPSError::OTHER },
        { 403, "", GPSError::DENIED },
        { 429, "", GPSError::NETWORK },
        { 503, "", GPSError::NETWORK },
        { 500, "", GPSError::OTHER },
        { 404, "", GPSError::OTHER },
    };
    for (const auto& c : cases) {
        const ReverseGeocodeResult result = NominatimGeocoder::parseAnswer(c.status, c.body);
        EXPECT_EQ(result.kind, ReverseGeocodeResult::Kind::failed) << c.status << c.body;
        EXPECT_EQ(result.errorCode, c.code) << c.status << c.body;
    }
}

TEST(NominatimAnswers, OnlyHttpsOrThisMachineIsAsked)
{
    const struct {
        const char* server;
        const char* url;
    } cases[] = {
        { "https://nominatim.openstreetmap.org", "https://nominatim.openstreetmap.org/reverse?format=jsonv2&lat=10.123456&lon=-20.654321&zoom=18&addressdetails=1" },
        { "https://geo.example.org/nominatim/", "https://geo.example.org/nominatim/reverse?format=jsonv2&lat=10.123456&lon=-20.654321&zoom=18&addressdetails=1" },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/reverse?format=jsonv2&lat=10.123456&lon=-20.654321&zoom=18&addressdetails=1" },
        { "http://localhost", "http://localhost/reverse?format=jsonv2&lat=10.123456&lon=-20.654321&zoom=18&addressdetails=1" },
        { "http://nominatim.openstreetmap.org", "" },
        { "ftp://127.0.0.1", "" },
        { "", "" },
        { "nonsense", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NominatimGeocoder::requestUrl(c.server, 10.123456, -20.654321).toString(), c.url) << c.server;
}

// ---- requests to a loopback server

const QByteArray CITY_ANSWER = R"({"name":"","address":{"road":"Main Street","city":"Springfield","country":"Utopia"}})";

// A request time-out that only a hang reaches, however loaded the machine.
constexpr auto PATIENT = 60s;

// A fixed position for every request; by default the request is never aborted.
ReverseGeocodeResult ask(NominatimGeocoder& geocoder, const std::function<bool()>& isAborted = [] { return false; })
{
    return geocoder.reverseGeocode(10.5, -20.25, isAborted);
}

TEST(NominatimRequests, AnAnswerOfTheServer)
{
    LoopbackHttpServer server({ { 200, CITY_ANSWER } });
    NominatimGeocoder geocoder(server.baseUrl(), PATIENT);
    const ReverseGeocodeResult result = ask(geocoder);
    ASSERT_EQ(result.kind, ReverseGeocodeResult::Kind::found) << result.errorDescription.toStdString();
    EXPECT_EQ(Placemark::toAddress(result.placemark).addressCity, "Springfield");

    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray request = server.requests().first();
    // The request line shows the six-decimal formatting: 10.5 is sent as 10.500000.
    EXPECT_TRUE(request.startsWith("GET /reverse?format=jsonv2&lat=10.500000&lon=-20.250000&zoom=18&addressdetails=1 HTTP/1.1")) << request.constData();
    EXPECT_TRUE(request.contains("User-Agent: Brackenfold/")) << request.constData();
    EXPECT_TRUE(request.contains("Accept-Language: ")) << request.constData();
}

TEST(NominatimRequests, FailuresOfTheTransfer)
{
    {
        LoopbackHttpServer server({ { 200, R"({"error":"Unable to geocode"})" } });
        NominatimGeocoder geocoder(server.baseUrl(), PATIENT);
        EXPECT_EQ(ask(geocoder).errorCode, GPSError::NO_RESULT);
    }
    {
        LoopbackHttpServer server({ { 403, "{}" } });
        NominatimGeocoder geocoder(server.baseUrl(), PATIENT);
        EXPECT_EQ(ask(geocoder).errorCode, GPSError::DENIED);
    }
    {
        LoopbackHttpServer server({ { 200, "<html>" } });
        NominatimGeocoder geocoder(server.baseUrl(), PATIENT);
        EXPECT_EQ(ask(geocoder).errorCode, GPSError::OTHER);
    }
    {
        // Ten bytes over the answer bound are enough to fail it.
        LoopbackHttpServer server({ { 200, QByteArray(NominatimGeocoder::MAXIMUM_ANSWER_BYTES + 10, ' ') } });
        NominatimGeocoder geocoder(server.baseUrl(), PATIENT);
        EXPECT_EQ(ask(geocoder).errorCode, GPSError::OTHER) << "too large";
    }
    {
        // The answer would come long after the bound below: only the time-out ends the request before it.
        LoopbackHttpServer server({ { 200, CITY_ANSWER, 2 * PATIENT } });
        NominatimGeocoder geocoder(server.baseUrl(), 300ms);
        const auto start = std::chrono::steady_clock::now();
        const ReverseGeocodeResult result = ask(geocoder);
        EXPECT_EQ(result.kind, ReverseGeocodeResult::Kind::failed);
        EXPECT_EQ(result.errorCode, GPSError::TIMEDOUT);
        EXPECT_LT(std::chrono::steady_clock::now() - start, PATIENT / 2);
    }
    {
        NominatimGeocoder geocoder("http://203.0.113.9", PATIENT);
        EXPECT_EQ(ask(geocoder).errorCode, GPSError::OTHER) << "plain http elsewhere is refused before any request";
    }
}

TEST(NominatimRequests, AnAbortEndsARequestAtOnce)
{
    // Neither the answer nor the time-out comes before the bound below: only the abort ends the request before it.
    LoopbackHttpServer server({ { 200, CITY_ANSWER, 2 * PATIENT } });
    NominatimGeocoder geocoder(server.baseUrl(), PATIENT);
    const auto start = std::chrono::steady_clock::now();
    // The abort check turns true after 200 ms, far before both the 60 s time-out and the delayed
    // answer.
    const ReverseGeocodeResult result = ask(geocoder, [start] { return std::chrono::steady_clock::now() - start > 200ms; });
    EXPECT_EQ(result.kind, ReverseGeocodeResult::Kind::aborted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, PATIENT / 2);
}

TEST(NominatimRequests, RequestsFromWorkersArriveOneSecondApart)
{
    LoopbackHttpServer server({ { 200, CITY_ANSWER } });
    // No spacing object is passed, so the geocoder's own minimum interval applies to both threads.
    NominatimGeocoder geocoder(server.baseUrl(), PATIENT);
    ReverseGeocodeResult first, second;
    // A request arrives before its answer leaves the server, and the next one
    // starts a second after that answer came back: however slow the
    // connection, the server sees them a second apart.
    std::thread a([&] { first = ask(geocoder); });
    std::thread b([&] { second = ask(geocoder); });
    a.join();
    b.join();
    EXPECT_EQ(first.kind, ReverseGeocodeResult::Kind::found);
    EXPECT_EQ(second.kind, ReverseGeocodeResult::Kind::found);
    const auto times = server.requestTimes();
    ASSERT_EQ(times.size(), 2);
    EXPECT_GE(times[1] - times[0], NominatimGeocoder::MINIMUM_INTERVAL);
}

// ---- the resolver

// Answers with a script of results and counts the requests.
class ScriptedGeocoder : public ReverseGeocoder {
public:
    // Gives out the scripted results in order and counts each call.
    explicit ScriptedGeocoder(QList<ReverseGeocodeResult> script)
        : m_script(std::move(script))
    {
    }
    ReverseGeocodeResult reverseGeocode(double latitude, double longitude, const std::function<bool()>& isAborted) override
    {
        // Each call takes the next index from the atomic counter.
        const int index = requests++;
        positions << qMakePair(latitude, longitude);
        // Lets a test act while a request is in progress, for example to abort it.
        if (onRequest)
            onRequest();
        // Polls every 5 ms, ignoring the script, until the caller's abort check turns true.
        if (hangUntilAborted) {
            while (!isAborted())
                std::this_thread::sleep_for(5ms);
            return ReverseGeocodeResult::aborted();
        }
        // Past the end, the last result repeats. So `{ network }` asked four times fails four
        // times.
        return m_script.at(std::min<qsizetype>(index, m_script.size() - 1));
    }
    std::atomic<int> requests { 0 };
    QList<QPair<double, double>> positions;
    std::function<void()> onRequest;
    bool hangUntilAborted = false;

private:
    QList<ReverseGeocodeResult> m_script;
};

// A placemark with locality, country and a postal address giving the same city and country.
Placemark springfield()
{
    Placemark place;
    place.locality = "Springfield";
    place.country = "Utopia";
    place.postalAddress = PostalAddress { {}, "Springfield", {}, {}, {}, {}, "Utopia" };
    return place;
}

// Lookups are switched on before each test and off after it. `full` may ask the server; `quick`
// reads only the cache, as the preview does. Each test gets an empty cache.
class GPSResolverTest : public ::testing::Test {
protected:
    void SetUp() override { Preference::set(true, PreferenceKey::gpsAddressLookup); }
    void TearDown() override { Preference::set(false, PreferenceKey::gpsAddressLookup); }
    QString resolve(GPSAddressResolver& resolver, const QString& key, const GPSLookupSources& source,
        const FileAttributes& attributes = located(12.5, "S", 3.25, "E"))
    {
        return resolver.resolveGPSAddressAttribute(token(key), attributes, source);
    }
    const GPSLookupSources full { GPSLookupSource::cache, GPSLookupSource::internet };
    const GPSLookupSources quick { GPSLookupSource::cache };
    GPSCache cache;
};

TEST_F(GPSResolverTest, AFoundAddressIsCachedAndServesThePreview)
{
    auto geocoder = std::make_shared<ScriptedGeocoder>(QList { ReverseGeocodeResult::found(springfield()) });
    GPSAddressResolver resolver(cache, geocoder, 1ms);
    // Nothing is cached yet and the preview may not ask, so it throws instead of returning an
    // empty address.
    EXPECT_THROW(resolve(resolver, "GPS-AddressCity", quick), TransformError) << "the preview cannot ask";
    EXPECT_EQ(resolve(resolver, "GPS-AddressCity", full), "Springfield");
    ASSERT_EQ(geocoder->positions.size(), 1);
    EXPECT_EQ(geocoder->positions.first(), qMakePair(-12.5, 3.25)) << "south is negative";
    // The earlier lookup cached the whole address, so the preview finds the country without
    // another request.
    EXPECT_EQ(resolve(resolver, "gps-addresscountry", quick), "Utopia");
    EXPECT_EQ(resolve(resolver, "GPS-FormattedAddress", full), "Springfield,Utopia");
    EXPECT_EQ(geocoder->requests, 1);
    for (GPSPrecision precision : GPSPrecisions::allCases())
        EXPECT_TRUE(cache.get(-12.5, 3.25, precision).has_value()) << int(precision);

    // Without a longitude reference, nothing is asked; the request count stays 1.
    FileAttributes noReference = located(12.5, "S", 3.25, "E");
    noReference.attributes.remove("{GPS}.LongitudeRef");
    EXPECT_EQ(resolve(resolver, "GPS-AddressCity", full, noReference), "");
    // With lookups off, a new position gives an empty address and no request.
    Preference::set(false, PreferenceKey::gpsAddressLookup);
    EXPECT_EQ(resolve(resolver, "GPS-AddressStreet", full, located(1, "N", 1, "E")), "");
    EXPECT_EQ(geocoder->requests, 1);
}

TEST_F(GPSResolverTest, AFailedLookupLeavesTheAddressEmptyAndSaysWhy)
{
    // Network failures are retried up to four requests in all. No result, a refusal and a time-out
    // end at the first request. An unreachable service is reported as code 2 but not retried.
    const auto network = ReverseGeocodeResult::failed(GPSError::NETWORK, "busy");
    const struct {
        const char* name;
        QList<ReverseGeocodeResult> script;
        int requests;
        const char* error; // none: found
    } cases[] = {
        { "three failures then success", { network, network, network, ReverseGeocodeResult::found(springfield()) }, 4, nullptr },
        { "four failures", { network }, 4, "The network was unavailable or a network error occurred. (error code 2)" },
        { "no result is final", { ReverseGeocodeResult::failed(GPSError::NO_RESULT, "") }, 1, "The geocode request yielded no result. (error code 8)" },
        { "a refusal is final", { ReverseGeocodeResult::failed(GPSError::DENIED, "") }, 1, "Access to the location service was denied by the user. (error code 1)" },
        { "time-out", { ReverseGeocodeResult::failed(GPSError::TIMEDOUT, "") }, 1, "GPS Address retrieval timed out. (error code 99)" },
        { "no connection at all is not waited for", { ReverseGeocodeResult::unreachableService("Host not found") }, 1,
            "The network was unavailable or a network error occurred. (error code 2)" },
    };
    for (const auto& c : cases) {
        GPSCache fresh;
        auto geocoder = std::make_shared<ScriptedGeocoder>(c.script);
        GPSAddressResolver resolver(fresh, geocoder, 1ms);
        const FileAttributes attributes = located(12.5, "S", 3.25, "E");
        EXPECT_EQ(resolve(resolver, "GPS-AddressCity", full, attributes), c.error ? "" : "Springfield") << c.name;
        EXPECT_EQ(geocoder->requests, c.requests) << c.name;
        if (!c.error) {
            EXPECT_FALSE(resolver.missingAddressReason(token("GPS-AddressCity"), attributes).has_value()) << c.name;
            EXPECT_FALSE(resolver.takeUnreportedFailure().has_value()) << c.name;
            continue;
        }
        // The reason is the failure's message after "No GPS Address: ".
        EXPECT_EQ(resolver.missingAddressReason(token("GPS-AddressCity"), attributes), QString("No GPS Address: ") + c.error) << c.name;
        // The failure is handed out once; the second take is empty.
        const std::optional<GPSError> told = resolver.takeUnreportedFailure();
        ASSERT_TRUE(told.has_value()) << c.name;
        EXPECT_EQ(told->messageText, c.error) << c.name;
        EXPECT_TRUE(told->informativeText.endsWith(GPSError::DEFAULT_INFOTEXT)) << c.name;
        EXPECT_FALSE(resolver.takeUnreportedFailure().has_value()) << c.name << ": told once";
    }
}

TEST_F(GPSResolverTest, AFailedPositionIsNotAskedAgainUntilTheNextRun)
{
    auto geocoder = std::make_shared<ScriptedGeocoder>(QList { ReverseGeocodeResult::failed(GPSError::NO_RESULT, "") });
    GPSAddressResolver resolver(cache, geocoder, 1ms);
    // The failed position is remembered, so a different key at the same position is not asked
    // again.
    EXPECT_EQ(resolve(resolver, "GPS-AddressCity", full), "");
    EXPECT_EQ(resolve(resolver, "GPS-AddressStreet", full), "");
    // For a remembered failure, the preview gets an empty address instead of the throw it gets for
    // a position never asked.
    EXPECT_EQ(resolve(resolver, "GPS-AddressStreet", quick), "") << "the preview does not wait for it either";
    EXPECT_EQ(geocoder->requests, 1);
    EXPECT_EQ(resolve(resolver, "GPS-AddressCity", full, located(1, "N", 1, "E")), "");
    EXPECT_EQ(geocoder->requests, 2) << "another position is asked";
    EXPECT_TRUE(resolver.takeUnreportedFailure().has_value());
    EXPECT_FALSE(resolver.takeUnreportedFailure().has_value()) << "one word a run";

    // Forgetting starts a new run: the reason is gone, and the preview throws again because the
    // position is unasked.
    resolver.forgetFailures();
    EXPECT_FALSE(resolver.missingAddressReason(token("GPS-AddressCity"), located(12.5, "S", 3.25, "E")).has_value());
    EXPECT_THROW(resolve(resolver, "GPS-AddressCity", quick), TransformError) << "asked again in the next run";
    EXPECT_EQ(resolve(resolver, "GPS-AddressCity", full), "");
    EXPECT_EQ(geocoder->requests, 3);
    EXPECT_TRUE(resolver.takeUnreportedFailure().has_value());
}

// A service that cannot be reached, or takes the request and does not answer
// in time: the first position waits, the rest of the run goes on without.
TEST_F(GPSResolverTest, AServiceThatCannotBeReachedOrDoesNotAnswerIsAskedOnceARun)
{
    // After the first such failure, even other positions are not asked for the rest of the run.
    const struct {
        const char* name;
        ReverseGeocodeResult result;
        const char* reason;
    } cases[] = {
        { "no connection", ReverseGeocodeResult::unreachableService("Host not found"),
            "No GPS Address: The network was unavailable or a network error occurred. (error code 2)" },
        { "no answer in time", ReverseGeocodeResult::failed(GPSError::TIMEDOUT, "No answer within 20000 ms"),
            "No GPS Address: GPS Address retrieval timed out. (error code 99)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Preference::set(true, PreferenceKey::gpsAddressLookup);
        GPSCache fresh;
        auto geocoder = std::make_shared<ScriptedGeocoder>(QList { c.result });
        GPSAddressResolver resolver(fresh, geocoder, 1ms);
        const FileAttributes elsewhere = located(1, "N", 1, "E");
        EXPECT_EQ(resolve(resolver, "GPS-AddressCity", full), "");
        EXPECT_EQ(resolve(resolver, "GPS-AddressCity", full, elsewhere), "");
        // The preview at a third position gets an empty address instead of a throw.
        EXPECT_EQ(resolve(resolver, "GPS-AddressCity", quick, located(2, "N", 2, "E")), "") << "no late update that cannot come";
        EXPECT_EQ(geocoder->requests, 1);
        EXPECT_EQ(resolver.missingAddressReason(token("GPS-AddressCity"), elsewhere), c.reason);
        // With lookups off, that reason replaces the run's failure.
        Preference::set(false, PreferenceKey::gpsAddressLookup);
        EXPECT_EQ(resolver.missingAddressReason(token("GPS-AddressCity"), elsewhere),
            "No GPS Address: address lookup is switched off in Preferences");
        resolver.forgetFailures();
        Preference::set(true, PreferenceKey::gpsAddressLookup);
        EXPECT_EQ(resolve(resolver, "GPS-AddressCity", full, elsewhere), "");
        EXPECT_EQ(geocoder->requests, 2) << "asked again in the next run";
    }
}

TEST_F(GPSResolverTest, SwitchingTheLookupsOffEndsARequestOrAWaitAtOnce)
{
    // With `duringWait` false, the geocoder hangs, and the switch ends the request. With
    // `duringWait` true, the network failure starts the default retry wait, and the switch ends
    // the wait.
    for (const bool duringWait : { false, true }) {
        Preference::set(true, PreferenceKey::gpsAddressLookup);
        auto geocoder = std::make_shared<ScriptedGeocoder>(QList { ReverseGeocodeResult::failed(GPSError::NETWORK, "busy") });
        geocoder->hangUntilAborted = !duringWait;
        // Real seconds: only the switch ends the 60-second wait or the hanging request early.
        GPSAddressResolver resolver(cache, geocoder);
        LogCapture log;
        std::atomic<bool> returned = false;
        // Waits for the log line of the request or of the wait, then switches lookups off.
        // `returned` stops the loop if resolving ended first.
        std::thread user([&] {
            const char* sign = duringWait ? "Sleeping " : "lookupAddress: ";
            while (!returned && log.lines().filter(sign).isEmpty())
                std::this_thread::sleep_for(1ms);
            Preference::set(false, PreferenceKey::gpsAddressLookup);
        });
        const auto start = std::chrono::steady_clock::now();
        QString text = "unset";
        EXPECT_NO_THROW(text = resolve(resolver, "GPS-AddressCity", full)) << duringWait;
        returned = true;
        user.join();
        EXPECT_EQ(text, "") << duringWait;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << duringWait;
        EXPECT_FALSE(resolver.takeUnreportedFailure().has_value()) << "switched off is no failure";
    }
}

TEST_F(GPSResolverTest, AnAbortEndsTheWaitAndTheRequest)
{
    // The lookup must end in an aborted `TransformError`, and well before the 60 s wait.
    const auto expectAborted = [&](GPSAddressResolver& resolver) {
        const auto start = std::chrono::steady_clock::now();
        try {
            resolve(resolver, "GPS-AddressCity", full);
            ADD_FAILURE() << "no error";
        } catch (const TransformError& error) {
            EXPECT_EQ(error.kind(), TransformError::Kind::aborted);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    };
    {
        // Real seconds: the 60-second wait must end at the abort, not after it.
        // The abort comes once the wait has begun: one made before the lookup
        // starts is rightly forgotten, and one made during the request would not
        // show that the wait itself listens.
        auto geocoder = std::make_shared<ScriptedGeocoder>(QList { ReverseGeocodeResult::failed(GPSError::NETWORK, "") });
        GPSAddressResolver resolver(cache, geocoder);
        LogCapture log;
        std::atomic<bool> returned = false;
        std::thread aborter([&] {
            while (!returned && log.lines().filter("Sleeping ").isEmpty())
                std::this_thread::sleep_for(1ms);
            // Issued only after "Sleeping " is logged, so it lands in the retry wait.
            resolver.abortProcessEvent();
        });
        expectAborted(resolver);
        returned = true;
        aborter.join();
        // One request only: the abort ended the wait before a retry.
        EXPECT_EQ(geocoder->requests, 1);
    }
    {
        auto geocoder = std::make_shared<ScriptedGeocoder>(QList { ReverseGeocodeResult::found(springfield()) });
        geocoder->hangUntilAborted = true;
        GPSAddressResolver resolver(cache, geocoder);
        // The abort is issued from inside the hanging request.
        geocoder->onRequest = [&] { resolver.abortProcessEvent(); };
        expectAborted(resolver);
        // The request was aborted before the found result came back, so nothing was cached.
        EXPECT_EQ(cache.count(), 0);
    }
}

TEST_F(GPSResolverTest, TheAbortNotificationReachesTheResolver)
{
    // Progress of earlier tests' waits is still queued.
    TestEnvironment::drainEvents();
    QStringList seen;
    QObject observer;
    // Records the progress notifications in the order they arrive on the main thread.
    for (const QString& name : { NotificationName::showProgressView, NotificationName::hideProgressView, NotificationName::updateProgressView })
        NotificationCenter::defaultCenter().addObserver(&observer, name, [&seen, name](const Notification&) { seen << name; });
    auto geocoder = std::make_shared<ScriptedGeocoder>(QList { ReverseGeocodeResult::failed(GPSError::NETWORK, "") });
    GPSAddressResolver resolver(cache, geocoder);
    std::atomic<bool> done = false;
    std::optional<TransformError::Kind> kind;
    // The lookup runs on a worker, so the main thread can deliver notifications. The network
    // failure puts it into the default 60 s wait.
    std::thread worker([&] {
        try {
            resolve(resolver, "GPS-AddressCity", full);
        } catch (const TransformError& error) {
            kind = error.kind();
        }
        done = true;
    });
    // Not ASSERT: the worker is joined whatever happens.
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return seen.contains(NotificationName::updateProgressView); }, 30s));
    NotificationCenter::defaultCenter().post(Notification { NotificationName::abortProcess, {}, std::nullopt });
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return done.load(); }, 30s));
    worker.join();
    EXPECT_EQ(kind, TransformError::Kind::aborted);
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return seen.contains(NotificationName::hideProgressView); }));
    // The progress view was shown before any update, and hidden after the abort.
    EXPECT_EQ(seen.first(), NotificationName::showProgressView);
}

TEST_F(GPSResolverTest, TheResolverOverALoopbackServer)
{
    // The 503 counts as a network failure and is retried after 1 ms, so the second scripted answer
    // is found.
    LoopbackHttpServer server({ { 503, "" }, { 200, CITY_ANSWER } });
    GPSAddressResolver resolver(cache, std::make_shared<NominatimGeocoder>(server.baseUrl(), PATIENT), 1ms);
    EXPECT_EQ(resolve(resolver, "GPS-AddressStreet", full), "Main Street");
    EXPECT_EQ(server.requests().size(), 2);
    // The found address was cached, so the preview serves the city without a third request.
    EXPECT_EQ(resolve(resolver, "GPS-AddressCity", quick), "Springfield");
}

} // namespace
