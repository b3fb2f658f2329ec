// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Where the folders of a run arrive, by their canonical spelling. A new path
// through another spelling of where exactly one folder of the run arrives
// (composed or decomposed accents, a compatibility character) goes into that
// folder, in the bytes of the folder's own new name: the two look the same,
// and the disk would otherwise make a second folder beside the first.
class ArrivalSpellings {
public:
    // `arrivals`: the new paths of the folders that move.
    explicit ArrivalSpellings(QStringList arrivals);

    // `path` with the folders above its own name spelled as the folders of the
    // run arrive; none where it stays as spelled: no folder arrives there
    // under another spelling, or more than one spelling arrives.
    std::optional<QString> respelled(const QString& path);

private:
    QString spelledFolder(QStringView folder) const;

    // Each canonical spelling, with the spellings folders arrive at under it.
    QHash<QString, QStringList> m_byCanonical;
    // Every spelling a folder arrives at, as respelled itself.
    QSet<QString> m_arrivals;
    // Whether a folder arrives at a spelling not in canonical composition.
    bool m_anyNotComposed = false;
    // The other folders asked about, with their spelling.
    QHash<QString, QString> m_asked;
};
