// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/CaseFolding.h"
#include "engine/FolderReach.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// One spelling for each folder of the new paths. Names a folder takes for
// one (canonically equal: composed or decomposed accents, a compatibility
// character; and where it folds case, equal but for case) look or are the
// same folder: the new paths go into it under one spelling, so the rows show
// the folder the disk will hold. The spelling is, in this order: where the
// folder folds case, a folder on disk that stays, as the disk spells it; the
// bytes of the one folder of the run that arrives there canonically equal (a
// folder that moves, or one it takes along, listed or not); a folder on disk
// that stays, as it is spelled; else the first folder asked, in list order.
// Where they fold case, folders reached through a symbolic link meet where
// the link leads. A path through another case of an arriving folder is left
// as spelled: the check refuses it, as the arrival may yet take a counter or
// stay. Asked once per folder.
class NewFolderSpellings {
public:
    // Where a folder of the run arrives, and where it is before the run.
    struct Arrival {
        QString path;
        QString from;
    };

    // `stays(folder)`: whether a folder is on disk as spelled and stays in the run.
    // `anyNotComposed`: whether any path of the run is not in canonical
    // composition; where none is, names meet only in folders that fold case,
    // and inside where a folder arrives (what it takes along is not listed).
    NewFolderSpellings(CaseFolding& folding, std::function<bool(const QString& folder)> stays, bool anyNotComposed);

    // The folders that move, and those inside them that hold listed items;
    // before any folder is asked. The other folders they take along are read
    // from the disk where a new folder is asked inside an arrival.
    void addArrivals(QList<Arrival> arrivals);

    // `folder` (absolute) with each of its folders spelled as above.
    QString spelled(QStringView folder);

    // Whether a folder made inside `folder` folds case, and how: as `folder`
    // does where it is there, else as the folder above it.
    CaseFolding::Fold foldInside(const QString& folder);
    // Whether any folder asked so far folds case.
    bool anyFoldsCase() const { return m_anyFoldsCase; }

    // The folders, as spelled(), that a new path goes through under another
    // spelling of where a folder of the run arrives, each with where those
    // folders are before the run.
    const QHash<QString, QStringList>& arrivalsSpelledOtherwise() const { return m_arrivalsSpelledOtherwise; }

private:
    struct Spellings {
        QStringList arrivals;
        QString first; // the name, as the first folder asked spells it
        bool takenAlongRead = false;
    };

    QString lookedUp(const QString& folder);
    // What the names inside `folder` (as spelled), which folds by `fold`,
    // are keyed under: the folder's text, or where it folds case and a link
    // on the way leads elsewhere, the folder it leads to as the disk spells it.
    QString keyOf(const QString& folder, CaseFolding::Fold fold);
    // `path` (absolute, there) with each name that a folder folding case
    // lists under another spelling as it lists it.
    QString diskSpelling(const QString& path);
    // The name `parent` lists for `name` where it folds by `fold`, if one.
    QString listedAs(const QString& parent, const QString& name, CaseFolding::Fold fold);
    // Adds the folders not listed that the folder arriving at `parent` takes
    // along, named as `key` in it.
    void addTakenAlong(const QString& parent, const QString& key, Spellings& spellings, CaseFolding::Fold fold);

    CaseFolding& m_folding;
    std::function<bool(const QString&)> m_stays;
    bool m_anyNotComposed;
    QHash<QString, QString> m_spelled; // by folder as asked
    QHash<QString, CaseFolding::Fold> m_foldsInside;
    bool m_anyFoldsCase = false;
    FolderReach m_reach;
    QHash<QString, QString> m_keys; // by folder as spelled
    QHash<QString, QString> m_diskSpellings;
    // Per folder listed: its names by how it folds them.
    QHash<QString, QMultiHash<QString, QString>> m_listedByKey;
    QHash<QString, QStringList> m_arrivalsSpelledOtherwise;
    // By the spelled folder above and the name as that folder compares it.
    QHash<QString, Spellings> m_byKey;
    // Where each arrival is before the run, by its spelling; and those places.
    QHash<QString, QString> m_arrivingFrom;
    QSet<QString> m_arrivalPlaces;
    // By arriving folder, the names in it before the run, by key.
    QHash<QString, QMultiHash<QString, QString>> m_takenAlongNames;
};
