// SPDX-License-Identifier: GPL-3.0-or-later
#include "MediaFileFolder.h"
#include "MediaFixtures.h"
#include "OpenHook.h"

#include "tokens/ImageProperties.h"
#include "tokens/MediaAsset.h"
#include "tokens/ReadableFile.h"

#include <QFile>
#include <QIODevice>

#include <gtest/gtest.h>

#include <taglib/mpegfile.h>
#include <taglib/tbytevector.h>
#include <taglib/tiostream.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class ReadableFiles : public MediaFileFolder {
protected:
    // A file of `size` zero bytes that takes no room on disk.
    bool writeSparse(const QString& name, qint64 size)
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.resize(size);
    }
    // Creates a named pipe that only the owner may read and write. Opening a FIFO for reading with
    // no writer blocks in the kernel, so any reader that opened this entry normally would stall
    // the test instead of failing it.
    bool makeFifo(const QString& name) { return ::mkfifo(QFile::encodeName(path(name)).constData(), 0600) == 0; }
    bool makeLink(const QString& target, const QString& name)
    {
        // The target goes to symlink as given, not through path(). This lets a link point outside
        // the folder, as at a device, or at a name that was never created.
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(name)).constData()) == 0;
    }
};

TEST_F(ReadableFiles, OnlyRegularFilesAreOpenedAndNothingBlocks)
{
    ASSERT_TRUE(MediaFixtures::writeBytes(path("song.mp3"), MediaFixtures::mp3Frames(3)));
    ASSERT_TRUE(makeFifo("pipe.mp3"));
    // A link named only by an extension, pointing at a device that yields bytes without end.
    ASSERT_TRUE(makeLink("/dev/zero", ".mp3"));
    // Reaches the FIFO through a link with another extension, so refusing the pipe must depend on
    // what the link resolves to, not on the name.
    ASSERT_TRUE(makeLink(path("pipe.mp3"), "pipe-link.m4a"));
    ASSERT_TRUE(makeLink(path("song.mp3"), "song-link.mp3"));
    // Dangling link: "nowhere" is never created, so following it fails.
    ASSERT_TRUE(makeLink(path("nowhere"), "dangling.mp3"));
    const struct {
        QString name;
        bool opened;
    } cases[] = {
        { "song.mp3", true },
        { "song-link.mp3", true }, // a link to a file is read as the file
        { "pipe.mp3", false },
        { ".mp3", false },
        { "pipe-link.m4a", false },
        { "dangling.mp3", false },
        { "", false }, // the folder itself
    };
    for (const auto& c : cases) {
        // A null handle means refused. Each case checks only whether a handle came back, not its
        // contents.
        const auto file = ReadableFile::open(path(c.name), ReadableFile::TAG_LIMITS);
        EXPECT_EQ(file != nullptr, c.opened) << c.name.toStdString();
        // Each reader gives up on it at once.
        if (!c.opened) {
            // For refused entries, load must be falsy, tagItems empty and ImageProperties::read an
            // empty optional.
            EXPECT_FALSE(MediaAsset::load(path(c.name))) << c.name.toStdString();
            EXPECT_TRUE(MediaAsset::tagItems(path(c.name)).isEmpty()) << c.name.toStdString();
            EXPECT_FALSE(ImageProperties::read(path(c.name))) << c.name.toStdString();
        }
    }
}

// Limits are given as {deadline, byte budget}. The budget counts every byte handed out on one
// handle, over all its reads.
TEST_F(ReadableFiles, ReadsStopAtTheByteBudgetAndTheDeadline)
{
    ASSERT_TRUE(MediaFixtures::writeBytes(path("data.bin"), QByteArray(1000, 'x')));
    char buffer[1000];

    const auto budgeted = ReadableFile::open(path("data.bin"), { std::chrono::seconds(60), 600 });
    ASSERT_TRUE(budgeted);
    // Budget 600: a read of 400 leaves 200, and the handle is not yet exhausted.
    EXPECT_EQ(budgeted->readAt(0, buffer, 400), 400);
    EXPECT_FALSE(budgeted->isExhausted());
    // Reading from offset 0 again still spends budget, so only the remaining 200 of the 400 asked
    // come back.
    EXPECT_EQ(budgeted->readAt(0, buffer, 400), 200);
    // With the budget at zero, a read returns 0 even at an offset inside the file, and the handle
    // then reports exhausted.
    EXPECT_EQ(budgeted->readAt(500, buffer, 10), 0);
    EXPECT_TRUE(budgeted->isExhausted());

    // A 1 MiB budget is far above the 1000-byte file, so only the file's end limits these reads.
    const auto unbounded = ReadableFile::open(path("data.bin"), { std::chrono::seconds(60), 1 << 20 });
    ASSERT_TRUE(unbounded);
    EXPECT_EQ(unbounded->readAt(900, buffer, 400), 100); // never past the end
    // Offset 1000 is exactly the file size and yields 0, meaning end of data, while a negative
    // offset yields -1, an error.
    EXPECT_EQ(unbounded->readAt(1000, buffer, 1), 0);
    EXPECT_EQ(unbounded->readAt(-1, buffer, 1), -1);

    // A negative deadline has already passed when the file is opened. Opening still succeeds, but
    // the first read returns 0 and marks the handle exhausted.
    const auto late = ReadableFile::open(path("data.bin"), { std::chrono::milliseconds(-1), 1 << 20 });
    ASSERT_TRUE(late);
    EXPECT_EQ(late->readAt(0, buffer, 10), 0);
    EXPECT_TRUE(late->isExhausted());
}

// Another program renames a file over the photo right after the reader opened
// it: what is read is what was opened and checked, by every library the
// reader asks, and the path is not opened again.
TEST_F(ReadableFiles, AFileRenamedOverThePhotoAfterItWasOpenedIsNotRead)
{
    const QString photo = path("camera.heic");
    const QString other = path("other.heic");
    ASSERT_TRUE(MediaFixtures::writeHeic(photo, 48, 48, &MediaFixtures::cameraExif));
    ASSERT_TRUE(MediaFixtures::writeHeic(other, 96, 40, [](Exiv2::ExifData& exif) { exif["Exif.Image.Make"] = "Other"; }));
    // OpenHook runs the lambda right after the next open of this path, so the rename lands between
    // the reader's open and its reads. The lambda also asserts that the rename itself worked.
    OpenHook::afterNextOpen(photo, [&] { ASSERT_EQ(std::rename(QFile::encodeName(other), QFile::encodeName(photo)), 0); });
    const std::optional<QVariantMap> properties = ImageProperties::read(photo);
    // hasRun shows the swap really happened during the read. clear removes the hook so later tests
    // do not trigger it.
    EXPECT_TRUE(OpenHook::hasRun());
    OpenHook::clear();
    ASSERT_TRUE(properties);
    // 48 by 48 and the camera's Make belong to the opened file. The replacement is 96 by 40 with
    // Make "Other", so any read of the renamed file would show here.
    EXPECT_EQ(properties->value("PixelWidth").toLongLong(), 48);
    EXPECT_EQ(properties->value("PixelHeight").toLongLong(), 48);
    EXPECT_EQ(properties->value("{TIFF}").toMap().value("Make").toString(), "Brackenfold Optics");
}

// Told which item was listed, the reader opens that item only.
TEST_F(ReadableFiles, OnlyTheListedItemIsOpenedWhenItIsNamed)
{
    ASSERT_TRUE(MediaFixtures::writeBytes(path("a.bin"), "first"));
    ASSERT_TRUE(MediaFixtures::writeBytes(path("b.bin"), "second"));
    // Builds an Identity from stat's device and inode numbers. That pair names one file whatever
    // path it is later reached by.
    const auto identity = [&](const QString& name) {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(path(name)).constData(), &status), 0);
        return ReadableFile::Identity { quint64(status.st_dev), quint64(status.st_ino) };
    };
    const ReadableFile::Identity listed = identity("a.bin");
    // With an identity given, open checks that the file it opened is the listed one.
    const auto same = ReadableFile::open(path("a.bin"), ReadableFile::TAG_LIMITS, listed);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->ioDevice()->readAll(), "first");
    // Renaming b.bin over a.bin puts a different inode at the path, while listed still holds the
    // old one.
    ASSERT_EQ(std::rename(QFile::encodeName(path("b.bin")), QFile::encodeName(path("a.bin"))), 0);
    // Same path, mismatched identity: refused. Without an identity the next line opens whatever
    // the path now holds.
    EXPECT_FALSE(ReadableFile::open(path("a.bin"), ReadableFile::TAG_LIMITS, listed));
    EXPECT_TRUE(ReadableFile::open(path("a.bin"), ReadableFile::TAG_LIMITS));
}

// A damaged tag may announce gigabytes; the stream hands over what the file
// holds, within the budget, and TagLib's scan of a large file ends there.
TEST_F(ReadableFiles, TagLibReadsWithinTheBounds)
{
    // 200 MiB of zeros in a sparse file, fifty times the 4 MiB budget used below.
    ASSERT_TRUE(writeSparse("zeros.mp3", qint64(200) * 1024 * 1024));
    const auto file = ReadableFile::open(path("zeros.mp3"), { std::chrono::seconds(600), 4 * 1024 * 1024 });
    ASSERT_TRUE(file);
    const std::unique_ptr<TagLib::IOStream> stream = file->tagLibStream();
    // length reports the full file size, not the budget.
    EXPECT_EQ(stream->length(), 200L * 1024 * 1024);
    stream->seek(-10, TagLib::IOStream::End);
    // A request of 0xffffffff bytes returns only the 10 bytes that remain before the end.
    EXPECT_EQ(stream->readBlock(0xffffffffUL).size(), 10U);
    stream->seek(0);
    // Those 10 bytes already came out of the 4 MiB budget, so an 8 MiB request from the start gets
    // 4 MiB minus 10.
    EXPECT_EQ(stream->readBlock(8 * 1024 * 1024).size(), 4U * 1024 * 1024 - 10);
    // With the budget spent, further reads are empty and the handle reports exhausted.
    EXPECT_TRUE(stream->readBlock(1).isEmpty());
    EXPECT_TRUE(file->isExhausted());

    const auto scanned = ReadableFile::open(path("zeros.mp3"), { std::chrono::seconds(600), 4 * 1024 * 1024 });
    ASSERT_TRUE(scanned);
    const std::unique_ptr<TagLib::IOStream> scan = scanned->tagLibStream();
    // A fresh handle gets a fresh budget. TagLib's MPEG parser scans the stream, and on all-zero
    // data it must end with either no ID3v2 tag or an empty one.
    TagLib::MPEG::File mpeg(scan.get(), TagLib::ID3v2::FrameFactory::instance(), true);
    EXPECT_FALSE(mpeg.ID3v2Tag() && !mpeg.ID3v2Tag()->isEmpty());
}

// A file of zeros the size of a long recording, named as one: every reader
// ends with nothing found.
TEST_F(ReadableFiles, ALargeFileOfZerosAddsNothingBeyondTheBasics)
{
    // Four extensions naming audio, video and image formats, each on the same 200 MiB of zeros.
    for (const QString name : { "zeros.mp3", "zeros.m4a", "zeros.mov", "zeros.jpg" }) {
        ASSERT_TRUE(writeSparse(name, qint64(200) * 1024 * 1024));
        const FileAttributeDictionary attributes = load(path(name));
        // The basic "kind" attribute is still present. The loop then checks that no key carries a
        // media, AV, ID3 or braced metadata prefix.
        EXPECT_TRUE(attributes.contains("kind")) << name.toStdString();
        for (const QString& key : attributes.keys()) {
            EXPECT_FALSE(key.startsWith("media-") || key.startsWith("AV-") || key.startsWith("id3-") || key.startsWith("{"))
                << name.toStdString() << " " << key.toStdString();
        }
    }
}

} // namespace
