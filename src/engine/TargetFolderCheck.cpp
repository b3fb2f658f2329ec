// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TargetFolderCheck.h"

#include "core/String+path.h"
#include "engine/FileRenameError.h"

// The lists are held by reference, not copied, so they must outlive this check, and the loop's
// later changes to them are seen at the next check.
TargetFolderCheck::TargetFolderCheck(const QList<File>& files, const QList<QString>& targets)
    : m_files(files)
    , m_targets(targets)
{
}

void TargetFolderCheck::check(const File& file, const QString& target)
{
    // The reach is built at the first check only, from each listed folder that has a target, a
    // device and an inode.
    if (!m_reach) {
        m_reach.emplace();
        for (qsizetype j = 0; j < m_files.size(); ++j) {
            const ExtendedFileInfo& info = *m_files[j].source.fileInfo;
            if (info.isDirectory && !m_targets[j].isNull() && info.device && info.inode)
                m_reach->addFolder(j, *m_reach->identityOfListed(info));
        }
    }
    if (m_reach->isEmpty())
        return;
    // The records inside a moved folder follow it before the next check.
    for (const QString& to : std::as_const(m_movedTo))
        m_reach->folderMoved(to, [&](qsizetype j) { return m_files[j].source.fileInfo->fullPath; });
    // Cleared only after every recorded move was replayed, so each move is placed once.
    m_movedTo.clear();
    const QString folder = String::stringByDeletingLastPathComponent(target);
    const Found found = foundAt(folder);
    auto verdict = m_verdicts.find(folder);
    // A stored verdict holds only while the same path and identity are found. Example: target
    // folder /a/b is missing and /a is found; once the run makes /a/b, the deeper path is /a/b, so
    // /a/b is forgotten and the loop stops at /a's length.
    if (verdict == m_verdicts.end() || verdict->found != found) {
        if (verdict != m_verdicts.end()) {
            if (verdict->found.path == found.path) {
                // Another folder is there now than when it was asked: nothing asked before holds.
                m_reach->forget();
            } else {
                // A folder was made on the way (mostly by the run), or went: those paths are asked again.
                const QString& deeper = found.path.size() > verdict->found.path.size() ? found.path : verdict->found.path;
                for (QString at = deeper; at.size() > std::min(found.path.size(), verdict->found.path.size());
                     at = String::stringByDeletingLastPathComponent(at))
                    m_reach->forget(at);
            }
        }
        // The verdict is stored under the target folder's text, so later targets in that folder
        // reuse it until a move clears the table.
        verdict = m_verdicts.insert(folder, { found, refusalFor(folder) });
    }
    if (!verdict->refusal.isEmpty()) {
        // The verdict stays, so each later file bound for this folder is refused the same way.
        throw FileRenameError::folderReachedOtherwise(file.source.fileInfo->url(),
            verdict->refusal + QStringLiteral(" It is still at \"%1\".").arg(file.source.fileInfo->fullPath));
    }
}

// Any moved folder voids every verdict and the reach's answers; the destination is kept only when
// the reach has placed folders to follow it.
void TargetFolderCheck::foldersMoved(const QString& to)
{
    m_verdicts.clear();
    if (m_reach) {
        m_reach->forget();
        if (m_reach->hasPlacedFolders())
            m_movedTo << to;
    }
}

TargetFolderCheck::Found TargetFolderCheck::foundAt(const QString& folder)
{
    // Walks up until a component exists; the walk ends at the root or at an empty path, and then
    // no identity is returned.
    QString at = folder;
    for (; !at.isEmpty(); at = String::stringByDeletingLastPathComponent(at)) {
        if (const std::optional<FolderReach::Identity> found = FolderReach::identityAt(at))
            return { at, found };
        if (at == QLatin1String("/"))
            break;
    }
    return { at, std::nullopt };
}

QString TargetFolderCheck::refusalFor(const QString& folder)
{
    const QList<FolderReach::Reached> reached = m_reach->reached(folder, [&](qsizetype j) { return m_files[j].source.fileInfo->fullPath; });
    if (reached.isEmpty())
        return {};
    // Only the first reached entry is named in the message.
    const FolderReach::Reached& nearest = reached.first();
    return QStringLiteral("Not renamed: on disk \"%1\" now leads into the folder \"%2\", which the run moves, so the item would not end "
                          "where it was shown.")
        .arg(String::lastPathComponent(nearest.through), String::lastPathComponent(m_files[nearest.key].source.fileInfo->fullPath));
}
