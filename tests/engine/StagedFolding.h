// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/String+path.h"
#include "engine/CaseFolding.h"
#include "engine/DiskMove.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QString>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

// Makes the folders under `root` answer the preview as folders that fold by
// `fold` do, on any disk: the lookups that tell how a folder folds find a path
// under every spelling of its components, and the disk's look finds a file
// under every spelling of its name (a folder only as spelled: the preview's
// write check opens folders by path), while a listing shows entries that
// fold alike once, under the spelling listed first; Unicode folders carry
// the case-folding attribute. Moves
// still go to the disk as it is: a run needs a real folding file system.
class StagedFolding {
public:
    explicit StagedFolding(const QString& root, CaseFolding::Fold fold = CaseFolding::Fold::letterCase)
        : m_root(root)
        , m_fold(fold)
        , m_system(DiskMove::systemCalls())
        , m_calls(stagedCalls())
        , m_lookups(stagedLookups())
    {
    }

    // Staged listings show the entry `name` first, where a folder holds it.
    void listFirst(const QString& name) { m_listedFirst = name; }

    // The path as the disk spells it; what is not found keeps the path's spelling.
    QString onDisk(const QString& path) const
    {
        if (!isStaged(path))
            return path;
        QString found = m_root;
        const QStringList parts = path.mid(m_root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (qsizetype k = 0; k < parts.size(); ++k) {
            const QString spelled = spellingIn(found, parts[k]);
            if (spelled.isEmpty())
                return found + QLatin1Char('/') + QStringList(parts.mid(k)).join(QLatin1Char('/'));
            found += QLatin1Char('/') + spelled;
        }
        return found;
    }

private:
    bool isStaged(const QString& path) const { return path == m_root || path.startsWith(m_root + QLatin1Char('/')); }

    // The name of the entry of `folder` that folds as `name` does; empty when none.
    QString spellingIn(const QString& folder, const QString& name) const
    {
        struct stat status {};
        if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &status) == 0)
            return name;
        const QString wanted = CaseFolding::folded(name, m_fold);
        for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (CaseFolding::folded(entry, m_fold) == wanted)
                return entry;
        }
        return {};
    }

    DiskMove::Calls stagedCalls() const
    {
        DiskMove::Calls staged;
        staged.look = [this](const QString& path, struct statx& status) {
            if (const int error = m_system.look(path, status); error == 0 || !isStaged(path))
                return error;
            const QString spelled = onDisk(path);
            if (spelled == path || !QFile::exists(String::stringByDeletingLastPathComponent(path)))
                return ENOENT;
            const int error = m_system.look(spelled, status);
            return error == 0 && S_ISDIR(status.stx_mode) ? ENOENT : error;
        };
        return staged;
    }

    CaseFolding::Lookups stagedLookups() const
    {
        const CaseFolding::Lookups system = CaseFolding::systemLookups();
        return { [this, system](const QString& folder, const QString& name) {
                    if (!isStaged(folder))
                        return system.finds(folder, name);
                    struct stat status {};
                    return ::lstat(QFile::encodeName(onDisk(folder + QLatin1Char('/') + name)).constData(), &status) == 0;
                },
            [this, system](const QString& folder) -> std::optional<QStringList> {
                if (!isStaged(folder))
                    return system.names(folder);
                std::optional<QStringList> names = system.names(onDisk(folder));
                if (names && !m_listedFirst.isEmpty() && names->removeAll(m_listedFirst) > 0)
                    names->prepend(m_listedFirst);
                // Entries it folds together are one: listed once, as a folding disk lists them.
                if (names) {
                    QSet<QString> keys;
                    names->removeIf([&](const QString& name) {
                        const QString key = CaseFolding::folded(name, m_fold);
                        const bool listed = keys.contains(key);
                        keys.insert(key);
                        return listed;
                    });
                }
                return names;
            },
            [this, system](const QString& folder) { return isStaged(folder) ? m_fold == CaseFolding::Fold::unicode : system.casefolded(folder); } };
    }

    const QString m_root;
    const CaseFolding::Fold m_fold;
    QString m_listedFirst;
    const DiskMove::Calls m_system;
    DiskMove::ScopedCalls m_calls;
    CaseFolding::ScopedLookups m_lookups;
};
