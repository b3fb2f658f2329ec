// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GlobalActors.h"

#include "platform/BackgroundPool.h"
#include "platform/HttpGet.h"
#include "platform/Task.h"

#include <QCoreApplication>

#include <atomic>
#include <mutex>
#include <vector>

namespace GlobalActors {

namespace {
std::mutex createdMutex;
std::vector<SerialExecutor*> created;
bool watchesApplication = false;
std::atomic<bool> shuttingDown = false;

// From here on, nothing in the background waits for the network or a clock.
void beginShutdown()
{
    shuttingDown = true;
    HttpGet::abortAll();
}

void watchApplicationLocked()
{
    if (!watchesApplication) {
        if (auto* app = QCoreApplication::instance()) {
            // At quit, while the application object is whole: a job that ends
            // later, during its destruction, would still send Qt's events
            // through it (a network reply deleted on a worker does).
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { shutdown(); });
            // Where the application never runs its loop (tests), or quits without it.
            QObject::connect(app, &QObject::destroyed, [] { shutdown(); });
            watchesApplication = true;
        }
    }
}

// The executors stop as the application quits, and at the latest when the
// application object is gone, before any static object is destroyed: a job
// still running at exit could otherwise use what has already been destroyed.
SerialExecutor* make(const char* name)
{
    auto* executor = new SerialExecutor(QString::fromLatin1(name));
    std::lock_guard lock(createdMutex);
    watchApplicationLocked();
    created.push_back(executor);
    return executor;
}
} // namespace

SerialExecutor& transformation()
{
    static SerialExecutor* executor = make("Transformation");
    return *executor;
}

SerialExecutor& validation()
{
    static SerialExecutor* executor = make("Validation");
    return *executor;
}

SerialExecutor& transformationQueue()
{
    static SerialExecutor* executor = make("TransformQueue");
    return *executor;
}

SerialExecutor& fileAttributes()
{
    static SerialExecutor* executor = make("FileAttributes");
    return *executor;
}

void watchApplication()
{
    std::lock_guard lock(createdMutex);
    watchApplicationLocked();
}

bool isShuttingDown()
{
    return shuttingDown;
}

void shutdown()
{
    beginShutdown();
    TaskHandle::cancelAll();
    std::vector<SerialExecutor*> executors;
    {
        std::lock_guard lock(createdMutex);
        executors = created;
    }
    for (SerialExecutor* executor : executors)
        executor->shutdown();
    // The pool's jobs were cancelled above; one waiting for the main thread gives up now.
    BackgroundPool::waitForDone();
}

} // namespace GlobalActors
