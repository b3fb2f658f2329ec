// SPDX-License-Identifier: GPL-3.0-or-later
// Renames inside an overlay whose lower layer lies on another file system, as
// live sessions and many containers mount them: the items of each layer carry
// that layer's device, the folders the overlay's, and a move copies an item of
// the lower layer up with a new birth time (and, for a file with a second
// name, a new device and inode).
#include "RunTestSupport.h"
#include "engine/DiskMove.h"
#include "engine/FileRenameError.h"
#include "engine/FileValidationUtil.h"
#include "engine/Renamable.h"
#include "engine/TransformationUtil.h"

#include <QFile>
#include <QJsonArray>

#include <cerrno>
#include <cstring>
#include <linux/magic.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// An overlay mounted at `<folder>/merged` while this lives (root only): its
// lower layer on a tmpfs of its own, its upper layer beside it on the temporary
// folder's file system (or on a second tmpfs where that is an overlay itself,
// which cannot hold an upper layer). Tells a machine that lends no mounts
// (`unavailable`) from a set-up that failed where it does (`failure`).
class LayeredFolder {
public:
    // `lowerFiles` are made in the lower layer before the mount, each holding its name.
    LayeredFolder(const QString& folder, const QStringList& lowerFiles)
        : m_folder(folder)
    {
        if (!TestEnvironment::hasCapability(CAP_SYS_ADMIN)) {
            unavailable = QStringLiteral("no right to mount: neither root nor CAP_SYS_ADMIN");
            return;
        }
        if (!mountFileSystem(QStringLiteral("tmpfs"), path("lowerfs"), {}))
            return;
        for (const QString& name : lowerFiles) {
            QFile file(path("lowerfs/lower/") + name);
            if (!QDir().mkpath(QFileInfo(file).path()) || !file.open(QIODevice::WriteOnly) || file.write(name.toUtf8()) < 0) {
                failure = QStringLiteral("cannot write the lower layer: %1").arg(file.errorString());
                return;
            }
        }
        if (!QDir().mkpath(path("merged")))
            failure = QStringLiteral("cannot make the mount point");
        struct statfs status {};
        if (failure.isEmpty() && ::statfs(QFile::encodeName(m_folder).constData(), &status) == 0
            && status.f_type == OVERLAYFS_SUPER_MAGIC && !mountFileSystem(QStringLiteral("tmpfs"), path("upperfs"), {}))
            return;
        const QString upper = path(status.f_type == OVERLAYFS_SUPER_MAGIC ? "upperfs" : "");
        if (failure.isEmpty() && (!QDir().mkpath(upper + QStringLiteral("/upper")) || !QDir().mkpath(upper + QStringLiteral("/work"))))
            failure = QStringLiteral("cannot make the upper layer's folders");
        if (failure.isEmpty()) {
            // Without inode numbers mapped into one space (xino), each layer keeps its own device.
            const QString options = QStringLiteral("lowerdir=%1,upperdir=%2/upper,workdir=%2/work,xino=off").arg(path("lowerfs/lower"), upper);
            mountFileSystem(QStringLiteral("overlay"), path("merged"), options);
        }
    }
    ~LayeredFolder()
    {
        for (auto it = m_mounted.crbegin(); it != m_mounted.crend(); ++it) {
            if (::umount2(it->constData(), 0) != 0)
                ::umount2(it->constData(), MNT_DETACH);
        }
    }
    LayeredFolder(const LayeredFolder&) = delete;
    LayeredFolder& operator=(const LayeredFolder&) = delete;

    bool isMounted() const { return unavailable.isEmpty() && failure.isEmpty(); }
    QString merged() const { return path("merged"); }
    QString lower() const { return path("lowerfs/lower"); }

    QString unavailable;
    QString failure;

private:
    QString path(const char* relative) const { return m_folder + QLatin1Char('/') + QLatin1String(relative); }

    bool mountFileSystem(const QString& type, const QString& at, const QString& options)
    {
        if (!QDir().mkpath(at)) {
            failure = QStringLiteral("cannot make %1").arg(at);
            return false;
        }
        const QByteArray target = QFile::encodeName(at);
        if (::mount(type.toUtf8().constData(), target.constData(), type.toUtf8().constData(), 0,
                options.isEmpty() ? nullptr : options.toUtf8().constData())
            == 0) {
            m_mounted << target;
            return true;
        }
        const int error = errno;
        const QString why = QStringLiteral("mounting %1 at %2: %3").arg(type, at, QString::fromLocal8Bit(std::strerror(error)));
        // No such file system in this kernel.
        if (error == ENODEV)
            unavailable = why;
        else
            failure = why;
        return false;
    }

    QString m_folder;
    QList<QByteArray> m_mounted;
};

} // namespace

class OverlayRenameTest : public EngineRunTest {
protected:
    void SetUp() override
    {
        EngineRunTest::SetUp();
        setPreference(PreferenceKey::autoResolveDuplicates, false);
        // Files may be renamed below the temporary folder's mounts too.
        store->setValue(PreferenceKey::customDirectories.rawValue, QJsonArray { root.path() });
    }

    // The record's identity is the item's at the record's path.
    static void expectRecordIsTheItem(const File& file)
    {
        const ExtendedFileInfo& info = *file.source.fileInfo;
        SCOPED_TRACE(info.fullPath.toStdString());
        const std::optional<DiskMove::Identity> found = DiskMove::identity(info.fullPath);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(info.device, found->device);
        EXPECT_EQ(info.inode, found->inode);
        if (found->birthMilliseconds) {
            ASSERT_TRUE(info.creationDate.has_value());
            EXPECT_EQ(info.creationDate->toMSecsSinceEpoch(), *found->birthMilliseconds);
        }
    }

    std::string errorsOfRows() const
    {
        QStringList errors;
        for (const File& file : fileDataSource->getAllFiles()) {
            for (const QString& error : file.validation.errors)
                errors << file.source.fileInfo->name + QStringLiteral(": ") + error;
        }
        return errors.join(QLatin1Char('\n')).toStdString();
    }
};

// Files of the lower layer (one with a second name there, which the copy-up
// parts from it) and a file made in the overlay: the preview refuses none,
// the run renames each, and the records name each item where it is, as
// itself, so that a second run renames them again.
TEST_F(OverlayRenameTest, FilesOfEveryLayerAreRenamedAndTheirRecordsKnowThemAfterwards)
{
    LayeredFolder overlay(path(QStringLiteral("live")), { QStringLiteral("a.txt"), QStringLiteral("h.txt") });
    if (!overlay.unavailable.isEmpty())
        GTEST_SKIP() << overlay.unavailable.toStdString();
    ASSERT_TRUE(overlay.isMounted()) << overlay.failure.toStdString();
    // A second name in the lower layer, outside the merged folder's listing.
    ASSERT_EQ(::link(QFile::encodeName(overlay.lower() + QStringLiteral("/h.txt")).constData(),
                  QFile::encodeName(overlay.lower() + QStringLiteral("/../h-link")).constData()),
        0)
        << std::strerror(errno);
    const QString merged = overlay.merged();
    {
        QFile made(merged + QStringLiteral("/u.txt"));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("u.txt");
    }
    // The situation the renames meet: items whose devices are not their folder's.
    const std::optional<DiskMove::Identity> lowerFile = DiskMove::identity(merged + QStringLiteral("/a.txt"));
    const std::optional<DiskMove::Identity> folder = DiskMove::identity(merged);
    ASSERT_TRUE(lowerFile && folder);
    ASSERT_NE(lowerFile->device, folder->device);

    const QStringList names { QStringLiteral("live/merged/a.txt"), QStringLiteral("live/merged/h.txt"), QStringLiteral("live/merged/u.txt") };
    listFiles(names);
    setRules({ prefixRule(QStringLiteral("A_")) });
    runPreview();
    EXPECT_EQ(errorsOfRows(), "");
    ASSERT_EQ(newNames(), QStringList({ QStringLiteral("A_a.txt"), QStringLiteral("A_h.txt"), QStringLiteral("A_u.txt") }));

    runRename();
    EXPECT_EQ(errorsOfRows(), "");
    EXPECT_EQ(entries(QStringLiteral("live/merged")), QStringList({ QStringLiteral("A_a.txt"), QStringLiteral("A_h.txt"), QStringLiteral("A_u.txt") }));
    for (const QString& name : { QStringLiteral("a.txt"), QStringLiteral("h.txt"), QStringLiteral("u.txt") })
        EXPECT_EQ(content(QStringLiteral("live/merged/A_") + name), name.toUtf8());
    EXPECT_TRUE(delegate->partialCompletions.empty());
    ASSERT_EQ(storedNames(), QStringList({ QStringLiteral("A_a.txt"), QStringLiteral("A_h.txt"), QStringLiteral("A_u.txt") }));
    for (const File& file : fileDataSource->getAllFiles())
        expectRecordIsTheItem(file);

    setRules({ prefixRule(QStringLiteral("B_")) });
    runPreview();
    EXPECT_EQ(errorsOfRows(), "");
    runRename();
    EXPECT_EQ(errorsOfRows(), "");
    EXPECT_EQ(entries(QStringLiteral("live/merged")),
        QStringList({ QStringLiteral("B_A_a.txt"), QStringLiteral("B_A_h.txt"), QStringLiteral("B_A_u.txt") }));
    EXPECT_EQ(storedNames(), QStringList({ QStringLiteral("B_A_a.txt"), QStringLiteral("B_A_h.txt"), QStringLiteral("B_A_u.txt") }));
}

// A swap of two files of the lower layer, and a cycle of three that waits
// under a temporary name: each copy-up is the file itself, not another item.
TEST_F(OverlayRenameTest, ASwapAndACycleOfLowerLayerFilesEndAsThePreviewShowed)
{
    LayeredFolder overlay(path(QStringLiteral("live")),
        { QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("d.txt"), QStringLiteral("e.txt") });
    if (!overlay.unavailable.isEmpty())
        GTEST_SKIP() << overlay.unavailable.toStdString();
    ASSERT_TRUE(overlay.isMounted()) << overlay.failure.toStdString();
    // a ↔ b, and c → d → e → c.
    const QList<std::pair<QString, QString>> moves { { "a.txt", "b.txt" }, { "b.txt", "a.txt" }, { "c.txt", "d.txt" },
        { "d.txt", "e.txt" }, { "e.txt", "c.txt" } };
    QList<File> files;
    for (const auto& [from, to] : moves)
        files << fileTo(QStringLiteral("live/merged/") + from, QStringLiteral("live/merged/") + to);
    FileValidationUtil::validateFiles(files);
    FileValidationUtil::validateUniquenessInterruptable(files);
    for (const File& file : std::as_const(files))
        EXPECT_TRUE(file.validation.errors.isEmpty()) << file.source.fileInfo->name.toStdString();

    const RenameContext context = TransformationUtil::renameFiles(RenameContext::make(files));
    EXPECT_EQ(context.totalErrors, 0);
    EXPECT_EQ(context.totalSuccess, 5);
    for (const auto& [from, to] : moves)
        EXPECT_EQ(content(QStringLiteral("live/merged/") + to), from.toUtf8()) << to.toStdString();
    EXPECT_EQ(entries(QStringLiteral("live/merged")).size(), 5) << entries(QStringLiteral("live/merged")).join(' ').toStdString();
    for (const File& file : context.files)
        expectRecordIsTheItem(file);
}

// What is held across a move is the item that was there when the move began:
// another item put under the listed name just before the move, whether made
// in the overlay or another file of the lower layer (copied up in its turn),
// is never taken for the listed one, and goes back.
TEST_F(OverlayRenameTest, AnotherItemPutInTheListedPlaceJustBeforeTheMoveGoesBack)
{
    LayeredFolder overlay(path(QStringLiteral("live")), { QStringLiteral("a.txt"), QStringLiteral("c.txt") });
    if (!overlay.unavailable.isEmpty())
        GTEST_SKIP() << overlay.unavailable.toStdString();
    ASSERT_TRUE(overlay.isMounted()) << overlay.failure.toStdString();
    const QString merged = overlay.merged();
    const QString listed = merged + QStringLiteral("/a.txt");
    const auto moveAside = [&](const QString& from, const QString& to) {
        ASSERT_EQ(::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0) << std::strerror(errno);
    };
    struct Case {
        const char* label;
        std::function<void()> replace; // puts another item at `listed`
        QByteArray other;
    };
    const Case cases[] = {
        { "a file made in the overlay",
            [&] {
                moveAside(listed, merged + QStringLiteral("/a.aside"));
                QFile made(listed);
                ASSERT_TRUE(made.open(QIODevice::WriteOnly));
                made.write("made");
            },
            "made" },
        { "another file of the lower layer",
            [&] {
                moveAside(listed, merged + QStringLiteral("/a.aside"));
                moveAside(merged + QStringLiteral("/c.txt"), listed);
            },
            "c.txt" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        File file(QUrl::fromLocalFile(listed), false);
        file.transformed.setTransformedFullPath(merged + QStringLiteral("/b.txt"));
        bool replaced = false;
        DiskMove::Calls calls;
        calls.rename = [&](const QString& from, const QString& to, unsigned int flags) {
            if (!replaced && from == listed) {
                replaced = true;
                c.replace();
            }
            return DiskMove::systemCalls().rename(from, to, flags);
        };
        {
            const DiskMove::ScopedCalls scoped(calls);
            EXPECT_THROW(Renamable::rename(file), FileRenameError);
        }
        EXPECT_TRUE(replaced);
        EXPECT_EQ(content(QStringLiteral("live/merged/a.txt")), c.other);
        EXPECT_FALSE(exists(QStringLiteral("live/merged/b.txt")));
        EXPECT_EQ(file.source.fileInfo->fullPath, listed);
        // The next case starts from the listed file again.
        QFile::remove(listed);
        moveAside(merged + QStringLiteral("/a.aside"), listed);
    }
}

// A file of the lower layer moves away, and others go into a folder made
// where it stood: that folder is the overlay's, as the folder that held the
// file is, not on the lower layer's disk whose device the file carried. The
// preview refuses none, and the run ends as it showed.
TEST_F(OverlayRenameTest, FilesGoIntoAFolderMadeWhereAFileOfTheLowerLayerStood)
{
    LayeredFolder overlay(path(QStringLiteral("live")), { QStringLiteral("a.txt"), QStringLiteral("c.txt"), QStringLiteral("e.txt") });
    if (!overlay.unavailable.isEmpty())
        GTEST_SKIP() << overlay.unavailable.toStdString();
    ASSERT_TRUE(overlay.isMounted()) << overlay.failure.toStdString();
    const QList<std::pair<QString, QString>> moves { { "a.txt", "b.txt" }, { "c.txt", "a.txt/c.txt" }, { "e.txt", "a.txt/d/e.txt" } };
    QList<File> files;
    for (const auto& [from, to] : moves)
        files << fileTo(QStringLiteral("live/merged/") + from, QStringLiteral("live/merged/") + to);
    FileValidationUtil::validateFiles(files);
    FileValidationUtil::validateUniquenessInterruptable(files);
    for (const File& file : std::as_const(files))
        EXPECT_EQ(QStringList(file.validation.errors.cbegin(), file.validation.errors.cend()).join('\n').toStdString(), "")
            << file.source.fileInfo->name.toStdString();

    const RenameContext context = TransformationUtil::renameFiles(RenameContext::make(files));
    EXPECT_EQ(context.totalErrors, 0);
    EXPECT_EQ(context.totalSuccess, 3);
    for (const auto& [from, to] : moves)
        EXPECT_EQ(content(QStringLiteral("live/merged/") + to), from.toUtf8()) << to.toStdString();
    EXPECT_EQ(entries(QStringLiteral("live/merged")), QStringList({ QStringLiteral("a.txt"), QStringLiteral("b.txt") }));
}
