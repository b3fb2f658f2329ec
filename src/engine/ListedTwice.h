// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/RenameOrder.h"

#include <QList>

#include <vector>

// One item listed in two rows: through a link to its folder and by its real
// path, or through two mounts of one folder. The move of one row takes the
// item away from the other's path, so only the first row in list order may
// move it. An item is an entry of a folder: the folder (device and inode,
// links followed, as the disk looks names up) and the name in it; two names
// of one file (hard links) are two items. One look a folder.
namespace ListedTwice {

// The rows that move (`moves`) and name an item an earlier row names, in
// list order, each with its reason.
QList<RenameOrder::Refusal> laterRows(const QList<File>& files, const std::vector<char>& moves);

} // namespace ListedTwice
