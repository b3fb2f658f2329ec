// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

#include <functional>

// The new folders of several rows that the rules spell otherwise but that are
// canonically equal (composed or decomposed accents, a compatibility
// character) look the same in the window: they are made as one folder, under
// the spelling met first. A folder on disk that stays keeps its own spelling:
// a new path goes into it as spelled. Asked once per folder.
class CanonicalFolderSpellings {
public:
    // `stays(folder)`: whether a folder is on disk as spelled and stays in the run.
    explicit CanonicalFolderSpellings(std::function<bool(const QString& folder)> stays);

    // `folder` (absolute) with each component as the first new path spelled it.
    QString spelling(const QString& folder);

    // A folder row's own new path: its name stays as the rules spell it, and
    // is the spelling of the folder for the rows after it. Answers the path
    // with the folders above as spelling() gives them.
    QString keep(const QString& folder);

    // Whether a path may need it: one not in its composed form may be spelled
    // otherwise than a canonically equal one.
    static bool mayBeSpelledOtherwise(const QString& path);

private:
    std::function<bool(const QString&)> m_stays;
    QHash<QString, QString> m_known; // by the folder as asked
    QHash<QString, QString> m_byCanonical; // by the composed form of the spelling chosen
};
