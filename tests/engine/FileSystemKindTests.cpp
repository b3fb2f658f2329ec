// SPDX-License-Identifier: GPL-3.0-or-later
#include "BindfsMount.h"
#include "EngineTestSupport.h"
#include "ExfatImage.h"
#include "engine/FileSystemKind.h"

#include <sys/mount.h>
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
// table: a subtype the engine tells apart names the kind; a program known to
// keep case apart and take any name is of no kind (as ext4); a program whose
// source is a folder shows the disk of that folder, as the mount that held
// it when the program mounted tells; any other subtype says no more than
// none, so the source is asked, and where it tells nothing the kind is
// unknown (taken to fold case and to refuse Windows names). Only fusefat is
// known to lose what a folder holds when the folder moves, also shown
// through another program. Only an NTFS program's own mount is NTFS to a
// move: one showing a folder of it numbers names as it pleases.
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
    // Folders a program shows, and the line of a mount at one of them.
    const QByteArray shown = escaped(mkdir(QStringLiteral("shown folder")));
    const QByteArray inside = escaped(mkdir(QStringLiteral("shown folder/in")));
    const QByteArray besideIt = escaped(path(QStringLiteral("shown")));
    const auto mountAt = [](const char* numbers, const QByteArray& point, const QByteArray& kind) {
        return "50 28 " + QByteArray(numbers) + " / " + point + " rw,relatime - " + kind + "\n";
    };
    const auto showing = [](const QByteArray& folder) { return "47 28 0:41 / /media/shown rw,nosuid,nodev,relatime - fuse " + folder + " rw\n"; };
    const struct {
        const char* what;
        QByteArray table;
        QString kind;
        bool movesFoldersWhole = true;
        bool isNtfsToAMove = false;
    } cases[] {
        { "exfat-fuse", other + at + "fuse.exfat /dev/sdb1 rw,user_id=0\n", QStringLiteral("exfat") },
        { "ntfs-3g", other + at + "fuseblk.ntfs-3g /dev/sdb1 rw,user_id=0\n", QStringLiteral("ntfs"), true, true },
        { "lowntfs-3g", other + at + "fuse.lowntfs-3g /dev/sdb1 rw,user_id=0\n", QStringLiteral("ntfs"), true, true },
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
        { "no subtype, on an NTFS image", other + at + "fuse " + ntfsImage + " rw\n", QStringLiteral("ntfs"), true, true },
        { "no subtype, on a block device holding NTFS", other + at + "fuseblk " + ntfsImage + " rw\n", QStringLiteral("ntfs"), true, true },
        { "sshfs", other + at + "fuse.sshfs nas:/srv/photos rw,user_id=1000\n", QString() },
        { "rclone", other + at + "fuse.rclone remote: rw,user_id=1000\n", QString() },
        { "fuse-overlayfs", other + at + "fuse.fuse-overlayfs fuse-overlayfs rw\n", QString() },
        { "unionfs-fuse", other + at + "fuse.unionfs unionfs rw\n", QString() },
        { "unionfs-fuse named in full", other + at + "fuse.unionfs-fuse unionfs rw\n", QString() },
        { "no subtype, on a folder of ext4 (bindfs)", other + showing(shown), QString() },
        { "bindfs named, on a folder of ext4", other + "47 28 0:41 / /media/shown rw - fuse.bindfs " + shown + " rw\n", QString() },
        { "bindfs on a folder of FAT", other + mountAt("8:17", shown, "vfat /dev/sdb1 rw") + showing(shown), QStringLiteral("vfat") },
        { "bindfs on a folder inside a FAT mount", other + mountAt("8:17", shown, "vfat /dev/sdb1 rw") + showing(inside), QStringLiteral("vfat") },
        { "bindfs on a folder beside a FAT mount whose name begins alike", other + mountAt("8:17", besideIt, "vfat /dev/sdb1 rw") + showing(shown),
            QString() },
        { "bindfs on a folder of FAT mounted after it", other + showing(shown) + mountAt("8:17", shown, "vfat /dev/sdb1 rw"), QString() },
        // A systemd automount: autofs at the folder, the card mounted over it
        // at the first look; the folder shows the card, the last mounted there.
        { "bindfs on a folder of FAT over an automount",
            other + mountAt("0:52", shown, "autofs systemd-1 rw,fd=51") + mountAt("8:17", shown, "vfat /dev/sdb1 rw") + showing(shown), QStringLiteral("vfat") },
        { "bindfs on a folder inside exfat-fuse over an automount",
            other + mountAt("0:52", shown, "autofs systemd-1 rw,fd=51") + mountAt("0:40", shown, "fuse.exfat /dev/sdb1 rw") + showing(inside),
            QStringLiteral("exfat") },
        { "bindfs on a folder of fusefat over an automount",
            other + mountAt("0:52", shown, "autofs systemd-1 rw,fd=51") + mountAt("0:40", shown, "fuse.fusefat fusefat rw") + showing(shown), unknown, false },
        { "bindfs on a folder of ext4 over a FAT mount under it",
            other + mountAt("8:17", shown, "vfat /dev/sdb1 rw") + mountAt("8:2", shown, "ext4 /dev/sda2 rw") + showing(shown), QString() },
        { "bindfs on a folder of exfat-fuse", other + mountAt("0:40", shown, "fuse.exfat /dev/sdb1 rw") + showing(shown), QStringLiteral("exfat") },
        { "bindfs on a folder of fusefat", other + mountAt("0:40", shown, "fuse.fusefat fusefat rw") + showing(shown), unknown, false },
        { "bindfs on a folder of ntfs-3g", other + mountAt("0:40", shown, "fuseblk.ntfs-3g /dev/sdb1 rw") + showing(shown), QStringLiteral("ntfs") },
        { "bindfs on a folder of sshfs", other + mountAt("0:40", shown, "fuse.sshfs nas:/srv rw") + showing(shown), QString() },
        { "bindfs over the folder it shows, on FAT",
            other + mountAt("8:17", shown, "vfat /dev/sdb1 rw") + "47 28 0:41 / " + shown + " rw - fuse " + shown + " rw\n", QStringLiteral("vfat") },
        { "bindfs on bindfs on a folder of FAT",
            other + mountAt("8:17", shown, "vfat /dev/sdb1 rw") + "51 28 0:40 / " + shown + " rw - fuse " + shown + " rw\n" + showing(shown),
            QStringLiteral("vfat") },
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
        const FileSystemKind::FuseMoves moves = FileSystemKind::fuseMountMoves(c.table, makedev(0, 41));
        EXPECT_EQ(moves.writesEntriesAnew, !c.movesFoldersWhole) << c.table.toStdString();
        EXPECT_EQ(moves.isNtfs, c.isNtfsToAMove) << c.table.toStdString();
    }
}

// A card mounted over another mount at one folder, as a systemd automount
// does (autofs, then the card): bindfs over that folder shows the card, the
// mount made there last, here exFAT through FUSE over a tmpfs.
TEST_F(FileSystemKindTest, BindfsOverAFolderOfTwoMountsShowsTheLastOnARealExfatImageOverTmpfs)
{
    if (!TestEnvironment::hasCapability(CAP_SYS_ADMIN))
        GTEST_SKIP() << "no right to mount: neither root nor CAP_SYS_ADMIN";
    const QByteArray card = QFile::encodeName(mkdir(QStringLiteral("card")));
    ASSERT_EQ(::mount("tmpfs", card.constData(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    // Unmounted last, whatever the test did: the card over it goes first.
    const std::shared_ptr<void> under(nullptr, [&](void*) { ::umount2(card.constData(), MNT_DETACH); });
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    BindfsMount shown(path(QStringLiteral("card")), path(QStringLiteral("shown")));
    ASSERT_TRUE(shown.failure.isEmpty()) << "the machine has bindfs, yet " << shown.failure.toStdString();
    if (!shown.isMounted())
        GTEST_SKIP() << "the card could not be shown through bindfs: " << shown.why.toStdString();
    if (!shown.namesItsFolder())
        GTEST_SKIP() << BindfsMount::namesNoFolder;
    EXPECT_EQ(FileSystemKind::of(path(QStringLiteral("shown"))).toStdString(), "exfat");
}

// rclone may lose a file it moves, or what the file replaces, also where
// another program shows one of its folders; other FUSE programs move files
// as the kernel's file systems do.
TEST_F(FileSystemKindTest, OnlyRcloneIsKnownToLoseAFileItMoves)
{
    const QByteArray other = "36 25 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    const QByteArray at = "47 28 0:41 / /media/cloud rw,nosuid,nodev,relatime shared:310 - ";
    const QByteArray shown = QFile::encodeName(mkdir(QStringLiteral("shown"))).replace(' ', "\\040");
    const auto showing = [&](const QByteArray& below) {
        return "50 28 0:40 / " + shown + " rw,relatime - " + below + "\n47 28 0:41 / /media/shown rw - fuse " + shown + " rw\n";
    };
    const struct {
        const char* what;
        QByteArray table;
        bool movesFilesSafely;
    } cases[] {
        { "rclone", other + at + "fuse.rclone remote: rw,user_id=1000\n", false },
        { "rclone serving a local folder", other + at + "fuse.rclone /srv/photos rw,user_id=0\n", false },
        { "bindfs on a folder of rclone", other + showing("fuse.rclone remote: rw"), false },
        { "rclone on another device", other + "48 28 0:42 / /media/other rw - fuse.rclone remote: rw\n" + at + "fuse.sshfs nas:/srv rw\n", true },
        { "sshfs", other + at + "fuse.sshfs nas:/srv/photos rw,user_id=1000\n", true },
        { "fusefat", other + at + "fuse.fusefat fusefat rw,user_id=0\n", true },
        { "bindfs on a folder of sshfs", other + showing("fuse.sshfs nas:/srv rw"), true },
        { "no line of the device", other + "47 28 0:42 / /media/cloud rw - fuse.rclone remote: rw\n", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!FileSystemKind::fuseMountMoves(c.table, makedev(0, 41)).isRclone, c.movesFilesSafely) << c.table.toStdString();
    }
}
