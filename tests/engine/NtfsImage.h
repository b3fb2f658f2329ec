// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoopImage.h"

// An NTFS image through ntfs-3g, mounted as desktops mount NTFS: keeping
// names Windows can read.
class NtfsImage : public LoopImage {
public:
    NtfsImage(const QString& image, const QString& mountPoint, Source source = Source::loopDevice)
        : LoopImage(image, mountPoint, { "mkfs.ntfs", { QStringLiteral("--force"), QStringLiteral("--quick") }, "ntfs-3g", { QStringLiteral("-o"), QStringLiteral("windows_names") }, "ntfs-3g" }, source)
    {
    }
};

// An NTFS image through ntfs-3g with no options, taking every name NTFS holds.
class PlainNtfsImage : public LoopImage {
public:
    PlainNtfsImage(const QString& image, const QString& mountPoint)
        : LoopImage(image, mountPoint, { "mkfs.ntfs", { QStringLiteral("--force"), QStringLiteral("--quick") }, "ntfs-3g", {}, "ntfs-3g" })
    {
    }
};

// An NTFS image mounted to ignore case: names fold by the disk's own up-case
// table, which knows letter pairs the engine's table does not.
class NtfsFoldingImage : public LoopImage {
public:
    NtfsFoldingImage(const QString& image, const QString& mountPoint)
        : LoopImage(image, mountPoint, { "mkfs.ntfs", { QStringLiteral("--force"), QStringLiteral("--quick") }, "lowntfs-3g", { QStringLiteral("-o"), QStringLiteral("ignore_case") }, "ntfs-3g" })
    {
    }
};
