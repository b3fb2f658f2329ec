// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RefusedCharacters.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

RefusedCharacters::Lookups& installed()
{
    static RefusedCharacters::Lookups current = RefusedCharacters::systemLookups();
    return current;
}

bool isFatCharacter(char16_t c)
{
    switch (c) {
    case u'"':
    case u'*':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'\\':
    case u'|':
        return true;
    default:
        return c < 0x20;
    }
}

// What the device holds, as udev found it when the device came: readable by
// every user, where udev runs.
QString fileSystemUdevFound(const QByteArray& device)
{
    struct stat status {};
    if (::stat(device.constData(), &status) != 0 || !S_ISBLK(status.st_mode))
        return {};
    QFile facts(QStringLiteral("/run/udev/data/b%1:%2").arg(major(status.st_rdev)).arg(minor(status.st_rdev)));
    if (!facts.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : facts.readAll().split('\n')) {
        if (line.startsWith("E:ID_FS_TYPE="))
            return QString::fromUtf8(line.mid(13));
    }
    return {};
}

// The file system on a device: FUSE on a block device tells nothing more.
// Else its boot sector says, where the user may read the device.
QString fileSystemOnDevice(const QByteArray& device)
{
    if (const QString found = fileSystemUdevFound(device); !found.isEmpty())
        return found;
    const int fd = ::open(device.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char sector[11] {};
    const bool read = ::pread(fd, sector, sizeof sector, 0) == ssize_t(sizeof sector);
    ::close(fd);
    return read && QByteArrayView(sector + 3, 8) == "EXFAT   " ? QStringLiteral("exfat") : QString();
}

// A file system through FUSE: its subtype where the mount names one
// ("fuse.exfat"), else what its device holds.
QString fuseFileSystemOf(const QString& folder)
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
            return QString::fromUtf8(type.mid(dot + 1));
        return type == "fuseblk" ? fileSystemOnDevice(fields[separator + 2]) : QString();
    }
    return {};
}

} // namespace

RefusedCharacters::Lookups RefusedCharacters::systemLookups()
{
    return { [](const QString& folder) -> QString {
        struct statfs fileSystem {};
        if (::statfs(QFile::encodeName(folder).constData(), &fileSystem) != 0)
            return {};
        switch (fileSystem.f_type) {
        case MSDOS_SUPER_MAGIC:
            return QStringLiteral("vfat");
        case EXFAT_SUPER_MAGIC:
            return QStringLiteral("exfat");
        case FUSE_SUPER_MAGIC:
            return fuseFileSystemOf(folder);
        default:
            return {};
        }
    } };
}

RefusedCharacters::ScopedLookups::ScopedLookups(Lookups replacement)
    : m_previous(installed())
{
    if (replacement.fileSystemOf)
        installed().fileSystemOf = std::move(replacement.fileSystemOf);
}

RefusedCharacters::ScopedLookups::~ScopedLookups()
{
    installed() = m_previous;
}

RefusedCharacters RefusedCharacters::of(const QString& folder)
{
    return ofKind(installed().fileSystemOf(folder));
}

RefusedCharacters RefusedCharacters::ofKind(const QString& fileSystem)
{
    RefusedCharacters refused;
    refused.m_refusesFatCharacters = fileSystem == QLatin1String("exfat") || fileSystem == QLatin1String("vfat")
        || fileSystem == QLatin1String("msdos") || fileSystem == QLatin1String("fat");
    return refused;
}

QList<QChar> RefusedCharacters::foundIn(QStringView name) const
{
    QList<QChar> found;
    if (!m_refusesFatCharacters)
        return found;
    for (const QChar c : name) {
        if (isFatCharacter(c.unicode()) && !found.contains(c))
            found << c;
    }
    return found;
}
