// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RegularFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The kernel's report of this process: a regular file that says it holds
// nothing when opened and then gives well over a kilobyte, as a file another
// program appends to while it is read does.
const QString GROWING = QStringLiteral("/proc/self/status");

} // namespace

TEST(RegularFile, AFileOfTheLimitIsReadWholeAndOneByteMoreIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, 'x'));
    file.close();

    const RegularFile::Contents fits = RegularFile::read(path, 100);
    EXPECT_EQ(fits.failure, RegularFile::Failure::none);
    EXPECT_EQ(fits.data, QByteArray(100, 'x'));

    const RegularFile::Contents over = RegularFile::read(path, 99);
    EXPECT_EQ(over.failure, RegularFile::Failure::tooLarge);
    EXPECT_TRUE(over.data.isEmpty());
}

// The size taken at the open does not bound what the reads give: a file that
// grows past the limit meanwhile is refused, not cut at the limit or beyond.
TEST(RegularFile, AFileThatGrowsPastTheLimitWhileItIsReadIsRefused)
{
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(GROWING).constData(), &status), 0);
    ASSERT_TRUE(S_ISREG(status.st_mode));
    ASSERT_EQ(status.st_size, 0);

    const RegularFile::Contents grown = RegularFile::read(GROWING, 64);
    EXPECT_EQ(grown.failure, RegularFile::Failure::tooLarge);
    EXPECT_TRUE(grown.data.isEmpty()) << grown.data.size() << " bytes kept";

    // Within the limit, everything the reads give is kept.
    const RegularFile::Contents whole = RegularFile::read(GROWING, 1024 * 1024);
    EXPECT_EQ(whole.failure, RegularFile::Failure::none);
    EXPECT_TRUE(whole.data.startsWith("Name:")) << whole.data.left(32).toStdString();
    EXPECT_TRUE(whole.data.contains("\nPid:"));
}
