// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The kind of file system a folder is on, where it changes what a name may
// be or how names compare: "exfat", "vfat" or "ntfs", whether the kernel or a
// FUSE program serves it. Empty for every other kind, and where it cannot be
// told. Options that FUSE programs keep to themselves (which names NTFS
// refuses, whether it ignores case) are not in the mount table, so only the
// kind is told.
class FileSystemKind {
public:
    static QString of(const QString& folder);
};
