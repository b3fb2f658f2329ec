// SPDX-License-Identifier: GPL-3.0-or-later
#include "BindfsMount.h"
#include "EngineTestSupport.h"
#include "ExfatImage.h"
#include "FatImage.h"
#include "NtfsImage.h"
#include "engine/FileSystemKind.h"

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

// What a helper made, kept until the case ends.
struct Made {
    std::shared_ptr<void> holder;
    bool mounted = false;
    QString why;
    QString failure;
};

template <class Mount, class... Arguments>
Made make(Arguments&&... arguments)
{
    const auto mount = std::make_shared<Mount>(std::forward<Arguments>(arguments)...);
    return { mount, mount->isMounted(), mount->why, mount->failure };
}

dev_t deviceOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_dev : dev_t(0);
}

class DeepFolderImageTest : public EngineTest { };

} // namespace

// The test's folder may lie deep under TMPDIR, and a tool that makes or
// mounts an image may keep a path in a buffer of its own (mkfs.exfat cuts
// one at 254 bytes). In a folder deeper than that under any TMPDIR, each
// kind of image and mount the device tests use is made and mounted, holds
// what is written through it, is told apart where its kind can be, and is
// unmounted again when its helper goes.
TEST_F(DeepFolderImageTest, EveryRealImageAndMountIsMadeAndUndoneInAFolderDeeperThanItsToolsTake)
{
    const QString deep = path(QStringLiteral("tief ") + QString(90, QChar(u'\u00fc')) + QStringLiteral("/a folder with spaces ") + QString(60, u'x'));
    ASSERT_GT(QFile::encodeName(deep).size(), 255);
    ASSERT_TRUE(QDir().mkpath(deep + QStringLiteral("/below")));
    struct Case {
        const char* what;
        const char* kind; // as the engine tells it, where its kind can be told
        std::function<Made(const QString& image, const QString& mountPoint)> make;
    };
    const QList<Case> cases {
        { "exFAT on a loop device", "exfat", [](const QString& image, const QString& at) { return make<ExfatImage>(image, at); } },
        { "exFAT on a loop device reached by a link no one can read", nullptr,
            [](const QString& image, const QString& at) { return make<ExfatImage>(image, at, ExfatImage::Source::unreadableDevice); } },
        { "FAT through fusefat from its image file", nullptr, [](const QString& image, const QString& at) { return make<FatImage>(image, at); } },
        { "NTFS on a loop device", "ntfs", [](const QString& image, const QString& at) { return make<NtfsImage>(image, at); } },
        { "NTFS from its image file", "ntfs",
            [](const QString& image, const QString& at) { return make<NtfsImage>(image, at, NtfsImage::Source::imageFile); } },
        { "NTFS ignoring case", "ntfs", [](const QString& image, const QString& at) { return make<NtfsFoldingImage>(image, at); } },
        { "a folder through bindfs", nullptr,
            [&](const QString&, const QString& at) { return make<BindfsMount>(deep + QStringLiteral("/below"), at); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString mountPoint = deep + QStringLiteral("/mounted");
        ASSERT_TRUE(QDir().mkpath(mountPoint));
        {
            const Made made = c.make(deep + QStringLiteral("/image.img"), mountPoint);
            if (!made.why.isEmpty())
                GTEST_SKIP() << c.what << ": " << made.why.toStdString();
            EXPECT_TRUE(made.failure.isEmpty()) << made.failure.toStdString();
            EXPECT_TRUE(made.mounted);
            if (made.mounted) {
                EXPECT_NE(deviceOf(mountPoint), deviceOf(deep));
                QFile written(mountPoint + QStringLiteral("/x.txt"));
                EXPECT_TRUE(written.open(QIODevice::WriteOnly) && written.write("through the mount") == 17);
                written.close();
                QFile read(mountPoint + QStringLiteral("/x.txt"));
                EXPECT_TRUE(read.open(QIODevice::ReadOnly));
                EXPECT_EQ(read.readAll(), QByteArray("through the mount"));
                if (c.kind)
                    EXPECT_EQ(FileSystemKind::of(mountPoint).toStdString(), c.kind);
            }
        }
        ASSERT_EQ(deviceOf(mountPoint), deviceOf(deep)) << "still mounted";
        QFile::remove(deep + QStringLiteral("/image.img"));
        QFile::remove(deep + QStringLiteral("/below/x.txt"));
    }
}
