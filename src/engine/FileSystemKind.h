// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <sys/types.h>

// The kind of file system a folder is on, where it changes what a name may
// be or how names compare: "exfat", "vfat" or "ntfs", whether the kernel or a
// FUSE program serves it; `unknownFuse` for a disk served through FUSE whose
// kind cannot be told (the mount names none, or one not told apart here, and
// neither udev nor the user can read its source). Empty for every other
// kind, and for a FUSE program known to keep case apart and take any name
// (sshfs, fuse-overlayfs, unionfs-fuse, rclone). A program that shows a
// folder of another disk (bindfs) is of that disk's kind. Options that FUSE
// programs keep to themselves (which names NTFS refuses, whether it ignores
// case) are not in the mount table, so only the kind is told.
class FileSystemKind {
public:
    static constexpr QLatin1StringView unknownFuse { "fuse" };

    static QString of(const QString& folder);
    // The kind of the FUSE mount of `device` in `mountTable`, read as
    // /proc/self/mountinfo writes it, in the order of mounting.
    static QString ofFuseMount(const QByteArray& mountTable, dev_t device);

    // The longest name, in bytes, the file system of `folder` takes. A FUSE
    // program says what it takes (fuse-overlayfs keeps room in a name for
    // its own marks: 251); every other disk takes NAME_MAX.
    static int nameLimitOf(const QString& folder);

    // Whether a folder on the file system of `folder` keeps what it holds
    // when it is renamed or moved: fusefat moves only the folder's own entry,
    // and what the folder held is lost.
    static bool movesFoldersWhole(const QString& folder);
    // The same for the FUSE mount of `device` in `mountTable`.
    static bool fuseMountMovesFoldersWhole(const QByteArray& mountTable, dev_t device);

    // Whether a file on the file system of `folder` can be renamed or moved
    // with nothing lost: rclone takes neither RENAME_NOREPLACE nor links,
    // replaces whatever holds a file's new name, and writes a placeholder
    // made there first over the moved file later (at the release the kernel
    // sends after close, or when its cache uploads what was made).
    static bool movesFilesSafely(const QString& folder);
    // The same for the FUSE mount of `device` in `mountTable`.
    static bool fuseMountMovesFilesSafely(const QByteArray& mountTable, dev_t device);

    // Whether the FUSE program serving `folder` makes an item's number from
    // its path (rclone): a moved item gets its new path's number.
    static bool numbersItemsByPath(const QString& folder);
};
