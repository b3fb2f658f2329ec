// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"

#include "core/Preference.h"
#include "files/File.h"
#include "tokens/AttributeResolver.h"
#include "tokens/FileAttribute+add.h"
#include "tokens/FileAttributeUtil.h"
#include "tokens/GPSAddressResolver.h"
#include "tokens/GPSCache.h"
#include "tokens/TransformError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <sys/xattr.h>

namespace {

class AttributeResolution : public ::testing::Test {
protected:
    // The default ICU locale is pinned to en_US for each test and restored in TearDown, so the
    // expected number and date texts do not depend on the machine's locale. An ASSERT failure here
    // ends SetUp early, and the test body is then skipped.
    void SetUp() override
    {
        savedLocale = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkpath("Trips/Rome"));
        // The 5 bytes written below are what BasicAttributesOfAFile expects as "5 bytes".
        path = folder.path() + "/Trips/Rome/IMG_0001.jpg";
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("12345");
        out.close();
        // Every test starts with a resolver over the fixture's empty cache and no geocoder; a test
        // may swap in its own.
        AttributeResolver::setGPSAddressResolver(std::make_shared<GPSAddressResolver>(cache, nullptr));
        // Off unless a test switches it on, whatever an earlier test left.
        Preference::set(false, PreferenceKey::gpsAddressLookup);
    }
    void TearDown() override
    {
        // The resolver is dropped so that no later test resolves through this fixture's resolver.
        AttributeResolver::setGPSAddressResolver(nullptr);
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(savedLocale, status);
    }

    // With nullopt the File gets no attributes, which is how a test models attributes that have
    // not been loaded yet.
    File file(std::optional<FileAttributeDictionary> attributes) const
    {
        File result(QUrl::fromLocalFile(path), false);
        if (attributes)
            result.attributes = FileAttributes { *attributes };
        return result;
    }

    GPSCache cache;

    QString quick(const TokenItem& item, File f) const
    {
        return AttributeResolver::resolvedAttributesQuick(TokenString(item), f);
    }
    QString full(const TokenItem& item, File f) const
    {
        return AttributeResolver::resolvedAttributes(TokenString(item), f);
    }

    QTemporaryDir folder;
    QString path;
    icu::Locale savedLocale;
};

// Builds an attribute token for `key`; `change` can set its options such as format, digits, time
// zone, prefix or suffix.
TokenItem item(const QString& key, std::function<void(TokenItem&)> change = {})
{
    TokenItem result = TokenItem::attribute(key);
    if (change)
        change(result);
    return result;
}

TEST_F(AttributeResolution, EachKindOfToken)
{
    FileAttributeDictionary attributes;
    const QDateTime modified = QDateTime::fromString("2024-05-01T22:30:00Z", Qt::ISODate);
    AttributeDictionary::add(attributes, Basic::dateModified, modified);
    AttributeDictionary::add(attributes, "media-sequence", 7);
    AttributeDictionary::add(attributes, "id3-track", QString("3/12"));
    AttributeDictionary::add(attributes, "id3-disc", QString("x"));
    AttributeDictionary::add(attributes, "media-bitrate", 127.456);
    AttributeDictionary::add(attributes, "media-artist", QString("AC/DC: Live"));
    AttributeDictionary::add(attributes, "{GPS}.Latitude", "Latitude", 10.5731);
    AttributeDictionary::add(attributes, "{GPS}.LatitudeRef", QString("S"));
    AttributeDictionary::add(attributes, "{GPS}.Longitude", "Longitude", 4.9);
    AttributeDictionary::add(attributes, "{GPS}.LongitudeRef", QString("W"));
    const File loaded = file(attributes);

    // Each case is checked through both quick and full resolution, and both must give the same
    // text. This holds because every attribute a case needs is already loaded.
    const struct {
        const char* name;
        TokenItem item;
        const char* text;
    } cases[] = {
        { "date in its zone", item("date-modified", [](TokenItem& i) { i.timeZone = "Asia/Tokyo"; }), "2024-05-02 07꞉30" },
        { "date with slashes", item("DATE-MODIFIED", [](TokenItem& i) { i.dateFormat = "yyyy/MM/dd"; i.timeZone = "UTC"; }), "2024:05:01" },
        { "number digits", item("media-sequence", [](TokenItem& i) { i.numberDigits = 3; }), "007" },
        { "numbers in text", item("id3-track"), "03:12" },
        { "unreadable number text", item("id3-disc"), "00" },
        { "decimal", item("media-bitrate", [](TokenItem& i) { i.numberDigits = 1; }), "127.5" },
        { "cleaned text", item("media-artist"), "AC:DC꞉ Live" },
        { "coordinate", item("{GPS}.Latitude"), "10° 34' 23.16'' S" },
        { "decimal coordinate", item("{GPS}.Longitude", [](TokenItem& i) { i.gpsFormat = 1; }), "-4.9" },
        { "coordinate key in other case", item("{gps}.longitude"), "4.9" },
        { "original name", item("original-filename"), "IMG_0001" },
        { "parent folder", item("parent-directory-1"), "Rome" },
        { "folder above", item("parent-directory-2"), "Trips" },
        { "beyond the root", item("parent-directory-99"), "" },
        { "missing attribute drops prefix", item("media-title", [](TokenItem& i) { i.prefix = "["; i.suffix = "]"; }), "" },
        { "prefix and suffix", item("original-filename", [](TokenItem& i) { i.prefix = "["; i.suffix = "]"; }), "[IMG_0001]" },
        { "literal text", TokenItem::string("abc"), "abc" },
        { "address without cache", item("GPS-AddressCity"), "" },
    };
    // Lookup is switched off again here, so the address case depends on this test alone.
    Preference::set(false, PreferenceKey::gpsAddressLookup);
    for (const auto& c : cases) {
        EXPECT_EQ(quick(c.item, loaded), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(full(c.item, loaded), QString::fromUtf8(c.text)) << c.name;
    }
    TokenItem literal = TokenItem::string("abc");
    literal.prefix = "[";
    literal.suffix = "]";
    // Prefix and suffix also wrap literal text.
    EXPECT_EQ(quick(literal, loaded), "[abc]");
    File none = file(std::nullopt);
    // An empty token string resolves to empty text, even for a file whose attributes are not
    // loaded.
    EXPECT_EQ(AttributeResolver::resolvedAttributesQuick(TokenString(), none), "");
}

// A position a fraction of a second of arc from 0° 0', tagged by exiftool
// (tests/tokens/fixtures/README.md), read back as exiftool reads it.
TEST_F(AttributeResolution, AFractionOfASecondKeepsItsHemisphere)
{
    // The fixture is read through FileAttributeUtil::loadAttributes, so the reference tags come
    // from the file itself.
    const File photo = file(FileAttributeUtil::loadAttributes(QUrl::fromLocalFile(BF_FIXTURE_DIR "/gps-0.36s-south-west.jpg")));
    const struct {
        const char* key;
        int gpsFormat;
        const char* text;
    } cases[] = {
        { "{GPS}.Latitude", 0, "0° 0' 0.36'' S" },
        { "{GPS}.Latitude", 1, "-0.0001" },
        { "{GPS}.Longitude", 0, "0° 0' 0.36'' W" },
        { "{GPS}.Longitude", 1, "-0.0001" },
    };
    for (const auto& c : cases) {
        const TokenItem token = item(c.key, [&](TokenItem& i) { i.gpsFormat = c.gpsFormat; });
        EXPECT_EQ(full(token, photo), QString::fromUtf8(c.text)) << c.key << " " << c.gpsFormat;
    }
}

TEST_F(AttributeResolution, QuickResolutionWaitsForAttributes)
{
    // Quick resolution throws TransformError for attribute tokens while attributes are not loaded,
    // even for tokens such as date-now and original-filename. Full resolution computes them.
    File notLoaded = file(std::nullopt);
    for (const char* key : { "date-now", "original-filename", "kind" })
        EXPECT_THROW(quick(item(key), notLoaded), TransformError) << key;
    EXPECT_EQ(full(item("original-filename"), notLoaded), "IMG_0001");
    TokenItem now = item("date-now", [](TokenItem& i) { i.dateFormat = "HH:mm"; });
    // Only the U+A789 colon is checked, because the value depends on the current time.
    EXPECT_TRUE(full(now, notLoaded).contains(QChar(0xA789)));
    // Literal text needs no attributes, so even quick resolution gives it without throwing.
    EXPECT_EQ(quick(TokenItem::string("x"), notLoaded), "x");

    // At the level of a token string, the thrown error is caught: the whole result is empty and
    // the file is flagged for a later update.
    const TokenString text(QList<TokenItem> { TokenItem::string("a"), item("date-modified") });
    EXPECT_EQ(text.resolvedAttributesQuick(notLoaded), "");
    EXPECT_TRUE(notLoaded.transformed.lateUpdateRequired);
}

TEST_F(AttributeResolution, AddressesComeFromTheCache)
{
    FileAttributeDictionary attributes;
    AttributeDictionary::add(attributes, "{GPS}.Latitude", "Latitude", 10.123456);
    AttributeDictionary::add(attributes, "{GPS}.LatitudeRef", QString("N"));
    AttributeDictionary::add(attributes, "{GPS}.Longitude", "Longitude", 20.654321);
    AttributeDictionary::add(attributes, "{GPS}.LongitudeRef", QString("W"));
    const File located = file(attributes);

    // With lookup on and an empty cache, quick resolution throws instead of waiting for an
    // address. Full resolution has no geocoder to ask and gives empty text. A file without a
    // position gives empty text at once.
    Preference::set(true, PreferenceKey::gpsAddressLookup);
    EXPECT_THROW(quick(item("GPS-AddressCity"), located), TransformError);
    EXPECT_EQ(full(item("GPS-AddressCity"), located), "") << "no geocoder to ask";
    EXPECT_EQ(quick(item("GPS-AddressCity"), file(FileAttributeDictionary {})), "") << "no position";
    Preference::set(false, PreferenceKey::gpsAddressLookup);
    EXPECT_EQ(quick(item("GPS-AddressCity"), located), "");

    GPSAddress address;
    address.addressCity = "Springfield";
    address.addressCountry = "Utopia";
    // Stored at city precision (2 decimals) and at country precision (1 decimal) only.
    GPSCache partial(GPSAddressMap { { "10.12,-20.65", address }, { "10.1,-20.7", address } });
    AttributeResolver::setGPSAddressResolver(std::make_shared<GPSAddressResolver>(partial, nullptr));
    Preference::set(true, PreferenceKey::gpsAddressLookup);
    // The prefix is kept because the city was found.
    EXPECT_EQ(quick(item("GPS-AddressCity", [](TokenItem& i) { i.prefix = "in "; }), located), "in Springfield");
    EXPECT_EQ(quick(item("GPS-AddressCountry"), located), "Utopia");
    EXPECT_THROW(quick(item("GPS-AddressStreet"), located), TransformError) << "street precision is not cached";
}

TEST_F(AttributeResolution, BasicAttributesOfAFile)
{
    // Some temporary file systems keep no user attributes; the tags are checked where they do.
    const bool tagged = lsetxattr(QFile::encodeName(path).constData(), "user.xdg.tags", "Red,A/B", 7, 0) == 0;
    const FileAttributeDictionary attributes = FileAttributeUtil::loadAttributes(QUrl::fromLocalFile(path));
    EXPECT_EQ(attributes.value("kind").attributeValue, AttributeValue::string("JPEG image"));
    EXPECT_EQ(attributes.value("content-type").attributeValue, AttributeValue::string("image/jpeg"));
    EXPECT_TRUE(attributes.value("date-modified").attributeValue.dateValue().has_value());
    // A file's attributes hold no date-added-to-directory.
    EXPECT_FALSE(attributes.contains("date-added-to-directory"));
    EXPECT_EQ(attributes.value("file-size").attributeValue, AttributeValue::string("5 bytes"));
    EXPECT_TRUE(attributes.value("inode").attributeValue.numberValue().has_value());
    const std::optional<QString> volume = attributes.value("volume").attributeValue.stringValue();
    ASSERT_TRUE(volume.has_value());
    // The volume is a mount point written with a trailing '/', and the file's path must lie under
    // it.
    EXPECT_TRUE(volume->startsWith('/') && volume->endsWith('/')) << volume->toStdString();
    EXPECT_TRUE(path.startsWith(*volume)) << volume->toStdString();
    if (tagged)
        EXPECT_EQ(attributes.value("tags").attributeValue, AttributeValue::string("Red,A:B"));

    // A folder reports the kind "Folder" and has no tags.
    const FileAttributeDictionary folderAttributes = FileAttributeUtil::loadAttributes(QUrl::fromLocalFile(folder.path() + "/Trips/"));
    EXPECT_EQ(folderAttributes.value("kind").attributeValue, AttributeValue::string("Folder"));
    EXPECT_FALSE(folderAttributes.contains("tags"));

    // A file that does not exist still gets a kind, but no modification date.
    const FileAttributeDictionary missing = FileAttributeUtil::loadAttributes(QUrl::fromLocalFile(folder.path() + "/none.txt"));
    EXPECT_TRUE(missing.contains("kind"));
    EXPECT_FALSE(missing.contains("date-modified"));
}

} // namespace
