// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/CaseFolding.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// One spelling for each folder of the new paths. Names a folder takes for
// one (canonically equal: composed or decomposed accents, a compatibility
// character; and where it folds case, equal but for case) look or are the
// same folder: the new paths go into it under one spelling, so the rows show
// the folder the disk will hold. The spelling is, in this order: the bytes of
// the one folder of the run that arrives there canonically equal (a folder
// that moves, or one it takes along); a folder on disk that stays, as it is
// spelled; else the first folder asked, in list order. A path through another
// case of an arriving folder is left as spelled: the check refuses it, as the
// arrival may yet take a counter. Asked once per folder.
class NewFolderSpellings {
public:
    // `stays(folder)`: whether a folder is on disk as spelled and stays in the run.
    // `anyNotComposed`: whether any path of the run is not in canonical
    // composition; where none is, only folders that fold case may meet.
    NewFolderSpellings(CaseFolding& folding, std::function<bool(const QString& folder)> stays, bool anyNotComposed);

    // Where the folders of the run arrive; before any folder is asked.
    void addArrivals(QStringList arrivals);

    // `folder` (absolute) with each of its folders spelled as above.
    QString spelled(QStringView folder);

    // Whether a folder made inside `folder` folds case, and how: as `folder`
    // does where it is there, else as the folder above it.
    CaseFolding::Fold foldInside(const QString& folder);

private:
    struct Spellings {
        QStringList arrivals;
        QString first;
    };

    QString lookedUp(const QString& folder);

    CaseFolding& m_folding;
    std::function<bool(const QString&)> m_stays;
    bool m_anyNotComposed;
    QHash<QString, QString> m_spelled; // by folder as asked
    QHash<QString, CaseFolding::Fold> m_foldsInside;
    // By the spelled folder above and the name as that folder compares it.
    QHash<QString, Spellings> m_byKey;
};
