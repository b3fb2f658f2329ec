// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SerialExecutor.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QString>

#include <functional>

// The user's settings: one JSON object in one file, read at start and written
// atomically after every change, readable by the user alone. Registered defaults live in memory and answer
// only while nothing is stored under their key. A file at the path that could
// not be used is never written over: it is set aside, or, when it could not be
// read or set aside, the settings of this run stay in memory. Safe to use from
// any thread. Changes are written at once on a thread of the store's own:
// reading or changing a setting never waits for the file to be written.
// Each write goes through a temporary beside the file
// (".defaults.json.brackenfold-write-XXXXXX") while it holds a shared lock on
// the folder; at start, temporaries of that form that no writer holds any more
// (its process was killed) are removed, and nothing else.
class DefaultsStore {
public:
    explicit DefaultsStore(QString filePath);
    // Writes what is not written yet.
    ~DefaultsStore();
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;

    // The largest file read as settings: far beyond the address cache at its limit.
    static constexpr qint64 MAX_FILE_SIZE = 256 * 1024 * 1024;

    // The store of the application, in the XDG config folder.
    static DefaultsStore& standard();
    static QString standardFilePath();

    // The stored value, else the registered one, else undefined.
    QJsonValue value(const QString& key) const;
    bool isStored(const QString& key) const;
    void setValue(const QString& key, const QJsonValue& value);
    void remove(const QString& key);
    void registerDefaults(const QJsonObject& defaults);
    // Writes the latest settings now, on the calling thread, after a write in
    // progress: for quit, which must not end before they are on disk.
    void flush();

    const QString& filePath() const { return m_filePath; }
    // Why settings are not written: the file kept at the path, or the last
    // write error. Empty while they are written.
    QString lastError() const;
    // Tells `report`, once and on the main thread, that settings are not being
    // written, with the file's path and the reason; at once when that is known
    // already.
    using NotSavedReport = std::function<void(const QString& path, const QString& reason)>;
    void reportNotSavedTo(NotSavedReport report);
    // Tells `report`, once and on the main thread, that the file found at
    // start could not be used and was set aside: its path, why (with the line
    // and column the parser gave), and where it went; at once when it was.
    using SetAsideReport = std::function<void(const QString& path, const QString& reason, const QString& keptAs)>;
    void reportSetAsideTo(SetAsideReport report);

    // The thread that writes the changes (tests hold it).
    SerialExecutor& writer() { return m_writer; }
    // For tests: runs in every write, once its temporary is made and before
    // anything is written into it.
    void setWriteHook(std::function<void()> hook);

private:
    void removeStaleTemporaries();
    void load();
    void setFileAside(const QString& reason);
    void keepFile(const QString& reason);
    void changed();
    void write();
    int writeFile(const QByteArray& content);
    void reportNotSaved();

    static constexpr int MAX_DAMAGED_FILES = 100;

    QString m_filePath;
    // Guards the settings and what is told about them; never held while the
    // file is written.
    mutable QMutex m_mutex;
    QJsonObject m_stored;
    // Counts the changes; a write takes the settings with their count.
    quint64 m_generation = 0;
    bool m_writeQueued = false;
    // A file that could not be read, or not be set aside, is not written over.
    bool m_keepsFile = false;
    QJsonObject m_registered;
    QString m_lastError;
    NotSavedReport m_notSavedReport;
    bool m_notSavedReported = false;
    // Why the file found at start was set aside, and its name now.
    QString m_setAsideReason;
    QString m_setAsideAs;
    SetAsideReport m_setAsideReport;
    bool m_setAsideReported = false;

    // One write at a time, each of the settings as they are when it begins, so
    // older settings never land after newer ones.
    QMutex m_writeMutex;
    quint64 m_writtenGeneration = 0;
    // Nothing was at the path after the start, and nothing has been written
    // there since: a file another program puts there is not replaced.
    bool m_pathWasEmpty = false;
    std::function<void()> m_writeHook;
    SerialExecutor m_writer;
};
