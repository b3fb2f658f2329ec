// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ContentType.h"

#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a listing of the path finds now.
ContentType::Listed listedNow(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return { unsigned(status.st_mode), quint64(status.st_dev), quint64(status.st_ino) };
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(content) == content.size();
}

} // namespace

// The type told by a name's ending is asked once per ending; every name must
// still get the type the database gives it, also where the rest of the name
// or the content decides.
TEST(ContentTypeTest, EveryNameGetsTheTypeTheDatabaseGivesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QByteArray content;
    } files[] = {
        { "a.txt", "plain" },
        { "b.txt", "" },
        { "CMakeLists.txt", "project(x)" }, // a whole name of its own
        { "README.txt", "read me" },        // a pattern on the start of the name
        { "README", "read me" },
        { "archive.tar.gz", "" },           // an ending of two parts
        { "data.gz", "" },
        { "photo.JPG", "" },
        { "photo.jpg", "" },
        { "Makefile.am", "all:" },
        { "script", "#!/bin/sh\necho\n" }, // no ending: the content decides
        { "empty", "" },
        { "long", QByteArray("#!/bin/sh\n") + QByteArray(1 << 20, '#') }, // read as far as the database looks
        { ".hidden", "x" },
        { "odd.unknownending", "%PDF-1.4\n" },
        { "c.ts", "" },                     // an ending with two types
    };
    const QMimeDatabase database;
    for (int round = 0; round < 2; ++round) { // the second round answers from what the first learnt
        for (const auto& file : files) {
            SCOPED_TRACE(file.name);
            const QString path = dir.filePath(QString::fromUtf8(file.name));
            ASSERT_TRUE(writeFile(path, file.content));
            const auto facts = ContentType::ofFile(path, listedNow(path));
            const QMimeType expected = database.mimeTypeForFile(path);
            ASSERT_TRUE(facts.has_value());
            EXPECT_EQ(facts->name, expected.name());
            EXPECT_EQ(facts->comment, expected.comment());
        }
    }
    EXPECT_EQ(ContentType::ofDirectory()->name, "inode/directory");
    EXPECT_EQ(ContentType::ofSymbolicLink()->name, "inode/symlink");
}

TEST(ContentTypeTest, ADeviceOrAPipeIsToldByItsKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath("pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QMimeDatabase database;
    for (const QString& path : { pipe, QStringLiteral("/dev/null") }) {
        SCOPED_TRACE(path.toStdString());
        const auto facts = ContentType::ofFile(path, listedNow(path));
        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(facts->name, database.mimeTypeForFile(path).name());
    }
}

// A listed file that another program replaces before its content is read: the
// content of what took its place is not read, and a pipe never holds the reader.
TEST(ContentTypeTest, AFileReplacedAfterTheListingIsToldByItsNameAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray script = "#!/bin/sh\necho\n";
    const struct {
        const char* name;
        bool byPipe; // else by another file with the same content
    } cases[] = {
        { "pipe", true },
        { "pipe.unknownending", true },
        { "other", false },
        { "other.unknownending", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(writeFile(path, script));
        const ContentType::Listed listed = listedNow(path);
        ASSERT_EQ(ContentType::ofFile(path, listed).value().name, "application/x-shellscript");

        // Made beside it first, so that it gets an inode of its own.
        const QString replacement = path + ".new";
        if (c.byPipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(replacement).constData(), 0600), 0);
        else
            ASSERT_TRUE(writeFile(replacement, script));
        ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(path).constData()), 0);

        auto asked = std::async(std::launch::async, [path, listed] { return ContentType::ofFile(path, listed); });
        if (asked.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
            // A writer lets a reader held in its open go.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            asked.wait();
            if (writer >= 0)
                ::close(writer);
            FAIL() << "the reader waited on the pipe";
        }
        const auto facts = asked.get();
        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(facts->name, "application/octet-stream");
        ASSERT_TRUE(QFile::remove(path));
    }
}
