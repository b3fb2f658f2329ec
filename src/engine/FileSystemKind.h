// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1StringView>
#include <QString>

// The kind of file system a folder is on, where it changes what a name may
// be or how names compare: "exfat", "vfat" or "ntfs", whether the kernel or a
// FUSE program serves it; `unknownFuse` for a disk served through FUSE whose
// kind cannot be told (the mount names none, and neither udev nor the user
// can read its source). Empty for every other kind. Options that FUSE
// programs keep to themselves (which names NTFS refuses, whether it ignores
// case) are not in the mount table, so only the kind is told.
class FileSystemKind {
public:
    static constexpr QLatin1StringView unknownFuse { "fuse" };

    static QString of(const QString& folder);
};
