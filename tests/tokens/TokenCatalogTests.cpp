// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokens/TokenDetailsList.h"
#include "tokens/TokenItem.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Collects the tokenId of each entry in list order, so a list compares as one QStringList.
QStringList ids(const QList<TokenDetailsRef>& list)
{
    QStringList result;
    for (const auto& details : list)
        result << details->tokenId();
    return result;
}

// Recipes store these ids; each must be found, with the kind that keeps its settings.
TEST(TokenCatalog, BuiltInCatalogHoldsEveryNamedToken)
{
    // shared() is the catalog read from the built-in resource; a count of 0 means that resource
    // did not load.
    const TokenDetailsList& catalog = TokenDetailsList::shared();
    ASSERT_GT(catalog.count(), 0) << "the built-in resource did not load";

    const struct {
        const char* type;
        QStringList ids;
    } kinds[] = {
        { "date", { "date-created", "date-modified", "date-added-to-directory", "date-content-access", "date-now",
                      "media-date", "{Exif}.DateTimeOriginal", "{Exif}.DateTimeDigitized", "AV-media-creation-date",
                      "AV-release-date", "FLAC-Date", "id3-recording-time" } },
        { "gps", { "{GPS}.Latitude", "{GPS}.Longitude" } },
        { "number", { "inode", "media-width", "media-height", "media-samplerate", "media-sequence", "media-sequence-total",
                        "{Exif}.Flash", "{Exif}.ISOSpeed", "{ExifAux}.ImageNumber", "id3-track", "id3-track-total",
                        "id3-disc", "id3-disc-total", "FLAC-Tracknumber", "FLAC-Tracknumber-Total", "FLAC-Track-Total",
                        "FLAC-Discnumber", "FLAC-Discnumber-Total", "FLAC-Disc-Total", "AV-track-number",
                        "AV-track-number-total", "AV-disc-number", "AV-disc-number-total", "AV-image-width",
                        "AV-image-height" } },
        { "decimal", { "media-bitrate", "media-framerate", "{GPS}.Altitude" } },
        { "string", { "kind", "content-type", "file-size", "tags", "volume", "parent-directory-1", "original-filename",
                        "media-duration", "media-title", "media-album", "media-artist", "{Exif}.ExposureTime",
                        "{Exif}.FlashDescription", "{Exif}.FlashFired", "{Exif}.ISOSpeedRatings",
                        "{Exif}.OffsetTimeDigitized", "{Exif}.OffsetTimeOriginal", "{Exif}.SubsecTimeDigitized",
                        "{Exif}.SubsecTimeOriginal", "{GPS}.LatitudeRef", "{GPS}.LongitudeRef", "GPS-AddressStreet",
                        "GPS-AddressCity", "GPS-AddressZIP", "GPS-AddressCountry", "GPS-AddressState", "GPS-AddressName",
                        "GPS-AddressSubAdministrativeArea", "GPS-AddressThoroughfare", "GPS-AddressSubThoroughfare",
                        "GPS-FormattedAddress", "AV-album", "AV-album-artist", "AV-artist", "AV-author", "AV-composer",
                        "AV-composer-name", "AV-cover-art", "AV-disc-number-of", "AV-image-size", "AV-performer",
                        "AV-predefined-genre", "AV-song-name", "AV-title", "AV-track-number-of", "FLAC-Album",
                        "FLAC-Artist", "FLAC-Discnumber-Of", "FLAC-Title", "FLAC-Tracknumber-Of", "id3-album",
                        "id3-band", "id3-composer", "id3-conductor", "id3-disc-of", "id3-group", "id3-lead-performer",
                        "id3-title", "id3-track-of", "id3-year" } },
    };
    for (const auto& kind : kinds) {
        for (const QString& id : kind.ids) {
            // Lookup is by the exact id string. A null reference fails the assertion and names the
            // id.
            const TokenDetailsRef details = catalog[id];
            ASSERT_TRUE(details) << qPrintable(id);
            EXPECT_EQ(details->tokenId(), id) << "spelled exactly as recipes store it";
            EXPECT_EQ(details->type(), QLatin1String(kind.type)) << qPrintable(id);
        }
    }
    // Lookup by id ignores case. An all-lowercase id still finds the entry, and tokenId keeps the
    // catalog's spelling.
    EXPECT_EQ(catalog[QStringLiteral("{gps}.longitude")]->tokenId(), "{GPS}.Longitude");
}

TEST(TokenCatalog, ReaderEntriesFormTheirOwnIds)
{
    const TokenDetailsList& catalog = TokenDetailsList::shared();
    // For Exif and GPS entries, the id must equal the key alone, or the key, a dot and the subkey
    // when a subkey is present.
    for (const auto& list : { catalog.exifTokenDetails, catalog.gpsTokenDetails }) {
        for (const auto& details : list) {
            const QString formed = details->subKey() ? details->key() + "." + *details->subKey() : details->key();
            EXPECT_EQ(formed, details->tokenId());
        }
    }
    // The raw image keys PixelWidth and PixelHeight must also be found as ids.
    for (const char* key : { "PixelWidth", "PixelHeight" })
        EXPECT_TRUE(catalog[QString::fromLatin1(key)]);
    // The catalog holds exactly one regex entry.
    EXPECT_EQ(catalog.regexTokenDetails.size(), 1);
    // The ID3 dictionary maps a frame key to its entry, here "id3/TIT2" to the title token.
    EXPECT_EQ(catalog.id3TokenDetailsDictionary.value("id3/TIT2")->tokenId(), "id3-title");
    // Every category except regex has at least one entry in allTokens. The regex entry lives only
    // in regexTokenDetails, as the count above shows.
    for (TokenCategory category : TokenCategories::allCases()) {
        const bool present = std::any_of(catalog.allTokens.cbegin(), catalog.allTokens.cend(),
            [&](const TokenDetailsRef& d) { return d->category() == category; });
        EXPECT_EQ(present, category != TokenCategory::regex) << qPrintable(TokenCategories::rawValue(category));
    }
}

// Parses a JSON text into a new catalog, separate from the shared one.
TokenDetailsList load(const char* json)
{
    return TokenDetailsList::fromJson(QByteArray(json));
}

TEST(TokenCatalog, LoadingRules)
{
    // The input mixes several cases: a non-object (5) inside MEDIA, an object where FLAC needs an
    // array, id "c" in both BASIC and ID3, entries missing type or description, and a REGEX list.
    const TokenDetailsList catalog = load(R"({
        "BASIC": [{"tokenId": "b", "type": "string", "description": "B", "key": "b"},
                  {"tokenId": "A", "type": "string", "description": "A", "key": "a"},
                  {"tokenId": "c", "type": "date", "key": "c"},
                  {"tokenId": "file-name", "key": "n"}],
        "MEDIA": [5],
        "EXIF": [{"tokenId": "zz", "key": "{Exif}", "subkey": "Alpha"}, {"tokenId": "yy", "key": "{Exif}", "subkey": "beta"}],
        "ID3": [{"tokenId": "c", "type": "number", "key": "id3/X"}],
        "REGEX": [{"tokenId": "regex", "type": "regex", "key": "regex"}],
        "FLAC": {"tokenId": "x"}
    })");
    // basicTokenDetails keeps the order of the JSON array.
    EXPECT_EQ(ids(catalog.basicTokenDetails), (QStringList { "b", "A", "c", "file-name" }));
    // Basic entries come first in an order that ignores case (A before b), then the EXIF and ID3
    // entries. The duplicate "c" appears twice here, and the regex entry is left out.
    EXPECT_EQ(ids(catalog.allTokens), (QStringList { "A", "b", "c", "file-name", "zz", "yy", "c" }));
    EXPECT_EQ(catalog[qsizetype(1)]->tokenId(), "A");
    // An index at count() or beyond yields a null entry rather than failing.
    EXPECT_FALSE(catalog[qsizetype(7)]);
    EXPECT_EQ(catalog.count(), 7);
    // A list holding no objects, or a value that is not an array, yields an empty list without
    // failing the rest of the load.
    EXPECT_TRUE(catalog.mediaTokenDetails.isEmpty());
    EXPECT_TRUE(catalog.flacTokenDetails.isEmpty());
    EXPECT_EQ(catalog[QStringLiteral("c")]->category(), TokenCategory::id3) << "the entry read last wins";
    // Id lookup ignores case, so "FILE-NAME" finds "file-name".
    EXPECT_EQ(catalog[QStringLiteral("FILE-NAME")]->tokenId(), "file-name");
    // A missing description reads as "\nUNDEFINED", and a missing type as "UNDEFINED_TYPE".
    EXPECT_EQ(catalog[QStringLiteral("file-name")]->tokenDescription(), "\nUNDEFINED");
    EXPECT_EQ(catalog[QStringLiteral("file-name")]->type(), "UNDEFINED_TYPE");
    EXPECT_EQ(catalog[QStringLiteral("regex")]->category(), TokenCategory::regex);
    EXPECT_EQ(*catalog[QStringLiteral("zz")]->subKey(), "Alpha");
    EXPECT_FALSE(catalog[QStringLiteral("nothing")]);

    // Text that is not JSON gives an empty catalog, not an error.
    const TokenDetailsList empty = load("not json");
    EXPECT_EQ(empty.count(), 0);
    EXPECT_TRUE(empty.allTokens.isEmpty());
}

TEST(TokenCatalog, EntryEqualityAndItem)
{
    // a carries a subkey and b does not; otherwise they are alike.
    const QJsonObject a = QJsonDocument::fromJson(R"({"tokenId": "x", "key": "k", "subkey": "s"})").object();
    const QJsonObject b = QJsonDocument::fromJson(R"({"tokenId": "x", "key": "k"})").object();
    const TokenDetails first(a, TokenCategory::exif);
    const TokenDetails second(a, TokenCategory::gps);
    // Equality and hash ignore the category: the same JSON under exif and gps compares equal.
    // Dropping the subkey does make entries differ.
    EXPECT_EQ(first, second);
    EXPECT_EQ(qHash(first), qHash(second));
    EXPECT_FALSE(first == TokenDetails(b, TokenCategory::exif));
    // tokenItem turns the entry's id into an attribute item.
    EXPECT_EQ(first.tokenItem(), TokenItem::attribute("x"));
}

} // namespace
