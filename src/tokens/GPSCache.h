// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/GPSAddress.h"
#include "tokens/GPSPrecision.h"

#include <QHash>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>

class SerialExecutor;

// Every address found by reverse geocoding, keyed by the position rounded at
// each of the six precisions. One shared instance is kept in the preferences;
// it is bounded in entries and in the bytes they take there, the entries
// stored longest ago going first.
class GPSCache {
public:
    // Six keys an address: room for ten thousand addresses.
    static constexpr qsizetype MAXIMUM_ENTRIES = 60000;
    // What the entries may take in the settings file, every character escaped
    // as written there: a small part of what the settings reader accepts, and
    // quick to write.
    static constexpr qint64 MAXIMUM_BYTES = 8 * 1024 * 1024;
    // UTF-16 units an address field keeps, cut between characters as the user
    // sees them: more than a file name can hold.
    static constexpr qsizetype MAXIMUM_FIELD_LENGTH = 255;

    explicit GPSCache(const GPSAddressMap& cache = {}, qsizetype maximumEntries = MAXIMUM_ENTRIES,
        qint64 maximumBytes = MAXIMUM_BYTES);

    // Loaded from the preferences on first use; saved on a thread of its own
    // shortly after new addresses arrive, so a crash loses at most the last
    // seconds and the main thread does not write the file.
    static GPSCache& shared();
    // Where the shared cache is written, and how long after new addresses
    // (tests shorten it).
    static SerialExecutor& saveExecutor();
    static void setSaveDelay(std::chrono::milliseconds delay);

    // An address as the cache keeps it: no control characters, each field
    // bounded, whatever a server answered.
    static GPSAddress storable(const GPSAddress& address);
    // The bytes an entry takes in the settings file, the comma after it
    // included, as both JSON writers escape it.
    static qint64 storedBytes(const QString& key, const GPSAddress& address);

    // "10.12,-20.65": the position rounded to the precision's decimals.
    static QString key(double latitude, double longitude, GPSPrecision precision);

    std::optional<GPSAddress> get(double latitude, double longitude, GPSPrecision precision) const;
    // Stores the address under the position's key at every precision.
    void put(double latitude, double longitude, const GPSAddress& address);
    void clear();

    qsizetype count() const;
    qint64 bytes() const;
    GPSAddressMap cache() const;

    // Hands the shared cache to the settings now when a change is not saved yet
    // (at exit, before the settings are flushed).
    static void savePending();

private:
    void insert(const QString& key, const GPSAddress& address);
    void scheduleSave();

    mutable std::mutex m_mutex;
    qsizetype m_maximumEntries;
    qint64 m_maximumBytes;
    qint64 m_bytes = 0;
    bool m_persistent = false;
    quint64 m_nextSerial = 0;
    struct Entry {
        GPSAddress address;
        quint64 serial;
        qint64 bytes;
    };
    QHash<QString, Entry> m_entries;
    std::map<quint64, QString> m_keysByAge;
};
