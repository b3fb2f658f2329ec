// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The inotify watches of this process, counted as the system hands them out,
// and, with BENCH_FREE_WATCHES=N, only N of them to be had at once: a user
// whose indexer and editors took nearly all of theirs. The calls of every
// library of the process go through here (a benchmark that includes this
// header defines them); the rest of the machine keeps its own watches.
// Include it in one file of a program only.

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>

#include <dlfcn.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace WatchBudget {

struct Counts {
    long instancesMade = 0;
    long watchesAsked = 0;
    long watchesRefused = 0;
    long live = 0;
    long mostLive = 0;
};

namespace detail {
    inline std::mutex mutex;
    inline Counts counts;
    // Set at the first instance: the closes before it (static initialisation
    // included) pass straight through.
    inline std::atomic<bool> anyInstance = false;
    // The watches of each instance; they go with it.
    inline std::map<int, std::set<int>>& instances()
    {
        static std::map<int, std::set<int>> each;
        return each;
    }
    inline long budget()
    {
        static const long free = qEnvironmentVariableIsSet("BENCH_FREE_WATCHES") ? qgetenv("BENCH_FREE_WATCHES").toLong() : -1;
        return free;
    }
    template <typename Function>
    Function next(const char* name)
    {
        return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
    }
} // namespace detail

// The watches at most to be had at once; -1 for the system's own limit.
inline long budget() { return detail::budget(); }

// The counts since the last call; the watches live now stay counted.
inline Counts take()
{
    std::lock_guard lock(detail::mutex);
    const Counts taken = detail::counts;
    detail::counts = Counts { 0, 0, 0, taken.live, taken.live };
    return taken;
}

} // namespace WatchBudget

extern "C" int inotify_init1(int flags)
{
    static const auto real = WatchBudget::detail::next<int (*)(int)>("inotify_init1");
    const int fd = real(flags);
    if (fd >= 0) {
        std::lock_guard lock(WatchBudget::detail::mutex);
        WatchBudget::detail::instances()[fd].clear();
        WatchBudget::detail::anyInstance = true;
        ++WatchBudget::detail::counts.instancesMade;
    }
    return fd;
}

extern "C" int inotify_add_watch(int fd, const char* path, uint32_t mask)
{
    using namespace WatchBudget::detail;
    static const auto real = next<int (*)(int, const char*, uint32_t)>("inotify_add_watch");
    std::lock_guard lock(mutex);
    ++counts.watchesAsked;
    if (budget() >= 0 && counts.live >= budget()) {
        ++counts.watchesRefused;
        errno = ENOSPC;
        return -1;
    }
    const int watch = real(fd, path, mask);
    // The same folder watched again is the same watch.
    if (watch >= 0 && instances()[fd].insert(watch).second) {
        ++counts.live;
        counts.mostLive = std::max(counts.mostLive, counts.live);
    }
    return watch;
}

extern "C" int inotify_rm_watch(int fd, int watch)
{
    using namespace WatchBudget::detail;
    static const auto real = next<int (*)(int, int)>("inotify_rm_watch");
    const int result = real(fd, watch);
    std::lock_guard lock(mutex);
    if (const auto found = instances().find(fd); found != instances().end() && found->second.erase(watch))
        --counts.live;
    return result;
}

extern "C" int close(int fd)
{
    using namespace WatchBudget::detail;
    static const auto real = next<int (*)(int)>("close");
    if (anyInstance) {
        std::lock_guard lock(mutex);
        if (const auto found = instances().find(fd); found != instances().end()) {
            counts.live -= long(found->second.size());
            instances().erase(found);
        }
    }
    return real(fd);
}
