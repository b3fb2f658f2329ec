// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunTestSupport.h"
#include "engine/CaseFolding.h"
#include "engine/DiskMove.h"
#include "engine/FileValidationUtil.h"
#include "engine/TransformationUtil.h"

#include <QRegularExpression>

#include <functional>
#include <numeric>
#include <sys/stat.h>

// After a run every row names the place of its own item (found by its inode),
// whatever moved it: the run, its folder's move, or another program.
class RunRecordsTest : public EngineRunTest {
protected:
    void SetUp() override
    {
        EngineRunTest::SetUp();
        setPreference(PreferenceKey::autoResolveDuplicates, false);
    }

    // The inode of each listed row's item, by row.
    QHash<QUuid, quint64> listedInodes() const
    {
        QHash<QUuid, quint64> inodes;
        for (const File& file : fileDataSource->getAllFiles())
            inodes.insert(file.source.id, inodeAt(file.source.fileInfo->fullPath));
        return inodes;
    }
    static quint64 inodeAt(const QString& fullPath)
    {
        struct stat status {};
        return ::lstat(QFile::encodeName(fullPath).constData(), &status) == 0 ? status.st_ino : 0;
    }
    // The rows whose path does not hold their listed item, relative to the root.
    std::string rowsNotWhereTheirItemIs(const QHash<QUuid, quint64>& listed) const
    {
        QStringList rows;
        for (const File& file : fileDataSource->getAllFiles()) {
            const QString& at = file.source.fileInfo->fullPath;
            if (inodeAt(at) != listed.value(file.source.id))
                rows << at.mid(root.path().size() + 1);
        }
        return rows.join(QLatin1Char(' ')).toStdString();
    }
    // Runs `body` once for every list order of a case's moves (named by the
    // items they move, `sources`), each time in a folder of its own that holds
    // "keep" and the case's `existing` items; `body` gets that folder, relative
    // to the root and ending in "/", and the order of the moves.
    void forEveryListOrder(const char* label, const QStringList& existing, const QStringList& sources,
        const std::function<void(const QString& base, const QList<int>& order)>& body)
    {
        QList<int> order(sources.size());
        std::iota(order.begin(), order.end(), 0);
        do {
            QStringList orderText;
            for (const int k : order)
                orderText << sources[k];
            SCOPED_TRACE(std::string(label) + ", listed as " + orderText.join(QLatin1Char(' ')).toStdString());
            QTemporaryDir caseDir(path(QStringLiteral("case-XXXXXX")));
            const QString base = QFileInfo(caseDir.path()).fileName() + QLatin1Char('/');
            touch(base + QStringLiteral("keep"));
            for (const QString& name : existing)
                touch(base + name, name.toUtf8());
            body(base, order);
        } while (std::next_permutation(order.begin(), order.end()));
    }
    // Each row of a run whose item is not where it was to go has an error
    // that names where the item is now; `shown` is where each row was to go.
    static void expectRowsElsewhereSayWhere(const RenameContext& result, const QHash<QUuid, QString>& shown)
    {
        for (const File& file : result.files) {
            const QString& now = file.source.fileInfo->fullPath;
            // A row whose item is gone says so, and stays where it was listed.
            if (now == shown.value(file.source.id) || !file.validation.listedItemError.isEmpty())
                continue;
            const QString quoted = QLatin1Char('"') + now + QLatin1Char('"');
            EXPECT_TRUE(std::any_of(file.validation.errors.cbegin(), file.validation.errors.cend(),
                [&](const QString& error) { return error.contains(quoted); }))
                << now.toStdString() << ": " << file.validation.errorsArray().join(QStringLiteral(" | ")).toStdString();
        }
    }
    // The row whose path ends with `name`.
    std::optional<File> row(const QString& name) const
    {
        for (const File& file : fileDataSource->getAllFiles()) {
            if (file.source.fileInfo->fullPath.endsWith(QLatin1Char('/') + name))
                return file;
        }
        return std::nullopt;
    }
    void listPaths(const QStringList& names)
    {
        QList<File> files;
        for (const QString& name : names)
            files << File(QUrl::fromLocalFile(path(name)), false);
        fileDataSource->replaceFilesNoUndo(files, FileAction::replace, false);
        TestEnvironment::drainEvents();
    }

    struct Move {
        QString from;
        QString to;
        QString endsAt; // the new path the preview shows, or where a row refused with `error` is taken
        QString error = {};
    };
    struct MoveCase {
        const char* label;
        QStringList existing;
        QList<Move> moves;
        // Lookups that make the folders fold case, on any disk.
        const CaseFolding::Lookups* folding = nullptr;
    };
    // In every list order: the preview shows each move's new path or error,
    // and the run puts every item where its row shows it.
    void expectThePreviewAndTheDiskAgree(const MoveCase& c)
    {
        QStringList sources;
        for (const Move& move : c.moves)
            sources << move.from;
        forEveryListOrder(c.label, c.existing, sources, [&](const QString& base, const QList<int>& order) {
            QList<File> files;
            QHash<QUuid, quint64> inodes;
            QHash<QUuid, const Move*> movesById;
            for (const int k : order) {
                files << fileTo(base + c.moves[k].from, base + c.moves[k].to);
                inodes.insert(files.last().source.id, inodeAt(path(base + c.moves[k].from)));
                movesById.insert(files.last().source.id, &c.moves[k]);
            }

            {
                std::optional<CaseFolding::ScopedLookups> staged;
                if (c.folding)
                    staged.emplace(*c.folding);
                FileValidationUtil::validateFiles(files);
                FileValidationUtil::validateUniquenessInterruptable(files);
            }

            QList<File> toRename;
            for (const File& file : std::as_const(files)) {
                const Move& move = *movesById.value(file.source.id);
                EXPECT_EQ(QStringList(file.validation.errors.values()).join(QLatin1Char('|')).toStdString(), move.error.toStdString())
                    << move.from.toStdString();
                if (!file.validation.errors.isEmpty())
                    continue;
                EXPECT_EQ(file.transformed.transformedFullPath().mid(path(base).size()).toStdString(), move.endsAt.toStdString());
                toRename << file;
            }
            const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(toRename));

            EXPECT_EQ(result.totalErrors, 0);
            EXPECT_EQ(result.totalSuccess, toRename.size());
            for (const File& file : std::as_const(files)) {
                const Move& move = *movesById.value(file.source.id);
                const QString endsAt = path(base + move.endsAt);
                EXPECT_EQ(inodeAt(endsAt), inodes.value(file.source.id)) << move.from.toStdString() << " ends at " << endsAt.toStdString();
            }
        });
    }
};

// The run moves a folder; rows inside it that the run does not rename (one
// that keeps its name, one whose new name is refused) follow it all the same.
TEST_F(RunRecordsTest, RowsInsideAMovedFolderThatAreNotRenamedFollowIt)
{
    touch(QStringLiteral("trip/a.txt"));
    touch(QStringLiteral("trip/b.txt"));
    listPaths({ QStringLiteral("trip"), QStringLiteral("trip/a.txt"), QStringLiteral("trip/b.txt") });
    Transformer folder = replaceRule(QStringLiteral("trip"), QStringLiteral("trip-2020"));
    folder.transformScope = TransformScope::fullPath;
    Transformer select = selectMatchingRule(QStringLiteral("/(trip|b[.]txt)$"));
    select.transformScope = TransformScope::fullPath;
    setRules({ select, folder, replaceRule(QStringLiteral("b"), QString()) });
    TestEnvironment::drainEvents();
    const QHash<QUuid, quint64> listed = listedInodes();

    runRename();

    ASSERT_TRUE(exists(QStringLiteral("trip-2020/a.txt")));
    EXPECT_FALSE(exists(QStringLiteral("trip")));
    EXPECT_EQ(rowsNotWhereTheirItemIs(listed), "");
    const std::optional<File> refused = row(QStringLiteral("b.txt"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->source.fileInfo->fullPath, path(QStringLiteral("trip-2020/b.txt")));
    EXPECT_EQ(refused->validation.errors, QSet<QString> { QStringLiteral("Filename is empty") }) << "the row still says why it kept its name";
    const std::optional<File> kept = row(QStringLiteral("a.txt"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->transformed.transformedFullPath(), path(QStringLiteral("trip-2020/a.txt"))) << "it shows no new name";
    EXPECT_FALSE(kept->isToBeChanged());
    TestEnvironment::drainEvents();
    EXPECT_EQ(delegate->completions, std::vector<QString> { QStringLiteral("Renamed 1 file.") });
}

// Another program moves the folder away while the run renames in it: the run
// renames nothing more in that folder, wherever it went. The files it had not
// reached keep their names there, their rows say why, and the run says how
// many it renamed.
TEST_F(RunRecordsTest, AFolderMovedAwayMidRunByAnotherProgramTakesNoMoreRenames)
{
    const QStringList names { "a.txt", "b.txt", "c.txt", "d.txt", "e.txt" };
    QStringList listedNames;
    for (const QString& name : names)
        listedNames << QStringLiteral("P/") + name;
    for (const QString& name : listedNames)
        touch(name);
    mkdir(QStringLiteral("elsewhere"));
    listPaths(listedNames);
    setRules({ prefixRule(QStringLiteral("A_")) });
    TestEnvironment::drainEvents();
    const QHash<QUuid, quint64> listed = listedInodes();

    const DiskMove::Calls system = DiskMove::systemCalls();
    DiskMove::Calls moving;
    int moves = 0;
    moving.rename = [&](const QString& from, const QString& to, unsigned int flags) {
        if (++moves == 3) {
            EXPECT_EQ(::rename(QFile::encodeName(path(QStringLiteral("P"))).constData(),
                          QFile::encodeName(path(QStringLiteral("elsewhere/Q"))).constData()),
                0);
        }
        return system.rename(from, to, flags);
    };
    const DiskMove::ScopedCalls scoped(moving);
    delegate->answers = { RenameRunDelegate::AbortResponse::continueRenaming(true) };
    runRename();

    EXPECT_EQ(entries(QStringLiteral("elsewhere/Q")),
        QStringList({ QStringLiteral("A_a.txt"), QStringLiteral("A_b.txt"), QStringLiteral("c.txt"), QStringLiteral("d.txt"),
            QStringLiteral("e.txt") }));
    EXPECT_FALSE(exists(QStringLiteral("P")));
    EXPECT_EQ(delegate->questions.size(), 1u);
    TestEnvironment::drainEvents();
    EXPECT_EQ(delegate->completions, std::vector<QString>());
    ASSERT_EQ(delegate->partialCompletions.size(), 1u);
    EXPECT_EQ(delegate->partialCompletions.front().second, QStringLiteral("Successfully renamed 2 files.\n3 files could not be renamed."));
    // Each row not renamed says why; the renamed ones name where the run put
    // their files, which the folder took along afterwards.
    EXPECT_EQ(rowsNotWhereTheirItemIs(listed), "P/A_a.txt P/A_b.txt P/c.txt P/d.txt P/e.txt");
    for (const QString& name : { QStringLiteral("c.txt"), QStringLiteral("d.txt"), QStringLiteral("e.txt") }) {
        const std::optional<File> left = row(name);
        ASSERT_TRUE(left);
        EXPECT_EQ(left->validation.errors.size(), 1) << name.toStdString();
        EXPECT_TRUE(left->validation.errors.begin()->contains(QStringLiteral("no longer"))) << left->validation.errors.begin()->toStdString();
    }
}

// A folder A becomes B while a file B goes into A: whatever the list order,
// the disk ends as the preview showed, the file in a new folder A and the
// folder's own files in B, and each record names its item.
TEST_F(RunRecordsTest, FilesThatGoWhereAFolderWasEndAsPreviewedInEveryOrder)
{
    struct Case {
        const char* label;
        QStringList existing;
        QList<std::pair<QString, QString>> moves;
    };
    const Case cases[] = {
        { "a folder and a file take each other's place", { "A/inside", "B" }, { { "A", "B" }, { "B", "A/x" } } },
        { "more files go into the folder's old place, one of them from inside it", { "A/f", "B", "C" },
            { { "C", "A/h" }, { "A", "B" }, { "B", "A/f" }, { "A/f", "A/g" } } },
    };
    for (const Case& c : cases) {
        QStringList sources;
        for (const auto& move : c.moves)
            sources << move.first;
        forEveryListOrder(c.label, c.existing, sources, [&](const QString& base, const QList<int>& order) {
            QHash<QUuid, std::pair<QString, quint64>> previewed; // by row: the target and the item for it
            QList<File> files;
            for (const int k : order) {
                const auto& [from, to] = c.moves[k];
                files << fileTo(base + from, base + to);
                previewed.insert(files.last().source.id, { path(base + to), inodeAt(path(base + from)) });
            }

            const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));

            EXPECT_EQ(result.status, RenameContext::Status::done);
            EXPECT_EQ(result.totalSuccess, c.moves.size());
            for (const File& file : result.files) {
                const auto& [target, inode] = previewed.value(file.source.id);
                EXPECT_EQ(inodeAt(target), inode) << "on disk: " << target.toStdString();
                EXPECT_EQ(file.source.fileInfo->fullPath, target);
            }
            EXPECT_FALSE(exists(base + QStringLiteral("B (renaming)")));
        });
    }
}

// Folders and files that go inside places others leave or arrive at, in every
// list order: where no order can put each where it goes (each must move
// before the other), the preview refuses them and says why; the rest pass.
// Then the run leaves every item where the preview shows it.
TEST_F(RunRecordsTest, ItemsThatGoInsideEachOthersPlaceAreRefusedInThePreviewAndTheDiskShowsThePreview)
{
    const QString leaves = QStringLiteral("Not renamed: the new place is inside \"%1\", which has to move away first, and that waits for this file to move.");
    const QString arrives
        = QStringLiteral("Not renamed: the new place is inside where \"%1\" goes, which has to get there first, and that waits for this file to move.");
    struct Move {
        QString from;
        QString to;
        QString error; // what the preview says of it, empty for none
    };
    struct Case {
        const char* label;
        QStringList existing;
        QList<Move> moves;
    };
    const Case cases[] = {
        { "a folder goes inside a file's place, the file inside the folder's", { "A/inside", "B" },
            { { "A", "B/z", leaves.arg("B") }, { "B", "A/x", leaves.arg("A") } } },
        { "three folders, each inside the next one's place", { "A/a", "B/b", "C/c" },
            { { "A", "B/z", leaves.arg("B") }, { "B", "C/y", leaves.arg("C") }, { "C", "A/x", leaves.arg("A") } } },
        { "a folder goes where another one arrives, which goes inside the place of a file that goes inside the first",
            { "P/p", "G/g", "F" }, { { "P", "G/t", leaves.arg("G") }, { "G", "F/g", leaves.arg("F") }, { "F", "G/t/x", arrives.arg("P") } } },
        { "a folder goes where its own subfolder was and the subfolder where the folder goes", { "X/d/inside", "X/file" },
            { { "X", "Y/z", {} }, { "X/d", "Y", {} } } },
        { "a folder moves away while files go into its old and its new place", { "A/inside", "B", "D" },
            { { "A", "C", {} }, { "B", "A/x", {} }, { "D", "C/y", {} } } },
    };
    for (const Case& c : cases) {
        QStringList sources;
        for (const Move& move : c.moves)
            sources << move.from;
        forEveryListOrder(c.label, c.existing, sources, [&](const QString& base, const QList<int>& order) {
            QList<File> files;
            QHash<QUuid, quint64> inodes;
            QHash<QUuid, QString> expectedErrors;
            for (const int k : order) {
                const Move& move = c.moves[k];
                files << fileTo(base + move.from, base + move.to);
                inodes.insert(files.last().source.id, inodeAt(path(base + move.from)));
                expectedErrors.insert(files.last().source.id, move.error);
            }

            FileValidationUtil::validateFiles(files);
            FileValidationUtil::validateUniquenessInterruptable(files);

            // Where the preview shows each item: its new place, or where it is.
            QHash<QUuid, QString> shown;
            QList<File> toRename;
            for (const File& file : std::as_const(files)) {
                const QString name = file.source.fileInfo->fullPath.mid(path(base).size());
                const QString expected = expectedErrors.value(file.source.id);
                EXPECT_EQ(file.validation.errors, expected.isEmpty() ? QSet<QString>() : QSet<QString> { expected }) << name.toStdString();
                if (file.validation.errors.isEmpty()) {
                    shown.insert(file.source.id, file.transformed.transformedFullPath());
                    toRename << file;
                } else {
                    shown.insert(file.source.id, file.source.fileInfo->fullPath);
                }
            }
            const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(toRename));

            EXPECT_EQ(result.status, RenameContext::Status::done);
            EXPECT_EQ(result.totalSuccess, toRename.size());
            for (const File& file : std::as_const(files)) {
                const QString& at = shown.value(file.source.id);
                EXPECT_EQ(inodeAt(at), inodes.value(file.source.id)) << "shown at " << at.toStdString();
            }
            for (const File& file : result.files)
                EXPECT_EQ(file.source.fileInfo->fullPath, shown.value(file.source.id));
        });
    }
}

// A folder A goes into B as z while the file B goes into A as x: each waits
// for the other, and whichever the loop moves first, the records after the
// run name where each item is, also where a move carried a file the loop had
// just moved.
TEST_F(RunRecordsTest, AFolderAndAFileThatGoInsideEachOthersPlaceAreRecordedWhereTheyAre)
{
    for (const bool folderFirst : { true, false }) {
        SCOPED_TRACE(folderFirst ? "folder listed first" : "file listed first");
        QTemporaryDir caseDir(path(QStringLiteral("case-XXXXXX")));
        const QString base = QFileInfo(caseDir.path()).fileName() + QLatin1Char('/');
        touch(base + QStringLiteral("keep"));
        touch(base + QStringLiteral("A/inside"));
        touch(base + QStringLiteral("B"));
        QList<File> files { fileTo(base + QStringLiteral("A"), base + QStringLiteral("B/z")),
            fileTo(base + QStringLiteral("B"), base + QStringLiteral("A/x")) };
        if (!folderFirst)
            std::swap(files[0], files[1]);
        QHash<QUuid, quint64> inodes;
        for (const File& file : files)
            inodes.insert(file.source.id, inodeAt(file.source.fileInfo->fullPath));

        // The run goes on after a failure, as the user's Continue has it.
        RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));
        while (result.status == RenameContext::Status::error)
            result = TransformationUtil::renameFiles(std::move(result));

        EXPECT_GE(result.totalSuccess, 1);
        for (const File& file : result.files) {
            const QString& at = file.source.fileInfo->fullPath;
            EXPECT_EQ(inodeAt(at), inodes.value(file.source.id)) << at.toStdString();
        }
    }
}

// A folder that the run empties stays where it is a row of the list (shown
// unchanged, or left while folders are not renamed), or where a later move of
// the run goes into it: removed, it would leave a row naming nothing, or come
// back as another folder without its mode, times and attributes.
TEST_F(RunRecordsTest, EmptiedFoldersThatAreRowsOrThatAMoveGoesIntoStayThemselvesInEveryOrder)
{
    struct Case {
        const char* label;
        QStringList existing;
        QStringList rows;
        QList<std::pair<QString, QString>> moves;
        bool renameFolders;
        QList<std::pair<QString, QString>> kept; // folders that must be the same folder afterwards: where, where then
    };
    const Case cases[] = {
        { "a listed folder shown unchanged", { "a/f.txt" }, { "a", "a/f.txt" }, { { "a/f.txt", "f.txt" } }, true, { { "a", "a" } } },
        { "a listed folder while folders are not renamed", { "a/f.txt" }, { "a", "a/f.txt" }, { { "a/f.txt", "f.txt" } },
            false, { { "a", "a" } } },
        { "a listed folder carried by its moving folder", { "p/a/f.txt" }, { "p", "p/a", "p/a/f.txt" },
            { { "p", "q" }, { "p/a/f.txt", "f.txt" } }, true, { { "p/a", "q/a" } } },
        { "an unlisted folder a later move goes into", { "d/x.txt", "y.txt" }, { "d/x.txt", "y.txt" },
            { { "d/x.txt", "x.txt" }, { "y.txt", "d/y.txt" } }, true, { { "d", "d" } } },
    };
    for (const Case& c : cases) {
        setPreference(PreferenceKey::renameEmptyFolders, c.renameFolders);
        forEveryListOrder(c.label, c.existing, c.rows, [&](const QString& base, const QList<int>& order) {
            QStringList listed;
            for (const int k : order)
                listed << base + c.rows[k];
            QList<Transformer> rules;
            for (const auto& [from, to] : c.moves) {
                Transformer rule = Transformer::newTransformer();
                rule.type = TransformerType::set;
                rule.transformScope = TransformScope::fullPath;
                rule.properties.setFindText = QLatin1Char('^') + QRegularExpression::escape(path(base + from)) + QLatin1Char('$');
                rule.properties.setFindRegex = true;
                rule.properties.setText = TokenString::string(path(base + to));
                rules << rule;
            }
            // Its mode tells a folder made anew from the one that was there.
            QHash<QString, quint64> keptInodes; // by where the folder ends
            for (const auto& [before, after] : c.kept) {
                ASSERT_EQ(::chmod(QFile::encodeName(path(base + before)).constData(), 0750), 0);
                keptInodes.insert(after, inodeAt(path(base + before)));
            }
            listPaths(listed);
            setRules(rules);
            TestEnvironment::drainEvents();
            const QHash<QUuid, quint64> inodes = listedInodes();

            runRename();

            for (const auto& [from, to] : c.moves) {
                if (c.existing.contains(from))
                    EXPECT_EQ(content(base + to), from.toUtf8()) << to.toStdString();
            }
            for (auto it = keptInodes.cbegin(); it != keptInodes.cend(); ++it) {
                struct stat status {};
                ASSERT_EQ(::lstat(QFile::encodeName(path(base + it.key())).constData(), &status), 0) << it.key().toStdString() << " was removed";
                EXPECT_EQ(status.st_ino, *it) << it.key().toStdString() << " was made anew";
                EXPECT_EQ(status.st_mode & 07777, 0750u) << it.key().toStdString();
            }
            EXPECT_EQ(rowsNotWhereTheirItemIs(inodes), "");
            TestEnvironment::drainEvents();
            EXPECT_TRUE(delegate->partialCompletions.empty());
            delegate->completions.clear();
        });
    }
}

// Moves whose order on disk the preview works out: each row the preview shows
// renamed ends where it shows it, and a row that cannot get there is refused
// in the preview with the reason, and its item stays (or goes where its
// folder takes it), in every list order. Duplicates are not resolved here:
// a taken name is an error of its own.
TEST_F(RunRecordsTest, ThePreviewWorksOutTheRunsMovesAndTheDiskEndsAsItShows)
{
    const QString underAFile = QStringLiteral("Not renamed: \"%1\" is a file, and nothing can go inside it.");
    const QString insideItself = QStringLiteral("Not renamed: the new place is inside the item itself.");
    const QString othersGoInside = QStringLiteral("Not renamed: other files of the run go inside \"%1\", which this file would take.");
    const QString alreadyExists = FileValidationUtil::Message::alreadyExists;
    const QString leaves = QStringLiteral("Not renamed: the new place is inside \"%1\", which has to move away first, and that waits for this file to move.");
    struct Move {
        QString from;
        QString to;
        QString error; // what the preview says of it, empty for none
        QString endsAt = {}; // where its item ends, when not at `to` (no error) or `from` (an error)
    };
    struct Case {
        const char* label;
        QStringList existing;
        QList<Move> moves;
    };
    const Case cases[] = {
        { "a folder moves, its subfolder moves back, and a file in the subfolder goes where the first move takes it",
            { "a/b/f.txt" }, { { "a", "c", {} }, { "a/b", "a/d", {} }, { "a/b/f.txt", "c/b/f.txt", {} } } },
        { "three folders in a cycle, one of them into itself", { "g/G/x", "n/y" },
            { { "g", "g/G", insideItself }, { "g/G", "n/G", {} }, { "n", "g/n", {} } } },
        { "a file goes under a file that stays", { "f.txt", "a.txt" }, { { "a.txt", "f.txt/a.txt", underAFile.arg("f.txt") } } },
        { "a file goes under a listed file that keeps its name", { "f.txt", "a.txt" },
            { { "a.txt", "f.txt/a.txt", underAFile.arg("f.txt") }, { "f.txt", "f.txt", {} } } },
        { "a file goes under its own old name", { "a" }, { { "a", "a/b", insideItself } } },
        { "a folder goes into its own tree", { "g/x", "h/y" }, { { "g", "g/h", insideItself }, { "h", "h/i/x", insideItself } } },
        { "a file goes where another one goes inside", { "a.txt", "b.txt" },
            { { "a.txt", "n", othersGoInside.arg("n") }, { "b.txt", "n/b.txt", {} } } },
        { "a folder, a file and a file in the folder in a cycle, the last where the others go inside", { "g h/ab.txt", "ab" },
            { { "g h", "ab", {} }, { "ab", "g h/ab.txt", {} }, { "g h/ab.txt", "g h", othersGoInside.arg("g h"), "ab/ab.txt" } } },
        { "two folders swap, and a file goes under a file the other folder brings", { "ab/g h/d/y.txt", "g h/ab/y.txt" },
            { { "g h/ab", "ab/g h", {} }, { "ab/g h", "g h/ab", {} },
                { "ab/g h/d/y.txt", "ab/g h/y.txt/d", underAFile.arg("y.txt"), "g h/ab/d/y.txt" } } },
        { "a file goes to its own folder's place, the folder where a file goes into it", { "b/b.txt", "a/b.txt" },
            { { "a/b.txt", "a", othersGoInside.arg("a"), "b/b.txt/b.txt" }, { "a", "b/b.txt", {} }, { "b/b.txt", "a/b.txt", {} } } },
        { "a file goes under a file in a folder that cannot move", { "a/d/g h/c.md", "a/d/c.md", "d/a/x" },
            { { "a/d/g h/c.md", "a/d/c.md/g h", underAFile.arg("c.md") }, { "a/d", "d/a", alreadyExists } } },
        { "a file goes under a file that goes along with its folder", { "g h/n", "g h/a.txt" },
            { { "g h", "G H", {} }, { "g h/a.txt", "G H/n/a.txt", underAFile.arg("n"), "G H/a.txt" }, { "g h/n", "G H/n", {} } } },
        { "two files that each go inside the other's place, and a third under one of them", { "a/n", "c/n", "n" },
            { { "c/n", "n/c", leaves.arg("n") }, { "n", "c/n/f", leaves.arg("n") }, { "a/n", "n/a", underAFile.arg("n") } } },
        { "a file goes under its own name where its folder takes it", { "g h/x.txt" },
            { { "g h", "f", {} }, { "g h/x.txt", "f/x.txt/c", insideItself, "f/x.txt" } } },
        { "a folder goes into its own tree where its folder takes it", { "a/a/x" }, { { "a", "ab", {} }, { "a/a", "ab/a/n", insideItself, "ab/a" } } },
        { "a folder and a file in it go under a file their folder brings", { "g h/n/f.txt", "g h/ab/d/f" },
            { { "g h/ab/d/f", "x.txt/n/f.txt/d/f", underAFile.arg("f.txt"), "x.txt/ab/d/f" },
                { "g h/ab/d", "x.txt/n/f.txt/d", underAFile.arg("f.txt"), "x.txt/ab/d" }, { "g h", "x.txt", {} } } },
        { "a file goes under a file in a folder that is refused for a file in its own way", { "n", "b/n/y.txt", "b/n/a/y.txt" },
            { { "b/n", "n/b", underAFile.arg("n") }, { "b/n/a/y.txt", "b/n/y.txt/a", underAFile.arg("y.txt") } } },
        { "a file goes where a moved folder brings an item that is not listed", { "a/x.txt", "y.txt" },
            { { "a", "b", {} }, { "y.txt", "b/x.txt", alreadyExists } } },
        { "a folder goes where a moved folder brings a folder, and a file of it where that one brings a file", { "k/a/x", "p/r" },
            { { "k", "n", {} }, { "p", "n/a", alreadyExists }, { "p/r", "n/a/x", alreadyExists } } },
        { "a folder goes where a moved folder brings a file, and a file goes inside it", { "g h/g h/g h/b.txt", "g h/g h/b.txt", "a/c/f" },
            { { "g h", "h/g h", {} }, { "a/c", "h/g h/g h/b.txt", alreadyExists },
                { "g h/g h/g h/b.txt", "h/g h/g h/b.txt/g h", underAFile.arg("b.txt"), "h/g h/g h/g h/b.txt" } } },
        { "a folder that would go inside itself stays and goes along with its folder, where a file and a folder of it go below themselves",
            { "g/k/b.txt", "g/k/d/y", "a.txt" },
            { { "g", "n", {} }, { "g/k", "n/k/h", insideItself, "n/k" }, { "g/k/b.txt", "n/k/b.txt/x", insideItself, "n/k/b.txt" },
                { "g/k/d", "n/k/d/x", insideItself, "n/k/d" }, { "a.txt", "n/k/b.txt/a.txt", underAFile.arg("b.txt") } } },
        { "a folder goes below its own place where its folder's move takes it, a file goes in there, and the folder's folder "
          "leaves for the file's place",
            { "g h/c/y.txt", "g h/c/g h/in", "g/b/d/b.txt" },
            { { "g h", "h/g h", {} }, { "g h/c", "g/b/d/b.txt", {} }, { "g h/c/g h", "h/g h/c/g h/f.txt", {} },
                { "g/b/d/b.txt", "h/g h/c/g h/b.txt", {} }, { "g h/c/y.txt", "h/g h/c/y.txt", {} } } },
        { "the same where the folder stays for a taken name", { "g/h", "g/k/b.txt", "g/k/d/y", "a.txt" },
            { { "g", "n", {} }, { "g/k", "n/h", alreadyExists, "n/k" }, { "g/k/b.txt", "n/k/b.txt/x", insideItself, "n/k/b.txt" },
                { "g/k/d", "n/k/d/x", insideItself, "n/k/d" }, { "a.txt", "n/k/b.txt/a.txt", underAFile.arg("b.txt") } } },
    };
    for (const Case& c : cases) {
        QStringList sources;
        for (const Move& move : c.moves)
            sources << move.from;
        forEveryListOrder(c.label, c.existing, sources, [&](const QString& base, const QList<int>& order) {
            QList<File> files;
            QHash<QUuid, quint64> inodes;
            QHash<QUuid, const Move*> movesById;
            for (const int k : order) {
                const Move& move = c.moves[k];
                files << fileTo(base + move.from, base + move.to);
                inodes.insert(files.last().source.id, inodeAt(path(base + move.from)));
                movesById.insert(files.last().source.id, &move);
            }

            FileValidationUtil::validateFiles(files);
            FileValidationUtil::validateUniquenessInterruptable(files);

            QList<File> toRename;
            for (const File& file : std::as_const(files)) {
                const Move& move = *movesById.value(file.source.id);
                EXPECT_EQ(QStringList(file.validation.errors.values()).join(QLatin1Char('|')).toStdString(), move.error.toStdString())
                    << move.from.toStdString();
                if (file.validation.errors.isEmpty() && FileValidationUtil::isChanged(file))
                    toRename << file;
            }
            RenameContext result = TransformationUtil::renameFiles(RenameContext::make(toRename));
            while (result.status == RenameContext::Status::error)
                result = TransformationUtil::renameFiles(std::move(result));

            EXPECT_EQ(result.totalErrors, 0);
            EXPECT_EQ(result.totalSuccess, toRename.size());
            for (const File& file : std::as_const(files)) {
                const Move& move = *movesById.value(file.source.id);
                const QString endsAt = path(base + (!move.endsAt.isEmpty() ? move.endsAt : move.error.isEmpty() ? move.to : move.from));
                EXPECT_EQ(inodeAt(endsAt), inodes.value(file.source.id)) << move.from.toStdString() << " ends at " << endsAt.toStdString();
            }
            for (const File& file : result.files) {
                const Move& move = *movesById.value(file.source.id);
                EXPECT_EQ(file.source.fileInfo->fullPath.mid(path(base).size()).toStdString(), move.to.toStdString())
                    << move.from.toStdString();
            }
        });
    }
}

// A rule on the full path moves folder a to c, another brings a/b back as
// a/d, and a/b/f.txt is listed: the window's run puts each item where the
// preview showed it, the file at c/b/f.txt although the later move of its
// folder carries it away first, and says it renamed all three.
TEST_F(RunRecordsTest, AFileInAFolderThatMovesTwiceEndsWhereThePreviewShowedIt)
{
    touch(QStringLiteral("a/b/f.txt"));
    listPaths({ QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("a/b/f.txt") });
    // Found from the test's own folder on: the path above it may hold "/a".
    Transformer toC = replaceRule(path(QStringLiteral("a")), path(QStringLiteral("c")));
    toC.transformScope = TransformScope::fullPath;
    Transformer select = selectMatchingRule(QStringLiteral("/c/b$"));
    select.transformScope = TransformScope::fullPath;
    Transformer back = replaceRule(path(QStringLiteral("c/b")), path(QStringLiteral("a/d")));
    back.transformScope = TransformScope::fullPath;
    setRules({ toC, select, back });
    TestEnvironment::drainEvents();
    const quint64 fileInode = inodeAt(path(QStringLiteral("a/b/f.txt")));
    const quint64 folderInode = inodeAt(path(QStringLiteral("a/b")));

    runPreview();
    QStringList shown;
    for (const File& file : fileDataSource->getAllFiles()) {
        EXPECT_TRUE(file.validation.errors.isEmpty()) << file.source.fileInfo->fullPath.toStdString();
        shown << file.transformed.transformedFullPath().mid(root.path().size() + 1);
    }
    EXPECT_EQ(shown, QStringList({ "c", "a/d", "c/b/f.txt" }));
    runRename();

    EXPECT_EQ(inodeAt(path(QStringLiteral("c/b/f.txt"))), fileInode);
    EXPECT_EQ(inodeAt(path(QStringLiteral("a/d"))), folderInode);
    QStringList rows;
    for (const File& file : fileDataSource->getAllFiles())
        rows << file.source.fileInfo->fullPath.mid(root.path().size() + 1);
    EXPECT_EQ(rows, QStringList({ "c", "a/d", "c/b/f.txt" }));
    TestEnvironment::drainEvents();
    EXPECT_EQ(delegate->completions, std::vector<QString> { QStringLiteral("Renamed 3 files.") });
    EXPECT_TRUE(delegate->partialCompletions.empty());
}

// Folder a, holding the unlisted a/x.txt, becomes b while y.txt becomes
// b/x.txt: the preview knows what the folder brings and shows the counter,
// and the run puts the file there, in either list order.
TEST_F(RunRecordsTest, ANameTakenByWhatAMovedFolderBringsGetsItsCounterInThePreview)
{
    setPreference(PreferenceKey::autoResolveDuplicates, true);
    forEveryListOrder("a folder brings x.txt where y.txt goes", { "a/x.txt", "y.txt" }, { "a", "y.txt" },
        [&](const QString& base, const QList<int>& order) {
            QList<File> files { fileTo(base + "a", base + "b"), fileTo(base + "y.txt", base + "b/x.txt") };
            if (order.first() == 1)
                std::swap(files[0], files[1]);
            const quint64 carried = inodeAt(path(base + "a/x.txt"));
            const quint64 moved = inodeAt(path(base + "y.txt"));

            FileValidationUtil::validateFiles(files);
            FileValidationUtil::validateUniquenessInterruptable(files);

            QStringList shown;
            for (const File& file : std::as_const(files)) {
                EXPECT_TRUE(file.validation.errors.isEmpty());
                shown << file.transformed.transformedFullPath().mid(path(base).size());
            }
            const File& file = files[order.first() == 1 ? 0 : 1];
            EXPECT_EQ(file.validation.warnings, QSet<QString> { FileValidationUtil::Message::suffixAdded(QStringLiteral(" 2")) });
            EXPECT_EQ(shown.join(' ').toStdString(), order.first() == 1 ? "b/x 2.txt b" : "b b/x 2.txt");
            const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));

            EXPECT_EQ(result.totalSuccess, 2);
            EXPECT_EQ(inodeAt(path(base + "b/x.txt")), carried);
            EXPECT_EQ(inodeAt(path(base + "b/x 2.txt")), moved);
            for (const File& renamed : result.files)
                EXPECT_FALSE(std::any_of(renamed.validation.warnings.cbegin(), renamed.validation.warnings.cend(),
                    [](const QString& warning) { return warning.contains("taken on disk"); }));
        });
}

// A folder whose new path is taken by what another moving folder brings gets
// a counter, and so arrives elsewhere: what goes inside the path it gave up
// meets what the other folder brings there, and what goes inside the counted
// name meets what the folder itself brings, a name (which gets a counter too)
// or a file where a folder would have to be (refused). The run ends as shown,
// in every list order.
TEST_F(RunRecordsTest, UnderAFolderThatGetsACounterTheItemsAnotherMovingFolderBringsAreMet)
{
    setPreference(PreferenceKey::autoResolveDuplicates, true);
    const QString underAFile = QStringLiteral("Not renamed: \"%1\" is a file, and nothing can go inside it.");
    // A name that fits, and with a counter no longer does.
    const QString longName(254, QLatin1Char('L'));
    const MoveCase cases[] = {
        { "k brings k/a and k/a/x where p and p/r go", { "k/a/x", "p/r" },
            { { "k", "n", "n" }, { "p", "n/a", "n/a 2" }, { "p/r", "n/a/x", "n/a/x 2" } } },
        { "g h brings the file b.txt where a/c goes, and a file goes inside it", { "g h/g h/g h/b.txt", "g h/g h/b.txt", "a/c/f" },
            { { "g h", "h/g h", "h/g h" }, { "a/c", "h/g h/g h/b.txt", "h/g h/g h/b.txt 2" },
                { "g h/g h/g h/b.txt", "h/g h/g h/b.txt/g h", "h/g h/g h/g h/b.txt", underAFile.arg("b.txt") } } },
        { "p brings p/z and p/f to its counted name n/a 2, where y.txt and w.txt go", { "k/a/x", "p/z", "p/f", "y.txt", "w.txt" },
            { { "k", "n", "n" }, { "p", "n/a", "n/a 2" }, { "y.txt", "n/a 2/z", "n/a 2/z 2" },
                { "w.txt", "n/a 2/f/w.txt", "w.txt", underAFile.arg("f") } } },
        { "p/s stays, its counter too long, and p brings it to n/a 2 where y.txt goes", { "k/a/x", "k/" + longName, "p/s", "y.txt" },
            { { "k", "n", "n" }, { "p", "n/a", "n/a 2" }, { "p/s", "n/" + longName, "n/a 2/s", FileValidationUtil::Message::tooLong },
                { "y.txt", "n/a 2/s", "n/a 2/s 2" } } },
    };
    for (const MoveCase& c : cases)
        expectThePreviewAndTheDiskAgree(c);
}

// A file whose new path is taken gets the first counter that is no folder
// the run makes for other rows: the counted name `ab 2` holds `ab 2/y.txt`,
// also spelled `AB 2` where the folder folds case (the lookups fold here on
// any disk). A folder may arrive there and take the rows in, but not under
// another spelling. The run ends as shown, in every list order.
TEST_F(RunRecordsTest, NoCounterIsAFolderTheRunMakes)
{
    const CaseFolding::Lookups folding { [](const QString&, const QString&) { return true; },
        [](const QString&) { return std::optional(QStringList { QStringLiteral("x.txt") }); } };
    setPreference(PreferenceKey::autoResolveDuplicates, true);
    const MoveCase cases[] = {
        { "x.x wants ab, held by its folder, and y.txt goes into ab 2", { "ab/x.x", "ab/y.txt" },
            { { "ab/x.x", "ab", "ab 3" }, { "ab/y.txt", "ab 2/y.txt", "ab 2/y.txt" } } },
        { "the same a folder deeper", { "ab/x.x", "ab/y.txt" },
            { { "ab/x.x", "ab", "ab 3" }, { "ab/y.txt", "ab 2/c/y.txt", "ab 2/c/y.txt" } } },
        { "q wants ab and takes ab 2, where y.txt goes", { "ab/x.x", "q/z", "y.txt" },
            { { "q", "ab", "ab 2" }, { "y.txt", "ab 2/y.txt", "ab 2/y.txt" } } },
        { "x.x wants ab, and y.txt goes into AB 2, where case folds", { "ab/x.x", "y.txt" },
            { { "ab/x.x", "ab", "ab 3" }, { "y.txt", "AB 2/y.txt", "AB 2/y.txt" } }, &folding },
        { "q wants ab, and y.txt goes into AB 2, where case folds", { "ab/x.x", "q/z", "y.txt" },
            { { "q", "ab", "ab 3" }, { "y.txt", "AB 2/y.txt", "AB 2/y.txt" } }, &folding },
    };
    for (const MoveCase& c : cases)
        expectThePreviewAndTheDiskAgree(c);
}

// A folder that its folder takes along, sent below its own place there
// under another spelling (c/n/d goes with c/n to n/d, and wants n/D/n): inside
// itself where the folder folds case, so it stays and goes along. Where case
// stays apart it goes into the new folder n/D.
TEST_F(RunRecordsTest, AFolderTakenAlongIsNotSentInsideItselfUnderAnotherSpelling)
{
    const CaseFolding::Lookups folding { [](const QString&, const QString&) { return true; },
        [](const QString&) { return std::optional(QStringList { QStringLiteral("x.txt") }); } };
    const MoveCase cases[] = {
        { "where case folds", { "c/n/d/in" }, { { "c/n", "n", "n" }, { "c/n/d", "n/D/n", "n/d", FileValidationUtil::Message::insideItself } },
            &folding },
        { "where case stays apart", { "c/n/d/in" }, { { "c/n", "n", "n" }, { "c/n/d", "n/D/n", "n/D/n" } } },
    };
    for (const MoveCase& c : cases)
        expectThePreviewAndTheDiskAgree(c);
}

// Folder a goes to n/a and takes a/f.txt along, which the rule also names
// n/a/f.txt, while b/ab.txt wants n/a/f.txt too: whichever claims the path
// first in the list, a/f.txt ends there, by its own move or by its folder's,
// and b/ab.txt is refused and stays.
TEST_F(RunRecordsTest, AFileThatStaysInAMovingFolderTakesItsPlaceThere)
{
    forEveryListOrder("a/f.txt and b/ab.txt want n/a/f.txt", { "a/f.txt", "b/ab.txt" }, { "a", "a/f.txt", "b/ab.txt" },
        [&](const QString& base, const QList<int>& order) {
            const QList<File> all { fileTo(base + "a", base + "n/a"), fileTo(base + "a/f.txt", base + "n/a/f.txt"),
                fileTo(base + "b/ab.txt", base + "n/a/f.txt") };
            QList<File> files;
            for (const int k : order)
                files << all[k];
            const quint64 carried = inodeAt(path(base + "a/f.txt"));
            const quint64 refused = inodeAt(path(base + "b/ab.txt"));

            FileValidationUtil::validateFiles(files);
            FileValidationUtil::validateUniquenessInterruptable(files);

            QList<File> toRename;
            for (const File& file : std::as_const(files)) {
                const bool isB = file.source.fileInfo->fullPath.endsWith("b/ab.txt");
                if (isB)
                    EXPECT_EQ(file.validation.errors, QSet<QString> { FileValidationUtil::Message::notUnique });
                if (file.validation.errors.isEmpty())
                    toRename << file;
            }
            const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(toRename));

            EXPECT_EQ(result.totalErrors, 0);
            EXPECT_EQ(result.totalSuccess, toRename.size());
            EXPECT_EQ(inodeAt(path(base + "n/a/f.txt")), carried);
            EXPECT_EQ(inodeAt(path(base + "b/ab.txt")), refused);
        });
}

// Folder P goes to R and takes P/Q/y.txt to its new path R/Q/y.txt, but P/Q
// still has to leave for S, and y.txt then to go back. A file that is gone
// stops the run between the moves: after the question the run goes on with
// what it had still to do, and ends as the preview showed, in every order.
TEST_F(RunRecordsTest, AfterAQuestionAFileAFolderTookToItsNewPathStillMoves)
{
    forEveryListOrder("P to R, P/Q to S, P/Q/y.txt to R/Q/y.txt, and a file that is gone", { "P/Q/y.txt", "gone.txt" },
        { "P", "P/Q", "P/Q/y.txt", "gone.txt" }, [&](const QString& base, const QList<int>& order) {
            const QList<std::pair<QString, QString>> moves { { "P", "R" }, { "P/Q", "S" }, { "P/Q/y.txt", "R/Q/y.txt" }, { "gone.txt", "went.txt" } };
            QList<File> files;
            QHash<QUuid, QString> shown;
            QHash<QUuid, quint64> inodes;
            for (const int k : order) {
                files << fileTo(base + moves[k].first, base + moves[k].second);
                shown.insert(files.last().source.id, path(base + moves[k].second));
                inodes.insert(files.last().source.id, inodeAt(path(base + moves[k].first)));
            }
            QFile::remove(path(base + "gone.txt"));

            RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));
            ASSERT_EQ(result.status, RenameContext::Status::error);
            result = TransformationUtil::renameFiles(std::move(result));

            EXPECT_EQ(result.status, RenameContext::Status::done);
            EXPECT_EQ(result.totalSuccess, 3);
            EXPECT_EQ(result.totalErrors, 1);
            for (const File& file : result.files) {
                const QString& target = shown.value(file.source.id);
                if (target.endsWith(QStringLiteral("/went.txt")))
                    continue;
                EXPECT_EQ(file.source.fileInfo->fullPath.toStdString(), target.toStdString());
                EXPECT_EQ(inodeAt(target), inodes.value(file.source.id)) << target.toStdString();
            }
            EXPECT_FALSE(exists(base + "S/y.txt"));
            expectRowsElsewhereSayWhere(result, shown);
        });
}

// Folder P/y goes to T and P into it, as T/p: P/y moves out first, and its
// move fails. After the question P still goes to T/p, taking P/y along: the
// row of P/y keeps its error and names where its folder took it. The same
// when the failure is one the user chose to pass over.
TEST_F(RunRecordsTest, ARowThatFailedKeepsItsErrorWhereAFolderTakesItAlong)
{
    const DiskMove::Calls system = DiskMove::systemCalls();
    DiskMove::Calls failing = system;
    failing.rename = [&](const QString& from, const QString& to, unsigned int flags) {
        return from.endsWith(QStringLiteral("/P/y")) ? EIO : system.rename(from, to, flags);
    };
    for (const bool passedOver : { false, true }) {
        forEveryListOrder(passedOver ? "P/y to T and P to T/p, the failure passed over" : "P/y to T and P to T/p, asked",
            { "P/y/in" }, { "P", "P/y" }, [&](const QString& base, const QList<int>& order) {
                const QList<File> all { fileTo(base + "P", base + "T/p"), fileTo(base + "P/y", base + "T") };
                QList<File> files;
                QHash<QUuid, QString> shown;
                for (const int k : order) {
                    files << all[k];
                    shown.insert(all[k].source.id, all[k].transformed.transformedFullPath());
                }
                const quint64 inode = inodeAt(path(base + "P/y"));

                RenameContext result = RenameContext::make(files);
                if (passedOver)
                    result.ignoredErrorCodes << RenameError::fromErrno(EIO, {}).errorCode();
                {
                    const DiskMove::ScopedCalls scoped(failing);
                    result = TransformationUtil::renameFiles(std::move(result));
                    if (!passedOver) {
                        ASSERT_EQ(result.status, RenameContext::Status::error);
                        result = TransformationUtil::renameFiles(std::move(result));
                    }
                }

                EXPECT_EQ(result.status, RenameContext::Status::done);
                EXPECT_EQ(result.totalSuccess, 1);
                EXPECT_EQ(result.totalErrors, 1);
                const QString now = path(base + "T/p/y");
                EXPECT_EQ(inodeAt(now), inode);
                for (const File& file : result.files) {
                    if (file.source.fileInfo->fullPath.endsWith(QStringLiteral("/y"))) {
                        EXPECT_EQ(file.source.fileInfo->fullPath, now);
                        EXPECT_EQ(file.validation.errors.size(), 2) << file.validation.errorsArray().join(QStringLiteral(" | ")).toStdString();
                    }
                }
                expectRowsElsewhereSayWhere(result, shown);
            });
    }
}
