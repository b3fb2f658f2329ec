// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderSpellings.h"

#include "core/CanonicalText.h"
#include "core/String+path.h"
#include "engine/CaseFolding.h"
#include "engine/DiskMove.h"

#include <QFile>

#include <sys/stat.h>

QString FolderSpellings::onDisk(const QString& folder)
{
    if (const auto found = m_spellings.constFind(folder); found != m_spellings.cend())
        return *found;
    QString spelling = lookedUp(folder);
    m_spellings.insert(folder, spelling);
    return spelling;
}

QString FolderSpellings::lookedUp(const QString& folder)
{
    if (DiskMove::exists(folder))
        return folder;
    const QString parent = String::stringByDeletingLastPathComponent(folder);
    if (parent.isEmpty() || parent == folder)
        return folder;
    const QString parentOnDisk = onDisk(parent);
    const QString name = String::lastPathComponent(folder);
    const QString spelled = String::stringByAppendingPathComponent(parentOnDisk, name);
    // Only where the folder would be made: a name the disk finds as spelled
    // (a case-folding folder finds other spellings too) stays as it is.
    if (DiskMove::exists(spelled) || !DiskMove::exists(parentOnDisk))
        return spelled;
    const QString alike = onlyFolderAlike(parentOnDisk, name);
    return alike.isEmpty() ? spelled : String::stringByAppendingPathComponent(parentOnDisk, alike);
}

QString FolderSpellings::onlyFolderAlike(const QString& parent, const QString& name)
{
    auto listed = m_namesByCanonical.constFind(parent);
    if (listed == m_namesByCanonical.cend()) {
        QMultiHash<QString, QString> byCanonical;
        for (const QString& entry : CaseFolding::namesIn(parent).value_or(QStringList {}))
            byCanonical.insert(CanonicalText::nfc(entry), entry);
        listed = m_namesByCanonical.insert(parent, byCanonical);
    }
    const QString canonical = CanonicalText::nfc(name);
    if (listed->count(canonical) != 1)
        return {};
    const QString alike = listed->value(canonical);
    // A symbolic link or a file is not the folder: the new path stays as spelled.
    struct stat status {};
    const bool isFolder = ::lstat(QFile::encodeName(String::stringByAppendingPathComponent(parent, alike)).constData(), &status) == 0
        && S_ISDIR(status.st_mode);
    return isFolder ? alike : QString();
}
