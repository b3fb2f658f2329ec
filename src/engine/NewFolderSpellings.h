// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

class CaseFolding;

// One spelling for each folder the run makes. Where folders fold case, new
// paths that make one folder under two spellings ("d/x" and "D/y") are one
// folder on disk, made as the first move spells it: each goes into the
// folder as the first new path asked spells it, so the rows show the folder
// the disk will hold, whatever order the run takes. Asks the disk once per
// folder.
class NewFolderSpellings {
public:
    explicit NewFolderSpellings(CaseFolding& folding)
        : m_folding(folding)
    {
    }

    // `folder` (absolute), its folders still to be made spelled as the first
    // folder asked that is one with them; the same folder where none is.
    QString spelled(QStringView folder);

private:
    QString lookedUp(const QString& folder);
    // Whether a folder made inside `folder` folds case: as `folder` does
    // where it is there, else as the folder above it.
    bool foldsInside(const QString& folder);

    CaseFolding& m_folding;
    QHash<QString, QString> m_spelled; // by folder as asked
    QHash<QString, bool> m_foldsInside;
    QMultiHash<QString, QString> m_madeByKey; // folders to be made, by their folded form
};
