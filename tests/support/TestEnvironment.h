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

// A folder for local sockets, whose paths the kernel bounds (107 bytes) while
// a test's folder may lie deeper. Where the folder's own path leaves too
// little room for names of `longestName` bytes, it is reached through a short
// alias, /proc/self/fd/N, good in this process while this lives.
class SocketFolder {
public:
    SocketFolder(const QString& folder, qsizetype longestName);
    ~SocketFolder();
    SocketFolder(const SocketFolder&) = delete;
    SocketFolder& operator=(const SocketFolder&) = delete;

    QString path() const { return m_path; }
    QString filePath(const QString& relative) const { return m_path + QLatin1Char('/') + relative; }

private:
    int m_descriptor = -1;
    QString m_path;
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
