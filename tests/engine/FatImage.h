// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoopImage.h"

// A FAT image through fusefat, written to: a memory card as a FUSE program
// that numbers each spelling of a name apart serves it.
class FatImage : public LoopImage {
public:
    FatImage(const QString& image, const QString& mountPoint)
        : LoopImage(image, mountPoint, { "mkfs.vfat", {}, "fusefat", { QStringLiteral("-o"), QStringLiteral("rw+") }, "dosfstools, fusefat" },
              Source::imageFile)
    {
    }
};
