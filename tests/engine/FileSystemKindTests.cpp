// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineTestSupport.h"
#include "engine/FileSystemKind.h"

#include <sys/sysmacros.h>

class FileSystemKindTest : public EngineTest {
protected:
    // An image file whose boot sector names `oem` at its place, as mkfs writes it.
    QString imageNaming(const QString& relative, const QByteArray& oem) const
    {
        QByteArray sector(512, '\0');
        sector.replace(3, oem.size(), oem);
        return touch(relative, sector);
    }
};

// What a FUSE mount is taken for, by the line of its device in the mount
// table: a subtype the engine tells apart names the kind; any other subtype
// says no more than none, so the source is asked, and where it tells nothing
// the kind is unknown (taken to fold case and to refuse Windows names). Only
// fusefat is known to lose what a folder holds when the folder moves.
TEST_F(FileSystemKindTest, AFuseMountIsToldByAKnownSubtypeElseByItsSourceElseUnknown)
{
    const QString unknown = FileSystemKind::unknownFuse;
    // The mount table writes a space in a path as \040.
    const auto escaped = [](const QString& path) { return QFile::encodeName(path).replace(' ', "\\040"); };
    const QByteArray ntfsImage = escaped(imageNaming(QStringLiteral("ntfs image.img"), "NTFS    "));
    const QByteArray exfatImage = escaped(imageNaming(QStringLiteral("exfat.img"), "EXFAT   "));
    const QByteArray fatImage = escaped(imageNaming(QStringLiteral("fat.img"), "mkfs.fat"));
    const QByteArray other = "36 25 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    const QByteArray at = "47 28 0:41 / /media/card rw,nosuid,nodev,relatime shared:310 - ";
    const struct {
        const char* what;
        QByteArray table;
        QString kind;
        bool movesFoldersWhole = true;
    } cases[] {
        { "exfat-fuse", other + at + "fuse.exfat /dev/sdb1 rw,user_id=0\n", QStringLiteral("exfat") },
        { "ntfs-3g", other + at + "fuseblk.ntfs-3g /dev/sdb1 rw,user_id=0\n", QStringLiteral("ntfs") },
        { "lowntfs-3g", other + at + "fuse.lowntfs-3g /dev/sdb1 rw,user_id=0\n", QStringLiteral("ntfs") },
        { "a subtype told apart, whatever its source holds", other + at + "fuse.exfat " + ntfsImage + " rw\n", QStringLiteral("exfat") },
        { "fusefat", other + at + "fuse.fusefat fusefat rw,user_id=0\n", unknown, false },
        { "fusefat on a FAT image", other + at + "fuse.fusefat " + fatImage + " rw\n", unknown, false },
        { "fusefat on another device", other + "48 28 0:42 / /media/fat rw - fuse.fusefat fusefat rw\n" + at + "fuse.exfat /dev/sdb1 rw\n",
            QStringLiteral("exfat") },
        { "jmtpfs", other + at + "fuse.jmtpfs jmtpfs rw,user_id=1000\n", unknown },
        { "simple-mtpfs", other + at + "fuse.simple-mtpfs simple-mtpfs rw,user_id=1000\n", unknown },
        { "gvfsd-fuse", other + at + "fuse.gvfsd-fuse gvfsd-fuse rw,user_id=1000\n", unknown },
        { "an unknown subtype on an NTFS image", other + at + "fuse.someday " + ntfsImage + " rw\n", QStringLiteral("ntfs") },
        { "an unknown subtype on an exFAT image", other + at + "fuse.someday " + exfatImage + " rw\n", QStringLiteral("exfat") },
        { "no subtype, on an NTFS image", other + at + "fuse " + ntfsImage + " rw\n", QStringLiteral("ntfs") },
        { "no subtype, on a folder (bindfs)", other + at + "fuse " + escaped(root.path()) + " rw\n", unknown },
        { "no subtype, a source by a relative name", other + at + "fuse ntfs.img rw\n", unknown },
        { "a source that is not there", other + at + "fuse.someday " + escaped(path(QStringLiteral("gone.img"))) + " rw\n", unknown },
        { "no tags before the separator", other + "47 28 0:41 / /media/card rw - fuse.exfat /dev/sdb1 rw\n", QStringLiteral("exfat") },
        { "a line with no separator", other + "47 28 0:41 / /media/card rw fuse.exfat /dev/sdb1 rw\n", unknown },
        { "a line cut after the type", other + at + "fuse.exfat", unknown },
        { "no line of the device", other + "47 28 0:42 / /media/card rw - fuse.exfat /dev/sdb1 rw\n", unknown },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileSystemKind::ofFuseMount(c.table, makedev(0, 41)).toStdString(), c.kind.toStdString()) << c.table.toStdString();
        EXPECT_EQ(FileSystemKind::fuseMountMovesFoldersWhole(c.table, makedev(0, 41)), c.movesFoldersWhole) << c.table.toStdString();
    }
}
