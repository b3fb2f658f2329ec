// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/CaseFolding.h"

#include <QHash>
#include <QMultiHash>
#include <QString>
#include <QStringList>

#include <cstddef>

// The key of a path by its folded folders and name: two paths that may name
// one entry have the same, also where a folder above is spelled otherwise.
size_t foldedPathHash(QStringView path);

// The paths taken so far, found by the key of their folded path: in a folder
// that folds case "A.txt" takes "a.txt", and the folder is asked only when two
// paths meet under one key. One key answers both whether the path itself and
// whether another spelling of it is taken: a clash of thousands of files asks
// for a path or more each.
class TakenPaths {
public:
    explicit TakenPaths(CaseFolding& folding)
        : m_folding(folding)
    {
    }

    // Where new paths reach one folder under names of different text (a link
    // beside the folder's own path), a path in such a folder is kept under
    // the folder's real path, so that two of them meet as in one folder:
    // `realFolders` by the folder's text (SharedTargetFolders). Set before
    // any path is taken.
    void keepUnderRealFolders(QHash<QString, QString> realFolders) { m_realFolders = std::move(realFolders); }
    // The path as it is kept, as entriesOf() answers it.
    QString keptAs(QString path) const
    {
        if (m_realFolders.isEmpty())
            return path;
        size_t key = 0;
        QString storage;
        kept(path, key, storage);
        if (storage.isNull())
            return path;
        return storage;
    }

    // Whether the path, or another spelling of its entry, is taken; `key` is its foldedPathHash.
    bool contains(const QString& path, size_t key) const
    {
        QString storage;
        return isTaken(kept(path, key, storage), key);
    }
    void insert(const QString& path, size_t key)
    {
        QString storage;
        const QString& at = kept(path, key, storage);
        if (!forEachWithKey(key, [&](const QString& other) { return other == at; }))
            add(key, at);
    }
    // Gives the path up: a file that stays is taken elsewhere after all.
    void remove(const QString& path, size_t key);
    // Takes the path unless it is taken or `isHeld(path)` says so (asked only
    // for a path no file has taken); answers whether it took it, and `held`
    // whether it was held.
    template <typename Held>
    bool claim(const QString& path, size_t key, Held isHeld, bool& held)
    {
        held = false;
        QString storage;
        const QString& at = kept(path, key, storage);
        if (isTaken(at, key) || (held = isHeld(path)))
            return false;
        add(key, at);
        return true;
    }
    // Takes the path unless it is taken; answers whether it was free.
    bool claim(const QString& path, size_t key)
    {
        bool held = false;
        return claim(path, key, [](const QString&) { return false; }, held);
    }
    // The taken paths that name the same entry as `path`: itself, and in a
    // folder that folds case its other spellings.
    QStringList entriesOf(const QString& path, size_t key) const;
    void reserve(qsizetype count) { m_first.reserve(count); }

private:
    // The path as it is kept: `path` itself, or the path under its real
    // folder, made in `storage` with its `key` made anew.
    const QString& kept(const QString& path, size_t& key, QString& storage) const
    {
        return m_realFolders.isEmpty() ? path : keptUnderRealFolder(path, key, storage);
    }
    const QString& keptUnderRealFolder(const QString& path, size_t& key, QString& storage) const;
    bool isTaken(const QString& kept, size_t key) const
    {
        return forEachWithKey(key, [&](const QString& other) { return other == kept || m_folding.areOneEntry(other, kept); });
    }
    // Most keys have one path: it is kept in the table itself, and only
    // further paths of the same key take a node of their own.
    void add(size_t key, const QString& path)
    {
        if (m_first.contains(key))
            m_more.insert(key, path);
        else
            m_first.emplace(key, path);
    }
    // Calls `found` with each path of the key until it answers true; answers whether one did.
    template <typename Found>
    bool forEachWithKey(size_t key, Found found) const
    {
        const auto single = m_first.constFind(key);
        if (single == m_first.cend())
            return false;
        if (found(*single))
            return true;
        for (auto it = m_more.constFind(key); it != m_more.cend() && it.key() == key; ++it) {
            if (found(*it))
                return true;
        }
        return false;
    }

    CaseFolding& m_folding;
    QHash<QString, QString> m_realFolders;
    QHash<size_t, QString> m_first;
    QMultiHash<size_t, QString> m_more;
};
