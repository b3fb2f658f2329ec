// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/RenameOrder.h"

#include <QList>

#include <sys/types.h>

#include <cstddef>
#include <vector>

class CaseFolding;

// The folders the listed items are in, as the disk finds them (links
// followed), each looked at once, and what they tell about moving an item
// out: whether two rows name one item, and whether the user may take it.
//
// One item listed in two rows (through a link to its folder and by its real
// path, or through two mounts of one folder): the move of one row takes it
// away from the other's path, so only the first row in list order may move
// it. An item is an entry of a folder: the folder (device and inode, or on a
// disk that numbers each spelling apart its place, FolderReach) and the name
// in it; two names of one file (hard links) are two items. Where the
// disk folds names, two spellings of a name, or of a folder above it, are one
// entry: some file systems (exFAT through FUSE) give each spelling an inode
// of its own, so only the folder's fold tells.
//
// In a sticky folder (as /tmp) only the item's owner, the folder's owner or
// a user with the right to act for any owner may move an item out or rename
// it, while anyone who may write the folder passes the write check. The item
// is asked of only in a sticky folder that is not the user's.
class SourceFolders {
public:
    // `placeKeys[i]` is the foldedPathHash of row i's path: only rows whose
    // keys meet may be one entry under two spellings.
    SourceFolders(const QList<File>& files, const std::vector<std::size_t>& placeKeys, CaseFolding& folding);

    // The rows that move (`moves`) and that the run could not move as
    // shown, in list order, each with its reason.
    QList<RenameOrder::Refusal> refusals(const std::vector<char>& moves) const;

    // Every row's place key, ascending: sorted once here, for the check that
    // asks how new paths may meet too.
    std::vector<std::size_t> takeSortedPlaceKeys() { return std::move(m_sortedPlaceKeys); }

private:
    struct Folder {
        bool isKnown = false;
        dev_t device = 0;
        ino_t inode = 0;
        bool isSticky = false;
        uid_t owner = 0;
        qsizetype sameAs = -1; // the first folder that is this one under another spelling
    };

    void refuseItemsListedBefore(const std::vector<char>& moves, std::vector<QString>& reasons) const;
    void refuseItemsListedBeforeUnderAnotherSpelling(const std::vector<char>& moves, std::vector<QString>& reasons) const;
    void refuseOthersItemsInStickyFolders(const std::vector<char>& moves, std::vector<QString>& reasons) const;

    const QList<File>& m_files;
    const std::vector<std::size_t>& m_placeKeys;
    CaseFolding& m_folding;
    std::vector<std::size_t> m_sortedPlaceKeys;
    // The keys that more than one row has, ascending.
    std::vector<std::size_t> m_sharedPlaceKeys;
    std::vector<Folder> m_folders;
    // Each folder as first spelled.
    std::vector<QStringView> m_spellings;
    std::vector<qsizetype> m_folderOfRow;
    bool m_anySpelledTwice = false;
    bool m_anyRestricting = false;
};
