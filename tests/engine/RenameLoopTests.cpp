// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineTestSupport.h"
#include "engine/FileValidationUtil.h"
#include "engine/MovedRecordWriter.h"
#include "engine/RenameError.h"
#include "engine/TransformationUtil.h"

#include <QDirIterator>

#include <algorithm>

#include <cerrno>

using Status = RenameContext::Status;


// Fixture on EngineTest that turns (source, target) pairs, given relative to the root, into File
// records, and finds a row of a run's result by its source id.
class RenameLoopTest : public EngineTest {
protected:
    // Creates each source holding its own name and lists it with its target.
    QList<File> listed(const QList<std::pair<QString, QString>>& moves)
    {
        // An unlisted file "keep" is created in the root on every call, so it stands beside every
        // listing; later checks of the root's entries expect it among the survivors.
        touch(QStringLiteral("keep"));
        QList<File> files;
        for (const auto& [from, to] : moves) {
            // A source that already exists, such as a folder made by touching a file inside it, is
            // kept as it is. Any other source is created holding its own relative path, so
            // content(target) == source proves which file landed where.
            if (!exists(from))
                touch(from, from.toUtf8());
            // Rows keep the order of `moves`, which is the list order the rename run sees.
            files << fileTo(from, to);
        }
        return files;
    }
    // The result's rows can stand in another order than the list passed in, so a row is matched by
    // source.id, which the run carries over. Answers nullptr when no row has that id; most callers
    // check this before dereferencing.
    const File* fileFrom(const RenameContext& context, const QList<File>& original, int index)
    {
        for (const File& file : context.files)
            if (file.source.id == original[index].source.id)
                return &file;
        return nullptr;
    }
};

TEST_F(RenameLoopTest, SwapsChainsAndCyclesEndAsPreviewed)
{
    // One scenario: a label for failure messages and moves relative to the case folder.
    struct Case {
        const char* label;
        QList<std::pair<QString, QString>> moves;
    };
    // Chains end on a free name. The swap and the cycle of three need one file to step aside while
    // its target is still taken. "chain in reverse order" lists the move into the freed name
    // first.
    const Case cases[] = {
        { "swap", { { "a", "b" }, { "b", "a" } } },
        { "chain in list order", { { "a", "b" }, { "b", "c" } } },
        { "chain in reverse order", { { "b", "c" }, { "a", "b" } } },
        { "cycle of three", { { "a", "b" }, { "b", "c" }, { "c", "a" } } },
        { "swap across folders", { { "x/a", "y/b" }, { "y/b", "x/a" } } },
        { "swap with extensions", { { "one.txt", "two.txt" }, { "two.txt", "one.txt" }, { "three.txt", "four.txt" } } },
    };
    // Each case runs in a fresh temporary folder under the root, removed when `caseDir` leaves
    // scope, so no case sees another's files.
    for (const Case& c : cases) {
        QTemporaryDir caseDir(path(QStringLiteral("case-XXXXXX")));
        // The helpers take paths relative to the root, so only the folder's own name is kept.
        // Example: root/case-ab12cd gives "case-ab12cd/".
        const QString base = QFileInfo(caseDir.path()).fileName() + QLatin1Char('/');
        QList<std::pair<QString, QString>> moves;
        for (const auto& [from, to] : c.moves)
            moves << std::pair { base + from, base + to };
        const QList<File> files = listed(moves);

        const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));
        EXPECT_EQ(result.status, Status::done) << c.label;
        // Every listed move is counted once as a success, whatever the shape of the case.
        EXPECT_EQ(result.totalSuccess, c.moves.size()) << c.label;
        EXPECT_EQ(result.totalErrors, 0) << c.label;
        // An empty parkedFiles shows nothing is left waiting under a temporary name once the run
        // is done.
        EXPECT_TRUE(result.parkedFiles.isEmpty()) << c.label;
        for (int i = 0; i < files.size(); ++i) {
            const auto& [from, to] = moves[i];
            // Each target must hold the path its source was created with. In the swap, "b" ends
            // holding ".../a".
            EXPECT_EQ(content(to), from.toUtf8()) << c.label << ": " << to.toStdString();
            const File* record = fileFrom(result, files, i);
            ASSERT_NE(record, nullptr);
            // The row now describes the file at its target, so a later run starts from where the
            // file is.
            EXPECT_EQ(record->source.fileInfo->fullPath, path(to)) << c.label;
        }
        QStringList left;
        // The walk covers subfolders and hidden entries, so a temporary name left in "y" by the
        // cross-folder swap would be seen too.
        QDirIterator it(caseDir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            left << it.next();
        // No path may still carry ".bf-rename", the marker these checks take as a left-over
        // temporary name.
        EXPECT_EQ(left.filter(QStringLiteral(".bf-rename")), QStringList()) << c.label;
    }
}

TEST_F(RenameLoopTest, AFolderAndFilesInsideItBothChange)
{
    touch(QStringLiteral("D/f.txt"), "f");
    touch(QStringLiteral("D/h.txt"), "h");
    touch(QStringLiteral("D/k.txt"), "k");
    // The child is listed before its folder; both carry the folder's new name.
    // k.txt changes only with its folder: the folder's move is its rename.
    QList<File> files = listed({ { "D/f.txt", "E/g.txt" }, { "D", "E" }, { "D/h.txt", "D/h.txt" }, { "D/k.txt", "E/k.txt" } });
    // Four rows, listed with a child ahead of its folder.
    const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));
    EXPECT_EQ(result.status, Status::done);
    // h.txt's target equals its source, so three rows are counted. k.txt is counted though its
    // only change comes from its folder's move.
    EXPECT_EQ(result.totalSuccess, 3) << "the carried file counts once";
    EXPECT_EQ(content(QStringLiteral("E/g.txt")), QByteArray("f"));
    EXPECT_EQ(content(QStringLiteral("E/h.txt")), QByteArray("h")) << "an unchanged file travels with its folder";
    EXPECT_EQ(content(QStringLiteral("E/k.txt")), QByteArray("k"));
    EXPECT_FALSE(exists(QStringLiteral("D")));
    // "E 2" is the counted name the run would give if "E" were found taken, for instance by a
    // folder made for g.txt before D arrived.
    EXPECT_FALSE(exists(QStringLiteral("E 2")));
    // Row 2 (h.txt) was not renamed, yet its path must be rewritten to the folder's new name.
    EXPECT_EQ(fileFrom(result, files, 2)->source.fileInfo->fullPath, path(QStringLiteral("E/h.txt"))) << "its record follows";
    EXPECT_EQ(fileFrom(result, files, 3)->source.fileInfo->fullPath, path(QStringLiteral("E/k.txt")));
}

// Every record inside a moved folder follows it, however deep, moved or not,
// through moves of folders inside folders; so do the folders the run made.
TEST_F(RenameLoopTest, RecordsFollowNestedFolderMoves)
{
    touch(QStringLiteral("D/S/f.txt"), "f");
    touch(QStringLiteral("D/S/g.txt"), "g");
    touch(QStringLiteral("D/a"), "a");
    touch(QStringLiteral("D/S/U/k"), "k");
    // Rows run from the deepest item to the top folder. "D/S/f.txt" does not change. "D/a" needs
    // the folder E/N, which nothing listed provides, so the run has to make it.
    QList<File> files = listed({ { "D/S/f.txt", "D/S/f.txt" }, { "D/S/g.txt", "E/T/h.txt" }, { "D/a", "E/N/a" },
        { "D/S/U/k", "E/T/U/k" }, { "D/S/U", "E/T/U" }, { "D/S", "E/T" }, { "D", "E" } });
    const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));
    EXPECT_EQ(result.status, Status::done);
    // Expected paths in row order: the unchanged f.txt follows D/S to E/T.
    const QStringList expected { "E/T/f.txt", "E/T/h.txt", "E/N/a", "E/T/U/k", "E/T/U", "E/T", "E" };
    for (qsizetype i = 0; i < files.size(); ++i) {
        const File* record = fileFrom(result, files, static_cast<int>(i));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->source.fileInfo->fullPath, path(expected[i])) << i;
        EXPECT_TRUE(exists(expected[i])) << expected[i].toStdString();
    }
    EXPECT_EQ(content(QStringLiteral("E/T/h.txt")), QByteArray("g"));
    EXPECT_FALSE(exists(QStringLiteral("D")));
    // createdFolders holds absolute paths. Cutting the root and its slash gives the relative path
    // exists() takes. Example: root "/r" and "/r/E/N" give "E/N".
    for (const QString& folder : result.createdFolders)
        EXPECT_TRUE(exists(folder.mid(root.path().size() + 1))) << "a made folder is known where it is: " << folder.toStdString();
}

// A folder goes before the files inside it, however deep, even when they are
// listed first and keep its old name in their targets: each lands where the
// preview showed it, not carried off with the folder.
TEST_F(RenameLoopTest, AFolderMovesBeforeTheFilesInsideIt)
{
    // One scenario: a file inside D whose target keeps D's old name, and how deep it sits.
    struct Case {
        const char* label;
        QString source;
        QString target;
    };
    const Case cases[] = {
        { "in the folder", "D/f.txt", "D/g.txt" },
        { "two folders down", "D/s/t/f.txt", "D/s/t/g.txt" },
    };
    for (const Case& c : cases) {
        QTemporaryDir caseDir(path(QStringLiteral("case-XXXXXX")));
        const QString base = QFileInfo(caseDir.path()).fileName() + QLatin1Char('/');
        // touch makes the folders on the way too, so listed() finds D already there and does not
        // overwrite it.
        touch(base + c.source, "f");
        // The file is listed before the folder it lives in.
        const QList<File> files = listed({ { base + c.source, base + c.target }, { base + "D", base + "E" } });
        const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));
        EXPECT_EQ(result.status, Status::done) << c.label;
        EXPECT_EQ(result.totalSuccess, 2) << c.label;
        // The file lands under the name D, which must therefore exist again after D itself moved
        // to E.
        EXPECT_EQ(content(base + c.target), QByteArray("f")) << c.label;
        EXPECT_TRUE(exists(base + "E")) << c.label;
        // The record of row 0 points at the file's new place, not at a path inside E.
        EXPECT_EQ(fileFrom(result, files, 0)->source.fileInfo->fullPath, path(base + c.target)) << c.label;
    }
}

// A file that goes into a folder still to be made, where a listed file stands
// that leaves: that file moves first, whichever comes first in the list.
TEST_F(RenameLoopTest, AFileLeavesThePlaceOfAFolderStillToBeMadeFirst)
{
    touch(QStringLiteral("L/x.txt"), "x");
    touch(QStringLiteral("L/a"), "a");
    // x.txt needs a folder named L/a, but L/a is a listed file that leaves for L/b. The file row
    // comes first in the list.
    const QList<File> files = listed({ { "L/x.txt", "L/a/x.txt" }, { "L/a", "L/b" } });
    const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));
    EXPECT_EQ(result.status, Status::done);
    EXPECT_EQ(result.totalSuccess, 2);
    EXPECT_EQ(content(QStringLiteral("L/a/x.txt")), QByteArray("x"));
    // L/b holds L/a's old content, so the file was moved out of the way rather than replaced by
    // the new folder.
    EXPECT_EQ(content(QStringLiteral("L/b")), QByteArray("a"));
}

// A file that goes into a folder inside an arriving folder, where the arriving
// folder carries a folder of that name that leaves: the carried folder leaves
// first, so the file lands in a folder of its own and is not carried off with
// the leaving one. In every list order.
TEST_F(RenameLoopTest, AFileWaitsForTheFoldersLeavingAnArrivingFolder)
{
    // Folder "a" arrives at "c" carrying "b". "a/b" itself leaves for "a/d", under a's old name.
    // x.txt must end in a new "c/b", not in the old b.
    const QList<std::pair<QString, QString>> rows { { "a", "c" }, { "a/b", "a/d" }, { "x.txt", "c/b/x.txt" } };
    // Starting sorted lets std::next_permutation visit all six list orders before it returns
    // false.
    QList<int> order { 0, 1, 2 };
    do {
        // The source names in this order, used only as the trace label.
        QStringList listed;
        for (const int row : order)
            listed << rows[row].first;
        const std::string label = listed.join(QStringLiteral(", ")).toStdString();
        SCOPED_TRACE(label);
        QTemporaryDir caseDir(path(QStringLiteral("case-XXXXXX")));
        const QString base = QFileInfo(caseDir.path()).fileName() + QLatin1Char('/');
        touch(base + "a/b/k", "k");
        touch(base + "a/m", "m");
        touch(base + "x.txt", "x");
        // Rows are built directly, not through listed(): contents come from the touches above, and
        // no "keep" file is made.
        QList<File> files;
        for (const int row : order)
            files << fileTo(base + rows[row].first, base + rows[row].second);

        const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));
        EXPECT_EQ(result.status, Status::done);
        EXPECT_EQ(result.totalErrors, 0);
        EXPECT_EQ(content(base + "c/b/x.txt"), QByteArray("x"));
        EXPECT_EQ(content(base + "a/d/k"), QByteArray("k"));
        EXPECT_EQ(content(base + "c/m"), QByteArray("m"));
        // Each folder must hold exactly these entries. Any extra name, such as a second "b" or a
        // parked item, would fail the comparison.
        EXPECT_EQ(entries(base + "c"), QStringList({ "b", "m" }));
        EXPECT_EQ(entries(base + "c/b"), QStringList({ "x.txt" }));
        EXPECT_EQ(entries(base + "a"), QStringList({ "d" }));
        EXPECT_EQ(entries(base + "a/d"), QStringList({ "k" }));
        for (int i = 0; i < files.size(); ++i) {
            const File* record = fileFrom(result, files, i);
            ASSERT_NE(record, nullptr);
            // Row i of the run came from rows[order[i]], so its record must point at that row's
            // target.
            EXPECT_EQ(record->source.fileInfo->fullPath, path(base + rows[order[i]].second));
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// The files still to come are looked up by the paths their records hold when a
// target is first found taken: after their folder moved, those are the new ones.
TEST_F(RenameLoopTest, ASwapInsideAMovedFolderEndsAsPreviewed)
{
    touch(QStringLiteral("D/a"), "a");
    touch(QStringLiteral("D/b"), "b");
    // Both files move into the new name of their folder while swapping names. The folder row is
    // listed last.
    QList<File> files = listed({ { "D/a", "E/b" }, { "D/b", "E/a" }, { "D", "E" } });
    const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));
    EXPECT_EQ(result.status, Status::done);
    EXPECT_EQ(result.totalSuccess, 3);
    EXPECT_EQ(content(QStringLiteral("E/b")), QByteArray("a"));
    EXPECT_EQ(content(QStringLiteral("E/a")), QByteArray("b"));
    EXPECT_FALSE(exists(QStringLiteral("D")));
    EXPECT_EQ(fileFrom(result, files, 0)->source.fileInfo->fullPath, path(QStringLiteral("E/b")));
    EXPECT_EQ(fileFrom(result, files, 1)->source.fileInfo->fullPath, path(QStringLiteral("E/a")));
    // Only the two swapped names may remain inside E.
    const QStringList left = QDir(path(QStringLiteral("E"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, (QStringList { QStringLiteral("a"), QStringLiteral("b") })) << "no parking name is left";
}

TEST_F(RenameLoopTest, ATargetHeldByAForeignFileGetsACounterAndTheRecordKeepsIt)
{
    // An unlisted file already holds the target name.
    touch(QStringLiteral("b"), "foreign");
    QList<File> files = listed({ { "a", "b" } });
    const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));
    EXPECT_EQ(result.totalSuccess, 1);
    // The foreign file is left untouched.
    EXPECT_EQ(content(QStringLiteral("b")), QByteArray("foreign"));
    // The moved file got " 2" added to its name, and its record carries that name.
    EXPECT_EQ(result.files[0].source.fileInfo->fullPath, path(QStringLiteral("b 2")));
}

TEST_F(RenameLoopTest, AFailureStopsTheRunAndTheRunGoesOnAfterIt)
{
    // Files "1", "2", "3" are created holding their names and are listed to be renamed to words.
    QList<File> files = listed({ { "1", "one" }, { "2", "two" }, { "3", "three" } });
    // The source of row 1 disappears after listing, so its rename fails with ENOENT.
    QFile::remove(path(QStringLiteral("2")));

    LogCapture log;
    RenameContext context = TransformationUtil::renameFiles(RenameContext::make(files));
    EXPECT_EQ(context.status, Status::error);
    // A run stopped by a failure is not finished: the same context can be passed back to go on.
    EXPECT_FALSE(context.isFinished());
    ASSERT_TRUE(context.errorDetails);
    // fileIndex names the row that failed, here the row of "2".
    EXPECT_EQ(context.errorDetails->fileIndex, 1);
    EXPECT_EQ(context.errorDetails->error.errorCode(), (RenameErrorCode { RenameError::renameDomain, ENOENT }));
    // The message names the file and the folder it was expected in.
    EXPECT_EQ(context.errorDetails->error.message,
        QStringLiteral("The file \"2\" is no longer in %1.").arg(root.path()));
    EXPECT_EQ(context.files[1].validation.errors, QSet<QString> { context.errorDetails->error.message })
        << "the row shows why the file kept its name";
    // Row 0 was renamed before the failure, and its record already reflects that when the run
    // stops.
    EXPECT_EQ(context.files[0].source.fileInfo->fullPath, path(QStringLiteral("one")))
        << "the question after a failure sees the records of the files renamed before it";
    EXPECT_EQ(context.totalSuccess, 1);
    EXPECT_EQ(context.totalErrors, 1);
    // The run stops at the failure, so row 2 was not tried.
    EXPECT_FALSE(exists(QStringLiteral("three")));
    EXPECT_TRUE(log.contains(QStringLiteral("🟩 Start renaming 3 files")));

    log.clear();
    // Passing the failed context back resumes after fileIndex. Totals add up across both calls:
    // one more success, and the earlier error stays counted.
    context = TransformationUtil::renameFiles(context);
    EXPECT_EQ(context.status, Status::done);
    EXPECT_FALSE(context.errorDetails);
    EXPECT_EQ(context.totalSuccess, 2);
    EXPECT_EQ(context.totalErrors, 1);
    EXPECT_TRUE(exists(QStringLiteral("three")));
    EXPECT_EQ(context.files[0].source.fileInfo->fullPath, path(QStringLiteral("one")));
    EXPECT_EQ(context.files[2].source.fileInfo->fullPath, path(QStringLiteral("three")));
    // Row 2 carries no error, unlike row 1 above.
    EXPECT_TRUE(context.files[2].validation.errors.isEmpty());
    EXPECT_FALSE(log.contains(QStringLiteral("🟩 Start renaming 3 files"))) << "a resumed run logs no start";

    // Resuming after the last file renames nothing more.
    context.status = Status::error;
    // fileIndex 2 is the last row, which is already renamed, and the error is left empty.
    context.errorDetails = RenameContext::ErrorDetails { 2, {} };
    const RenameContext atEnd = TransformationUtil::renameFiles(context);
    EXPECT_EQ(atEnd.status, Status::done);
    // The success count from before stays at 2: nothing after the last row is tried.
    EXPECT_EQ(atEnd.totalSuccess, 2);
}

// The folder "n" takes the place of "y.txt", which waits parked to go inside
// the folder's old place; "x", no part of that cycle, is gone by its turn.
TEST_F(RenameLoopTest, AFailureWhileACycleItIsNoPartOfIsOpenStopsTheRunOnceTheCycleClosed)
{
    // Folder "n" is to take the name "y.txt". y.txt is to go into "n/ab", a folder to be made at
    // n's old place. Each waits on the other.
    touch(QStringLiteral("keep"));
    mkdir(QStringLiteral("n"));
    touch(QStringLiteral("y.txt"), "y");
    touch(QStringLiteral("x"), "x");
    touch(QStringLiteral("w"), "w");
    // "w" goes after the cycle: the run stops before it.
    const QList<File> files { fileTo("n", "y.txt"), fileTo("x", "z"), fileTo("y.txt", "n/ab/y.txt"), fileTo("w", "v") };
    // Row 1 ("x") fails with ENOENT while the cycle between rows 0 and 2 is open.
    QFile::remove(path(QStringLiteral("x")));

    RenameContext context = TransformationUtil::renameFiles(RenameContext::make(files));
    EXPECT_EQ(context.status, Status::error);
    ASSERT_TRUE(context.errorDetails);
    // The result may order rows differently, so the failing row is compared by source id, not by
    // index.
    EXPECT_EQ(context.files[context.errorDetails->fileIndex].source.id, files[1].source.id) << "the user is asked about the file that failed";
    EXPECT_EQ(context.errorDetails->error.errorCode(), (RenameErrorCode { RenameError::renameDomain, ENOENT }));
    // The cycle was closed before the run stopped: nothing stays parked.
    EXPECT_TRUE(context.parkedFiles.isEmpty());
    // "y.txt" is now the folder that was "n".
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("y.txt"))).isDir());
    EXPECT_EQ(content(QStringLiteral("n/ab/y.txt")), QByteArray("y"));
    // Two successes, the two rows of the cycle. One error, row 1.
    EXPECT_EQ(context.totalSuccess, 2);
    EXPECT_EQ(context.totalErrors, 1);
    // The cycle's rows carry no error from the failure next to them.
    EXPECT_TRUE(fileFrom(context, files, 0)->validation.errors.isEmpty());
    EXPECT_TRUE(fileFrom(context, files, 2)->validation.errors.isEmpty());
    EXPECT_EQ(fileFrom(context, files, 2)->source.fileInfo->fullPath, path(QStringLiteral("n/ab/y.txt")));
    // Row 3 comes after the cycle and was not tried.
    EXPECT_EQ(content(QStringLiteral("w")), QByteArray("w"));
    EXPECT_FALSE(exists(QStringLiteral("v")));

    // Going on tries none of them again, and renames the file after them.
    context = TransformationUtil::renameFiles(context);
    // Resuming renames only "w" to "v". It does not try rows 0 to 2 again.
    EXPECT_EQ(context.status, Status::done);
    EXPECT_EQ(context.totalSuccess, 3);
    EXPECT_EQ(context.totalErrors, 1);
    // The root now holds the re-made "n" (with ab/y.txt inside), "v", the folder "y.txt" and
    // "keep".
    EXPECT_EQ(entries(), (QStringList { "keep", "n", "v", "y.txt" }));
    EXPECT_EQ(content(QStringLiteral("n/ab/y.txt")), QByteArray("y"));
}

TEST_F(RenameLoopTest, IgnoredCodesAreKeptWithTheirDomain)
{
    QList<File> files = listed({ { "1", "one" }, { "2", "two" }, { "3", "three" } });
    QFile::remove(path(QStringLiteral("2")));

    // The same number in another domain ignores nothing.
    RenameContext context = RenameContext::make(files);
    // The failure is ENOENT in the rename domain. ENOENT in the posix and file domains does not
    // match it, so the run still stops with an error.
    context.ignoredErrorCodes = { { RenameError::posixDomain, ENOENT }, { RenameError::fileDomain, ENOENT } };
    context = TransformationUtil::renameFiles(context);
    EXPECT_EQ(context.status, Status::error);

    // A fresh context from the same rows. Row 0 was renamed by the run above, so it is listed
    // again from "one" back to "1".
    context = RenameContext::make(files);
    context.files[0] = fileTo(QStringLiteral("one"), QStringLiteral("1"));
    // With the rename-domain code ignored, the failing row is passed over and the run goes on to
    // row 2.
    context.ignoredErrorCodes = { { RenameError::renameDomain, ENOENT } };
    context = TransformationUtil::renameFiles(context);
    EXPECT_EQ(context.status, Status::done);
    EXPECT_EQ(context.totalSuccess, 2);
    // An ignored failure still counts as an error, and also as an ignored one.
    EXPECT_EQ(context.totalErrors, 1);
    EXPECT_EQ(context.totalIgnoredErrors, 1);
    EXPECT_TRUE(exists(QStringLiteral("three")));
}

TEST_F(RenameLoopTest, ErrnoValuesMapToTheFileCodes)
{
    // errno values and the codes they must map to. EACCES and EPERM share one file-domain code.
    // EXDEV keeps its own number in the posix domain.
    const std::pair<int, RenameErrorCode> cases[] = {
        { EACCES, { RenameError::fileDomain, 513 } },
        { EPERM, { RenameError::fileDomain, 513 } },
        { EROFS, { RenameError::fileDomain, 642 } },
        { ENOENT, { RenameError::fileDomain, 4 } },
        { EEXIST, { RenameError::fileDomain, 516 } },
        { ENOSPC, { RenameError::fileDomain, 640 } },
        { ENAMETOOLONG, { RenameError::fileDomain, 514 } },
        { EXDEV, { RenameError::posixDomain, EXDEV } },
    };
    for (const auto& [errnum, expected] : cases)
        EXPECT_EQ(RenameError::codeForErrno(errnum), expected) << errnum;
}

TEST_F(RenameLoopTest, PermissionErrorsAreIgnoredOnlyWhenThePreferenceSaysSo)
{
    // Codes taken from the mapping itself, so these checks follow the table above.
    const RenameErrorCode permission = RenameError::codeForErrno(EACCES);
    const RenameErrorCode readOnly = RenameError::codeForErrno(EROFS);
    // Same number as the permission code, in the posix domain.
    const RenameErrorCode posix513 { RenameError::posixDomain, 513 };
    // With the preference off and an empty list, nothing is ignored.
    EXPECT_FALSE(TransformationUtil::isIgnoredErrorCode(permission, {}));
    // Turning the preference on ignores both permission and read-only codes without listing them.
    setPreference(PreferenceKey::autoIgnoreFilePermissionErrors, true);
    EXPECT_TRUE(TransformationUtil::isIgnoredErrorCode(permission, {}));
    EXPECT_TRUE(TransformationUtil::isIgnoredErrorCode(readOnly, {}));
    // The preference matches on domain as well as number.
    EXPECT_FALSE(TransformationUtil::isIgnoredErrorCode(posix513, {}));
    // ENOENT is not covered by the preference.
    EXPECT_FALSE(TransformationUtil::isIgnoredErrorCode(RenameError::codeForErrno(ENOENT), {}));
}

TEST_F(RenameLoopTest, AReadOnlyFolderStopsTheRunWith513AsUser)
{
    // An effective uid of 0 can write into a 0555 folder, so the failure would not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders; the errno mapping is tested on its own";
    // listed() creates "locked/a" and with it the folder "locked".
    QList<File> files = listed({ { "locked/a", "locked/b" } });
    ::chmod(QFile::encodeName(path(QStringLiteral("locked"))).constData(), 0555);
    // The folder loses write permission just before the run, and gets it back right after, before
    // any assertion can stop the test.
    const RenameContext context = TransformationUtil::renameFiles(RenameContext::make(files));
    ::chmod(QFile::encodeName(path(QStringLiteral("locked"))).constData(), 0755);
    ASSERT_TRUE(context.errorDetails);
    // A rename inside a read-only folder surfaces as the same file-domain code EACCES maps to.
    EXPECT_EQ(context.errorDetails->error.errorCode(), (RenameErrorCode { RenameError::fileDomain, 513 }));
}

// A folder that changes parent must be writable itself: "p/c" finds "a"
// taken, parks it, and only then fails to move.
TEST_F(RenameLoopTest, ACycleWhoseFirstMoverFailsAfterItParkedGoesBackAsUser)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root moves read-only folders; the fault table injects the same failure";
    // "p/c" is an empty folder. listed() below sees it exists and does not touch it.
    mkdir(QStringLiteral("p/c"));
    QList<File> files = listed({ { "a", "b" }, { "b", "p/c" } });
    // The third row closes the cycle a → b → p/c → a. It is added after listed() so that "p/c"
    // stays a folder.
    files << fileTo(QStringLiteral("p/c"), QStringLiteral("a"));
    ::chmod(QFile::encodeName(path(QStringLiteral("p/c"))).constData(), 0555);
    RenameContext context = RenameContext::make(files);
    // The permission failure is ignored, so the run goes on after the cycle and ends as done.
    context.ignoredErrorCodes = { { RenameError::fileDomain, 513 } };
    context = TransformationUtil::renameFiles(context);
    ::chmod(QFile::encodeName(path(QStringLiteral("p/c"))).constData(), 0755);

    EXPECT_EQ(context.status, Status::done);
    // The cycle is undone: no row counts as renamed, and only the folder's failure counts as an
    // error.
    EXPECT_EQ(context.totalSuccess, 0);
    EXPECT_EQ(context.totalErrors, 1);
    EXPECT_TRUE(context.parkedFiles.isEmpty());
    // a and b are back under their own names, and p/c is where it was.
    EXPECT_EQ(entries(), (QStringList { "a", "b", "keep", "p" }));
    EXPECT_EQ(entries(QStringLiteral("p")), QStringList { "c" });
    EXPECT_EQ(content(QStringLiteral("a")), QByteArray("a"));
    EXPECT_EQ(content(QStringLiteral("b")), QByteArray("b"));
    // The two rows that waited on the folder get a message naming the folder that could not move.
    for (const int waiting : { 0, 1 })
        EXPECT_EQ(fileFrom(context, files, waiting)->validation.errors,
            QSet<QString> { "Not renamed: this file is in a cycle of renames with \"c\", which could not move." });
}

TEST_F(RenameLoopTest, FilesThatDoNotChangeAreNotCounted)
{
    // "folder" is created non-empty by the file inside it.
    touch(QStringLiteral("folder/inside"));
    QList<File> files = listed({ { "same", "same" }, { "folder", "renamed" } });
    // This row would rename "keep", but a validation error is put on it.
    files << fileTo(QStringLiteral("keep"), QStringLiteral("kept"));
    files.last().validation.insertError(QStringLiteral("Filename is empty"));

    // Folders are to be renamed only when this preference is on.
    setPreference(PreferenceKey::renameEmptyFolders, false);
    int reports = 0;
    // Every clock reading lands five seconds after the last, so any file attempted would be
    // reported. Zero reports shows none was.
    SteppingClock slow(std::chrono::seconds(5));
    const RenameContext context = TransformationUtil::renameFiles(
        RenameContext::make(files), [&](const ProgressData&) { ++reports; }, {}, slow);
    EXPECT_EQ(context.status, Status::done);
    // None of the three rows counts, neither as a success nor as an error.
    EXPECT_EQ(context.totalSuccess + context.totalErrors, 0);
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(exists(QStringLiteral("folder")));
    // The row with a validation error leaves its file untouched.
    EXPECT_TRUE(exists(QStringLiteral("keep")));
}

TEST_F(RenameLoopTest, AfterTheFirstSecondEveryRenamedFileIsReported)
{
    QList<std::pair<QString, QString>> moves;
    for (int i = 0; i < 10; ++i)
        moves.append({ QString::number(i), QStringLiteral("n%1").arg(i) });
    // Ten files "0" to "9" are to be renamed "n0" to "n9".
    QList<File> files = listed(moves);
    std::vector<qint64> reported;
    auto record = [&](const ProgressData& data) {
        reported.push_back(data.progressCount);
        // Each report carries the whole list's size.
        EXPECT_EQ(data.totalCount, 10);
    };

    ManualClock stopped;
    // The clock is never advanced, so the run stays under the one-second mark and reports nothing.
    TransformationUtil::renameFiles(RenameContext::make(files), record, {}, stopped);
    EXPECT_TRUE(reported.empty()) << "a run under a second reports nothing";

    // Each row is turned around: the old target, relative to the root, becomes the source, and the
    // old source name the target. Example: "n3" goes back to "3".
    for (auto& file : files)
        file = fileTo(FileUrl::path(file.targetUrl()).mid(root.path().size() + 1), file.source.fileInfo->name);
    // The file at 5 is gone, a failure the run goes on after: it is not reported.
    QFile::remove(path(QStringLiteral("n5")));
    RenameContext context = RenameContext::make(files);
    // Row 5's ENOENT is ignored, so the run goes on past it.
    context.ignoredErrorCodes = { { RenameError::renameDomain, ENOENT } };
    // 400 ms pass for every reading, the start's and one a renamed file's:
    // the second has passed from the file at 2 on.
    SteppingClock slow(std::chrono::milliseconds(400));
    // By the count above, files 0 and 1 read 400 and 800 ms, and file 2 reads 1200 ms, past the
    // second.
    context = TransformationUtil::renameFiles(std::move(context), record, {}, slow);
    EXPECT_EQ(context.totalSuccess, 9);
    // Nine of ten rows succeed, so only row 5 fails.
    EXPECT_EQ(reported, (std::vector<qint64> { 2, 3, 4, 6, 7, 8, 9 }));
}

TEST_F(RenameLoopTest, CancellationStopsAfterTheNextAttemptedFile)
{
    // The unchanged first row does not count as an attempt.
    QList<File> files = listed({ { "same", "same" }, { "1", "one" }, { "2", "two" } });
    std::stop_source source;
    // Stop is requested before the run even starts.
    source.request_stop();
    LogCapture log;
    const RenameContext context = TransformationUtil::renameFiles(RenameContext::make(files), {}, source.get_token());
    EXPECT_EQ(context.status, Status::aborted);
    // An aborted run is finished, unlike one stopped by an error.
    EXPECT_TRUE(context.isFinished());
    // "1" is the one file attempted before the stop is honoured. "2" keeps its name.
    EXPECT_EQ(context.totalSuccess, 1);
    EXPECT_TRUE(exists(QStringLiteral("one")));
    EXPECT_TRUE(exists(QStringLiteral("2")));
    EXPECT_EQ(fileFrom(context, files, 1)->source.fileInfo->fullPath, path(QStringLiteral("one")));
    EXPECT_TRUE(log.contains(QStringLiteral("🟥 Renaming Task aborted by user request")));
}

TEST_F(RenameLoopTest, CancellationWaitsForACycleToClose)
{
    // The swap a ↔ b is a cycle. "x" stands after it.
    QList<File> files = listed({ { "a", "b" }, { "b", "a" }, { "x", "y" } });
    std::stop_source source;
    source.request_stop();
    const RenameContext context = TransformationUtil::renameFiles(RenameContext::make(files), {}, source.get_token());
    EXPECT_EQ(context.status, Status::aborted);
    // The swap completes despite the stop that was already requested.
    EXPECT_EQ(content(QStringLiteral("a")), QByteArray("b"));
    EXPECT_EQ(content(QStringLiteral("b")), QByteArray("a"));
    // "x" is never tried once the cycle has closed.
    EXPECT_TRUE(exists(QStringLiteral("x")));
}

// Enough files for the records to be rewritten beside the loop, in several
// batches; however the loop ends, each record says where its file is.
TEST_F(RenameLoopTest, ManyMovedFilesHaveTheirRecordsWhereverTheLoopEnds)
{
    enum class End { done, failure, ignoredFailure, stop };
    struct Case {
        const char* label;
        End end;
    };
    const Case cases[] = {
        { "every file renamed, a folder moved after them", End::done },
        { "a failure in the middle", End::failure },
        { "an ignored failure in the middle", End::ignoredFailure },
        { "stopped in the middle", End::stop },
    };
    // Enough rows to fill three batches of rewritten records with some left over. The failure or
    // stop falls inside the third batch: were BATCH 100, count would be 317 and middle 205.
    const qsizetype count = 3 * qsizetype(MovedRecordWriter::BATCH) + 17;
    const qsizetype middle = 2 * qsizetype(MovedRecordWriter::BATCH) + 5;
    for (const Case& c : cases) {
        QTemporaryDir caseDir(path(QStringLiteral("case-XXXXXX")));
        const QString base = QFileInfo(caseDir.path()).fileName() + QLatin1Char('/');
        QList<std::pair<QString, QString>> moves;
        for (qsizetype i = 0; i < count; ++i)
            moves << std::pair { base + QStringLiteral("a/f%1").arg(i), base + QStringLiteral("a/g%1").arg(i) };
        // Then a folder moves, which waits for the records written so far.
        moves << std::pair { base + QStringLiteral("b/inside"), base + QStringLiteral("c/moved") };
        QList<File> files = listed(moves);
        files << fileTo(base + QStringLiteral("b"), base + QStringLiteral("c"));
        // Only the failure cases lose the middle source.
        if (c.end == End::failure || c.end == End::ignoredFailure)
            QFile::remove(path(moves[middle].first));

        RenameContext context = RenameContext::make(files);
        if (c.end == End::ignoredFailure)
            context.ignoredErrorCodes = { { RenameError::renameDomain, ENOENT } };
        std::stop_source stopping;
        // Two seconds per reading: every renamed file is reported from the first on.
        SteppingClock slow(std::chrono::seconds(2));
        const auto progress = [&](const ProgressData& data) {
            // Stop is requested from inside the report for the middle file.
            if (c.end == End::stop && data.progressCount == middle)
                stopping.request_stop();
        };
        const RenameContext result = TransformationUtil::renameFiles(std::move(context), progress, stopping.get_token(), slow);

        // A failure or a stop ends the run at the middle. An ignored failure lets it run to the
        // end.
        const bool stopsAtMiddle = c.end == End::failure || c.end == End::stop;
        EXPECT_EQ(result.status, c.end == End::failure ? Status::error : c.end == End::stop ? Status::aborted : Status::done)
            << c.label;
        for (qsizetype i = 0; i < count; ++i) {
            const File* file = fileFrom(result, files, int(i));
            ASSERT_TRUE(file) << c.label;
            const bool failed = (c.end == End::failure || c.end == End::ignoredFailure) && i == middle;
            const bool untried = stopsAtMiddle && i > middle;
            // A failed or untried row keeps its source path. Every other row must point at its
            // target.
            const QString& expected = failed || untried ? moves[i].first : moves[i].second;
            EXPECT_EQ(file->source.fileInfo->fullPath, path(expected)) << c.label << " at " << i;
            if (failed || untried)
                continue;
            // A renamed record is the file as it now is: nothing left to change.
            EXPECT_TRUE(file->validation.errors.isEmpty()) << c.label << " at " << i;
            EXPECT_FALSE(file->isToBeChanged()) << c.label << " at " << i;
        }
        // When the run stopped at the middle, the folder row after it was never reached.
        if (stopsAtMiddle)
            continue;
        // The row at index count is b/inside, which must follow both its own rename and its
        // folder's move.
        const File* inside = fileFrom(result, files, int(count));
        ASSERT_TRUE(inside) << c.label;
        EXPECT_EQ(inside->source.fileInfo->fullPath, path(base + QStringLiteral("c/moved"))) << c.label;
        EXPECT_TRUE(exists(base + QStringLiteral("c/moved"))) << c.label;
    }
}

// A cycle of names as long as the disk takes still closes: the item that
// waits keeps as much of its name as fits beside the temporary insert, and
// the preview counts on that name too. Two folders swap through a wait as well.
TEST_F(RenameLoopTest, CyclesOfNamesTooLongForTheInsertEndAsPreviewed)
{
    // One character taking four bytes in UTF-8: "a" plus 63 of them makes 253 bytes.
    const QString camera = QString::fromUtf8("\xF0\x9F\x93\xB7");
    // "e" plus a combining accent takes three bytes: 84 of them plus ".a" make 254 bytes.
    const QString accented = QStringLiteral("e\u0301");
    const struct Case {
        const char* label;
        QStringList names; // each goes to the next; the last to the first
        bool folders;
    } cases[] = {
        { "three files of 255 bytes", { QString(251, 'a') + ".txt", QString(251, 'b') + ".txt", QString(251, 'c') + ".txt" }, false },
        { "three files of 245 bytes", { QString(241, 'a') + ".txt", QString(241, 'b') + ".txt", QString(241, 'c') + ".txt" }, false },
        { "four-byte characters", { "a" + camera.repeated(63), "b" + camera.repeated(63), "c" + camera.repeated(63) }, false },
        { "accents of their own", { accented.repeated(84) + ".a", accented.repeated(84) + ".b", accented.repeated(84) + ".c" }, false },
        { "an extension too long to keep", { "a." + QString(250, 'x'), "b." + QString(250, 'x'), "c." + QString(250, 'x') }, false },
        { "two folders of 255 bytes", { QString(255, 'a'), QString(255, 'b') }, true },
    };
    // Each case works in its own numbered folder under the root ("1/", "2/", …).
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString base = QStringLiteral("%1/").arg(++round);
        QList<std::pair<QString, QString>> moves;
        for (qsizetype i = 0; i < c.names.size(); ++i) {
            const QString from = base + c.names[i];
            // For folders, the file inside holds the folder's relative path, so content checks can
            // tell the folders apart.
            if (c.folders)
                touch(from + "/inside", from.toUtf8());
            // The modulo makes the last name go to the first, closing the cycle.
            moves << std::pair { from, base + c.names[(i + 1) % c.names.size()] };
        }
        QList<File> files = listed(moves);
        // The preview checks run on these rows and must report no error and no warning, so what is
        // shown and what the run does agree.
        FileValidationUtil::validateFiles(files);
        FileValidationUtil::validateUniquenessInterruptable(files);
        for (const File& file : std::as_const(files))
            EXPECT_TRUE(file.validation.errors.isEmpty() && file.validation.warnings.isEmpty())
                << QStringList(file.validation.errors.cbegin(), file.validation.errors.cend()).join('|').toStdString();

        const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));
        EXPECT_EQ(result.status, Status::done);
        // Every row is counted, the folders too.
        EXPECT_EQ(result.totalSuccess, files.size());
        EXPECT_TRUE(result.parkedFiles.isEmpty());
        for (const auto& [from, to] : moves)
            EXPECT_EQ(content(c.folders ? to + "/inside" : to), from.toUtf8());
        QStringList left = entries(base);
        QStringList expected = c.names;
        left.sort();
        expected.sort();
        // The sorted listing must equal the original names. A counted name such as "b 2", or a
        // name left waiting, would show up here.
        EXPECT_EQ(left, expected) << "no counted name, nothing left waiting";
    }
}
