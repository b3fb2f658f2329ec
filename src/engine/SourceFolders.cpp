// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SourceFolders.h"

#include "core/HashSort.h"
#include "core/String+path.h"
#include "engine/CaseFolding.h"
#include "engine/DiskMove.h"
#include "engine/FolderReach.h"
#include "platform/ConcurrentChunks.h"

#include <QFile>
#include <QHash>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

namespace {

// Folders one thread looks at a time, and rows.
constexpr qsizetype FOLDER_CHUNK_SIZE = 256;
constexpr qsizetype ROW_CHUNK_SIZE = 4096;

// The folder a listed item is in, as a view of its record ("/" for an item in "/").
QStringView folderOf(const ExtendedFileInfo& info)
{
    // A file's record holds its folder in `path`; a folder's record has only its full path, so its
    // parent is cut from that: "/a/b" gives "/a", and "/b" gives "/" because the slash at 0 is
    // raised to a length of 1.
    if (!info.isDirectory)
        return info.path;
    const QStringView path = info.fullPath;
    return path.first(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
}

QStringView nameOf(const ExtendedFileInfo& info)
{
    const QStringView path = info.fullPath;
    // Everything after the last slash; a path with no slash yields all of it, since lastIndexOf's
    // -1 plus one is 0.
    return path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Whether this thread may act for any owner (CAP_FOWNER), as root may.
bool mayActForAnyOwner()
{
    // Pid 0 in the header asks for the calling thread; version 3 returns its sets in
    // _LINUX_CAPABILITY_U32S_3 words.
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    // A failed call counts as no such right, so the sticky refusals stay.
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // CAP_TO_INDEX picks the word that holds the bit and CAP_TO_MASK the bit; only the effective
    // set counts.
    return data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER);
}

} // namespace

// Keeps references to `files`, `placeKeys` and `folding`, and views into the file records, so all
// of them must outlive this object.
SourceFolders::SourceFolders(const QList<File>& files, const std::vector<std::size_t>& placeKeys, CaseFolding& folding)
    : m_files(files)
    , m_placeKeys(placeKeys)
    , m_folding(folding)
    , m_folderOfRow(files.size())
{
    // Meanwhile, the keys more than one row has: mostly none, and then no
    // folder is asked how it folds.
    std::jthread sharing([&] {
        // Touches only m_sortedPlaceKeys and m_sharedPlaceKeys, which the rest of the constructor
        // leaves alone; the jthread joins when the constructor's scope ends.
        std::vector<std::size_t>& sorted = m_sortedPlaceKeys;
        sorted = placeKeys;
        sortHashes(sorted);
        // adjacent_find stops at the first of a pair of equal keys and upper_bound skips all its
        // copies, so each shared key is pushed once, ascending: {3,5,5,5,8,8} gives {5,8}.
        for (auto at = sorted.cbegin(); (at = std::adjacent_find(at, sorted.cend())) != sorted.cend(); at = std::upper_bound(at, sorted.cend(), *at))
            m_sharedPlaceKeys.push_back(*at);
    });
    // The files of one folder come one after another: the rows are read on
    // all cores as runs of one folder, and only the runs are gathered here.
    struct Run {
        qsizetype begin;
        QStringView folder;
    };
    const qsizetype count = files.size();
    // One run list per row chunk, by ceiling division: 5000 rows give 2 chunks of 4096.
    std::vector<std::vector<Run>> runsOfChunks((count + ROW_CHUNK_SIZE - 1) / ROW_CHUNK_SIZE);
    forEachChunkConcurrently(count, ROW_CHUNK_SIZE, [&] {
        return [&](qsizetype begin, qsizetype end) {
            // Chunks are located by begin / ROW_CHUNK_SIZE, so each chunk is taken to start at a
            // multiple of that size; each worker then writes only its own list and needs no lock.
            std::vector<Run>& runs = runsOfChunks[begin / ROW_CHUNK_SIZE];
            for (qsizetype i = begin; i < end; ++i) {
                const QStringView folder = folderOf(*files[i].source.fileInfo);
                // A run starts at a chunk's first row or where the folder text changes; a folder
                // met again later starts another run, merged by spelling below.
                if (runs.empty() || folder != runs.back().folder)
                    runs.push_back({ i, folder });
            }
            return true;
        };
    });
    // Maps each folder text to its index in m_spellings, in the order first met.
    QHash<QStringView, qsizetype> bySpelling;
    std::vector<QStringView>& spellings = m_spellings;
    for (const std::vector<Run>& runs : runsOfChunks) {
        for (qsizetype r = 0; r < qsizetype(runs.size()); ++r) {
            auto known = bySpelling.constFind(runs[r].folder);
            if (known == bySpelling.cend()) {
                known = bySpelling.insert(runs[r].folder, qsizetype(spellings.size()));
                spellings.push_back(runs[r].folder);
            }
            // A run ends where the next run of its chunk begins, or else at the end of its chunk,
            // clamped to the row count: a last run beginning at row 5000 of 6000 rows ends at
            // min(6000, 8192) = 6000.
            const qsizetype end = r + 1 < qsizetype(runs.size()) ? runs[r + 1].begin : std::min(count, (runs[r].begin / ROW_CHUNK_SIZE + 1) * ROW_CHUNK_SIZE);
            std::fill(m_folderOfRow.begin() + runs[r].begin, m_folderOfRow.begin() + end, *known);
        }
    }
    m_folders.resize(spellings.size());
    const uid_t user = ::geteuid();
    forEachChunkConcurrently(qsizetype(spellings.size()), FOLDER_CHUNK_SIZE, [&] {
        return [&](qsizetype begin, qsizetype end) {
            for (qsizetype f = begin; f < end; ++f) {
                struct statx status {};
                // Flags 0 follow links, so a link to a folder reports the device and inode of the
                // folder it leads to. A folder that cannot be read stays unknown and takes part in
                // no check below.
                if (::statx(AT_FDCWD, QFile::encodeName(spellings[f].toString()).constData(), 0, STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO,
                        &status)
                    != 0)
                    continue;
                Folder& folder = m_folders[f];
                folder.isKnown = true;
                folder.device = makedev(status.stx_dev_major, status.stx_dev_minor);
                folder.inode = status.stx_ino;
                folder.isSticky = status.stx_mode & S_ISVTX;
                folder.owner = status.stx_uid;
            }
            return true;
        };
    });
    // By inode, and where the disk numbers each spelling apart by place too.
    FolderReach reach(&folding);
    QHash<std::pair<dev_t, ino_t>, qsizetype> byInode;
    QHash<std::pair<dev_t, QString>, qsizetype> byPlace;
    // Whether the device numbers spellings apart is asked once per stretch of folders on the same
    // device, not once per folder.
    std::optional<std::pair<dev_t, bool>> lastDevice;
    for (qsizetype f = 0; f < qsizetype(m_folders.size()); ++f) {
        Folder& folder = m_folders[f];
        if (!folder.isKnown)
            continue;
        // A sticky folder owned by someone else is the only case refuseOthersItemsInStickyFolders
        // looks at.
        m_anyRestricting = m_anyRestricting || (folder.isSticky && folder.owner != user);
        if (!lastDevice || lastDevice->first != folder.device)
            lastDevice = { folder.device, reach.numbersSpellings(folder.device, spellings[f]) };
        std::optional<std::pair<dev_t, QString>> place;
        if (lastDevice->second) {
            // Places are looked up only on devices that number spellings apart; an empty place
            // means none was found.
            if (QString found = reach.withPlace({ folder.device, folder.inode, {} }, spellings[f].toString()).place; !found.isEmpty())
                place = { folder.device, std::move(found) };
        }
        const auto known = byInode.constFind({ folder.device, folder.inode });
        // The earlier folder with the same device and inode, else the one with the same place,
        // else -1 for a folder met for the first time.
        const qsizetype first = known != byInode.cend() ? *known : place ? byPlace.value(*place, -1) : -1;
        if (first >= 0) {
            folder.sameAs = first;
            m_anySpelledTwice = true;
        }
        // Both maps store the first folder of a group rather than the one just read, so every
        // later spelling's sameAs points straight at it: folders 0 and 2 with one inode give
        // folder 2 sameAs 0.
        if (known == byInode.cend())
            byInode.insert({ folder.device, folder.inode }, first >= 0 ? first : f);
        if (place)
            byPlace.insert(*place, first >= 0 ? first : f);
    }
}

QList<RenameOrder::Refusal> SourceFolders::refusals(const std::vector<char>& moves) const
{
    // With no folder spelled twice, no sticky folder of another user and no shared key, no row can
    // be refused here.
    if (!m_anySpelledTwice && !m_anyRestricting && m_sharedPlaceKeys.empty())
        return {};
    // A null reason means not refused; each check skips rows already refused, so the reason of the
    // first check that refuses a row is the one kept.
    std::vector<QString> reasons(m_files.size());
    // Under another spelling first: where the disk gives each spelling an inode
    // of its own, the two folders are one by their place as well.
    refuseItemsListedBeforeUnderAnotherSpelling(moves, reasons);
    refuseItemsListedBefore(moves, reasons);
    refuseOthersItemsInStickyFolders(moves, reasons);
    QList<RenameOrder::Refusal> found;
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        if (!reasons[i].isNull())
            found << RenameOrder::Refusal { i, reasons[i] };
    }
    return found;
}

void SourceFolders::refuseItemsListedBefore(const std::vector<char>& moves, std::vector<QString>& reasons) const
{
    if (!m_anySpelledTwice)
        return;
    // Only the folders met under two spellings hold such rows.
    std::vector<char> spelledTwice(m_folders.size());
    for (const Folder& folder : m_folders) {
        if (folder.sameAs >= 0)
            spelledTwice[folder.sameAs] = true;
    }
    // Where the folder folds names, by the name as it compares them.
    std::vector<std::optional<CaseFolding::Fold>> folds(m_folders.size());
    QHash<std::pair<qsizetype, QString>, qsizetype> items;
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        const Folder& folder = m_folders[m_folderOfRow[i]];
        const qsizetype first = folder.sameAs >= 0 ? folder.sameAs : m_folderOfRow[i];
        if (!spelledTwice[first])
            continue;
        // A fold is asked once per first folder, only when one of its rows is met.
        if (!folds[first])
            folds[first] = m_folding.foldOf(m_spellings[first].toString());
        // Keyed by the group's first folder and the name as that folder compares names, so "A.txt"
        // and "a.txt" meet only where its fold equates them.
        const std::pair key { first, CaseFolding::folded(nameOf(*m_files[i].source.fileInfo).toString(), *folds[first]) };
        const auto listed = items.constFind(key);
        if (listed == items.cend()) {
            // The first row holding an item is recorded whether or not it moves; only later rows
            // that move are refused.
            items.insert(key, i);
            continue;
        }
        if (!moves[i] || !reasons[i].isNull())
            continue;
        reasons[i] = QStringLiteral("Not renamed: this item is listed before as \"%1\", by another path to its folder (through a link or "
                                    "another mount), and only that row may move it.")
                         .arg(m_files[*listed].source.fileInfo->fullPath);
    }
}

void SourceFolders::refuseItemsListedBeforeUnderAnotherSpelling(const std::vector<char>& moves, std::vector<QString>& reasons) const
{
    if (m_sharedPlaceKeys.empty())
        return;
    // The earlier rows of each shared key; only the disk's fold tells
    // whether two of them are one entry.
    QHash<std::size_t, QList<qsizetype>> rowsOfKey;
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        const std::size_t key = m_placeKeys[i];
        // Works only because m_sharedPlaceKeys is ascending; a row whose key no other row has
        // cannot be one entry with another row.
        if (!std::binary_search(m_sharedPlaceKeys.cbegin(), m_sharedPlaceKeys.cend(), key))
            continue;
        QList<qsizetype>& earlier = rowsOfKey[key];
        const QString& path = m_files[i].source.fileInfo->fullPath;
        // Each row is compared with the distinct earlier rows of its key, asking the disk's fold;
        // such lists are mostly short.
        const auto listed = std::find_if(earlier.cbegin(), earlier.cend(),
            [&](qsizetype e) { return m_folding.areOneEntry(m_files[e].source.fileInfo->fullPath, path); });
        if (listed == earlier.cend()) {
            earlier << i;
            continue;
        }
        if (!moves[i] || !reasons[i].isNull())
            continue;
        reasons[i] = QStringLiteral("Not renamed: this item is listed before as \"%1\", under another spelling that its disk takes for the "
                                    "same name, and only that row may move it.")
                         .arg(m_files[*listed].source.fileInfo->fullPath);
    }
}

void SourceFolders::refuseOthersItemsInStickyFolders(const std::vector<char>& moves, std::vector<QString>& reasons) const
{
    // The capability is asked only when some sticky folder belongs to another user; with it every
    // move is let through.
    if (!m_anyRestricting || mayActForAnyOwner())
        return;
    const uid_t user = ::geteuid();
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        const Folder& folder = m_folders[m_folderOfRow[i]];
        // Cheap tests come first, so an item is read from disk only for a moving, not yet refused
        // row in a sticky folder of another user.
        if (!moves[i] || !reasons[i].isNull() || !folder.isSticky || folder.owner == user)
            continue;
        const ExtendedFileInfo& info = *m_files[i].source.fileInfo;
        struct statx item {};
        // An item that cannot be read, or that belongs to the user, is not refused.
        if (DiskMove::calls().look(info.fullPath, item) != 0 || item.stx_uid == user)
            continue;
        reasons[i] = QStringLiteral("Not renamed: only an item's owner or the owner of its folder \"%1\" may move it out or rename it there "
                                    "(the folder is sticky, as /tmp is), and this item belongs to another user.")
                         .arg(String::lastPathComponent(folderOf(info).toString()));
    }
}
