// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderReach.h"

#include "engine/CaseFolding.h"
#include "files/ExtendedFileInfo.h"

#include <QFile>
#include <QHashFunctions>
#include <QStringList>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace {

// One table of lookups serves every FolderReach: built from the system on first use, replaced in
// part by a ScopedLookups, which puts the saved copy back when it ends.
FolderReach::Lookups& installed()
{
    static FolderReach::Lookups current = FolderReach::systemLookups();
    return current;
}

// The folder a path is in ("/" for an item in "/").
QStringView parentOf(QStringView path)
{
    // The last slash marks the parent; at least one character is kept, so "/a" gives "/", and "/"
    // gives "/" itself, which is why the upward walks below stop on size rather than on the parent
    // changing.
    return path.first(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
}

// Compares whole components: "/a/b" is inside "/a", but "/ab" is not, because the character after
// the prefix must be a slash.
bool isAtOrInside(QStringView path, QStringView folder)
{
    return path.startsWith(folder) && (path.size() == folder.size() || path.at(folder.size()) == QLatin1Char('/'));
}

} // namespace

size_t qHash(const FolderReach::Identity& identity, size_t seed)
{
    return qHashMulti(seed, identity.device, identity.inode, identity.place);
}

// These are the keys addFolder files a folder under: with a place, one by device and inode with no
// place, and one by device and place with inode 0.
QList<FolderReach::Identity> FolderReach::Identity::keys() const
{
    if (place.isEmpty())
        return { *this };
    return { Identity { device, inode, {} }, Identity { device, 0, place } };
}

// A zero inode or an empty place never matches, so two identities agree only on a number or a
// place that one of them really holds.
bool FolderReach::Identity::isSameFolderAs(const Identity& other) const
{
    return device == other.device && ((inode != 0 && inode == other.inode) || (!place.isEmpty() && place == other.place));
}

FolderReach::FolderReach(CaseFolding* folding)
    : m_folding(folding)
{
}

// A CaseFolding passed to the constructor is borrowed; without one, an own instance is made on
// first use and kept for later calls.
CaseFolding& FolderReach::folding()
{
    if (m_folding)
        return *m_folding;
    if (!m_ownFolding)
        m_ownFolding = std::make_shared<CaseFolding>();
    return *m_ownFolding;
}

FolderReach::Lookups FolderReach::systemLookups()
{
    Lookups lookups;
    // The device number is rebuilt from statx's major and minor parts; any failure, such as a
    // missing path, gives no identity.
    lookups.identity = [](const QString& path) -> std::optional<Identity> {
        struct statx status {};
        if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO, &status) != 0)
            return std::nullopt;
        return Identity { static_cast<quint64>(makedev(status.stx_dev_major, status.stx_dev_minor)), status.stx_ino };
    };
    lookups.resolved = [](const QString& path) -> std::optional<QString> {
        // realpath allocates the buffer when given nullptr, so it is decoded first and then
        // released with free.
        char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
        if (!real)
            return std::nullopt;
        QString found = QFile::decodeName(real);
        std::free(real);
        return found;
    };
    lookups.numbersSpellings = [](const QString& path) {
        struct statfs fileSystem {};
        // True only when statfs succeeds and reports a FUSE file system; a failed call counts as
        // false.
        return ::statfs(QFile::encodeName(path).constData(), &fileSystem) == 0 && fileSystem.f_type == FUSE_SUPER_MAGIC;
    };
    return lookups;
}

// Only the lookups the replacement sets are swapped in; the others stay as they were, and the
// whole previous table is copied first so the destructor can restore it.
FolderReach::ScopedLookups::ScopedLookups(Lookups replacement)
    : m_previous(installed())
{
    Lookups& current = installed();
    if (replacement.identity)
        current.identity = std::move(replacement.identity);
    if (replacement.resolved)
        current.resolved = std::move(replacement.resolved);
    if (replacement.numbersSpellings)
        current.numbersSpellings = std::move(replacement.numbersSpellings);
}

FolderReach::ScopedLookups::~ScopedLookups()
{
    installed() = m_previous;
}

// Not cached, unlike identityOf: each call asks the installed lookup afresh.
std::optional<FolderReach::Identity> FolderReach::identityAt(const QString& path)
{
    return installed().identity(path);
}

void FolderReach::addFolder(qsizetype key, const Identity& identity)
{
    // The inode key is always filed; the place key is added only for a folder with a place, and
    // m_placedFolders remembers it so folderMoved can refile that key when the place changes.
    m_folders.insert({ identity.device, identity.inode, {} }, key);
    if (!identity.place.isEmpty()) {
        m_folders.insert({ identity.device, 0, identity.place }, key);
        m_placedFolders.insert(key, identity);
    }
}

// Every placed folder now at or inside the moved folder gets its place recomputed from its current
// path, as given by placeOf.
void FolderReach::folderMoved(const QString& folder, const std::function<QString(qsizetype key)>& placeOf)
{
    for (auto it = m_placedFolders.begin(); it != m_placedFolders.end(); ++it) {
        const QString path = placeOf(it.key());
        if (!isAtOrInside(path, folder))
            continue;
        const Identity old { it->device, 0, it->place };
        // The old place key is dropped only while it still points at this folder; another folder
        // may have been filed under that place since.
        if (m_folders.value(old, -1) == it.key())
            m_folders.remove(old);
        // The cached real path and identity of the old text are stale after the move, so they are
        // dropped before the place is folded again.
        forget(path);
        it->place = foldedPlaceOf(path, it->device);
        if (!it->place.isEmpty())
            m_folders.insert({ it->device, 0, it->place }, it.key());
    }
}

void FolderReach::forget()
{
    m_resolved.clear();
    m_identities.clear();
}

void FolderReach::forget(const QString& path)
{
    m_resolved.remove(path);
    m_identities.remove(path);
}

std::optional<QString> FolderReach::resolvedOf(const QString& path)
{
    // A failed resolution is cached too, as an empty optional: a path that was missing stays
    // missing until forget is called.
    auto found = m_resolved.constFind(path);
    if (found == m_resolved.cend())
        found = m_resolved.insert(path, installed().resolved(path));
    return *found;
}

std::optional<FolderReach::Identity> FolderReach::identityOf(const QString& path)
{
    auto found = m_identities.constFind(path);
    if (found == m_identities.cend()) {
        std::optional<Identity> identity = installed().identity(path);
        found = m_identities.insert(path, identity ? std::optional(withPlace(std::move(*identity), path)) : std::nullopt);
    }
    return *found;
}

std::optional<FolderReach::Identity> FolderReach::identityOfListed(const ExtendedFileInfo& info)
{
    // The listing's device and inode are used when it has both; otherwise the disk is asked,
    // uncached.
    if (!info.device || !info.inode) {
        std::optional<Identity> identity = installed().identity(info.fullPath);
        return identity ? std::optional(withPlace(std::move(*identity), info.fullPath)) : std::nullopt;
    }
    return withPlace({ *info.device, *info.inode, {} }, info.fullPath);
}

FolderReach::Identity FolderReach::withPlace(Identity identity, const QString& path)
{
    // Only disks for which numbersSpellings is true get a place; on the rest the inode alone
    // identifies a folder.
    if (identity.place.isEmpty() && numbersSpellings(identity.device, path))
        identity.place = foldedPlaceOf(path, identity.device);
    return identity;
}

// Asked once per disk: the kind of a device does not change while it is mounted.
bool FolderReach::numbersSpellings(quint64 device, QStringView path)
{
    auto found = m_numbersSpellings.constFind(device);
    if (found == m_numbersSpellings.cend())
        found = m_numbersSpellings.insert(device, installed().numbersSpellings(path.toString()));
    return *found;
}

// The real path of the item at `path` on `device`, each name below the top of
// that disk folded as the folder holding it compares names: two spellings the
// disk takes for one entry have one place, whatever spelling a link gives.
QString FolderReach::foldedPlaceOf(const QString& path, quint64 device)
{
    const std::optional<QString> real = resolvedOf(path);
    if (!real)
        return {};
    QStringList names;
    QStringView at = *real;
    // Walks up from the real path while the holding folder is on the same device. For a real
    // "/mnt/d/Foo/Bar" where "/mnt" lies on another device, the walk stops at "/mnt/d", and the
    // result is "/mnt/d/" followed by the folded "Foo" and "Bar".
    while (at.size() > 1) {
        const QStringView parent = parentOf(at);
        const QString above = parent.toString();
        const std::optional<Identity> holder = installed().identity(above);
        if (!holder || holder->device != device)
            break;
        // The name starts just after the parent's slash, or at index 1 when the parent is "/".
        names.prepend(CaseFolding::folded(at.sliced(parent.size() == 1 ? 1 : parent.size() + 1).toString(), folding().foldOf(above)));
        at = parent;
    }
    if (names.isEmpty())
        return at.toString();
    // When the walk reached "/", the result starts with that single slash, not with two.
    return (at.size() == 1 ? QString() : at.toString()) + QLatin1Char('/') + names.join(QLatin1Char('/'));
}

QList<FolderReach::Reached> FolderReach::reached(const QString& folder, const std::function<QString(qsizetype key)>& placeOf)
{
    QList<Reached> found;
    // Nothing can be reached without folders of the run or a folder text, so the disk is not
    // asked.
    if (m_folders.isEmpty() || folder.isEmpty())
        return found;
    const std::optional<Existing> existing = deepestExisting(folder);
    if (!existing)
        return found;
    // Goes from the deepest existing folder's real path up to "/", looking each folder up by inode
    // first and then by place.
    for (QStringView above = existing->real; !above.isEmpty(); above = parentOf(above)) {
        const QString path = above.toString();
        const std::optional<Identity> identity = identityOf(path);
        auto run = identity ? m_folders.constFind({ identity->device, identity->inode, {} }) : m_folders.cend();
        if (run == m_folders.cend() && identity && !identity->place.isEmpty())
            run = m_folders.constFind({ identity->device, 0, identity->place });
        if (run != m_folders.cend()) {
            // A run folder that the text already names as `folder`'s own ancestor (its place) is
            // not reached under another name.
            if (const QString place = placeOf(*run); !isAtOrInside(folder, place)) {
                QString through = throughOf(folder, place, *identity);
                // Another spelling the engine folds as the disk does: the plan knows it too.
                const QString spelled = place.left(through.size());
                if (!CaseFolding::areOtherSpellings(through, spelled) || !folding().areOneEntry(through, spelled))
                    found << Reached { *run, std::move(through) };
            }
        }
        // parentOf("/") is "/", so the loop must end here once "/" has been looked at.
        if (above.size() <= 1)
            break;
    }
    return found;
}

QList<FolderReach::Identity> FolderReach::reachedOtherwise(const QString& folder)
{
    QList<Identity> found;
    const std::optional<Existing> existing = folder.isEmpty() ? std::nullopt : deepestExisting(folder);
    // When the deepest existing folder resolves to its own text, no link or other spelling leads
    // anywhere else.
    if (!existing || existing->real == existing->text)
        return found;
    // Up to the first real folder the text names as it is: it and those above
    // it ("/" at the latest) are folders of the text.
    for (QStringView above = existing->real; above.size() > 1 && !isAtOrInside(folder, above); above = parentOf(above)) {
        if (const std::optional<Identity> identity = identityOf(above.toString()))
            found << *identity;
    }
    return found;
}

QString FolderReach::realFolder(const QString& folder)
{
    // Without an existing part, the text is answered unchanged.
    const std::optional<Existing> existing = folder.isEmpty() ? std::nullopt : deepestExisting(folder);
    if (!existing)
        return folder;
    if (existing->text.size() == folder.size())
        return existing->real;
    const QStringView below = QStringView(folder).sliced(existing->text.size());
    // The folders still to be made are appended to the real path: text "/a/link/new", with
    // "/a/link" real at "/b/c", gives "/b/c/new". A real path of "/" is dropped, because the
    // remainder already starts with a slash.
    return existing->real == QLatin1String("/") ? below.toString() : existing->real + below.toString();
}

// The folders below it are for the run to make, inside it.
std::optional<FolderReach::Existing> FolderReach::deepestExisting(QStringView folder)
{
    // Resolution is tried from the full text upward; the first folder that resolves is the deepest
    // one, and only an unresolvable "/" leaves nothing.
    for (QStringView existing = folder;; existing = parentOf(existing)) {
        if (std::optional<QString> real = resolvedOf(existing.toString()))
            return Existing { existing, std::move(*real) };
        if (existing.size() <= 1)
            return std::nullopt;
    }
}

// The first folder of `folder`'s text that is a link, or that the disk finds as
// the folder `reached` at `place`: where the path leaves what its text says.
// The folders both texts share are passed over: whatever links they hold,
// the two paths go through them alike.
QString FolderReach::throughOf(const QString& folder, const QString& place, const Identity& reached)
{
    qsizetype shared = 0;
    // Finds the last slash inside the common prefix: for "/a/b/c" and "/a/x" that slash is at
    // index 2, so testing begins with the prefix "/a/b".
    for (qsizetype k = 0; k < folder.size() && k < place.size() && folder.at(k) == place.at(k); ++k) {
        if (folder.at(k) == QLatin1Char('/'))
            shared = k;
    }
    // Each step extends the tested prefix by one component; a negative slash means the whole text
    // is being tested, and that is the last test.
    for (qsizetype slash = folder.indexOf(QLatin1Char('/'), shared + 1);; slash = folder.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString part = slash < 0 ? folder : folder.left(slash);
        const std::optional<QString> real = resolvedOf(part);
        // A prefix that does not resolve is where the text stops matching the disk, so it is
        // answered.
        if (!real)
            return part;
        if (const std::optional<Identity> identity = identityOf(part); identity && identity->isSameFolderAs(reached))
            return part;
        // A link is a name whose real path is not its folder's real path and its name.
        const QString above = parentOf(part).toString();
        const std::optional<QString> realAbove = resolvedOf(above);
        const QString name = part.mid(above.size() == 1 ? 1 : above.size() + 1);
        // The parent's real path is "/" for items at the top, so no second slash is put in front
        // of the name.
        if (realAbove && *real != (*realAbove == QLatin1String("/") ? QString() : *realAbove) + QLatin1Char('/') + name)
            return part;
        if (slash < 0)
            return folder;
    }
}
