// SPDX-License-Identifier: GPL-3.0-or-later
#include "BindfsMount.h"
#include "ExfatImage.h"
#include "FatImage.h"
#include "FuseProgramMount.h"
#include "RunTestSupport.h"
#include "core/String+path.h"
#include "engine/CaseFolding.h"
#include "engine/FileSystemKind.h"
#include "engine/FileValidationUtil.h"
#include "engine/TransformationUtil.h"

#include <QSet>

#include <algorithm>

class MountedCardTest : public EngineRunTest {
protected:
    struct CardCase {
        const char* what;
        QStringList files; // made on the card, a file's folders with it
        QList<std::pair<QString, QString>> rows; // source → new path
        QHash<QString, QString> refused; // by source: the row's error
        QStringList stays; // what else the card's top holds afterwards
        QHash<QString, QString> shownAt; // by source: the new path the preview shows, where the case says
    };

    static std::string texts(const QSet<QString>& set) { return QStringList(set.cbegin(), set.cend()).join(QLatin1Char('|')).toStdString(); }

    // Empties the card's top, which stays the mount point.
    void emptyCard()
    {
        for (const QString& entry : entries(QStringLiteral("card"))) {
            const QString at = path(QStringLiteral("card/") + entry);
            if (QFileInfo(at).isDir())
                QDir(at).removeRecursively();
            else
                QFile::remove(at);
        }
    }

    // Each case in every list order, on a card whose top holds only the
    // case's files: the preview refuses what `refused` says, and the run puts
    // every other item where its row is shown, spelled so, a folder with what
    // it held; the card's top then holds the shown paths' first folders or
    // names and what stays. Without `andRun`, the preview alone.
    void expectRowsEndAsShownAtTheTopOfTheCard(const QList<CardCase>& cases, bool andRun = true,
        const std::function<void()>& dateInThePast = {})
    {
        for (const CardCase& c : cases) {
            QList<qsizetype> order;
            for (qsizetype k = 0; k < c.rows.size(); ++k)
                order << k;
            do {
                QStringList listed;
                for (const qsizetype k : std::as_const(order))
                    listed << c.rows[k].first;
                SCOPED_TRACE(std::string(c.what) + ", rows in the order " + listed.join(QStringLiteral(", ")).toStdString());
                emptyCard();
                for (const QString& file : c.files) {
                    touch(QStringLiteral("card/") + file, file.toUtf8());
                    if (!dateInThePast)
                        dateLongAgo(QStringLiteral("card/") + file);
                }
                if (dateInThePast)
                    dateInThePast();
                QList<File> files;
                for (const qsizetype k : std::as_const(order))
                    files << fileTo(QStringLiteral("card/") + c.rows[k].first, QStringLiteral("card/") + c.rows[k].second);
                FileValidationUtil::validateFiles(files);
                FileValidationUtil::validateUniquenessInterruptable(files);
                QList<File> toRename;
                QHash<QString, QString> shown; // by source: the path shown, below the card
                for (qsizetype n = 0; n < files.size(); ++n) {
                    const QString& source = c.rows[order[n]].first;
                    EXPECT_EQ(texts(files[n].validation.errors), c.refused.value(source).toStdString()) << source.toStdString();
                    if (!files[n].validation.errors.isEmpty())
                        continue;
                    toRename << files[n];
                    shown.insert(source, files[n].transformed.transformedFullPath().mid(path(QStringLiteral("card/")).size()));
                    if (c.shownAt.contains(source))
                        EXPECT_EQ(shown.value(source).toStdString(), c.shownAt.value(source).toStdString()) << source.toStdString();
                }
                if (!andRun)
                    continue;
                const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(toRename));

                EXPECT_EQ(result.status, RenameContext::Status::done);
                EXPECT_EQ(result.totalErrors, 0);
                // Each item, and each folder of its way, spelled as shown.
                QStringList top = c.stays;
                for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
                    const QString& at = *it;
                    top << at.section(QLatin1Char('/'), 0, 0);
                    QString folder = QStringLiteral("card");
                    for (const QString& part : at.split(QLatin1Char('/'))) {
                        EXPECT_TRUE(entries(folder).contains(part)) << at.toStdString() << ": " << folder.toStdString() << " holds no " << part.toStdString()
                                                                     << " but " << entries(folder).join(QLatin1Char(' ')).toStdString();
                        folder += QLatin1Char('/') + part;
                    }
                    if (c.files.contains(it.key()))
                        EXPECT_EQ(content(QStringLiteral("card/") + at), it.key().toUtf8()) << at.toStdString();
                    // A folder with what it held.
                    for (const QString& file : c.files) {
                        if (file.startsWith(it.key() + QLatin1Char('/')))
                            EXPECT_EQ(content(QStringLiteral("card/") + at + file.mid(it.key().size())), file.toUtf8()) << at.toStdString();
                    }
                }
                top.removeDuplicates();
                top.sort();
                EXPECT_EQ(entries(QStringLiteral("card")), top);
            } while (std::next_permutation(order.begin(), order.end()));
        }
    }
};

// A card mounted at a folder of a disk that keeps case apart, whose top
// lists no name with an ASCII letter: it still answers that it folds case,
// never by the disk around it. So a row through another spelling of a folder
// that leaves is refused, two new names that differ in case only are one on
// the card (a counter), and so are two new folders: both rows show the
// folder as the first row spells it. In every list order.
TEST_F(MountedCardTest, RowsEndAsShownOnACardWhoseTopListsNoAsciiLetterOnARealExfatImage)
{
    using FileValidationUtil::Message::folderLeavesUnderAnotherSpelling;
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    setPreference(PreferenceKey::autoResolveDuplicates, true);
    const QList<CardCase> cases {
        { "1 and \u00E9: a file of 1 into \u00C9 while \u00E9 leaves", { "1/2", "\u00E9/in" }, { { "1/2", "\u00C9/3" }, { "\u00E9", "4" } },
            { { "1/2", folderLeavesUnderAnotherSpelling("\u00C9", "\u00E9") } }, { "1" } },
        { "only 1: two new names in case only", { "1/keep", "1/x", "1/y" }, { { "1/x", "a.txt" }, { "1/y", "A.TXT" } }, {}, { "1" } },
        { "only 1: two new folders in case only", { "1/keep", "1/x", "1/y" }, { { "1/x", "d/x" }, { "1/y", "D/y" } }, {}, { "1" } },
        { "only 1: two new folders in case only, one name in both", { "1/keep", "1/x", "1/y" }, { { "1/x", "d/z" }, { "1/y", "D/z" } }, {},
            { "1" } },
        { "2023 and 2024: two new names in case only", { "2023/keep", "2023/x", "2024/keep", "2024/y" }, { { "2023/x", "a.txt" }, { "2024/y", "A.TXT" } }, {},
            { "2023", "2024" } },
        { "\u0424\u043E\u0442\u043E and \u041C\u0443\u0437\u044B\u043A\u0430: two new folders in case only",
            { "\u0424\u043E\u0442\u043E/keep", "\u0424\u043E\u0442\u043E/x", "\u041C\u0443\u0437\u044B\u043A\u0430/keep",
                "\u041C\u0443\u0437\u044B\u043A\u0430/y" },
            { { "\u0424\u043E\u0442\u043E/x", "d/z" }, { "\u041C\u0443\u0437\u044B\u043A\u0430/y", "D/z" } }, {},
            { "\u0424\u043E\u0442\u043E", "\u041C\u0443\u0437\u044B\u043A\u0430" } },
        { "only \u00E4 and \u00F6: \u00E4 into \u00D6 while \u00F6 leaves", { "\u00E4", "\u00F6/in" },
            { { "\u00F6", "\u00F1" }, { "\u00E4", "\u00D6/\u00FC" } }, { { "\u00E4", folderLeavesUnderAnotherSpelling("\u00D6", "\u00F6") } },
            { "\u00E4" } },
    };
    expectRowsEndAsShownAtTheTopOfTheCard(cases);
    waitForExecutors();
}

// A FUSE program known to serve a disk that keeps case apart and takes any
// name (or one that shows a folder of such a disk): a name Windows refuses
// is renamed, and where a folder's names do not tell how it compares them
// (only "1"), spellings that differ in case are names of their own; two
// folders listed that differ in case only tell it too. In every list order.
class CaseKeepingFuseTest : public MountedCardTest {
protected:
    void expectCaseKeptApart(bool andRun = true)
    {
        EXPECT_EQ(FileSystemKind::of(path(QStringLiteral("card"))).toStdString(), "");
        setPreference(PreferenceKey::autoResolveDuplicates, true);
        const QList<CardCase> cases {
            { "2023: names Windows refuses", { "2023/w", "2023/x", "2023/y" },
                { { "2023/w", "2023/a:b.txt" }, { "2023/x", "2023/CON.txt" }, { "2023/y", "2023/end." } }, {}, { "2023" },
                { { "2023/w", "2023/a:b.txt" }, { "2023/x", "2023/CON.txt" }, { "2023/y", "2023/end." } } },
            { "only 1: two new folders in case only", { "1/keep", "1/2", "1/3" }, { { "1/2", "N/2" }, { "1/3", "n/3" } }, {}, { "1" },
                { { "1/2", "N/2" }, { "1/3", "n/3" } } },
            { "only 1: two new names in case only", { "1/keep", "1/2", "1/3" }, { { "1/2", "A.txt" }, { "1/3", "a.txt" } }, {}, { "1" },
                { { "1/2", "A.txt" }, { "1/3", "a.txt" } } },
            { "D and d: a file renamed in each", { "D/x.txt", "d/x.txt" }, { { "D/x.txt", "D/p.txt" }, { "d/x.txt", "d/q.txt" } }, {}, {},
                { { "D/x.txt", "D/p.txt" }, { "d/x.txt", "d/q.txt" } } },
            { "D and d: D leaves, a file goes into d", { "D/in", "d/in", "1/keep", "1/2" }, { { "D", "E" }, { "1/2", "d/2" } }, {}, { "1", "d" },
                { { "D", "E" }, { "1/2", "d/2" } } },
            { "D and d: D renamed d", { "D/in", "d/in" }, { { "D", "d" } }, {}, { "d" }, { { "D", "d 2" } } },
        };
        expectRowsEndAsShownAtTheTopOfTheCard(cases, andRun);
        waitForExecutors();
    }
};

TEST_F(CaseKeepingFuseTest, RowsEndAsShownOnUnionfsFuse)
{
    mkdir(QStringLiteral("upper"));
    mkdir(QStringLiteral("lower"));
    FuseProgramMount union_(QStringLiteral("unionfs"),
        { QStringLiteral("-o"), QStringLiteral("cow"), path(QStringLiteral("upper")) + QStringLiteral("=RW:") + path(QStringLiteral("lower")) + QStringLiteral("=RO") },
        path(QStringLiteral("card")), QStringLiteral("unionfs-fuse"));
    ASSERT_TRUE(union_.failure.isEmpty()) << "the machine has unionfs-fuse, yet " << union_.failure.toStdString();
    if (!union_.isMounted())
        GTEST_SKIP() << union_.why.toStdString();
    expectCaseKeptApart();
}

// A disk through FUSE that keeps case apart, of a kind that cannot be told
// (unionfs-fuse under a subtype of no program named, as an MTP phone's
// storage may be): names Windows refuses are refused, and where its top lists
// D and d, those show that it keeps case apart. The preview.
TEST_F(CaseKeepingFuseTest, TwoNamesThatDifferInCaseOnlyTellOnAFuseDiskOfAKindNotTold)
{
    using FileValidationUtil::Message::refusedByDisk;
    mkdir(QStringLiteral("upper"));
    mkdir(QStringLiteral("lower"));
    FuseProgramMount union_(QStringLiteral("unionfs"),
        { QStringLiteral("-o"), QStringLiteral("cow,subtype=phone"),
            path(QStringLiteral("upper")) + QStringLiteral("=RW:") + path(QStringLiteral("lower")) + QStringLiteral("=RO") },
        path(QStringLiteral("card")), QStringLiteral("unionfs-fuse"));
    ASSERT_TRUE(union_.failure.isEmpty()) << "the machine has unionfs-fuse, yet " << union_.failure.toStdString();
    if (!union_.isMounted())
        GTEST_SKIP() << union_.why.toStdString();
    EXPECT_EQ(FileSystemKind::of(path(QStringLiteral("card"))).toStdString(), QString(FileSystemKind::unknownFuse).toStdString());
    setPreference(PreferenceKey::autoResolveDuplicates, true);
    expectRowsEndAsShownAtTheTopOfTheCard(
        {
            { "2023: a name Windows refuses", { "2023/w" }, { { "2023/w", "2023/a:b.txt" } }, { { "2023/w", refusedByDisk("a:b.txt", { u':' }) } }, {} },
            { "D and d: a file renamed in each", { "D/x.txt", "d/x.txt" }, { { "D/x.txt", "D/p.txt" }, { "d/x.txt", "d/q.txt" } }, {}, {},
                { { "D/x.txt", "D/p.txt" }, { "d/x.txt", "d/q.txt" } } },
            { "D and d: D leaves, a file goes into d", { "D/in", "d/in", "1/keep", "1/2" }, { { "D", "E" }, { "1/2", "d/2" } }, {}, { "1", "d" },
                { { "D", "E" }, { "1/2", "d/2" } } },
            { "D and d: D renamed d", { "D/in", "d/in" }, { { "D", "d" } }, {}, { "d" }, { { "D", "d 2" } } },
        },
        false);
    waitForExecutors();
}

TEST_F(CaseKeepingFuseTest, RowsEndAsShownOnFuseOverlayfs)
{
    FuseProgramMount overlay(QStringLiteral("fuse-overlayfs"), FuseProgramMount::overlayfsArguments(path(QStringLiteral("layers"))),
        path(QStringLiteral("card")), QStringLiteral("fuse-overlayfs"));
    ASSERT_TRUE(overlay.failure.isEmpty()) << "the machine has fuse-overlayfs, yet " << overlay.failure.toStdString();
    if (!overlay.isMounted())
        GTEST_SKIP() << overlay.why.toStdString();
    expectCaseKeptApart();
}

// fuse-overlayfs takes names of 251 bytes at most, and says so (statfs):
// a longer new name, of the file or of a folder the run would make, is
// refused in the preview in the words of a name too long; one of 251 bytes
// is renamed, as on the disk below. In every list order.
TEST_F(CaseKeepingFuseTest, NamesLongerThanFuseOverlayfsTakesAreRefusedInThePreview)
{
    using FileValidationUtil::Message::tooLongFor;
    FuseProgramMount overlay(QStringLiteral("fuse-overlayfs"), FuseProgramMount::overlayfsArguments(path(QStringLiteral("layers"))),
        path(QStringLiteral("card")), QStringLiteral("fuse-overlayfs"));
    ASSERT_TRUE(overlay.failure.isEmpty()) << "the machine has fuse-overlayfs, yet " << overlay.failure.toStdString();
    if (!overlay.isMounted())
        GTEST_SKIP() << overlay.why.toStdString();
    setPreference(PreferenceKey::autoResolveDuplicates, true);
    const auto named = [](qsizetype bytes, const QString& ext = QString()) { return QString(bytes - ext.size(), QLatin1Char('n')) + ext; };
    // Three bytes a letter: 84 of them are 252 bytes.
    const QString accented = QString(84, QChar(u'\u20AC'));
    const QString refused = tooLongFor(251);
    expectRowsEndAsShownAtTheTopOfTheCard({
        { "1: names of 251, 252 and 255 bytes", { "1/a", "1/b", "1/c" },
            { { "1/a", "1/" + named(251, ".txt") }, { "1/b", "1/" + named(252, ".txt") }, { "1/c", "1/" + named(255) } },
            { { "1/b", refused }, { "1/c", refused } }, { "1" } },
        { "1: 252 bytes in letters of three", { "1/a" }, { { "1/a", "1/" + accented } }, { { "1/a", refused } }, { "1" } },
        { "1: a folder of 252 bytes to be made, and one of 251", { "1/a", "1/b" },
            { { "1/a", named(252) + "/a" }, { "1/b", named(251) + "/b" } }, { { "1/a", refused } }, { "1" } },
    });
    waitForExecutors();
}

TEST_F(CaseKeepingFuseTest, RowsEndAsShownOnSshfsToThisMachine)
{
    QFile script(path(QStringLiteral("sftp-server.sh")));
    QString why;
    const QStringList arguments = FuseProgramMount::sshfsArguments(mkdir(QStringLiteral("served")), script, &why);
    if (arguments.isEmpty())
        GTEST_SKIP() << why.toStdString();
    FuseProgramMount sshfs(QStringLiteral("sshfs"), arguments, path(QStringLiteral("card")), QStringLiteral("sshfs"));
    ASSERT_TRUE(sshfs.failure.isEmpty()) << "the machine has sshfs, yet " << sshfs.failure.toStdString();
    if (!sshfs.isMounted())
        GTEST_SKIP() << sshfs.why.toStdString();
    expectCaseKeptApart();
}

TEST_F(CaseKeepingFuseTest, RowsEndAsShownOnBindfsOverTheTestsDisk)
{
    BindfsMount shown(mkdir(QStringLiteral("shown")), path(QStringLiteral("card")));
    ASSERT_TRUE(shown.failure.isEmpty()) << "the machine has bindfs, yet " << shown.failure.toStdString();
    if (!shown.isMounted())
        GTEST_SKIP() << "the folder could not be shown through bindfs: " << shown.why.toStdString();
    if (!shown.namesItsFolder())
        GTEST_SKIP() << BindfsMount::namesNoFolder;
    if (FileSystemKind::of(path(QStringLiteral("shown"))) != QString())
        GTEST_SKIP() << "the tests' folder is on a disk of the kind " << FileSystemKind::of(path(QStringLiteral("shown"))).toStdString();
    expectCaseKeptApart();
}

// On fusefat a folder does not move (it would lose what it holds), so a
// file sent into it, under another spelling or through a link beside the
// card in either case, goes into the folder where it stays, shown as the
// card spells it: it is not refused for a move the run does not make. The
// preview; files moved on fusefat are tested with the moves through FUSE.
TEST_F(MountedCardTest, AFileGoesIntoAFolderThatMayNotMoveOnAFatCardThroughFusefat)
{
    FatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what a FAT image through fusefat needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no FAT image could be mounted through fusefat: " << image.why.toStdString();
    setPreference(PreferenceKey::autoResolveDuplicates, true);
    const QString folderMove
        = QStringLiteral("Not renamed: the program that serves this disk (fusefat) loses what a folder holds when the folder is renamed or moved.");
    expectRowsEndAsShownAtTheTopOfTheCard({
                                              { "a file of 1 into d while D is renamed", { "1/keep", "1/2", "D/in" }, { { "D", "E" }, { "1/2", "d/2" } },
                                                  { { "D", folderMove } }, { "1", "D" }, { { "1/2", "D/2" } } },
                                          },
        false);
    for (const char* spelled : { "D", "d" }) {
        for (const bool folderFirst : { true, false }) {
            SCOPED_TRACE(std::string("a link to ") + spelled + (folderFirst ? ", the folder's row first" : ", the file's row first"));
            emptyCard();
            QDir(path(QStringLiteral("links"))).removeRecursively();
            touch(QStringLiteral("card/x.txt"));
            touch(QStringLiteral("card/D/in"));
            mkdir(QStringLiteral("links"));
            ASSERT_TRUE(QFile::link(path(QStringLiteral("card/") + QLatin1String(spelled)), path(QStringLiteral("links/l"))));
            QList<File> files { fileTo(QStringLiteral("card/D"), QStringLiteral("card/E")), fileTo(QStringLiteral("card/x.txt"), QStringLiteral("links/l/x.txt")) };
            if (!folderFirst)
                std::swap(files[0], files[1]);
            FileValidationUtil::validateFiles(files);
            FileValidationUtil::validateUniquenessInterruptable(files);
            const qsizetype folder = folderFirst ? 0 : 1;
            EXPECT_EQ(texts(files[folder].validation.errors), folderMove.toStdString());
            EXPECT_EQ(texts(files[1 - folder].validation.errors), "");
            EXPECT_EQ(files[1 - folder].transformed.transformedFullPath().toStdString(), path(QStringLiteral("links/l/x.txt")).toStdString());
        }
    }
    waitForExecutors();
}

// A card through FUSE whose source the user can read neither from the device
// nor from udev's record, whose top lists no letter that tells how it folds:
// its kind unknown, it is taken to fold case and to refuse what Windows names
// refuse. So a row into another spelling of a folder that leaves is refused,
// as is a name the card does not take; the other rows end as shown.
TEST_F(MountedCardTest, RowsEndAsShownOnACardWhoseKindCannotBeToldOnARealExfatImage)
{
    using FileValidationUtil::Message::folderLeavesUnderAnotherSpelling;
    using FileValidationUtil::Message::refusedByDisk;
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")), ExfatImage::Source::unreadableDevice);
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    EXPECT_EQ(FileSystemKind::of(path(QStringLiteral("card"))), QString(FileSystemKind::unknownFuse));
    setPreference(PreferenceKey::autoResolveDuplicates, true);
    const QList<CardCase> cases {
        { "2023 and \u0561: a file of 2023 into \u0531 while \u0561 leaves", { "2023/1", "\u0561/in" },
            { { "2023/1", "\u0531/3" }, { "\u0561", "4" } }, { { "2023/1", folderLeavesUnderAnotherSpelling("\u0531", "\u0561") } }, { "2023" } },
        { "2023: a name the card refuses", { "2023/x", "2023/y" }, { { "2023/x", "2023/a:b" }, { "2023/y", "2023/z" } },
            { { "2023/x", refusedByDisk("a:b", { QLatin1Char(':') }) } }, {} },
    };
    expectRowsEndAsShownAtTheTopOfTheCard(cases);
    waitForExecutors();
}

// FAT through fusefat: the mount names a subtype the engine does not tell
// apart, and a source that is no path, so its kind is unknown. It is taken to
// fold case and to refuse what Windows names refuse: the names FAT refuses are
// refused in the preview, and two spellings of one new folder are one folder.
// fusefat loses what a folder holds when the folder moves, so a folder's
// move is refused in the preview; the files around it end as shown.
TEST_F(MountedCardTest, RowsEndAsShownOnAFatCardThroughAFuseProgramOfAKindNotToldApart)
{
    using FileValidationUtil::Message::refusedByDisk;
    FatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what a FAT image through fusefat needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no FAT image could be mounted through fusefat: " << image.why.toStdString();
    EXPECT_EQ(FileSystemKind::of(path(QStringLiteral("card"))).toStdString(), QString(FileSystemKind::unknownFuse).toStdString());
    setPreference(PreferenceKey::autoResolveDuplicates, true);
    const QString folderMove
        = QStringLiteral("Not renamed: the program that serves this disk (fusefat) loses what a folder holds when the folder is renamed or moved.");
    const QList<CardCase> cases {
        { "2023: names the card refuses, and a folder it refuses on the way", { "2023/w", "2023/x", "2023/y", "2023/z" },
            { { "2023/w", "2023/a:b*c?" }, { "2023/x", "2023/\"d<e>f|" }, { "2023/y", "2023/i|j/y" }, { "2023/z", "2023/ok" } },
            { { "2023/w", refusedByDisk("a:b*c?", { u':', u'*', u'?' }) }, { "2023/x", refusedByDisk("\"d<e>f|", { u'"', u'<', u'>', u'|' }) },
                { "2023/y", refusedByDisk("i|j", { u'|' }) } },
            { "2023" } },
        { "only 1: two new folders in case only", { "1/keep", "1/x", "1/y" }, { { "1/x", "d/x" }, { "1/y", "D/y" } }, {}, { "1" } },
        { "only 1: two new folders in case only, one name in both", { "1/keep", "1/x", "1/y" }, { { "1/x", "d/z" }, { "1/y", "D/z" } }, {},
            { "1" } },
        { "2023: a file renamed in case only, and a file into a new folder", { "2023/f", "2023/g" },
            { { "2023/f", "2023/F" }, { "2023/g", "n/g" } }, {}, { "2023" } },
        { "a folder renamed, and a file out of it", { "2023/in", "2023/out" }, { { "2023", "2024" }, { "2023/out", "out" } },
            { { "2023", folderMove } }, { "2023" } },
        { "a folder renamed in case only", { "g/in" }, { { "g", "G" } }, { { "g", folderMove } }, { "g" } },
        { "two folders swapped", { "1/a", "2/b" }, { { "1", "2" }, { "2", "1" } }, { { "1", folderMove }, { "2", folderMove } }, { "1", "2" } },
        { "a folder into a new folder", { "1/in" }, { { "1", "n/1" } }, { { "1", folderMove } }, { "1" } },
    };
    expectRowsEndAsShownAtTheTopOfTheCard(cases, true, [&] { ASSERT_EQ(image.dateInThePast().toStdString(), ""); });
    waitForExecutors();
}
