// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CaseFolding;
struct ExtendedFileInfo;

// Which folders of a run a new path's folder reaches as the disk looks it up:
// symbolic links followed, names found under whatever spelling the disk takes
// for them. The plan reads paths as text, so a new path that reaches a folder
// the run moves under another name (a link to it or to a folder inside it, a
// spelling the disk folds together with its name) would put the item where
// the preview never showed it. The folders of the run are known by their
// device and inode, and on a disk whose driver numbers each spelling of a
// name apart by their place too; each folder of a new path is asked once,
// and each real folder above it once, until forget().
class FolderReach {
public:
    // Device and inode: what makes a folder itself, whatever its path. FUSE
    // drivers of FAT and exFAT give each spelling of a name an inode of its
    // own, so there a folder is also known by its place: its real path with
    // each name on that disk as its folder compares it.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        QString place; // empty where the inode tells
        bool operator==(const Identity&) const = default;
        // What a set of folders knows it by: the inode, and the place where it has one.
        QList<Identity> keys() const;
        // Whether the two are one folder by either.
        bool isSameFolderAs(const Identity& other) const;
    };

    // The questions put to the disk. Tests replace them.
    struct Lookups {
        // The item at the path, links followed; none when nothing is there.
        std::function<std::optional<Identity>(const QString& path)> identity;
        // The path with every symbolic link on it resolved; none when it does not lead to an item.
        std::function<std::optional<QString>(const QString& path)> resolved;
        // Whether the disk the item at the path is on gives each spelling of a name an inode of its own (FUSE).
        std::function<bool(const QString& path)> numbersSpellings;
    };
    static Lookups systemLookups();

    // Replaces the lookups while it lives; members left empty keep the system's.
    class ScopedLookups {
    public:
        explicit ScopedLookups(Lookups replacement);
        ~ScopedLookups();
        ScopedLookups(const ScopedLookups&) = delete;
        ScopedLookups& operator=(const ScopedLookups&) = delete;

    private:
        Lookups m_previous;
    };

    // Names on a disk that numbers spellings apart are compared as
    // `folding` finds that their folders compare them; without one, by a
    // folding of its own.
    explicit FolderReach(CaseFolding* folding = nullptr);

    // The item at the path, links followed, through the lookups in place; asked anew.
    static std::optional<Identity> identityAt(const QString& path);

    // The folder at the path, links followed, with its place where the disk
    // numbers spellings apart; asked once until forget().
    std::optional<Identity> identityOf(const QString& path);
    // A listed item: the inode the listing read, and its place where the disk
    // numbers spellings apart; none when it is not known.
    std::optional<Identity> identityOfListed(const ExtendedFileInfo& info);
    // `identity`, read of the item at `path`, with its place where the disk numbers spellings apart.
    Identity withPlace(Identity identity, const QString& path);
    // Whether the disk of `device`, where `path` is, numbers spellings apart; asked once per device.
    bool numbersSpellings(quint64 device, QStringView path);

    // A folder of the run, known by `key` to the caller.
    void addFolder(qsizetype key, const Identity& identity);
    bool isEmpty() const { return m_folders.isEmpty(); }
    bool hasPlacedFolders() const { return !m_placedFolders.isEmpty(); }
    // The folders of the run now at or inside `folder` (`placeOf(key)` tells
    // where each is) came there by a move: known by a place, they are placed
    // again. Their inodes went with them.
    void folderMoved(const QString& folder, const std::function<QString(qsizetype key)>& placeOf);

    // A folder of the run that a new path's folder reaches.
    struct Reached {
        qsizetype key;
        // The new path's folder up to the first component that is a link or
        // that the disk finds as that folder under another name.
        QString through;
    };
    // The folders of the run that `folder` (absolute) is, or lies in, on
    // disk, nearest first; `placeOf(key)` is where the caller's text has that
    // folder. A folder the text goes through as spelled, or spelled
    // otherwise where the folding takes the two for one, is left out: the
    // plan knows it.
    QList<Reached> reached(const QString& folder, const std::function<QString(qsizetype key)>& placeOf);

    // The folders on disk that `folder` (absolute) is, or lies in, where its
    // text names them otherwise (through a symbolic link), nearest first; the
    // folders its text names as they are are left out. Needs no folders of the run.
    QList<Identity> reachedOtherwise(const QString& folder);

    // The path of the folder the disk finds at `folder` (absolute): the real
    // path of its deepest folder that is there, links resolved, and the
    // folders the run would make below it as spelled. Asks nothing of the
    // folders of the run.
    QString realFolder(const QString& folder);

    // What was asked is asked again: folders of the run moved.
    void forget();
    // What was asked of `path` alone is asked again: an item came or went there.
    void forget(const QString& path);

private:
    // The real path of the deepest folder of `folder` that is there, with that folder's text.
    struct Existing {
        QStringView text;
        QString real;
    };
    std::optional<Existing> deepestExisting(QStringView folder);
    std::optional<QString> resolvedOf(const QString& path);
    QString foldedPlaceOf(const QString& path, quint64 device);
    CaseFolding& folding();
    QString throughOf(const QString& folder, const QString& place, const Identity& reached);

    QHash<Identity, qsizetype> m_folders;
    // The folders of the run known by a place too, by key.
    QHash<qsizetype, Identity> m_placedFolders;
    QHash<QString, std::optional<QString>> m_resolved;
    QHash<QString, std::optional<Identity>> m_identities;
    QHash<quint64, bool> m_numbersSpellings;
    CaseFolding* m_folding = nullptr;
    std::shared_ptr<CaseFolding> m_ownFolding;
};

size_t qHash(const FolderReach::Identity& identity, size_t seed = 0);
