// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/FolderReach.h"
#include "files/File.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rename run's check, before a move into another folder, that the folder
// the disk finds at the target's path is the one the plan meant: not a folder
// the run moves, nor one inside it, reached under another name (a link made
// or a folder swapped after the preview). Asked once per target folder while
// the folder found there stays itself and no folder of the run moves.
class TargetFolderCheck {
public:
    // The run's records and targets, as the loop keeps them; read at the first check.
    TargetFolderCheck(const QList<File>& files, const QList<QString>& targets);

    // Throws FileRenameError where `target`'s folder reaches a folder of the
    // run that its text does not name; nothing is made or moved then.
    void check(const File& file, const QString& target);

    // A folder of the run moved to `to`: the folders are asked again.
    void foldersMoved(const QString& to);

private:
    // The folder, or the nearest folder above it that is there, and what is there.
    struct Found {
        QString path;
        std::optional<FolderReach::Identity> identity;
        bool operator==(const Found&) const = default;
    };
    struct Verdict {
        Found found;
        // Why the move may not go there; empty where it may.
        QString refusal;
    };
    static Found foundAt(const QString& folder);
    QString refusalFor(const QString& folder);

    const QList<File>& m_files;
    const QList<QString>& m_targets;
    std::optional<FolderReach> m_reach;
    QHash<QString, Verdict> m_verdicts;
    // Where folders moved since the last check; what lies there is placed again.
    QStringList m_movedTo;
};
