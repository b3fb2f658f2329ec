// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokens/GPSAddressResolver.h"

#include "core/AppNotification.h"
#include "core/Preference.h"
#include "platform/GlobalActors.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "tokens/AppSleep.h"
#include "tokens/GPSCache.h"
#include "tokens/GPSError.h"
#include "tokens/ReverseGeocoder.h"
#include "tokens/TokenItem.h"
#include "tokens/TransformError.h"

// The abort flag lives in a shared_ptr so that the notification observer and the isAborted lambda
// in findAddress can both reach it. The geocoder may be null; resolveGPSAddressAttribute then
// answers only from the cache and returns empty text on a miss.
GPSAddressResolver::GPSAddressResolver(GPSCache& cache, std::shared_ptr<ReverseGeocoder> geocoder,
    std::chrono::milliseconds second)
    : m_cache(cache)
    , m_geocoder(std::move(geocoder))
    , m_second(second)
    , m_processAborted(std::make_shared<std::atomic<bool>>(false))
{
    // The flag outlives neither observer nor resolver: the observer holds it weakly.
    std::weak_ptr<std::atomic<bool>> flag = m_processAborted;
    // The observer keeps only the weak pointer, so once the resolver and its flag are destroyed,
    // lock() yields null and a later abortProcess notification does nothing.
    NotificationCenter::defaultCenter().addObserver(nullptr, NotificationName::abortProcess, [flag](const Notification&) {
        if (const auto aborted = flag.lock())
            *aborted = true;
    });
}

// This sets the same flag the notification sets. findAddress clears it at the start of each
// lookup, so an abort that arrives before a lookup starts does not end that lookup.
void GPSAddressResolver::abortProcessEvent()
{
    *m_processAborted = true;
}

namespace {
// The preference is read on every call rather than remembered, so switching lookups off during a
// request or a retry wait is seen by isAborted in findAddress.
bool lookupSwitchedOn()
{
    return Preference::boolFor(PreferenceKey::gpsAddressLookup);
}
} // namespace

// Everything a run collects is cleared under one lock, so no reader sees the per-position failures
// gone while the given-up code or a report is still set.
void GPSAddressResolver::forgetFailures()
{
    std::lock_guard lock(m_failuresMutex);
    m_failures.clear();
    m_givenUp.reset();
    m_failureTold = false;
    m_runFailure.reset();
    m_foundOnline = false;
    m_unreportedFailure.reset();
}

// m_givenUp wins over per-position entries: once the service was unreachable or timed out, every
// position reports that code. Positions are keyed at full precision, the same key that
// lookupAddressFromInternet passes to recordFailure.
std::optional<int> GPSAddressResolver::failureAt(double latitude, double longitude)
{
    std::lock_guard lock(m_failuresMutex);
    if (m_givenUp)
        return *m_givenUp;
    const auto failed = m_failures.constFind(GPSCache::key(latitude, longitude, GPSPrecision::full));
    if (failed == m_failures.cend())
        return std::nullopt;
    return *failed;
}

// Every failure is stored for its position. Only the first one of the run fills both the one-shot
// report and the run-long report; later failures leave them alone until forgetFailures resets
// m_failureTold.
void GPSAddressResolver::recordFailure(const QString& positionKey, const GPSError& error)
{
    std::lock_guard lock(m_failuresMutex);
    m_failures.insert(positionKey, error.errorCode);
    if (!m_failureTold) {
        m_failureTold = true;
        m_unreportedFailure = error;
        m_runFailure = error;
    }
}

std::optional<QString> GPSAddressResolver::missingAddressReason(const TokenItem& item, const FileAttributes& attributes)
{
    // In the order the resolution takes.
    const auto position = GPSAddresses::position(attributes);
    if (!position)
        return std::nullopt;
    if (const auto address = m_cache.get(position->latitude, position->longitude, GPSPrecisions::from(item))) {
        if (!GPSAddresses::valueByKey(*address, item.value).isEmpty())
            return std::nullopt;
        return QStringLiteral("No %1: the address found for the position has none").arg(item.chipName());
    }
    if (!lookupSwitchedOn())
        return QStringLiteral("No GPS Address: address lookup is switched off in Preferences");
    // The position has not failed and may still be looked up, so its empty text is not yet final
    // and no reason is given.
    const std::optional<int> code = failureAt(position->latitude, position->longitude);
    if (!code)
        return std::nullopt;
    return QStringLiteral("No GPS Address: %1").arg(GPSError(*code).messageText);
}

bool GPSAddressResolver::foundAddressesOnline()
{
    std::lock_guard lock(m_failuresMutex);
    return m_foundOnline;
}

std::optional<GPSError> GPSAddressResolver::runFailure()
{
    std::lock_guard lock(m_failuresMutex);
    return m_runFailure;
}

std::optional<GPSError> GPSAddressResolver::takeUnreportedFailure()
{
    std::lock_guard lock(m_failuresMutex);
    // exchange reads and empties the pending failure in one step under the lock, so only one
    // caller ever receives it.
    return std::exchange(m_unreportedFailure, std::nullopt);
}

// The order matters. The cache is tried first, then the preference switch, then known failures.
// Only after those does a missing internet source throw lateUpdateRequired, so a cache-only caller
// is told an online lookup is needed only when one could still run.
QString GPSAddressResolver::resolveGPSAddressAttribute(const TokenItem& item, const FileAttributes& attributes,
    const GPSLookupSources& source)
{
    const auto position = GPSAddresses::position(attributes);
    if (!position || source.isEmpty())
        return {};
    if (source.contains(GPSLookupSource::cache)) {
        const GPSPrecision precision = GPSPrecisions::from(item);
        if (const auto address = m_cache.get(position->latitude, position->longitude, precision))
            return GPSAddresses::valueByKey(*address, item.value);
    }
    // A cache miss while lookups are switched off yields empty text, not an error.
    if (!lookupSwitchedOn())
        return {};
    // Known to fail in this run: left empty, the rest goes on.
    if (failureAt(position->latitude, position->longitude))
        return {};
    if (!source.contains(GPSLookupSource::internet))
        throw TransformError::lateUpdateRequired();
    // Without a geocoder a cache miss stays empty instead of failing.
    if (!m_geocoder)
        return {};
    return lookupAddressFromInternet(position->latitude, position->longitude, item);
}

QString GPSAddressResolver::lookupAddressFromInternet(double latitude, double longitude, const TokenItem& item)
{
    // Failures are keyed at full precision whatever precision the token uses, matching the key
    // failureAt looks up.
    const QString positionKey = GPSCache::key(latitude, longitude, GPSPrecision::full);
    try {
        const std::optional<GPSAddress> found = findAddress(latitude, longitude);
        if (!found)
            return {};
        // The name gets what the cache keeps, as the preview does later.
        const GPSAddress address = GPSCache::storable(*found);
        m_cache.put(latitude, longitude, address);
        {
            std::lock_guard lock(m_failuresMutex);
            m_foundOnline = true;
        }
        return GPSAddresses::valueByKey(address, item.value);
    } catch (const TransformError&) {
        throw;
    } catch (const GPSError& error) {
        recordFailure(positionKey, error);
    } catch (...) {
        recordFailure(positionKey, GPSError(GPSError::OTHER));
    }
    return {};
}

// The flag is cleared first so this lookup answers only to aborts raised during it. There is one
// try plus up to MAXIMUM_RETRIES retries. The waits are 60, then 40, then 20 counted seconds,
// since wait drops by WAIT_STEP after each, and the fourth failure throws.
std::optional<GPSAddress> GPSAddressResolver::findAddress(double latitude, double longitude)
{
    *m_processAborted = false;
    // Switching the lookups off, or quitting, ends a request or a wait as well.
    const auto isAborted = [flag = m_processAborted] {
        return flag->load() || GlobalActors::isShuttingDown() || !lookupSwitchedOn();
    };
    // This tells a preference switched off apart from a user abort or shutdown. Only the switch
    // turns an abort into "no address" rather than an aborted run.
    const auto switchedOff = [this] { return !*m_processAborted && !GlobalActors::isShuttingDown() && !lookupSwitchedOn(); };
    int wait = FIRST_WAIT;
    for (int retries = 0;; ++retries) {
        Log::debug(Log::Category::process, "lookupAddress: GPS Address retrieval latitude:%@, longitude:%@",
            QString::number(latitude, 'g', 10), QString::number(longitude, 'g', 10));
        const ReverseGeocodeResult result = m_geocoder->reverseGeocode(latitude, longitude, isAborted);
        if (result.kind == ReverseGeocodeResult::Kind::aborted) {
            if (switchedOff())
                return std::nullopt;
            throw TransformError::aborted();
        }
        if (result.kind == ReverseGeocodeResult::Kind::found)
            return Placemark::toAddress(result.placemark);
        const GPSError error(result.errorCode);
        // An unreachable service is not retried, even when its error code would allow a retry.
        const bool retry = error.retry && !result.unreachable;
        Log::error(Log::Category::process,
            "GPS reverse geocode location failed: '%{public}s', error details: '%{public}s', retry: %{public}s",
            result.errorDescription, error.messageText, retry ? "true" : "false");
        if (result.unreachable || error.errorCode == GPSError::TIMEDOUT) {
            // A service that cannot be reached, or does not answer, is not
            // asked again in this run: waiting for every file brings it no closer.
            std::lock_guard lock(m_failuresMutex);
            m_givenUp = error.errorCode;
        }
        if (!retry || retries >= MAXIMUM_RETRIES) {
            Log::debug(Log::Category::process, "Giving up!");
            throw error;
        }
        try {
            // The wait throws TransformError once isAborted turns true. If the cause was the
            // switch being turned off, the lookup ends without an address instead of aborting.
            AppSleep(isAborted, m_second).sleepWithProgressIndication(wait);
        } catch (const TransformError&) {
            if (switchedOff())
                return std::nullopt;
            throw;
        }
        // An abort that shows up after the wait ends the lookup the same way as one during it.
        if (isAborted()) {
            if (switchedOff())
                return std::nullopt;
            throw TransformError::aborted();
        }
        wait -= WAIT_STEP;
    }
}
