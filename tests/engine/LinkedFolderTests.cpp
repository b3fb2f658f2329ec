// SPDX-License-Identifier: GPL-3.0-or-later
// A new path whose folders the disk finds as a folder the run moves, under
// another name than the path's text (a symbolic link, a spelling the disk
// folds together): refused in the preview with a reason that names both, and
// checked again by the run before each move into another folder.
#include "BindfsMount.h"
#include "ExfatImage.h"
#include "FatImage.h"
#include "NtfsImage.h"
#include "RunTestSupport.h"
#include "core/String+path.h"
#include "engine/DiskMove.h"
#include "engine/FileValidationUtil.h"
#include "engine/FolderReach.h"
#include "engine/TransformationUtil.h"

#include <QDir>
#include <QJsonArray>
#include <QStandardPaths>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder a symbolic link stands for in a fixture: "l" -> "d".
struct Link {
    QString at;
    QString to;
};

// One shape: what is on disk, which rows move where (list order as given),
// the row the preview refuses and the two names its reason gives.
struct LinkedCase {
    const char* name;
    QStringList folders;
    QStringList files;
    QList<Link> links;
    QList<std::pair<QString, QString>> rows; // source -> new path
    QString refusedRow;
    QString through;
    QString folder;
    // What the disk holds afterwards, each path relative to the root.
    QStringList endsAt;
};

QString reasonFor(const QString& through, const QString& folder)
{
    return FileValidationUtil::Message::folderReachedUnderAnotherName(through, folder);
}

// The row's errors, one a line.
std::string errorsOf(const File& file)
{
    QStringList errors(file.validation.errors.cbegin(), file.validation.errors.cend());
    errors.sort();
    return errors.join(QLatin1Char('\n')).toStdString();
}

} // namespace

class LinkedFolderTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        setPreference(PreferenceKey::autoResolveDuplicates, true);
    }

    void makeTree(const LinkedCase& c)
    {
        for (const QString& folder : c.folders)
            mkdir(folder);
        for (const QString& file : c.files)
            touch(file, file.toUtf8());
        for (const Link& link : c.links)
            ASSERT_EQ(::symlink(QFile::encodeName(link.to).constData(), QFile::encodeName(path(link.at)).constData()), 0) << link.at.toStdString();
    }

    QList<File> rowsOf(const QList<std::pair<QString, QString>>& rows) const
    {
        QList<File> files;
        for (const auto& [source, target] : rows)
            files << fileTo(source, target);
        return files;
    }

    static void preview(QList<File>& files)
    {
        FileValidationUtil::validateFiles(files);
        FileValidationUtil::validateUniquenessInterruptable(files);
    }

    // Renames the rows the preview passed, as the run is given them.
    static RenameContext run(const QList<File>& files)
    {
        QList<File> passed = files;
        passed.removeIf([](const File& file) { return !file.validation.errors.isEmpty(); });
        return TransformationUtil::renameFiles(RenameContext::make(passed));
    }

    // Previews the case's rows, checks which one is refused and why, runs
    // the rest and checks the whole tree afterwards.
    void expectPreviewAndRun(const LinkedCase& c)
    {
        SCOPED_TRACE(c.name);
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path());
        makeTree(c);
        QList<File> files = rowsOf(c.rows);
        preview(files);
        for (qsizetype i = 0; i < files.size(); ++i) {
            const bool refused = c.rows[i].first == c.refusedRow;
            EXPECT_EQ(errorsOf(files[i]), refused ? reasonFor(c.through, c.folder).toStdString() : std::string()) << c.rows[i].first.toStdString();
        }
        const RenameContext context = run(files);
        EXPECT_EQ(context.status, RenameContext::Status::done);
        EXPECT_EQ(context.totalErrors, 0);
        EXPECT_EQ(tree().join(QLatin1Char(' ')).toStdString(), c.endsAt.join(QLatin1Char(' ')).toStdString());
    }

    // Every file the run renamed is where its row showed it, with no word
    // of a name taken at the last moment, and holds what it held (its path
    // as the fixture made it, by its real folder).
    void expectEndsAsShown(const QList<File>& shown, const RenameContext& context) const
    {
        const QString realRoot = QDir(root.path()).canonicalPath();
        const auto madeAs = [&](const File& row) {
            const QString folder = QDir(row.source.fileInfo->path).canonicalPath();
            // A folder the run emptied is gone; it was no link.
            if (folder.isEmpty())
                return row.source.fileInfo->fullPath.mid(root.path().size() + 1);
            return (folder + QLatin1Char('/') + String::lastPathComponent(row.source.fileInfo->fullPath)).mid(realRoot.size() + 1);
        };
        for (const File& done : context.files) {
            const auto row = std::find_if(shown.cbegin(), shown.cend(), [&](const File& file) { return file.source.id == done.source.id; });
            ASSERT_NE(row, shown.cend());
            EXPECT_EQ(done.source.fileInfo->fullPath.toStdString(), row->transformed.transformedFullPath().toStdString());
            EXPECT_EQ(QStringList(done.validation.warnings.cbegin(), done.validation.warnings.cend()).join(QLatin1Char('\n')).toStdString(), "");
            if (!done.isDirectory())
                EXPECT_EQ(QString::fromUtf8(content(done.source.fileInfo->fullPath.mid(root.path().size() + 1))), madeAs(*row));
        }
    }

    // Every item under the root, relative, links not followed.
    QStringList tree(const QString& relative = QString()) const
    {
        QStringList found;
        for (const QString& name : entries(relative)) {
            const QString inside = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
            found << inside;
            struct stat status {};
            if (::lstat(QFile::encodeName(path(inside)).constData(), &status) == 0 && S_ISDIR(status.st_mode))
                found << tree(inside);
        }
        found.sort();
        return found;
    }
};

// A file sent through a link into a folder the run moves or renames, or into
// a folder inside one, in either list order: the preview refuses it naming
// the link and the folder, the run moves the rest, and the file stays where it
// was; a link to a folder that stays lets the file through to where it shows.
TEST_F(LinkedFolderTest, ANewPathThroughALinkIntoAFolderThatMovesIsRefusedInThePreview)
{
    const QList<LinkedCase> cases {
        { "link to the folder that moves", { "d" }, { "x.txt", "d/i.txt" }, { { "l", "d" } },
            { { "x.txt", "l/x.txt" }, { "d", "e" } }, "x.txt", "l", "d", { "e", "e/i.txt", "l", "x.txt" } },
        { "the folder moves first", { "d" }, { "x.txt", "d/i.txt" }, { { "l", "d" } },
            { { "d", "e" }, { "x.txt", "l/x.txt" } }, "x.txt", "l", "d", { "e", "e/i.txt", "l", "x.txt" } },
        { "two folders swap", { "d", "e" }, { "x.txt", "d/i.txt", "e/j.txt" }, { { "l", "d" } },
            { { "x.txt", "l/x.txt" }, { "d", "e" }, { "e", "d" } }, "x.txt", "l", "d",
            { "d", "d/j.txt", "e", "e/i.txt", "l", "x.txt" } },
        { "link into a folder inside one that moves", { "p/d" }, { "x.txt", "p/d/i.txt" }, { { "l", "p/d" } },
            { { "x.txt", "l/x.txt" }, { "p", "q" } }, "x.txt", "l", "p", { "l", "q", "q/d", "q/d/i.txt", "x.txt" } },
        { "a new folder below the link", { "d" }, { "x.txt", "d/i.txt" }, { { "l", "d" } },
            { { "x.txt", "l/new/x.txt" }, { "d", "e" } }, "x.txt", "l", "d", { "e", "e/i.txt", "l", "x.txt" } },
        { "a link below a real folder", { "a", "d" }, { "x.txt", "d/i.txt" }, { { "a/l", "../d" } },
            { { "x.txt", "a/l/x.txt" }, { "d", "e" } }, "x.txt", "l", "d", { "a", "a/l", "e", "e/i.txt", "x.txt" } },
        { "a folder sent through a link", { "d", "f" }, { "d/i.txt", "f/k.txt" }, { { "l", "d" } },
            { { "f", "l/f" }, { "d", "e" } }, "f", "l", "d", { "e", "e/i.txt", "f", "f/k.txt", "l" } },
        { "the whole tree listed through a link", { "real/d" }, { "real/x.txt", "real/d/i.txt" }, { { "via", "real" }, { "real/l", "d" } },
            { { "via/x.txt", "via/l/x.txt" }, { "via/d", "via/e" } }, "via/x.txt", "l", "d",
            { "real", "real/e", "real/e/i.txt", "real/l", "real/x.txt", "via" } },
        { "link to a folder that stays", { "d" }, { "x.txt", "d/i.txt" }, { { "l", "d" } },
            { { "x.txt", "l/x.txt" } }, {}, {}, {}, { "d", "d/i.txt", "d/x.txt", "l" } },
        { "link elsewhere while a folder moves", { "d", "o" }, { "x.txt", "d/i.txt" }, { { "l", "o" } },
            { { "x.txt", "l/x.txt" }, { "d", "e" } }, {}, {}, {}, { "e", "e/i.txt", "l", "o", "o/x.txt" } },
    };
    for (const LinkedCase& c : cases)
        expectPreviewAndRun(c);
}

// A folder the run empties while a later row's new path leads into it
// through a link (to it, to the folder above it, through a chain of links,
// or to a folder inside it): it stays, and the row ends where the preview
// showed it. A folder that no new path reaches still goes.
TEST_F(LinkedFolderTest, AnEmptiedFolderThatALaterNewPathReachesThroughALinkIsKept)
{
    const QList<LinkedCase> cases {
        { "link to the emptied folder", { "p/d", "o" }, { "o/x.txt" }, { { "l", "p" } },
            { { "p/d", "d/p" }, { "o/x.txt", "l/x.txt/d" } }, {}, {}, {}, { "d", "d/p", "l", "p", "p/x.txt", "p/x.txt/d" } },
        { "link to the folder above the emptied one", { "a/p/d" }, { "x.txt" }, { { "l", "a" } },
            { { "a/p/d", "d" }, { "x.txt", "l/x.txt" } }, {}, {}, {}, { "a", "a/x.txt", "d", "l" } },
        { "the emptied folder's name below a link to the folder above", { "a/p/d" }, { "x.txt" }, { { "l", "a" } },
            { { "a/p/d", "d" }, { "x.txt", "l/p/x.txt" } }, {}, {}, {}, { "a", "a/p", "a/p/x.txt", "d", "l" } },
        { "a chain of links", { "p/d" }, { "x.txt" }, { { "l1", "l2" }, { "l2", "p" } },
            { { "p/d", "d" }, { "x.txt", "l1/x.txt" } }, {}, {}, {}, { "d", "l1", "l2", "p", "p/x.txt" } },
        { "link to a folder inside the emptied one", { "p/q" }, { "p/q/y.txt", "x.txt" }, { { "l", "p/q" } },
            { { "p/q/y.txt", "y.txt" }, { "x.txt", "l/x.txt" } }, {}, {}, {}, { "l", "p", "p/q", "p/q/x.txt", "y.txt" } },
        { "link elsewhere", { "p/d", "o" }, { "x.txt" }, { { "l", "o" } },
            { { "p/d", "d" }, { "x.txt", "l/x.txt" } }, {}, {}, {}, { "d", "l", "o", "o/x.txt" } },
    };
    for (const LinkedCase& c : cases)
        expectPreviewAndRun(c);
}

// A spelling the disk takes for the folder that moves, while the engine's
// own table keeps the two apart (staged: the disk's lookups answer "Ꙁ" with
// the folder "ꙁ"): the row through it is refused in the preview.
TEST_F(LinkedFolderTest, ASpellingTheDiskFoldsAndTheEngineDoesNotIsRefusedInThePreview)
{
    const QString small = QStringLiteral("\uA641"); // ꙁ
    const QString capital = QStringLiteral("\uA640"); // Ꙁ
    mkdir(small);
    touch(small + QStringLiteral("/i.txt"));
    touch(QStringLiteral("x.txt"));
    const QString folded = path(capital);
    const FolderReach::Lookups system = FolderReach::systemLookups();
    const FolderReach::ScopedLookups staged({ [&](const QString& at) {
                                                 return system.identity(at.startsWith(folded) ? path(small) + at.mid(folded.size()) : at);
                                             },
        [&](const QString& at) -> std::optional<QString> {
            if (!at.startsWith(folded))
                return system.resolved(at);
            return system.resolved(path(small) + at.mid(folded.size())) ? std::optional(at) : std::nullopt;
        } });
    QList<File> files = rowsOf({ { QStringLiteral("x.txt"), capital + QStringLiteral("/a.txt") }, { small, QStringLiteral("n") } });
    preview(files);
    EXPECT_EQ(errorsOf(files[0]), reasonFor(capital, small).toStdString());
    EXPECT_EQ(errorsOf(files[1]), std::string());
}

// The folder on the new path is replaced after the preview, by a link to
// the folder the run moves or by that folder itself (the two swap places),
// before the run or while it runs: the run does not move the file, and its
// row says why and where the file is. The other rows go on.
TEST_F(LinkedFolderTest, ATargetFolderReplacedAfterThePreviewIsCheckedBeforeTheMove)
{
    enum class Change { linkToTheMovingFolder, swapWithTheMovingFolder };
    enum class When { beforeTheRun, duringTheRun };
    for (const Change change : { Change::linkToTheMovingFolder, Change::swapWithTheMovingFolder }) {
        for (const When when : { When::beforeTheRun, When::duringTheRun }) {
            SCOPED_TRACE(testing::Message() << "change " << int(change) << ", when " << int(when));
            QDir(root.path()).removeRecursively();
            QDir().mkpath(root.path());
            mkdir(QStringLiteral("t"));
            touch(QStringLiteral("d/i.txt"));
            touch(QStringLiteral("x.txt"));
            touch(QStringLiteral("y.txt"));
            // y goes first and is no part of the change; d goes last.
            QList<File> files = rowsOf({ { QStringLiteral("y.txt"), QStringLiteral("y2.txt") }, { QStringLiteral("x.txt"), QStringLiteral("t/x.txt") },
                { QStringLiteral("d"), QStringLiteral("e") } });
            preview(files);
            for (const File& file : std::as_const(files))
                ASSERT_TRUE(file.validation.errors.isEmpty()) << errorsOf(file);

            const auto replace = [&] {
                if (change == Change::linkToTheMovingFolder) {
                    ASSERT_TRUE(QDir().rmdir(path(QStringLiteral("t"))));
                    ASSERT_EQ(::symlink("d", QFile::encodeName(path(QStringLiteral("t"))).constData()), 0);
                } else {
                    ASSERT_EQ(DiskMove::exchange(path(QStringLiteral("t")), path(QStringLiteral("d"))), 0);
                }
            };
            std::optional<DiskMove::ScopedCalls> staged;
            if (when == When::beforeTheRun) {
                replace();
            } else {
                const DiskMove::Calls system = DiskMove::systemCalls();
                staged.emplace(DiskMove::Calls { [&, system, done = false](const QString& from, const QString& to, unsigned int flags) mutable {
                    const int result = system.rename(from, to, flags);
                    if (!std::exchange(done, true))
                        replace();
                    return result;
                } });
            }
            QList<File> toRun = files;
            const RenameContext context = TransformationUtil::renameFiles(RenameContext::make(toRun));
            staged.reset();

            ASSERT_EQ(context.status, RenameContext::Status::error);
            const File& failed = context.files[context.errorDetails->fileIndex];
            EXPECT_EQ(failed.source.fileInfo->fullPath, path(QStringLiteral("x.txt")));
            EXPECT_EQ(errorsOf(failed),
                QStringLiteral("Not renamed: on disk \"t\" now leads into the folder \"d\", which the run moves, so the item would not end where "
                               "it was shown. It is still at \"%1\".")
                    .arg(path(QStringLiteral("x.txt")))
                    .toStdString());
            EXPECT_TRUE(exists(QStringLiteral("x.txt")));
            EXPECT_TRUE(exists(QStringLiteral("y2.txt")));
            EXPECT_FALSE(exists(QStringLiteral("d/x.txt")));
            EXPECT_FALSE(exists(QStringLiteral("t/x.txt")));
            // Nothing was made inside the folder for the file that stayed.
            EXPECT_EQ(entries(change == Change::linkToTheMovingFolder ? QStringLiteral("d") : QStringLiteral("t")).join(QLatin1Char(' ')).toStdString(), "i.txt");
        }
    }
}

// Through the whole run, as the window starts it: the folder on the new path
// becomes a link to the folder that moves once the run's own validation has
// passed. The run asks whether to go on, saying why the file stays and where
// it is; the row keeps that reason.
TEST_F(EngineRunTest, ARunAsksWithTheReasonWhereAFolderOnTheNewPathBecameALink)
{
    mkdir(QStringLiteral("t"));
    touch(QStringLiteral("d/i.txt"));
    touch(QStringLiteral("x.txt"));
    fileDataSource->replaceFilesNoUndo({ File(QUrl::fromLocalFile(path(QStringLiteral("x.txt"))), false),
                                           File(QUrl::fromLocalFile(path(QStringLiteral("d"))), false) },
        FileAction::replace, false);
    Transformer toT = replaceRule(QStringLiteral("/x.txt"), QStringLiteral("/t/x.txt"));
    toT.transformScope = TransformScope::fullPath;
    Transformer toE = Transformer::newTransformer();
    toE.type = TransformerType::regex;
    toE.transformScope = TransformScope::fullPath;
    toE.properties.regexFindText = TokenString::string(QStringLiteral("/d$"));
    toE.properties.regexReplaceText = TokenString::string(QStringLiteral("/e"));
    setRules({ toT, toE });
    afterValidation([&] {
        QDir().rmdir(path(QStringLiteral("t")));
        ASSERT_EQ(::symlink("d", QFile::encodeName(path(QStringLiteral("t"))).constData()), 0);
    });
    delegate->answers = { RenameRunDelegate::AbortResponse::continueRenaming(false) };
    runRename();

    const QString reason = QStringLiteral("Not renamed: on disk \"t\" now leads into the folder \"d\", which the run moves, so the item would not "
                                          "end where it was shown. It is still at \"%1\".")
                               .arg(path(QStringLiteral("x.txt")));
    ASSERT_EQ(delegate->questions.size(), 1u);
    EXPECT_EQ(delegate->questions[0].informativeText.toStdString(),
        (reason + QStringLiteral("\nError Code: 20 (a folder on the new path is not the one shown)\n\nWould you like to continue renaming the next files?"))
            .toStdString());
    EXPECT_TRUE(exists(QStringLiteral("x.txt")));
    EXPECT_EQ(entries(QStringLiteral("e")).join(QLatin1Char(' ')).toStdString(), "i.txt");
    const QList<File> rows = fileDataSource->getAllFiles();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(errorsOf(rows[0]), reason.toStdString());
}

// NTFS mounted with ignore_case folds letters by the disk's own table, which
// knows pairs the engine's does not ("Ꙁ" is "ꙁ" there): a file sent into
// "Ꙁ" while the folder "ꙁ" is renamed would end inside the renamed folder.
// The preview refuses it, naming both, and the run leaves it in place.
TEST_F(LinkedFolderTest, ANewPathThroughAFoldOnlyTheDiskKnowsIsRefusedOnARealNtfsImage)
{
    const QString mount = root.path() + QStringLiteral("/ntfs");
    NtfsFoldingImage ntfs(root.path() + QStringLiteral("/ntfs.img"), mount);
    if (!ntfs.why.isEmpty())
        GTEST_SKIP() << ntfs.why.toStdString();
    ASSERT_TRUE(ntfs.isMounted()) << ntfs.failure.toStdString();
    store->setValue(PreferenceKey::customDirectories.rawValue, QJsonArray { mount });
    const QString small = QStringLiteral("\uA641"); // ꙁ
    const QString capital = QStringLiteral("\uA640"); // Ꙁ
    ASSERT_TRUE(QDir().mkpath(mount + QLatin1Char('/') + small));
    QFile inside(mount + QLatin1Char('/') + small + QStringLiteral("/i.txt"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    QFile moved(mount + QStringLiteral("/x.txt"));
    ASSERT_TRUE(moved.open(QIODevice::WriteOnly));
    moved.close();
    // The disk folds the pair, or the test shows nothing.
    ASSERT_TRUE(QFileInfo(mount + QLatin1Char('/') + capital).isDir());

    QList<File> files { File(QUrl::fromLocalFile(mount + QStringLiteral("/x.txt")), false),
        File(QUrl::fromLocalFile(mount + QLatin1Char('/') + small), false) };
    files[0].transformed.setTransformedFullPath(mount + QLatin1Char('/') + capital + QStringLiteral("/a.txt"));
    files[1].transformed.transformedPath = mount + QStringLiteral("/n");
    preview(files);
    EXPECT_EQ(errorsOf(files[0]), reasonFor(capital, small).toStdString());
    EXPECT_EQ(errorsOf(files[1]), std::string());

    const RenameContext context = run(files);
    EXPECT_EQ(context.status, RenameContext::Status::done);
    EXPECT_EQ(context.totalErrors, 0);
    EXPECT_TRUE(QFile::exists(mount + QStringLiteral("/x.txt")));
    EXPECT_EQ(QDir(mount + QStringLiteral("/n")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString(), "i.txt");
}

namespace {

// Two or more rows whose new paths reach one folder that is there under
// names of different text (links, a folder inside a link, or a link and the
// folder's own path); the folder itself stays. `clashes` are the rows (by
// source) whose name an earlier row takes there: with counters on each gets
// the next counter, else the preview refuses it as it does two rows into one
// folder by text.
struct OneFolderCase {
    const char* name;
    QStringList files;
    QList<Link> links;
    QList<std::pair<QString, QString>> rows;
    QStringList clashes;
};

} // namespace

// Where two new paths go into one folder through different names, the
// preview gives the later one the counter (or refuses it) as it would in one
// folder, and the run ends as shown: every file where its row said, none with
// a counter the preview did not show, and the run counts what the preview did.
TEST_F(LinkedFolderTest, NewPathsIntoOneFolderThroughTwoNamesClashInThePreview)
{
    const QStringList folders { QStringLiteral("K/g.x/s"), QStringLiteral("gg") };
    const QList<Link> twoLinks { { QStringLiteral("l1"), QStringLiteral("K/g.x") }, { QStringLiteral("l2"), QStringLiteral("K/g.x") } };
    const QList<OneFolderCase> cases {
        { "two links to one folder", { "gg/ab c.txt.gz", "K/ab c.txt.gz" }, twoLinks,
            { { "gg/ab c.txt.gz", "l2/Ab C.Txt.gz" }, { "K/ab c.txt.gz", "l1/Ab C.Txt.gz" } }, { "K/ab c.txt.gz" } },
        { "a link and the folder's path", { "a.txt", "b.txt" }, twoLinks, { { "a.txt", "l1/x.txt" }, { "b.txt", "K/g.x/x.txt" } }, { "b.txt" } },
        { "the folder's path and a link", { "a.txt", "b.txt" }, twoLinks, { { "b.txt", "K/g.x/x.txt" }, { "a.txt", "l1/x.txt" } }, { "a.txt" } },
        { "three names, two counters", { "a.txt", "b.txt", "c.txt" }, twoLinks,
            { { "a.txt", "l1/x.txt" }, { "b.txt", "K/g.x/x.txt" }, { "c.txt", "l2/x.txt" } }, { "b.txt", "c.txt" } },
        { "a new folder below each link", { "a.txt", "b.txt" }, twoLinks, { { "a.txt", "l1/n/x.txt" }, { "b.txt", "l2/n/x.txt" } }, { "b.txt" } },
        { "a link inside another folder", { "a.txt", "b.txt" }, { { QStringLiteral("gg/l"), QStringLiteral("../K/g.x") }, twoLinks[0] },
            { { "a.txt", "gg/l/x.txt" }, { "b.txt", "l1/x.txt" } }, { "b.txt" } },
        { "a link to a link", { "a.txt", "b.txt" }, { twoLinks[0], { QStringLiteral("l3"), QStringLiteral("l1") } },
            { { "a.txt", "l3/x.txt" }, { "b.txt", "K/g.x/x.txt" } }, { "b.txt" } },
        { "a folder and a file", { "a.txt", "f/k.txt" }, twoLinks, { { "f", "l2/y" }, { "a.txt", "l1/y" } }, { "a.txt" } },
        { "a file and a folder", { "a.txt", "f/k.txt" }, twoLinks, { { "a.txt", "l1/y" }, { "f", "K/g.x/y" } }, { "f" } },
        { "a folder inside a link and by its path", { "a.txt", "b.txt" }, twoLinks, { { "a.txt", "l1/s/x.txt" }, { "b.txt", "K/g.x/s/x.txt" } },
            { "b.txt" } },
        { "a folder inside two links", { "a.txt", "b.txt" }, twoLinks, { { "a.txt", "l1/s/x.txt" }, { "b.txt", "l2/s/x.txt" } }, { "b.txt" } },
        { "a new folder inside a folder inside a link", { "a.txt", "b.txt" }, twoLinks,
            { { "a.txt", "K/g.x/s/n/x.txt" }, { "b.txt", "l2/s/n/x.txt" } }, { "b.txt" } },
        { "links to two folders", { "a.txt", "b.txt" }, { twoLinks[0], { QStringLiteral("l2"), QStringLiteral("gg") } },
            { { "a.txt", "l1/x.txt" }, { "b.txt", "l2/x.txt" } }, {} },
    };
    for (const bool autoResolve : { true, false }) {
        setPreference(PreferenceKey::autoResolveDuplicates, autoResolve);
        for (const OneFolderCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (autoResolve ? ", counters on" : ", counters off"));
            QDir(root.path()).removeRecursively();
            QDir().mkpath(root.path());
            makeTree({ c.name, folders, c.files, c.links, {}, {}, {}, {}, {} });
            QList<File> files = rowsOf(c.rows);
            preview(files);
            const FileValidationResult counted = FileValidationUtil::countFiles(files);
            int counter = 1;
            for (qsizetype i = 0; i < files.size(); ++i) {
                const File& file = files[i];
                const bool clashes = c.clashes.contains(c.rows[i].first);
                const QString suffix = clashes && autoResolve ? QStringLiteral(" %1").arg(++counter) : QString();
                EXPECT_EQ(file.transformed.uniqueSuffix.toStdString(), suffix.toStdString()) << c.rows[i].first.toStdString();
                EXPECT_EQ(errorsOf(file), clashes && !autoResolve ? FileValidationUtil::Message::notUnique.toStdString() : std::string())
                    << c.rows[i].first.toStdString();
            }
            const RenameContext context = run(files);
            EXPECT_EQ(context.status, RenameContext::Status::done);
            EXPECT_EQ(context.totalErrors, 0);
            EXPECT_EQ(context.totalSuccess, counted.renameCount);
            expectEndsAsShown(files, context);
            // Every file is there once: where it went, or where it stayed.
            QStringList kept;
            for (const QString& item : tree()) {
                const QString full = path(item);
                if (QFileInfo(full).isFile() && !QFileInfo(full).isSymLink())
                    kept << QString::fromUtf8(content(item));
            }
            kept.sort();
            QStringList listed = c.files;
            listed.sort();
            EXPECT_EQ(kept.join(QLatin1Char(' ')).toStdString(), listed.join(QLatin1Char(' ')).toStdString());
        }
    }
}

// A row listed through the link that was to leave its place and stays after
// all, as its own name meets another in the folder: the row that counted on
// that place, by the same text, looks again (and, without counters, stays).
TEST_F(LinkedFolderTest, ARowThroughALinkThatStaysMakesTheRowThatCountedOnItsPlaceLookAgain)
{
    for (const bool autoResolve : { true, false }) {
        SCOPED_TRACE(autoResolve ? "counters on" : "counters off");
        setPreference(PreferenceKey::autoResolveDuplicates, autoResolve);
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path());
        makeTree({ "", { "K/g.x" }, { "K/g.x/x.txt", "a.txt", "c.txt" }, { { QStringLiteral("l1"), QStringLiteral("K/g.x") } }, {}, {}, {}, {}, {} });
        // a goes where x leaves; x then meets c's name under the folder's own path.
        QList<File> files = rowsOf({ { "a.txt", "l1/x.txt" }, { "c.txt", "K/g.x/z.txt" }, { "l1/x.txt", "l1/z.txt" } });
        preview(files);
        const FileValidationResult counted = FileValidationUtil::countFiles(files);
        EXPECT_EQ(errorsOf(files[0]), autoResolve ? std::string() : FileValidationUtil::Message::notUnique.toStdString());
        EXPECT_EQ(errorsOf(files[1]), std::string());
        EXPECT_EQ(errorsOf(files[2]), autoResolve ? std::string() : FileValidationUtil::Message::notUnique.toStdString());
        EXPECT_EQ(files[2].transformed.uniqueSuffix.toStdString(), autoResolve ? " 2" : "");
        const RenameContext context = run(files);
        EXPECT_EQ(context.status, RenameContext::Status::done);
        EXPECT_EQ(context.totalErrors, 0);
        EXPECT_EQ(context.totalSuccess, counted.renameCount);
        expectEndsAsShown(files, context);
        EXPECT_EQ(entries(QStringLiteral("K/g.x")).join(QLatin1Char('|')).toStdString(), autoResolve ? "x.txt|z 2.txt|z.txt" : "x.txt|z.txt");
        EXPECT_EQ(content(QStringLiteral("K/g.x/x.txt")).toStdString(), autoResolve ? "a.txt" : "K/g.x/x.txt");
    }
}

// On a card, a new folder that rows make in one card folder, through a link to
// it and by its own path, or through two links, in two spellings of case: one
// folder, made and shown as the first row spells it, in either list order.
TEST_F(LinkedFolderTest, ANewFolderMadeInOneFolderThroughALinkAndByItsPathIsOneFolderWhereItFoldsCaseOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    // The first row's folder "New", the second's "NEW".
    const QList<std::pair<const char*, std::pair<QString, QString>>> cases {
        { "a link, then the folder's path", { "l1-%1/New/x.txt", "card/%1/g/NEW/y.txt" } },
        { "the folder's path, then a link", { "card/%1/g/New/x.txt", "l1-%1/NEW/y.txt" } },
        { "two links", { "l1-%1/New/x.txt", "l2-%1/NEW/y.txt" } },
    };
    int round = 0;
    for (const auto& [name, targets] : cases) {
        SCOPED_TRACE(name);
        const QString base = QString::number(++round);
        mkdir(QStringLiteral("card/%1/g").arg(base));
        for (const QString& link : { QStringLiteral("l1-%1"), QStringLiteral("l2-%1") })
            ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("card/%1/g").arg(base))).constData(),
                          QFile::encodeName(path(link.arg(base))).constData()),
                0);
        QList<File> files;
        for (const QString& source : { QStringLiteral("card/%1/x.txt"), QStringLiteral("card/%1/y.txt") }) {
            touch(source.arg(base), source.arg(base).toUtf8());
            files << fileTo(source.arg(base), (files.isEmpty() ? targets.first : targets.second).arg(base));
        }
        preview(files);
        EXPECT_EQ(files[0].transformed.transformedFullPath(), path(targets.first.arg(base)));
        QString second = targets.second.arg(base);
        second.replace(QStringLiteral("/NEW/"), QStringLiteral("/New/"));
        EXPECT_EQ(files[1].transformed.transformedFullPath(), path(second));
        const RenameContext context = run(files);
        EXPECT_EQ(context.status, RenameContext::Status::done);
        EXPECT_EQ(context.totalErrors, 0);
        EXPECT_EQ(context.totalSuccess, 2);
        expectEndsAsShown(files, context);
        EXPECT_EQ(entries(QStringLiteral("card/%1/g").arg(base)).join(QLatin1Char('|')).toStdString(), "New");
        EXPECT_EQ(entries(QStringLiteral("card/%1/g/New").arg(base)).join(QLatin1Char('|')).toStdString(), "x.txt|y.txt");
    }
}

// The same where the folder folds case (a card): the two names of the file
// are two spellings of one, through two links or a link and the folder's
// own path spelled otherwise.
TEST_F(LinkedFolderTest, NewPathsIntoOneFolderThroughTwoNamesClashWhereItFoldsCaseOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    const QList<std::pair<const char*, QList<std::pair<QString, QString>>>> cases {
        { "two links", { { "card/%1/a.txt", "l1-%1/X.txt" }, { "card/%1/b.txt", "l2-%1/x.txt" } } },
        { "a link and the folder spelled otherwise", { { "card/%1/a.txt", "l1-%1/x.txt" }, { "card/%1/b.txt", "card/%1/G/X.TXT" } } },
        { "the folder spelled otherwise and a link", { { "card/%1/b.txt", "card/%1/G/X.TXT" }, { "card/%1/a.txt", "l1-%1/x.txt" } } },
    };
    int round = 0;
    for (const bool autoResolve : { true, false }) {
        setPreference(PreferenceKey::autoResolveDuplicates, autoResolve);
        for (const auto& [name, rows] : cases) {
            SCOPED_TRACE(std::string(name) + (autoResolve ? ", counters on" : ", counters off"));
            const QString base = QString::number(++round);
            mkdir(QStringLiteral("card/%1/g").arg(base));
            for (const QString& link : { QStringLiteral("l1-%1"), QStringLiteral("l2-%1") })
                ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("card/%1/g").arg(base))).constData(),
                              QFile::encodeName(path(link.arg(base))).constData()),
                    0);
            QList<File> files;
            for (const auto& [source, target] : rows) {
                touch(source.arg(base), source.arg(base).toUtf8());
                files << fileTo(source.arg(base), target.arg(base));
            }
            preview(files);
            EXPECT_EQ(errorsOf(files[0]) + files[0].transformed.uniqueSuffix.toStdString(), "");
            EXPECT_EQ(files[1].transformed.uniqueSuffix.toStdString(), autoResolve ? " 2" : "");
            EXPECT_EQ(errorsOf(files[1]), autoResolve ? std::string() : FileValidationUtil::Message::notUnique.toStdString());
            const FileValidationResult counted = FileValidationUtil::countFiles(files);
            const RenameContext context = run(files);
            EXPECT_EQ(context.status, RenameContext::Status::done);
            EXPECT_EQ(context.totalErrors, 0);
            EXPECT_EQ(context.totalSuccess, counted.renameCount);
            expectEndsAsShown(files, context);
            // The folder holds each name as its row showed it; a refused file stayed.
            QStringList shown;
            for (const File& file : std::as_const(files)) {
                if (file.validation.errors.isEmpty())
                    shown << String::lastPathComponent(file.transformed.transformedFullPath());
            }
            shown.sort(Qt::CaseInsensitive);
            QStringList inside = entries(QStringLiteral("card/%1/g").arg(base));
            inside.sort(Qt::CaseInsensitive);
            EXPECT_EQ(inside.join(QLatin1Char('|')).toStdString(), shown.join(QLatin1Char('|')).toStdString());
            if (!autoResolve)
                EXPECT_TRUE(exists(rows[1].first.arg(base)));
        }
    }
}

namespace {

// A folder of a card that a link beside the card spells in another case. In
// the rows, "C/" is the case's folder on the card and "L/" its folder of
// links beside the card; each link leads to "C/" and its `to`.
struct CardLinkCase {
    const char* name;
    QStringList folders;
    QStringList files;
    QList<Link> links;
    QList<std::pair<QString, QString>> rows;
    // By source: the reason the preview gives, "%1" standing for the path listed before.
    QHash<QString, QString> refused;
    QString listedBefore;
    // What the case's folder on the card holds afterwards.
    QStringList endsAt;
    // A folder moves: fusefat fails every folder rename of its own.
    bool movesAFolder = false;
};

QString listedBeforeByAnotherPath()
{
    return QStringLiteral("Not renamed: this item is listed before as \"%1\", by another path to its folder (through a link or another "
                          "mount), and only that row may move it.");
}

} // namespace

class CardLinkTest : public LinkedFolderTest {
protected:
    // Each case on the card at `card` (relative to the root): the preview
    // refuses what it must, and the run puts every other file where its
    // row shows it, with what it held, without a failed row.
    void expectOneFolderWhateverTheLinkSpells(const QString& card, bool foldersMayMove, const std::function<void()>& dateInThePast = {})
    {
        const QString links = QStringLiteral("links");
        const QList<CardLinkCase> cases {
            { "a swap beside a link in another case", { "D" }, { "D/x.txt", "D/y.txt" }, { { "l", "d" } },
                { { "C/D/x.txt", "C/D/y.txt" }, { "C/D/y.txt", "C/D/x.txt" }, { "L/l/x.txt", "L/l/q.txt" } },
                { { "L/l/x.txt", listedBeforeByAnotherPath() } }, "C/D/x.txt", { "D", "D/x 2.txt", "D/y.txt" } },
            { "a swap through two links in two cases", { "D" }, { "D/x.txt", "D/y.txt" }, { { "l1", "D" }, { "l2", "d" } },
                { { "L/l1/x.txt", "L/l1/y.txt" }, { "L/l1/y.txt", "L/l1/x.txt" }, { "L/l2/x.txt", "L/l2/q.txt" } },
                { { "L/l2/x.txt", listedBeforeByAnotherPath() } }, "L/l1/x.txt", { "D", "D/x 2.txt", "D/y.txt" } },
            { "one file by a link and by its path in another case", { "D" }, { "D/x.txt" }, { { "l", "D" } },
                { { "L/l/x.txt", "L/l/p.txt" }, { "C/d/x.txt", "C/d/q.txt" } }, { { "C/d/x.txt", listedBeforeByAnotherPath() } }, "L/l/x.txt",
                { "D", "D/p.txt" } },
            { "one file by its path in another case and by a link", { "D" }, { "D/x.txt" }, { { "l", "D" } },
                { { "C/d/x.txt", "C/d/q.txt" }, { "L/l/x.txt", "L/l/p.txt" } }, { { "L/l/x.txt", listedBeforeByAnotherPath() } }, "C/d/x.txt",
                { "D", "D/q.txt" } },
            { "a folder a link in another case leads into is emptied", { "D" }, { "D/a.txt", "x.txt" }, { { "l", "d" } },
                { { "C/D/a.txt", "C/a.txt" }, { "C/x.txt", "L/l/x.txt" } }, {}, {}, { "D", "D/x.txt", "a.txt" } },
            { "a new path through a link in another case into a folder that moves", { "D" }, { "x.txt" }, { { "l", "d" } },
                { { "C/x.txt", "L/l/x.txt" }, { "C/D", "C/E" } }, { { "C/x.txt", reasonFor(QStringLiteral("l"), QStringLiteral("D")) } }, {},
                { "E", "x.txt" }, true },
            { "a new path through a link in the same case into a folder that moves", { "D" }, { "x.txt" }, { { "l", "D" } },
                { { "C/x.txt", "L/l/x.txt" }, { "C/D", "C/E" } }, { { "C/x.txt", reasonFor(QStringLiteral("l"), QStringLiteral("D")) } }, {},
                { "E", "x.txt" }, true },
        };
        int round = 0;
        for (const CardLinkCase& c : cases) {
            if (c.movesAFolder && !foldersMayMove)
                continue;
            SCOPED_TRACE(c.name);
            const QString base = QStringLiteral("%1/%2").arg(card).arg(++round);
            const QString beside = QStringLiteral("%1/%2").arg(links).arg(round);
            const auto at = [&](const QString& row) {
                return (row.startsWith(QLatin1String("C/")) ? base : beside) + row.mid(1);
            };
            mkdir(base);
            mkdir(beside);
            for (const QString& folder : c.folders)
                mkdir(base + QLatin1Char('/') + folder);
            for (const QString& file : c.files) {
                touch(base + QLatin1Char('/') + file, file.toUtf8());
                if (!dateInThePast)
                    dateLongAgo(base + QLatin1Char('/') + file);
            }
            if (dateInThePast)
                dateInThePast();
            for (const Link& link : c.links) {
                ASSERT_EQ(::symlink(QFile::encodeName(path(base + QLatin1Char('/') + link.to)).constData(),
                              QFile::encodeName(path(beside + QLatin1Char('/') + link.at)).constData()),
                    0);
            }
            QList<File> files;
            QHash<QUuid, QByteArray> held;
            for (const auto& [source, target] : c.rows) {
                files << fileTo(at(source), at(target));
                held.insert(files.last().source.id, content(at(source)));
            }
            preview(files);
            for (qsizetype i = 0; i < files.size(); ++i) {
                const QString& source = c.rows[i].first;
                QString reason = c.refused.value(source);
                if (!reason.isEmpty() && !c.listedBefore.isEmpty())
                    reason = reason.arg(path(at(c.listedBefore)));
                EXPECT_EQ(errorsOf(files[i]), reason.toStdString()) << source.toStdString();
            }
            const FileValidationResult counted = FileValidationUtil::countFiles(files);
            const RenameContext context = run(files);
            EXPECT_EQ(context.status, RenameContext::Status::done);
            EXPECT_EQ(context.totalErrors, 0);
            EXPECT_EQ(context.totalSuccess, counted.renameCount);
            for (const File& done : context.files) {
                const auto row = std::find_if(files.cbegin(), files.cend(), [&](const File& file) { return file.source.id == done.source.id; });
                ASSERT_NE(row, files.cend());
                EXPECT_EQ(done.source.fileInfo->fullPath.toStdString(), row->transformed.transformedFullPath().toStdString());
                if (!done.isDirectory())
                    EXPECT_EQ(content(done.source.fileInfo->fullPath.mid(root.path().size() + 1)), held.value(done.source.id))
                        << done.source.fileInfo->fullPath.toStdString();
            }
            QStringList endsAt;
            for (const QString& item : c.endsAt)
                endsAt << base + QLatin1Char('/') + item;
            EXPECT_EQ(tree(base).join(QLatin1Char(' ')).toStdString(), endsAt.join(QLatin1Char(' ')).toStdString());
        }
    }
};

// A card's folder is one folder whatever case a link spells it in: the
// FUSE program gives each spelling an inode of its own.
TEST_F(CardLinkTest, AFolderALinkSpellsInAnotherCaseIsOneFolderOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    expectOneFolderWhateverTheLinkSpells(QStringLiteral("card"), true);
}

TEST_F(CardLinkTest, AFolderALinkSpellsInAnotherCaseIsOneFolderOnBindfsOverARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    BindfsMount shown(path(QStringLiteral("card")), path(QStringLiteral("shown")));
    ASSERT_TRUE(shown.failure.isEmpty()) << "the machine has bindfs, yet " << shown.failure.toStdString();
    if (!shown.isMounted())
        GTEST_SKIP() << "the card could not be shown through bindfs: " << shown.why.toStdString();
    expectOneFolderWhateverTheLinkSpells(QStringLiteral("shown"), true);
}

TEST_F(CardLinkTest, AFolderALinkSpellsInAnotherCaseIsOneFolderOnARealFatImageThroughFusefat)
{
    FatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what a FAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no FAT image could be mounted through fusefat: " << image.why.toStdString();
    expectOneFolderWhateverTheLinkSpells(QStringLiteral("card"), false, [&] { ASSERT_EQ(image.dateInThePast().toStdString(), ""); });
}

// After the preview, a link on a new path is pointed, in another case, to
// where a card folder of the run arrives: the run finds it the folder it
// moved, and the file stays.
TEST_F(CardLinkTest, ALinkPointedAfterThePreviewToWhereACardFolderArrivesIsCheckedBeforeTheMoveOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    touch(QStringLiteral("card/D/i.txt"));
    touch(QStringLiteral("card/x.txt"));
    touch(QStringLiteral("card/y.txt"));
    mkdir(QStringLiteral("card/T"));
    mkdir(QStringLiteral("card/U"));
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("card/T"))).constData(), QFile::encodeName(path(QStringLiteral("t"))).constData()), 0);
    // y's move into another folder is checked before the card folder moves.
    QList<File> files = rowsOf({ { QStringLiteral("card/y.txt"), QStringLiteral("card/U/y.txt") }, { QStringLiteral("card/D"), QStringLiteral("card/E") },
        { QStringLiteral("card/x.txt"), QStringLiteral("t/x.txt") } });
    preview(files);
    for (const File& file : std::as_const(files))
        ASSERT_TRUE(file.validation.errors.isEmpty()) << errorsOf(file);
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("t"))));
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("card/e"))).constData(), QFile::encodeName(path(QStringLiteral("t"))).constData()), 0);

    const RenameContext context = TransformationUtil::renameFiles(RenameContext::make(files));

    ASSERT_EQ(context.status, RenameContext::Status::error);
    const File& failed = context.files[context.errorDetails->fileIndex];
    EXPECT_EQ(failed.source.fileInfo->fullPath, path(QStringLiteral("card/x.txt")));
    EXPECT_EQ(errorsOf(failed),
        QStringLiteral("Not renamed: on disk \"t\" now leads into the folder \"E\", which the run moves, so the item would not end where it was "
                       "shown. It is still at \"%1\".")
            .arg(path(QStringLiteral("card/x.txt")))
            .toStdString());
    EXPECT_TRUE(exists(QStringLiteral("card/x.txt")));
    EXPECT_TRUE(exists(QStringLiteral("card/U/y.txt")));
    EXPECT_EQ(entries(QStringLiteral("card/E")).join(QLatin1Char(' ')).toStdString(), "i.txt");
}
