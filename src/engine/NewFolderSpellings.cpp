// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/NewFolderSpellings.h"

#include "core/String+path.h"
#include "engine/CaseFolding.h"
#include "engine/DiskMove.h"

QString NewFolderSpellings::spelled(QStringView folder)
{
    const QString key = folder.toString();
    if (const auto found = m_spelled.constFind(key); found != m_spelled.cend())
        return *found;
    QString spelling = lookedUp(key);
    m_spelled.insert(key, spelling);
    return spelling;
}

QString NewFolderSpellings::lookedUp(const QString& folder)
{
    const QString parent = String::stringByDeletingLastPathComponent(folder);
    // Most folders keep case apart: told without asking the disk for each.
    if (parent.isEmpty() || parent == folder || !foldsInside(parent) || DiskMove::exists(folder))
        return folder;
    const QString made = String::stringByAppendingPathComponent(spelled(parent), String::lastPathComponent(folder));
    const QString key = CaseFolding::folded(made);
    for (auto [it, end] = m_madeByKey.equal_range(key); it != end; ++it) {
        if (*it == made || m_folding.areOneEntry(*it, made))
            return *it;
    }
    m_madeByKey.insert(key, made);
    return made;
}

bool NewFolderSpellings::foldsInside(const QString& folder)
{
    if (const auto found = m_foldsInside.constFind(folder); found != m_foldsInside.cend())
        return *found;
    const QString parent = String::stringByDeletingLastPathComponent(folder);
    const bool folds = DiskMove::exists(folder) || parent.isEmpty() || parent == folder ? m_folding.foldsCase(folder) : foldsInside(parent);
    m_foldsInside.insert(folder, folds);
    return folds;
}
