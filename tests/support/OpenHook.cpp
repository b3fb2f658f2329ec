// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenHook.h"

#include <QFile>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>

namespace {

// Tested before anything else, so that opens made before the objects below
// exist (static initialisation) pass straight through.
std::atomic<bool> armed = false;
// `ran` is set only after an action has run. It is reset only by afterNextOpen, so clear leaves it
// as it was.
std::atomic<bool> ran = false;
std::mutex mutex;
std::string watched;
std::function<void()> pending;

using OpenFunction = int (*)(const char*, int, ...);

// RTLD_NEXT finds the next definition after this library's, that is the C library's open, which
// these overrides wrap.
OpenFunction next(const char* name)
{
    return reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, name));
}

// A mode is read from the varargs only when the caller must pass one. O_TMPFILE is compared as a
// whole because its bits include O_DIRECTORY, and a plain directory open would otherwise be taken
// for it.
mode_t modeArgument(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

// The real open runs first, so the action sees the file already open but acts before the caller
// gets its descriptor. The unlocked test of `armed` keeps ordinary opens cheap, and the test is
// repeated under the lock. Disarming before the action means the action's own opens of the same
// path do not trigger it again. Running the action outside the lock lets it open files or call
// afterNextOpen without deadlock.
int openThen(OpenFunction real, const char* path, int flags, mode_t mode)
{
    const int result = real(path, flags, mode);
    if (!armed)
        return result;
    std::function<void()> action;
    {
        std::lock_guard lock(mutex);
        if (!armed || watched != path)
            return result;
        armed = false;
        action = std::move(pending);
    }
    if (action)
        action();
    ran = true;
    return result;
}

} // namespace

extern "C" int open(const char* path, int flags, ...)
{
    // The real function is looked up once, on the first call.
    static const OpenFunction real = next("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openThen(real, path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    static const OpenFunction real = next("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openThen(real, path, flags, mode);
}

namespace OpenHook {

// The path is stored in the file-name encoding and compared byte for byte with the path the open
// receives. A relative or differently spelled path to the same file does not match.
void afterNextOpen(const QString& path, std::function<void()> action)
{
    std::lock_guard lock(mutex);
    watched = QFile::encodeName(path).toStdString();
    pending = std::move(action);
    ran = false;
    armed = true;
}

bool hasRun()
{
    return ran;
}

void clear()
{
    std::lock_guard lock(mutex);
    armed = false;
    pending = nullptr;
}

} // namespace OpenHook
