// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Renamable.h"

#include "core/Preference.h"
#include "core/String+path.h"
#include "engine/CaseFolding.h"
#include "engine/DiskMove.h"
#include "engine/FileRenameError.h"
#include "engine/FileSystemKind.h"
#include "files/FileManager.h"
#include "files/FileManagerError.h"
#include "platform/Log.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace Renamable {

namespace {

constexpr int MAX_COUNTER = 999;

void reportStranded(const Options& options, const QString& wasAt, const QString& nowAt)
{
    const QString report = QStringLiteral("\"%1\" could not go back and is now \"%2\".")
                               .arg(String::lastPathComponent(wasAt), String::lastPathComponent(nowAt));
    Log::error(Log::Category::process, "rename: %{public}s", report);
    if (options.strandedReports)
        options.strandedReports->append(report);
}

// The listed item is away from `source` at `away` for a step that did not
// happen: it goes back. When it cannot, its record follows it and the rename
// stops there, reported, so that nothing else is moved in its name.
void moveBack(File& file, const QString& away, const QString& source, const Options& options)
{
    if (const int result = DiskMove::moveNoReplace(away, source); result != 0) {
        reportStranded(options, source, away);
        file.applyRename(away);
        throw FileManagerError(result, source, QStringLiteral("move back"));
    }
}

// Throws the reason why the listed item did not leave `source`.
[[noreturn]] void throwNotMoved(const File& file, int result, const QString& target)
{
    if (result == ENOENT) {
        // Asked of the file system itself: through FUSE a lookup may still
        // find the listed name after it moved away.
        struct statx status {};
        if (DiskMove::calls().lookAfresh(file.source.fileInfo->fullPath, status) == ENOENT)
            throw FileRenameError::sourceDoesNotExist(file.source.fileInfo->url());
        checkSource(file);
    }
    throw FileManagerError(result, target, QStringLiteral("move"));
}

bool respelledOnACard(File& file, const QString& source, const QString& target, const Options& options);

// Two spellings of one item: only a file system that folds case gives them one
// inode without two entries. The item goes through a temporary name, since a
// move onto itself would change nothing. Answers false, with the item back in
// place, when the new spelling turns out to be an entry of its own (a hard
// link); throws when the item could not be moved.
bool renameInPlace(File& file, const QString& source, const QString& target, const Options& options)
{
    if (respelledOnACard(file, source, target, options))
        return true;
    const ParkedItem parked = park(file, source);
    if (!parked.at)
        throw FileManagerError::fromErrno(source, QStringLiteral("move"));
    if (!parked.isListed) {
        // Another item took the listed one's place just before the park.
        if (DiskMove::moveNoReplace(*parked.at, source) != 0)
            reportStranded(options, source, *parked.at);
        checkSource(file);
        throw FileRenameError::sourceReplaced(file.source.fileInfo->url());
    }
    // Only the move can tell whether the new spelling is free now: a lookup
    // may still answer from before the park (FUSE keeps found names a while).
    if (const int result = moveListedItem(file, *parked.at, target, options); result != 0) {
        moveBack(file, *parked.at, source, options);
        if (result == EEXIST)
            return false;
        throw FileManagerError(result, target, QStringLiteral("move"));
    }
    return true;
}

// Moves to `candidate` unless something is there; throws on any other failure.
bool tryMove(File& file, const QString& source, const QString& candidate, const Options& options)
{
    if (DiskMove::exists(candidate))
        return false;
    const int result = moveListedItem(file, source, candidate, options);
    if (result == EEXIST)
        return false;
    if (result != 0)
        throwNotMoved(file, result, candidate);
    return true;
}

// The target was taken when the move was tried: a second spelling of the
// item itself, or else a counted name. Answers the path the item was moved to.
QString moveBesideTakenTarget(File& file, const QString& source, const QString& target, const Options& options)
{
    // Only another spelling of its own name can be the item itself: one inode
    // on disk, or, since some folding file systems give each spelling its own
    // inode, a folder that says the two names are one entry. A hard link
    // under another name is an item of its own: no park is tried for it.
    std::optional<CaseFolding> asked;
    const auto areOneEntry = [&] { return (options.caseFolding ? *options.caseFolding : asked.emplace()).areOneEntry(source, target); };
    const bool itself = CaseFolding::areOtherSpellings(source, target) && (DiskMove::isSameItem(source, target) || areOneEntry());
    if (itself && renameInPlace(file, source, target, options))
        return target;
    const FileRenameError taken = FileRenameError::targetAlreadyExists(QUrl::fromLocalFile(target));
    if (!Preference::boolFor(PreferenceKey::autoResolveDuplicates))
        throw taken;
    for (int counter = 2; counter <= MAX_COUNTER; ++counter) {
        const QString candidate = DiskMove::countedPath(target, file.isDirectory(), counter);
        if (tryMove(file, source, candidate, options))
            return candidate;
    }
    throw taken;
}

// The path of the listed item, as the listing read it.
const QString& sourcePathOf(const File& file)
{
    return file.source.fileInfo->fullPath;
}

// The folder part of a path, without building it.
QStringView folderOf(const QString& path)
{
    return QStringView(path).left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
}

// Whether the entry at `info`'s place is still the one that was listed; an
// entry listed without its identity only has to be there.
bool isListed(const ExtendedFileInfo& info, const std::optional<DiskMove::Identity>& found)
{
    if (!found)
        return false;
    if (!info.device || !info.inode)
        return true;
    if (found->device != *info.device || found->inode != *info.inode)
        return false;
    return !info.creationDate || !found->birthMilliseconds
        || info.creationDate->toMSecsSinceEpoch() == *found->birthMilliseconds;
}

// How the item a look found stands to the listed one.
enum class Match {
    no,
    yes,
    // All but the modification time.
    butItsTime,
};

// Whether the item found is of the listed kind: a link for a link, and for a
// folder listed through a link the user named (under the link's number); a
// folder for any other folder. A link is never followed: one put where a
// folder was listed may lead to a folder too, and a relative link that moved
// leads elsewhere from its new place.
bool isOfListedKind(const ExtendedFileInfo& info, const struct statx& status)
{
    if (info.isSymbolicLink || info.openedThroughLink)
        return S_ISLNK(status.stx_mode);
    if (info.isDirectory)
        return S_ISDIR(status.stx_mode);
    return !S_ISDIR(status.stx_mode);
}

// Whether identities may tell no more than a name or a path, so that the
// file system itself is asked.
bool numbersNamesOnly(DiskMove::Numbering numbering)
{
    return numbering == DiskMove::Numbering::names || numbering == DiskMove::Numbering::paths;
}

// Whether the entry at `path` is still the one `info` lists, where
// identities tell what `numbering` says. Where they may only tell a name,
// the file system itself is asked, and the item must be of the listed kind,
// a file also have the size and modification time it was listed with: a
// driver that serves paths acts on whatever the name leads to now. A new file
// of the same size and time under that name cannot be told from the listed
// one there. Where the number is made from the path, it tells only that
// something is there. `status` receives what the file system answered.
Match matchAt(const ExtendedFileInfo& info, const QString& path, DiskMove::Numbering numbering, struct statx& status)
{
    if (!numbersNamesOnly(numbering))
        return isListed(info, DiskMove::identity(path)) ? Match::yes : Match::no;
    const std::optional<DiskMove::Identity> found = DiskMove::identityAfresh(path, status);
    if (!(numbering == DiskMove::Numbering::paths ? found.has_value() : isListed(info, found)) || !isOfListedKind(info, status))
        return Match::no;
    if (info.isDirectory)
        return Match::yes;
    if (info.fileSize && *info.fileSize != qint64(status.stx_size))
        return Match::no;
    const qint64 modified = status.stx_mtime.tv_sec * 1000 + status.stx_mtime.tv_nsec / 1000000;
    const bool sameTime = !info.modificationDate || !(status.stx_mask & STATX_MTIME) || info.modificationDate->toMSecsSinceEpoch() == modified;
    return sameTime ? Match::yes : Match::butItsTime;
}

bool isListedAt(const ExtendedFileInfo& info, const QString& path, DiskMove::Numbering numbering)
{
    struct statx status {};
    return matchAt(info, path, numbering, status) == Match::yes;
}

// The listed item of a file through one move of it. Where the move may copy
// it up to another layer (an overlay), the item is held open across the move
// and known afterwards by what the descriptor shows: a copy-up gives it a new
// device, inode and birth time, while another item put in its place is never
// the one held.
class ItemInMove {
public:
    ItemInMove(const File& file, const QString& from)
        : m_numbering(DiskMove::numberingIn(folderOf(from)))
    {
        if (m_numbering != DiskMove::Numbering::itemsCopiedUp)
            return;
        m_held.emplace(from);
        const std::optional<DiskMove::Identity> held = m_held->identity();
        // Nothing to hold (gone, or no descriptor to be had): the plain check decides.
        if (!held)
            m_held.reset();
        else
            m_heldIsListed = isListed(*file.source.fileInfo, held);
    }

    // Whether the listed item is at `path` now; the record takes the
    // identity a copy-up gave it. After a move that let the disk date the
    // file itself (`datedByTheDisk`), its time tells nothing: the file is
    // given its own time back, and where the disk keeps none, the record
    // takes the new one.
    bool isAt(File& file, const QString& path, bool datedByTheDisk = false) const
    {
        if (!m_held) {
            struct statx status {};
            const Match match = matchAt(*file.source.fileInfo, path, m_numbering, status);
            if (match == Match::butItsTime && datedByTheDisk) {
                const qint64 listed = file.source.fileInfo->modificationDate->toMSecsSinceEpoch();
                const qint64 millisecond = (listed % 1000 + 1000) % 1000; // of a time before 1970 too
                const std::optional<struct timespec> given
                    = DiskMove::giveTimeBack(path, { (listed - millisecond) / 1000, millisecond * 1000000 });
                const struct timespec now = given.value_or(timespec { status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec });
                const qint64 nowMilliseconds = now.tv_sec * 1000 + now.tv_nsec / 1000000;
                if (nowMilliseconds != listed)
                    file.source.fileInfo.edit().modificationDate = QDateTime::fromMSecsSinceEpoch(nowMilliseconds, Qt::UTC);
                return true;
            }
            return match == Match::yes;
        }
        const std::optional<DiskMove::Identity> now = m_held->identity();
        if (!m_heldIsListed || !now || DiskMove::identity(path) != now)
            return false;
        takeIdentity(file, *now);
        return true;
    }

    // Whether the source is asked before the move too. Where identities may
    // only tell names, an item the move took in the listed one's name would
    // go back under the listed spelling, not under its own.
    bool asksFirst() const { return numbersNamesOnly(m_numbering); }

private:
    static void takeIdentity(File& file, const DiskMove::Identity& identity)
    {
        const ExtendedFileInfo& info = *file.source.fileInfo;
        const bool sameBirth = info.creationDate && identity.birthMilliseconds
            && info.creationDate->toMSecsSinceEpoch() == *identity.birthMilliseconds;
        if (info.device == identity.device && info.inode == identity.inode && sameBirth)
            return;
        ExtendedFileInfo& record = file.source.fileInfo.edit();
        record.device = identity.device;
        record.inode = identity.inode;
        if (identity.birthMilliseconds)
            record.creationDate = QDateTime::fromMSecsSinceEpoch(*identity.birthMilliseconds, Qt::UTC);
        else
            record.creationDate = std::nullopt;
    }

    DiskMove::Numbering m_numbering;
    std::optional<DiskMove::HeldItem> m_held;
    bool m_heldIsListed = false;
};

// The folders made for a target. Unless kept, they are removed again when
// the item did not get there: innermost first, each only while empty.
class FoldersForTarget {
public:
    FoldersForTarget(const QString& target, const Options& options)
        : m_options(options)
        , m_target(target)
    {
        add(DiskMove::createDirectories(String::stringByDeletingLastPathComponent(target)));
    }
    ~FoldersForTarget()
    {
        for (auto it = m_made.crbegin(); it != m_made.crend(); ++it) {
            if (::rmdir(QFile::encodeName(*it).constData()) != 0)
                break;
            if (m_options.createdFolders)
                m_options.createdFolders->remove(*it);
        }
    }
    FoldersForTarget(const FoldersForTarget&) = delete;
    FoldersForTarget& operator=(const FoldersForTarget&) = delete;

    void keep() { m_made.clear(); }

    // For a move that found the target's folder missing: answers whether a
    // folder was made now, so that the move is worth one more try.
    bool makeAgain()
    {
        const QStringList made = DiskMove::createDirectoriesAgain(String::stringByDeletingLastPathComponent(m_target));
        add(made);
        return !made.isEmpty();
    }

private:
    void add(const QStringList& made)
    {
        m_made << made;
        if (m_options.createdFolders) {
            for (const QString& folder : made)
                m_options.createdFolders->insert(folder);
        }
    }

    const Options& m_options;
    const QString m_target;
    QStringList m_made;
};

} // namespace

QString targetPath(const File& file)
{
    return file.transformed.transformedFullPath();
}

void checkSource(const File& file)
{
    const QString& source = sourcePathOf(file);
    const DiskMove::Numbering numbering = DiskMove::numberingIn(folderOf(source));
    if (isListedAt(*file.source.fileInfo, source, numbering))
        return;
    struct statx status {};
    const bool found = numbersNamesOnly(numbering) ? DiskMove::identityAfresh(source, status).has_value() : DiskMove::exists(source);
    if (!found) {
        if (errno != ENOENT && errno != ENOTDIR)
            throw FileManagerError::fromErrno(source, QStringLiteral("move"));
        throw FileRenameError::sourceDoesNotExist(file.source.fileInfo->url());
    }
    throw FileRenameError::sourceReplaced(file.source.fileInfo->url());
}

bool isListedItemInPlace(const File& file)
{
    return isListedItemAt(file, sourcePathOf(file));
}

bool isListedItemAt(const File& file, const QString& path)
{
    return isListedAt(*file.source.fileInfo, path, DiskMove::numberingIn(folderOf(path)));
}

ParkedItem park(File& file, const QString& from)
{
    const ItemInMove item(file, from);
    bool datedByTheDisk = false;
    ParkedItem parked { DiskMove::park(from, file.isDirectory(), &datedByTheDisk), false };
    parked.isListed = parked.at && item.isAt(file, *parked.at, datedByTheDisk);
    return parked;
}

int moveListedItem(File& file, const QString& from, const QString& to, const Options& options)
{
    const ItemInMove item(file, from);
    if (item.asksFirst() && !item.isAt(file, from))
        return ENOENT;
    bool datedByTheDisk = false;
    if (const int result = DiskMove::moveNoReplace(from, to, &datedByTheDisk); result != 0)
        return result;
    if (item.isAt(file, to, datedByTheDisk))
        return 0;
    // Another item had taken the listed one's place. One that cannot go back
    // is reported where it is; either way the listed item did not move, and
    // the failed move back is never taken for a taken target.
    if (DiskMove::moveNoReplace(to, from) != 0)
        reportStranded(options, from, to);
    return ENOENT;
}

namespace {

// A card (exFAT, FAT) served through FUSE holds one entry under every
// spelling of a name, and its program renames it in place. A park would not
// do there: where one FUSE program shows a folder of another (bindfs over
// the card), the parked item's old spellings are still found through the
// program below for a while, and every move onto them is refused as taken.
// Answers false, with nothing moved, where this is no such card or the move
// failed; throws where another item had taken the listed one's place.
bool respelledOnACard(File& file, const QString& source, const QString& target, const Options& options)
{
    if (DiskMove::numberingIn(folderOf(source)) != DiskMove::Numbering::names)
        return false;
    const QString kind = FileSystemKind::of(folderOf(source).toString());
    if (kind != QLatin1String("exfat") && kind != QLatin1String("vfat"))
        return false;
    const ItemInMove item(file, source);
    if (!item.isAt(file, source) || DiskMove::respell(source, target) != 0)
        return false;
    if (item.isAt(file, target))
        return true;
    if (DiskMove::respell(target, source) != 0)
        reportStranded(options, source, target);
    checkSource(file);
    throw FileRenameError::sourceReplaced(file.source.fileInfo->url());
}

// What follows a move on disk: the links that led to the item, the folder it left.
QStringList followMove(const File& file, const QString& source, const QString& used, const Options& options)
{
    QStringList warnings;
    for (const ExtendedFileInfo& alias : std::as_const(file.source.aliasFileInfo)) {
        if (!alias.isSymbolicLink)
            continue;
        try {
            // Only the link that was listed is re-pointed, never what took its place.
            if (!isListed(alias, DiskMove::identity(alias.fullPath)))
                throw FileManagerError(ENOENT, alias.fullPath, QStringLiteral("find the listed symbolic link"));
            FileManager::updateSymbolicLink(alias.url(), QUrl::fromLocalFile(used));
        } catch (const FileManagerError& error) {
            warnings << QStringLiteral("Renamed, but the symbolic link could not be updated: %1").arg(error.message());
            break;
        }
    }
    // Only an item that left its folder can have emptied it.
    if (folderOf(used) != folderOf(source)) {
        FileManager::EmptiedFolderRemoval removal { options.keepFolder, DiskMove::calls().onlyIgnoredNames };
        const QString oldFolder = String::stringByDeletingLastPathComponent(source);
        if (const auto error = FileManager::removeDirectoryIfEmpty(oldFolder, options.roots, removal))
            warnings << QStringLiteral("Renamed, but the emptied folder could not be removed: %1").arg(error->message());
    }
    return warnings;
}

} // namespace

QStringList finishMove(File& file, const QString& source, const QString& used, const Options& options)
{
    QStringList warnings = followMove(file, source, used, options);
    recordMove(file, used, warnings);
    return warnings;
}

void recordMove(File& file, const QString& used, const QStringList& warnings)
{
    file.applyRename(used);
    for (const QString& warning : warnings)
        file.validation.insertWarning(warning);
}

std::optional<QStringList> renameIfFree(File& file, const QString& target, const Options& options, RecordUpdate update)
{
    const QString& source = sourcePathOf(file);
    // The source's own folder exists: only another one may have to be made.
    const bool sameFolder = folderOf(target) == folderOf(source);
    // Within its folder the move is its own check: what moved is looked at,
    // and another item goes back. A look before it cannot close that gap and
    // costs a call per file. Where folders are to be made, the source is
    // looked at first, so that nothing is created for an item that is gone.
    if (!sameFolder || source == target)
        checkSource(file);
    if (!sameFolder && options.checkTargetFolder)
        options.checkTargetFolder(file, target);
    std::optional<FoldersForTarget> folders;
    if (!sameFolder)
        folders.emplace(target, options);
    if (source != target) {
        // The move itself tells whether the target is taken.
        int result = moveListedItem(file, source, target, options);
        // A lookup through FUSE may still find a folder the run moved away
        // under another spelling, so none was made: a creation looks again.
        if (result == ENOENT && folders && folders->makeAgain())
            result = moveListedItem(file, source, target, options);
        if (result == EEXIST) {
            if (folders)
                folders->keep();
            // The ways around a taken target start from the listed item.
            checkSource(file);
            return std::nullopt;
        }
        if (result != 0)
            throwNotMoved(file, result, target);
    }
    if (folders)
        folders->keep();
    // The item is moved: what fails from here on is a warning, not a failure.
    if (update == RecordUpdate::byCaller)
        return followMove(file, source, target, options);
    // `source` belongs to the record, which the move rewrites.
    return finishMove(file, QString(source), target, options);
}

QStringList rename(File& file, const QString& target, const Options& options)
{
    if (std::optional<QStringList> warnings = renameIfFree(file, target, options))
        return *warnings;
    const QString source = sourcePathOf(file);
    const QString used = moveBesideTakenTarget(file, source, target, options);
    QStringList warnings = finishMove(file, source, used, options);
    if (used != target) {
        const QString counted = QStringLiteral("\"%1\" was taken on disk: renamed to \"%2\" instead.")
                                    .arg(String::lastPathComponent(target), String::lastPathComponent(used));
        file.validation.insertWarning(counted);
        warnings.prepend(counted);
    }
    return warnings;
}

QStringList rename(File& file, const Options& options)
{
    return rename(file, targetPath(file), options);
}

std::optional<QStringList> exchange(File& first, File& second, const Options& options)
{
    checkSource(first);
    if (!isListedItemInPlace(second))
        return std::nullopt;
    // Copies: the records follow the swap.
    const QString firstSource = sourcePathOf(first);
    const QString secondSource = sourcePathOf(second);
    const ItemInMove firstItem(first, firstSource);
    const ItemInMove secondItem(second, secondSource);
    if (const int result = DiskMove::exchange(firstSource, secondSource); result == EINVAL)
        return std::nullopt;
    else if (result != 0)
        throw FileManagerError(result, firstSource, QStringLiteral("swap with \"%1\"").arg(secondSource));
    // Another item may have taken either place just before the swap: then
    // the swap is undone.
    const bool firstSwapped = firstItem.isAt(first, secondSource);
    if (!firstSwapped || !secondItem.isAt(second, firstSource)) {
        if (const int back = DiskMove::exchange(firstSource, secondSource); back != 0) {
            reportStranded(options, firstSource, secondSource);
            reportStranded(options, secondSource, firstSource);
            throw FileManagerError(back, firstSource, QStringLiteral("swap back with \"%1\"").arg(secondSource));
        }
        if (!firstSwapped)
            throw FileRenameError::sourceReplaced(first.source.fileInfo->url());
        return std::nullopt;
    }
    QStringList warnings = finishMove(first, firstSource, secondSource, options);
    warnings << finishMove(second, secondSource, firstSource, options);
    return warnings;
}

} // namespace Renamable
