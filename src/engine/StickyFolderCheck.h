// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/File.h"

#include <QHash>
#include <QString>

#include <optional>

// In a sticky folder (as /tmp) only the item's owner, the folder's owner or a
// user with the right to act for any owner may move an item out or rename
// it, while anyone who may write the folder passes the write check. Asked
// once per folder, and of the item only in a sticky folder that is not the
// user's.
class StickyFolderCheck {
public:
    // Why the run may not move the listed item out of its folder; none where it may.
    std::optional<QString> refusal(const File& file);

private:
    // Whether the folder keeps others' items from this user: sticky, and another's.
    bool restricts(const QString& folder);

    QHash<QString, bool> m_restricts;
    QString m_lastFolder;
    bool m_lastRestricts = false;
    std::optional<bool> m_mayActForAnyOwner;
};
