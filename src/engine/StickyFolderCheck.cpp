// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/StickyFolderCheck.h"

#include "core/String+path.h"
#include "engine/DiskMove.h"

#include <QFile>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Whether this thread may act for any owner (CAP_FOWNER), as root may.
bool mayActForAnyOwner()
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    return data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER);
}

} // namespace

// nullopt means this check does not refuse the file; the capability is read at most once per
// object and cached.
std::optional<QString> StickyFolderCheck::refusal(const File& file)
{
    const ExtendedFileInfo& info = *file.source.fileInfo;
    // A folder's parent is cut from its full path, while a file's record holds its folder in
    // `path`.
    const QString folder = info.isDirectory ? String::stringByDeletingLastPathComponent(info.fullPath) : info.path;
    if (!restricts(folder))
        return std::nullopt;
    if (!m_mayActForAnyOwner)
        m_mayActForAnyOwner = mayActForAnyOwner();
    if (*m_mayActForAnyOwner)
        return std::nullopt;
    struct statx item {};
    // An item that cannot be read, or that belongs to the user, is not refused.
    if (DiskMove::calls().look(info.fullPath, item) != 0 || item.stx_uid == ::geteuid())
        return std::nullopt;
    return QStringLiteral("Not renamed: only an item's owner or the owner of its folder \"%1\" may move it out or rename it there (the folder is "
                          "sticky, as /tmp is), and this item belongs to another user.")
        .arg(String::lastPathComponent(folder));
}

// Returns whether the folder is sticky and owned by someone other than the user; results are kept
// per folder text, with the last folder compared first, by shared data and then by text.
bool StickyFolderCheck::restricts(const QString& folder)
{
    // The files of one folder come one after another, sharing its text.
    if (!m_lastFolder.isNull() && (folder.isSharedWith(m_lastFolder) || folder == m_lastFolder))
        return m_lastRestricts;
    auto known = m_restricts.constFind(folder);
    if (known == m_restricts.cend()) {
        struct statx found {};
        bool sticky = false;
        uid_t owner = 0;
        // A folder that cannot be read counts as not restricting.
        if (DiskMove::calls().look(folder, found) == 0) {
            sticky = found.stx_mode & S_ISVTX;
            owner = found.stx_uid;
            // The folder a link leads to is the one the move goes through.
            struct stat status {};
            // When the folder's path is itself a link, stat follows it and the mode and owner of
            // the folder it leads to replace the link's.
            if (S_ISLNK(found.stx_mode) && ::stat(QFile::encodeName(folder).constData(), &status) == 0) {
                sticky = status.st_mode & S_ISVTX;
                owner = status.st_uid;
            }
        }
        known = m_restricts.insert(folder, sticky && owner != ::geteuid());
    }
    m_lastFolder = folder;
    m_lastRestricts = *known;
    return m_lastRestricts;
}
