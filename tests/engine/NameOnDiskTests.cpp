// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExfatImage.h"
#include "NtfsImage.h"
#include "RunTestSupport.h"
#include "core/String+path.h"
#include "engine/CaseFolding.h"
#include "engine/FileSystemKind.h"
#include "engine/FileValidationUtil.h"
#include "engine/RefusedCharacters.h"
#include "engine/TransformationUtil.h"

using namespace FileValidationUtil;

namespace {

// The folders under `root` answer as on a disk of their first name's kind:
// "exfat/…" as exFAT, "ext4/…" as ext4.
RefusedCharacters::Lookups stagedKinds(const QString& root)
{
    return { [root](const QString& folder) {
        if (!folder.startsWith(root + QLatin1Char('/')))
            return QString();
        return folder.mid(root.size() + 1).section(QLatin1Char('/'), 0, 0);
    } };
}

QString texts(const QSet<QString>& set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list.join(QLatin1Char('|'));
}

} // namespace

class NameOnDiskTest : public EngineRunTest {
protected:
    // A name the disk refuses, made from "a-b" and the extension by
    // replacing `find`.
    struct Refused {
        const char* what;
        QString extension;
        QString find;
        QString replace;
        QString name; // what "a-b" and the extension become
        QString error;
    };
    // Names NTFS refuses where it keeps names Windows can read.
    static QList<Refused> refusedByNtfs()
    {
        return {
            { "a colon", ".txt", "-", ":", "a:b.txt", QStringLiteral("Name \"a:b.txt\" contains characters this disk does not allow: \u201c:\u201d") },
            { "a device name", ".txt", "a-b", "CON", "CON.txt", QStringLiteral("Name \"CON.txt\" is the device name \u201cCON\u201d, which this disk does not allow") },
            { "a last dot", "", "b", "b.", "a-b.", QStringLiteral("Name \"a-b.\" ends with a dot, which this disk does not allow") },
            { "a last space", "", "b", "b ", "a-b ", QStringLiteral("Name \"a-b \" ends with a space, which this disk does not allow") },
        };
    }

    // Lists a-b.txt, x.txt and keep.txt in `folder` (or a-b and x, without
    // the extension) and previews two rules: a-b.txt becomes the refused
    // name, and x.txt wants a-b.txt, the place of the file that stays.
    // Answers the rows' errors.
    QStringList previewRefusedAndChain(const QString& folder, const Refused& refused)
    {
        listFiles({ folder + "/a-b" + refused.extension, folder + "/x" + refused.extension, folder + "/keep.txt" });
        setRules({ replaceRule(refused.find, refused.replace), replaceRule("x", "a-b") });
        TestEnvironment::drainEvents();
        runPreview();
        QStringList errors;
        for (const File& file : fileDataSource->getAllFiles())
            errors << texts(file.validation.errors);
        return errors;
    }

    // The run leaves the refused file, gives the one that wanted its place a
    // counter as shown, and asks nothing.
    void expectRunAsPreviewed(const QString& folder, const Refused& refused)
    {
        QStringList shown;
        for (const File& file : fileDataSource->getAllFiles())
            shown << String::lastPathComponent(file.transformed.transformedFullPath());
        const QString counted = "a-b 2" + refused.extension;
        EXPECT_EQ(shown, QStringList({ refused.name, counted, "keep.txt" }));
        runRename();
        EXPECT_TRUE(delegate->questions.empty()) << delegate->questions.front().messageText.toStdString();
        QStringList after { counted, "a-b" + refused.extension, "keep.txt" };
        after.sort();
        EXPECT_EQ(entries(folder), after);
        EXPECT_EQ(content(folder + "/" + counted), QByteArray("x"));
    }

    // Both of the above, each refused name in a folder of its own in `folder`.
    void expectRefusedNamesStay(const QString& folder, const QList<Refused>& names)
    {
        setPreference(PreferenceKey::autoResolveDuplicates, true);
        int round = 0;
        for (const Refused& refused : names) {
            SCOPED_TRACE(refused.what);
            const QString in = folder + QStringLiteral("/%1").arg(++round);
            EXPECT_EQ(previewRefusedAndChain(in, refused), QStringList({ refused.error, "", "" }));
            expectRunAsPreviewed(in, refused);
        }
        // The list lets go of the files before a disk is unmounted.
        fileDataSource->replaceFilesNoUndo({}, FileAction::replace, false);
        waitForExecutors();
    }

    // `disk` is NTFS keeping names Windows can read: it refuses each of those
    // names, and the preview refuses them first.
    void expectNtfsRefusesThePreviewFirst(const QString& disk)
    {
        EXPECT_EQ(RefusedCharacters::systemLookups().fileSystemOf(path(disk)), QStringLiteral("ntfs"));
        for (const Refused& refused : refusedByNtfs()) {
            const QByteArray name = QFile::encodeName(path(disk + QLatin1Char('/') + refused.name));
            EXPECT_EQ(::mknod(name.constData(), S_IFREG | 0644, 0) == 0 ? 0 : errno, EINVAL) << "the disk refuses " << refused.what;
        }
        expectRefusedNamesStay(disk, refusedByNtfs());
    }
};

// A name is refused only where its disk refuses it, with the characters named;
// a folder the run would make on the way is a name too.
TEST_F(NameOnDiskTest, ANameItsDiskRefusesIsRefusedNamingTheCharacters)
{
    RefusedCharacters::ScopedLookups staged(stagedKinds(root.path()));
    const QString refused = "Name \"%1\" contains characters this disk does not allow: %2";
    const QString device = "Name \"%1\" is the device name \u201c%2\u201d, which this disk does not allow";
    const QString ends = "Name \"%1\" ends with a %2, which this disk does not allow";
    const struct {
        const char* label;
        QString kind;
        QString target; // below the kind's folder
        QString error;
    } cases[] = {
        { "a colon on exFAT", "exfat", "a:b.txt", refused.arg("a:b.txt", "\u201c:\u201d") },
        { "each character once, as found", "exfat", "w?h*a?t.txt", refused.arg("w?h*a?t.txt", "\u201c?\u201d, \u201c*\u201d") },
        { "the rest of them", "vfat", "q\"<>|\\.txt", refused.arg("q\"<>|\\.txt", "\u201c\"\u201d, \u201c<\u201d, \u201c>\u201d, \u201c|\u201d, \u201c\\\u201d") },
        { "a control character", "exfat", "esc\x1b\x7f.txt", refused.arg("esc\x1b\x7f.txt", "U+001B") },
        { "in the extension", "msdos", "a.t:t", refused.arg("a.t:t", "\u201c:\u201d") },
        { "a folder to be made", "exfat", "new:folder/a.txt", refused.arg("new:folder", "\u201c:\u201d") },
        { "a folder deeper down", "exfat", "new/sub?/a.txt", refused.arg("sub?", "\u201c?\u201d") },
        { "what exFAT takes", "exfat", "2024\uA78905 (1) [x] #%&'+,;=@^`{}~.txt", {} },
        { "a colon on ext4", "ext4", "a:b.txt", {} },
        { "a colon on NTFS", "ntfs", "a:b.txt", refused.arg("a:b.txt", "\u201c:\u201d") },
        { "a control character on NTFS", "ntfs", "a\x01.txt", refused.arg("a\x01.txt", "U+0001") },
        { "a device name", "ntfs", "CON", device.arg("CON", "CON") },
        { "a device name in any case, with an extension", "ntfs", "lpt9.tar.gz", device.arg("lpt9.tar.gz", "lpt9") },
        { "a numbered device name", "ntfs", "Com1.txt", device.arg("Com1.txt", "Com1") },
        { "a last dot", "ntfs", "name.", ends.arg("name.", "dot") },
        { "a last space", "ntfs", "name.txt ", ends.arg("name.txt ", "space") },
        { "a device name to be made as a folder", "ntfs", "aux/a.txt", device.arg("aux", "aux") },
        { "a folder to be made with a last dot", "ntfs", "new./a.txt", ends.arg("new.", "dot") },
        { "no device: COM0", "ntfs", "COM0.txt", {} },
        { "no device: COM10", "ntfs", "COM10", {} },
        { "no device: CONIN$", "ntfs", "CONIN$", {} },
        { "no device: a space before the dot", "ntfs", "CON .txt", {} },
        { "a name starting with a space", "ntfs", " lead.txt", {} },
        { "a name starting with a dot", "ntfs", ".hidden", {} },
        { "no device name elsewhere", "ext4", "CON.", {} },
        { "a colon on another kind", "", "a:b.txt", {} },
        { "a colon on FUSE of a kind not told", FileSystemKind::unknownFuse, "a:b.txt", refused.arg("a:b.txt", "\u201c:\u201d") },
        { "a device name on FUSE of a kind not told", FileSystemKind::unknownFuse, "nul.txt", device.arg("nul.txt", "nul") },
        { "a last space on FUSE of a kind not told", FileSystemKind::unknownFuse, "new /a.txt", ends.arg("new ", "space") },
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString folder = (c.kind.isEmpty() ? QStringLiteral("other") : c.kind) + QStringLiteral("/%1/").arg(++round);
        touch(folder + "source.txt");
        QList<File> files { fileTo(folder + "source.txt", folder + c.target) };
        validateFiles(files);
        validateUniquenessInterruptable(files);
        EXPECT_EQ(texts(files[0].validation.errors).toStdString(), c.error.toStdString());
    }

    // A folder's own new name is asked as a file's is.
    mkdir("exfat/folder/d");
    QList<File> folders { fileTo("exfat/folder/d", "exfat/folder/d:e") };
    validateFiles(folders);
    validateUniquenessInterruptable(folders);
    EXPECT_EQ(texts(folders[0].validation.errors), refused.arg("d:e", "\u201c:\u201d"));

    // So is a name below where a file that moves away stood.
    touch("exfat/moved/a.txt");
    touch("exfat/moved/x.txt");
    QList<File> below { fileTo("exfat/moved/a.txt", "exfat/moved/b.txt"), fileTo("exfat/moved/x.txt", "exfat/moved/a.txt/d:e/x.txt") };
    validateFiles(below);
    validateUniquenessInterruptable(below);
    EXPECT_EQ(texts(below[0].validation.errors), QString());
    EXPECT_EQ(texts(below[1].validation.errors), refused.arg("d:e", "\u201c:\u201d"));
}

// The preview shows the refusal, and the run never meets the name: the file
// that wanted the refused file's place has the counter it was shown.
TEST_F(NameOnDiskTest, ARefusedNameStaysAndTheRunEndsAsPreviewedOnAStagedDisk)
{
    RefusedCharacters::ScopedLookups staged(stagedKinds(root.path()));
    expectRefusedNamesStay("exfat", { refusedByNtfs().first() });
    expectRefusedNamesStay("ntfs", refusedByNtfs());
}

TEST_F(NameOnDiskTest, ARefusedNameStaysAndTheRunEndsAsPreviewedOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    EXPECT_EQ(RefusedCharacters::systemLookups().fileSystemOf(path("card")), QStringLiteral("exfat"));
    EXPECT_EQ(RefusedCharacters::systemLookups().fileSystemOf(root.path()), QString()) << "the test's own folder takes every name";
    expectRefusedNamesStay("card", { refusedByNtfs().first() });
}

// NTFS mounted to keep names Windows can read refuses each with "Invalid
// argument"; the preview refuses them first, naming the character or the name.
TEST_F(NameOnDiskTest, ARefusedNameStaysAndTheRunEndsAsPreviewedOnARealNtfsImage)
{
    NtfsImage image(path(QStringLiteral("disk.img")), path(QStringLiteral("disk")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an NTFS image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no NTFS image could be mounted: " << image.why.toStdString();
    expectNtfsRefusesThePreviewFirst("disk");
}

// Mounted from its image file, the mount names no subtype and no device: the
// file's boot sector tells NTFS, wherever the mount table's escapes put it.
TEST_F(NameOnDiskTest, ARefusedNameStaysAndTheRunEndsAsPreviewedOnARealNtfsImageMountedFromItsFile)
{
    NtfsImage image(path(QStringLiteral("disk image\\.img")), path(QStringLiteral("disk")), NtfsImage::Source::imageFile);
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an NTFS image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no NTFS image could be mounted: " << image.why.toStdString();
    expectNtfsRefusesThePreviewFirst("disk");
}

// A user who may not read the image file a disk is mounted from cannot tell
// its kind: the preview refuses what NTFS refuses, and the run never meets
// the name; a top that lists no letter to try is taken to fold case.
TEST_F(NameOnDiskTest, ARefusedNameStaysOnADiskWhoseSourceTheUserCannotReadAsUser)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every image file";
    NtfsImage image(path(QStringLiteral("disk.img")), path(QStringLiteral("disk")), NtfsImage::Source::imageFile);
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an NTFS image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no NTFS image could be mounted: " << image.why.toStdString();
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("disk.img")), {}));
    EXPECT_EQ(RefusedCharacters::systemLookups().fileSystemOf(path("disk")), QString(FileSystemKind::unknownFuse));
    mkdir("disk/2023");
    mkdir("disk/\u0561");
    EXPECT_EQ(CaseFolding().foldOf(path("disk")), CaseFolding::Fold::letterCase);
    expectRefusedNamesStay("disk", refusedByNtfs());
}

// Where the disk cannot exchange two items or respell one in place, a swap
// and a change of case go through a waiting name: names of 255 bytes still
// end as shown, with no counter and nothing left waiting.
TEST_F(NameOnDiskTest, SwapsAndCaseChangesOfNamesAsLongAsTheDiskTakesEndAsShownOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    const QString a = "card/a" + QString(250, 'n') + ".txt";
    const QString b = "card/b" + QString(250, 'n') + ".txt";
    const QString c = "card/c" + QString(250, 'n') + ".txt";
    const QString upper = "card/C" + QString(250, 'N') + ".txt";
    touch(a, "a");
    touch(b, "b");
    touch(c, "c");
    QList<File> files { fileTo(a, b), fileTo(b, a), fileTo(c, upper) };
    validateFiles(files);
    validateUniquenessInterruptable(files);
    for (const File& file : std::as_const(files))
        EXPECT_EQ(texts(file.validation.errors) + texts(file.validation.warnings), QString()) << file.source.fileInfo->fullPath.toStdString();
    const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));

    EXPECT_EQ(result.status, RenameContext::Status::done);
    EXPECT_EQ(result.totalSuccess, 3);
    EXPECT_EQ(entries("card"), QStringList({ String::lastPathComponent(upper), String::lastPathComponent(a), String::lastPathComponent(b) }))
        << "no counted name, nothing left waiting";
    EXPECT_EQ(content(a), QByteArray("b"));
    EXPECT_EQ(content(b), QByteArray("a"));
    EXPECT_EQ(content(upper), QByteArray("c"));
    waitForExecutors();
}

// Where a file that moves away stood, the run makes a folder in the one that
// held it: the names below it are asked of that folder's disk. The preview
// refuses those the card refuses, and the run meets none of them.
TEST_F(NameOnDiskTest, NamesWhereAFileThatMovesStoodAreAskedOfItsDiskOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    const QString refused = "Name \"%1\" contains characters this disk does not allow: %2";
    const QList<std::pair<QString, QString>> rows { { "a.txt", "b.txt" }, { "x.txt", "a.txt/q:r.txt" }, { "y.txt", "a.txt/d?/y.txt" },
        { "z.txt", "a.txt/z.txt" } };
    const QStringList errors { {}, refused.arg("q:r.txt", "\u201c:\u201d"), refused.arg("d?", "\u201c?\u201d"), {} };
    QList<File> files;
    for (const auto& [from, to] : rows) {
        touch("card/" + from, from.toUtf8());
        files << fileTo("card/" + from, "card/" + to);
    }
    validateFiles(files);
    validateUniquenessInterruptable(files);
    QList<File> toRename;
    for (qsizetype i = 0; i < files.size(); ++i) {
        EXPECT_EQ(texts(files[i].validation.errors).toStdString(), errors[i].toStdString()) << rows[i].first.toStdString();
        if (files[i].validation.errors.isEmpty())
            toRename << files[i];
    }
    const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(toRename));

    EXPECT_EQ(result.status, RenameContext::Status::done);
    EXPECT_EQ(result.totalErrors, 0);
    EXPECT_EQ(entries("card"), QStringList({ "a.txt", "b.txt", "x.txt", "y.txt" }));
    EXPECT_EQ(entries("card/a.txt"), QStringList({ "z.txt" }));
    EXPECT_EQ(content("card/b.txt"), QByteArray("a.txt"));
    waitForExecutors();
}
