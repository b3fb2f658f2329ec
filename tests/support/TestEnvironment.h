// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Log.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>

// Every test process runs with HOME and the XDG folders in a temporary folder
// of its own, so no test reads or writes the user's real files or settings,
// and none leaves anything behind.
namespace TestEnvironment {

void isolateHome();
QString homePath();
// The environment of a test program this one starts: its temporary folder is
// in this process's own, so what it leaves there, killed, goes with this one.
QProcessEnvironment childEnvironment();
// For a process that ends without its static clean-up.
void removeOwnFolder();

// Runs the event loop until `condition` holds or the timeout passes. The
// default only ends a wait that would never end: a loaded machine or one CPU
// may take many seconds for what takes milliseconds here.
bool processEventsUntil(const std::function<bool()>& condition,
    std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));
// Runs the event loop until every posted and zero-timer event has been handled.
void drainEvents();
// Runs the event loop until every job of the background pool has ended. A job
// may wait for the main thread, so the pool is waited for on a thread of its own.
bool waitForBackgroundPool(std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));

// Whether the process holds a capability (CAP_SYS_ADMIN, ...) in its effective
// set: root in a container may lack the right to mount or set file flags.
bool hasCapability(int capability);

} // namespace TestEnvironment

// A folder reached by a short path, where what takes a path bounds it below
// the kernel's own while a test's folder may lie deep: a local socket's path
// (107 bytes), a tool that keeps a path in a buffer of its own (mkfs.exfat
// cuts one at 254 bytes). The short path is /proc/<pid>/fd/N, this process's
// descriptor of the folder: good in this process and in the programs it
// starts, while this lives. Where the folder cannot be opened, its own path.
class ShortFolder {
public:
    // Always through the alias, which is as long under any temporary folder.
    explicit ShortFolder(const QString& folder);
    ~ShortFolder();
    ShortFolder(const ShortFolder&) = delete;
    ShortFolder& operator=(const ShortFolder&) = delete;

    QString path() const { return m_path; }
    QString filePath(const QString& relative) const { return m_path + QLatin1Char('/') + relative; }

protected:
    // Through the alias only where the folder's own path leaves too little
    // room for names of `longestName` bytes below `bound` bytes.
    ShortFolder(const QString& folder, qsizetype longestName, qsizetype bound);

private:
    int m_descriptor = -1;
    QString m_path;
};

// A folder for local sockets: through the alias only where its own path
// leaves too little room for names of `longestName` bytes.
class SocketFolder : public ShortFolder {
public:
    SocketFolder(const QString& folder, qsizetype longestName);
};

// Collects log lines for as long as it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString& line) const;
    int indexOf(const QString& line) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};
