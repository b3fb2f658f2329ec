// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileSystemKind.h"

#include <QByteArrayView>
#include <QFile>
#include <QList>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The NTFS drivers of the kernel: the old one and ntfs3.
constexpr auto NTFS_SUPER_MAGIC = 0x5346544e;
constexpr auto NTFS3_SUPER_MAGIC = 0x7366746e;

// The kinds told apart, under the names tools give them.
QString knownKind(const QByteArray& type)
{
    if (type == "exfat")
        return QStringLiteral("exfat");
    if (type == "vfat" || type == "msdos" || type == "fat")
        return QStringLiteral("vfat");
    if (type == "ntfs" || type == "ntfs3" || type == "ntfs-3g" || type == "lowntfs-3g")
        return QStringLiteral("ntfs");
    return {};
}

// What the device holds, as udev found it when the device came: readable by
// every user, where udev runs.
QString kindUdevFound(const QByteArray& device)
{
    struct stat status {};
    if (::stat(device.constData(), &status) != 0 || !S_ISBLK(status.st_mode))
        return {};
    QFile facts(QStringLiteral("/run/udev/data/b%1:%2").arg(major(status.st_rdev)).arg(minor(status.st_rdev)));
    if (!facts.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : facts.readAll().split('\n')) {
        if (line.startsWith("E:ID_FS_TYPE="))
            return knownKind(line.mid(13));
    }
    return {};
}

// The file system on a device: FUSE on a block device tells nothing more.
// Else its boot sector says, where the user may read the device.
QString kindOnDevice(const QByteArray& device)
{
    if (const QString found = kindUdevFound(device); !found.isEmpty())
        return found;
    const int fd = ::open(device.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char sector[11] {};
    const bool read = ::pread(fd, sector, sizeof sector, 0) == ssize_t(sizeof sector);
    ::close(fd);
    if (!read)
        return {};
    const QByteArrayView name(sector + 3, 8);
    if (name == "EXFAT   ")
        return QStringLiteral("exfat");
    if (name == "NTFS    ")
        return QStringLiteral("ntfs");
    return {};
}

// A file system through FUSE: its subtype where the mount names one
// ("fuse.exfat"), else what its device holds.
QString fuseKindOf(const QString& folder)
{
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return {};
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    const QByteArray device = QByteArray::number(major(status.st_dev)) + ':' + QByteArray::number(minor(status.st_dev));
    // "id parent major:minor root point options [tags] - type source options"
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields[2] != device)
            continue;
        const qsizetype separator = fields.indexOf("-");
        if (separator < 0 || separator + 2 >= fields.size())
            return {};
        const QByteArray& type = fields[separator + 1];
        if (const qsizetype dot = type.indexOf('.'); dot >= 0)
            return knownKind(type.mid(dot + 1));
        return type == "fuseblk" ? kindOnDevice(fields[separator + 2]) : QString();
    }
    return {};
}

} // namespace

QString FileSystemKind::of(const QString& folder)
{
    struct statfs fileSystem {};
    if (::statfs(QFile::encodeName(folder).constData(), &fileSystem) != 0)
        return {};
    switch (fileSystem.f_type) {
    case MSDOS_SUPER_MAGIC:
        return QStringLiteral("vfat");
    case EXFAT_SUPER_MAGIC:
        return QStringLiteral("exfat");
    case NTFS_SUPER_MAGIC:
    case NTFS3_SUPER_MAGIC:
        return QStringLiteral("ntfs");
    case FUSE_SUPER_MAGIC:
        return fuseKindOf(folder);
    default:
        return {};
    }
}
