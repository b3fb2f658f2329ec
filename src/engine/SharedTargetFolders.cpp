// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SharedTargetFolders.h"

#include "engine/FreePaths.h"
#include "engine/TakenPaths.h"

#include <QStringList>

namespace {

// The folder a path is in ("/" for an item in "/").
QStringView parentOf(QStringView path)
{
    return path.first(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
}

// `real`, a folder, with the path `below` ("/…", or empty) inside it.
QString joined(const QString& real, QStringView below)
{
    return real == QLatin1String("/") && !below.isEmpty() ? below.toString() : real + below.toString();
}

// The real path of the folder on disk, where it is not its text: the folder
// is a link, or lies in one.
std::optional<QString> realPathOf(FolderReach& reach, const FolderWriteCheck::OnDisk& onDisk)
{
    const QString& there = onDisk.folder;
    if (onDisk.isLink) {
        QString real = reach.realFolder(there);
        return real == there ? std::nullopt : std::optional(std::move(real));
    }
    const QStringView parent = parentOf(there);
    const QString above = parent.toString();
    const QString realAbove = reach.realFolder(above);
    if (realAbove == above)
        return std::nullopt;
    return joined(realAbove, QStringView(there).sliced(parent.size() == 1 ? 0 : parent.size()));
}

} // namespace

void SharedTargetFolders::noteFolder(Asker& asker, const QString& newPath, const FolderWriteCheck::OnDisk& onDisk)
{
    const QString& there = onDisk.folder;
    // Mostly one folder on disk holds the folders of the new paths: asked once.
    if (there != asker.m_lastOnDisk)
        asker.m_lastReal = realPathOf(asker.m_reach, onDisk);
    asker.m_lastOnDisk = there;
    if (!asker.m_lastReal)
        return;
    // The folders below the one that is there are made by the run, none of them a link.
    const QStringView folder = FreePaths::folderOf(newPath);
    if (!folder.startsWith(there) || (folder.size() > there.size() && folder.at(there.size()) != QLatin1Char('/')))
        return;
    QString realFolder = joined(*asker.m_lastReal, folder.sliced(there.size()));
    const std::lock_guard lock(m_mutex);
    m_realOf.insert(folder.toString(), std::move(realFolder));
}

QHash<QString, QString> SharedTargetFolders::shared(const std::function<bool(size_t key)>& mayHaveNewPathsInside) const
{
    const std::lock_guard lock(m_mutex);
    if (m_realOf.isEmpty())
        return {};
    // By the folded key of the real folder: where it folds case, the
    // duplicate check finds two spellings of one path alike.
    QHash<size_t, QStringList> textsOf;
    for (auto it = m_realOf.cbegin(); it != m_realOf.cend(); ++it)
        textsOf[foldedPathHash(*it)] << it.key();
    QHash<QString, QString> shared;
    for (auto it = textsOf.cbegin(); it != textsOf.cend(); ++it) {
        if (it->size() < 2 && !mayHaveNewPathsInside(it.key()))
            continue;
        for (const QString& text : *it)
            shared.insert(text, m_realOf.value(text));
    }
    return shared;
}
