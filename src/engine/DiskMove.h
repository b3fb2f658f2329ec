// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

// The moves of the rename run. None of them ever replaces what is at the
// destination: every move is renameat2 with RENAME_NOREPLACE, or where a file
// system refuses that flag, link + unlink where identities tell items, or
// else a move onto a placeholder the move itself created at the destination
// (an empty file or folder made with O_EXCL or mkdir), only while that
// placeholder is still untouched; a move that fails removes its placeholder,
// and only that. Where a disk refuses to move a folder onto its own empty
// placeholder folder, it refuses to put a folder in place of anything, and
// the folder moves by name once the placeholder is gone. A folder on
// ntfs-3g, which would keep the placeholder behind, moves by a plain rename
// once RENAME_NOREPLACE found its name free: in the instant between, only an
// empty folder another program made there could be replaced.
namespace DiskMove {

// What makes an item itself, whatever its name: its device and inode, and its
// birth time where the file system keeps one, since a freed inode number is
// soon given to a new item.
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    std::optional<qint64> birthMilliseconds;
    bool operator==(const Identity&) const = default;
};

// The file-system calls the moves go through. Tests replace them to stage
// failures and races; each answers 0 or an errno value.
struct Calls {
    std::function<int(const QString& from, const QString& to, unsigned int flags)> rename; // renameat2
    std::function<int(const QString& from, const QString& to)> link;
    // Creates an empty placeholder at `path` that nothing else can hold (a
    // folder for a folder, else a file made with O_CREAT | O_EXCL) and puts
    // its identity in `made`.
    std::function<int(const QString& path, bool isDirectory, Identity& made)> reserve;
    // The ignored names in a folder when it holds nothing else, none otherwise
    // (the reader of the emptied-folder check). Throws FileManagerError.
    std::function<std::optional<QByteArrayList>(const QString& folder)> onlyIgnoredNames;
    // Looks at the item at the path without following a final symbolic link
    // (statx); some file systems answer from a cache that lags behind a move.
    std::function<int(const QString& path, struct statx& status)> look;
    // The same, asked of the file system itself (AT_STATX_FORCE_SYNC), with
    // the modification time: through FUSE, `look` may still find a name just
    // moved away.
    std::function<int(const QString& path, struct statx& status)> lookAfresh;
    // The type of the file system an open folder is on (statfs's f_type),
    // 0 when it cannot be told.
    std::function<long(int folder)> fileSystemType;
    // The watches of held folders. `makeWatcher` makes the run's one inotify
    // instance (non-blocking) and puts its descriptor in `watcher`; `addWatch`
    // watches `folder` itself for a move or removal and puts the watch in
    // `watch`; `removeWatch` ends a watch.
    std::function<int(int& watcher)> makeWatcher;
    std::function<int(int watcher, const QString& folder, int& watch)> addWatch;
    std::function<void(int watcher, int watch)> removeWatch;
    // Gives the item open at `item` (O_PATH, a final link not followed) the
    // modification time `modified` and the access time now, and puts what the
    // file system itself then holds for it in `status`, with the modification
    // time. Both times are given: fusefat, and programs built on FUSE 2's
    // high-level library, keep no time given without the access time.
    std::function<int(int item, const struct timespec& modified, struct statx& status)> date;
};

// The calls in use.
const Calls& calls();

// Replaces the calls while it lives; members left empty keep the system's.
class ScopedCalls {
public:
    explicit ScopedCalls(Calls replacement);
    ~ScopedCalls();
    ScopedCalls(const ScopedCalls&) = delete;
    ScopedCalls& operator=(const ScopedCalls&) = delete;

private:
    Calls m_previous;
};

// The system's calls, for replacements that pass some calls on.
Calls systemCalls();

class HeldFolder;

// While it lives, the system's looks and moves on this thread go relative to
// the folders they last used, held open (two at a time, let go when a move
// takes one of them or a folder above it elsewhere, whoever made that move,
// or when one is gone). A held folder and the folders above it are watched
// while it is held, by one inotify instance; a folder that cannot be watched
// is not held, and its looks and moves go by path from then on.
// Only for a run: a folder held open keeps its file system from unmounting.
class FolderScope {
public:
    FolderScope();
    ~FolderScope();
    FolderScope(const FolderScope&) = delete;
    FolderScope& operator=(const FolderScope&) = delete;

private:
    HeldFolder* m_previous;
    std::unique_ptr<HeldFolder> m_held;
};

// The item at the path (a final symbolic link is not followed); none when
// nothing is there (errno tells why).
std::optional<Identity> identity(const QString& path);

// 0 on success, else the errno of the move (EEXIST when the destination is
// taken). `datedByTheDisk`, where given, tells whether the moved file's time
// may be the disk's own: the move went onto a placeholder on a disk that
// writes every entry it moves anew, dated then (fusefat), or keeps no time
// given to a file. Asked once per held folder.
int moveNoReplace(const QString& from, const QString& to, bool* datedByTheDisk = nullptr);

// What an item's identity tells within a folder.
enum class Numbering {
    // The item, across every move.
    items,
    // The item, but a file system of layers (an overlay) copies an item of a
    // lower layer up when it moves, with a new device, inode and birth time.
    itemsCopiedUp,
    // Maybe only a name: through FUSE, a driver that serves paths numbers
    // the names it is asked. Whatever another program puts under a name, or
    // reaches under another spelling of it, answers that name's number, from
    // the kernel's cache and from the file system itself alike.
    names,
    // Only the path: a driver that makes an item's number from its path
    // (rclone) gives whatever is at a path that path's number, and an item
    // it moved, once the kernel looks it up again, its new path's number.
    paths,
};

// What identities tell within `folder`, asked of its file system once while
// it is held: through FUSE, names, but items on NTFS (ntfs-3g, lowntfs-3g),
// which numbers its records.
Numbering numberingIn(QStringView folder);

// An item held open across a move: the descriptor follows it wherever it
// goes, and shows the identity a copy-up gave it.
class HeldItem {
public:
    // Holds the item at the path (a final symbolic link is not followed).
    explicit HeldItem(const QString& path);
    ~HeldItem();
    HeldItem(const HeldItem&) = delete;
    HeldItem& operator=(const HeldItem&) = delete;

    // What the item is now; none when nothing could be held.
    std::optional<Identity> identity() const;
    // Calls::date on the item; EBADF when nothing could be held.
    int date(const struct timespec& modified, struct statx& status) const;

private:
    int m_fd = -1;
};

// Gives an item another spelling of its name on a disk that holds one entry
// under every spelling (exFAT, FAT): the only move that may go onto a name
// found taken, since what takes it is the item itself. 0 or the errno.
int respell(const QString& from, const QString& to);

// Gives the file at the path back the modification time `modified`, after a
// move the disk dated itself (`datedByTheDisk`), and answers the time the
// disk holds for it then; none when it cannot be told.
std::optional<struct timespec> giveTimeBack(const QString& path, const struct timespec& modified);

// Swaps two items in one step. 0 or the errno (EINVAL where the file system
// cannot swap).
int exchange(const QString& a, const QString& b);

// The item at the path as the file system itself answers now
// (Calls::lookAfresh), the rest of its answer in `status`; none when nothing
// is there (errno tells why).
std::optional<Identity> identityAfresh(const QString& path, struct statx& status);

// Whether anything is at the path; a dangling symbolic link counts.
bool exists(const QString& path);

// Whether both paths name one item (same device and inode), without following
// a final symbolic link.
bool isSameItem(const QString& a, const QString& b);

// Creates the folder and its missing parents and answers the folders it
// created, outermost first; throws FileManagerError. An item a lookup finds
// where a folder is to be made is asked of the file system itself first:
// through FUSE a lookup may still find one just moved away.
QStringList createDirectories(const QString& path);

// As createDirectories, but asks mkdir first for each folder: a creation makes
// the kernel look the name up again, where a lookup may still find a folder
// just moved away under another spelling (a case-folding file system through
// FUSE). For a move that found its folder missing after all.
QStringList createDirectoriesAgain(const QString& path);

// How many parking names park() tries.
constexpr int PARKING_ATTEMPTS = 100;

// The name `path` gets while it waits for its place in a cycle of renames: in
// its folder, visible, and keeping its name ("a (renaming).txt", then
// "a (renaming 2).txt", ...); `attempt` counts from 1. A name too long for
// the insert keeps as much of its start as fits.
QString parkingPath(const QString& path, bool isDirectory, int attempt);

// Moves the item at `path` to a free parking name and answers that name; none
// when the move failed. `datedByTheDisk` as for moveNoReplace.
std::optional<QString> park(const QString& path, bool isDirectory, bool* datedByTheDisk = nullptr);

// `path` with a counter: "report 2.pdf" for a file, "Photos 2" for a folder.
QString countedPath(const QString& path, bool isDirectory, int counter);

// Moves the item at `from` to the first free counted variant of `path`
// (counters 2 to 999) and answers it; none when every move failed.
std::optional<QString> moveToCountedName(const QString& from, const QString& path, bool isDirectory);

} // namespace DiskMove
