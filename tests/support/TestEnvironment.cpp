// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"

#include "platform/BackgroundPool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace TestEnvironment {

namespace {
// What the process leaves on disk lies in one folder of its own, which goes
// when the process ends: its home, its runtime folder, and the temporary
// folder of the test programs it starts, so that a child killed before its
// own clean-up leaves nothing behind once this process has ended.
QTemporaryDir& ownFolder()
{
    // The folder is created on first use, with XXXXXX replaced by a unique name. It is removed
    // when the static is destroyed at normal exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/brackenfold-test-XXXXXX"));
    return dir;
}
}

// mkpath also creates the home folder itself. The variables are set with overwrite on, so any
// existing value is replaced.
void isolateHome()
{
    const QString home = homePath();
    QDir(home).mkpath(QStringLiteral(".config"));
    QDir(home).mkpath(QStringLiteral(".local/share"));
    QDir(home).mkpath(QStringLiteral(".cache"));
    // Without one, Qt makes a runtime folder in the temporary folder and never removes it.
    const QString runtime = ownFolder().path() + QStringLiteral("/run");
    ::mkdir(QFile::encodeName(runtime).constData(), 0700);
    // Qt accepts a runtime folder only if it is owned by the user with mode 0700, hence the mkdir
    // mode above.
    setenv("HOME", home.toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8().constData(), 1);
    setenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8().constData(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.toUtf8().constData(), 1);
}

QString homePath()
{
    return ownFolder().path() + QStringLiteral("/home");
}

// systemEnvironment reads the current process environment, so after isolateHome a child also gets
// the isolated HOME and XDG folders.
QProcessEnvironment childEnvironment()
{
    const QString temporary = ownFolder().path() + QStringLiteral("/tmp");
    QDir().mkpath(temporary);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    return environment;
}

// Removes the folder at once, for a process about to _Exit, where static destructors do not run.
void removeOwnFolder()
{
    ownFolder().remove();
}

// The condition is tested before the deadline, so a condition that already holds returns true even
// with a zero timeout. The 1 ms sleep keeps the wait from spinning when no events arrive.
bool processEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        QThread::msleep(1);
    }
    return true;
}

// Handling an event may post further events, so five rounds are run instead of one. This is a
// fixed count, not a loop until the queue is empty.
void drainEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The flag is shared because the detached thread may outlive this call after a timeout and still
// write to it. The main thread keeps processing events meanwhile, so a job that waits for it can
// finish.
bool waitForBackgroundPool(std::chrono::milliseconds timeout)
{
    auto done = std::make_shared<std::atomic_bool>(false);
    std::thread([done] {
        BackgroundPool::waitForDone();
        *done = true;
    }).detach();
    return processEventsUntil([&] { return done->load(); }, timeout);
}

// CapEff is a hexadecimal mask of effective capabilities, and bit N is capability N. For example,
// CAP_SYS_ADMIN (21) holds when bit 21 of the mask is set. A missing line, unreadable hex or a
// capability outside 0–63 gives false.
bool hasCapability(int capability)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("CapEff:")) {
            bool ok = false;
            const quint64 effective = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && capability >= 0 && capability < 64 && (effective >> capability) & 1;
        }
    }
    return false;
}

} // namespace TestEnvironment

// With a bound of 0, the room test below can never pass, so this form always goes through the
// alias.
ShortFolder::ShortFolder(const QString& folder)
    : ShortFolder(folder, 0, 0)
{
}

// The alias is used when the folder path, a '/', and a name of longestName bytes reach the bound.
// For example, 90 + 1 + 20 = 111 ≥ 108 gives the alias, while 80 + 1 + 20 = 101 keeps the folder's
// own path. O_PATH opens the folder without needing read rights on it. If the open fails, m_path
// stays the folder's own path.
ShortFolder::ShortFolder(const QString& folder, qsizetype longestName, qsizetype bound)
    : m_path(folder)
{
    if (QFile::encodeName(folder).size() + 1 + longestName < bound)
        return;
    m_descriptor = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_descriptor >= 0)
        m_path = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(m_descriptor);
}

// Closing the descriptor makes the /proc alias stop resolving, so paths from path() are good only
// while this object lives.
ShortFolder::~ShortFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

SocketFolder::SocketFolder(const QString& folder, qsizetype longestName)
    : ShortFolder(folder, longestName, qsizetype(sizeof(sockaddr_un::sun_path)))
{
}

// The sink captures `this`, which is why the destructor removes it. The mutex guards against log
// lines arriving from other threads.
LogCapture::LogCapture()
{
    Log::setSink([this](Log::Category, Log::Level, const QString& line) {
        std::lock_guard lock(m_mutex);
        m_lines << line;
    });
}

LogCapture::~LogCapture()
{
    Log::setSink({});
}

QStringList LogCapture::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool LogCapture::contains(const QString& line) const
{
    return indexOf(line) >= 0;
}

// Matches a whole line exactly and returns -1 when no line matches.
int LogCapture::indexOf(const QString& line) const
{
    std::lock_guard lock(m_mutex);
    return m_lines.indexOf(line);
}

void LogCapture::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}
