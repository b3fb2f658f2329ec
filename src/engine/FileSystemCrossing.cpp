// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileSystemCrossing.h"

#include "core/String+path.h"
#include "engine/FileSystemKind.h"
#include "platform/ConcurrentChunks.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <limits>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace FileSystemCrossing {

namespace {

constexpr qsizetype CHUNK_SIZE = 4096;

// The folder part of a path ("" for an item in "/").
QStringView folderOf(QStringView path)
{
    return path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
}

// Which file system a folder is on, or the nearest folder above it that is
// there (where the run would make it), asked once per folder. A file on the
// way is no folder: it leaves in the run (else the row stays for it), and the
// run makes the folder anew in the one above. The kernel moves an item only
// within one mount, and btrfs only within one subvolume, which the mount does
// not tell but the device does. Asked of folders only: an overlay gives the
// items of each layer the device of that layer and its folders its own.
class FolderMounts {
public:
    struct Key {
        std::optional<quint64> mountId; // where the kernel tells it
        quint64 device = 0;
        bool operator==(const Key&) const = default;
    };

    std::optional<Key> of(QStringView folder)
    {
        if (!m_last.isNull() && folder == m_last)
            return m_lastKey;
        m_last = folder.isEmpty() ? QStringLiteral("/") : folder.toString();
        auto known = m_known.constFind(m_last);
        if (known == m_known.cend())
            known = m_known.insert(m_last, lookUp(m_last));
        m_lastKey = *known;
        return m_lastKey;
    }

private:
    static std::optional<Key> lookUp(QString at)
    {
        for (;;) {
            // Links to folders are followed, as a move through the path would.
            struct statx status {};
            if (::statx(AT_FDCWD, QFile::encodeName(at).constData(), 0, STATX_TYPE | STATX_MNT_ID, &status) == 0) {
                if (S_ISDIR(status.stx_mode)) {
                    Key key { std::nullopt, static_cast<quint64>(makedev(status.stx_dev_major, status.stx_dev_minor)) };
                    if (status.stx_mask & STATX_MNT_ID)
                        key.mountId = status.stx_mnt_id;
                    return key;
                }
            } else if (errno != ENOENT && errno != ENOTDIR) {
                return std::nullopt;
            }
            const QString parent = String::stringByDeletingLastPathComponent(at);
            if (parent == at || parent.isEmpty())
                return std::nullopt;
            at = parent;
        }
    }

    QHash<QString, std::optional<Key>> m_known;
    QString m_last;
    std::optional<Key> m_lastKey;
};

enum Verdict : char { allowed, mountPoint, losesWhatItHolds, staysInPlace, otherFileSystem, otherFileSystemOnceLeft, fileMayBeLost };

// What the FUSE program of each device does with moves, asked once per
// device; the items of one device mostly come together.
class FuseMovesOfDevices {
public:
    FileSystemKind::FuseMoves on(quint64 device, QStringView folder)
    {
        if (m_lastDevice && *m_lastDevice == device)
            return m_lastAnswer;
        auto known = m_known.constFind(device);
        if (known == m_known.cend())
            known = m_known.insert(device, FileSystemKind::fuseMovesOf(folder.isEmpty() ? QStringLiteral("/") : folder.toString()));
        m_lastDevice = device;
        m_lastAnswer = *known;
        return m_lastAnswer;
    }

private:
    QHash<quint64, FileSystemKind::FuseMoves> m_known;
    std::optional<quint64> m_lastDevice;
    FileSystemKind::FuseMoves m_lastAnswer;
};

// Whether a folder of the run may move where it is: not where a file system
// is mounted on it (a link to one may), nor on a file system that would lose
// what it holds (the folder's own is that of the folder it is in, but for a
// mount point).
Verdict verdictOnFolder(const QString& folder, FuseMovesOfDevices& fuseMoves)
{
    struct statx status {};
    if (::statx(AT_FDCWD, QFile::encodeName(folder).constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &status) != 0)
        return allowed;
    if ((status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (status.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return mountPoint;
    const quint64 device = makedev(status.stx_dev_major, status.stx_dev_minor);
    return fuseMoves.on(device, folderOf(folder)).writesEntriesAnew ? losesWhatItHolds : allowed;
}

// The folder on disk now that the run finds where a new path goes, by the
// folders of the run that move; and the folder that takes it away, if any.
// Mostly the folder as the path spells it, which `folder` then views.
struct FolderAtTheMove {
    QStringView folder;
    QString brought; // where a folder that arrives brings it from, which `folder` may view
    qsizetype leaver = -1;
};

// The folders of the run that move: a file that goes inside the place of
// one, or inside where one arrives, waits for it.
class MovingFolders {
public:
    // None.
    explicit MovingFolders(const QList<File>& files)
        : m_files(files)
    {
    }
    MovingFolders(const QList<File>& files, const std::vector<QString>& targets, const std::vector<char>& moves)
        : m_files(files)
    {
        // Backwards: of folders that want one path, the first in list order
        // arrives, inserted last; the others take a counter.
        for (qsizetype i = files.size() - 1; i >= 0; --i) {
            if (!moves[i] || !files[i].isDirectory())
                continue;
            if (m_bySource.isEmpty()) {
                m_bySource.reserve(i + 1);
                m_byTarget.reserve(i + 1);
            }
            m_bySource.insert(files[i].source.fileInfo->fullPath, i);
            m_byTarget.insert(targets[i], i);
            m_shortest = std::min({ m_shortest, files[i].source.fileInfo->fullPath.size(), targets[i].size() });
        }
    }

    bool isEmpty() const { return m_bySource.isEmpty(); }

    // A folder that arrives at `folder` or above it brings what it holds;
    // else one that leaves from there or above takes it along, and the run
    // makes it anew inside the nearest folder that stays.
    void at(QStringView folder, FolderAtTheMove& found) const
    {
        found = { folder, {}, -1 };
        for (QStringView above = folder; above.size() >= m_shortest; above = folderOf(above)) {
            if (const auto arriving = m_byTarget.constFind(above); arriving != m_byTarget.cend()) {
                const QString& from = m_files[*arriving].source.fileInfo->fullPath;
                found.brought = from + folder.sliced(above.size()).toString();
                found.folder = found.brought;
                // What it brings is there, but for the folders in it that leave on their own.
                afterLeaving(from.size(), found);
                return;
            }
        }
        afterLeaving(1, found);
    }

private:
    // The folder in `found`, or where the run makes it anew: the folder
    // above the outermost that leaves, no higher than `floor` characters.
    void afterLeaving(qsizetype floor, FolderAtTheMove& found) const
    {
        for (QStringView above = found.folder; above.size() > floor && above.size() >= m_shortest; above = folderOf(above)) {
            if (const auto leaving = m_bySource.constFind(above); leaving != m_bySource.cend())
                found.leaver = *leaving;
        }
        // A view of the leaver's own record.
        if (found.leaver >= 0) {
            const QString& place = m_files[found.leaver].source.fileInfo->fullPath;
            found.folder = folderOf(place);
        }
    }

    const QList<File>& m_files;
    QHash<QStringView, qsizetype> m_bySource;
    QHash<QStringView, qsizetype> m_byTarget;
    // No folder above a path shorter than this moves.
    qsizetype m_shortest = std::numeric_limits<qsizetype>::max();
};

} // namespace

QList<RenameOrder::Refusal> foldersThatStay(const QList<File>& files, const std::vector<char>& moves)
{
    const qsizetype count = files.size();
    std::vector<Verdict> verdicts(count, allowed);
    forEachChunkConcurrently(count, CHUNK_SIZE, [&] {
        return [&, fuseMoves = FuseMovesOfDevices()](qsizetype begin, qsizetype end) mutable {
            for (qsizetype i = begin; i < end; ++i) {
                if (moves[i] && files[i].isDirectory())
                    verdicts[i] = verdictOnFolder(files[i].source.fileInfo->fullPath, fuseMoves);
            }
            return true;
        };
    });
    QList<RenameOrder::Refusal> found;
    for (qsizetype i = 0; i < count; ++i) {
        if (verdicts[i] == mountPoint)
            found << RenameOrder::Refusal { i, QStringLiteral("Not renamed: a file system is mounted on this folder, and a mount point cannot be renamed.") };
        else if (verdicts[i] == losesWhatItHolds)
            found << RenameOrder::Refusal { i,
                QStringLiteral("Not renamed: the program that serves this disk (fusefat) loses what a folder holds when the folder is renamed or moved.") };
    }
    return found;
}

QList<RenameOrder::Refusal> refusals(const QList<File>& files, const std::vector<QString>& targets, const std::vector<char>& moves,
    const QList<RenameOrder::Refusal>& foldersThatStay)
{
    const qsizetype count = files.size();
    std::vector<Verdict> verdicts(count, allowed);
    std::vector<char> movesStill = moves;
    // A folder that may not move where it is takes nothing along.
    QHash<qsizetype, QString> stayReasons;
    for (const RenameOrder::Refusal& stays : foldersThatStay) {
        if (!moves[stays.position])
            continue;
        verdicts[stays.position] = staysInPlace;
        movesStill[stays.position] = false;
        stayReasons.insert(stays.position, stays.reason);
    }
    std::atomic<bool> anyFolderMoves = false;
    forEachChunkConcurrently(count, CHUNK_SIZE, [&] {
        return [&](qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end && !anyFolderMoves; ++i) {
                if (movesStill[i] && files[i].isDirectory())
                    anyFolderMoves = true;
            }
            return true;
        };
    });
    std::vector<qsizetype> leavers(count, -1);
    // A folder refused here does not arrive either: the paths inside its new
    // place are asked again without it.
    for (bool folderRefused = true; folderRefused;) {
        const MovingFolders movingFolders = anyFolderMoves ? MovingFolders(files, targets, movesStill) : MovingFolders(files);
        std::vector<Verdict> found(count, allowed);
        // A rename never leaves its file system. Told on all cores, each
        // thread asking once per folder.
        forEachChunkConcurrently(count, CHUNK_SIZE, [&] {
            return [&, sourceMounts = FolderMounts(), targetMounts = FolderMounts(), lastFolder = QStringView(),
                       lastAtTheMove = FolderAtTheMove(), fuseMoves = FuseMovesOfDevices()](qsizetype begin, qsizetype end) mutable {
                for (qsizetype i = begin; i < end; ++i) {
                    if (!movesStill[i])
                        continue;
                    const QStringView targetFolder = folderOf(targets[i]);
                    QStringView folderThen = targetFolder;
                    qsizetype leaver = -1;
                    if (!movingFolders.isEmpty()) {
                        // The files of one folder come together.
                        if (lastFolder.isNull() || targetFolder != lastFolder) {
                            lastFolder = targetFolder;
                            movingFolders.at(targetFolder, lastAtTheMove);
                        }
                        folderThen = lastAtTheMove.folder;
                        leaver = lastAtTheMove.leaver;
                    }
                    const QStringView sourceFolder = folderOf(files[i].source.fileInfo->fullPath);
                    const auto source = sourceMounts.of(sourceFolder);
                    if (source && !files[i].isDirectory() && fuseMoves.on(source->device, sourceFolder).isRclone) {
                        found[i] = fileMayBeLost;
                        continue;
                    }
                    const auto target = targetMounts.of(folderThen);
                    if (source && target && *source != *target) {
                        found[i] = leaver < 0 ? otherFileSystem : otherFileSystemOnceLeft;
                        leavers[i] = leaver;
                    }
                }
                return true;
            };
        });
        folderRefused = false;
        for (qsizetype i = 0; i < count; ++i) {
            if (found[i] != allowed && files[i].isDirectory()) {
                verdicts[i] = found[i];
                movesStill[i] = false;
                folderRefused = true;
            }
        }
        for (qsizetype i = 0; i < count && !folderRefused; ++i) {
            if (found[i] != allowed)
                verdicts[i] = found[i];
        }
    }

    QList<RenameOrder::Refusal> found;
    for (qsizetype i = 0; i < count; ++i) {
        switch (verdicts[i]) {
        case allowed:
            break;
        case mountPoint:
        case losesWhatItHolds:
            break;
        case staysInPlace:
            found << RenameOrder::Refusal { i, stayReasons.value(i) };
            break;
        case otherFileSystem:
            found << RenameOrder::Refusal { i, QStringLiteral("Not renamed: the new place is on another file system, and renaming cannot move a file there.") };
            break;
        case fileMayBeLost:
            found << RenameOrder::Refusal { i,
                QStringLiteral("Not renamed: the program that serves this disk (rclone) renames a file only by replacing whatever has the new name, and may later write an empty file over the renamed one.") };
            break;
        case otherFileSystemOnceLeft:
            found << RenameOrder::Refusal { i,
                QStringLiteral("Not renamed: the folder of the new place leaves with \"%1\", and the one made anew for it is on another file system, where renaming cannot move a file.")
                    .arg(String::lastPathComponent(files[leavers[i]].source.fileInfo->fullPath)) };
            break;
        }
    }
    return found;
}

} // namespace FileSystemCrossing
