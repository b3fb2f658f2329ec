// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoopbackHttpServer.h"
#include "RunTestSupport.h"
#include "files/FileAttributeLoader.h"
#include "platform/RequestSpacing.h"
#include "tokens/AttributeResolver.h"
#include "tokens/FileAttribute+add.h"
#include "tokens/FileAttributesWorker.h"
#include "tokens/GPSAddressResolver.h"
#include "tokens/GPSCache.h"
#include "tokens/NominatimGeocoder.h"

using namespace std::chrono_literals;

namespace {

// Builds an attribute token for `key`; `prefix` is text the token puts in front of its value, so a
// case can check that an empty value drops its prefix too (the "[" case still expects "_a.jpg").
TokenItem token(const QString& key, const QString& prefix = QString())
{
    TokenItem item = TokenItem::attribute(key);
    item.prefix = prefix;
    return item;
}

} // namespace

// One photo, a rule that puts tokens in front of its name, the preview as the
// window drives it: what the photo's row in the list warns of.
class TokenWarningRunTest : public AttributeRunTest {
protected:
    // The loader hands each file the fixture's `attributes` as they stand when the file is read,
    // so a case only has to set them before listing; the rule-usage callback answers true.
    // AttributeRunTest's TearDown resets both.
    void SetUp() override
    {
        AttributeRunTest::SetUp();
        FileAttributeLoader::install([this](const QUrl&) { return attributes; });
        FileAttributesWorker::shared().setRuleUsage([] { return true; });
    }

    // Lists the photo anew (its attributes are read again) and previews it;
    // `late` rows wait for an address.
    File previewedRow(const QString& name, const QList<TokenItem>& tokens, int late = 0)
    {
        listFiles({ name });
        Transformer rule = Transformer::newTransformer();
        rule.type = TransformerType::prefix;
        rule.properties.prefixText = TokenString(tokens + QList { TokenItem::string(QStringLiteral("_")) });
        setRules({ rule });
        // Lets the notifications from the listing and the rule change settle before the attributes
        // are preloaded.
        TestEnvironment::drainEvents();
        // Reads the attributes on the transformation executor before the preview, so the preview
        // resolves tokens from values already loaded.
        runOnTransformation([](std::stop_token stop) { FileAttributesWorker::shared().preloadAllAttributesNow(stop); });
        // With `late` above zero the waiting rows are queued and their count is checked against
        // `late`; otherwise a plain preview is enough.
        if (late > 0)
            previewWithLateUpdates(late);
        else
            runPreview();
        // Only one file is listed, so the first row is the photo.
        const File row = fileDataSource->getAllFiles().first();
        // Whichever path ran, no row may still be waiting, or its warnings would not be final.
        EXPECT_FALSE(row.transformed.lateUpdateRequired);
        return row;
    }
    static QStringList warnings(const File& row)
    {
        // Sorted, so the comparison does not depend on the order the warnings are kept in.
        QStringList list(row.validation.warnings.cbegin(), row.validation.warnings.cend());
        list.sort();
        return list;
    }

    FileAttributeDictionary attributes;
    // Shared with the resolver each case installs; cases clear it or put an address in it.
    GPSCache cache;
};

// Every token that puts nothing into the name says so on the row, named as
// its chip names it: a photo without a date is not silently "_.jpg". An
// address is empty for good when lookups are off, or the address found lacks
// the part, or its lookup failed.
TEST_F(TokenWarningRunTest, ATokenWithoutAValueWarnsOnTheRow)
{
    // `plain` has only an empty title; `placed` adds a position of 10.5 N, 4.9 E, which is the key
    // the cached case stores under.
    FileAttributeDictionary plain;
    AttributeDictionary::add(plain, "media-title", QString());
    FileAttributeDictionary placed = plain;
    AttributeDictionary::add(placed, "{GPS}.Latitude", "Latitude", 10.5);
    AttributeDictionary::add(placed, "{GPS}.LatitudeRef", QString("N"));
    AttributeDictionary::add(placed, "{GPS}.Longitude", "Longitude", 4.9);
    AttributeDictionary::add(placed, "{GPS}.LongitudeRef", QString("E"));
    GPSAddress cityOnly;
    cityOnly.addressCity = QStringLiteral("Springfield");
    // The server's answer has a city and a country but no street, so a street token stays empty
    // while a city token gets "Springfield".
    LoopbackHttpServer server({ { 200, R"({"address":{"city":"Springfield","country":"Utopia"}})" } });
    // Request spacing of zero duration, so lookups are not held back between cases.
    AttributeResolver::setGPSAddressResolver(std::make_shared<GPSAddressResolver>(cache,
        std::make_shared<NominatimGeocoder>(server.baseUrl(), 60s, std::make_shared<RequestSpacing>(Clock::system(), Clock::Duration::zero())),
        1ms));

    // Filled with the token's key per case, e.g. "No DateTimeOriginal: the file has no such
    // value".
    const QString none = QStringLiteral("No %1: the file has no such value");
    const QString noStreet = QStringLiteral("No GPS-AddressStreet: the address found for the position has none");
    // `before` runs after the per-case reset; `late` is how many rows must wait for an address;
    // `newName` is the expected name.
    const struct {
        const char* name;
        const FileAttributeDictionary& attributes;
        QList<TokenItem> tokens;
        std::function<void()> before;
        int late;
        QStringList warnings;
        const char* newName;
    } cases[] = {
        { "no EXIF date", plain, { token("{Exif}.DateTimeOriginal") }, {}, 0, { none.arg("DateTimeOriginal") }, "_a.jpg" },
        { "an empty title, prefix and all", plain, { token("media-title", "[") }, {}, 0, { none.arg("media-title") }, "_a.jpg" },
        { "said once for a token used twice", plain, { token("media-title"), token("media-title") }, {}, 0,
            { none.arg("media-title") }, "_a.jpg" },
        { "beyond the root", plain, { token("parent-directory-99") }, {}, 0, { none.arg("parent-directory-99") }, "_a.jpg" },
        { "an address without a position", plain, { token("GPS-AddressCity") }, {}, 0, { none.arg("GPS-AddressCity") }, "_a.jpg" },
        { "address lookup switched off", placed, { token("GPS-AddressCity") },
            [this] { setPreference(PreferenceKey::gpsAddressLookup, false); }, 0,
            { "No GPS Address: address lookup is switched off in Preferences" }, "_a.jpg" },
        { "a cached address without the street", placed, { token("GPS-AddressStreet") },
            [&] { cache.put(10.5, 4.9, cityOnly); }, 0, { noStreet }, "_a.jpg" },
        { "an answer without the street", placed, { token("GPS-AddressStreet") }, {}, 1, { noStreet }, "_a.jpg" },
        { "an answer with the city", placed, { token("GPS-AddressCity") }, {}, 1, {}, "Springfield_a.jpg" },
        { "a value", plain, { token("original-filename") }, {}, 0, {}, "a_a.jpg" },
    };
    // Each case starts with lookups on, an empty cache and no remembered failures, so one case's
    // lookup cannot decide the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPreference(PreferenceKey::gpsAddressLookup, true);
        cache.clear();
        AttributeResolver::gpsAddressResolver()->forgetFailures();
        // Set before listing, since the loader reads them when the photo is listed anew.
        attributes = c.attributes;
        if (c.before)
            c.before();
        // A token that yields nothing leaves only the "_" separator, e.g. "_a.jpg";
        // "original-filename" yields "a", giving "a_a.jpg".
        const File row = previewedRow(QStringLiteral("a.jpg"), c.tokens, c.late);
        EXPECT_EQ(warnings(row), c.warnings);
        EXPECT_EQ(row.transformed.transformedName.value() + "." + row.transformed.transformedExt.value(), c.newName);
    }
}

// While its address may still come the row waits for it, without a warning.
TEST_F(TokenWarningRunTest, AnAddressOnItsWayIsNotWarnedOf)
{
    AttributeDictionary::add(attributes, "{GPS}.Latitude", "Latitude", 10.5);
    AttributeDictionary::add(attributes, "{GPS}.LatitudeRef", QString("N"));
    AttributeDictionary::add(attributes, "{GPS}.Longitude", "Longitude", 4.9);
    AttributeDictionary::add(attributes, "{GPS}.LongitudeRef", QString("E"));
    setPreference(PreferenceKey::gpsAddressLookup, true);
    // No geocoder is given, so no address arrives during the test and the row is expected to stay
    // waiting.
    AttributeResolver::setGPSAddressResolver(std::make_shared<GPSAddressResolver>(cache, nullptr, 1ms));
    listFiles({ QStringLiteral("a.jpg") });
    Transformer rule = Transformer::newTransformer();
    rule.type = TransformerType::prefix;
    rule.properties.prefixText = TokenString(QList { token("GPS-AddressCity"), TokenItem::string(QStringLiteral("_")) });
    setRules({ rule });
    TestEnvironment::drainEvents();
    runOnTransformation([](std::stop_token stop) { FileAttributesWorker::shared().preloadAllAttributesNow(stop); });
    // A plain preview without queuing late updates, unlike previewedRow, which would insist the
    // row no longer waits.
    runPreview();
    const File row = fileDataSource->getAllFiles().first();
    EXPECT_TRUE(row.transformed.lateUpdateRequired) << "the row waits for its address";
    EXPECT_TRUE(warnings(row).isEmpty());
}
