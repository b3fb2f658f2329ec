// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/File.h"

#include <QList>
#include <QString>

#include <vector>

// The order in which the files of a run go to disk so that the result is what
// the preview showed: a file whose target is held by another file of the run
// goes after it, a folder goes before the files inside it (their sources are
// then rebased) and before the files that go into its new place. Where these
// rules form a cycle the list order decides, and the rename loop breaks the
// cycle through a temporary name, or moves a file out of a folder before the
// folder.
namespace RenameOrder {

// The positions of `files` in rename order. `targets[i]` is where file i goes,
// null for a file that stays.
QList<qsizetype> sorted(const QList<File>& files, const QList<QString>& targets);

// A move the run would be refused, known before it starts, and why.
struct Refusal {
    qsizetype position;
    QString reason;
};

// The moves of `files` the disk will refuse before the run tries them, or
// that cannot end where they go: what FileSystemCrossing refuses (a move to
// another file system; a folder that may not move where it is, as
// `foldersThatStay` found it: a mount point, one on fusefat); a cycle of
// renames whose file that waits under a temporary name finds every such name
// taken (the other files of a cycle with a refused move are refused too,
// since it cannot close); and a cycle where each goes inside a place the next
// has to leave or arrive at first, which no order keeps. File i goes to
// `targets[i]` where `moves[i]` is set. Without `mayChain` the caller knows
// that no target is where a file of the list is; without `mayNest`, that no
// target lies inside the place of a file of the list: those cycles are not
// looked for then.
QList<Refusal> refusals(const QList<File>& files, const std::vector<QString>& targets, const std::vector<char>& moves,
    const QList<Refusal>& foldersThatStay, bool mayChain = true, bool mayNest = true);

} // namespace RenameOrder
