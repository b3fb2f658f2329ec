// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

// The spelling the disk gives the folders of a new path. A folder that is not
// there as spelled, but is there as exactly one canonically equal folder
// (composed or decomposed accents, a compatibility character), is that
// folder: names compare canonically, so the new path goes into it rather than
// into a look-alike made beside it. Asks the disk once per folder; one per
// thread.
class FolderSpellings {
public:
    // `folder` (absolute) with each component as the disk spells it.
    QString onDisk(const QString& folder);

private:
    QString lookedUp(const QString& folder);
    // The one folder in `parent` whose name is canonically `name`; empty when
    // there is none, or more than one.
    QString onlyFolderAlike(const QString& parent, const QString& name);

    QHash<QString, QString> m_spellings;
    // Per folder listed: its names by their canonical form.
    QHash<QString, QMultiHash<QString, QString>> m_namesByCanonical;
};
