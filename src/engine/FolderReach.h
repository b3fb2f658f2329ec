// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// Which folders of a run a new path's folder reaches as the disk looks it up:
// symbolic links followed, names found under whatever spelling the disk takes
// for them. The plan reads paths as text, so a new path that reaches a folder
// the run moves under another name (a link to it or to a folder inside it, a
// spelling the disk folds together with its name) would put the item where
// the preview never showed it. The folders of the run are known by their
// device and inode; each folder of a new path is asked once, and each real
// folder above it once, until forget().
class FolderReach {
public:
    // Device and inode: what makes a folder itself, whatever its path.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Identity&) const = default;
    };

    // The questions put to the disk. Tests replace them.
    struct Lookups {
        // The item at the path, links followed; none when nothing is there.
        std::function<std::optional<Identity>(const QString& path)> identity;
        // The path with every symbolic link on it resolved; none when it does not lead to an item.
        std::function<std::optional<QString>(const QString& path)> resolved;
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

    // The item at the path, links followed, through the lookups in place; asked anew.
    static std::optional<Identity> identityAt(const QString& path);

    // A folder of the run, known by `key` to the caller.
    void addFolder(qsizetype key, const Identity& identity);
    bool isEmpty() const { return m_folders.isEmpty(); }

    // A folder of the run that a new path's folder reaches.
    struct Reached {
        qsizetype key;
        // The new path's folder up to the first component that is a link or
        // that the disk finds as that folder under another name.
        QString through;
    };
    // The folders of the run that `folder` (absolute) is, or lies in, on
    // disk, nearest first; `placeOf(key)` is where the caller's text has that
    // folder. A folder the text goes through as spelled is left out: the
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
    std::optional<Identity> identityOf(const QString& path);
    QString throughOf(const QString& folder, const QString& place, const Identity& reached);

    QHash<Identity, qsizetype> m_folders;
    QHash<QString, std::optional<QString>> m_resolved;
    QHash<QString, std::optional<Identity>> m_identities;
};

size_t qHash(const FolderReach::Identity& identity, size_t seed = 0);
