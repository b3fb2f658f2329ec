// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoopImage.h"

// An exFAT image through FUSE.
class ExfatImage : public LoopImage {
public:
    ExfatImage(const QString& image, const QString& mountPoint, Source source = Source::loopDevice)
        : LoopImage(image, mountPoint, { "mkfs.exfat", {}, "mount.exfat-fuse", {}, "exfatprogs, exfat-fuse" }, source)
    {
    }
};
