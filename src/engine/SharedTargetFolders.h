// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/FolderReach.h"
#include "engine/FolderWriteCheck.h"

#include <QHash>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// The folders new paths go into that the disk finds as one folder under names
// of different text: a symbolic link beside the folder's own path, or two
// links to one folder. The duplicate check reads paths as text, so two new
// paths through such names would both look free, while the run would find
// the later one's name taken. The folders are noted as the files are read,
// from what the write check found on disk; only the folders above them are
// asked which folder they really are (FolderReach), each once per thread.
class SharedTargetFolders {
public:
    // What one thread asks of the disk.
    class Asker {
    private:
        friend class SharedTargetFolders;
        FolderReach m_reach;
        QString m_lastOnDisk;
        // Its real path, where that is not its text.
        std::optional<QString> m_lastReal;
    };

    // Notes the folder of a mover's new path, where `onDisk` is what of it
    // is on disk; a path whose folder was noted last costs nothing. Safe on
    // many threads, each with its own asker.
    void note(Asker& asker, const QString& newPath, const FolderWriteCheck::OnDisk& onDisk)
    {
        // Files of one folder come one after another, with one text of the folder on disk.
        if (!onDisk.folder.isSharedWith(asker.m_lastOnDisk))
            noteFolder(asker, newPath, onDisk);
    }

    // The folders of the new paths whose text is not their real path and
    // which share their real folder with another: a second such folder, or
    // a folder new paths go into (or below) by its text, which
    // `mayHaveNewPathsInside` tells by its foldedPathHash. Each by its text,
    // with the real path. A link no other text meets (a home folder reached
    // by one) is left out: nothing meets there.
    QHash<QString, QString> shared(const std::function<bool(size_t key)>& mayHaveNewPathsInside) const;

    // Every folder noted whose text is not its real path, with that path.
    QHash<QString, QString> realFolders() const
    {
        const std::lock_guard lock(m_mutex);
        return m_realOf;
    }

private:
    void noteFolder(Asker& asker, const QString& newPath, const FolderWriteCheck::OnDisk& onDisk);

    mutable std::mutex m_mutex;
    // The folders noted whose text is not their real path, with that path: mostly none.
    QHash<QString, QString> m_realOf;
};
