// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoopImage.h"

// A FAT image through fusefat, written to ("rw+"): a memory card as a FUSE
// program serves it, numbering each spelling of a name apart. The mount names
// the subtype "fusefat" and a source that is no path, so nothing tells its kind.
class FatImage : public LoopImage {
public:
    FatImage(const QString& image, const QString& mountPoint)
        : LoopImage(image, mountPoint, { "mkfs.vfat", {}, "fusefat", { QStringLiteral("-o"), QStringLiteral("rw+") }, "dosfstools, fusefat" },
              Source::imageFile)
    {
    }
};
