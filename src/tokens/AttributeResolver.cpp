// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokens/AttributeResolver.h"

#include "core/Number+format.h"
#include "core/Preference.h"
#include "core/String+utilities.h"
#include "core/Dictionary+caseInsensitive.h"
#include "tokens/FileAttribute+add.h"
#include "tokens/GPSAddressResolver.h"
#include "tokens/GPSCache.h"
#include "tokens/GPSFormatUtil.h"
#include "tokens/GPSPrecision.h"
#include "tokens/LocaleFormat.h"
#include "tokens/NominatimGeocoder.h"
#include "tokens/TransformError.h"

#include <QDateTime>

#include <mutex>

namespace AttributeResolver {

namespace {
// This mutex guards sharedResolver, which is created lazily and can be swapped from other threads.
std::mutex resolverMutex;
std::shared_ptr<GPSAddressLookup> sharedResolver;

// The date is formatted with the item's own date format and time zone, then made into text that is
// valid in a file or folder name.
QString formattedDate(const TokenItem& item, const QDateTime& date)
{
    return String::fileAndFolderSafeName(LocaleFormat::formatDate(date, item.dateFormat, item.timeZone));
}

QString resolveNumericAttribute(const TokenItem& item, const FileAttributes& attributes, const QVariant& number)
{
    // Latitude and longitude are formatted together with their matching "Ref" attribute, when the
    // file has one. A gpsFormat other than 0 selects decimal output; 0 selects coordinate output.
    const bool longitude = item.value == QLatin1String("{GPS}.Longitude");
    if (longitude || item.value == QLatin1String("{GPS}.Latitude")) {
        const auto refAttribute = AttributeDictionary::value(attributes.attributes,
            longitude ? QStringLiteral("{GPS}.LongitudeRef") : QStringLiteral("{GPS}.LatitudeRef"));
        const std::optional<QString> ref = refAttribute ? refAttribute->attributeValue.stringValue() : std::nullopt;
        return item.gpsFormat != 0 ? GPSFormatUtil::formatGPSDecimal(number, ref)
                                   : GPSFormatUtil::formatGPSCoordinate(number, ref);
    }
    // A value that is not a double is passed on as NaN. When Number::format gives no result, the
    // item resolves to empty.
    if (item.isDecimalAttribute())
        return Number::format(LocaleFormat::doubleValue(number).value_or(qQNaN()), item.numberDigits).value_or(QString());
    if (item.isNumberAttribute())
        return LocaleFormat::formatInteger(number, item.numberDigits).value_or(QString());
    return LocaleFormat::description(number);
}

// Type checks run in order: number, then date, then text. A value that is none of these becomes
// empty text.
QString resolveFileAttributes(const TokenItem& item, const FileAttribute& fileAttribute, const FileAttributes& attributes)
{
    const AttributeValue& value = fileAttribute.attributeValue;
    if (const auto number = value.numberValue())
        return resolveNumericAttribute(item, attributes, *number);
    if (const auto date = value.dateValue())
        return formattedDate(item, *date);
    const QString text = value.stringValue().value_or(QString());
    if (!item.isNumberAttribute())
        return String::fileAndFolderSafeName(text);
    // Numbers held as text, such as a track "3/12".
    QStringList parts;
    // Each piece is formatted on its own and the results are joined by a colon. "3/12" gives
    // formatted 3, a colon, then formatted 12, and "3/" gives only the formatted 3.
    for (const QString& piece : text.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts << resolveNumericAttribute(item, attributes, QVariant(quint64(String::numeric(piece))));
    return parts.join(QLatin1Char(':'));
}

QString prefixedAndSuffixedValue(const TokenItem& item, const QString& value)
{
    // An empty value drops the prefix and suffix as well, so an empty token leaves nothing behind
    // in the name.
    if (value.isEmpty())
        return QString();
    // Plain text items have neither: the value itself, uncopied.
    if (item.prefix.isEmpty() && item.suffix.isEmpty())
        return value;
    return item.prefix + value + item.suffix;
}

// The row says why a token put nothing into the name, once a reason.
void addResolutionWarning(File& file, const QString& warning)
{
    QStringList& warnings = file.transformed.resolutionWarnings;
    // Two items that are empty for the same reason add one warning, not two.
    if (!warnings.contains(warning))
        warnings << warning;
}

QString noValueWarning(const TokenItem& item)
{
    return QStringLiteral("No %1: the file has no such value").arg(item.chipName());
}

// While an answer may still come the resolver throws for a late update: an
// empty address is empty for good, and `reason` says why when it can.
QString resolvedGPSAddress(const TokenItem& item, const FileAttributes& attributes, const GPSLookupSources& source,
    std::optional<QString>& reason)
{
    // The resolver is fetched on each call, so a replacement set through setGPSAddressResolver()
    // takes effect for the next item.
    const std::shared_ptr<GPSAddressLookup> resolver = gpsAddressResolver();
    QString value = resolver->resolveGPSAddressAttribute(item, attributes, source);
    if (value.isEmpty())
        reason = resolver->missingAddressReason(item, attributes);
    return value;
}

// Made once: every item of every file names one of them.
const GPSLookupSources cacheOnly { GPSLookupSource::cache };
const GPSLookupSources cacheAndInternet { GPSLookupSource::cache, GPSLookupSource::internet };

// Items other than attributes are literal text: they get their prefix and suffix and never add a
// warning.
QString resolvedAttributesForItem(const TokenItem& item, File& file, const GPSLookupSources& source)
{
    if (item.type != TokenType::ATTRIBUTE)
        return prefixedAndSuffixedValue(item, item.value);
    const FileAttributes attributes = file.fileAttributes();
    const QString& key = item.value;
    QString value;
    std::optional<QString> missingAddressReason;
    // A stored attribute under the key takes precedence over the built-in keys checked below. A
    // key that matches no branch stays empty and adds a warning.
    if (const auto attribute = AttributeDictionary::value(attributes.attributes, key))
        value = resolveFileAttributes(item, *attribute, attributes);
    else if (key == QLatin1String("original-filename"))
        value = file.source.fileInfo->name;
    else if (key.startsWith(QLatin1String("parent-directory")))
        value = file.source.parentPathAt(item.parentDirectoryIndex());
    else if (Dictionary::contains(GPSLocationKeys(), key))
        value = resolvedGPSAddress(item, attributes, source, missingAddressReason);
    else if (key == QLatin1String("date-now"))
        value = formattedDate(item, QDateTime::currentDateTimeUtc());
    // Whatever a file or a server holds: no line break or direction override
    // reaches a new name, from any attribute.
    QString resolved = prefixedAndSuffixedValue(item, String::withoutControlCharacters(value));
    // A photo without a date must not pass as renamed by its date.
    if (resolved.isEmpty())
        addResolutionWarning(file, missingAddressReason.value_or(noValueWarning(item)));
    return resolved;
}
} // namespace

// maxLength is checked after each item, so the result can run past it. With maxLength 10 and items
// of 6 and 8 characters, the text is 14 characters and resolution stops there. A negative
// maxLength means no limit.
QString resolvedAttributes(const TokenString& tokenString, File& file, qsizetype maxLength)
{
    QString text;
    for (const TokenItem& item : tokenString.items()) {
        text += resolvedAttributesForItem(item, file, cacheAndInternet);
        if (maxLength >= 0 && text.size() > maxLength)
            break;
    }
    return text;
}

QString resolvedAttributesQuick(const TokenString& tokenString, File& file, qsizetype maxLength)
{
    QString text;
    for (const TokenItem& item : tokenString.items()) {
        // Literal items before the first attribute item are resolved before this throws. The
        // result is discarded either way.
        if (item.type == TokenType::ATTRIBUTE && !file.attributesInitialized())
            throw TransformError::lateUpdateRequired();
        text += resolvedAttributesForItem(item, file, cacheOnly);
        if (maxLength >= 0 && text.size() > maxLength)
            break;
    }
    return text;
}

// The lazy creation happens under the lock, so concurrent first calls share one resolver. A caller
// keeps its own pointer even after a replacement.
std::shared_ptr<GPSAddressLookup> gpsAddressResolver()
{
    std::lock_guard lock(resolverMutex);
    if (!sharedResolver)
        sharedResolver = std::make_shared<GPSAddressResolver>(GPSCache::shared(), std::make_shared<NominatimGeocoder>());
    return sharedResolver;
}

void setGPSAddressResolver(std::shared_ptr<GPSAddressLookup> resolver)
{
    std::lock_guard lock(resolverMutex);
    // Setting null makes the next gpsAddressResolver() call build the default resolver again.
    sharedResolver = std::move(resolver);
}

} // namespace AttributeResolver
