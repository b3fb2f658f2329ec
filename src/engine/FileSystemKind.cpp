// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileSystemKind.h"

#include <QByteArrayView>
#include <QFile>
#include <QList>

#include <algorithm>
#include <climits>
#include <optional>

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

// What the block device holds, as udev found it when the device came:
// readable by every user, where udev runs. None where udev has no record.
std::optional<QString> kindUdevFound(const struct stat& device)
{
    if (!S_ISBLK(device.st_mode))
        return std::nullopt;
    QFile facts(QStringLiteral("/run/udev/data/b%1:%2").arg(major(device.st_rdev)).arg(minor(device.st_rdev)));
    if (!facts.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : facts.readAll().split('\n')) {
        if (line.startsWith("E:ID_FS_TYPE=") && line.size() > 13)
            return knownKind(line.mid(13));
    }
    return std::nullopt;
}

// The kind a FUSE mount's source holds, a device or an image file: what udev
// found on the device, else what the boot sector says where the user may
// read it. A source that cannot be read, or whose boot sector names neither
// exFAT nor NTFS, leaves the kind unknown.
QString kindOfSource(const QByteArray& source)
{
    const QString unknown = FileSystemKind::unknownFuse;
    // A relative path was taken from a folder this process does not know.
    if (!source.startsWith('/'))
        return unknown;
    struct stat named {};
    if (::stat(source.constData(), &named) != 0)
        return unknown;
    if (const std::optional<QString> found = kindUdevFound(named))
        return *found;
    // Only a device or a file holds a boot sector (some mounts name
    // "/dev/fuse" or a folder); nothing blocks on what took the name since.
    if (!S_ISBLK(named.st_mode) && !S_ISREG(named.st_mode))
        return unknown;
    const int fd = ::open(source.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return unknown;
    struct stat opened {};
    char sector[11] {};
    const bool read = ::fstat(fd, &opened) == 0 && (S_ISBLK(opened.st_mode) || S_ISREG(opened.st_mode))
        && ::pread(fd, sector, sizeof sector, 0) == ssize_t(sizeof sector);
    ::close(fd);
    if (!read)
        return unknown;
    const QByteArrayView name(sector + 3, 8);
    if (name == "EXFAT   ")
        return QStringLiteral("exfat");
    if (name == "NTFS    ")
        return QStringLiteral("ntfs");
    return unknown;
}

// A field of the mount table, which writes a space, a tab, a line break and a
// backslash in three octal digits.
QByteArray unescaped(const QByteArray& field)
{
    QByteArray text;
    text.reserve(field.size());
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    for (qsizetype k = 0; k < field.size(); ++k) {
        if (field[k] == '\\' && k + 3 < field.size() && isOctal(field[k + 1]) && isOctal(field[k + 2]) && isOctal(field[k + 3])) {
            text += char(((field[k + 1] - '0') << 6) | ((field[k + 2] - '0') << 3) | (field[k + 3] - '0'));
            k += 3;
        } else {
            text += field[k];
        }
    }
    return text;
}

// A line of a mount table read as /proc/self/mountinfo writes it.
struct MountLine {
    QByteArray point;
    QByteArray type;
    QByteArray source;
};

// The whole lines of the table, in its order (that of mounting), up to the
// line of `device`; none where no whole line names it.
std::optional<QList<MountLine>> mountLinesUpTo(const QByteArray& mountTable, dev_t device)
{
    const QByteArray number = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    QList<MountLine> lines;
    // "id parent major:minor root point options [tags] - type source options"
    for (const QByteArray& text : mountTable.split('\n')) {
        const QList<QByteArray> fields = text.split(' ');
        if (fields.size() < 5)
            continue;
        const qsizetype separator = fields.indexOf("-");
        const bool whole = separator >= 0 && separator + 2 < fields.size();
        if (fields[2] == number && !whole)
            return std::nullopt;
        if (whole)
            lines << MountLine { unescaped(fields[4]), fields[separator + 1], unescaped(fields[separator + 2]) };
        if (fields[2] == number)
            return lines;
    }
    return std::nullopt;
}

bool isFuse(const QByteArray& type)
{
    return type == "fuse" || type == "fuseblk" || type.startsWith("fuse.") || type.startsWith("fuseblk.");
}

QByteArray subtypeOf(const QByteArray& type)
{
    const qsizetype dot = type.indexOf('.');
    return dot < 0 ? QByteArray() : type.mid(dot + 1);
}

// FUSE programs that serve a disk keeping letter case apart and taking any
// name but "/" and NUL: a server's files (sshfs, rclone) or layers of kernel
// folders (fuse-overlayfs, unionfs-fuse).
bool keepsCaseAndAnyName(const QByteArray& subtype)
{
    return subtype == "sshfs" || subtype == "rclone" || subtype == "fuse-overlayfs" || subtype == "unionfs" || subtype == "unionfs-fuse";
}

bool isFolder(const QByteArray& source)
{
    struct stat status {};
    return source.startsWith('/') && ::stat(source.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A program whose source is a folder (bindfs) shows the disk that folder is
// on: the line of the mount that held the folder when the program mounted,
// the nearest above it listed before; the last line where none does.
qsizetype lineShown(const QList<MountLine>& lines)
{
    // Bounded: a program may show a folder of another one.
    for (qsizetype at = lines.size() - 1, depth = 0; depth < 8; ++depth) {
        const MountLine& line = lines[at];
        const QByteArray subtype = subtypeOf(line.type);
        if (!isFuse(line.type) || !knownKind(subtype).isEmpty() || keepsCaseAndAnyName(subtype) || !isFolder(line.source))
            return at;
        qsizetype holder = -1;
        for (qsizetype k = 0; k < at; ++k) {
            const QByteArray& point = lines[k].point;
            const bool holds = line.source == point || point == "/"
                || (line.source.startsWith(point) && line.source.at(point.size()) == '/');
            if (holds && (holder < 0 || point.size() >= lines[holder].point.size()))
                holder = k;
        }
        if (holder < 0)
            return at;
        at = holder;
    }
    return lines.size() - 1;
}

// A file system through FUSE, as the mount table tells it.
QString fuseKindOf(const QString& folder)
{
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return FileSystemKind::unknownFuse;
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return FileSystemKind::unknownFuse;
    return FileSystemKind::ofFuseMount(mounts.readAll(), status.st_dev);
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

// A kernel file system by its type; through FUSE, its subtype where the
// mount names one of the kinds told apart ("fuse.exfat") or a program known
// to keep case and take any name; else what a source folder's disk holds
// (bindfs), else what a source device or image file holds (ntfs-3g mounts an
// image file as "fuse" with no subtype). Any other subtype ("fuse.fusefat",
// an MTP phone's) says no more than none would.
QString FileSystemKind::ofFuseMount(const QByteArray& mountTable, dev_t device)
{
    const std::optional<QList<MountLine>> lines = mountLinesUpTo(mountTable, device);
    if (!lines)
        return unknownFuse;
    const MountLine& mount = lines->at(lineShown(*lines));
    const QByteArray subtype = subtypeOf(mount.type);
    if (!isFuse(mount.type))
        return knownKind(mount.type);
    if (const QString kind = knownKind(subtype); !kind.isEmpty())
        return kind;
    if (keepsCaseAndAnyName(subtype))
        return {};
    return kindOfSource(mount.source);
}

int FileSystemKind::nameLimitOf(const QString& folder)
{
    struct statfs fileSystem {};
    if (::statfs(QFile::encodeName(folder).constData(), &fileSystem) != 0 || fileSystem.f_type != FUSE_SUPER_MAGIC || fileSystem.f_namelen <= 0)
        return NAME_MAX;
    return int(std::min<long>(fileSystem.f_namelen, NAME_MAX));
}

// The mount table is read only for a folder through FUSE.
FileSystemKind::FuseMoves FileSystemKind::fuseMovesOf(const QString& folder)
{
    struct statfs fileSystem {};
    struct stat status {};
    const QByteArray path = QFile::encodeName(folder);
    if (::statfs(path.constData(), &fileSystem) != 0 || fileSystem.f_type != FUSE_SUPER_MAGIC || ::stat(path.constData(), &status) != 0)
        return {};
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    return fuseMountMoves(mounts.readAll(), status.st_dev);
}

FileSystemKind::FuseMoves FileSystemKind::fuseMountMoves(const QByteArray& mountTable, dev_t device)
{
    const std::optional<QList<MountLine>> lines = mountLinesUpTo(mountTable, device);
    if (!lines)
        return {};
    // The program's own line: one that shows a folder of NTFS (bindfs)
    // numbers names as it pleases.
    const MountLine& own = lines->last();
    const QByteArray subtype = subtypeOf(own.type);
    const bool isNtfs = isFuse(own.type)
        && (knownKind(subtype) == QLatin1String("ntfs") || (subtype.isEmpty() && kindOfSource(own.source) == QLatin1String("ntfs")));
    // What another program shows (bindfs) moves as the program below it does.
    const QByteArray& shown = lines->at(lineShown(*lines)).type;
    return { isNtfs, shown.endsWith(".fusefat"), shown == "fuse.rclone" };
}
