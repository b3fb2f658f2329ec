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

// The bytes a text takes in the settings file: the cache's JSON writer
// escapes it, and the settings' JSON writer escapes that text again, which
// adds a backslash for every quote and backslash of the first.
qint64 writtenBytes(QStringView text)
{
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit == u'"' || unit == u'\\')
            bytes += 4; // \\\"
        else if (unit == u'\b' || unit == u'\f' || unit == u'\n' || unit == u'\r' || unit == u'\t')
            bytes += 3; // \\n
        else if (unit < 0x20)
            bytes += 7; // \\u0001
        else if (unit < 0x80)
            bytes += 1;
        else if (unit < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4; // a pair: one character of four bytes
            ++i;
        } else if (QChar::isSurrogate(unit))
            bytes += 7; // alone it is no UTF-8: \\ud800
        else
            bytes += 3;
    }
    return bytes;
}

// The bytes of the cache's own JSON syntax in the settings file, where its
// quotes are escaped.
qint64 writtenSyntaxBytes(const QByteArray& syntax)
{
    return syntax.size() + syntax.count('"') + syntax.count('\\');
}

// At most MAXIMUM_FIELD_LENGTH code units, never ending inside a character
// as the user sees it (a surrogate pair, a flag, a letter with its marks).
QString bounded(const QString& text)
{
    constexpr qsizetype MAXIMUM = GPSCache::MAXIMUM_FIELD_LENGTH;
    if (text.size() <= MAXIMUM)
        return text;
    // Whether the cut falls between characters depends on what comes before
    // it and on the whole code point after it, never on more.
    const TextOffsets offsets(text.left(MAXIMUM + 2));
    qsizetype end = MAXIMUM;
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
    // The field names, quotes and separators of an entry, and the quotes,
    // colon and comma around its key.
    static const qint64 frame
        = writtenSyntaxBytes(QJsonDocument(GPSAddress().toJson()).toJson(QJsonDocument::Compact)) + writtenSyntaxBytes("\"\":,");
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
