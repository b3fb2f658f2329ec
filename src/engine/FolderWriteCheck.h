// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/RefusedCharacters.h"

#include <QHash>
#include <QString>

#include <optional>

// Why the run could not write a target into its folder, in the words the run
// would use; none where it can. Asked once per folder.
class FolderWriteCheck {
public:
    // A name the target's disk does not take is refused too, naming the
    // characters; so is a folder to be made on the way to it.
    std::optional<QString> refusal(const QString& target);
    // The item that is no folder where the target's folder or one above it
    // would have to be: the nearest one on disk; empty when there is none.
    const QString& fileInTheWay(const QString& target);

    // The deepest folder of a target's path that is on disk (or the item in
    // the way there): the folders below it are made by the run.
    struct OnDisk {
        QString folder; // one text for all the targets of a folder
        bool isLink = false; // the folder is a symbolic link to one
    };
    // That of the target asked last.
    const OnDisk& onDisk() const { return m_last.onDisk; }

private:
    struct Refusal {
        int code = 0;
        QString missingFolder; // the outermost folder to be made; empty when the folder is there
        QString fileInTheWay;
        RefusedCharacters characters; // of the disk the target goes to
        std::optional<QString> refusedFolderName;
        OnDisk onDisk;
    };

    const Refusal& lookUp(const QString& target);
    static std::optional<QString> refusedName(const QString& target, const Refusal& refusal);
    static Refusal refusalOf(const QString& folder);

    QHash<QString, Refusal> m_refusals;
    bool m_hasLast = false;
    QString m_lastPrefix; // what stands before the last "/" of the last target
    Refusal m_last;
};
