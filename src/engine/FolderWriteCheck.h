// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Why the run could not write a target into its folder, in the words the run
// would use; none where it can. Asked once per folder.
class FolderWriteCheck {
public:
    std::optional<QString> refusal(const QString& target);

private:
    struct Refusal {
        int code = 0;
        QString missingFolder; // the outermost folder to be made; empty when the folder is there
    };

    static Refusal refusalOf(const QString& folder);

    QHash<QString, Refusal> m_refusals;
    bool m_hasLast = false;
    QString m_lastPrefix; // what stands before the last "/" of the last target
    Refusal m_last;
};
