// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderWriteCheck.h"

#include "core/String+path.h"
#include "engine/DiskMove.h"
#include "files/FileManagerError.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<QString> FolderWriteCheck::refusal(const QString& target)
{
    const Refusal& refusal = lookUp(target);
    // Most disks take every name: asked for every file.
    if (!refusal.code)
        return refusal.characters.isEmpty() ? std::nullopt : refusedName(target, refusal);
    // A folder still to be made fails where the run makes the first missing one.
    return refusal.missingFolder.isEmpty() ? FileManagerError(refusal.code, target, QStringLiteral("move")).message()
                                           : FileManagerError(refusal.code, refusal.missingFolder, QStringLiteral("create folder")).message();
}

const QString& FolderWriteCheck::fileInTheWay(const QString& target)
{
    return lookUp(target).fileInTheWay;
}

std::optional<QString> FolderWriteCheck::refusedName(const QString& target, const Refusal& refusal)
{
    if (refusal.refusedFolderName)
        return refusal.refusedFolderName;
    return refusal.characters.refusal(String::lastPathComponent(target));
}

const FolderWriteCheck::Refusal& FolderWriteCheck::lookUp(const QString& target)
{
    // Files of one folder come one after another: their folder is made
    // out and looked up once for all of them. A target ending in "/"
    // loses that slash first, so it is always made out anew.
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QStringView prefix = QStringView(target).first(std::max<qsizetype>(slash, 0));
    if (!m_hasLast || prefix != m_lastPrefix || target.endsWith(QLatin1Char('/'))) {
        const QString folder = String::stringByDeletingLastPathComponent(target);
        auto known = m_refusals.constFind(folder);
        if (known == m_refusals.cend())
            known = m_refusals.insert(folder, refusalOf(folder));
        m_last = *known;
        m_lastPrefix = prefix.toString();
        m_hasLast = true;
    }
    return m_last;
}

FolderWriteCheck::Refusal FolderWriteCheck::refusalOf(const QString& folder)
{
    QString missing;
    QString at = folder;
    struct statx found {};
    while (DiskMove::calls().look(at, found) != 0) {
        const QString parent = String::stringByDeletingLastPathComponent(at);
        if (parent == at || parent.isEmpty())
            return { .onDisk = { folder } };
        missing = at;
        at = parent;
    }
    const OnDisk onDisk { at, S_ISLNK(found.stx_mode) };
    // Folders cannot be made inside a file: whether that file stays is for
    // the caller to tell. Where it leaves, the run makes them in the folder
    // that held it, on that folder's disk; whether that folder may be
    // written is the file's own move's question. A link is followed, as
    // making the folders would.
    QString inTheWay;
    QString disk = at;
    struct stat status {};
    if (!S_ISDIR(found.stx_mode) && (!S_ISLNK(found.stx_mode) || ::stat(QFile::encodeName(at).constData(), &status) != 0 || !S_ISDIR(status.st_mode))) {
        inTheWay = at;
        disk = String::stringByDeletingLastPathComponent(at);
    } else if (::faccessat(AT_FDCWD, QFile::encodeName(at).constData(), W_OK, AT_EACCESS) != 0) {
        return { errno, missing, {}, {}, std::nullopt, onDisk };
    }
    // The folders to be made go on the disk of the one that is there.
    Refusal writable { 0, missing, inTheWay, RefusedCharacters::of(disk), std::nullopt, onDisk };
    if (!writable.characters.isEmpty() && folder.size() > at.size()) {
        for (const QString& name : QStringView(folder).sliced(at.size()).toString().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if ((writable.refusedFolderName = writable.characters.refusal(name)))
                break;
        }
    }
    return writable;
}
