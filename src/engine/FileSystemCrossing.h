// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/RenameOrder.h"

#include <QList>
#include <QString>

#include <vector>

// The moves the kernel refuses for the file systems they touch: a move that
// would leave its file system (into another mount, or another subvolume of
// one btrfs mount), and the rename of a folder something is mounted on; any
// move of a folder on a file system that would lose what it holds; and any
// move of a file on a file system that may lose it, or what it replaces. The
// folder a new path goes into is the one the run will find there: a folder of
// the run that arrives there brings its own, and one that leaves takes it
// along, so that the run makes it anew inside the folder above.
namespace FileSystemCrossing {

// The folders of `files` that move (`moves`) and may not where they are:
// asked before anything that counts on a folder moving, so that what goes
// into such a folder finds it staying. In list order.
QList<RenameOrder::Refusal> foldersThatStay(const QList<File>& files, const std::vector<char>& moves);

// Those folders, as `foldersThatStay` found them, the moves out of their
// file system, those folders staying, and the files that may not move where
// they are (on rclone). File i goes to `targets[i]` where
// `moves[i]` is set. In list order.
QList<RenameOrder::Refusal> refusals(const QList<File>& files, const std::vector<QString>& targets, const std::vector<char>& moves,
    const QList<RenameOrder::Refusal>& foldersThatStay);

} // namespace FileSystemCrossing
