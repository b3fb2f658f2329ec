// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/File.h"
#include "files/FileAttributeLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/xattr.h>

// A small tree: a file, a hidden file, a folder with an extension, links to a
// file and to a folder, and a dangling link.
class FileOnDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // canonicalPath resolves links in the temporary folder's path, so the expected paths match
        // what read returns.
        root = QDir(dir.path()).canonicalPath();
        write("a/report.final.txt", "hello");
        write("a/.profile", "x");
        QDir(root).mkpath("a/x.album");
        // QFile::link makes symbolic links here; "dangling" points at "missing.txt", which is
        // never written.
        QFile::link(root + "/a/report.final.txt", root + "/a/report link");
        QFile::link(root + "/a/x.album", root + "/a/album link");
        QFile::link(root + "/a/missing.txt", root + "/a/dangling");
    }
    void write(const QString& relative, const QByteArray& content)
    {
        // Parent folders are made first; a failed open stops only this helper, not the whole test.
        QFile file(root + "/" + relative);
        QDir().mkpath(QFileInfo(file).path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QUrl url(const QString& relative) const { return QUrl::fromLocalFile(root + "/" + relative); }

    // QTemporaryDir removes the tree when the fixture is destroyed.
    QTemporaryDir dir;
    QString root;
};

TEST_F(FileOnDiskTest, ARegularFileSplitsIntoFolderNameAndExtension)
{
    const ExtendedFileInfo info = ExtendedFileInfo::read(url("a/report.final.txt"));
    EXPECT_EQ(info.fullPath, root + "/a/report.final.txt");
    EXPECT_EQ(info.path, root + "/a");
    // The name splits at the last dot: "report.final" and "txt".
    EXPECT_EQ(info.name, "report.final");
    EXPECT_EQ(info.ext, "txt");
    EXPECT_FALSE(info.isDirectory);
    EXPECT_FALSE(info.isAlias);
    // "hello" is 5 bytes.
    EXPECT_EQ(info.fileSize, 5);
    EXPECT_EQ(info.contentType, QString("text/plain"));
    EXPECT_TRUE(info.modificationDate.has_value());
    EXPECT_TRUE(info.volume.has_value());
    EXPECT_TRUE(info.inode.has_value());
    // Not a link, so the resolved URL is the item's own.
    EXPECT_EQ(info.resolvedURL(), info.url());

    const FileSource source(QUuid::createUuid(), info);
    // The suffix carries the leading dot; the extension does not.
    EXPECT_EQ(source.extSuffix(), ".txt");
    EXPECT_FALSE(source.isHidden());
    ASSERT_TRUE(source.volume().has_value());
    EXPECT_TRUE(source.volume()->endsWith('/'));
    // An inode is reported only when a device is known.
    EXPECT_EQ(source.inode().has_value(), info.device.has_value()) << "an inode is told only with its device";

    // The URL's text, as the volume token gives it, not the decoded path.
    ExtendedFileInfo onDisk = info;
    // The volume string keeps URL encoding, so a space reads "%20"; the root stays "/".
    onDisk.volume = QUrl::fromLocalFile(QStringLiteral("/media/My Disk/"));
    EXPECT_EQ(FileSource(QUuid::createUuid(), onDisk).volume(), QStringLiteral("/media/My%20Disk/"));
    onDisk.volume = QUrl::fromLocalFile(QStringLiteral("/"));
    EXPECT_EQ(FileSource(QUuid::createUuid(), onDisk).volume(), QStringLiteral("/"));
}

// The volume is where the device of the item begins, found without the mount
// table (a chroot or a container may have no entry for it).
TEST_F(FileOnDiskTest, TheVolumeRootIsTheTopmostFolderOnTheItemsDevice)
{
    const QString file = root + "/a/report.final.txt";
    const std::optional<QString> volumeRoot = ExtendedFileInfo::volumeRootOf(file);
    ASSERT_TRUE(volumeRoot.has_value());
    // The volume root is either "/" or a folder that contains the file.
    EXPECT_TRUE(*volumeRoot == "/" || file.startsWith(*volumeRoot + "/")) << volumeRoot->toStdString();
    // The root is on the file's device, and its parent is not, so it is the topmost folder on that
    // device.
    EXPECT_EQ(ExtendedFileInfo::deviceKeyOf(*volumeRoot), ExtendedFileInfo::deviceKeyOf(file));
    if (*volumeRoot != "/") {
        const QString above = QFileInfo(*volumeRoot).absolutePath();
        EXPECT_NE(ExtendedFileInfo::deviceKeyOf(above), ExtendedFileInfo::deviceKeyOf(file)) << above.toStdString();
    }
    // A path that does not exist, or a relative one, gives no volume root.
    EXPECT_EQ(ExtendedFileInfo::volumeRootOf(root + "/missing"), std::nullopt);
    EXPECT_EQ(ExtendedFileInfo::volumeRootOf("relative/path"), std::nullopt);

    // The record's volume holds the item, on the item's device.
    const ExtendedFileInfo info = ExtendedFileInfo::read(url("a/report.final.txt"));
    ASSERT_TRUE(info.volume.has_value());
    const QString recorded = FileUrl::path(*info.volume);
    EXPECT_TRUE(recorded == "/" || file.startsWith(recorded + "/")) << recorded.toStdString();
    EXPECT_EQ(ExtendedFileInfo::deviceKeyOf(recorded), ExtendedFileInfo::deviceKeyOf(file));
}

TEST_F(FileOnDiskTest, AHiddenFileHasNoExtension)
{
    // A name starting with a dot is the whole name, with no extension, and marks the file hidden.
    const FileSource source(QUuid::createUuid(), url("a/.profile"), false);
    EXPECT_EQ(source.name(), ".profile");
    EXPECT_EQ(source.ext(), "");
    EXPECT_EQ(source.extSuffix(), "");
    EXPECT_TRUE(source.isHidden());
}

TEST_F(FileOnDiskTest, AFolderWithAnExtensionKeepsItAsExtensionButHasNoName)
{
    // With a trailing slash the path is the folder itself without the slash; the name is empty and
    // "album" is kept as the extension.
    const ExtendedFileInfo withSlash = ExtendedFileInfo::read(QUrl::fromLocalFile(root + "/a/x.album/"));
    EXPECT_TRUE(withSlash.isDirectory);
    EXPECT_EQ(withSlash.path, root + "/a/x.album");
    EXPECT_EQ(withSlash.name, "");
    EXPECT_EQ(withSlash.ext, "album");
    EXPECT_EQ(withSlash.kind, "Folder");
    // Folders have no size.
    EXPECT_FALSE(withSlash.fileSize.has_value());

    const ExtendedFileInfo withoutSlash = ExtendedFileInfo::read(url("a/x.album"));
    EXPECT_TRUE(withoutSlash.isDirectory);
    EXPECT_EQ(withoutSlash.name, "");
    // Without the slash the result is the same; the content type is the folder type
    // inode/directory.
    EXPECT_EQ(withoutSlash.contentType, QString("inode/directory"));
}

TEST_F(FileOnDiskTest, SymbolicLinksAreTheAliases)
{
    // A file link is an alias and a symbolic link but not a folder, and resolves to its target.
    const ExtendedFileInfo fileLink = ExtendedFileInfo::read(url("a/report link"));
    EXPECT_TRUE(fileLink.isAlias);
    EXPECT_TRUE(fileLink.isSymbolicLink);
    EXPECT_FALSE(fileLink.isDirectory);
    EXPECT_EQ(fileLink.kind, "Alias");
    EXPECT_EQ(fileLink.resolvedURL(), url("a/report.final.txt"));

    // A link to a folder counts as a folder and as an alias to a folder.
    const ExtendedFileInfo folderLink = ExtendedFileInfo::read(url("a/album link"));
    EXPECT_TRUE(folderLink.isAlias);
    EXPECT_TRUE(folderLink.isDirectory);
    EXPECT_TRUE(folderLink.isAliasDirectory);
    EXPECT_EQ(folderLink.kind, "Alias");

    // A dangling link is an alias that is not a folder; with no target, its resolved URL is its
    // own.
    const ExtendedFileInfo dangling = ExtendedFileInfo::read(url("a/dangling"));
    EXPECT_TRUE(dangling.isAlias);
    EXPECT_FALSE(dangling.isDirectory);
    EXPECT_EQ(dangling.resolvedURL(), dangling.url());
}

TEST_F(FileOnDiskTest, AMissingFileStillGivesInformationFromItsPath)
{
    // Name, extension and kind come from the path alone; type, inode and volume need the item on
    // disk.
    const ExtendedFileInfo info = ExtendedFileInfo::read(url("a/gone.txt"));
    EXPECT_EQ(info.name, "gone");
    EXPECT_EQ(info.ext, "txt");
    EXPECT_EQ(info.kind, "File");
    EXPECT_FALSE(info.contentType.has_value());
    EXPECT_FALSE(info.inode.has_value());
    EXPECT_FALSE(info.volume.has_value());
}

// The kind is the type's comment with a capital first letter, whatever type
// the file read before had.
TEST_F(FileOnDiskTest, EachFileIsOfTheKindOfItsOwnType)
{
    write("k/one.txt", "x");
    write("k/two.txt", "y");
    write("k/picture.png", "");
    write("k/sound.mp3", "");
    const QMimeDatabase database;
    // "one.txt" and "picture.png" come again after files of other types, so a kind left over from
    // an earlier read would show.
    for (const char* name : { "one.txt", "two.txt", "picture.png", "one.txt", "sound.mp3", "picture.png" }) {
        SCOPED_TRACE(name);
        const ExtendedFileInfo info = ExtendedFileInfo::read(url(QStringLiteral("k/") + name));
        const QString comment = database.mimeTypeForFile(root + "/k/" + name).comment();
        ASSERT_FALSE(comment.isEmpty());
        // Capitalises only the first letter of the MIME type's comment.
        EXPECT_EQ(info.kind, comment.left(1).toUpper() + comment.mid(1));
    }
}

TEST_F(FileOnDiskTest, TagsComeFromTheExtendedAttribute)
{
    const QByteArray path = QFile::encodeName(root + "/a/report.final.txt");
    const QByteArray tags = "Red, Work,";
    // Tags are written to user.xdg.tags; file systems without user attributes skip the test.
    if (setxattr(path.constData(), "user.xdg.tags", tags.constData(), tags.size(), 0) != 0)
        GTEST_SKIP() << "the temporary file system keeps no user attributes";
    // The list splits at commas, trims spaces and drops the empty part after the last comma.
    EXPECT_EQ(ExtendedFileInfo::read(url("a/report.final.txt")).tagNames, (QStringList { "Red", "Work" }));
    // A file with no tag attribute has no list at all, not an empty one.
    EXPECT_FALSE(ExtendedFileInfo::read(url("a/.profile")).tagNames.has_value());
}

TEST_F(FileOnDiskTest, ResolvingAnAliasBuildsTheNameFromTheTarget)
{
    // The second argument set to true resolves links, as the records made from "report link" below
    // show.
    const File plain(url("a/report.final.txt"), true);
    // A plain file has no alias records, no index, no generation id and no loaded attributes, and
    // its three parts share one id.
    EXPECT_TRUE(plain.source.aliasFileInfo.isEmpty());
    EXPECT_FALSE(plain.index.has_value());
    EXPECT_FALSE(plain.fileGenerationId.has_value());
    EXPECT_FALSE(plain.attributesInitialized());
    EXPECT_TRUE(plain.fileAttributes().attributes.isEmpty());
    EXPECT_EQ(plain.source.id, plain.transformed.id());
    EXPECT_EQ(plain.source.id, plain.validation.id);

    // Resolved, the link's source is its target; the link itself is kept as the one alias record.
    const File resolved(url("a/report link"), true);
    EXPECT_EQ(resolved.sourceUrl(), url("a/report.final.txt"));
    ASSERT_EQ(resolved.source.aliasFileInfo.size(), 1);
    EXPECT_EQ(resolved.source.aliasFileInfo.first().url(), url("a/report link"));
    // The transformed name comes from the target, "report.final", not from "report link".
    EXPECT_EQ(resolved.transformed.transformedName.value(), "report.final");

    // A resolved alias and its target are one file of the list.
    EXPECT_EQ(resolved, plain);
    EXPECT_EQ(qHash(resolved), qHash(plain));
    EXPECT_NE(resolved.source.id, plain.source.id);

    // Not resolved, the link keeps its own URL and differs from the target.
    const File unresolved(url("a/report link"), false);
    EXPECT_NE(unresolved, plain);
    FileSource merged = plain.source;
    merged.addAliasFileInfo(resolved);
    EXPECT_EQ(merged.aliasFileInfo.size(), 1);
    // Adding the unresolved link leaves the count at one.
    merged.addAliasFileInfo(unresolved);
    EXPECT_EQ(merged.aliasFileInfo.size(), 1);
}

// The URL is made from the path when asked for: it must be the URL the item was
// read from (normalised), and records are the same item exactly when their URLs are.
TEST_F(FileOnDiskTest, TheURLIsTheOneTheItemWasReadFrom)
{
    struct Case {
        QString given;
        QString expectedUrlPath;
    };
    // "." and ".." are removed; a trailing slash is kept when given; "%20", "#" and "?" stay
    // literal characters of the path; a folder link keeps its own path.
    const QList<Case> cases {
        { root + "/a/report.final.txt", root + "/a/report.final.txt" },
        { root + "/a/x.album", root + "/a/x.album" },
        { root + "/a/x.album/", root + "/a/x.album/" },
        { root + "/a/./x.album/../report.final.txt", root + "/a/report.final.txt" },
        { root + "/a/odd %20 #name?.txt", root + "/a/odd %20 #name?.txt" },
        { root + "/a/album link", root + "/a/album link" },
    };
    for (const Case& c : cases) {
        const ExtendedFileInfo info = ExtendedFileInfo::read(QUrl::fromLocalFile(c.given));
        EXPECT_EQ(info.urlPath(), c.expectedUrlPath) << c.given.toStdString();
        EXPECT_EQ(info.url(), QUrl::fromLocalFile(c.expectedUrlPath)) << c.given.toStdString();
        // The URL's local path gives back the expected path.
        EXPECT_EQ(info.url().toLocalFile(), c.expectedUrlPath) << c.given.toStdString();
    }
    // A link's resolved URL is its target's; anything else's is its own.
    EXPECT_EQ(ExtendedFileInfo::read(url("a/x.album/")).resolvedURL(), url("a/x.album/"));
    EXPECT_EQ(ExtendedFileInfo::read(url("a/report link")).resolvedURL(), url("a/report.final.txt"));

    // Equal and hashed alike exactly when the URLs are equal.
    const File file(url("a/report.final.txt"), false);
    // A path through ".." equals the normalised one and hashes alike.
    const File same(QUrl::fromLocalFile(root + "/a/../a/report.final.txt"), false);
    const File folder(url("a/x.album"), false);
    const File folderAsFolderURL(url("a/x.album/"), false);
    EXPECT_EQ(file, same);
    EXPECT_EQ(qHash(file), qHash(same));
    // Folder records are equal exactly when their URLs are, whichever way the trailing slash is
    // treated.
    EXPECT_EQ(folder == folderAsFolderURL, folder.sourceUrl() == folderAsFolderURL.sourceUrl());

    // A moved record has the URL of its new place, without the folder mark.
    ExtendedFileInfo moved = ExtendedFileInfo::read(url("a/x.album/"));
    // moveTo gives the new place's URL, without the trailing slash.
    moved.moveTo(root + "/a/y.album");
    EXPECT_EQ(moved.url(), url("a/y.album"));
}

// A record moved with its item says what reading the new place says, however
// the names split into name and extension.
TEST_F(FileOnDiskTest, AMovedRecordSplitsItsNewNameAsAReadOfItDoes)
{
    struct Case {
        QString from;
        QString to;
    };
    // Cases: several dots, another folder, hidden names, a leading "..", a trailing dot, no dot, a
    // change of case in the extension, and "é" composed and decomposed with a space.
    const Case cases[] = {
        { "m/report.final.txt", "m/summary.final.txt" },
        { "m/report.txt", "n/report.txt" },
        { "m/.profile", "m/.bashrc" },
        { "m/..two_dots", "m/..three_dots" },
        { "m/trailing.", "m/other." },
        { "m/plain", "m/other" },
        { "m/a.b.c", "m/x.y.c" },
        { "m/photo.JPG", "m/photo.jpg" },
        { "m/caf\u00e9.txt", "m/cafe\u0301 bis.txt" },
    };
    for (const Case& c : cases) {
        write(c.from, "x");
        ExtendedFileInfo moved = ExtendedFileInfo::read(url(c.from));
        // Makes the target folder, such as "n", before the rename.
        QDir().mkpath(QFileInfo(root + "/" + c.to).path());
        ASSERT_TRUE(QFile::rename(root + "/" + c.from, root + "/" + c.to)) << c.from.toStdString();
        // moveTo derives the fields from the new path; each must match a fresh read of the moved
        // file.
        moved.moveTo(root + "/" + c.to);
        const ExtendedFileInfo read = ExtendedFileInfo::read(url(c.to));
        EXPECT_EQ(moved.fullPath, read.fullPath) << c.to.toStdString();
        EXPECT_EQ(moved.path, read.path) << c.to.toStdString();
        EXPECT_EQ(moved.name, read.name) << c.to.toStdString();
        EXPECT_EQ(moved.ext, read.ext) << c.to.toStdString();
        EXPECT_EQ(moved.url(), read.url()) << c.to.toStdString();
    }
}

TEST_F(FileOnDiskTest, ParentPathCountsFromTheInnermostFolder)
{
    const FileSource file(QUuid::createUuid(), ExtendedFileInfo { .fullPath = "/a/b/c.txt" });
    // Counting starts at the innermost folder: 1 is "b" and 2 is "a"; 0 and anything past the root
    // give "".
    EXPECT_EQ(file.parentPathAt(1), "b");
    EXPECT_EQ(file.parentPathAt(2), "a");
    EXPECT_EQ(file.parentPathAt(3), "");
    EXPECT_EQ(file.parentPathAt(4), "");
    EXPECT_EQ(file.parentPathAt(0), "");
    const FileSource folder(QUuid::createUuid(), ExtendedFileInfo { .fullPath = "/a/b", .isDirectory = true });
    // A folder's path is its full path, so for "/a/b" the innermost folder is "b" itself.
    EXPECT_EQ(folder.parentPathAt(1), "b");
}

TEST_F(FileOnDiskTest, ARenameUpdatesTheSourceAndKeepsIdentityCountersAndAttributes)
{
    // Sets attributes, an index, a transformed name and an error, so it shows which of them a
    // rename keeps.
    File file(url("a/report.final.txt"), false);
    file.attributes = FileAttributes {};
    file.transformed.setFileIndex(FileIndex { { { "n", 3 } }, {} });
    file.transformed.transformedName = "renamed";
    file.validation.insertError("taken");
    const QUuid id = file.source.id;

    ASSERT_TRUE(QFile::rename(root + "/a/report.final.txt", root + "/a/renamed.txt"));
    // The id, index and attributes stay; the source name becomes "renamed" and the errors are
    // cleared.
    file.applyRename(root + "/a/renamed.txt");
    EXPECT_EQ(file.source.id, id);
    EXPECT_EQ(file.transformed.id(), id);
    EXPECT_EQ(file.source.name(), "renamed");
    EXPECT_EQ(file.transformed.transformedName.value(), "renamed");
    EXPECT_TRUE(file.transformed.fileIndex.has_value());
    EXPECT_TRUE(file.validation.hasNoErrors());
    EXPECT_TRUE(file.attributesInitialized());

    file.transformed.transformedName = "other";
    // The transformed name returns to the source's name, the index is dropped and the id stays.
    file.resetTransformations();
    EXPECT_EQ(file.transformed.transformedName.value(), "renamed");
    EXPECT_FALSE(file.transformed.fileIndex.has_value());
    EXPECT_EQ(file.transformed.id(), id);
}


// Copies of a record share its information until one of them changes it: a
// pass that renames its copy must not change what the store's copy says.
TEST_F(FileOnDiskTest, ChangingOneCopyOfARecordLeavesTheOtherCopiesAsTheyWere)
{
    const File stored(url("a/report.final.txt"), false);
    File moved = stored;
    File reread = stored;
    File edited = stored;
    ASSERT_TRUE(QFile::rename(root + "/a/report.final.txt", root + "/a/renamed.txt"));

    moved.applyRename(root + "/a/renamed.txt");
    reread.initProperties(url("a/renamed.txt"));
    // edit() changes only this copy; the other copies keep the old size.
    edited.source.fileInfo.edit().fileSize = 99;

    EXPECT_EQ(moved.source.fullPath(), root + "/a/renamed.txt");
    EXPECT_EQ(reread.source.fullPath(), root + "/a/renamed.txt");
    EXPECT_EQ(edited.source.fileInfo->fileSize, 99);
    EXPECT_EQ(stored.source.fullPath(), root + "/a/report.final.txt");
    EXPECT_EQ(stored.source.name(), "report.final");
    EXPECT_EQ(stored.source.fileInfo->fileSize, 5);
    // The edited copy keeps its path; only its size changed.
    EXPECT_EQ(edited.source.fullPath(), root + "/a/report.final.txt");
}
// What a move leaves as it was is derived, not read again; it must be what a
// fresh read finds. Links and new extensions are read anew.
TEST_F(FileOnDiskTest, TheRecordAfterAMoveIsWhatTheDiskSays)
{
    QDir(root).mkpath("b");
    // A relative target is resolved from the link's folder, so moving the link changes where it
    // points.
    QFile::link("../a/report.final.txt", root + "/a/relative link");
    const struct {
        const char* from;
        const char* to;
    } moves[] = {
        { "a/report.final.txt", "b/summary.final.txt" }, // another folder, same extension
        { "b/summary.final.txt", "b/summary.md" },       // another extension: another type
        { "a/x.album", "a/y.album" },                    // a folder
        { "a/.profile", "b/.profile2" },                 // no extension
        { "b/.profile2", "b/plain." },                   // still none: a last "." starts none
        { "a/relative link", "b/relative link" },        // a link that now leads elsewhere
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.to);
        // Read twice: a type found from the content reads it, which may touch its access time.
        ExtendedFileInfo::read(url(move.from));
        const ExtendedFileInfo before = ExtendedFileInfo::read(url(move.from));
        // POSIX rename moves the item without changing the record.
        ASSERT_EQ(::rename(QFile::encodeName(root + "/" + move.from).constData(),
                      QFile::encodeName(root + "/" + move.to).constData()), 0);
        // movedTo derives the new record from the old one without reading the disk, except where
        // it reads anew.
        ExtendedFileInfo moved = before.movedTo(root + "/" + move.to);
        ExtendedFileInfo expected = ExtendedFileInfo::read(url(move.to));
        // Following a link touches its access time: each read may see another.
        moved.contentAccessDate = expected.contentAccessDate = std::nullopt;
        EXPECT_EQ(moved, expected);
        // Derived within its folder, a file keeps the folder's string, which its neighbours share.
        const bool sameFolder = QFileInfo(move.from).path() == QFileInfo(move.to).path();
        // In the same folder, with the same extension, and neither folder nor link, the moved path
        // shares the old path's string data.
        if (sameFolder && moved.ext == before.ext && !before.isDirectory && !before.isSymbolicLink)
            EXPECT_EQ(moved.path.constData(), before.path.constData());
    }
}

TEST_F(FileOnDiskTest, AttributesLoadOnceThroughTheInstalledReader)
{
    File file(url("a/report.final.txt"), false);
    // With no reader installed, attributes stay not loaded.
    file.initializeAttributes();
    EXPECT_FALSE(file.attributesInitialized()) << "no reader installed: nothing is loaded";

    int loads = 0;
    // A reader that counts its calls: two initialisations must load once.
    FileAttributeLoader::install([&](const QUrl&) {
        ++loads;
        FileAttributeDictionary dictionary;
        dictionary.insert("kind", { "kind", "kind", AttributeValue::string("Text") });
        return dictionary;
    });
    file.initializeAttributes();
    file.initializeAttributes();
    // The reader is global, so the test removes it before returning.
    FileAttributeLoader::install({});
    EXPECT_EQ(loads, 1);
    // Looking up "KIND" finds the "kind" entry.
    EXPECT_EQ(file.fileAttributes()["KIND"]->attributeValue.stringValue(), QString("Text"));
}

// Whether a file counts as changed: only the source's own folder, name and
// extension against the new ones, and nothing while it has errors.
TEST(FileChangeTest, IsToBeChanged)
{
    // Splits at the first dot for the name and the last for the extension; "/a.txt" gets folder
    // "".
    const auto make = [](const QString& fullPath, bool directory) {
        ExtendedFileInfo info;
        info.fullPath = fullPath;
        info.isDirectory = directory;
        info.path = directory ? fullPath : fullPath.section('/', 0, -2);
        const QString last = fullPath.section('/', -1);
        info.name = directory ? QString() : last.section('.', 0, 0);
        info.ext = last.contains('.') ? last.section('.', -1) : QString();
        const QUuid id = QUuid::createUuid();
        return File(std::nullopt, std::nullopt, FileSource(id, info), FileTransform::initial(id, info, std::nullopt),
            FileValidation { id, {}, {} }, std::nullopt);
    };

    File rootFile = make("/a.txt", false);
    EXPECT_EQ(rootFile.source.path(), "");
    // Source folder "" and transformed folder "/" count as the same for a file in the root.
    EXPECT_EQ(rootFile.transformed.transformedPath.value(), "/");
    EXPECT_FALSE(rootFile.isToBeChanged()) << "a file in the root folder is unchanged";

    File album = make("/p/Photos.album", true);
    // A folder compares by full path: with the extension cleared, the full path still reads
    // "/p/Photos.album", so there is no change.
    album.transformed.transformedExt = "";
    EXPECT_EQ(album.transformed.transformedFullPath(), "/p/Photos.album");
    EXPECT_FALSE(album.isToBeChanged()) << "a folder whose full path stays is unchanged";
    album.transformed.transformedPath = "/p/Pictures.album";
    EXPECT_TRUE(album.isToBeChanged());

    File report = make("/p/report.txt", false);
    // A unique suffix alone is no change; a new extension is one.
    report.transformed.uniqueSuffix = " 2";
    EXPECT_FALSE(report.isToBeChanged());
    report.transformed.transformedExt = "md";
    EXPECT_TRUE(report.isToBeChanged());
    // While it has an error the file is not changed, whatever its new name.
    report.validation.insertError("Duplicate");
    EXPECT_FALSE(report.isToBeChanged());
    EXPECT_EQ(report.validation.errorsArray(), QStringList { "Duplicate" });

    // Canonically equal names are no change; a different name in either form is one.
    const QString composed = QStringLiteral("Caf\u00e9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    const struct {
        QString listedName;
        QString newName;
        QString newFolder;
        bool changed;
    } names[] = {
        { decomposed, composed, "/p", false },
        { composed, decomposed, "/p", false },
        { composed, composed, "/p/Caf\u00e9s", true },
        { decomposed, "Cafe", "/p", true },
        { decomposed, decomposed, "/p/Cafe\u0301s", true },
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.newName.toStdString() + " in " + c.newFolder.toStdString());
        File cafe = make("/p/" + c.listedName + ".txt", false);
        cafe.transformed.transformedName = c.newName;
        cafe.transformed.transformedPath = c.newFolder;
        EXPECT_EQ(cafe.isToBeChanged(), c.changed);
    }
    File folder = make("/p/Cafe\u0301", true);
    folder.transformed.transformedPath = "/p/" + composed;
    // A folder whose path differs only in composition is unchanged.
    EXPECT_FALSE(folder.isToBeChanged()) << "a folder whose path differs only in its composition";

    // withDirtyFlag returns a copy; the original stays dirty, and the copy keeps the new
    // extension.
    const File dirty = report.withDirtyFlag(false);
    EXPECT_FALSE(dirty.transformed.isDirty);
    EXPECT_TRUE(report.transformed.isDirty);
    EXPECT_EQ(dirty.transformed.transformedExt.value(), "md");
}
