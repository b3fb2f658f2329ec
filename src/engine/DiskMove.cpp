// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DiskMove.h"

#include "core/String+path.h"
#include "core/String+utilities.h"
#include "core/TextOffsets.h"
#include "engine/CaseFolding.h"
#include "engine/FileSystemKind.h"
#include "files/Directory.h"
#include "files/FileManagerError.h"

#include <QHash>
#include <QList>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace DiskMove {

namespace {

constexpr int MAX_COUNTER = 999;

// A path in the system's encoding, as QFile::encodeName gives it, held on the
// stack: every move encodes its paths, and a run moves every file.
class NativePath {
public:
    explicit NativePath(QStringView path)
    {
        // Most names are ASCII, which every system encoding writes as is.
        if (String::isAscii(path)) {
            m_bytes.resize(path.size() + 1);
            char* out = m_bytes.data();
            for (const QChar c : path)
                *out++ = char(c.unicode());
            *out = '\0';
            return;
        }
        QStringEncoder encoder(QStringEncoder::System, QStringEncoder::Flag::Stateless);
        m_bytes.resize(encoder.requiredSpace(path.size()) + 1);
        *encoder.appendToBuffer(m_bytes.data(), path) = '\0';
    }
    const char* get() const { return m_bytes.constData(); }

private:
    QVarLengthArray<char, 1024> m_bytes;
};

// The calls in use, defined below.
Calls& installed();

} // namespace

// The folders of this thread's last looks and moves, held open while a
// FolderScope lives: a run goes through one folder after another, and a call
// relative to a folder does not walk the whole path again for every file.
// A call relative to a folder goes wherever that folder went: a held folder
// is watched, with every folder above it, while it is held, and the held
// folders are let go at the first move after any of them moved, so that the
// paths decide again where the moves go.
class HeldFolder {
public:
    ~HeldFolder()
    {
        forget();
        if (m_watcher >= 0)
            ::close(m_watcher);
    }

    // A descriptor of `folder`; -1 when it cannot be opened or watched. Two
    // folders are held, so that a run moving files from one folder into
    // another does not reopen them for every file.
    int open(QStringView folder)
    {
        if (m_slots[0].fd >= 0 && folder == m_slots[0].path)
            return m_slots[0].fd;
        std::swap(m_slots[0], m_slots[1]);
        if (m_slots[0].fd >= 0 && folder == m_slots[0].path)
            return m_slots[0].fd;
        // Asked once: a folder that could not be watched goes by path.
        if (std::find(std::begin(m_refused), std::end(m_refused), folder) != std::end(m_refused))
            return -1;
        release(m_slots[0]);
        const QString path = watchedPath(folder);
        // Watched before it is opened: a move in between is seen at the next call.
        if (!watch(path)) {
            m_refused[m_nextRefused] = folder.toString();
            m_nextRefused = (m_nextRefused + 1) % std::size(m_refused);
            return -1;
        }
        const int fd = ::open(NativePath(path).get(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            unwatch(path, -1);
            return -1;
        }
        m_slots[0].fd = fd;
        m_slots[0].path = folder.toString();
        return fd;
    }
    // Lets go of the held folders when one of them or a folder above them
    // moved since the last call. Asked before each move: a look through a
    // folder moved away changes nothing, and the move after it is asked.
    void forgetIfMoved()
    {
        if (hasMoved())
            forget();
    }
    // Lets go of the held folders and of their watches.
    void forget()
    {
        for (Slot& slot : m_slots) {
            if (slot.fd >= 0)
                ::close(slot.fd);
            slot = {};
        }
        for (auto it = m_pathsOfWatch.cbegin(); it != m_pathsOfWatch.cend(); ++it)
            installed().removeWatch(m_watcher, it.key());
        m_watches.clear();
        m_pathsOfWatch.clear();
    }
    // The type of the file system `folder` is on, asked once while it is
    // held; none when it cannot be opened.
    std::optional<long> fileSystemType(QStringView folder)
    {
        const int fd = open(folder);
        if (fd < 0)
            return std::nullopt;
        if (!m_slots[0].fileSystemType)
            m_slots[0].fileSystemType = installed().fileSystemType(fd);
        return m_slots[0].fileSystemType;
    }
    // Whether the disk of `folder` keeps a time given to a file, asked of
    // `ask` once while the folder is held; none when it cannot be held.
    template <typename Ask>
    std::optional<bool> keepsGivenTimes(QStringView folder, Ask ask)
    {
        if (open(folder) < 0)
            return std::nullopt;
        if (!m_slots[0].keepsGivenTimes)
            m_slots[0].keepsGivenTimes = ask();
        return m_slots[0].keepsGivenTimes;
    }
    // What the FUSE program of `folder` does with moves, asked of the mount
    // table once while the folder is held; none when it cannot be held.
    std::optional<FileSystemKind::FuseMoves> fuseMoves(QStringView folder)
    {
        if (open(folder) < 0)
            return std::nullopt;
        if (!m_slots[0].fuseMoves)
            m_slots[0].fuseMoves = FileSystemKind::fuseMovesOf(watchedPath(folder));
        return m_slots[0].fuseMoves;
    }
    // Whether the folder of `fd` was removed (another one may be at its path now).
    static bool isGone(int fd)
    {
        struct stat status {};
        return ::fstat(fd, &status) != 0 || status.st_nlink == 0;
    }
    // Whether `path` is a held folder or a folder above one.
    bool isAtOrAbove(QStringView path) const
    {
        for (const Slot& slot : m_slots) {
            if (slot.fd >= 0 && slot.path.startsWith(path)
                && (slot.path.size() == path.size() || slot.path.at(path.size()) == QLatin1Char('/')))
                return true;
        }
        return false;
    }

private:
    // Inotify watches are counted per user, and the user's other programs
    // need theirs: a run watches no more folders at once than this, and a
    // folder whose path would take more goes by path.
    static constexpr qsizetype MAX_WATCHES = 32;

    struct Slot {
        int fd = -1;
        QString path;
        std::optional<long> fileSystemType;
        std::optional<bool> keepsGivenTimes;
        std::optional<FileSystemKind::FuseMoves> fuseMoves;
    };
    struct Watch {
        int watch = -1;
        int holders = 0; // the held folders at or below it
    };

    static QString watchedPath(QStringView folder) { return folder.isEmpty() ? QStringLiteral("/") : folder.toString(); }

    // The folders whose moves change where `folder`'s path leads, the
    // outermost first ("/" cannot move), up to `count` of them (all for -1).
    static QList<QStringView> chainOf(QStringView folder, qsizetype count)
    {
        QList<QStringView> chain;
        for (qsizetype at = 1; at <= folder.size() && (count < 0 || chain.size() < count); ++at) {
            if (at == folder.size() || folder.at(at) == QLatin1Char('/'))
                chain << folder.first(at);
        }
        if (folder == QLatin1String("/"))
            chain.clear();
        return chain;
    }

    void release(Slot& slot)
    {
        if (slot.fd >= 0) {
            ::close(slot.fd);
            unwatch(watchedPath(slot.path), -1);
        }
        slot = {};
    }

    // Watches `folder` and every folder above it, the outermost first, so
    // that a move of one of them after its watch began is seen; false when
    // one of them cannot be watched, with no watch taken for it.
    bool watch(const QString& folder)
    {
        if (m_watcher < 0 && !m_noWatcher && installed().makeWatcher(m_watcher) != 0) {
            m_watcher = -1;
            m_noWatcher = true;
        }
        if (m_watcher < 0)
            return false;
        const QList<QStringView> chain = chainOf(folder, -1);
        for (qsizetype i = 0; i < chain.size(); ++i) {
            if (!watchOne(chain[i].toString())) {
                unwatch(folder, i);
                return false;
            }
        }
        return true;
    }
    bool watchOne(const QString& path)
    {
        if (const auto found = m_watches.find(path); found != m_watches.end()) {
            ++found->holders;
            return true;
        }
        int watch = -1;
        if (m_watches.size() >= MAX_WATCHES || installed().addWatch(m_watcher, path, watch) != 0)
            return false;
        m_watches.insert(path, { watch, 1 });
        // The same folder under two paths (a bind mount) is one watch.
        ++m_pathsOfWatch[watch];
        return true;
    }
    // Lets go of the watches `watch(folder)` took, or of the first `count`.
    void unwatch(const QString& folder, qsizetype count)
    {
        for (const QStringView path : chainOf(folder, count)) {
            const auto found = m_watches.find(path.toString());
            if (found == m_watches.end() || --found->holders > 0)
                continue;
            const int watch = found->watch;
            m_watches.erase(found);
            if (--m_pathsOfWatch[watch] == 0) {
                m_pathsOfWatch.remove(watch);
                installed().removeWatch(m_watcher, watch);
            }
        }
    }

    // Whether a watched folder moved or went (or the system lost count)
    // since the last call; the end of a watch says nothing.
    bool hasMoved()
    {
        if (m_watcher < 0)
            return false;
        alignas(struct inotify_event) char events[4096];
        bool moved = false;
        for (ssize_t size; (size = ::read(m_watcher, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
                // A watch let go of before its folder moved held nothing of ours any more.
                moved = moved || (event->mask & IN_Q_OVERFLOW)
                    || ((event->mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT)) && m_pathsOfWatch.contains(event->wd));
                at += ssize_t(sizeof(struct inotify_event)) + event->len;
            }
        }
        return moved;
    }

    Slot m_slots[2];
    // Tells when a held folder or one above it moves: one a run, made at
    // the first folder held.
    int m_watcher = -1;
    bool m_noWatcher = false;
    // The held folders and the folders above them, by path.
    QHash<QString, Watch> m_watches;
    // How many of those paths each watch serves.
    QHash<int, int> m_pathsOfWatch;
    // The last folders that could not be watched, in turn.
    QString m_refused[4];
    size_t m_nextRefused = 0;
};

namespace {

// The held folder of this thread while a FolderScope lives, else none.
thread_local HeldFolder* heldFolder = nullptr;

// The folder part of a path and the name in it.
std::pair<QStringView, QStringView> splitPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return { {}, path };
    return { QStringView(path).first(slash), QStringView(path).sliced(slash + 1) };
}

Calls& installed()
{
    static Calls current = systemCalls();
    return current;
}


// A file system that knows no hard links answers one of these to link().
bool linksUnsupported(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

constexpr unsigned int LOOK_MASK = STATX_TYPE | STATX_INO | STATX_NLINK | STATX_SIZE | STATX_BTIME;

Identity identityOf(const struct statx& status)
{
    Identity found { makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino, std::nullopt };
    if (status.stx_mask & STATX_BTIME)
        found.birthMilliseconds = status.stx_btime.tv_sec * 1000 + status.stx_btime.tv_nsec / 1000000;
    return found;
}

// The item at the path as statx sees it, without following a final link.
std::optional<Identity> identityAt(int folder, const char* path, int flags, struct statx& status)
{
    if (::statx(folder, path, flags | AT_SYMLINK_NOFOLLOW, LOOK_MASK, &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

// The same through the calls in use; errno tells why nothing was found.
std::optional<Identity> lookAt(const QString& path, struct statx& status)
{
    if (const int error = installed().look(path, status); error != 0) {
        errno = error;
        return std::nullopt;
    }
    return identityOf(status);
}

bool isFolder(const QString& path)
{
    struct statx status {};
    return lookAt(path, status) && S_ISDIR(status.stx_mode);
}

// Whether the placeholder made at `path` is still there as it was made: an
// empty file with no other name, or the folder (a folder that got entries
// cannot be moved onto).
bool isUntouchedPlaceholder(const QString& path, const Identity& made, bool isDirectory)
{
    struct statx status {};
    const std::optional<Identity> found = lookAt(path, status);
    if (!found || *found != made)
        return false;
    if (isDirectory)
        return S_ISDIR(status.stx_mode);
    return S_ISREG(status.stx_mode) && status.stx_size == 0 && status.stx_nlink == 1;
}

void removePlaceholder(const QString& path, const Identity& made, bool isDirectory)
{
    if (!isUntouchedPlaceholder(path, made, isDirectory))
        return;
    if (isDirectory)
        ::rmdir(NativePath(path).get());
    else
        ::unlink(NativePath(path).get());
}

// A time no move gives: in whole even seconds, which FAT keeps.
constexpr qint64 GIVEN_TIME = 1'000'000'000;

// The type of the file system `folder` is on (statfs's f_type), asked once
// while it is held; 0 when it cannot be told.
long fileSystemTypeOf(QStringView folder)
{
    if (heldFolder && folder.startsWith(QLatin1Char('/'))) {
        if (const std::optional<long> type = heldFolder->fileSystemType(folder))
            return *type;
    }
    const int fd = ::open(NativePath(folder.isEmpty() ? QStringLiteral("/") : folder.toString()).get(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const long type = installed().fileSystemType(fd);
    ::close(fd);
    return type;
}

// What the FUSE program that serves `folder` does with moves, asked once
// while it is held; nothing of it where the folder is not through FUSE.
FileSystemKind::FuseMoves fuseMovesIn(QStringView folder)
{
    if (fileSystemTypeOf(folder) != FUSE_SUPER_MAGIC)
        return {};
    if (heldFolder && folder.startsWith(QLatin1Char('/'))) {
        if (const std::optional<FileSystemKind::FuseMoves> moves = heldFolder->fuseMoves(folder))
            return *moves;
    }
    return FileSystemKind::fuseMovesOf(folder.isEmpty() ? QStringLiteral("/") : folder.toString());
}

// Whether the disk keeps a modification time given to a file, asked of the
// placeholder just made at `placeholder` (ours, empty, and `held`) once per
// held folder, through the descriptor: the placeholder's name may be another
// program's by now. Where it cannot be told, it is taken to keep it.
bool keepsGivenTimes(const QString& placeholder, const HeldItem& held)
{
    const auto ask = [&] {
        struct statx status {};
        return held.date({ GIVEN_TIME, 0 }, status) != 0 || status.stx_mtime.tv_sec == GIVEN_TIME;
    };
    if (heldFolder && placeholder.startsWith(QLatin1Char('/'))) {
        if (const std::optional<bool> kept = heldFolder->keepsGivenTimes(splitPath(placeholder).first, ask))
            return *kept;
    }
    return ask();
}

// The disk refused to put the folder in place of the placeholder folder, while
// it was ours and empty, which the kernel's file systems replace: it puts a
// folder in place of nothing (rclone answers EEXIST wherever its remote holds
// a name, and the kernel refuses a folder in place of a file). So the
// placeholder goes, and the folder moves by name: whatever another program
// puts there meanwhile is kept.
int moveFolderOntoNoItem(const QString& from, const QString& to, const Identity& placeholder)
{
    if (!isUntouchedPlaceholder(to, placeholder, true) || ::rmdir(NativePath(to).get()) != 0)
        return EEXIST;
    const int result = calls().rename(from, to, 0);
    return result == ENOTEMPTY ? EEXIST : result;
}

// The file system refused RENAME_NOREPLACE: a hard link cannot replace either,
// so link + unlink is as safe where it works and identities tell items.
// Elsewhere the destination is first taken by a placeholder of our own, and
// the move replaces only that.
int moveWithoutFlag(const QString& from, const QString& to, bool* datedByTheDisk)
{
    const Calls& system = calls();
    const bool isDirectory = isFolder(from);
    const QStringView folder = splitPath(from).first;
    const Numbering numbering = numberingIn(folder);
    // Where numbers are made from paths (rclone), no road keeps both a file
    // and what its new name holds: rclone takes no link, and writes a
    // placeholder over the file moved onto it later. The preview refuses
    // such a file; one that comes here all the same stays.
    if (!isDirectory && numbering == Numbering::paths)
        return ENOTSUP;
    // Where a number may stand for a name (FUSE), the link's new name gets a
    // number of its own, and the old name could not be told from another
    // item's: it would never be removed. A move onto a placeholder takes the
    // name's number along.
    if (!isDirectory && numbering != Numbering::names) {
        const int linked = system.link(from, to);
        if (linked == 0) {
            // Another item put at `from` since the link is not ours to remove:
            // the linked item is at `to` and its old name is gone already.
            if (!isSameItem(from, to))
                return 0;
            if (::unlink(NativePath(from).get()) == 0)
                return 0;
            const int error = errno;
            ::unlink(NativePath(to).get());
            return error;
        }
        if (!linksUnsupported(linked))
            return linked;
    }
    const FileSystemKind::FuseMoves fuse = fuseMovesIn(folder);
    // ntfs-3g keeps a replaced item under a temporary name, which it leaves
    // behind at long names. RENAME_NOREPLACE found the name free just now,
    // and a folder replaces no file nor a folder that holds anything.
    if (isDirectory && fuse.isNtfs) {
        const int result = system.rename(from, to, 0);
        return result == ENOTEMPTY ? EEXIST : result;
    }
    // A name a lookup still finds after it moved away (through FUSE) may be,
    // on a disk that folds case, another spelling of the placeholder's: the
    // move would put the placeholder onto itself. Where the two names may be
    // one, the file system itself is asked.
    if (CaseFolding::folded(String::lastPathComponent(from)) == CaseFolding::folded(String::lastPathComponent(to))) {
        struct statx status {};
        if (const int error = system.lookAfresh(from, status); error != 0)
            return error;
    }
    Identity placeholder;
    if (const int reserved = system.reserve(to, isDirectory, placeholder); reserved != 0)
        return reserved;
    // Held until it is replaced or removed: through FUSE an item nothing
    // holds may get a new inode number at its next lookup (after a failed
    // move, say), and would no longer be known as ours.
    const HeldItem held(to);
    if (datedByTheDisk)
        *datedByTheDisk = !isDirectory && (fuse.writesEntriesAnew || !keepsGivenTimes(to, held));
    // Right before the move: whatever replaced or filled the placeholder
    // since is never replaced.
    if (!isUntouchedPlaceholder(to, placeholder, isDirectory))
        return EEXIST;
    const int result = system.rename(from, to, 0);
    if (result == 0)
        return 0;
    if (isDirectory && result == EEXIST)
        return moveFolderOntoNoItem(from, to, placeholder);
    removePlaceholder(to, placeholder, isDirectory);
    // A placeholder folder something was put in since is taken.
    return result == ENOTEMPTY ? EEXIST : result;
}

// The system's look, with the statx flags `flags` besides.
int systemLook(const QString& path, struct statx& status, int flags, unsigned int mask = LOOK_MASK)
{
    flags |= AT_SYMLINK_NOFOLLOW;
    if (heldFolder && path.startsWith(QLatin1Char('/'))) {
        const auto [folder, name] = splitPath(path);
        if (const int fd = heldFolder->open(folder); fd >= 0) {
            if (::statx(fd, NativePath(name).get(), flags, mask, &status) == 0)
                return 0;
            // The held folder may be gone, and another one made at its path.
            if (const int error = errno; error != ENOENT || !HeldFolder::isGone(fd))
                return error;
            heldFolder->forget();
        }
    }
    return ::statx(AT_FDCWD, NativePath(path).get(), flags, mask, &status) == 0 ? 0 : errno;
}

} // namespace

Calls systemCalls()
{
    Calls system;
    system.look = [](const QString& path, struct statx& status) { return systemLook(path, status, 0); };
    // With the modification time, which tells a file where identities may only tell names.
    system.lookAfresh = [](const QString& path, struct statx& status) {
        return systemLook(path, status, AT_STATX_FORCE_SYNC, LOOK_MASK | STATX_MTIME);
    };
    system.fileSystemType = [](int folder) {
        struct statfs status {};
        return ::fstatfs(folder, &status) == 0 ? long(status.f_type) : 0L;
    };
    system.rename = [](const QString& from, const QString& to, unsigned int flags) {
        int result = -1;
        if (heldFolder && from.startsWith(QLatin1Char('/'))) {
            heldFolder->forgetIfMoved();
            const auto [fromFolder, fromName] = splitPath(from);
            const auto [toFolder, toName] = splitPath(to);
            if (fromFolder == toFolder) {
                if (const int fd = heldFolder->open(fromFolder); fd >= 0) {
                    result = ::renameat2(fd, NativePath(fromName).get(), fd, NativePath(toName).get(), flags) == 0 ? 0 : errno;
                    if (result == ENOENT && HeldFolder::isGone(fd)) {
                        heldFolder->forget();
                        result = -1;
                    }
                }
            }
        }
        if (result < 0)
            result = ::renameat2(AT_FDCWD, NativePath(from).get(), AT_FDCWD, NativePath(to).get(), flags) == 0 ? 0 : errno;
        // A folder moved that holds the held one: its path names another folder now.
        if (heldFolder && result == 0 && (heldFolder->isAtOrAbove(from) || heldFolder->isAtOrAbove(to)))
            heldFolder->forget();
        return result;
    };
    system.link = [](const QString& from, const QString& to) {
        return ::link(NativePath(from).get(), NativePath(to).get()) == 0 ? 0 : errno;
    };
    system.reserve = [](const QString& path, bool isDirectory, Identity& made) {
        const NativePath native(path);
        struct statx status {};
        if (isDirectory) {
            if (::mkdir(native.get(), 0700) != 0)
                return errno;
            // A folder has no descriptor to ask: a replacement since is seen
            // as a folder that is not empty or not ours when the move comes.
            const std::optional<Identity> found = identityAt(AT_FDCWD, native.get(), 0, status);
            if (!found)
                return errno;
            made = *found;
            return 0;
        }
        const int fd = ::open(native.get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return errno;
        const std::optional<Identity> found = identityAt(fd, "", AT_EMPTY_PATH, status);
        const int error = found ? 0 : errno;
        ::close(fd);
        if (found)
            made = *found;
        else
            ::unlink(native.get());
        return error;
    };
    system.onlyIgnoredNames = Directory::onlyIgnoredNames;
    system.makeWatcher = [](int& watcher) {
        watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        return watcher >= 0 ? 0 : errno;
    };
    // A symbolic link is not followed, and not watched: the folders above
    // its target are not on the path, and one of them may move.
    system.addWatch = [](int watcher, const QString& folder, int& watch) {
        watch = ::inotify_add_watch(watcher, NativePath(folder).get(), IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR);
        return watch >= 0 ? 0 : errno;
    };
    system.removeWatch = [](int watcher, int watch) { ::inotify_rm_watch(watcher, watch); };
    system.date = [](int item, const struct timespec& modified, struct statx& status) {
        const struct timespec times[2] = { { 0, UTIME_NOW }, modified };
        if (::utimensat(item, "", times, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        return ::statx(item, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, LOOK_MASK | STATX_MTIME, &status) == 0 ? 0 : errno;
    };
    return system;
}

const Calls& calls()
{
    return installed();
}

ScopedCalls::ScopedCalls(Calls replacement)
    : m_previous(installed())
{
    Calls& current = installed();
    if (replacement.look)
        current.look = std::move(replacement.look);
    if (replacement.lookAfresh)
        current.lookAfresh = std::move(replacement.lookAfresh);
    if (replacement.fileSystemType)
        current.fileSystemType = std::move(replacement.fileSystemType);
    if (replacement.rename)
        current.rename = std::move(replacement.rename);
    if (replacement.link)
        current.link = std::move(replacement.link);
    if (replacement.reserve)
        current.reserve = std::move(replacement.reserve);
    if (replacement.onlyIgnoredNames)
        current.onlyIgnoredNames = std::move(replacement.onlyIgnoredNames);
    if (replacement.makeWatcher)
        current.makeWatcher = std::move(replacement.makeWatcher);
    if (replacement.addWatch)
        current.addWatch = std::move(replacement.addWatch);
    if (replacement.removeWatch)
        current.removeWatch = std::move(replacement.removeWatch);
    if (replacement.date)
        current.date = std::move(replacement.date);
}

ScopedCalls::~ScopedCalls()
{
    installed() = m_previous;
}

FolderScope::FolderScope()
    : m_previous(heldFolder)
    , m_held(std::make_unique<HeldFolder>())
{
    heldFolder = m_held.get();
}

FolderScope::~FolderScope()
{
    m_held->forget();
    heldFolder = m_previous;
}

std::optional<Identity> identity(const QString& path)
{
    struct statx status {};
    return lookAt(path, status);
}

int moveNoReplace(const QString& from, const QString& to, bool* datedByTheDisk)
{
    if (datedByTheDisk)
        *datedByTheDisk = false;
    const int result = calls().rename(from, to, RENAME_NOREPLACE);
    if (result == EINVAL || result == ENOSYS) {
        // EINVAL is also a folder moved into itself; the fallback meets it again.
        return moveWithoutFlag(from, to, datedByTheDisk);
    }
    return result;
}

Numbering numberingIn(QStringView folder)
{
    switch (fileSystemTypeOf(folder)) {
    case OVERLAYFS_SUPER_MAGIC:
        return Numbering::itemsCopiedUp;
    case FUSE_SUPER_MAGIC: {
        // NTFS numbers its records, whichever program serves it; rclone makes
        // a number from the path.
        const FileSystemKind::FuseMoves fuse = fuseMovesIn(folder);
        return fuse.isNtfs ? Numbering::items : fuse.isRclone ? Numbering::paths : Numbering::names;
    }
    default:
        return Numbering::items;
    }
}

HeldItem::HeldItem(const QString& path)
    : m_fd(::open(NativePath(path).get(), O_PATH | O_NOFOLLOW | O_CLOEXEC))
{
}

HeldItem::~HeldItem()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<Identity> HeldItem::identity() const
{
    struct statx status {};
    if (m_fd < 0)
        return std::nullopt;
    return identityAt(m_fd, "", AT_EMPTY_PATH, status);
}

int respell(const QString& from, const QString& to)
{
    return calls().rename(from, to, 0);
}

int HeldItem::date(const struct timespec& modified, struct statx& status) const
{
    return m_fd < 0 ? EBADF : installed().date(m_fd, modified, status);
}

std::optional<struct timespec> giveTimeBack(const QString& path, const struct timespec& modified)
{
    struct statx status {};
    if (HeldItem(path).date(modified, status) != 0)
        return std::nullopt;
    return timespec { status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec };
}

int exchange(const QString& a, const QString& b)
{
    return calls().rename(a, b, RENAME_EXCHANGE);
}

std::optional<Identity> identityAfresh(const QString& path, struct statx& status)
{
    if (const int error = installed().lookAfresh(path, status); error != 0) {
        errno = error;
        return std::nullopt;
    }
    return identityOf(status);
}

bool exists(const QString& path)
{
    struct statx status {};
    return lookAt(path, status).has_value();
}

bool isSameItem(const QString& a, const QString& b)
{
    const std::optional<Identity> first = identity(a);
    const std::optional<Identity> second = identity(b);
    return first && second && *first == *second;
}

QStringList createDirectories(const QString& path)
{
    if (path.isEmpty() || path == QLatin1String("/"))
        return {};
    struct stat status {};
    if (::stat(NativePath(path).get(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return {};
        // Through FUSE a lookup may still find an item the run just moved
        // away, under another spelling of a folder above it: the file system
        // itself is asked before the way is taken for blocked.
        struct statx fresh {};
        if (installed().lookAfresh(path, fresh) != ENOENT)
            throw FileManagerError(ENOTDIR, path, QStringLiteral("create folder"));
    }
    QStringList created = createDirectories(String::stringByDeletingLastPathComponent(path));
    if (::mkdir(NativePath(path).get(), 0777) == 0)
        created << path;
    else if (errno == ENOENT)
        // A folder above was found by a lookup that is out of date (one just
        // moved away under another spelling): it is made again.
        created << createDirectoriesAgain(path);
    else if (errno != EEXIST)
        throw FileManagerError::fromErrno(path, QStringLiteral("create folder"));
    return created;
}

QStringList createDirectoriesAgain(const QString& path)
{
    if (path.isEmpty() || path == QLatin1String("/"))
        return {};
    if (::mkdir(NativePath(path).get(), 0777) == 0)
        return { path };
    if (errno == EEXIST) {
        struct stat status {};
        if (::stat(NativePath(path).get(), &status) == 0 && S_ISDIR(status.st_mode))
            return {};
        throw FileManagerError(ENOTDIR, path, QStringLiteral("create folder"));
    }
    if (errno != ENOENT)
        throw FileManagerError::fromErrno(path, QStringLiteral("create folder"));
    QStringList created = createDirectoriesAgain(String::stringByDeletingLastPathComponent(path));
    if (::mkdir(NativePath(path).get(), 0777) == 0)
        created << path;
    else if (errno != EEXIST)
        throw FileManagerError::fromErrno(path, QStringLiteral("create folder"));
    return created;
}

namespace {
// `path` with `insert` between its stem and its extension (a folder has none).
QString withInsert(const QString& path, bool isDirectory, const QString& insert)
{
    if (isDirectory)
        return path + insert;
    const QString ext = String::pathExtension(String::lastPathComponent(path));
    return String::stringByDeletingPathExtension(path) + insert + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
}
} // namespace

QString countedPath(const QString& path, bool isDirectory, int counter)
{
    return withInsert(path, isDirectory, QLatin1Char(' ') + QString::number(counter));
}

namespace {
qsizetype utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// The longest start of `text` that takes at most `bytes` bytes, cut between
// characters: a letter keeps its accents, an emoji its parts.
QString leadingBytes(const QString& text, qsizetype bytes)
{
    const TextOffsets offsets(text);
    qsizetype end = 0;
    for (qsizetype k = 0; k < offsets.characterCount(); ++k) {
        const qsizetype next = offsets.utf16Position(k + 1);
        bytes -= utf8Size(QStringView(text).sliced(end, next - end));
        if (bytes < 0)
            break;
        end = next;
    }
    return text.left(end);
}
} // namespace

QString parkingPath(const QString& path, bool isDirectory, int attempt)
{
    const QString insert = attempt <= 1 ? QStringLiteral(" (renaming)") : QStringLiteral(" (renaming %1)").arg(attempt);
    const QString parked = withInsert(path, isDirectory, insert);
    const QString folder = String::stringByDeletingLastPathComponent(path);
    // The system takes names of NAME_MAX bytes in paths of PATH_MAX with the
    // NUL: a long name gives up the end of its stem to the insert.
    const qsizetype folderBytes = folder == QLatin1String("/") ? 0 : utf8Size(folder);
    const qsizetype nameLimit = std::min<qsizetype>(NAME_MAX, PATH_MAX - 1 - folderBytes - 1);
    if (utf8Size(String::lastPathComponent(parked)) <= nameLimit)
        return parked;
    const QString name = String::lastPathComponent(path);
    const QString ext = isDirectory ? QString() : String::pathExtension(name);
    QString stem = ext.isEmpty() ? name : String::stringByDeletingPathExtension(name);
    QString tail = insert + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    // An extension too long to keep goes with the stem.
    if (utf8Size(tail) >= nameLimit) {
        stem = name;
        tail = insert;
    }
    const QString kept = leadingBytes(stem, std::max<qsizetype>(nameLimit - utf8Size(tail), 0));
    return String::stringByAppendingPathComponent(folder, kept + tail);
}

std::optional<QString> park(const QString& path, bool isDirectory, bool* datedByTheDisk)
{
    for (int attempt = 1; attempt <= PARKING_ATTEMPTS; ++attempt) {
        const QString parked = parkingPath(path, isDirectory, attempt);
        const int result = moveNoReplace(path, parked, datedByTheDisk);
        if (result == 0)
            return parked;
        if (result != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> moveToCountedName(const QString& from, const QString& path, bool isDirectory)
{
    for (int counter = 2; counter <= MAX_COUNTER; ++counter) {
        const QString candidate = countedPath(path, isDirectory, counter);
        const int result = moveNoReplace(from, candidate);
        if (result == 0)
            return candidate;
        if (result != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace DiskMove
