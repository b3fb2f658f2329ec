// SPDX-License-Identifier: GPL-3.0-or-later
// Moves the disk refuses for what stands around them: a mount, a btrfs
// subvolume, a sticky folder, one item listed by two paths. The preview
// refuses each with its reason, and the run then ends as the preview showed.
#include "ExfatImage.h"
#include "RunTestSupport.h"
#include "StagedFolding.h"
#include "core/String+path.h"
#include "engine/CaseFolding.h"
#include "engine/DiskMove.h"
#include "engine/FileValidationUtil.h"
#include "engine/RenameContext.h"
#include "engine/TransformationUtil.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QScopeGuard>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/btrfs.h>
#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMountPoint = QStringLiteral("Not renamed: a file system is mounted on this folder, and a mount point cannot be renamed.");
const QString kOtherFileSystem = QStringLiteral("Not renamed: the new place is on another file system, and renaming cannot move a file there.");

QString leavesWith(const QString& folder)
{
    return QStringLiteral("Not renamed: the folder of the new place leaves with \"%1\", and the one made anew for it is on another file "
                          "system, where renaming cannot move a file.")
        .arg(folder);
}

QString stickyRefusal(const QString& folder)
{
    return QStringLiteral("Not renamed: only an item's owner or the owner of its folder \"%1\" may move it out or rename it there (the "
                          "folder is sticky, as /tmp is), and this item belongs to another user.")
        .arg(folder);
}

QString listedBeforeThroughALink(const QString& first)
{
    return QStringLiteral("Not renamed: this item is listed before as \"%1\", by another path to its folder (through a link or another mount), "
                          "and only that row may move it.")
        .arg(first);
}

QString listedBeforeUnderAnotherSpelling(const QString& first)
{
    return QStringLiteral("Not renamed: this item is listed before as \"%1\", under another spelling that its disk takes for the same "
                          "name, and only that row may move it.")
        .arg(first);
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString findTool(const char* name)
{
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    return found.isEmpty() ? QStandardPaths::findExecutable(QString::fromLatin1(name), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") })
                           : found;
}

// A tmpfs mounted on a folder while this lives, unmounted wherever a rename
// has taken it meanwhile. `why` says the process lacks the right to mount;
// `failure`, that it has the right and the mount still failed.
class TmpfsMount {
public:
    explicit TmpfsMount(const QString& folder)
    {
        if (!TestEnvironment::hasCapability(CAP_SYS_ADMIN)) {
            why = QStringLiteral("no right to mount: neither root nor CAP_SYS_ADMIN");
            return;
        }
        QDir().mkpath(folder);
        const QByteArray at = QFile::encodeName(folder);
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=4m") != 0) {
            failure = QStringLiteral("mounting a tmpfs at %1: %2").arg(folder, errnoText());
            return;
        }
        m_root = ::open(at.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_root < 0) {
            failure = QStringLiteral("opening the mount: %1").arg(errnoText());
            ::umount2(at.constData(), MNT_DETACH);
        }
    }
    ~TmpfsMount()
    {
        if (m_root < 0)
            return;
        char where[PATH_MAX] {};
        const ssize_t length = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(m_root)).constData(), where, sizeof where - 1);
        ::close(m_root);
        if (length > 0 && ::umount2(where, 0) != 0)
            ::umount2(where, MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool isMounted() const { return m_root >= 0; }
    QString why;
    QString failure;

private:
    int m_root = -1;
};

// A btrfs image on a loop device, mounted at a folder of its own under /mnt
// while this lives. `why` says what the machine lacks (a tool, a loop device,
// the right or the kernel's btrfs); `failure`, which step failed where it
// lacks none of them.
class BtrfsImage {
public:
    explicit BtrfsImage(const QString& image)
    {
        if (!TestEnvironment::hasCapability(CAP_SYS_ADMIN)) {
            why = QStringLiteral("no right to mount: neither root nor CAP_SYS_ADMIN");
            return;
        }
        for (const char* name : { "mkfs.btrfs", "losetup" }) {
            if (findTool(name).isEmpty()) {
                why = QStringLiteral("%1 is not installed (btrfs-progs, mount)").arg(QString::fromLatin1(name));
                return;
            }
        }
        if (const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC); control >= 0) {
            ::close(control);
        } else {
            why = QStringLiteral("no loop device: /dev/loop-control: %1").arg(errnoText());
            return;
        }
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(160 << 20)) {
            failure = QStringLiteral("cannot make the image file: %1").arg(file.errorString());
            return;
        }
        file.close();
        // The tools are given the image through a short alias, as LoopImage gives it.
        const ShortFolder imageFolder(QFileInfo(image).path());
        const QString shortImage = imageFolder.filePath(QFileInfo(image).fileName());
        if (!runTool(findTool("mkfs.btrfs"), { QStringLiteral("-q"), shortImage }, &failure))
            return;
        const std::optional<QString> device = runTool(findTool("losetup"), { QStringLiteral("--find"), QStringLiteral("--show"), shortImage }, &failure);
        if (!device)
            return;
        m_device = *device;
        QByteArray mountPoint("/mnt/brackenfold-btrfs-XXXXXX");
        if (!::mkdtemp(mountPoint.data())) {
            failure = QStringLiteral("making a mount point under /mnt: %1").arg(errnoText());
            return;
        }
        m_mountPoint = QFile::decodeName(mountPoint);
        if (::mount(QFile::encodeName(m_device).constData(), mountPoint.constData(), "btrfs", 0, nullptr) != 0) {
            (errno == ENODEV ? why : failure) = QStringLiteral("mounting btrfs: %1").arg(errnoText());
            return;
        }
        m_mounted = true;
    }
    ~BtrfsImage()
    {
        const QByteArray mountPoint = QFile::encodeName(m_mountPoint);
        if (m_mounted && ::umount2(mountPoint.constData(), 0) != 0)
            ::umount2(mountPoint.constData(), MNT_DETACH);
        if (!m_mountPoint.isEmpty())
            ::rmdir(mountPoint.constData());
        if (!m_device.isEmpty())
            runTool(findTool("losetup"), { QStringLiteral("-d"), m_device });
    }
    BtrfsImage(const BtrfsImage&) = delete;
    BtrfsImage& operator=(const BtrfsImage&) = delete;

    bool isMounted() const { return m_mounted; }
    const QString& mountPoint() const { return m_mountPoint; }

    // Makes a subvolume at `folder`/`name`; empty on success, else why not.
    static QString makeSubvolume(const QString& folder, const QString& name)
    {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return errnoText();
        btrfs_ioctl_vol_args arguments {};
        std::strncpy(arguments.name, QFile::encodeName(name).constData(), BTRFS_PATH_NAME_MAX);
        const int made = ::ioctl(fd, BTRFS_IOC_SUBVOL_CREATE, &arguments);
        const QString error = made == 0 ? QString() : errnoText();
        ::close(fd);
        return error;
    }

    QString why;
    QString failure;

private:
    QString m_device;
    QString m_mountPoint;
    bool m_mounted = false;
};

// Whether every user may pass through the folder and each folder above it.
bool reachableByEveryone(const QString& folder)
{
    for (QString at = QDir::cleanPath(folder); !at.isEmpty(); at = at == QStringLiteral("/") ? QString() : QFileInfo(at).path()) {
        struct stat status {};
        if (::stat(QFile::encodeName(at).constData(), &status) != 0 || !(status.st_mode & S_IXOTH))
            return false;
    }
    return true;
}

// Paths sorted, one a line.
std::string lines(QStringList paths)
{
    paths.sort();
    return paths.join(QLatin1Char('\n')).toStdString();
}

// What is below `folder`: every item by its path there, folders with a
// trailing "/", links not followed; one a line, sorted.
std::string treeOf(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        found << info.filePath().mid(folder.size() + 1) + (info.isDir() && !info.isSymLink() ? QStringLiteral("/") : QString());
    }
    return lines(found);
}

// One row of a case: a listed item and where the rules send it, both
// relative to the case's folder, and the error the preview gives it.
struct Row {
    QString source;
    QString target;
    QString error;
};

} // namespace

class ForeseenRefusalTest : public EngineRunTest {
protected:
    void SetUp() override
    {
        EngineRunTest::SetUp();
        setPreference(PreferenceKey::autoResolveDuplicates, true);
    }

    // The rows of `rows` under `folder`, checked as the preview checks them;
    // each row's errors are what the case says. Then the rows without errors
    // are renamed as the run renames them, which must meet no failure.
    void expectPreviewAndRun(const QString& folder, const QList<Row>& rows)
    {
        QList<File> files;
        for (const Row& row : rows) {
            File file(QUrl::fromLocalFile(folder + QLatin1Char('/') + row.source), false);
            if (file.isDirectory())
                file.transformed.transformedPath = folder + QLatin1Char('/') + row.target;
            else
                file.transformed.setTransformedFullPath(folder + QLatin1Char('/') + row.target);
            files << file;
        }
        FileValidationUtil::validateFiles(files);
        FileValidationUtil::validateUniquenessInterruptable(files);
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QStringList errors(files[i].validation.errors.cbegin(), files[i].validation.errors.cend());
            EXPECT_EQ(errors.join(QLatin1Char('\n')).toStdString(), rows[i].error.toStdString()) << rows[i].source.toStdString();
        }
        QList<File> toRename = files;
        toRename.removeIf([](const File& file) { return !file.validation.errors.isEmpty(); });
        const RenameContext context = TransformationUtil::renameFiles(RenameContext::make(toRename));
        EXPECT_EQ(context.status, RenameContext::Status::done);
        EXPECT_EQ(context.totalErrors, 0);
        if (context.errorDetails)
            ADD_FAILURE() << context.errorDetails->error.message.toStdString();
    }

    // The rows' errors, "path: error" a line.
    std::string errorsOfRows() const
    {
        QStringList errors;
        for (const File& file : fileDataSource->getAllFiles()) {
            for (const QString& error : file.validation.errors)
                errors << file.source.fileInfo->fullPath.mid(root.path().size() + 1) + QStringLiteral(": ") + error;
        }
        return errors.join(QLatin1Char('\n')).toStdString();
    }
};

// A folder that holds a mount may move, and the mount goes along; the folder
// a mount is on may not ("Device or resource busy"). A file sent back under
// the old path of the folder that left goes into a folder the run makes anew
// on the disk above, which the mount's files cannot reach; a file that
// follows the mount to where its folder arrives can, and so can a file of the
// disk above that goes where the mount was. Folders made where a file stood
// that moves away are made in the folder that held it, on its disk.
TEST_F(ForeseenRefusalTest, MovesAroundAMountEndAsThePreviewShows)
{
    struct Case {
        const char* name;
        QList<Row> rows;
        QStringList after;
    };
    const QList<Case> cases {
        { "a file of the mount sent back under the old path of the folder that held it",
            { { QStringLiteral("p"), QStringLiteral("q") }, { QStringLiteral("p/m/x.txt"), QStringLiteral("p/m/y.txt"), leavesWith(QStringLiteral("p")) } },
            { QStringLiteral("q/"), QStringLiteral("q/k/"), QStringLiteral("q/m/"), QStringLiteral("q/m/x.txt"), QStringLiteral("z.txt"), QStringLiteral("q/m/j/"),
                QStringLiteral("q/m/j/w.txt") } },
        { "a file of the mount renamed where the folder that holds the mount arrives",
            { { QStringLiteral("p"), QStringLiteral("q") }, { QStringLiteral("p/m/x.txt"), QStringLiteral("q/m/y.txt") } },
            { QStringLiteral("q/"), QStringLiteral("q/k/"), QStringLiteral("q/m/"), QStringLiteral("q/m/y.txt"), QStringLiteral("z.txt"), QStringLiteral("q/m/j/"),
                QStringLiteral("q/m/j/w.txt") } },
        { "a file of the disk above sent where the mount was",
            { { QStringLiteral("p"), QStringLiteral("q") }, { QStringLiteral("z.txt"), QStringLiteral("p/m/z.txt") } },
            { QStringLiteral("p/"), QStringLiteral("p/m/"), QStringLiteral("p/m/z.txt"), QStringLiteral("q/"), QStringLiteral("q/k/"),
                QStringLiteral("q/m/"), QStringLiteral("q/m/x.txt"), QStringLiteral("q/m/j/"), QStringLiteral("q/m/j/w.txt") } },
        { "the folder the mount is on renamed",
            { { QStringLiteral("p/m"), QStringLiteral("p/n"), kMountPoint } },
            { QStringLiteral("p/"), QStringLiteral("p/k/"), QStringLiteral("p/m/"), QStringLiteral("p/m/x.txt"), QStringLiteral("z.txt"), QStringLiteral("p/m/j/"),
                QStringLiteral("p/m/j/w.txt") } },
        { "a folder of the mount sent out of it, and a file in it following the folder",
            { { QStringLiteral("p/m/j"), QStringLiteral("i"), kOtherFileSystem }, { QStringLiteral("p/m/j/w.txt"), QStringLiteral("i/v.txt"), kOtherFileSystem } },
            { QStringLiteral("p/"), QStringLiteral("p/k/"), QStringLiteral("p/m/"), QStringLiteral("p/m/x.txt"), QStringLiteral("z.txt"), QStringLiteral("p/m/j/"),
                QStringLiteral("p/m/j/w.txt") } },
        { "a file of the mount sent into new folders where a file of the disk above stood, which moves too",
            { { QStringLiteral("z.txt"), QStringLiteral("y.txt") }, { QStringLiteral("p/m/x.txt"), QStringLiteral("z.txt/d/x.txt"), kOtherFileSystem } },
            { QStringLiteral("p/"), QStringLiteral("p/k/"), QStringLiteral("p/m/"), QStringLiteral("p/m/x.txt"), QStringLiteral("y.txt"), QStringLiteral("p/m/j/"),
                QStringLiteral("p/m/j/w.txt") } },
        { "a file of the disk above sent into new folders where a file of the mount stood, which moves too",
            { { QStringLiteral("p/m/x.txt"), QStringLiteral("p/m/v.txt") }, { QStringLiteral("z.txt"), QStringLiteral("p/m/x.txt/d/z.txt"), kOtherFileSystem } },
            { QStringLiteral("p/"), QStringLiteral("p/k/"), QStringLiteral("p/m/"), QStringLiteral("p/m/v.txt"), QStringLiteral("z.txt"), QStringLiteral("p/m/j/"),
                QStringLiteral("p/m/j/w.txt") } },
        { "the folder the mount is on swapped with another, which cannot close the swap",
            { { QStringLiteral("p/m"), QStringLiteral("p/k"), kMountPoint },
                { QStringLiteral("p/k"), QStringLiteral("p/m"), QStringLiteral("Not renamed: this file is in a cycle of renames with \"m\", which cannot move.") } },
            { QStringLiteral("p/"), QStringLiteral("p/k/"), QStringLiteral("p/m/"), QStringLiteral("p/m/x.txt"), QStringLiteral("z.txt"), QStringLiteral("p/m/j/"),
                QStringLiteral("p/m/j/w.txt") } },
    };
    for (qsizetype c = 0; c < cases.size(); ++c) {
        const Case& testCase = cases[c];
        SCOPED_TRACE(testCase.name);
        const QString folder = mkdir(QStringLiteral("case%1").arg(c));
        mkdir(QStringLiteral("case%1/p/k").arg(c));
        touch(QStringLiteral("case%1/z.txt").arg(c));
        TmpfsMount mount(folder + QStringLiteral("/p/m"));
        if (!mount.why.isEmpty())
            GTEST_SKIP() << mount.why.toStdString();
        ASSERT_TRUE(mount.isMounted()) << mount.failure.toStdString();
        touch(QStringLiteral("case%1/p/m/x.txt").arg(c));
        touch(QStringLiteral("case%1/p/m/j/w.txt").arg(c));
        expectPreviewAndRun(folder, testCase.rows);
        EXPECT_EQ(treeOf(folder), lines(testCase.after));
    }
}

// The subvolumes of one btrfs mount share the mount and differ in device:
// a move into or out of a subvolume is refused ("Invalid cross-device
// link"), one within it passes, and a subvolume's own folder may be renamed.
// A file sent back under the old path of a subvolume that moves goes into a
// folder made anew outside it.
TEST_F(ForeseenRefusalTest, MovesAcrossABtrfsSubvolumeAreRefusedInThePreview)
{
    BtrfsImage image(path(QStringLiteral("btrfs.img")));
    if (!image.why.isEmpty())
        GTEST_SKIP() << image.why.toStdString();
    ASSERT_TRUE(image.isMounted()) << image.failure.toStdString();
    store->setValue(PreferenceKey::customDirectories.rawValue, QJsonArray { image.mountPoint() });

    struct Case {
        const char* name;
        QList<Row> rows;
        QStringList after;
    };
    const QList<Case> cases {
        { "into, out of and within a subvolume",
            { { QStringLiteral("sv/a.txt"), QStringLiteral("b/a.txt"), kOtherFileSystem },
                { QStringLiteral("top.txt"), QStringLiteral("sv/top.txt"), kOtherFileSystem },
                { QStringLiteral("sv/c.txt"), QStringLiteral("sv/d.txt") }, { QStringLiteral("sv/e"), QStringLiteral("sv/f") } },
            { QStringLiteral("b/"), QStringLiteral("sv/"), QStringLiteral("sv/a.txt"), QStringLiteral("sv/d.txt"), QStringLiteral("sv/f/"),
                QStringLiteral("top.txt") } },
        { "the subvolume renamed, a file following it and one sent back under its old path",
            { { QStringLiteral("sv"), QStringLiteral("sw") }, { QStringLiteral("sv/c.txt"), QStringLiteral("sv/d.txt"), leavesWith(QStringLiteral("sv")) },
                { QStringLiteral("sv/a.txt"), QStringLiteral("sw/e/a.txt") } },
            { QStringLiteral("b/"), QStringLiteral("sw/"), QStringLiteral("sw/c.txt"), QStringLiteral("sw/e/"), QStringLiteral("sw/e/a.txt"),
                QStringLiteral("top.txt") } },
    };
    for (qsizetype c = 0; c < cases.size(); ++c) {
        const Case& testCase = cases[c];
        SCOPED_TRACE(testCase.name);
        const QString folder = image.mountPoint() + QStringLiteral("/case%1").arg(c);
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/b")));
        ASSERT_EQ(BtrfsImage::makeSubvolume(folder, QStringLiteral("sv")), QString());
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sv/e")));
        for (const char* name : { "top.txt", "sv/a.txt", "sv/c.txt" }) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // The situation: one mount, two devices.
        ASSERT_NE(ExtendedFileInfo::deviceKeyOf(folder), ExtendedFileInfo::deviceKeyOf(folder + QStringLiteral("/sv")));
        expectPreviewAndRun(folder, testCase.rows);
        EXPECT_EQ(treeOf(folder), lines(testCase.after));
    }
}

// One file listed through a link to its folder and by its real path: the
// second row is refused, naming the first, and the run renames the file once.
// A second name of the file (a hard link) is an item of its own.
TEST_F(ForeseenRefusalTest, AFileListedThroughALinkAndByItsPathIsRenamedOnce)
{
    touch(QStringLiteral("d/f.txt"), "f");
    touch(QStringLiteral("d/g.txt"), "g");
    ASSERT_EQ(::link(QFile::encodeName(path(QStringLiteral("d/f.txt"))).constData(), QFile::encodeName(path(QStringLiteral("d/h.txt"))).constData()), 0);
    ASSERT_TRUE(QFile::link(path(QStringLiteral("d")), path(QStringLiteral("l"))));
    listFiles({ QStringLiteral("l/f.txt"), QStringLiteral("d/g.txt"), QStringLiteral("d/f.txt"), QStringLiteral("d/h.txt"), QStringLiteral("l/g.txt") });
    setRules({ prefixRule(QStringLiteral("A_")) });
    runPreview();
    EXPECT_EQ(errorsOfRows(),
        (QStringLiteral("d/f.txt: ") + listedBeforeThroughALink(path(QStringLiteral("l/f.txt"))) + QStringLiteral("\nl/g.txt: ")
            + listedBeforeThroughALink(path(QStringLiteral("d/g.txt"))))
            .toStdString());

    runRename();
    EXPECT_TRUE(delegate->questions.empty());
    EXPECT_TRUE(delegate->partialCompletions.empty());
    EXPECT_EQ(treeOf(path(QStringLiteral("d"))), lines({ QStringLiteral("A_f.txt"), QStringLiteral("A_g.txt"), QStringLiteral("A_h.txt") }));
    EXPECT_EQ(content(QStringLiteral("d/A_f.txt")), "f");
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("l"))).isSymLink());
}

// The rows' folders are read on all cores, in chunks of rows, each chunk as
// runs of rows of one folder. Thousands of files, each listed through a link
// to its folder and then by its real path, three folders taken in turn, after
// a first row in a folder of its own. With the folder changing every row,
// wherever a chunk of fewer rows than the list ends, its last row is one of
// such a pair; with runs of ten rows, a chunk ends inside a run, and each
// row of that run must be told in its own folder, not only the first. Every
// row by the real path is refused, and the run renames each file once.
TEST_F(ForeseenRefusalTest, ThousandsOfFilesListedThroughALinkAndByTheirPathAreEachRenamedOnce)
{
    constexpr int files = 5000;
    constexpr int folders = 3;
    for (const int runLength : { 1, 10 }) {
        SCOPED_TRACE(QStringLiteral("runs of %1 rows").arg(runLength).toStdString());
        QDir(root.path()).removeRecursively();
        for (int k = 0; k < folders; ++k) {
            mkdir(QStringLiteral("d%1").arg(k));
            ASSERT_TRUE(QFile::link(path(QStringLiteral("d%1").arg(k)), path(QStringLiteral("l%1").arg(k))));
        }
        touch(QStringLiteral("o/f.txt"));
        QList<Row> rows { { QStringLiteral("o/f.txt"), QStringLiteral("o/A_f.txt") } };
        for (int first = 0; first < files; first += runLength) {
            const int k = first / runLength % folders;
            const QString link = QStringLiteral("l%1/").arg(k);
            const QString real = QStringLiteral("d%1/").arg(k);
            QList<Row> byPath;
            for (int j = first; j < first + runLength; ++j) {
                const QString name = QStringLiteral("f%1.txt").arg(j);
                touch(real + name, name.toUtf8());
                rows << Row { link + name, link + QStringLiteral("A_") + name };
                byPath << Row { real + name, real + QStringLiteral("B_") + name, listedBeforeThroughALink(path(link + name)) };
            }
            rows << byPath;
        }
        expectPreviewAndRun(root.path(), rows);
        for (int k = 0; k < folders; ++k) {
            QStringList expected;
            for (int j = 0; j < files; ++j) {
                if (j / runLength % folders == k)
                    expected << QStringLiteral("A_f%1.txt").arg(j);
            }
            expected.sort();
            EXPECT_EQ(entries(QStringLiteral("d%1").arg(k)).join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
        }
        EXPECT_EQ(content(QStringLiteral("d1/A_f%1.txt").arg(runLength)), QStringLiteral("f%1.txt").arg(runLength).toUtf8());
    }
}

// One item listed under two spellings of its name or of its folder, where
// its disk takes them for one (staged on any disk): the later row is
// refused, naming the first, in either list order. Where the disk keeps the
// spellings apart, they are two items and both move: so are "ß" and "SS"
// where it folds letter pairs only. Through a link to the folder, the names
// compare as the folder compares them.
TEST_F(ForeseenRefusalTest, AnItemListedUnderTwoSpellingsWhereItsDiskTakesThemForOneIsRefusedInItsLaterRow)
{
    using Fold = CaseFolding::Fold;
    struct Case {
        const char* what;
        std::optional<Fold> fold; // how the case's folders fold; unstaged without
        QStringList files;
        std::pair<Row, Row> rows;
        QString (*refusal)(const QString& first); // of the later row; none where both move
    };
    const Case cases[] = {
        { "the name in another case", Fold::letterCase, { "a.txt", "A.TXT" }, { { "a.txt", "p.txt" }, { "A.TXT", "q.txt" } },
            listedBeforeUnderAnotherSpelling },
        { "the folder in another case", Fold::letterCase, { "D/x.txt", "d/x.txt" }, { { "D/x.txt", "D/p.txt" }, { "d/x.txt", "d/q.txt" } },
            listedBeforeUnderAnotherSpelling },
        { "\u00DF and SS by Unicode", Fold::unicode, { "stra\u00DFe.txt", "STRASSE.txt" },
            { { "stra\u00DFe.txt", "p.txt" }, { "STRASSE.txt", "q.txt" } }, listedBeforeUnderAnotherSpelling },
        { "\u00DF and SS by letter pairs", Fold::letterCase, { "stra\u00DFe.txt", "STRASSE.txt" },
            { { "stra\u00DFe.txt", "p.txt" }, { "STRASSE.txt", "q.txt" } }, nullptr },
        { "the name in another case on a disk that keeps case", std::nullopt, { "a.txt", "A.TXT" }, { { "a.txt", "p.txt" }, { "A.TXT", "q.txt" } },
            nullptr },
        { "the name in another case through a link to the folder", Fold::letterCase, { "D/x.txt", "D/X.txt", "l>D" },
            { { "D/x.txt", "D/p.txt" }, { "l/X.txt", "l/q.txt" } }, listedBeforeThroughALink },
    };
    int round = 0;
    for (const Case& c : cases) {
        for (const bool reversed : { false, true }) {
            SCOPED_TRACE(std::string(c.what) + (reversed ? ", rows reversed" : ""));
            const QString base = path(QStringLiteral("spellings/%1").arg(++round));
            // A name the folder lists alone tells how it folds.
            touch(base.mid(root.path().size() + 1) + QStringLiteral("/tell"));
            for (const QString& file : c.files) {
                if (const qsizetype arrow = file.indexOf(QLatin1Char('>')); arrow > 0)
                    ASSERT_TRUE(QFile::link(base + QLatin1Char('/') + file.mid(arrow + 1), base + QLatin1Char('/') + file.left(arrow)));
                else
                    touch(base.mid(root.path().size() + 1) + QLatin1Char('/') + file);
            }
            std::optional<StagedFolding> staged;
            if (c.fold)
                staged.emplace(base, *c.fold);
            const Row& first = reversed ? c.rows.second : c.rows.first;
            const Row& later = reversed ? c.rows.first : c.rows.second;
            QList<File> files;
            for (const Row* row : { &first, &later }) {
                files << File(QUrl::fromLocalFile(base + QLatin1Char('/') + row->source), false);
                files.back().transformed.setTransformedFullPath(base + QLatin1Char('/') + row->target);
            }
            FileValidationUtil::validateFiles(files);
            FileValidationUtil::validateUniquenessInterruptable(files);
            EXPECT_TRUE(files[0].validation.errors.isEmpty()) << files[0].validation.errors.values().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(files[1].validation.errors.values().join(QLatin1Char('|')).toStdString(),
                c.refusal ? c.refusal(base + QLatin1Char('/') + first.source).toStdString() : "");
        }
    }
}

// On a card (exFAT through FUSE, which gives each spelling of a name an inode
// of its own) one file listed under two spellings of its name or its folder
// is one item: the later of the two rows is refused, naming the first, and
// the run puts every item where the preview shows it, no file besides, in
// every list order.
TEST_F(ForeseenRefusalTest, AnItemListedUnderTwoSpellingsIsRenamedOnceOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    struct Case {
        const char* what;
        QStringList files; // each holds its own name
        QList<Row> rows;
        std::pair<QString, QString> spellings; // the sources of the two rows of one item
    };
    const Case cases[] = {
        { "a swap, and the folder in another case", { "D/x.txt", "D/y.txt" },
            { { "D/x.txt", "D/y.txt" }, { "D/y.txt", "D/x.txt" }, { "d/x.txt", "d/q.txt" } }, { "D/x.txt", "d/x.txt" } },
        { "the name in another case", { "a.txt" }, { { "a.txt", "p.txt" }, { "A.TXT", "q.txt" } }, { "a.txt", "A.TXT" } },
        { "a swap of the two spellings", { "a.txt" }, { { "a.txt", "A.TXT" }, { "A.TXT", "a.txt" } }, { "a.txt", "A.TXT" } },
    };
    int round = 0;
    for (const Case& c : cases) {
        QList<qsizetype> order;
        for (qsizetype k = 0; k < c.rows.size(); ++k)
            order << k;
        do {
            QStringList listed;
            for (const qsizetype k : std::as_const(order))
                listed << c.rows[k].source;
            SCOPED_TRACE(std::string(c.what) + ", rows in the order " + listed.join(QStringLiteral(", ")).toStdString());
            const QString base = path(QStringLiteral("card/%1/").arg(++round));
            for (const QString& file : c.files)
                touch(base.mid(root.path().size() + 1) + file, file.toUtf8());
            QList<File> files;
            QStringList items; // what each row's item holds
            for (const qsizetype k : std::as_const(order)) {
                files << File(QUrl::fromLocalFile(base + c.rows[k].source), false);
                files.back().transformed.setTransformedFullPath(base + c.rows[k].target);
                items << QString::fromUtf8(content(base.mid(root.path().size() + 1) + c.rows[k].source));
            }
            FileValidationUtil::validateFiles(files);
            FileValidationUtil::validateUniquenessInterruptable(files);
            const QString firstSpelling = listed.indexOf(c.spellings.first) < listed.indexOf(c.spellings.second) ? c.spellings.first : c.spellings.second;
            const QString laterSpelling = firstSpelling == c.spellings.first ? c.spellings.second : c.spellings.first;
            const QString refusal = listedBeforeUnderAnotherSpelling(base + firstSpelling);
            QHash<QString, QString> shown; // by item: where the preview shows it
            QList<File> toRename;
            for (qsizetype n = 0; n < files.size(); ++n) {
                EXPECT_EQ(files[n].validation.errors.contains(refusal), listed[n] == laterSpelling) << listed[n].toStdString();
                if (files[n].validation.errors.isEmpty()) {
                    toRename << files[n];
                    shown.insert(items[n], files[n].transformed.transformedFullPath());
                }
            }
            for (qsizetype n = 0; n < files.size(); ++n) {
                if (!shown.contains(items[n]) && listed[n] == items[n])
                    shown.insert(items[n], base + listed[n]);
            }
            const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(toRename));

            EXPECT_EQ(result.status, RenameContext::Status::done);
            EXPECT_EQ(result.totalErrors, 0);
            // Each item where it is shown, spelled so, and nothing else on the card.
            for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
                EXPECT_EQ(QString::fromUtf8(content(it->mid(root.path().size() + 1))), it.key()) << it->toStdString();
                EXPECT_TRUE(QDir(String::stringByDeletingLastPathComponent(*it)).entryList(QDir::Files).contains(String::lastPathComponent(*it)))
                    << it->toStdString() << " is spelled otherwise";
            }
            QStringList found;
            QDirIterator walk(base, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (walk.hasNext())
                found << QString::fromUtf8(content(walk.next().mid(root.path().size() + 1)));
            found.sort();
            QStringList held = shown.keys();
            held.sort();
            EXPECT_EQ(found, held);
        } while (std::next_permutation(order.begin(), order.end()));
    }
    waitForExecutors();
}

// Whether a disk gives each spelling an inode of its own is asked of every
// device the rows' folders are on, not only of the first: one card item,
// listed through a link that spells its folder in another case and by its
// path, is renamed by its first row only, in every order beside a row of a
// local folder. Its files are dated in the past, as a user's are.
TEST_F(ForeseenRefusalTest, ACardItemListedTwiceBesideALocalRowIsRenamedOnceOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    const QList<Row> rows { { "local/a.txt", "local/b.txt" }, { "links/l/x.txt", "links/l/p.txt" }, { "card/d/x.txt", "card/d/q.txt" } };
    const auto dated = [&](const QString& relative, const QByteArray& content) {
        const timespec past[2] { { 1600000000, 0 }, { 1600000000, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(touch(relative, content)).constData(), past, 0), 0) << relative.toStdString();
    };
    QList<qsizetype> order { 0, 1, 2 };
    int round = 0;
    do {
        QStringList listed;
        for (const qsizetype k : std::as_const(order))
            listed << rows[k].source;
        SCOPED_TRACE("rows in the order " + listed.join(QStringLiteral(", ")).toStdString());
        // Each round in folders of its own: "local/N", "card/N/D" and "links/N/l" leading to it.
        const QString number = QString::number(++round);
        const auto at = [&](const QString& row) {
            const qsizetype slash = row.indexOf(QLatin1Char('/'));
            return row.first(slash) + QLatin1Char('/') + number + row.sliced(slash);
        };
        dated(at(QStringLiteral("local/a.txt")), "a");
        dated(at(QStringLiteral("card/D/x.txt")), "x");
        mkdir(at(QStringLiteral("links/")));
        ASSERT_TRUE(QFile::link(path(at(QStringLiteral("card/D"))), path(at(QStringLiteral("links/l")))));
        QList<File> files;
        for (const qsizetype k : std::as_const(order))
            files << fileTo(at(rows[k].source), at(rows[k].target));
        FileValidationUtil::validateFiles(files);
        FileValidationUtil::validateUniquenessInterruptable(files);
        const qsizetype link = listed.indexOf(QStringLiteral("links/l/x.txt"));
        const qsizetype byPath = listed.indexOf(QStringLiteral("card/d/x.txt"));
        const qsizetype later = std::max(link, byPath);
        QList<File> toRename;
        for (qsizetype n = 0; n < files.size(); ++n) {
            const QString expected = n == later ? listedBeforeThroughALink(path(at(listed[std::min(link, byPath)]))) : QString();
            EXPECT_EQ(files[n].validation.errors.values().join(QLatin1Char('|')).toStdString(), expected.toStdString()) << listed[n].toStdString();
            if (files[n].validation.errors.isEmpty())
                toRename << files[n];
        }
        const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(toRename));

        EXPECT_EQ(result.status, RenameContext::Status::done);
        EXPECT_EQ(result.totalErrors, 0);
        EXPECT_EQ(treeOf(path(at(QStringLiteral("local")))), lines({ QStringLiteral("b.txt") }));
        EXPECT_EQ(treeOf(path(at(QStringLiteral("card/D")))), lines({ link < byPath ? QStringLiteral("p.txt") : QStringLiteral("q.txt") }));
        EXPECT_EQ(content(at(link < byPath ? QStringLiteral("card/D/p.txt") : QStringLiteral("card/D/q.txt"))), "x");
    } while (std::next_permutation(order.begin(), order.end()));
    waitForExecutors();
}

// The sticky rule, as the kernel keeps it for a user who may not act for any
// owner: in another's sticky folder only the user's own items move; in the
// user's own sticky folder, or a folder that is not sticky, every item the
// user may write does. Root may move them all. The run then meets no refusal.
// Run as root, with the effective user set to nobody's for the first part.
TEST_F(ForeseenRefusalTest, AnotherOwnersItemInAnotherOwnersStickyFolderMovesOnlyForWhoMayActForAnyOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give items to other users and to run as one";
    constexpr uid_t folderOwner = 4201;
    constexpr uid_t itemOwner = 4202;
    constexpr uid_t runner = 65534;
    // Where nobody can reach: a folder of its own in the temporary folder,
    // or in /tmp where a folder above the temporary folder is closed to others.
    QTemporaryDir shared(reachableByEveryone(QDir::tempPath()) ? QDir::tempPath() + QStringLiteral("/brackenfold-sticky-XXXXXX")
                                                               : QStringLiteral("/tmp/brackenfold-sticky-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    const auto place = [&](const QString& relative) { return shared.path() + QLatin1Char('/') + relative; };
    const auto make = [&](const QString& relative, mode_t mode, uid_t owner) {
        const QByteArray at = QFile::encodeName(place(relative));
        if (relative.endsWith(QLatin1Char('/')))
            ASSERT_EQ(::mkdir(at.constData(), 0700), 0) << errnoText().toStdString();
        else
            ASSERT_TRUE(QFile(place(relative)).open(QIODevice::WriteOnly));
        ASSERT_EQ(::chmod(at.constData(), mode), 0);
        ASSERT_EQ(::chown(at.constData(), owner, 0), 0);
    };
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
    make(QStringLiteral("s/"), 01777, folderOwner);
    make(QStringLiteral("s/theirs.txt"), 0666, itemOwner);
    make(QStringLiteral("s/theirs/"), 0777, itemOwner);
    make(QStringLiteral("s/mine.txt"), 0644, runner);
    make(QStringLiteral("own/"), 01777, runner);
    make(QStringLiteral("own/theirs.txt"), 0666, itemOwner);
    make(QStringLiteral("plain/"), 0777, folderOwner);
    make(QStringLiteral("plain/theirs.txt"), 0666, itemOwner);
    store->setValue(PreferenceKey::customDirectories.rawValue, QJsonArray { shared.path() });
    const QString sticky = stickyRefusal(QStringLiteral("s"));
    {
        SCOPED_TRACE("as nobody");
        ASSERT_EQ(::seteuid(runner), 0) << errnoText().toStdString();
        auto asRootAgain = qScopeGuard([] { EXPECT_EQ(::seteuid(0), 0); });
        ASSERT_FALSE(TestEnvironment::hasCapability(CAP_FOWNER));
        expectPreviewAndRun(shared.path(),
            { { QStringLiteral("s/theirs.txt"), QStringLiteral("s/A_theirs.txt"), sticky }, { QStringLiteral("s/theirs"), QStringLiteral("s/A_theirs"), sticky },
                { QStringLiteral("s/mine.txt"), QStringLiteral("s/A_mine.txt") }, { QStringLiteral("own/theirs.txt"), QStringLiteral("own/A_theirs.txt") },
                { QStringLiteral("plain/theirs.txt"), QStringLiteral("plain/A_theirs.txt") } });
    }
    EXPECT_EQ(treeOf(shared.path()),
        lines({ QStringLiteral("own/"), QStringLiteral("own/A_theirs.txt"), QStringLiteral("plain/"), QStringLiteral("plain/A_theirs.txt"),
            QStringLiteral("s/"), QStringLiteral("s/A_mine.txt"), QStringLiteral("s/theirs.txt"), QStringLiteral("s/theirs/") }));
    {
        SCOPED_TRACE("as root");
        expectPreviewAndRun(shared.path(),
            { { QStringLiteral("s/theirs.txt"), QStringLiteral("s/B_theirs.txt") }, { QStringLiteral("s/theirs"), QStringLiteral("s/B_theirs") } });
    }
    EXPECT_EQ(treeOf(place(QStringLiteral("s"))), lines({ QStringLiteral("A_mine.txt"), QStringLiteral("B_theirs.txt"), QStringLiteral("B_theirs/") }));
}

// A user who may not act for any owner, in the temporary folder, which is
// sticky and another's (root's, as /tmp is): the user's own folder there is
// renamed, and an item of another owner (told by the disk) is refused.
TEST_F(ForeseenRefusalTest, AnotherOwnersItemInAStickyFolderIsRefusedAndTheUsersOwnIsRenamedAsUser)
{
    if (TestEnvironment::hasCapability(CAP_FOWNER))
        GTEST_SKIP() << "may act for any owner, as root: every item in a sticky folder moves";
    const QString temporary = QDir::tempPath();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(temporary).constData(), &status), 0);
    if (!(status.st_mode & S_ISVTX) || status.st_uid == ::geteuid())
        GTEST_SKIP() << "the temporary folder " << temporary.toStdString() << " is not another's sticky folder";
    store->setValue(PreferenceKey::customDirectories.rawValue, QJsonArray { temporary });
    QTemporaryDir mine(temporary + QStringLiteral("/brackenfold-mine-XXXXXX"));
    QTemporaryDir theirs(temporary + QStringLiteral("/brackenfold-theirs-XXXXXX"));
    ASSERT_TRUE(mine.isValid() && theirs.isValid());
    const QString mineName = QFileInfo(mine.path()).fileName();
    const QString theirsName = QFileInfo(theirs.path()).fileName();
    const QString renamed = temporary + QStringLiteral("/") + mineName + QStringLiteral("-renamed");
    auto removeRenamed = qScopeGuard([&] {
        QDir(renamed).removeRecursively();
        QDir(theirs.path() + QStringLiteral("-renamed")).removeRecursively();
    });
    DiskMove::Calls staged;
    staged.look = [theirsPath = theirs.path()](const QString& path, struct statx& found) {
        const int error = DiskMove::systemCalls().look(path, found);
        if (error == 0 && path == theirsPath)
            found.stx_uid = ::geteuid() + 1;
        return error;
    };
    DiskMove::ScopedCalls calls(staged);
    expectPreviewAndRun(temporary,
        { { mineName, mineName + QStringLiteral("-renamed") },
            { theirsName, theirsName + QStringLiteral("-renamed"), stickyRefusal(QFileInfo(temporary).fileName()) } });
    EXPECT_TRUE(QFileInfo(renamed).isDir());
    EXPECT_FALSE(QFileInfo::exists(mine.path()));
    EXPECT_TRUE(QFileInfo(theirs.path()).isDir());
}
