// SPDX-License-Identifier: GPL-3.0-or-later
// The duplicate check over the whole list, after each file's own rules.
#include "engine/FileValidationUtil.h"

#include "core/CanonicalText.h"
#include "core/HashSort.h"
#include "core/Preference.h"
#include "core/String+path.h"
#include "core/String+utilities.h"
#include "engine/CaseFolding.h"
#include "engine/CounterSearch.h"
#include "engine/DiskMove.h"
#include "engine/FileSystemCrossing.h"
#include "engine/FolderReach.h"
#include "engine/FolderSpellings.h"
#include "engine/FolderWriteCheck.h"
#include "engine/FreePaths.h"
#include "engine/NewFolderSpellings.h"
#include "engine/RenameOrder.h"
#include "engine/SharedTargetFolders.h"
#include "engine/SourceFolders.h"
#include "engine/TakenPaths.h"
#include "files/DirectoryValidator.h"
#include "files/FileTransform.h"
#include "platform/ConcurrentChunks.h"

#include <QFile>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <climits>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

#include <sys/stat.h>

namespace FileValidationUtil {

namespace {

// Counted files whose warnings one thread writes at a time: a clash of a few
// thousand files is spread over all cores.
constexpr qsizetype WARNING_CHUNK_SIZE = 256;

// A path files want, with the key the check made of it. The length of the
// extension tells "a.b" + "c" from "a" + "b.c".
struct WantedPath {
    QString path;
    qsizetype extLength;
    size_t key;

    bool operator==(const WantedPath& other) const { return extLength == other.extLength && path == other.path; }
};

size_t qHash(const WantedPath& wanted, size_t seed)
{
    return qHashMulti(seed, wanted.key, wanted.extLength);
}

// Whether two ascending lists have an element in common.
bool sharesAnElement(const std::vector<size_t>& a, const std::vector<size_t>& b)
{
    auto i = a.cbegin();
    auto j = b.cbegin();
    while (i != a.cend() && j != b.cend()) {
        if (*i == *j)
            return true;
        if (*i < *j)
            ++i;
        else
            ++j;
    }
    return false;
}

// Whether an item other than the file itself holds `path` on disk, where no
// file of the run is leaving. The file itself is its own entry under another
// spelling in a folder that folds case; another entry of the same inode (a
// hard link) is an item of its own, which the move would not replace.
bool isHeldOnDisk(const File& file, const QString& path, const QSet<QString>& leaving, CaseFolding& folding)
{
    if (leaving.contains(path) || !DiskMove::exists(path))
        return false;
    return !folding.areOneEntry(file.source.fileInfo->fullPath, path);
}

// How many files go into each folder, told from their new folders alone: which
// of them move is worked out meanwhile, and the count only tells which folders
// are worth reading whole.
QHash<QString, qsizetype> filesPerNewFolder(const File* files, qsizetype count)
{
    QHash<QString, qsizetype> counts;
    // Files of one folder come one after another, mostly sharing its text.
    const QString* runFolder = nullptr;
    qsizetype runLength = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const FileTransform& transformed = files[i].transformed;
        const QString& path = transformed.transformedPath.value();
        if (transformed.isDirectory()) {
            // A folder's new path is its own: it goes into the folder above.
            if (const QStringView folder = FreePaths::folderOf(path); !folder.isNull())
                ++counts[folder.toString()];
            continue;
        }
        if (runLength > 0 && (path.isSharedWith(*runFolder) || path == *runFolder)) {
            ++runLength;
            continue;
        }
        if (runLength > 0)
            counts[*runFolder] += runLength;
        runFolder = &path;
        runLength = 1;
    }
    if (runLength > 0)
        counts[*runFolder] += runLength;
    return counts;
}

// One duplicate check of a list. A file that moves ("a mover") claims its new
// path; the first in list order keeps it, and a later one gets a counter or
// stays where it is. The steps, in the order run() takes them:
//  1. each file is read: its own rules, whether it moves, its new path, and
//     whether the run may write into its new folder;
//  2. the moves the run would refuse for their order (a cycle that cannot
//     close, another file system) stay;
//  3. the disk is asked which new paths an item not leaving holds;
//  4. the paths are claimed in list order; a file that must stay makes the
//     mover that counted on its place look again;
//  5. every counted file gets its warning.
// Where nothing meets, neither on disk nor in the list, step 4 and 5 are left out.
class UniquenessCheck {
public:
    UniquenessCheck(QList<File>& files, std::stop_token stop, EachFile eachFile)
        : m_count(files.size())
        // Detached once here (a list the caller still shares), never inside the passes below.
        , m_first(files.data())
        , m_files(files)
        , m_stop(std::move(stop))
        , m_moves(m_count)
        , m_paths(m_count)
        , m_inPlace(m_count)
        , m_pathKeys(m_count)
        , m_placeKeys(m_count)
        , m_heldOnDisk(m_count)
        , m_taken(m_folding)
    {
        if (eachFile == EachFile::checkedHere)
            m_roots = DirectoryRoots::fromMachine();
    }

    FileValidationResult run()
    {
        // The folders the files go to are read meanwhile: nothing below needs
        // them before the disk is asked about the new paths.
        std::jthread reading([&] { m_listing.emplace(filesPerNewFolder(m_first, m_count)); });
        // Made on all cores, and freed so whichever way the check ends: one
        // thread freeing them all is a stall of its own.
        const auto freePathsAtEnd = qScopeGuard([&] { clearConcurrently(m_paths); });
        if (!readFiles())
            return {};
        // The movers' keys as read are sorted beside the place keys: mostly
        // no mover stays or takes another path before they are asked.
        MoverKeys keysAsRead;
        std::jthread sortingMoverKeys([&] { keysAsRead = moverKeys(); });
        SourceFolders sources(m_files, m_placeKeys, m_folding);
        sortingMoverKeys.join();
        for (const RenameOrder::Refusal& refusal : sources.refusals(m_moves))
            refuseBeforeClaims(refusal.position, refusal.reason);
        // Folders that may not move where they are (a mount point, one on
        // fusefat): refused with the order's refusals, and meanwhile what
        // goes into one finds it there.
        if (m_anyFolderMoves)
            m_foldersThatStay = FileSystemCrossing::foldersThatStay(m_files, m_moves);
        for (const RenameOrder::Refusal& stays : std::as_const(m_foldersThatStay))
            keepListedFolder(stays.position);
        spellNewFolders();
        const Meetings meetings = howNewPathsMayMeet(sources.takeSortedPlaceKeys(), std::move(keysAsRead));
        refuseWhereAMovingFolderIsSpelledOtherwise();
        refuseWhereADiskNameReachesAMovingFolder();
        refuseWhereNoFolderCanBe();
        refuseWhereALinkLeadsNewPathsInsideAFile();
        refuseWhereTheRunMovesFromTooLongAPath();
        refuseWhatTheOrderForbids(meetings);
        // A folder refused there takes what is inside no further than the folder above does.
        if (m_aFolderArrivesElsewhere)
            refuseWhereTheRunMovesFromTooLongAPath();
        reading.join();
        showRespelledFolders();
        if (!findPathsHeldOnDisk())
            return {};
        // New paths into one folder under names of different text meet there.
        QHash<QString, QString> sharedFolders = m_sharedFolders.shared([&](size_t key) { return mayHaveNewPathsInside(key); });
        const bool mayMeetInASharedFolder = !sharedFolders.isEmpty();
        m_taken.keepUnderRealFolders(std::move(sharedFolders));
        // Nothing in the way on disk either: the sets of taken paths are not needed.
        if (!m_anyHeld && !meetings.mayMeet && !m_mayMeetAnArrivalSpelledOtherwise && !mayMeetInASharedFolder) {
            showFoldersAsTheRunLeavesThem();
            return counts();
        }
        if (!claimNewPaths())
            return {};
        refuseWhereAnArrivingFolderIsSpelledOtherwise();
        // A mover that stays for its path may change where a folder arrives: both are asked again.
        while (m_aFolderArrivesElsewhere && refuseWhereTheRunMovesFromTooLongAPath())
            refuseWhereAnArrivingFolderIsSpelledOtherwise();
        showFoldersAsTheRunLeavesThem();
        addCounterWarnings();
        return counts();
    }

private:
    // The folder asked about last, and what arrives above it.
    struct ArrivingCache {
        QString folder;
        std::optional<std::pair<qsizetype, QString>> arriving;
    };

    // What each thread of a pass asks the disk through: once per folder.
    struct DiskAsker {
        FreePaths::Probe probe;
        FolderWriteCheck writeCheck;
        FolderSpellings folderSpellings;
        std::optional<DirectoryValidator> directoryValidator;
        ArrivingCache arriving;
        SharedTargetFolders::Asker sharedFolders;
    };

    // The new paths' keys of the movers, in list order and sorted.
    struct MoverKeys {
        std::vector<size_t> inListOrder;
        std::vector<size_t> sorted;
    };

    // Whether new paths may meet a file's place (then a file may wait for
    // another), or each other.
    struct Meetings {
        bool mayChain;
        bool mayMeet;
        // A new path may lie inside a file's place.
        bool mayNest;
    };

    // The folder a path is in, as a view of the same text ("/" for the root).
    static QStringView parentOf(QStringView path)
    {
        return path.first(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
    }

    // Whether `path` lies inside the folder `folder` (at any depth).
    static bool isInside(QStringView path, QStringView folder)
    {
        return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
    }

    // Whether `path` lies inside the item at `place`, also under another
    // spelling of it where the folder folds case.
    bool isInsideItself(const QString& path, const QString& place)
    {
        if (isInside(path, place))
            return true;
        if (path.size() > place.size() && path.at(place.size()) == QLatin1Char('/') && path.startsWith(place, Qt::CaseInsensitive))
            return m_folding.areOneEntry(place, path.left(place.size()));
        // Unicode folding also takes spellings of other lengths for one ("ß"
        // and "SS", a decomposed accent and the composed one): the part of
        // the path as deep as the place, where either holds other letters.
        if (String::isAscii(place) && String::isAscii(path))
            return false;
        qsizetype end = -1;
        for (qsizetype depth = place.count(QLatin1Char('/')); depth >= 0; --depth) {
            if ((end = path.indexOf(QLatin1Char('/'), end + 1)) < 0)
                return false;
        }
        const QString part = path.left(end);
        return part.size() != place.size() && m_folding.areOneEntry(place, part);
    }

    // Calls `work(i, asker)` for every file, on all cores; false when cancelled.
    template <typename Work>
    bool forEachFile(const Work& work)
    {
        return forEachChunkConcurrently(m_count, CHUNK_SIZE, [&] {
            auto asker = std::make_shared<DiskAsker>();
            if (m_roots)
                asker->directoryValidator.emplace(*m_roots);
            return [&, asker](qsizetype begin, qsizetype end) {
                for (qsizetype i = begin; i < end; ++i) {
                    if (m_stop.stop_requested())
                        return false;
                    work(i, *asker);
                }
                return true;
            };
        });
    }

    // Step 1. Which files move, to begin with; a file that cannot go where it
    // wants stays after all. A counter of an earlier check is looked for afresh.
    bool readFiles()
    {
        return forEachFile([&](qsizetype i, DiskAsker& asker) { readFile(i, asker); });
    }

    void readFile(qsizetype i, DiskAsker& asker)
    {
        File& file = m_first[i];
        // Each file's own rules tell whether its name changed on the way.
        const std::optional<bool> changed
            = asker.directoryValidator ? std::optional(validateFile(file, *asker.directoryValidator)) : std::nullopt;
        const QString& place = file.source.fileInfo->fullPath;
        m_placeKeys[i] = foldedPathHash(place);
        if (!m_anyNotComposed && !CanonicalText::isNfc(place))
            m_anyNotComposed = true;
        const bool withErrors = !file.validation.errors.isEmpty();
        if (withErrors)
            ++m_errorsOfTheirOwn;
        m_moves[i] = !withErrors && (changed ? *changed : isChanged(file));
        if (!file.transformed.uniqueSuffix.isEmpty())
            file.transformed.uniqueSuffix.clear();
        if (!m_moves[i])
            return;
        m_paths[i] = file.transformed.transformedFullPath();
        if (respellFolders(i, place, asker.folderSpellings)) {
            {
                const std::lock_guard lock(m_respelledMutex);
                m_respelled.push_back(i);
            }
            if (staysRespelled(i, place))
                return;
        }
        if (!m_anyNotComposed && !CanonicalText::isNfc(m_paths[i]))
            m_anyNotComposed = true;
        checkNewPath(i, asker);
    }

    // What the mover `i` meets at its new path; it stays where the run would
    // refuse it.
    void checkNewPath(qsizetype i, DiskAsker& asker)
    {
        File& file = m_first[i];
        const QString& place = file.source.fileInfo->fullPath;
        // A file the run would be refused to write where it goes stays: the
        // preview says so in the run's words, or names the characters its
        // disk does not take.
        if (const auto refusal = asker.writeCheck.refusal(m_paths[i])) {
            file.validation.insertError(*refusal);
            ++m_errorsOfTheirOwn;
            m_moves[i] = false;
            return;
        }
        // A file cannot go under its own name, nor a folder into itself.
        if (isInsideItself(m_paths[i], place)) {
            file.validation.insertError(Message::insideItself);
            ++m_errorsOfTheirOwn;
            m_moves[i] = false;
            return;
        }
        // Whether that file stays is told once every file is read.
        if (const QString& inTheWay = asker.writeCheck.fileInTheWay(m_paths[i]); !inTheWay.isEmpty()) {
            const std::lock_guard lock(m_filesInTheWayMutex);
            m_filesInTheWay.insert(i, inTheWay);
        }
        m_isFolderMover[i] = file.isDirectory();
        if (m_isFolderMover[i])
            m_anyFolderMoves = true;
        m_inPlace[i] = m_paths[i] == place;
        m_pathKeys[i] = foldedPathHash(m_paths[i]);
        m_sharedFolders.note(asker.sharedFolders, m_paths[i], asker.writeCheck.onDisk());
    }

    // A new folder that the disk holds as one canonically equal folder is
    // that folder: the new path goes into it, not into a look-alike made
    // beside it. The item's own name stays as asked.
    bool respellFolders(qsizetype i, const QString& place, FolderSpellings& spellings)
    {
        const QStringView folder = parentOf(m_paths[i]);
        if (folder == parentOf(place))
            return false;
        const QString onDisk = spellings.onDisk(folder.toString());
        if (onDisk == folder || isInsideAListedFolder(onDisk))
            return false;
        m_paths[i] = onDisk + m_paths[i].sliced(folder.size());
        return true;
    }

    // Each folder of a new path gets one spelling (NewFolderSpellings): a
    // folder and the items that go into it arrive at one place, and folders
    // that look or are the same are made once.
    void spellNewFolders()
    {
        const bool anyNotComposed = m_anyNotComposed;
        NewFolderSpellings spellings(m_folding, [&](const QString& folder) {
            struct stat status {};
            return ::stat(QFile::encodeName(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode) && !isInsideAListedFolder(folder);
        }, anyNotComposed);
        // Files of one folder come one after another: the folder is asked once
        // for all of them, and where each run of them begins is told on all cores.
        std::vector<char> startsAFolder(m_count);
        forEachChunkConcurrently(m_count, CHUNK_SIZE, [&] {
            return [&](qsizetype begin, qsizetype end) {
                for (qsizetype i = begin; i < end; ++i) {
                    startsAFolder[i] = m_moves[i] && (i == 0 || !m_moves[i - 1] || parentOf(m_paths[i]) != parentOf(m_paths[i - 1]));
                }
                return true;
            };
        });
        if (m_anyFolderMoves
            && (anyNotComposed || anyFolderArrivesWhereFoldersFoldCase(spellings) || anyNewFolderInsideAnArrival(startsAFolder)))
            spellings.addArrivals(folderArrivals());
        DiskAsker asker;
        QString folder;
        QString spelled;
        bool respelled = false;
        for (qsizetype i = 0; i < m_count; ++i) {
            if (!m_moves[i])
                continue;
            if (startsAFolder[i]) {
                folder = parentOf(m_paths[i]).toString();
                spelled = spellings.spelled(folder);
                respelled = spelled != folder;
            }
            if (!respelled)
                continue;
            m_paths[i] = spelled + m_paths[i].sliced(folder.size());
            m_respelled.push_back(i);
            m_filesInTheWay.remove(i);
            m_isFolderMover[i] = false;
            if (!staysRespelled(i, m_first[i].source.fileInfo->fullPath))
                checkNewPath(i, asker);
        }
        m_anyNewFolderFoldsCase = spellings.anyFoldsCase();
        std::sort(m_respelled.begin(), m_respelled.end());
        m_respelled.erase(std::unique(m_respelled.begin(), m_respelled.end()), m_respelled.end());
        // Where the folders of the run arrive is told by the claims.
        m_arrivalsSpelledOtherwise = spellings.arrivalsSpelledOtherwise();
        if (!m_arrivalsSpelledOtherwise.isEmpty())
            m_mayMeetAnArrivalSpelledOtherwise = true;
    }

    // A new path that, spelled as the disk spells its folders, is the file's
    // own place: the file stays there, and its place is taken like any
    // other's. Answers whether it stays.
    bool staysRespelled(qsizetype i, const QString& place)
    {
        if (m_paths[i] != place)
            return false;
        m_moves[i] = false;
        return true;
    }

    // Whether a folder that moves arrives in, or leaves, a folder that folds case.
    bool anyFolderArrivesWhereFoldersFoldCase(NewFolderSpellings& spellings)
    {
        for (qsizetype i = 0; i < m_count; ++i) {
            if (m_moves[i] && m_isFolderMover[i]
                && (spellings.foldInside(parentOf(m_paths[i]).toString()) != CaseFolding::Fold::none
                    || spellings.foldInside(m_first[i].source.fileInfo->fullPath) != CaseFolding::Fold::none))
                return true;
        }
        return false;
    }

    // Whether a new path goes through a folder made inside where a folder of
    // the run arrives: one that folder takes along may be spelled otherwise.
    // Asked once for each run of files of one folder.
    bool anyNewFolderInsideAnArrival(const std::vector<char>& startsAFolder) const
    {
        qsizetype shortest = std::numeric_limits<qsizetype>::max();
        for (qsizetype i = 0; i < m_count; ++i) {
            if (m_moves[i] && m_isFolderMover[i])
                shortest = std::min(shortest, m_paths[i].size());
        }
        // Made only where some folder is deep enough to lie inside one.
        QSet<QStringView> arrivals;
        for (qsizetype i = 0; i < m_count; ++i) {
            if (!startsAFolder[i])
                continue;
            for (QStringView above = parentOf(parentOf(m_paths[i])); above.size() > 1 && above.size() >= shortest; above = parentOf(above)) {
                if (arrivals.isEmpty()) {
                    for (qsizetype j = 0; j < m_count; ++j) {
                        if (m_moves[j] && m_isFolderMover[j])
                            arrivals.insert(m_paths[j]);
                    }
                }
                if (arrivals.contains(above))
                    return true;
            }
        }
        return false;
    }

    // Where the folders of the run arrive: the new paths of the folders that
    // move, and below them the folders they take along that hold listed
    // items (or are listed), each folder asked once.
    QList<NewFolderSpellings::Arrival> folderArrivals()
    {
        QList<NewFolderSpellings::Arrival> arrivals;
        QHash<QString, qsizetype> folderMoverByPlace;
        for (qsizetype i = 0; i < m_count; ++i) {
            if (m_moves[i] && m_isFolderMover[i]) {
                arrivals.append({ m_paths[i], m_first[i].source.fileInfo->fullPath });
                folderMoverByPlace.insert(m_first[i].source.fileInfo->fullPath, i);
            }
        }
        QSet<QString> asked;
        QString lastAsked;
        const auto addTakenAlong = [&](QStringView folder) {
            // Files of one folder come one after another.
            if (folder == lastAsked)
                return;
            lastAsked = folder.toString();
            if (asked.contains(lastAsked))
                return;
            asked.insert(lastAsked);
            for (QStringView above = folder; above.size() > 1; above = parentOf(above)) {
                if (const auto mover = folderMoverByPlace.constFind(above.toString()); mover != folderMoverByPlace.cend()) {
                    if (above.size() < folder.size())
                        arrivals.append({ m_paths[*mover] + folder.sliced(above.size()).toString(), lastAsked });
                    return;
                }
            }
        };
        for (qsizetype i = 0; i < m_count; ++i) {
            const QString& place = m_first[i].source.fileInfo->fullPath;
            addTakenAlong(parentOf(place));
            if (m_first[i].isDirectory() && !m_moves[i])
                addTakenAlong(place);
        }
        return arrivals;
    }

    // Whether `folder` is, or lies inside, a listed folder whose rules move
    // it: it may leave in the run, so a new path goes into its look-alike
    // only as spelled. (The new paths stay as they are until every file is read.)
    bool isInsideAListedFolder(QStringView folder)
    {
        std::call_once(m_listedFoldersOnce, [&] {
            for (qsizetype i = 0; i < m_count; ++i) {
                const File& file = m_first[i];
                // One sent inside itself stays.
                if (file.isDirectory() && File::differsFromDisk(file.source, file.transformed)
                    && !isInside(file.transformed.transformedFullPath(), file.source.fileInfo->fullPath))
                    m_listedFolders.insert(file.source.fileInfo->fullPath);
            }
        });
        for (; folder.size() > 1; folder = parentOf(folder)) {
            if (m_listedFolders.contains(folder.toString()))
                return true;
        }
        return false;
    }

    // The listed folder i stays where it is, as the disk spells it: a new
    // path into another spelling of it goes into it, nothing counts on its move.
    void keepListedFolder(qsizetype i)
    {
        // The set is made once, from the rules.
        isInsideAListedFolder(u"/");
        m_listedFolders.remove(m_first[i].source.fileInfo->fullPath);
        m_staysInPlace.insert(i);
    }

    // A folder of a new path, as the disk will spell it after the run, and
    // as it spells it now; `stays` where it is on disk and stays there.
    struct FolderAfterTheRun {
        QString spelled;
        QString onDisk;
        bool stays = false;
        // `onDisk` as the disk compares names (nameKey), where it stays.
        QString key;
    };

    // `path` with each name as the folder holding it compares names: a
    // folder that folds letter case keeps look-alikes apart ("é" and "e" with
    // a combining accent, "ß" and "ss"), which the widest fold takes for one.
    // The top folder is taken as it is. Each folder is asked once.
    QString nameKey(const QString& path, QHash<QString, QString>& keys)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return path;
        if (const auto found = keys.constFind(path); found != keys.cend())
            return *found;
        const QString parent = path.first(slash);
        QString key = nameKey(parent, keys) + QLatin1Char('/') + CaseFolding::folded(path.sliced(slash + 1), m_folding.foldOf(parent));
        keys.insert(path, key);
        return key;
    }

    // Where folders fold case, the disk goes into a folder that is there
    // whatever a new path spells: once every mover is known, each folder of a
    // new path that is on disk and stays is shown as the run leaves it, as
    // the disk spells it or as the row that respells it in place does.
    void showFoldersAsTheRunLeavesThem()
    {
        if (!m_anyNewFolderFoldsCase)
            return;
        // Keyed as the disk compares names: by the widest fold a folder that
        // stays would be taken for its look-alike that leaves or is respelled.
        QHash<QString, QString> keys;
        QSet<QString> leavingFolders;
        QHash<QString, QString> respelledFolders;
        for (qsizetype j = 0; j < m_count; ++j) {
            if (!m_moves[j] || !m_first[j].isDirectory())
                continue;
            const QString place = nameKey(m_first[j].source.fileInfo->fullPath, keys);
            if (isRespelled(j) && m_first[j].transformed.uniqueSuffix.isEmpty())
                respelledFolders.insert(place, String::lastPathComponent(m_paths[j]));
            else
                leavingFolders.insert(place);
        }
        QHash<QString, FolderAfterTheRun> known;
        QHash<QString, QMultiHash<QString, QString>> listings;
        const std::function<FolderAfterTheRun(const QString&)> afterTheRun = [&](const QString& folder) {
            if (const auto found = known.constFind(folder); found != known.cend())
                return *found;
            const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
            FolderAfterTheRun after { folder, folder, true, folder };
            if (slash > 0) {
                const FolderAfterTheRun parent = afterTheRun(folder.first(slash));
                const QString name = folder.sliced(slash + 1);
                after = { parent.spelled + QLatin1Char('/') + name, QString(), false };
                if (parent.stays)
                    after = stayingInside(parent, name, leavingFolders, respelledFolders, listings);
            }
            known.insert(folder, after);
            return after;
        };
        // Files of one folder come one after another: asked once for them.
        QString lastFolder;
        QString spelled;
        for (qsizetype i = 0; i < m_count; ++i) {
            if (!m_moves[i])
                continue;
            const QStringView folder = parentOf(m_paths[i]);
            if (lastFolder.isNull() || folder != lastFolder) {
                lastFolder = folder.toString();
                spelled = afterTheRun(lastFolder).spelled;
            }
            if (spelled == folder)
                continue;
            m_paths[i] = spelled + m_paths[i].sliced(folder.size());
            FileTransform& transformed = m_first[i].transformed;
            transformed.transformedPath = transformed.isDirectory() ? m_paths[i] : spelled;
            m_inPlace[i] = isInPlace(m_first[i]);
        }
    }

    // The folder `name` inside `parent`, a folder that stays, after the run.
    FolderAfterTheRun stayingInside(const FolderAfterTheRun& parent, const QString& name, const QSet<QString>& leavingFolders,
        const QHash<QString, QString>& respelledFolders, QHash<QString, QMultiHash<QString, QString>>& listings)
    {
        FolderAfterTheRun after { parent.spelled + QLatin1Char('/') + name, QString(), false };
        const CaseFolding::Fold fold = m_folding.foldOf(parent.onDisk);
        QString listed = name;
        if (fold != CaseFolding::Fold::none) {
            auto listing = listings.constFind(parent.onDisk);
            if (listing == listings.cend()) {
                QMultiHash<QString, QString> byKey;
                for (const QString& entry : CaseFolding::namesIn(parent.onDisk).value_or(QStringList {}))
                    byKey.insert(CaseFolding::folded(entry, fold), entry);
                listing = listings.insert(parent.onDisk, byKey);
            }
            // Two names alike are no one name the disk finds.
            const QString key = CaseFolding::folded(name, fold);
            if (listing->count(key) != 1)
                return after;
            listed = listing->value(key);
        }
        const QString onDisk = parent.onDisk + QLatin1Char('/') + listed;
        struct stat status {};
        if (::lstat(QFile::encodeName(onDisk).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            return after;
        const QString place = parent.key + QLatin1Char('/') + CaseFolding::folded(listed, fold);
        if (leavingFolders.contains(place))
            return after;
        const QString respelled = respelledFolders.value(place);
        return { parent.spelled + QLatin1Char('/') + (respelled.isNull() ? listed : respelled), onDisk, true, place };
    }

    // The rows show the folders respelled; only once the new folders are
    // counted, which reads the transforms meanwhile.
    void showRespelledFolders()
    {
        for (const qsizetype i : m_respelled) {
            FileTransform& transformed = m_first[i].transformed;
            transformed.transformedPath = transformed.isDirectory() ? m_paths[i] : parentOf(m_paths[i]).toString();
        }
    }

    // Mostly no new path may meet another or the place of any file of the
    // list, told by sorted keys of folded paths: then no file waits for
    // another to leave, and every mover keeps its path.
    // `sortedPlaceKeys`: every row's place key, ascending; `asRead`: the
    // movers' keys as the files were read, taken where no mover stayed or
    // took another path since.
    Meetings howNewPathsMayMeet(const std::vector<size_t>& sortedPlaceKeys, MoverKeys asRead)
    {
        const std::vector<size_t>& read = asRead.inListOrder;
        std::size_t next = 0;
        bool unchanged = true;
        for (qsizetype i = 0; i < m_count && unchanged; ++i) {
            if (m_moves[i])
                unchanged = next < read.size() && read[next++] == m_pathKeys[i];
        }
        unchanged = unchanged && next == read.size();
        std::vector<size_t> targetKeys = unchanged ? std::move(asRead.sorted) : moverKeys().sorted;
        asRead = {};
        // Only a new path that is some file's place can make a file wait for
        // another; new paths that meet each other are a clash, which waits for no one.
        const bool mayChain = sharesAnElement(targetKeys, sortedPlaceKeys);
        // The folders the new paths go into, and those above them: a file
        // that goes to one of them, or stays at one, is in the way.
        anyFolderAbove([](qsizetype) { return true; }, [&](size_t key) {
            m_targetFolderKeys.push_back(key);
            return false;
        });
        sortHashes(m_targetFolderKeys);
        return { mayChain, mayChain || std::adjacent_find(targetKeys.cbegin(), targetKeys.cend()) != targetKeys.cend(),
            mayGoInsideEachOther(sortedPlaceKeys, targetKeys) };
    }

    // The movers' keys alone, as they are now. A counting predicate would
    // count wrong where an algorithm copies it, as the standard allows.
    MoverKeys moverKeys() const
    {
        MoverKeys keys;
        keys.inListOrder.reserve(m_count);
        for (qsizetype i = 0; i < m_count; ++i) {
            if (m_moves[i])
                keys.inListOrder.push_back(m_pathKeys[i]);
        }
        keys.sorted = keys.inListOrder;
        sortHashes(keys.sorted);
        return keys;
    }

    // Whether some new path may go inside `path`, told by its key.
    bool mayHaveNewPathsInside(size_t key) const
    {
        return std::binary_search(m_targetFolderKeys.cbegin(), m_targetFolderKeys.cend(), key);
    }

    // The movers whose new path lies inside `path`; made the first time it is asked.
    QList<qsizetype> moversInside(const QString& path)
    {
        if (!m_moversByFolder) {
            m_moversByFolder.emplace();
            QHash<QString, QList<std::pair<QString, QString>>> foldersUnder;
            QStringView last;
            for (qsizetype i = 0; i < m_count; ++i) {
                if (!m_moves[i])
                    continue;
                const QStringView folder = FreePaths::folderOf(m_paths[i]);
                const QString key = folder.toString();
                if (folder != last || last.isNull()) {
                    last = folder;
                    if (!m_moversByFolder->contains(key)) {
                        for (QStringView above = folder; above.size() > 1; above = parentOf(above))
                            foldersUnder[CaseFolding::folded(above.toString())] << std::pair { above.toString(), key };
                    }
                }
                (*m_moversByFolder)[key] << i;
            }
            m_foldersUnder = std::move(foldersUnder);
        }
        // Found by their folded spelling: in a folder that folds case another
        // spelling of `path` is `path` too.
        QList<qsizetype> inside;
        for (const auto& [above, folder] : m_foldersUnder.value(CaseFolding::folded(path))) {
            if (above != path && !m_folding.areOneEntry(above, path))
                continue;
            for (const qsizetype j : m_moversByFolder->value(folder)) {
                if (m_moves[j])
                    inside << j;
            }
        }
        return inside;
    }

    // Calls `use` for each row that still moves, in list order, with what `ask`
    // answers for the folder of its new path. Files of one folder come one
    // after another: the folder is asked once for them.
    template <typename Ask, typename Use>
    void forEachMoverAskingOnceAFolder(Ask ask, Use use)
    {
        QStringView last;
        std::invoke_result_t<Ask, QStringView> answer {};
        for (qsizetype i = 0; i < m_count; ++i) {
            if (!m_moves[i])
                continue;
            const QStringView folder = FreePaths::folderOf(m_paths[i]);
            if (last.isNull() || folder != last) {
                last = folder;
                answer = ask(folder);
            }
            use(i, std::as_const(answer));
        }
    }

    // Whether the item at `path` leaves in the run: it moves, or a folder above it does.
    bool isLeaving(QStringView path)
    {
        const QSet<QString>& left = leaving();
        for (; path.size() > 1; path = parentOf(path)) {
            if (left.contains(path.toString()))
                return true;
        }
        return false;
    }

    // Step 2, first part. A file in the way of a new path's folders that
    // stays, a file that goes where other new paths go inside.
    // A mover stays, before the paths are claimed, and so do those that go
    // inside its place once the refusals of a step are in.
    void refuseBeforeClaims(qsizetype i, const QString& reason)
    {
        m_first[i].validation.insertError(reason);
        ++m_errorsFromTheList;
        m_moves[i] = false;
        if (m_isFolderMover[i])
            m_aFolderArrivesElsewhere = true;
        if (m_leavingPaths)
            m_leavingPaths->remove(m_first[i].source.fileInfo->fullPath);
        m_refusedBeforeClaims.push_back(i);
    }

    // The movers whose file in the way was to leave with the folder `stayer`,
    // which stays: the file stays with it.
    QList<std::pair<qsizetype, QString>> filesInTheWayThatStayWith(qsizetype stayer)
    {
        QList<std::pair<qsizetype, QString>> found;
        if (!m_first[stayer].isDirectory() || m_filesInTheWay.isEmpty())
            return found;
        const QString& place = m_first[stayer].source.fileInfo->fullPath;
        for (auto it = m_filesInTheWay.cbegin(); it != m_filesInTheWay.cend(); ++it) {
            if (m_moves[it.key()] && (it.value() == place || isInside(it.value(), place)) && !isLeaving(it.value()))
                found << std::pair { it.key(), it.value() };
        }
        // In list order, whatever order the table keeps.
        std::sort(found.begin(), found.end());
        return found;
    }

    // A file that stays is in the way of those going inside its place, and so on.
    void refuseWhatFollows()
    {
        while (!m_refusedBeforeClaims.empty()) {
            const qsizetype s = m_refusedBeforeClaims.back();
            m_refusedBeforeClaims.pop_back();
            for (const qsizetype j : moversInStayersWay(s))
                refuseBeforeClaims(j, Message::underAFile(String::lastPathComponent(m_first[s].source.fileInfo->fullPath)));
            for (const auto& [j, inTheWay] : filesInTheWayThatStayWith(s))
                refuseBeforeClaims(j, Message::underAFile(String::lastPathComponent(inTheWay)));
            // A folder that does not arrive brings nothing: what goes inside
            // its new place meets what is further up instead.
            if (m_isFolderMover[s] && m_anyArrivesAboveANewPath && mayHaveNewPathsInside(m_pathKeys[s])) {
                for (const qsizetype j : moversInside(m_paths[s])) {
                    const QString inTheWay = broughtFileInTheWay(FreePaths::folderOf(m_paths[j]));
                    if (m_moves[j] && !inTheWay.isEmpty())
                        refuseBeforeClaims(j, Message::underAFile(String::lastPathComponent(inTheWay)));
                }
            }
            if (m_anyArrivesAboveANewPath) {
                for (const auto& [j, reason] : belowAStayerTakenAlong(s))
                    refuseBeforeClaims(j, reason);
            }
        }
    }

    // Why the mover `j` cannot go where it wants, where a folder of the run
    // takes what is above it: below its own place after the run, or below a
    // file brought there. Empty where it can.
    QString whyNotBelowWhatIsTaken(qsizetype j)
    {
        if (isInsideItself(m_paths[j], placeAfterTheRun(m_first[j].source.fileInfo->fullPath)))
            return Message::insideItself;
        const QString inTheWay = broughtFileInTheWay(FreePaths::folderOf(m_paths[j]));
        return inTheWay.isEmpty() ? QString() : Message::underAFile(String::lastPathComponent(inTheWay));
    }

    // The mover `s` stays, inside a folder that moves: it goes along, with
    // what it holds, to where that folder takes it. The movers that go inside
    // there, below themselves or below a file so brought, and why.
    QList<std::pair<qsizetype, QString>> belowAStayerTakenAlong(qsizetype s)
    {
        const QString& place = m_first[s].source.fileInfo->fullPath;
        const QString after = placeAfterTheRun(place);
        QList<std::pair<qsizetype, QString>> found;
        if (after == place || !mayHaveNewPathsInside(foldedPathHash(after)))
            return found;
        for (const qsizetype j : moversInside(after)) {
            if (!m_moves[j])
                continue;
            if (QString reason = whyNotBelowWhatIsTaken(j); !reason.isEmpty())
                found << std::pair { j, std::move(reason) };
        }
        return found;
    }

    // A folder that moves, met on the way to a new path under another
    // spelling of its place or of its new path.
    struct MovingFolderSpelledOtherwise {
        QString spelled; // the folder on the way, as the new path spells it
        qsizetype folder; // the mover
        bool leaves; // its place is met, else its new path
    };

    using MovingFolders = QMultiHash<size_t, std::pair<qsizetype, bool>>;

    // The folders above `folder` (itself included) that are another spelling
    // of the place or the new path of a folder of the run, by `moving`: the
    // key of the place or new path of each folder that moves. The folders
    // above are asked once; `known` keeps their answers.
    QList<MovingFolderSpelledOtherwise> movingFoldersSpelledOtherwise(
        QStringView folder, const MovingFolders& moving, QHash<QStringView, QList<MovingFolderSpelledOtherwise>>& known, bool isAbove = false)
    {
        if (folder.size() <= 1)
            return {};
        if (isAbove) {
            if (const auto answer = known.constFind(folder); answer != known.cend())
                return *answer;
        }
        QList<MovingFolderSpelledOtherwise> found = movingFoldersSpelledOtherwise(parentOf(folder), moving, known, true);
        for (auto [it, end] = moving.equal_range(foldedPathHash(folder)); it != end; ++it) {
            const auto [j, leaves] = *it;
            const QString there = leaves ? m_first[j].source.fileInfo->fullPath : arrival(j);
            if (there == folder)
                continue;
            const QString spelled = folder.toString();
            if (m_folding.areOneEntry(spelled, there))
                found << MovingFolderSpelledOtherwise { spelled, j, leaves };
        }
        if (isAbove)
            known.insert(folder, found);
        return found;
    }

    // Where folders fold case, a new path may go through another spelling of
    // a folder that leaves in the run, or of where one arrives: the two are
    // one folder on the disk, while the order of moves and the model of the
    // folders tell paths apart by their text. Such a mover stays, unless it
    // is inside the folder that leaves, which then goes before it.
    void refuseWhereAMovingFolderIsSpelledOtherwise()
    {
        if (!m_anyFolderMoves)
            return;
        MovingFolders moving;
        std::vector<qsizetype> respelled;
        std::vector<qsizetype> leavers;
        for (qsizetype j = 0; j < m_count; ++j) {
            if (!m_moves[j] || !m_isFolderMover[j] || m_staysInPlace.contains(j))
                continue;
            if (isRespelled(j)) {
                respelled.push_back(j);
                continue;
            }
            leavers.push_back(j);
            // Only a folder some new path goes through, under some spelling, is met.
            if (mayHaveNewPathsInside(m_placeKeys[j]))
                moving.insert(m_placeKeys[j], { j, true });
            if (mayHaveNewPathsInside(m_pathKeys[j]))
                moving.insert(m_pathKeys[j], { j, false });
        }
        // A folder that only changes its case keeps its place, unless a folder
        // above it leaves: carried away, it then arrives at its new path.
        QSet<QString> leavingFolders;
        if (!respelled.empty()) {
            for (const qsizetype j : leavers)
                leavingFolders.insert(m_first[j].source.fileInfo->fullPath);
        }
        for (const qsizetype j : respelled) {
            for (QStringView above = parentOf(m_first[j].source.fileInfo->fullPath); above.size() > 1; above = parentOf(above)) {
                if (leavingFolders.contains(above.toString())) {
                    if (mayHaveNewPathsInside(m_pathKeys[j]))
                        moving.insert(m_pathKeys[j], { j, false });
                    break;
                }
            }
        }
        if (moving.isEmpty())
            return;
        // Views of the new paths, which stay as they are meanwhile.
        QHash<QStringView, QList<MovingFolderSpelledOtherwise>> known;
        forEachMoverAskingOnceAFolder(
            [&](QStringView folder) { return movingFoldersSpelledOtherwise(folder, moving, known); },
            [&](qsizetype i, const QList<MovingFolderSpelledOtherwise>& met) {
                for (const MovingFolderSpelledOtherwise& found : met) {
                    const QString& place = m_first[found.folder].source.fileInfo->fullPath;
                    if (found.folder == i || !m_moves[found.folder] || (found.leaves && isInside(m_first[i].source.fileInfo->fullPath, place)))
                        continue;
                    // Where a folder arrives is told by the claims: it may take a counter, or stay.
                    if (!found.leaves) {
                        m_mayMeetAnArrivalSpelledOtherwise = true;
                        continue;
                    }
                    const auto [spelled, there] = tailsFromFirstSpelledOtherwise(found.spelled, place);
                    refuseBeforeClaims(i, Message::folderLeavesUnderAnotherSpelling(spelled, there));
                    break;
                }
            });
    }

    // A new path whose folders the disk finds as a folder that moves, or one
    // inside it, under a name its text does not give (a symbolic link, a
    // spelling only the disk folds together): the order of moves reads the
    // text, so the item would end where the folder takes it. The mover stays.
    // Spellings the engine folds itself are told above.
    void refuseWhereADiskNameReachesAMovingFolder()
    {
        if (!m_anyFolderMoves)
            return;
        FolderReach folders(&m_folding);
        for (qsizetype j = 0; j < m_count; ++j) {
            if (!m_moves[j] || !m_isFolderMover[j] || isRespelled(j) || m_staysInPlace.contains(j))
                continue;
            if (const auto identity = folders.identityOfListed(*m_first[j].source.fileInfo))
                folders.addFolder(j, *identity);
        }
        if (folders.isEmpty())
            return;
        const auto placeOf = [&](qsizetype j) { return m_first[j].source.fileInfo->fullPath; };
        // Why a mover stays, by position; on all cores, each asking once per folder.
        QHash<qsizetype, QString> refused;
        std::mutex refusedMutex;
        forEachChunkConcurrently(m_count, CHUNK_SIZE, [&] {
            return [&, reach = folders](qsizetype begin, qsizetype end) mutable {
                // The movers of one folder come one after another: it is asked once for them.
                QStringView last;
                QList<FolderReach::Reached> found;
                for (qsizetype i = begin; i < end; ++i) {
                    // Only a move into another folder than its own goes where the text may not say.
                    if (!m_moves[i])
                        continue;
                    const QStringView folder = FreePaths::folderOf(m_paths[i]);
                    if (folder == parentOf(m_first[i].source.fileInfo->fullPath))
                        continue;
                    if (last.isNull() || folder != last) {
                        last = folder;
                        found = reach.reached(folder.toString(), placeOf);
                    }
                    // Where the engine folds the two spellings itself, the refusal above tells.
                    if (!found.isEmpty()) {
                        const std::lock_guard lock(refusedMutex);
                        refused.insert(i, Message::folderReachedUnderAnotherName(String::lastPathComponent(found.first().through),
                                              String::lastPathComponent(placeOf(found.first().key))));
                    }
                }
                return true;
            };
        });
        // In list order, whatever order the chunks ran in.
        QList<qsizetype> positions = refused.keys();
        std::sort(positions.begin(), positions.end());
        for (const qsizetype i : std::as_const(positions))
            refuseBeforeClaims(i, refused.value(i));
    }

    // The tail of `a` and of `b` from the first component spelled otherwise.
    static std::pair<QString, QString> tailsFromFirstSpelledOtherwise(const QString& a, const QString& b)
    {
        qsizetype start = 0;
        for (qsizetype k = 0; k < a.size() && k < b.size() && a.at(k) == b.at(k); ++k) {
            if (a.at(k) == QLatin1Char('/'))
                start = k + 1;
        }
        return { a.mid(start), b.mid(start) };
    }

    // Where the folder mover `j` arrives: its new path, or the counted name it got instead.
    QString arrival(qsizetype j) const
    {
        const QString& suffix = m_first[j].transformed.uniqueSuffix;
        return suffix.isEmpty() ? m_paths[j] : m_paths[j] + suffix;
    }

    // Where folders fold case, a new path through another spelling of where
    // a folder of the run arrives, once the claims have told where that is:
    // a folder that takes a counter arrives under the counted name, one that
    // stays arrives nowhere. The mover stays; its stay may change where
    // other folders arrive, so it is asked again until no mover stays.
    void refuseWhereAnArrivingFolderIsSpelledOtherwise()
    {
        if (!m_mayMeetAnArrivalSpelledOtherwise)
            return;
        for (bool anyStayed = true; anyStayed;) {
            anyStayed = refuseWhereAFolderTakenAlongIsSpelledOtherwise();
            MovingFolders arriving;
            for (qsizetype j = 0; j < m_count; ++j) {
                // A folder that only changes its case arrives only where a folder above it leaves.
                if (!m_moves[j] || !m_isFolderMover[j] || (isRespelled(j) && !isLeaving(parentOf(m_first[j].source.fileInfo->fullPath))))
                    continue;
                if (const size_t key = foldedPathHash(arrival(j)); mayHaveNewPathsInside(key))
                    arriving.insert(key, { j, false });
            }
            if (arriving.isEmpty())
                continue;
            struct Refusal {
                qsizetype mover;
                qsizetype folder;
                QString arrival; // where the folder arrived when it was met
                QString reason;
            };
            std::vector<Refusal> refused;
            QHash<QStringView, QList<MovingFolderSpelledOtherwise>> known;
            forEachMoverAskingOnceAFolder(
                [&](QStringView folder) { return movingFoldersSpelledOtherwise(folder, arriving, known); },
                [&](qsizetype i, const QList<MovingFolderSpelledOtherwise>& met) {
                    for (const MovingFolderSpelledOtherwise& found : met) {
                        if (found.folder == i || !m_moves[found.folder])
                            continue;
                        const auto [spelled, there] = tailsFromFirstSpelledOtherwise(found.spelled, arrival(found.folder));
                        refused.push_back({ i, found.folder, arrival(found.folder), Message::folderArrivesUnderAnotherSpelling(spelled, there,
                            String::lastPathComponent(m_first[found.folder].source.fileInfo->fullPath)) });
                        break;
                    }
                });
            for (const auto& [i, folder, arrivedAt, reason] : refused) {
                if (!m_moves[i])
                    continue;
                // The folder stayed or was counted anew meanwhile: asked again in the next round.
                if (!m_moves[folder] || arrival(folder) != arrivedAt) {
                    anyStayed = true;
                    continue;
                }
                refuseMover(i, reason);
                anyStayed = true;
            }
        }
    }

    // The same for a folder that a folder of the run takes along, which no
    // row moves on its own: where it arrives is where its carrier does, under
    // its new path or a counted name; nowhere new where the carrier stays.
    // Answers whether a mover stayed.
    bool refuseWhereAFolderTakenAlongIsSpelledOtherwise()
    {
        if (m_arrivalsSpelledOtherwise.isEmpty())
            return false;
        indexArrivingFolders();
        // Why a path through each folder so spelled is refused, as the claims stand.
        QHash<QString, QString> refusedThrough;
        for (auto it = m_arrivalsSpelledOtherwise.cbegin(); it != m_arrivalsSpelledOtherwise.cend(); ++it) {
            for (const QString& from : it.value()) {
                // A folder that moves on its own is told with the others.
                if (const qsizetype j = moverAt(from); j >= 0 && m_isFolderMover[j])
                    continue;
                const qsizetype carrier = carrierOf(from);
                if (carrier < 0)
                    continue;
                const QString there = placeCarriedBy(carrier, from);
                if (there == it.key() || !m_folding.areOneEntry(it.key(), there))
                    continue;
                const auto [spelled, arrival] = tailsFromFirstSpelledOtherwise(it.key(), there);
                const QString& carrierPlace = m_first[carrier].source.fileInfo->fullPath;
                refusedThrough.insert(it.key(),
                    Message::folderArrivesUnderAnotherSpelling(spelled, arrival, from.sliced(parentOf(carrierPlace).size() + 1)));
                break;
            }
        }
        if (refusedThrough.isEmpty())
            return false;
        std::vector<std::pair<qsizetype, QString>> refused;
        forEachMoverAskingOnceAFolder(
            [&](QStringView folder) {
                for (QStringView above = folder; above.size() > 1; above = parentOf(above)) {
                    if (const auto reason = refusedThrough.constFind(above.toString()); reason != refusedThrough.cend())
                        return *reason;
                }
                return QString();
            },
            [&](qsizetype i, const QString& reason) {
                if (!reason.isEmpty())
                    refused.emplace_back(i, reason);
            });
        bool anyStayed = false;
        for (const auto& [i, reason] : refused) {
            if (!m_moves[i])
                continue;
            refuseMover(i, reason);
            anyStayed = true;
        }
        return anyStayed;
    }

    void refuseWhereNoFolderCanBe()
    {
        const auto refuse = [&](qsizetype i, const QString& reason) { refuseBeforeClaims(i, reason); };
        // In list order, whatever order the table keeps.
        QList<qsizetype> withFileInTheWay = m_filesInTheWay.keys();
        std::sort(withFileInTheWay.begin(), withFileInTheWay.end());
        for (const qsizetype i : std::as_const(withFileInTheWay)) {
            if (m_moves[i] && !isLeaving(m_filesInTheWay.value(i)))
                refuse(i, Message::underAFile(String::lastPathComponent(m_filesInTheWay.value(i))));
        }
        // A folder that arrives brings what it holds: a file there is in the way
        // too, and so is the item itself where its folder takes it.
        indexArrivingFolders();
        if (m_anyArrivesAboveANewPath) {
            for (qsizetype i = 0; i < m_count; ++i) {
                if (m_moves[i] && isInsideItself(m_paths[i], placeAfterTheRun(m_first[i].source.fileInfo->fullPath)))
                    refuse(i, Message::insideItself);
            }
            leaving();
            forEachMoverAskingOnceAFolder([&](QStringView folder) { return broughtFileInTheWay(folder); },
                [&](qsizetype i, const QString& inTheWay) {
                    if (!inTheWay.isEmpty())
                        refuse(i, Message::underAFile(String::lastPathComponent(inTheWay)));
                });
        }
        for (qsizetype i = 0; i < m_count; ++i) {
            if (m_moves[i] && mayHaveNewPathsInside(m_pathKeys[i]) && !m_first[i].isDirectory() && !moversInside(m_paths[i]).isEmpty())
                refuse(i, Message::othersGoInside(String::lastPathComponent(m_paths[i])));
        }
        refuseWhatFollows();
    }

    // A file's new path that other new paths go inside where a symbolic link
    // on the way leads, the one or the others: the run could make no folder
    // there. The file stays, as where their texts meet.
    void refuseWhereALinkLeadsNewPathsInsideAFile()
    {
        const QHash<QString, QString> realFolders = m_sharedFolders.realFolders();
        if (realFolders.isEmpty())
            return;
        // The new path of the mover `i` where the links on the way lead; empty where none does.
        const auto linkedPath = [&](qsizetype i) {
            const QStringView folder = FreePaths::folderOf(m_paths[i]);
            const auto real = realFolders.constFind(folder.toString());
            return real == realFolders.cend() ? QString() : *real + m_paths[i].sliced(folder.size());
        };
        QHash<QString, qsizetype> fileByRealPath;
        std::vector<std::pair<qsizetype, QString>> linked;
        for (qsizetype i = 0; i < m_count; ++i) {
            if (!m_moves[i])
                continue;
            QString real = linkedPath(i);
            if (!m_first[i].isDirectory())
                fileByRealPath.insert(real.isEmpty() ? m_paths[i] : real, i);
            if (!real.isEmpty())
                linked.emplace_back(i, std::move(real));
        }
        std::set<qsizetype> refused;
        for (const auto& [j, real] : linked) {
            // A file others go inside by their text.
            if (!m_first[j].isDirectory() && !moversInside(real).isEmpty())
                refused.insert(j);
            // A file this one goes inside.
            for (QStringView above = parentOf(real); above.size() > 1; above = parentOf(above)) {
                if (const qsizetype i = fileByRealPath.value(above.toString(), -1); i >= 0 && i != j)
                    refused.insert(i);
            }
        }
        for (const qsizetype i : refused) {
            if (m_moves[i])
                refuseBeforeClaims(i, Message::othersGoInside(String::lastPathComponent(m_paths[i])));
        }
        refuseWhatFollows();
    }

    // A folder above a mover moves before it, and the run moves the item
    // from where that folder took it: that path must fit the system's limit
    // too, not only the new one. Asked again where a folder stays or takes a
    // counter later: what it takes along is then elsewhere. Answers whether
    // a mover stayed.
    bool refuseWhereTheRunMovesFromTooLongAPath()
    {
        if (!m_anyFolderMoves)
            return false;
        indexArrivingFolders();
        bool anyStayed = false;
        // A folder that stays here no longer takes what is inside to its new
        // place: the folder above that moves takes it, maybe further.
        for (std::vector<qsizetype> found; !(found = moversTakenBeyondThePathLimit()).empty();) {
            for (const qsizetype i : found) {
                // One that stayed before it may have changed where a folder takes it.
                if (!m_moves[i] || !isTakenBeyondThePathLimit(i))
                    continue;
                // Before the claims its place is taken as they begin; once
                // they are made, what counted on its place or its arrival looks again.
                if (m_claiming < 0) {
                    refuseBeforeClaims(i, Message::pathTooLongWhereItsFolderTakesIt);
                    continue;
                }
                refuseMover(i, Message::pathTooLongWhereItsFolderTakesIt);
            }
            refuseWhatFollows();
            anyStayed = true;
        }
        m_aFolderArrivesElsewhere = false;
        return anyStayed;
    }

    // The movers whose path, where a folder above takes them first, is
    // beyond the system's limit. Only a folder that grows can make a path
    // longer, and it grows as the limit counts: in bytes, where a shorter
    // name of wider characters grows too, and with the counter it took.
    std::vector<qsizetype> moversTakenBeyondThePathLimit() const
    {
        qsizetype growth = 0;
        for (const qsizetype j : std::as_const(m_departingFolders)) {
            if (m_moves[j])
                growth = std::max(growth, bytesOnDisk(arrival(j)) - bytesOnDisk(m_first[j].source.fileInfo->fullPath));
        }
        std::vector<qsizetype> found;
        if (growth <= 0)
            return found;
        for (qsizetype i = 0; i < m_count; ++i) {
            // No character takes more than three bytes a UTF-16 unit, and
            // the move of a folder above adds at most `growth`.
            if (m_moves[i] && m_first[i].source.fileInfo->fullPath.size() * 3 + growth >= PATH_MAX && isTakenBeyondThePathLimit(i))
                found.push_back(i);
        }
        return found;
    }

    bool isTakenBeyondThePathLimit(qsizetype i) const
    {
        const QString& place = m_first[i].source.fileInfo->fullPath;
        const QString from = placeAfterTheRun(place);
        return from != place && bytesOnDisk(from) >= PATH_MAX;
    }

    // The length of a path as the system's limit counts it: in the bytes of
    // the file system's encoding.
    static qsizetype bytesOnDisk(QStringView path)
    {
        return String::isAscii(path) ? path.size() : path.toUtf8().size();
    }

    // Whether the item at `path`, inside the folder `folder` that moves,
    // moves on its own, or a folder between them does. Safe on many threads
    // once leaving() is made.
    bool leavesOnItsOwn(QStringView path, QStringView folder) const
    {
        for (; path.size() > folder.size(); path = parentOf(path)) {
            if (m_leavingPaths->contains(path.toString()))
                return true;
        }
        return false;
    }

    // Whether the item at `place` is a mover whose new path is `path`: one
    // that goes along with its folder.
    bool endsAt(const QString& place, const QString& path)
    {
        const qsizetype j = moverAt(place);
        return j >= 0 && m_paths[j] == path;
    }

    // The mover whose item is at `place`; -1 where none moves. The movers by
    // place are made the first time it is asked.
    qsizetype moverAt(const QString& place)
    {
        if (!m_moverByPlace) {
            m_moverByPlace.emplace();
            for (qsizetype i = 0; i < m_count; ++i) {
                if (m_moves[i])
                    m_moverByPlace->insert(m_first[i].source.fileInfo->fullPath, i);
            }
        }
        const qsizetype j = m_moverByPlace->value(place, -1);
        return j >= 0 && m_moves[j] ? j : -1;
    }

    // The folders that move, by their new path.
    void indexArrivingFolders()
    {
        // Made once: a folder that stays later is passed over where it is looked up.
        if (m_foldersIndexed || !m_anyFolderMoves)
            return;
        m_foldersIndexed = true;
        std::vector<qsizetype> folders;
        for (qsizetype i = 0; i < m_count; ++i) {
            if (m_moves[i] && m_isFolderMover[i]) {
                folders.push_back(i);
                // Mostly none arrives where new paths go inside, told by the keys of those folders.
                m_anyArrivesAboveANewPath = m_anyArrivesAboveANewPath || mayHaveNewPathsInside(m_pathKeys[i]);
            }
        }
        m_departingFolders.reserve(folders.size());
        for (const qsizetype i : folders) {
            if (!isRespelled(i))
                m_departingFolders.insert(qHash(QStringView(m_first[i].source.fileInfo->fullPath)), i);
            if (m_anyArrivesAboveANewPath)
                m_arrivingFolders.insert(qHash(QStringView(m_paths[i])), i);
        }
    }

    // The nearest folder above `place` that moves, taking the item there
    // along; -1 where none does.
    qsizetype carrierOf(const QString& place) const
    {
        if (m_departingFolders.isEmpty())
            return -1;
        for (QStringView above = parentOf(place); above.size() > 1; above = parentOf(above)) {
            for (auto it = m_departingFolders.constFind(qHash(above)); it != m_departingFolders.cend() && it.key() == qHash(above); ++it) {
                if (m_moves[*it] && m_first[*it].source.fileInfo->fullPath == above)
                    return *it;
            }
        }
        return -1;
    }

    // Where the item at `place` is after the run when it does not move on its
    // own: where the nearest folder above it that moves takes it.
    QString placeAfterTheRun(const QString& place) const
    {
        return placeCarriedBy(carrierOf(place), place);
    }

    // Where the folder mover `carrier` takes the item at `place`; its place where none does.
    QString placeCarriedBy(qsizetype carrier, const QString& place) const
    {
        if (carrier < 0)
            return place;
        const QString& from = m_first[carrier].source.fileInfo->fullPath;
        return m_paths[carrier] + m_first[carrier].transformed.uniqueSuffix + QStringView(place).sliced(from.size()).toString();
    }

    // Whether a folder above `path` leaves in the run, taking along what is there.
    bool isInsideDepartingFolder(const QString& path) const
    {
        return placeAfterTheRun(path) != path;
    }

    // The place of a file that stays, with its key, as the taken paths hold it.
    std::pair<QString, size_t> stayingPlace(qsizetype i) const
    {
        const QString& place = m_first[i].source.fileInfo->fullPath;
        QString after = placeAfterTheRun(place);
        if (after == place)
            return { place, m_placeKeys[i] };
        const size_t key = foldedPathHash(after);
        return { std::move(after), key };
    }

    // Whether the folder mover `i` arrives at `path`: its new path, or the
    // counted name it got instead.
    bool arrivesAt(qsizetype i, QStringView path) const
    {
        const QString& suffix = m_first[i].transformed.uniqueSuffix;
        return path.size() == m_paths[i].size() + suffix.size() && path.startsWith(m_paths[i]) && path.endsWith(suffix);
    }

    // The nearest folder of the run that arrives at `folder` or above it, and
    // the path inside it that `folder` is now; none where no folder arrives.
    // Of folders that want one path, the first in list order claims it: the
    // others take a counter.
    // `held`: the folder movers known not to arrive at their new paths.
    std::optional<std::pair<qsizetype, QString>> arrivingAbove(QStringView folder, const std::vector<char>* held = nullptr) const
    {
        for (QStringView above = folder; above.size() > 1; above = parentOf(above)) {
            qsizetype first = -1;
            for (auto it = m_arrivingFolders.constFind(qHash(above)); it != m_arrivingFolders.cend() && it.key() == qHash(above); ++it) {
                if (m_moves[*it] && arrivesAt(*it, above) && !(held && (*held)[*it]) && (first < 0 || *it < first))
                    first = *it;
            }
            if (first >= 0)
                return std::pair { first, m_first[first].source.fileInfo->fullPath + folder.sliced(above.size()).toString() };
        }
        return std::nullopt;
    }

    // The item that is no folder, brought by a folder of the run, where
    // `folder` or one above it would have to be; empty where there is none.
    QString broughtFileInTheWay(QStringView folder)
    {
        const auto arriving = arrivingAbove(folder);
        if (!arriving)
            return {};
        const QString& from = m_first[arriving->first].source.fileInfo->fullPath;
        const QString& now = arriving->second;
        for (qsizetype slash = now.indexOf(QLatin1Char('/'), from.size() + 1); ; slash = now.indexOf(QLatin1Char('/'), slash + 1)) {
            const QString part = slash < 0 ? now : now.left(slash);
            struct stat status {};
            if (::stat(QFile::encodeName(part).constData(), &status) != 0)
                return {};
            if (!S_ISDIR(status.st_mode))
                return leavesOnItsOwn(part, from) && !endsAt(part, m_paths[arriving->first] + part.mid(from.size())) ? QString() : part;
            if (slash < 0)
                return {};
        }
    }

    // The movers whose new path goes inside the place of `stayer`, a file that stays.
    QList<qsizetype> moversInStayersWay(qsizetype stayer)
    {
        if (m_first[stayer].isDirectory() || !mayHaveNewPathsInside(m_placeKeys[stayer]))
            return {};
        return moversInside(m_first[stayer].source.fileInfo->fullPath);
    }

    // Calls `ask(key)` for the key of each folder above the new paths of the
    // movers `from` picks, each folder once; stops at the first true answer.
    template <typename Pick, typename Ask>
    bool anyFolderAbove(const Pick& from, const Ask& ask) const
    {
        QSet<QStringView> asked;
        // The files of one folder mostly come one after another.
        QStringView last;
        for (qsizetype i = 0; i < m_count; ++i) {
            if (!m_moves[i] || !from(i))
                continue;
            QStringView above = FreePaths::folderOf(m_paths[i]);
            if (!last.isNull() && above == last)
                continue;
            last = above;
            // The folders above one that was asked were asked with it.
            while (above.size() > 1 && !asked.contains(above)) {
                asked.insert(above);
                if (ask(foldedPathHash(above)))
                    return true;
                above = above.first(std::max<qsizetype>(above.lastIndexOf(QLatin1Char('/')), 1));
            }
        }
        return false;
    }

    // Whether files may go inside each other's places, which no order of
    // moves may keep: a file goes inside the place of another that moves,
    // and that one goes inside a place a file leaves or a folder takes.
    bool mayGoInsideEachOther(const std::vector<size_t>& sortedPlaceKeys, const std::vector<size_t>& sortedTargetKeys) const
    {
        const auto isIn = [](const std::vector<size_t>& sorted, size_t key) { return std::binary_search(sorted.cbegin(), sorted.cend(), key); };
        // The folders above new paths that are some file's place: mostly none.
        std::vector<size_t> placesAbove;
        std::set_intersection(m_targetFolderKeys.cbegin(), m_targetFolderKeys.cend(), sortedPlaceKeys.cbegin(), sortedPlaceKeys.cend(),
            std::back_inserter(placesAbove));
        if (placesAbove.empty())
            return false;
        sortHashes(placesAbove);
        return anyFolderAbove([&](qsizetype i) { return isIn(placesAbove, m_placeKeys[i]); },
            [&](size_t key) { return isIn(sortedPlaceKeys, key) || isIn(sortedTargetKeys, key); });
    }

    // Step 2.
    void refuseWhatTheOrderForbids(const Meetings& meetings)
    {
        for (const RenameOrder::Refusal& refusal :
            RenameOrder::refusals(m_files, m_paths, m_moves, m_foldersThatStay, meetings.mayChain, meetings.mayNest)) {
            if (m_moves[refusal.position])
                refuseBeforeClaims(refusal.position, refusal.reason);
            else
                m_first[refusal.position].validation.insertError(refusal.reason);
        }
        refuseWhatFollows();
    }

    // Step 3. The disk is asked for every new path at once, in parallel; only
    // the numbered candidates of a clash are asked for one by one later.
    bool findPathsHeldOnDisk()
    {
        const FreePaths& freePaths = *m_listing;
        std::atomic<bool> anyFound = false;
        bool probed = forEachFile([&](qsizetype i, DiskAsker& asker) {
            m_heldOnDisk[i] = m_moves[i] && !freePaths.isSurelyFree(m_paths[i], asker.probe);
            if (m_heldOnDisk[i])
                anyFound = true;
        });
        m_anyHeld = anyFound;
        indexArrivingFolders();
        if (probed && m_anyHeld) {
            // What a folder that moves holds leaves with it: the files that
            // go into its place wait for it.
            const QSet<QString>& left = leaving();
            probed = forEachFile([&](qsizetype i, DiskAsker&) {
                m_heldOnDisk[i] = m_heldOnDisk[i] && isHeldOnDisk(m_first[i], m_paths[i], left, m_folding) && !isInsideDepartingFolder(m_paths[i]);
            });
        }
        // And it brings it along: a new path inside its new place may be taken by it.
        if (probed && m_anyArrivesAboveANewPath) {
            leaving();
            // A folder whose new path is held gets a counter or stays: it
            // brings nothing there. So the folders are asked first, then the
            // files, each past the folders found held before.
            std::atomic<bool> anyBrought = false;
            for (const bool folders : { true, false }) {
                const std::vector<char> heldBefore = m_heldOnDisk;
                probed = probed && forEachFile([&](qsizetype i, DiskAsker& asker) {
                    if (m_moves[i] && !m_heldOnDisk[i] && bool(m_isFolderMover[i]) == folders
                        && isBroughtThere(m_first[i], m_paths[i], asker.arriving, &heldBefore)) {
                        m_heldOnDisk[i] = true;
                        anyBrought = true;
                    }
                });
            }
            m_anyHeld = m_anyHeld || anyBrought;
        }
        return probed;
    }

    // Whether a folder of the run that arrives above `path` brings an item
    // there: one that is inside it now and does not leave it on its own, nor
    // is the file itself under another spelling where the folder folds case.
    // Before the claims, a folder mover `held` brings nothing.
    // Safe on many threads once leaving() is made.
    bool isBroughtThere(const File& file, const QString& path, ArrivingCache& cache, const std::vector<char>* held = nullptr)
    {
        if (!m_anyArrivesAboveANewPath)
            return false;
        // Files of one folder come one after another: asked once for them.
        const QStringView folder = FreePaths::folderOf(path);
        if (cache.folder.isNull() || folder != cache.folder) {
            cache.folder = folder.toString();
            cache.arriving = arrivingAbove(folder, held);
        }
        if (!cache.arriving)
            return false;
        const QString& arrivingFrom = m_first[cache.arriving->first].source.fileInfo->fullPath;
        const QString from = cache.arriving->second + path.sliced(folder.size());
        return from != file.source.fileInfo->fullPath && DiskMove::exists(from) && !leavesOnItsOwn(from, arrivingFrom)
            && !m_folding.areOneEntry(from, file.source.fileInfo->fullPath);
    }

    // The places the files that move leave: free for the others. Needed only
    // where something is found on disk.
    const QSet<QString>& leaving()
    {
        if (!m_leavingPaths) {
            m_leavingPaths.emplace();
            m_leavingPaths->reserve(m_count);
            for (qsizetype i = 0; i < m_count; ++i) {
                if (m_moves[i] && !isRespelled(i))
                    m_leavingPaths->insert(m_first[i].source.fileInfo->fullPath);
            }
        }
        return *m_leavingPaths;
    }

    // Whether the mover only changes the spelling of its entry, where the
    // folder folds case: it keeps its place, and what is inside a folder stays.
    bool isRespelled(qsizetype i)
    {
        return CaseFolding::areOtherSpellings(m_first[i].source.fileInfo->fullPath, m_paths[i])
            && m_folding.areOneEntry(m_first[i].source.fileInfo->fullPath, m_paths[i]);
    }

    // Step 4. The places of the files that stay are taken first; then each
    // mover in list order claims its new path.
    bool claimNewPaths()
    {
        m_taken.reserve(m_count);
        indexArrivingFolders();
        for (qsizetype i = 0; i < m_count; ++i) {
            if (m_moves[i])
                continue;
            if (m_departingFolders.isEmpty())
                m_taken.insert(m_first[i].source.fileInfo->fullPath, m_placeKeys[i]);
            else
                takeStayingPlace(i);
        }
        m_autoResolveDuplicates = Preference::boolFor(PreferenceKey::autoResolveDuplicates);
        for (qsizetype i = 0; i < m_count; ++i) {
            if (m_stop.stop_requested())
                return false;
            m_claiming = i;
            if (!m_moves[i])
                continue;
            if (!m_heldOnDisk[i] && m_taken.claim(m_paths[i], m_pathKeys[i])) {
                noteClaim(i);
                // Where it arrives is told now: what it takes along takes its place there.
                if (m_carried.contains(i)) {
                    m_carriersChanged.push_back(i);
                    settle();
                }
                continue;
            }
            resolve(i, !m_heldOnDisk[i] || m_taken.contains(m_paths[i], m_pathKeys[i]));
            settle();
        }
        return true;
    }

    // A file that stays takes its place after the run. Inside a folder that
    // moves, that is known once the folder's turn has told where it arrives,
    // under its new path or a counted name: until then it waits with it.
    // Answers the place it took now, with its key.
    std::optional<std::pair<QString, size_t>> takeStayingPlace(qsizetype s)
    {
        const QString& place = m_first[s].source.fileInfo->fullPath;
        const qsizetype carrier = carrierOf(place);
        if (carrier < 0) {
            m_taken.insert(place, m_placeKeys[s]);
            return std::pair { place, m_placeKeys[s] };
        }
        m_carried[carrier] << s;
        if (carrier > m_claiming)
            return std::nullopt;
        const QString after = placeCarriedBy(carrier, place);
        const size_t key = foldedPathHash(after);
        m_taken.insert(after, key);
        m_carriedTakenAt.insert(s, { after, key });
        return std::pair { after, key };
    }

    // Whether the file `s` that stays waits for the turn of the folder that takes it along.
    bool waitsForItsCarrier(qsizetype s) const
    {
        return carrierOf(m_first[s].source.fileInfo->fullPath) > m_claiming;
    }

    // The folder mover `k` arrives elsewhere now, or stays: what it takes
    // along leaves the places it took and takes those it has now, where a
    // mover that claimed one while the folder's arrival was open looks again.
    void moveWhatIsCarried(qsizetype k)
    {
        for (const qsizetype s : m_carried.take(k)) {
            if (const auto was = m_carriedTakenAt.constFind(s); was != m_carriedTakenAt.cend()) {
                m_taken.remove(was->first, was->second);
                m_carriedTakenAt.erase(was);
            }
            if (const auto took = takeStayingPlace(s))
                makeClaimantsLookAgain(s, took->first, took->second);
        }
    }

    // The movers that claimed `after`, the place of `s` after the run, look again.
    void makeClaimantsLookAgain(qsizetype s, const QString& after, size_t key)
    {
        noteClaimsSoFar(s);
        for (const QString& path : m_taken.entriesOf(after, key)) {
            const qsizetype c = m_claimedBy->value(path, -1);
            if (c < 0 || c == s || !m_moves[c])
                continue;
            m_claimedBy->remove(path);
            m_first[c].transformed.uniqueSuffix.clear();
            resolve(c, true);
        }
    }

    // From now on, which mover claimed which path is noted: the movers whose
    // turn came, but `except`, which may be one still to come.
    void noteClaimsSoFar(qsizetype except)
    {
        if (m_claimedBy)
            return;
        m_claimedBy.emplace();
        for (qsizetype j = 0; j <= m_claiming; ++j) {
            if (m_moves[j] && j != except)
                noteClaim(j);
        }
    }

    // Which mover claimed a path; kept once a file has stayed, whose place a
    // mover may have claimed while it was still leaving.
    void noteClaim(qsizetype i)
    {
        if (m_claimedBy)
            m_claimedBy->insert(m_taken.keptAs(m_first[i].transformed.transformedFullPath()), i);
    }

    // Gives a mover whose path is taken a counter, or makes it stay with the
    // error the run would stop at: `listed` when a file of the list took the path.
    void resolve(qsizetype i, bool listed)
    {
        File& file = m_first[i];
        std::optional<QString> suffix;
        if (m_autoResolveDuplicates) {
            const WantedPath wanted { m_paths[i], file.isDirectory() ? -1 : file.transformed.transformedExt.value().size(), m_pathKeys[i] };
            suffix = m_searches[wanted].findSuffix(file, m_taken, m_stop, [&](const QString& candidate) {
                return isCandidateHeldOnDisk(file, candidate) || isNewFolderOfTheRun(candidate, file.isDirectory());
            });
        }
        if (!suffix) {
            file.validation.insertError(listed ? Message::notUnique : Message::alreadyExists);
            stay(i);
            return;
        }
        // Its warning is written once all counters are settled, on all cores.
        file.transformed.uniqueSuffix = *suffix;
        noteClaim(i);
        if (m_isFolderMover[i])
            arriveUnderCounter(i);
        // The counter is part of the name on disk and counts towards its length.
        if (isNameTooLong(file) || isPathTooLong(file)) {
            file.validation.insertError(isNameTooLong(file) ? Message::tooLong : Message::pathTooLong);
            stay(i);
        }
    }

    // Whether movers of the run go inside `path`: the run makes a folder
    // there, which no file takes as its counted name. A folder may arrive
    // there and take them in, unless they spell it otherwise where the
    // folder folds case: the order of moves tells the two apart by their
    // text, while the disk holds them as one.
    bool isNewFolderOfTheRun(const QString& path, bool forAFolder)
    {
        if (!mayHaveNewPathsInside(foldedPathHash(path)))
            return false;
        const QList<qsizetype> inside = moversInside(path);
        return std::any_of(inside.cbegin(), inside.cend(), [&](qsizetype j) { return !forAFolder || !isInside(m_paths[j], path); });
    }

    // A counted name is looked up in the folder's listing first, where it was read.
    bool isCandidateHeldOnDisk(const File& file, const QString& candidate)
    {
        return (!m_listing->isSurelyFree(candidate, m_candidateProbe) && isHeldOnDisk(file, candidate, leaving(), m_folding)
                   && !isInsideDepartingFolder(candidate))
            || isBroughtThere(file, candidate, m_candidateArriving);
    }

    // A file that cannot go where it wants stays where it is, and its place
    // is taken: the run would refuse a mover that counts on it.
    void stay(qsizetype i)
    {
        noteClaimsSoFar(i);
        // Only a mover stays, with the error that made it stay.
        ++m_errorsFromTheList;
        m_moves[i] = false;
        const QString& place = m_first[i].source.fileInfo->fullPath;
        if (m_leavingPaths)
            m_leavingPaths->remove(place);
        // A folder that moves takes it along.
        takeStayingPlace(i);
        const QString after = placeAfterTheRun(place);
        m_stayed.push_back(i);
        if (m_isFolderMover[i]) {
            m_arrivalsChanged.push_back(m_paths[i]);
            m_aFolderArrivesElsewhere = true;
        }
        if (m_carried.contains(i))
            m_carriersChanged.push_back(i);
        // It arrives, with what it holds, where a folder above that moves takes it.
        if (after != place)
            m_arrivalsChanged.push_back(after);
    }

    // A mover gives up the claim noted for it, to look again.
    void noteUnclaimed(qsizetype i)
    {
        if (m_claimedBy)
            m_claimedBy->remove(m_taken.keptAs(m_first[i].transformed.transformedFullPath()));
    }

    // A mover refused after the claims: it gives up its claim and stays, and
    // those that counted on its move look again.
    void refuseMover(qsizetype i, const QString& reason)
    {
        noteUnclaimed(i);
        m_first[i].transformed.uniqueSuffix.clear();
        m_first[i].validation.insertError(reason);
        stay(i);
        settle();
    }

    // A mover that claimed the place of a file that stays looks again, and
    // one that goes inside that file's place stays too.
    void settle()
    {
        while (!m_stayed.empty() || !m_arrivalsChanged.empty() || !m_carriersChanged.empty()) {
            if (!m_arrivalsChanged.empty()) {
                const QString folder = m_arrivalsChanged.back();
                m_arrivalsChanged.pop_back();
                lookAgainInside(folder);
                continue;
            }
            if (!m_carriersChanged.empty()) {
                const qsizetype k = m_carriersChanged.back();
                m_carriersChanged.pop_back();
                moveWhatIsCarried(k);
                continue;
            }
            const qsizetype s = m_stayed.back();
            m_stayed.pop_back();
            for (const qsizetype j : moversInStayersWay(s)) {
                if (!m_moves[j])
                    continue;
                m_first[j].validation.insertError(Message::underAFile(String::lastPathComponent(m_first[s].source.fileInfo->fullPath)));
                m_first[j].transformed.uniqueSuffix.clear();
                stay(j);
            }
            for (const auto& [j, inTheWay] : filesInTheWayThatStayWith(s)) {
                m_first[j].validation.insertError(Message::underAFile(String::lastPathComponent(inTheWay)));
                m_first[j].transformed.uniqueSuffix.clear();
                stay(j);
            }
            // What it holds stays with it: a mover that counted on finding
            // its new path free there looks again, unless what is there is
            // its own entry under another spelling.
            if (m_first[s].isDirectory() && mayHaveNewPathsInside(m_placeKeys[s])) {
                for (const qsizetype j : moversInside(m_first[s].source.fileInfo->fullPath)) {
                    if (m_moves[j] && m_first[j].transformed.uniqueSuffix.isEmpty() && DiskMove::exists(m_paths[j])
                        && !m_folding.areOneEntry(m_first[j].source.fileInfo->fullPath, m_paths[j])) {
                        noteUnclaimed(j);
                        resolve(j, false);
                    }
                }
            }
            if (!waitsForItsCarrier(s)) {
                const auto [after, key] = stayingPlace(s);
                makeClaimantsLookAgain(s, after, key);
            }
        }
    }

    // The folder mover `i` got a counter: it does not arrive at its new path
    // but under the counted name, and brings what it holds there.
    void arriveUnderCounter(qsizetype i)
    {
        m_aFolderArrivesElsewhere = true;
        m_arrivalsChanged.push_back(m_paths[i]);
        if (m_carried.contains(i))
            m_carriersChanged.push_back(i);
        const QString counted = m_paths[i] + m_first[i].transformed.uniqueSuffix;
        if (!mayHaveNewPathsInside(foldedPathHash(counted)))
            return;
        m_mayMeetAnArrivalSpelledOtherwise = true;
        // No folder arrived where new paths go inside so far: none was indexed.
        m_anyArrivesAboveANewPath = true;
        m_arrivingFolders.insert(qHash(QStringView(counted)), i);
        m_arrivalsChanged.push_back(counted);
    }

    // A folder arrives at `folder` after all, or no longer does (it stays, or
    // takes a counter). What goes inside meets what arrives there now, or
    // what a folder further up brings; a file so brought stands where a
    // folder would have to be.
    void lookAgainInside(const QString& folder)
    {
        if (!m_anyArrivesAboveANewPath || !mayHaveNewPathsInside(foldedPathHash(folder)))
            return;
        leaving();
        // What arrives above a folder was asked before the change.
        m_candidateArriving = {};
        // The movers of one folder come one after another: asked once for them.
        QStringView last;
        QString inTheWay;
        for (const qsizetype j : moversInside(folder)) {
            if (!m_moves[j])
                continue;
            File& file = m_first[j];
            const QStringView itsFolder = FreePaths::folderOf(m_paths[j]);
            if (last.isNull() || itsFolder != last) {
                last = itsFolder;
                inTheWay = broughtFileInTheWay(itsFolder);
            }
            // Below its own place, where a folder above that moves takes it now.
            if (isInsideItself(m_paths[j], placeAfterTheRun(file.source.fileInfo->fullPath))) {
                if (j <= m_claiming)
                    noteUnclaimed(j);
                file.validation.insertError(Message::insideItself);
                file.transformed.uniqueSuffix.clear();
                stay(j);
                continue;
            }
            if (!inTheWay.isEmpty()) {
                if (j <= m_claiming)
                    noteUnclaimed(j);
                file.validation.insertError(Message::underAFile(String::lastPathComponent(inTheWay)));
                file.transformed.uniqueSuffix.clear();
                stay(j);
                continue;
            }
            // A mover whose turn is still to come finds its path held then.
            if (j > m_claiming) {
                m_heldOnDisk[j] = isCandidateHeldOnDisk(file, m_paths[j]);
                continue;
            }
            if (isCandidateHeldOnDisk(file, file.transformed.transformedFullPath())) {
                noteUnclaimed(j);
                file.transformed.uniqueSuffix.clear();
                resolve(j, false);
            }
        }
    }

    // Step 5. A counted file says so: its own message, its own set, made on all cores.
    void addCounterWarnings()
    {
        forEachChunkConcurrently(m_count, WARNING_CHUNK_SIZE, [&] {
            return [&](qsizetype begin, qsizetype end) {
                for (qsizetype i = begin; i < end; ++i) {
                    if (const QString& suffix = m_first[i].transformed.uniqueSuffix; !suffix.isEmpty()) {
                        m_first[i].validation.insertWarning(Message::suffixAdded(suffix));
                        // A counter can bring a new name back to the old one.
                        m_inPlace[i] = isInPlace(m_first[i]);
                    }
                }
                return true;
            };
        });
    }

    // Counted as the check goes, not in a pass of their own: the files with
    // errors after each file's own rules, the movers that then stay with an
    // error, and the movers already where their new path says.
    FileValidationResult counts() const
    {
        FileValidationResult result;
        result.totalCount = m_count;
        result.errorCount = m_errorsOfTheirOwn + m_errorsFromTheList;
        for (qsizetype i = 0; i < m_count; ++i)
            result.renameCount += m_moves[i] && !m_inPlace[i];
        return result;
    }

    const qsizetype m_count;
    File* const m_first;
    const QList<File>& m_files;
    const std::stop_token m_stop;
    std::optional<DirectoryRoots> m_roots;
    // How many new paths each folder receives, read while the files are.
    std::optional<FreePaths> m_listing;

    // By position in the list.
    std::vector<char> m_moves;
    std::vector<QString> m_paths; // the new full path of a mover
    std::vector<char> m_inPlace;
    std::vector<size_t> m_pathKeys;
    std::vector<size_t> m_placeKeys;
    std::vector<char> m_heldOnDisk;

    std::atomic<qint64> m_errorsOfTheirOwn = 0;
    qint64 m_errorsFromTheList = 0;
    bool m_anyHeld = false;

    CaseFolding m_folding;
    std::optional<QSet<QString>> m_leavingPaths;
    // The folders of the new paths found through a link, as each file was read.
    SharedTargetFolders m_sharedFolders;
    TakenPaths m_taken;
    bool m_autoResolveDuplicates = true;
    // The searches by wanted path, shared by the files that want it.
    QHash<WantedPath, CounterSearch> m_searches;
    FreePaths::Probe m_candidateProbe;
    ArrivingCache m_candidateArriving;
    std::optional<QHash<QString, qsizetype>> m_claimedBy;
    std::vector<qsizetype> m_stayed;
    // Where what arrives changed in the claims: a folder stays, or takes a counter.
    std::vector<QString> m_arrivalsChanged;
    // The files that stay inside each folder that moves, by that folder, and
    // the place each took once the folder's turn came.
    QHash<qsizetype, QList<qsizetype>> m_carried;
    QHash<qsizetype, std::pair<QString, size_t>> m_carriedTakenAt;
    // The folders that arrive elsewhere now, or stay, with files they take along.
    std::vector<qsizetype> m_carriersChanged;
    // The mover whose turn it is to claim its new path.
    qsizetype m_claiming = -1;
    std::vector<qsizetype> m_refusedBeforeClaims;
    std::optional<QHash<QString, qsizetype>> m_moverByPlace;

    // The folders that move, by the hash of their new path.
    QMultiHash<size_t, qsizetype> m_arrivingFolders;
    // The same by the hash of their place.
    QMultiHash<size_t, qsizetype> m_departingFolders;
    // Whether a folder may arrive where new paths go inside.
    bool m_anyArrivesAboveANewPath = false;
    // Whether a new path may go through another spelling of where a folder
    // arrives, which the claims tell: one met the new path of a folder, or a
    // folder took a counter.
    bool m_mayMeetAnArrivalSpelledOtherwise = false;
    bool m_foldersIndexed = false;
    // Whether a folder of the run stayed or took a counter since the path
    // limit was asked: what it takes along is elsewhere now.
    bool m_aFolderArrivesElsewhere = false;
    // Where an item that is no folder stands where a mover's folders would be, by mover.
    QHash<qsizetype, QString> m_filesInTheWay;
    std::mutex m_filesInTheWayMutex;
    // The folders of new paths spelled otherwise than where a folder of the
    // run arrives, with where those folders are before the run.
    QHash<QString, QStringList> m_arrivalsSpelledOtherwise;
    // Whether a folder of the new paths folds case.
    bool m_anyNewFolderFoldsCase = false;
    // The movers whose new folders the disk spells otherwise.
    std::vector<qsizetype> m_respelled;
    std::mutex m_respelledMutex;
    // The places of the listed folders that move, gathered at the first respelling.
    QSet<QString> m_listedFolders;
    std::once_flag m_listedFoldersOnce;
    // The keys of the folders new paths go into, and of those above them, sorted.
    std::vector<size_t> m_targetFolderKeys;
    // The movers by the folder their new path goes into, and those folders by
    // each folder they are in, themselves included.
    std::optional<QHash<QString, QList<qsizetype>>> m_moversByFolder;
    // The movers that are folders, as each file was read.
    std::vector<char> m_isFolderMover = std::vector<char>(m_count);
    std::atomic<bool> m_anyFolderMoves = false;
    // The folders that may not move where they are, and why; by position.
    QList<RenameOrder::Refusal> m_foldersThatStay;
    QSet<qsizetype> m_staysInPlace;
    // Whether a new path or a place is not in canonical composition, as read:
    // two composed spellings that are canonically one are the same bytes.
    std::atomic<bool> m_anyNotComposed = false;
    // By the folded spelling of the folder: its spelling and a folder under it.
    QHash<QString, QList<std::pair<QString, QString>>> m_foldersUnder;
};

} // namespace

FileValidationResult validateUniquenessInterruptable(QList<File>& files, std::stop_token stop, EachFile eachFile)
{
    return UniquenessCheck(files, std::move(stop), eachFile).run();
}

} // namespace FileValidationUtil
