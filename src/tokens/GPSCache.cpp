// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokens/GPSCache.h"

#include "core/Preference.h"
#include "core/String+utilities.h"
#include "core/TextOffsets.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/SerialExecutor.h"
#include "tokens/GPSCoordinate.h"

#include <QJsonDocument>
#include <QTimer>

#include <atomic>

namespace {
// New addresses are written at most this often.
std::atomic<int> saveDelayMs { 2000 };
std::atomic<bool> saveScheduled { false };
// One save at a time: an older copy never lands after a newer one.
std::mutex saveMutex;

// The bytes of a text inside the cache's JSON text, which the settings file
// holds as a JSON string in turn: a quote or a backslash is escaped twice.
qint64 writtenBytes(QStringView text)
{
    qint64 bytes = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'"' || unit == u'\\')
            bytes += 4;
        else if (unit < 0x20)
            bytes += 7; // \\u0001
        else if (unit < 0x80)
            bytes += 1;
        else if (unit < 0x800)
            bytes += 2;
        else
            bytes += 3; // a surrogate pair takes 4
    }
    return bytes;
}

// At most MAXIMUM_FIELD_LENGTH code units, never ending inside a character.
QString bounded(const QString& text)
{
    if (text.size() <= GPSCache::MAXIMUM_FIELD_LENGTH)
        return text;
    const TextOffsets offsets(text.left(GPSCache::MAXIMUM_FIELD_LENGTH + 1));
    qsizetype end = GPSCache::MAXIMUM_FIELD_LENGTH;
    while (end > 0 && !offsets.characterOffset(end))
        --end;
    return text.left(end);
}
} // namespace

GPSCache::GPSCache(const GPSAddressMap& cache, qsizetype maximumEntries, qint64 maximumBytes)
    : m_maximumEntries(std::max<qsizetype>(maximumEntries, 1))
    , m_maximumBytes(maximumBytes)
{
    for (auto it = cache.cbegin(); it != cache.cend(); ++it)
        insert(it.key(), storable(it.value()));
}

GPSCache& GPSCache::shared()
{
    static GPSCache* instance = [] {
        auto* cache = new GPSCache(Preference::getGpsCache());
        cache->m_persistent = true;
        return cache;
    }();
    return *instance;
}

SerialExecutor& GPSCache::saveExecutor()
{
    static SerialExecutor executor(QStringLiteral("GPSCacheSave"));
    return executor;
}

void GPSCache::setSaveDelay(std::chrono::milliseconds delay)
{
    saveDelayMs = int(delay.count());
}

GPSAddress GPSCache::storable(const GPSAddress& address)
{
    return address.withEachField([](const QString& text) { return bounded(String::withoutControlCharacters(text)); });
}

qint64 GPSCache::storedBytes(const QString& key, const GPSAddress& address)
{
    // The keys, quotes and separators of an entry, as the encoder writes them.
    static const qint64 frame = writtenBytes(QString::fromUtf8(QJsonDocument(GPSAddress().toJson()).toJson(QJsonDocument::Compact)))
        + writtenBytes(u"\"\":,");
    qint64 bytes = frame + writtenBytes(key);
    for (const QString& text : address.fieldTexts())
        bytes += writtenBytes(text);
    return bytes;
}

QString GPSCache::key(double latitude, double longitude, GPSPrecision precision)
{
    return GPSCoordinate { GPSPrecisions::rounded(precision, latitude), GPSPrecisions::rounded(precision, longitude) }.key();
}

std::optional<GPSAddress> GPSCache::get(double latitude, double longitude, GPSPrecision precision) const
{
    const QString wanted = key(latitude, longitude, precision);
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(wanted);
    if (found == m_entries.cend())
        return std::nullopt;
    return found->address;
}

void GPSCache::put(double latitude, double longitude, const GPSAddress& address)
{
    const GPSAddress kept = storable(address);
    {
        std::lock_guard lock(m_mutex);
        for (GPSPrecision precision : GPSPrecisions::allCases())
            insert(key(latitude, longitude, precision), kept);
    }
    scheduleSave();
}

void GPSCache::insert(const QString& key, const GPSAddress& address)
{
    const auto existing = m_entries.find(key);
    if (existing != m_entries.end()) {
        m_keysByAge.erase(existing->serial);
        m_bytes -= existing->bytes;
    }
    const quint64 serial = m_nextSerial++;
    const qint64 bytes = storedBytes(key, address);
    m_entries.insert(key, Entry { address, serial, bytes });
    m_keysByAge.emplace(serial, key);
    m_bytes += bytes;
    while (m_entries.size() > m_maximumEntries || (m_bytes > m_maximumBytes && m_entries.size() > 1)) {
        const auto oldest = m_keysByAge.begin();
        m_bytes -= m_entries.value(oldest->second).bytes;
        m_entries.remove(oldest->second);
        m_keysByAge.erase(oldest);
    }
}

void GPSCache::clear()
{
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
        m_keysByAge.clear();
        m_bytes = 0;
    }
    scheduleSave();
}

qsizetype GPSCache::count() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

qint64 GPSCache::bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

GPSAddressMap GPSCache::cache() const
{
    std::lock_guard lock(m_mutex);
    GPSAddressMap result;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        result.insert(it.key(), it->address);
    return result;
}

void GPSCache::savePending()
{
    std::lock_guard lock(saveMutex);
    if (saveScheduled.exchange(false))
        Preference::setGpsCache(shared().cache());
}

void GPSCache::scheduleSave()
{
    if (!m_persistent || saveScheduled.exchange(true))
        return;
    MainThread::post([] {
        QTimer::singleShot(saveDelayMs.load(), [] { saveExecutor().submit(&GPSCache::savePending); });
    });
}
