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

    // What the program that serves a FUSE mount does with the items it moves.
    struct FuseMoves {
        // The program is an NTFS driver's own (ntfs-3g, lowntfs-3g), not one
        // showing a folder of it: NTFS numbers its records, so an item keeps
        // its number across moves and links. It keeps the item a rename
        // replaces under a temporary name 19 characters longer, which it cuts
        // short where that passes 255, and leaves behind.
        bool isNtfs = false;
        // fusefat writes every entry it moves anew: a moved folder loses what
        // it held, a moved file is dated then.
        bool writesEntriesAnew = false;
        // rclone, itself or shown through another program: it takes neither
        // RENAME_NOREPLACE nor links, replaces whatever holds a file's new
        // name, writes a placeholder made there first over the moved file
        // later (at the release the kernel sends after close, or when its
        // cache uploads it), and makes an item's number from its path.
        bool isRclone = false;
    };
    // Of the folder's mount, read once; none of either where the folder is
    // not through FUSE or its mount cannot be told.
    static FuseMoves fuseMovesOf(const QString& folder);
    // The same for the FUSE mount of `device` in `mountTable`.
    static FuseMoves fuseMountMoves(const QByteArray& mountTable, dev_t device);
};
